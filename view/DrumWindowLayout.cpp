// Geometry, pages, panel shadows and re-theming of the main view. The hosts
// scale the 1440 x 932 design as a whole; a window of other proportions
// gives the view more room in its own units (never less than the design),
// and the rules keep every region whole: extra width widens the header, the
// ring step card and the pages, extra height goes to the page area only.
// Every size is capped by the room that is left. Message thread only.

#include "view/DrumWindow.h"
#include "view/PadEdits.h"

#include "documents/RingPresetDocument.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

namespace
{
constexpr int contentInset = 16;
constexpr int headerHeight = 136;
constexpr int sectionGap = 16;
constexpr int bottomPartHeight = 300;
constexpr int ringAreaHeight = 432;
constexpr int tabRowHeight = 28;
constexpr int tabGap = 10;
constexpr int shadowOffset = 5;

juce::Colour legacy (juce::Colour zem::ui::LegacyColourSet::* field)
{
    return zem::ui::activeLegacyColours().*field;
}

} // namespace

//==============================================================================
void DrumWindow::resized()
{
    ZEM_PROFILE_ZONE ("DrumWindow::resized");
    layoutMain (getLocalBounds().reduced (contentInset));
    for (auto* overlay : std::initializer_list<ViewOverlay*> { &commands.exportOverlay, &commands.kitLoadOverlay })
        if (overlay->getParentComponent() == this)
            overlay->setBounds (getLocalBounds());
    if (! firstLayoutDone && getWidth() > 0)
    {
        firstLayoutDone = true;
        syncPageTabs();
    }
}

void DrumWindow::layoutMain (juce::Rectangle<int> area)
{
    ZEM_PROFILE_ZONE ("DrumWindow::layoutMain");
    lastContentArea = area;
    auto rest = area;
    placePart (headerBar, rest.removeFromTop (std::min (headerHeight, rest.getHeight())));
    rest.removeFromTop (std::min (sectionGap, rest.getHeight()));
    // The ring and pad area keeps its design height (its square pad grid and
    // ring view are sized from it); the pages below take any extra height.
    const int extraHeight = std::max (0, rest.getHeight() - (ringAreaHeight + sectionGap + bottomPartHeight));
    auto bottom = rest.removeFromBottom (std::min (bottomPartHeight + extraHeight, rest.getHeight()));
    rest.removeFromBottom (std::min (sectionGap, rest.getHeight()));
    placePart (ringArea, rest);
    placePart (padArea, rest);
    if (const int padSize = padArea.padGrid.padBounds[0].getWidth(); padSize > 0)
        libraryPage.library.setChipSize (padSize);
    const auto tabRow = bottom.removeFromTop (std::min (tabRowHeight, bottom.getHeight()));
    bottom.removeFromTop (std::min (tabGap, bottom.getHeight()));

    tabs.setBounds (tabRow.getX(), tabRow.getY(), std::min (tabs.getPreferredWidth(), tabRow.getWidth()), tabRow.getHeight());
    for (auto* page : pages())
    {
        page->setBounds (getLocalBounds());
        page->layoutPage (tabRow, bottom);
    }
}

//==============================================================================
//==============================================================================
void DrumWindow::showPage (Page page)
{
    if (page == Page::voices)
        showVoicesPage();
    else
        runPageAction ((int) page);
}

void DrumWindow::showVoicesPage()
{
    shownPage = Page::voices;
    voicesPage.pageShown();
    syncPageTabs();
}

DrumWindow::Page DrumWindow::currentPage() const noexcept
{
    return shownPage;
}

void DrumWindow::runPageAction (int tabIndex)
{
    if (tabIndex < 0 || tabIndex > 6)
        return;
    shownPage = static_cast<Page> (tabIndex);
    switch (shownPage)
    {
        case Page::sampler: syncPageTabs(); announce (ViewChange::selectedPad); break;
        case Page::mixer: mixerPage.pageShown(); syncPageTabs(); break;
        case Page::mainOut: syncPageTabs(); mainOutPage.pageShown(); break;
        default: syncPageTabs(); break;
    }
}

