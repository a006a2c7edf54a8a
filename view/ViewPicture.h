#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::tovens
{

/** The main view's picture of itself: what JUCE's buffered-to-image cache
    keeps (the view drawn once, only the parts repainted since drawn again),
    copied to the window in pieces.

    JUCE copies the whole picture through the window's clip, and the software
    renderer intersects a picture-sized edge table with every rectangle of
    that clip, row by row: while the transport plays, a few dozen small
    repaints (playheads, flashes, a moving line) made that copy cost more than
    drawing them. This copies the areas repainted since the last paint, and
    any other part of the window's clip (an uncovered window), each on its
    own. The pixels are JUCE's: the same drawing into the picture, the same
    copy; a scaled window (or a picture at another pixel scale) takes JUCE's
    copy as it is. Message thread only. */
class ViewPicture final : public juce::CachedComponentImage
{
public:
    explicit ViewPicture (juce::Component& owner);

    /** Every repaint the view asks for (the tick's pace hears of changes through it). */
    std::function<void()> onInvalidated;
    /** The window painted the view while its repaints were held (it came back on screen). */
    std::function<void()> onPaintedWhileHeld;
    /** Held, repaints are kept but not passed to the window (it is off screen);
        released, the areas kept meanwhile repaint. */
    void setHeld (bool shouldHold);
    [[nodiscard]] bool isHeld() const noexcept { return held; }

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** The parts copied by the last paint, each on its own (empty: the whole picture in one). */
    [[nodiscard]] const juce::RectangleList<int>& lastCopies() const noexcept { return copies; }

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> dirty; // invalidated since the last paint, in the owner's coordinates: what the window repaints
    juce::RectangleList<int> copies;
    float scale = 1.0f;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewPicture)
};

} // namespace zem::tovens
