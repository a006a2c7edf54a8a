// Circles drawn from cached masks against the same circles drawn as paths.
#include "ui/CircleMasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

using zem::ui::CircleMasks;

namespace
{
struct Circle
{
    float x, y, diameter, lineWidth; // lineWidth 0: filled
    juce::Colour colour;
};

void drawAsPaths (juce::Graphics& g, const Circle& c)
{
    g.setColour (c.colour);
    const juce::Rectangle<float> r (c.x - c.diameter * 0.5f, c.y - c.diameter * 0.5f, c.diameter, c.diameter);
    if (c.lineWidth > 0.0f)
        g.drawEllipse (r, c.lineWidth);
    else
        g.fillEllipse (r);
}

void drawAsMasks (juce::Graphics& g, CircleMasks& masks, const Circle& c)
{
    g.setColour (c.colour);
    if (c.lineWidth > 0.0f)
        masks.outline (g, { c.x, c.y }, c.diameter, c.lineWidth);
    else
        masks.fill (g, { c.x, c.y }, c.diameter);
}

/** The largest difference of any channel between two pictures. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            most = std::max ({ most, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                               std::abs (p.getBlue() - q.getBlue()) });
        }
    return most;
}
} // namespace

/** Draws the circles twice over (the second time from the masks the first
    made) as paths and from masks, whole and under a clip of two bands;
    returns the largest difference of a channel. */
static int compare (const std::vector<Circle>& circles)
{
    int most = 0;
    for (const bool clipped : { false, true })
    {
        juce::Image paths (juce::Image::RGB, 96, 72, true), fromMasks (juce::Image::RGB, 96, 72, true);
        CircleMasks masks;
        for (auto* image : { &paths, &fromMasks })
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colour (0xff1b1e25));
            if (clipped)
            {
                juce::RectangleList<int> bands;
                bands.add ({ 0, 10, 96, 12 });
                bands.add ({ 0, 40, 96, 9 });
                g.reduceClipRegion (bands);
            }
            for (int pass = 0; pass < 2; ++pass) // the second pass draws from the masks the first one made
                for (const auto& c : circles)
                    image == &paths ? drawAsPaths (g, c) : drawAsMasks (g, masks, c);
        }
        most = std::max (most, largestDifference (paths, fromMasks));
        EXPECT_EQ (masks.size(), (size_t) std::count_if (circles.begin(), circles.end(), [] (const Circle& c) { return c.diameter >= CircleMasks::smallest; }))
            << "one mask per place and size";
    }
    return most;
}

TEST (CircleMasks, CoverThePixelsThePathsDo)
{
    // Sub-pixel centres, odd and even sizes, thin and thick outlines, opaque
    // and faint colours over each other, at the sizes of a ring's cells, halos
    // and playhead outlines: the same pixels.
    EXPECT_EQ (compare ({ { 20.3f, 18.7f, 15.8f, 0.0f, juce::Colour (0xff2a2f3a) }, { 20.3f, 18.7f, 14.9f, 1.3f, juce::Colour (0xffe05a47) },
                          { 47.5f, 22.25f, 21.4f, 0.0f, juce::Colour (0x59e05a47) }, { 47.5f, 22.25f, 15.8f, 0.0f, juce::Colour (0xffe05a47) },
                          { 47.5f, 22.25f, 20.9f, 2.6f, juce::Colour (0xfff0f0f0) }, { 60.6f, 55.55f, 30.0f, 4.0f, juce::Colour (0x33000000) },
                          { 80.1f, 30.9f, 11.2f, 0.0f, juce::Colour (0x20ffffff) } }),
               0);
    // Circles of a few pixels are drawn as paths.
    EXPECT_EQ (compare ({ { 71.9f, 40.1f, 6.0f, 0.0f, juce::Colour (0x80ffffff) }, { 12.0f, 50.0f, 3.5f, 0.8f, juce::Colour (0xff66aa33) } }), 0);
}

TEST (CircleMasks, EmptyOrNonFiniteCirclesDrawNothing)
{
    juce::Image image (juce::Image::RGB, 16, 16, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    CircleMasks masks;
    masks.fill (g, { 8.0f, 8.0f }, 0.0f);
    masks.outline (g, { std::numeric_limits<float>::quiet_NaN(), 8.0f }, 6.0f, 1.0f);
    masks.fill (g, { 8.0f, std::numeric_limits<float>::infinity() }, 6.0f);
    EXPECT_EQ (masks.size(), 0u);
    EXPECT_EQ (image.getPixelAt (8, 8).getARGB(), juce::Colour (0xff000000).getARGB());
}
