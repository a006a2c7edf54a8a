/*
 * Builds the theme and font controls of the settings view and passes each choice on. A theme
 * change takes two steps: the theme functions switch the active theme on the shared look-and-feel,
 * then SettingsActions applies it everywhere. A font choice goes straight to SettingsActions. Both
 * boxes use ids that are list positions plus one, so the callbacks and the fill and sync methods
 * have to agree on that offset. Code that sets a box to match the current state does so without
 * notification, so it never triggers the callbacks that apply a choice.
 */
#include "view/pages/ThemeSection.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"
#include "view/ViewLooks.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
constexpr int panelInset = 14;
constexpr int titleHeight = 30;
constexpr int rowHeight = 28;
constexpr int labelWidth = 110;
constexpr int buttonGap = 10;

juce::String currentAppFont()
{
    // The byte count goes along with the data, so the conversion does not rely on a terminating
    // null.
    const auto name = zem::ui::appFontName();
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}

/** A button's preferred width for a text other than the one it shows. */
int ruledWidthFor (const juce::String& text)
{
    // Rounds up so that a fraction of a pixel is not cut off: a text 61.2 wide counts as 62, and
    // 28 of padding makes it 90.
    return (int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (13.0f), text)) + 28;
}
} // namespace

ThemeSection::ThemeSection (SettingsActions& a) : SettingsSection ("Theme"), actions (a)
{
    nextThemeButton.setTooltip ("Switch to the next theme");
    nextThemeButton.onClick = [this] {
        zem::ui::cycleTheme (+1, &actions.themedLookAndFeel());
        actions.applyThemeEverywhere();
        // The button changes the theme behind the box's back, so the box has to be brought into
        // line here.
        syncThemeBox();
    };
    addAndMakeVisible (nextThemeButton);

    editThemeButton.setTooltip ("Edit theme colours");
    editThemeButton.onClick = [this] { actions.openThemeStudio(); };
    addAndMakeVisible (editThemeButton);

    addAndMakeVisible (themeBox);
    themeBox.setTooltip ("Select the active theme");
    // The entries must exist before syncThemeBox can select one of them.
    refillThemeBox();
    syncThemeBox();
    themeBox.onChange = [this] {
        const int id = themeBox.getSelectedId();
        const auto& catalog = zem::ui::themeCatalog();
        // The catalogue is fetched anew on each change and may differ from the one the box was
        // filled from, so the id is checked at both ends before it becomes an index: id 3 reads
        // entry 2.
        if (id < 1 || id > (int) catalog.size())
            return;
        zem::ui::selectTheme (catalog[(size_t) id - 1].id.toStdString(), &actions.themedLookAndFeel());
        actions.applyThemeEverywhere();
    };

    const auto& colours = zem::ui::activeLegacyColours();
    looks::setToggleLook (nextThemeButton, false, colours.shellCard);
    looks::setToggleLook (editThemeButton, false, colours.shellCard);
    for (auto* label : { &themeLabel, &fontLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, colours.shellText);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (fontBox);
    fontBox.setTooltip ("Choose the font for the whole app");
    // The list is built once here; the ids in fontBox index this stored copy, so replacing
    // fontNames means refilling the box too.
    fontNames = fontChoices();
    for (int i = 0; i < fontNames.size(); ++i)
        fontBox.addItem (fontNames[i], i + 1);
    selectAppFontInBox();
    fontBox.onChange = [this] {
        const int id = fontBox.getSelectedId();
        if (id >= 1 && id <= fontNames.size())
            actions.applyAppFont (fontNames[id - 1]);
    };
}

void ThemeSection::lookAndFeelChanged()
{
    SettingsSection::lookAndFeelChanged();
    // The colours were copied into the labels and buttons, so a new theme reaches them only by
    // setting them again.
    const auto& colours = zem::ui::activeLegacyColours();
    for (auto* label : { &themeLabel, &fontLabel })
        label->setColour (juce::Label::textColourId, colours.shellText);
    for (auto* button : { &nextThemeButton, &editThemeButton })
    {
        button->setColour (juce::TextButton::buttonColourId, colours.shellCard);
        button->setColour (juce::TextButton::textColourOffId, colours.shellText);
        button->setColour (juce::TextButton::textColourOnId, colours.shellText);
        button->setColour (juce::ComboBox::outlineColourId, colours.shellBorder);
        looks::setToggleLook (*button, false, colours.shellCard);
    }
}

//==============================================================================
juce::StringArray ThemeSection::fontChoices()
{
    juce::StringArray names { "DejaVu Sans", "JetBrains Mono" };
    const auto installed = juce::Font::findAllTypefaceNames();
    // Candidates are kept in this order and only if installed. The false argument makes both
    // comparisons case-sensitive.
    for (const char* candidate : { "Lucida Grande", "Helvetica Neue", "Avenir Next", "Futura", "Menlo", "Segoe UI",
                                   "Arial", "Verdana", "Tahoma", "Consolas", "Inter", "Roboto", "Noto Sans", "Ubuntu",
                                   "Cantarell" })
        if (installed.contains (candidate, false) && ! names.contains (candidate, false))
            names.add (candidate);
    // The font in use is added even if it is not on the fixed list, so that selectAppFontInBox can
    // find it.
    const auto current = currentAppFont();
    if (current.isNotEmpty() && ! names.contains (current, false))
        names.add (current);
    return names;
}

void ThemeSection::refillThemeBox()
{
    // Clearing drops the selection as well, so a caller follows this with syncThemeBox.
    themeBox.clear (juce::dontSendNotification);
    const auto& catalog = zem::ui::themeCatalog();
    for (size_t i = 0; i < catalog.size(); ++i)
        themeBox.addItem (catalog[i].name, (int) i + 1);
}

// If no catalogue entry has the current id, the box keeps the selection it had.
void ThemeSection::syncThemeBox()
{
    const auto& current = zem::ui::currentThemeId();
    const auto& catalog = zem::ui::themeCatalog();
    for (size_t i = 0; i < catalog.size(); ++i)
        if (catalog[i].id == current)
        {
            themeBox.setSelectedId ((int) i + 1, juce::dontSendNotification);
            return;
        }
}

void ThemeSection::selectAppFontInBox()
{
    // A name that is not in the list gives -1 + 1 = 0, an id that no entry has.
    fontBox.setSelectedId (fontNames.indexOf (currentAppFont()) + 1, juce::dontSendNotification);
}

//==============================================================================
void ThemeSection::layout()
{
    const auto labelFont = zem::ui::uiFont (12.0f).boldened();
    for (auto* label : { &themeLabel, &fontLabel })
        label->setFont (labelFont);

    auto inner = getLocalBounds();
    inner.removeFromLeft (panelInset);
    inner.removeFromRight (panelInset);
    inner.removeFromTop (panelInset);
    const auto title = inner.removeFromTop (std::min (titleHeight, inner.getHeight()));
    const auto content = inner;

    // The two commands in the title band, then the theme and font rows.
    const bool narrow = title.getWidth() - 70 < ruledWidthFor ("Next Theme") + ruledWidthFor ("Edit Theme") + 10;
    // The test measures the long texts, not what the buttons show now, so shortened buttons can
    // grow back. If the long widths were 100 and 96, they would need 206, and a band narrower than
    // 276 would switch to the short texts.
    nextThemeButton.setButtonText (narrow ? "Next" : "Next Theme");
    editThemeButton.setButtonText (narrow ? "Edit" : "Edit Theme");
    // Preferred widths are read after the texts are set, because they depend on them.
    const int nextWidth = nextThemeButton.getPreferredWidth();
    const int editWidth = editThemeButton.getPreferredWidth();
    const int buttonY = title.getY() + (title.getHeight() - rowHeight) / 2;
    nextThemeButton.setBounds (title.getRight() - nextWidth, buttonY, nextWidth, rowHeight);
    editThemeButton.setBounds (nextThemeButton.getX() - buttonGap - editWidth, buttonY, editWidth, rowHeight);

    const int innerHeight = getHeight() - 2 * panelInset;
    // Shares the height left by the 30 pixel title and two 28 pixel rows between the gap above
    // each row. A section 128 high has 100 inside, so g = (100 - 86) / 2 = 7. The clamp keeps the
    // rows at least 2 apart and at most 10.
    const int g = std::clamp ((innerHeight - 30 - 56) / 2, 2, 10);
    int y = content.getY() + g;
    const int boxWidth = std::max (0, content.getWidth() - labelWidth);
    themeLabel.setBounds (content.getX(), y, labelWidth, rowHeight);
    themeBox.setBounds (content.getX() + labelWidth, y, boxWidth, rowHeight);
    y += rowHeight + g;
    fontLabel.setBounds (content.getX(), y, labelWidth, rowHeight);
    fontBox.setBounds (content.getX() + labelWidth, y, boxWidth, rowHeight);
}

} // namespace zem::tovens
