// Geometry, pages, panel shadows and re-theming of the main view. The hosts
// scale the 1440 x 932 design as a whole; a window of other proportions
// gives the view more room in its own units (never less than the design),
// and the rules keep every region whole: extra width widens the header, the
// ring step card and the pages, extra height goes to the page area only.
// Every size is capped by the room that is left. Message thread only.

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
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
constexpr int rowHeight = 28;

constexpr int transportBandHeight = 64;
constexpr int captionBandTop = 80;
constexpr int captionBandHeight = 56;
constexpr int bandInset = 14;
constexpr int playWidth = 88;
constexpr int knobHeight = 34;
constexpr int buttonTop = 18;
constexpr int knobTop = 15;

constexpr int chevronWidth = 28;
constexpr int presetBoxWidth = 150;
constexpr int captionGap = 6;
constexpr int switchHeight = 24;

constexpr int panelInset = 14;
constexpr int ringBandTop = 60;
constexpr double ringViewShare = 0.826; // ring view side = (N - 16) / share
constexpr int stepCardFirstX = 416;


juce::Colour legacy (juce::Colour zem::ui::LegacyColourSet::* field)
{
    return zem::ui::activeLegacyColours().*field;
}

juce::Colour onActiveText()
{
    return zem::ui::ThemeManager::instance().colour ("text.onActive");
}


/** A rectangle that keeps only the room inside `limit`. */
juce::Rectangle<int> capped (juce::Rectangle<int> r, juce::Rectangle<int> limit)
{
    return r.getIntersection (limit);
}
} // namespace

//==============================================================================

//==============================================================================
int DrumWindow::headerTitleWidth()
{
    const auto font = zem::ui::uiFont (20.0f).boldened();
    return juce::roundToInt (zem::ui::textWidth (font, "ZEM") + 20.0f + zem::ui::textWidth (font, "TOVENS")) + 4;
}

void DrumWindow::setToggleStateQuietly (juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

void DrumWindow::setToggleLook (zem::ui::RuledButton& button, bool on, juce::Colour onColour)
{
    button.setColour (juce::TextButton::buttonColourId, legacy (&zem::ui::LegacyColourSet::shellCard));
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::textColourOnId, onActiveText());
    button.setColour (juce::TextButton::textColourOffId, legacy (&zem::ui::LegacyColourSet::shellText));
    button.setColour (juce::ComboBox::outlineColourId, legacy (&zem::ui::LegacyColourSet::shellBorder));
    setToggleStateQuietly (button, on);
    button.repaint();
}

void DrumWindow::setChevronLook (ChevronButton& a, ChevronButton& b)
{
    for (auto* button : { &a, &b })
    {
        button->setColour (juce::TextButton::buttonColourId, legacy (&zem::ui::LegacyColourSet::shellCard));
        button->setColour (juce::TextButton::textColourOffId, legacy (&zem::ui::LegacyColourSet::shellText));
        button->setColour (juce::ComboBox::outlineColourId, legacy (&zem::ui::LegacyColourSet::shellBorder));
    }
}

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
    headerPanel.setBounds (rest.removeFromTop (std::min (headerHeight, rest.getHeight())));
    rest.removeFromTop (std::min (sectionGap, rest.getHeight()));
    // The ring and pad area keeps its design height (its square pad grid and
    // ring view are sized from it); the pages below take any extra height.
    const int extraHeight = std::max (0, rest.getHeight() - (ringAreaHeight + sectionGap + bottomPartHeight));
    auto bottom = rest.removeFromBottom (std::min (bottomPartHeight + extraHeight, rest.getHeight()));
    rest.removeFromBottom (std::min (sectionGap, rest.getHeight()));
    panelBorder.setBounds (rest);
    const auto tabRow = bottom.removeFromTop (std::min (tabRowHeight, bottom.getHeight()));
    bottom.removeFromTop (std::min (tabGap, bottom.getHeight()));

    layoutHeader();
    layoutRingArea();
    layoutTabRow (tabRow);
    layoutPages (bottom);
    for (auto* page : std::initializer_list<ViewPage*> { &mixerPage, &stutterPage, &fxBusPage, &mainOutPage, &settingsPage, &voicesPage })
    {
        page->setBounds (getLocalBounds());
        page->layoutPage (tabRow, bottom);
    }
}

