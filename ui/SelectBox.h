/*
 * Declares a combo box that installs its own look-and-feel on construction and removes it on
 * destruction. Behaviour stays with the base class; the nested look only overrides how the box,
 * its label and its menu are measured and painted.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zem::ui
{

/** JUCE's drop-down list in the kit's flat look, its popup menu included.
    Items, selection, keyboard handling and the menu are JUCE's. */
class SelectBox : public juce::ComboBox
{
public:
    // Holds no state: each override works from its arguments and the active theme.
    class Look : public juce::LookAndFeel_V4
    {
    public:
        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool separator, bool active,
                                bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
        void drawLabel (juce::Graphics&, juce::Label&) override;
    };

    SelectBox();
    ~SelectBox() override;

private:
    // Owned here because the base class only refers to it; it has to be detached before it is
    // destroyed, which the destructor does.
    std::unique_ptr<Look> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectBox)
};

} // namespace zem::ui
