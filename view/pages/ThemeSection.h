#pragma once

#include "view/MainPanels.h"
#include "view/pages/SettingsActions.h"

#include "ui/RuledButton.h"
#include "ui/SelectBox.h"

namespace zem::tovens
{

/** The Settings page's "Theme" section: "Edit Theme" and "Next Theme" in its
    title band (shortened to "Edit" and "Next" where the band is narrow), the
    theme box and the application font box. Message thread. */
class ThemeSection final : public SettingsSection
{
public:
    explicit ThemeSection (SettingsActions& actions);

    void layout();
    void resized() override { layout(); }
    void lookAndFeelChanged() override;

    /** The box's entries from the theme catalogue (after the studio changed it). */
    void refillThemeBox();
    /** The box names the current theme. */
    void syncThemeBox();
    /** The font box names the current application font. */
    void selectAppFontInBox();
    /** The font box's entries: the embedded fonts, the installed ones of a fixed list, the current one. */
    [[nodiscard]] static juce::StringArray fontChoices();

    zem::ui::RuledButton nextThemeButton { "Next Theme" };
    zem::ui::RuledButton editThemeButton { "Edit Theme" };
    zem::ui::SelectBox themeBox;
    juce::Label themeLabel { {}, "Theme" };
    juce::Label fontLabel { {}, "Font" };
    zem::ui::SelectBox fontBox;
    juce::StringArray fontNames;

private:
    SettingsActions& actions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeSection)
};

} // namespace zem::tovens
