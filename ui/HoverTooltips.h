#pragma once

// The tip of the control under a resting pointer, for the windows it watches.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zem::ui
{

/** Shows the tip of the control under the mouse once the pointer has rested
    on it for a moment, drawn and placed by the look-and-feel as JUCE's
    TooltipWindow does, and follows the same rules: a tip that shows (or went
    in the last half second) changes at once for the next control, a click or
    the wheel puts it away, and it does not come back where the button was
    pressed.

    It learns where the pointer is from the mouse events of the components it
    watches, so while the pointer rests with no tip, or is elsewhere, it runs
    nothing (a TooltipWindow asks the X server where the pointer is 8 times a
    second, and its desktop-wide mouse listener makes JUCE ask 10 times more,
    whether or not anything could change). A timer runs only while a tip
    waits for its delay or shows; it asks the X server nothing.

    With a parent the tip is a child of it (a plug-in's editor); without one it
    is a window of its own. */
class HoverTooltips final : public juce::Component, private juce::Timer
{
public:
    explicit HoverTooltips (juce::Component* parent = nullptr, int millisecondsBeforeTipAppears = 700);
    ~HoverTooltips() override;

    /** Tips for `c` and everything inside it, until it or this goes. */
    void watch (juce::Component& c);
    void unwatch (juce::Component& c);

    /** The tip `c` gives now: empty while a mouse button is held, while a
        modal component blocks it, or when it gives none. A control of parts
        gives the tip of the part under the last position the mouse reported. */
    [[nodiscard]] juce::String getTipFor (juce::Component& c) const;
    /** The tip on show, empty when none shows. */
    [[nodiscard]] const juce::String& getTipShowing() const noexcept { return tipShowing; }
    void hideTip();
    /** Whether a check is due: a tip waits for its delay, or one shows (and
        is looked at four times a second: a menu or dialog may come over it). */
    [[nodiscard]] bool isWaiting() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics&) override;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;

    /** Where the tip stands with the pointer at `screenPosition`. */
    void update (juce::Point<float> screenPosition);
    void show (const juce::String& tip);
    [[nodiscard]] bool isWatched (const juce::Component* c) const noexcept;

    const int delayMs;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::String lastTip, tipShowing;
    juce::Point<float> lastPosition, restPosition;
    juce::uint32 restSince = 0, lastHideTime = 0;
    bool dismissed = false, hasPosition = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltips)
};

} // namespace zem::ui
