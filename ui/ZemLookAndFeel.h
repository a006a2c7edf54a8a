#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application look-and-feel: copies the active legacy colours and one
    design token into JUCE's colour ids, and paints the standard JUCE widgets
    (file choosers included) as flat rounded shapes in the active legacy
    colours, read at paint time so that a repaint alone shows a new theme.
    Text takes the theme's colour wherever that reaches 4.5:1 on its fill and
    a legible one otherwise, so no theme makes a dialog unreadable.
    Message thread only. */
class ZemLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZemLookAndFeel();
    ~ZemLookAndFeel() override;

    /** Sets the widget colour ids from the current legacy colours and tokens. */
    void applyThemeColours();

    /** JUCE's typeface for the font, with the installed fallback fonts for
        the characters it lacks (FallbackTypeface): asked for every font while
        this look-and-feel is the default one. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position, float minPosition,
                           float maxPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                           float endAngle, juce::Slider&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool separator, bool active,
                            bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    /** A row of a file chooser's list: the name, and for files in a wide list
        their size and date, in theme colours that read on the row. */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    /** Room for the whole tip on one line in drawTooltip's font and insets, placed clear of the control under the mouse (placeTooltip). */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool mouseOver, bool mouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZemLookAndFeel)
};