void DrumWindow::syncPageTabs()
{
    const bool sampler = shownPage == Page::sampler;
    const bool libraryShown = shownPage == Page::library;
    const bool stutterShown = shownPage == Page::stutter;
    // The voices page has no tab: any of them leaves it, "Settings" too.
    tabs.setSelectedIndex (shownPage == Page::voices ? -1 : static_cast<int> (shownPage), false);

    voicesPage.setVisible (shownPage == Page::voices);
    stutterPage.setVisible (stutterShown);
    if (stutterShown)
        stutterPage.pageShown();
    mixerPage.setVisible (shownPage == Page::mixer);
    samplerPage.setVisible (sampler);
    libraryPage.setVisible (libraryShown);

    if (! libraryShown && engine != nullptr && engine->previewPosition() >= 0.0f)
        engine->stopPreview();

    mainOutPage.setVisible (shownPage == Page::mainOut);
    fxBusPage.setVisible (shownPage == Page::fxBus);
    settingsPage.setVisible (shownPage == Page::settings);

    if (lastContentArea.getWidth() > 0 && lastContentArea.getHeight() > 0)
        layoutMain (lastContentArea);
    repaint();
}

//==============================================================================
bool DrumWindow::isShownInView (const juce::Component& c) const
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (p == this)
            return true;
        if (! p->isVisible())
            return false;
    }
    return false;
}

void DrumWindow::paintShadow (juce::Graphics& g, const juce::Component& c, juce::Rectangle<int> localArea) const
{
    if (localArea.getWidth() <= 0 || localArea.getHeight() <= 0)
        return;
    g.fillRect (getLocalArea (&c, localArea).translated (shadowOffset, shadowOffset));
}

std::vector<ViewPage*> DrumWindow::pages()
{
    return { &mixerPage, &stutterPage, &fxBusPage, &mainOutPage, &settingsPage, &voicesPage, &libraryPage, &samplerPage };
}

void DrumWindow::placePart (juce::Component& part, juce::Rectangle<int> bounds)
{
    // An unchanged size still lays the part out again: fonts and shown controls may have changed.
    if (part.getBounds() == bounds)
        part.resized();
    else
        part.setBounds (bounds);
}

void DrumWindow::refreshRingControls()
{
    // After a document load or a preset: the parts follow the model (their
    // own refreshes); the engine, the routing and the voices here.
    if (engine != nullptr)
    {
        const RingModelEdit edit (host);
        engine->postStutterSettings (ringModel->stutter);
    }
    announce (ViewChange::stutter);
    padedits::publishRouting (context);
    announce (ViewChange::voices | ViewChange::padNames);
}

DrumWindow::Parts DrumWindow::parts() noexcept
{
    return { headerBar, ringArea, padArea, tabs, libraryPage, samplerPage, stutterPage, mixerPage, fxBusPage,
             mainOutPage, settingsPage, voicesPage, commands, undoController, workspace, themeStudio,
             closeQuestion, midiOutputs.get(), clockInput.get() };
}

void DrumWindow::announce (ViewChanges changes)
{
    for (auto* page : pages())
        page->refresh (changes);

    headerBar.refresh (changes);
    ringArea.refresh (changes);
    padArea.refresh (changes);

    // What the view still shows itself.
    if (changes.has (ViewChange::ringControls))
        refreshRingControls();
}

void DrumWindow::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("DrumWindow::paint");
    g.fillAll (legacy (&zem::ui::LegacyColourSet::shellWindow));
    g.setColour (legacy (&zem::ui::LegacyColourSet::shellBorder));

    for (const auto& band : headerBar.bands)
        paintShadow (g, headerBar, band);

    ViewShadows shadows (g, *this);
    ringArea.paintShadows (shadows);
    padArea.paintShadows (shadows);
    for (const auto* page : pages())
        page->paintShadows (shadows);
}

//==============================================================================
void DrumWindow::lookAndFeelChanged()
{
    applyViewColours();
}

void DrumWindow::applyViewColours()
{
    zem::tovens::refreshRingsPresetFiles (docs());
    syncPageTabs();
}

} // namespace zem::tovens