void DrumWindow::layoutHeader()
{
    const auto bounds = headerPanel.getLocalBounds();
    headerPanel.bands[0] = capped ({ 0, 0, bounds.getWidth(), transportBandHeight }, bounds);
    headerPanel.bands[1] = capped ({ 0, captionBandTop, bounds.getWidth(), captionBandHeight }, bounds);

    const auto inner = headerPanel.bands[0].reduced (bandInset);
    const int w = inner.getWidth();
    const int titleWidth = std::min (headerTitleWidth(), std::max (0, w));
    headerPanel.titleArea = { inner.getX(), inner.getY(), titleWidth, std::min (36, std::max (0, inner.getHeight())) };

    std::vector<zem::ui::RingKnob*> knobs;
    for (auto* knob : { &tempoKnob, &swingKnob, &volumeKnob })
        if (knob->isVisible())
            knobs.push_back (knob);
    int groupWidth = playWidth;
    for (auto* knob : knobs)
        groupWidth += knob->getPreferredWidth() + sectionGap;

    const int rightWidths = redoButton.getPreferredWidth() + undoButton.getPreferredWidth() + loadProjectButton.getPreferredWidth()
                            + saveProjectButton.getPreferredWidth() + exportLoopButton.getPreferredWidth();
    int free = std::max (24, (w - rightWidths - groupWidth - titleWidth - 48) / 2);
    free = std::min (free, w - titleWidth);

    int x = inner.getX() + titleWidth + free;
    playButton.setBounds (x, buttonTop, playWidth, rowHeight);
    x += playWidth;
    for (auto* knob : knobs)
    {
        x += sectionGap;
        const int kw = knob->getPreferredWidth();
        knob->setBounds (x, knobTop, kw, knobHeight);
        x += kw;
    }

    int right = inner.getRight();
    const std::pair<zem::ui::RuledButton*, int> fromRight[] { { &loadProjectButton, 8 }, { &saveProjectButton, 16 },
                                                              { &redoButton, 8 },        { &undoButton, 16 },
                                                              { &exportLoopButton, 0 } };
    for (auto [button, gapAfter] : fromRight)
    {
        const int bw = button->getPreferredWidth();
        right -= bw;
        button->setBounds (right, buttonTop, bw, rowHeight);
        right -= gapAfter;
    }

    const auto captionRow = headerPanel.bands[1].reduced (bandInset);
    captionLayer.setBounds (captionRow.withHeight (std::min (rowHeight, std::max (0, captionRow.getHeight()))));
    layoutCaptionRow (captionLayer.getLocalBounds());
    headerPanel.repaint();
}

void DrumWindow::layoutCaptionRow (juce::Rectangle<int> row)
{
    const int h = row.getHeight();
    captionLayer.captions.clear();

    int left = row.getX();
    const int ringsCaption = juce::roundToInt (zem::ui::cardTextWidth ("Rings")) + 8;
    captionLayer.captions.push_back ({ { left, 0, ringsCaption, h }, "Rings" });
    left += ringsCaption;
    auto placeLeft = [&] (juce::Component& c, int width) {
        c.setBounds (left, 0, width, h);
        left += width + captionGap;
    };
    placeLeft (ringsPresetPrev, chevronWidth);
    placeLeft (ringsPresetBox, presetBoxWidth);
    placeLeft (ringsPresetNext, chevronWidth);
    placeLeft (ringsPresetSave, ringsPresetSave.getPreferredWidth());
    placeLeft (ringsPresetLoad, ringsPresetLoad.getPreferredWidth());

    int right = row.getRight();
    auto placeRight = [&] (juce::Component& c, int width) {
        right -= width;
        c.setBounds (right, 0, width, h);
        right -= captionGap;
    };
    placeRight (kitLoad, kitLoad.getPreferredWidth());
    placeRight (kitSave, kitSave.getPreferredWidth());
    placeRight (kitNext, chevronWidth);
    placeRight (kitBox, presetBoxWidth);
    placeRight (kitPrev, chevronWidth);
    right += captionGap;
    const int kitCaption = juce::roundToInt (zem::ui::cardTextWidth ("Kit")) + 8;
    right -= kitCaption;
    captionLayer.captions.push_back ({ { right, 0, kitCaption, h }, "Kit" });

    const int m = std::max (innerButton.getPreferredWidth(), outerButton.getPreferredWidth());
    const int monoW = monoRingsToggle.getPreferredWidth();
    const int velocityW = velocityToggle.getPreferredWidth();
    const int groupWidth = 2 * (m + 15) + monoW + velocityW;
    int x = left + std::max (0, (right - left - groupWidth) / 2);
    monoRingsToggle.setBounds (x, 2, monoW, switchHeight);
    x += monoW + sectionGap;
    innerButton.setBounds (x, 0, m, h);
    x += m - 2; // the two buttons share their touching border
    outerButton.setBounds (x, 0, m, h);
    x += m + sectionGap;
    velocityToggle.setBounds (x, 2, velocityW, switchHeight);
    captionLayer.repaint();
}

