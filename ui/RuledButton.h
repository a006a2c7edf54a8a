#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zem::ui
{

/** JUCE's text button in the kit's flat look: square corners, a 2-pixel
    outline, and a latched "active" state drawn like a pressed toggle. Clicks
    and toggling are JUCE's; the button does not take keyboard focus itself.
    Message thread only. */
class RuledButton : public juce::TextButton
{
public:
    /** Draws with the active legacy colours and "text.onActive"; ignores the button's colour ids. */
    class Look : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    explicit RuledButton (const juce::String& text);
    /** Detaches and deletes the look before the button goes; subclasses rely on it. */
    ~RuledButton() override;

    /** The latched look; repaints only on a change. */
    void setActive (bool shouldBeActive);
    [[nodiscard]] bool isActive() const noexcept { return active; }

    /** Text width in uiFont (13), rounded up, + 28. */
    [[nodiscard]] int getPreferredWidth() const;

private:
    std::unique_ptr<Look> look;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuledButton)
};

} // namespace zem::ui
