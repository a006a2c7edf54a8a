#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** An integer value with a minus area on the left, a plus area on the right
    and the value text between them, where a click or Return opens the inline
    value entry. Presses act at once (no auto-repeat); Shift steps by
    largeStep; with wraps set, stepping past an end continues at the other.
    Its tip is the owner's text with the range after it. Message thread only. */
class ValueStepper : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Called with the new value after a user change. */
    std::function<void (int)> onChange;
    /** Called with a typed value outside the range, as typed, before the clamped value is taken. */
    std::function<void (double typed)> onTypedOutOfRange;
    /** The step while Shift is held. */
    int largeStep = 1;
    /** Stepping past an end continues at the other end. */
    bool wraps = false;
    /** The tip ends with the range in value texts ("(1 to 16)"); owners whose text names it clear this. */
    bool tooltipShowsRange = true;

    /** arrows: chevrons instead of minus and plus signs. */
    explicit ValueStepper (bool arrows);
    ~ValueStepper() override;

    /** Either order; clamps the value silently. */
    void setRange (int a, int b);
    [[nodiscard]] int getMinimum() const noexcept { return minimum; }
    [[nodiscard]] int getMaximum() const noexcept { return maximum; }

    /** Clamps; only a change repaints and (with notify) reports. */
    void setValue (int v, bool notify);
    [[nodiscard]] int getValue() const noexcept { return value; }

    void setValueFormatter (std::function<juce::String (int)> formatter);
    [[nodiscard]] juce::String getValueText() const;

    /** Width of the value text area, at least 24. */
    void setTextWidth (int width);
    [[nodiscard]] int getPreferredWidth() const noexcept { return textWidth + 68; }

    /** Moves by delta, wrapping or stopping at the ends. */
    void stepBy (int delta, bool notify);
    /** Opens the inline value entry over the text; nothing when disabled. */
    void openValueEntry();

    /** The text given to setTooltip and, unless it is empty or tooltipShowsRange is off, the range. */
    juce::String getTooltip() override;

    /** 1 over the minus area, 2 over the plus area, else 0. */
    [[nodiscard]] int partAt (juce::Point<int> point) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    [[nodiscard]] int wrapped (long long v) const noexcept;
    void paintStepArea (juce::Graphics&, juce::Rectangle<float> area, int direction, int part);

    bool arrows;
    std::function<juce::String (int)> valueFormatter;
    int minimum = 0, maximum = 10, value = 0;
    int textWidth = 56;
    int hoveredPart = 0;
    bool pressedOnText = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueStepper)
};

} // namespace zem::ui