void DrumWindow::layoutRingArea()
{
    const int w = panelBorder.getWidth();
    const int h = panelBorder.getHeight();

    // Pad column at the right edge.
    const int j = std::max (0, std::min (w, h - 38));
    const juce::Rectangle<int> padColumn (w - j, 0, j, h);
    const int innerWidth = std::max (0, j - 2 * panelInset);
    const int modeWidth = std::max (0, (innerWidth - 16) / 3);
    int mx = padColumn.getX() + panelInset;
    for (auto* button : { &multiSourceButton, &multiInputButton })
    {
        button->setBounds (mx, panelInset, modeWidth, rowHeight);
        mx += modeWidth + 8;
    }
    playOnSelectButton.setBounds (mx, panelInset, std::max (0, padColumn.getX() + panelInset + innerWidth - mx), rowHeight);
    const int gridSide = std::max (0, h - 48);
    padGrid.setBounds (padColumn.getX() + 5, 5 + rowHeight + 10, gridSide, gridSide);
    if (const int padSize = padGrid.padBounds[0].getWidth(); padSize > 0)
        library.setChipSize (padSize);

    // Ring column and ring step card share the rest.
    const int r = std::max (0, w - j - 16);
    ringStepCard.setBounds (stepCardFirstX, 0, std::max (0, r - stepCardFirstX), h);
    auto& lastRow = ringStepCard.row (RingModel::ringCount - 1);
    auto inBorder = [this] (juce::Component& c) { return panelBorder.getLocalArea (&c, c.getLocalBounds()); };
    const auto a = inBorder (lastRow.stepsStepper);
    const auto b = inBorder (lastRow.beatsStepper);
    const auto chip = inBorder (lastRow.mute);
    const int n = (chip.getCentreY() + 4) - 52;

    const int columnWidth = std::max (0, std::min (r, n + 52));
    ringStepCard.setBounds (columnWidth + 16, 0, std::max (0, r - columnWidth - 16), h);

    const int columnInner = std::max (0, columnWidth - 2 * panelInset);
    cycleBar.setBounds (panelInset, panelInset, columnInner, rowHeight);
    const int d = std::max (0, (int) std::lround ((n - 16) / ringViewShare));
    ringView.setBounds (panelInset + (columnInner - d) / 2, ringBandTop + (n - d) / 2, d, d);
    cycleBar.toFront (false);

    // Centre lane: caption and chips on the row of the last ring's "M" chip,
    // the pad and rate steppers on the row of its first stepper.
    const int captionWidth = juce::roundToInt (zem::ui::textWidth (centreCaption.getFont(), "Center")) + 10;
    centreCaption.setBounds (panelInset, chip.getY(), captionWidth, chip.getHeight());
    const int soloX = panelInset + columnInner - 28;
    centreSoloChip.setBounds (soloX, chip.getY(), 28, chip.getHeight());
    centreMuteChip.setBounds (soloX - 32, chip.getY(), 28, chip.getHeight());
    const int pitch = b.getX() - a.getX();
    const int pairWidth = pitch + a.getWidth();
    const int padX = panelInset + (columnInner - pairWidth) / 2;
    centrePadStepper.setBounds (padX, a.getY(), a.getWidth(), a.getHeight());
    centreRateStepper.setBounds (padX + pitch, a.getY(), a.getWidth(), a.getHeight());

    panelBorder.captions.clear();
    panelBorder.captions.push_back ({ { padX, a.getY() - 14, a.getWidth(), 14 }, "Pad" });
    panelBorder.captions.push_back ({ { padX + pitch, a.getY() - 14, a.getWidth(), 14 }, "Rate" });
    panelBorder.panels = { { 0, 0, columnWidth, h }, padColumn };
    panelBorder.repaint();
}

