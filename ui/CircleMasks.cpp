/*
 * Turns a request for a filled or stroked circle into a key of place, diameter and line width, and
 * draws it from a single-channel image kept under that key. Both public calls meet in draw, which
 * sends small circles straight to JUCE, renders a missing mask once and then paints it. Colour is
 * not part of the key, so one mask serves them all.
 */
#include "ui/CircleMasks.h"

#include <bit>
#include <cmath>

namespace zem::ui
{

std::size_t CircleMasks::KeyHash::operator() (const Key& k) const noexcept
{
    std::size_t h = 0;
    // Hashes the exact bits of each float, so circles a fraction of a pixel apart get separate
    // masks.
    for (const float v : { k.x, k.y, k.diameter, k.lineWidth })
        h = h * 1000003u ^ std::bit_cast<std::uint32_t> (v);
    return h;
}

void CircleMasks::fill (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    draw (g, { centre.x, centre.y, diameter, 0.0f });
}

void CircleMasks::outline (juce::Graphics& g, juce::Point<float> centre, float diameter, float lineWidth)
{
    draw (g, { centre.x, centre.y, diameter, lineWidth });
}

void CircleMasks::draw (juce::Graphics& g, const Key& key)
{
    // Written as a negation so that a NaN diameter is refused along with zero and negative ones.
    if (! (key.diameter > 0.0f) || ! std::isfinite (key.x) || ! std::isfinite (key.y))
        return;
    const juce::Rectangle<float> circle (key.x - key.diameter * 0.5f, key.y - key.diameter * 0.5f, key.diameter, key.diameter);
    if (key.diameter < smallest)
    {
        // A mask of a few pixels may round an edge pixel's cover otherwise, and saves little.
        if (key.lineWidth > 0.0f)
            g.drawEllipse (circle, key.lineWidth);
        else
            g.fillEllipse (circle);
        return;
    }
    auto found = masks.find (key);
    if (found == masks.end())
    {
        // Emptied before the insertion below, so `found` never points at an erased entry.
        if (masks.size() >= limit)
            masks.clear();
        // Half the stroke lies outside the circle, and one more pixel leaves room for soft edges.
        // With x 10.25, diameter 9 and line width 2, the circle spans 5.75 to 14.75, the expanded
        // box 3.75 to 16.75, and the mask 3 to 17, 14 pixels wide.
        const auto box = circle.expanded (0.5f * key.lineWidth + 1.0f).getSmallestIntegerContainer();
        Mask mask { juce::Image (juce::Image::SingleChannel, std::max (box.getWidth(), 1), std::max (box.getHeight(), 1), true),
                    box.getPosition() };
        {
            // Drawn at its own coordinates, moved by whole pixels, as the picture draws it.
            juce::Graphics mg (mask.coverage);
            mg.setOrigin (-box.getPosition());
            mg.setColour (juce::Colours::white);
            if (key.lineWidth > 0.0f)
                mg.drawEllipse (circle, key.lineWidth);
            else
                mg.fillEllipse (circle);
        }
        found = masks.emplace (key, std::move (mask)).first;
    }
    // The final true makes JUCE use the image's alpha as a stencil for the context's current
    // colour.
    g.drawImageAt (found->second.coverage, found->second.origin.x, found->second.origin.y, true);
}

} // namespace zem::ui
