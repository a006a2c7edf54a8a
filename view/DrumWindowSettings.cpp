// What the Settings page asks of the whole view: a theme or a font applied
// to every part, and the Theme Studio. Message thread only.

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"

#include <algorithm>

namespace zem::tovens
{

namespace
{
juce::String currentAppFont()
{
    const auto name = zem::ui::appFontName();
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}
} // namespace

//==============================================================================
void DrumWindow::applyAppFont (const juce::String& name)
{
    // A copy taken before setAppFontName runs, because retype below looks for labels still in the
    // old typeface.
    const auto old = currentAppFont();
    if (name == old)
        return;
    zem::ui::setAppFontName (name);

    // Walks the whole component tree, held in a std::function so that it can call itself. Labels
    // in another typeface are left alone; a matching one gets a changed copy of its font, which
    // keeps its height and style.
    std::function<void (juce::Component&)> retype = [&] (juce::Component& c) {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            if (label->getFont().getTypefaceName() == old)
            {
                auto font = label->getFont();
                font.setTypefaceName (name);
                label->setFont (font);
            }
        for (auto* child : c.getChildren())
            retype (*child);
    };
    retype (*this);

    sendLookAndFeelChange();
    resized();
    repaint();
}

void DrumWindow::applyThemeEverywhere()
{
    // The colours go into the look-and-feel before sendLookAndFeelChange tells the view and its
    // children to react; the other way round they would react to the old ones.
    themedLookAndFeel().applyThemeColours();
    sendLookAndFeelChange();
    themeStudio.refreshFromTheme();
    repaint();
}

void DrumWindow::openThemeStudio()
{
    themeStudio.open (themedLookAndFeel());
}

void DrumWindow::themeStudioChanged()
{
    zem::ui::applyCurrentTheme (&themedLookAndFeel());
    themedLookAndFeel().applyThemeColours();
    sendLookAndFeelChange();
    settingsPage.themeSection.refillThemeBox();
    settingsPage.themeSection.syncThemeBox();
    resized();
    repaint();
    themeStudio.repaintWindow();
}

} // namespace zem::tovens