void DrumWindow::layoutTabRow (juce::Rectangle<int> row)
{
    tabs.setBounds (row.getX(), row.getY(), std::min (tabs.getPreferredWidth(), row.getWidth()), row.getHeight());
    if (showInLibraryButton.isVisible())
    {
        const int bw = showInLibraryButton.getPreferredWidth();
        showInLibraryButton.setBounds (row.getRight() - bw, row.getY(), bw, row.getHeight());
    }
    if (randomFillButton.isVisible())
    {
        const int fillWidth = randomFillButton.getPreferredWidth();
        randomFillButton.setBounds (row.getRight() - fillWidth, row.getY(), fillWidth, row.getHeight());
        const int clearWidth = clearGridButton.getPreferredWidth();
        clearGridButton.setBounds (randomFillButton.getX() - 8 - clearWidth, row.getY(), clearWidth, row.getHeight());
    }
}

void DrumWindow::layoutPages (juce::Rectangle<int> pageArea)
{
    const int w = pageArea.getWidth();
    const int h = pageArea.getHeight();

    library.setBounds (pageArea);

    // Sampler: the pad card beside the effects rack when the rack gets its usable width.
    const int rackWidth = std::min (w - 648, 808);
    if (rackWidth > 607)
    {
        fxRack.setBounds (pageArea.getRight() - rackWidth, pageArea.getY(), rackWidth, std::min (h, 326));
        padCard.setBounds (pageArea.getX(), pageArea.getY(), w - rackWidth - 8, h);
    }
    else
    {
        fxRack.setBounds ({});
        padCard.setBounds (pageArea);
    }


    // At the top of the page, as every other page's cards (it fills a page of the design height).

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
        case Page::sampler: syncPageTabs(); refreshSelectedPad(); break;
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
    padCard.setVisible (sampler);
    showInLibraryButton.setVisible (sampler);
    fxRack.setVisible (sampler);
    library.setVisible (libraryShown);
    randomFillButton.setVisible (libraryShown);
    clearGridButton.setVisible (libraryShown);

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

std::vector<ViewPart*> DrumWindow::parts()
{
    return { &mixerPage, &stutterPage, &fxBusPage, &mainOutPage, &settingsPage, &voicesPage };
}

void DrumWindow::placePart (ViewPart& part, juce::Rectangle<int> bounds)
{
    // An unchanged size still lays the part out again: fonts and shown controls may have changed.
    if (part.getBounds() == bounds)
        part.resized();
    else
        part.setBounds (bounds);
}

void DrumWindow::announce (ViewChanges changes)
{
    for (auto* part : parts())
        part->refresh (changes);

    // What the view still shows itself.
    if (changes.has (ViewChange::routingSwitches))
        refreshRoutingSwitches();
    if (changes.has (ViewChange::sampleLibrary))
        refreshSampleLibrary();
    if (changes.has (ViewChange::padNames))
        refreshPadNames();
    if (changes.has (ViewChange::history))
        updateUndoRedoButtons();
    if (changes.has (ViewChange::kitSelection))
        kitBox.setSelectedId (currentKitIndex, juce::dontSendNotification);
    if (changes.has (ViewChange::exportState))
        showExportRunning();
    if (changes.has (ViewChange::selectedPad))
        refreshSelectedPad();
    else if (changes.has (ViewChange::padEffects))
        refreshPadFxRack();
    if (changes.has (ViewChange::padMuteSolo))
        for (int p = 0; p < padCount; ++p)
        {
            const bool muted = engine != nullptr ? engine->padSettings (p).muted : docState.padMuted[(size_t) p];
            const bool soloed = engine != nullptr ? engine->padSettings (p).soloed : docState.padSoloed[(size_t) p];
            padGrid.setPadMuted (p, muted);
            padGrid.setPadSoloed (p, soloed);
        }
}

void DrumWindow::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("DrumWindow::paint");
    g.fillAll (legacy (&zem::ui::LegacyColourSet::shellWindow));
    g.setColour (legacy (&zem::ui::LegacyColourSet::shellBorder));

    for (const auto& band : headerPanel.bands)
        paintShadow (g, headerPanel, band);
    for (const auto& panel : panelBorder.panels)
        paintShadow (g, panelBorder, panel);

    auto shadowIfShown = [&] (const juce::Component& c) {
        if (isShownInView (c))
            paintShadow (g, c, c.getLocalBounds());
    };
    shadowIfShown (ringStepCard);
    ViewShadows shadows (g, *this);
    for (const auto* part : parts())
        part->paintShadows (shadows);
    for (const juce::Component* c : std::initializer_list<const juce::Component*> {
             &library, &padCard, &fxRack.filterCard, &fxRack.distortionCard })
        shadowIfShown (*c);
}

