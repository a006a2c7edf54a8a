#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::ui
{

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
