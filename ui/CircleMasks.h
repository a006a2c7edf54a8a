#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <unordered_map>

namespace zem::ui
{

/** Small filled and outlined circles drawn from their coverage, kept per
    place and size: a picture that repaints the same few circles frame after
    frame in changing colours (a ring's cells) builds each one's path, stroke
    and edge table once and afterwards fills a small mask with the colour.
    The mask is drawn at the circle's own sub-pixel place, so it covers the
    pixels the path would.

    Only for a context of one pixel per unit without a rotation or scale (the
    caller checks); other contexts draw the path. Message thread only. */
class CircleMasks
{
public:
    /** Fills the circle of `diameter` around `centre` with the current colour. */
    void fill (juce::Graphics& g, juce::Point<float> centre, float diameter);
    /** Strokes it with a line of `lineWidth`, as Graphics::drawEllipse does. */
    void outline (juce::Graphics& g, juce::Point<float> centre, float diameter, float lineWidth);
    /** Forgets every mask (the picture's size changed). */
    void clear() { masks.clear(); }
    [[nodiscard]] std::size_t size() const noexcept { return masks.size(); }

    /** Circles narrower than this (pixels) are drawn as paths. */
    static constexpr float smallest = 8.0f;
    /** More masks than this and the cache starts again (sizes changing without a clear). */
    static constexpr std::size_t limit = 2048;

private:
    struct Key
    {
        float x, y, diameter, lineWidth; // lineWidth 0: filled
        bool operator== (const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator() (const Key& k) const noexcept;
    };
    struct Mask
    {
        juce::Image coverage;
        juce::Point<int> origin;
    };

    void draw (juce::Graphics& g, const Key& key);

    std::unordered_map<Key, Mask, KeyHash> masks;
};

} // namespace zem::ui