//==============================================================================
void DrumWindow::lookAndFeelChanged()
{
    applyHeaderButtonColours();
    applyViewColours();
}

void DrumWindow::applyHeaderButtonColours()
{
    const auto card = legacy (&zem::ui::LegacyColourSet::shellCard);
    const auto text = legacy (&zem::ui::LegacyColourSet::shellText);
    const auto border = legacy (&zem::ui::LegacyColourSet::shellBorder);
    for (auto* button : { &playButton, &saveProjectButton, &loadProjectButton, &exportLoopButton })
    {
        button->setColour (juce::TextButton::buttonColourId, card);
        button->setColour (juce::TextButton::textColourOffId, text);
        button->setColour (juce::TextButton::textColourOnId, text);
        button->setColour (juce::ComboBox::outlineColourId, border);
    }

    const auto accent = legacy (&zem::ui::LegacyColourSet::shellAccent);
    setToggleLook (playButton, isPlaying(), accent);
    for (auto [toggle, on] : { std::pair<juce::Button*, bool> { &monoRingsToggle, ringModel->monoRings },
                               std::pair<juce::Button*, bool> { &velocityToggle, ringModel->accentOn } })
    {
        toggle->setColour (juce::ToggleButton::tickColourId, accent);
        toggle->setColour (juce::ToggleButton::textColourId, text);
        setToggleStateQuietly (*toggle, on);
    }
    const auto scale = legacy (&zem::ui::LegacyColourSet::shellAccentScale);
    setToggleLook (innerButton, ringModel->innerPriority, scale);
    setToggleLook (outerButton, ! ringModel->innerPriority, scale);
}

void DrumWindow::applyViewColours()
{
    const auto dim = legacy (&zem::ui::LegacyColourSet::shellTextDim);
    const auto accent = legacy (&zem::ui::LegacyColourSet::shellAccent);

    setChevronLook (kitPrev, kitNext);
    setChevronLook (ringsPresetPrev, ringsPresetNext);

    for (int i = 0; i < RingModel::ringCount; ++i)
    {
        auto& row = ringRows[(size_t) i];
        const auto series = ringSeriesColour (i);
        row.name.setColour (juce::Label::textColourId, series);
        for (auto* label : { &row.slash, &row.plus, &row.times })
            label->setColour (juce::Label::textColourId, dim);
        for (auto* knob : { &row.steps, &row.beats, &row.rotate, &row.multiply })
            knob->setArcColour (series);
        setToggleStateQuietly (row.mute, ringModel->rings[(size_t) i].mute);
        setToggleStateQuietly (row.solo, ringModel->rings[(size_t) i].solo);
    }
    centreCaption.setColour (juce::Label::textColourId, ringSeriesColour (4));
    setToggleStateQuietly (centreMuteChip, ringModel->centre.mute);
    setToggleStateQuietly (centreSoloChip, ringModel->centre.solo);

    refreshRingsPresetFiles();
    setToggleLook (multiSourceButton, multiSource, accent);
    setToggleLook (multiInputButton, multiInput, accent);
    setToggleLook (playOnSelectButton, playOnSelect, accent);
    syncPageTabs();
}

} // namespace zem::tovens
