#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** The rotary value control of the whole interface: one double inside a
    range (linear or logarithmic, continuous or stepped), drawn as a
    270-degree arc round a body with a pointer, with its value text and label
    below (or beside it when compact). Vertical drags (160 px sweep the
    range), arrow keys, double click (default) and typed values (ValueEntry,
    opened by a click on the value text or Return) change it. Its tip names
    what it sets (the owner's text, else its label) and its range. Colours are
    the active legacy colours, read while painting. Message thread only. */
class RingKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Called with the new value after a user change or a notifying setter that changed it. */
    std::function<void (double)> onChange;
    /** Called on a right-button press while enabled. */
    std::function<void()> onRightClick;

    explicit RingKnob (const juce::String& label);
    ~RingKnob() override;

    /** Sets the range; the maximum is kept at least 1e-9 above the minimum, the
        step at least 0, and the mapping is logarithmic only when asked and the
        minimum is above 0. Re-snaps the value and clamps defaultValue silently. */
    void setRange (double minimum, double maximum, double step, bool logarithmic);

    /** Snaps and stores the value; repaints and (with notify) reports only a change. */
    void setValue (double newValue, bool notify);
    [[nodiscard]] double getValue() const noexcept { return value; }
    [[nodiscard]] double getMinimum() const noexcept { return minimum; }
    [[nodiscard]] double getMaximum() const noexcept { return maximum; }
    [[nodiscard]] double getStep() const noexcept { return step; }
    [[nodiscard]] bool isLogarithmic() const noexcept { return logarithmic; }
    /** The value the owner's pictures follow. */
    [[nodiscard]] double getEffectiveValue() const noexcept { return value; }

    void setNormalisedValue (double position, bool notify);
    /** The value's position in the range (0..1 inside it), not clamped. */
    [[nodiscard]] double getNormalisedValue() const noexcept;
    /** The value at a position, the position clamped to 0..1. */
    [[nodiscard]] double valueFromNormalised (double position) const noexcept;
    /** Rounded to the step from the minimum (halves away from zero), then clamped. */
    [[nodiscard]] double snapValue (double x) const noexcept;

    void setValueFormatter (std::function<juce::String (double)> formatter);
    /** The formatter's text, else whole numbers for steps of 1 or more, else two decimals. */
    [[nodiscard]] juce::String formatValue (double x) const;
    [[nodiscard]] juce::String getValueText() const { return formatValue (value); }
    [[nodiscard]] const juce::String& getLabel() const noexcept { return label; }

    /** A fixed arc colour; transparent means the theme accent. */
    void setArcColour (juce::Colour colour);
    /** A colour read at paint time, winning over the fixed colour; empty to restore it. */
    void setArcColourSource (std::function<juce::Colour()> source);
    void setHighlighted (bool shouldBeHighlighted);
    [[nodiscard]] bool isHighlighted() const noexcept { return highlighted; }
    void setCompact (bool shouldBeCompact);
    [[nodiscard]] bool isCompact() const noexcept { return compact; }

    /** 72, or in compact mode the wider of label and value text + 44. */
    [[nodiscard]] int getPreferredWidth() const;

    /** The ring's square (side 0 when there is no room). */
    [[nodiscard]] juce::Rectangle<float> ringBox() const noexcept;
    /** Where the value text sits; a click there opens the value entry. */
    [[nodiscard]] juce::Rectangle<float> valueTextArea() const noexcept;

    /** Opens the inline value entry over the value text; nothing when disabled. */
    void openValueEntry();

    /** What it sets (the text given to setTooltip, else the label) and its
        range in value texts: "Cutoff frequency (20 Hz to 20.0 kHz)". */
    juce::String getTooltip() override;

    /** The value restored by a double click; setRange clamps it into the range. */
    double defaultValue = 0.0;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    /** Stores a snapped value, repaints and notifies when it differs. */
    void applyUserValue (double candidate);
    juce::Colour arcColourNow() const;

    juce::String label;
    double minimum = 0.0, maximum = 1.0, step = 0.0, value = 0.0;
    bool logarithmic = false, compact = false, highlighted = false;
    juce::Colour arcColour { juce::Colours::transparentBlack };
    std::function<juce::String (double)> valueFormatter;
    std::function<juce::Colour()> arcColourSource;
    double dragStartPosition = 0.0;
    bool pressedOnValueText = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingKnob)
};

} // namespace zem::ui
