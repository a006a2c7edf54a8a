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

} // namespace zem::ui
