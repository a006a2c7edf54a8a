#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::ui
{

/** An on/off switch: a small track with a square thumb and an optional text
    to its right ("Key Tracking", "Freeze"). Clicks, toggling and keys are
    JUCE's ToggleButton's. Message thread only. */
class SwitchToggle : public juce::ToggleButton
{
public:
    /** An empty text gives a bare switch. */
    explicit SwitchToggle (const juce::String& text = {});
    ~SwitchToggle() override;

    /** 36 without text, else the text width in uiFont (14) + 42, rounded up, + 2. */
    [[nodiscard]] int getPreferredWidth() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchToggle)
};

/** A tiny latching text chip such as the "M" and "S" (mute, solo) of a row.
    Style 0 shows "on" in "shell.accentAlert", any other style in "shell.accent". */
class ToggleChip : public juce::ToggleButton
{
public:
    ToggleChip (const juce::String& text, int colourStyle);
    ~ToggleChip() override;

    [[nodiscard]] int getColourStyle() const noexcept { return colourStyle; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    int colourStyle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleChip)
};

} // namespace zem::ui
