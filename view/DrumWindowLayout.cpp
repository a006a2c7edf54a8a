// Geometry, pages, panel shadows and re-theming of the main view. The hosts
// scale the 1440 x 932 design as a whole; a window of other proportions
// gives the view more room in its own units (never less than the design),
// and the rules keep every region whole: extra width widens the header, the
// ring step card and the pages, extra height goes to the page area only.
// Every size is capped by the room that is left. Message thread only.

#include "view/DrumWindowParts.h"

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

constexpr int updateColumnWidth = 520;
constexpr int settingsLabelWidth = 110;
constexpr int settingsButtonGap = 10;
constexpr int refreshSide = 28;

juce::Colour legacy (juce::Colour zem::ui::LegacyColourSet::* field)
{
    return zem::ui::activeLegacyColours().*field;
}

juce::Colour onActiveText()
{
    return zem::ui::ThemeManager::instance().colour ("text.onActive");
}

/** A button's preferred width for a text other than the one it shows. */
int ruledWidthFor (const juce::String& text)
{
    return (int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (13.0f), text)) + 28;
}

/** A rectangle that keeps only the room inside `limit`. */
juce::Rectangle<int> capped (juce::Rectangle<int> r, juce::Rectangle<int> limit)
{
    return r.getIntersection (limit);
}
} // namespace

//==============================================================================
void DrumWindow::ExportBackdrop::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.35f));
}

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
    centreExportCard();
    centreKitLoadCard();
    if (! firstLayoutDone && getWidth() > 0)
    {
        firstLayoutDone = true;
        hideStandaloneSections();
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
    for (auto* page : std::initializer_list<ViewPage*> { &mixerPage, &stutterPage, &fxBusPage, &mainOutPage })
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
    settingsPage.setBounds (pageArea);
    layoutSettingsPage (settingsPage.getLocalBounds());

    voicesPage.setBounds (pageArea);
    layoutVoicesPage (pageArea);
}

void DrumWindow::layoutSettingsPage (juce::Rectangle<int> area)
{
    const auto labelFont = zem::ui::uiFont (12.0f).boldened();
    for (auto* label : { &clockSourceLabel, &midiInputLabel, &outputDeviceLabel, &themeLabel, &fontLabel })
        label->setFont (labelFont);

    // Columns [MIDI], [Audio], [Theme, Workspace]; the update row and About
    // share the column at the right edge.
    std::vector<std::vector<SettingsSection*>> columns;
    for (auto column : { std::vector<SettingsSection*> { &midiSection }, std::vector<SettingsSection*> { &audioSection },
                         std::vector<SettingsSection*> { &themeSection, &workspaceSection } })
    {
        std::vector<SettingsSection*> visible;
        for (auto* section : column)
            if (section->isVisible())
                visible.push_back (section);
        if (! visible.empty())
            columns.push_back (std::move (visible));
    }

    auto rest = area;
    auto updateColumn = rest.removeFromRight (std::min (rest.getWidth(), updateColumnWidth));
    // The update row paints only its texts and controls, so the view gives it
    // a card panel of its own (painted with its shadow) and lays it out inside.
    const int updatePanelHeight = UpdateControls::preferredHeight + 2 * panelInset;
    updatePanelArea = aboutSection.isVisible() ? updateColumn.removeFromTop (std::min (updatePanelHeight, updateColumn.getHeight()))
                                               : updateColumn;
    if (updateControls != nullptr)
        updateControls->setBounds (updatePanelArea.reduced (panelInset));
    updateColumn.removeFromTop (std::min (sectionGap, updateColumn.getHeight()));
    aboutSection.setBounds (updateColumn);
    rest.removeFromRight (std::min (sectionGap, rest.getWidth()));

    // In the plug-in the "MIDI" section holds only its "Channels" button.
    const bool shortMidi = ! host.isStandalone();
    const int count = (int) columns.size();
    if (count > 0)
    {
        const int d = std::max (0, rest.getWidth() - sectionGap * (count - 1));
        int x = rest.getX();
        for (int c = 0; c < count; ++c)
        {
            const auto& stack = columns[(size_t) c];
            int columnWidth;
            if (c == count - 1)
                columnWidth = rest.getRight() - x;
            else if (count == 3)
                columnWidth = d * (c == 0 ? 39 : 25) / 100;
            else if (shortMidi && stack.front() == &midiSection)
                columnWidth = d * 30 / 100;
            else
                columnWidth = d / count;

            const int n = (int) stack.size();
            const int each = (rest.getHeight() - sectionGap * n + sectionGap) / n;
            int y = rest.getY();
            for (int k = 0; k < n; ++k)
            {
                const int sh = k == n - 1 ? rest.getBottom() - y : each;
                stack[(size_t) k]->setBounds (x, y, std::max (0, columnWidth), std::max (0, sh));
                y += sh + sectionGap;
            }
            x += columnWidth + sectionGap;
        }
    }

    auto contentOf = [] (SettingsSection& section, int titleHeight) {
        auto inner = section.getLocalBounds();
        inner.removeFromLeft (panelInset);
        inner.removeFromRight (panelInset);
        inner.removeFromTop (panelInset);
        return std::pair { inner.removeFromTop (std::min (titleHeight, inner.getHeight())), inner };
    };

    // The commands of a section's title band, right-aligned in its first 30 pixels.
    auto titleButtons = [] (juce::Rectangle<int> title, std::initializer_list<zem::ui::RuledButton*> fromRight) {
        const int buttonY = title.getY() + std::max (0, (std::min (title.getHeight(), 30) - rowHeight) / 2);
        int right = title.getRight();
        for (auto* button : fromRight)
        {
            const int bw = button->getPreferredWidth();
            button->setBounds (right - bw, buttonY, bw, rowHeight);
            right -= bw + settingsButtonGap;
        }
    };

    // MIDI: "Channels" in the title band; two (stand-alone: three) label/box
    // rows, the Virtual Port switch, the status line.
    {
        auto [title, content] = contentOf (midiSection, 40);
        titleButtons (title, { &channelsButton });
        int y = content.getY();
        const int x = content.getX();
        const int cw = content.getWidth();
        auto row = [&] (juce::Label& label, juce::Component& box, juce::Component* refresh) {
            label.setBounds (x, y, settingsLabelWidth, rowHeight);
            box.setBounds (x + settingsLabelWidth, y, std::max (0, cw - settingsLabelWidth - refreshSide - 8), rowHeight);
            if (refresh != nullptr)
                refresh->setBounds (x + cw - refreshSide, y, refreshSide, refreshSide);
            y += rowHeight + settingsButtonGap;
        };
        row (clockSourceLabel, clockSourceBox, nullptr);
        row (midiInputLabel, midiInputBox, &midiInputRefresh);
        if (host.isStandalone())
        {
            row (midiOutputLabel, midiOutputBox, &midiOutputRefresh);
            virtualPortToggle.setBounds (x + settingsLabelWidth, y, virtualPortToggle.getPreferredWidth(), switchHeight);
            y += switchHeight + settingsButtonGap;
        }
        midiInStatusLabel.setBounds (x, y, cw, 20);
    }

    // Audio: one row when there is room, else the label above the box.
    {
        auto [title, content] = contentOf (audioSection, 40);
        const int x = content.getX();
        const int cw = content.getWidth();
        int y = content.getY();
        if (cw > 309)
        {
            outputDeviceLabel.setBounds (x, y, settingsLabelWidth, rowHeight);
            outputDeviceBox.setBounds (x + settingsLabelWidth, y, std::max (0, cw - settingsLabelWidth - refreshSide - 8), rowHeight);
        }
        else
        {
            outputDeviceLabel.setBounds (x, y, cw, 20);
            y += 20 + 4;
            outputDeviceBox.setBounds (x, y, std::max (0, cw - refreshSide - 8), rowHeight);
        }
        outputRefreshButton.setBounds (x + cw - refreshSide, y, refreshSide, refreshSide);
    }

    // Theme: the two commands in the title band, then the theme and font rows.
    {
        auto [title, content] = contentOf (themeSection, 30);
        const bool narrow = title.getWidth() - 70 < ruledWidthFor ("Next Theme") + ruledWidthFor ("Edit Theme") + 10;
        nextThemeButton.setButtonText (narrow ? "Next" : "Next Theme");
        editThemeButton.setButtonText (narrow ? "Edit" : "Edit Theme");
        const int nextWidth = nextThemeButton.getPreferredWidth();
        const int editWidth = editThemeButton.getPreferredWidth();
        const int buttonY = title.getY() + (title.getHeight() - rowHeight) / 2;
        nextThemeButton.setBounds (title.getRight() - nextWidth, buttonY, nextWidth, rowHeight);
        editThemeButton.setBounds (nextThemeButton.getX() - settingsButtonGap - editWidth, buttonY, editWidth, rowHeight);

        const int innerHeight = themeSection.getHeight() - 2 * panelInset;
        const int g = std::clamp ((innerHeight - 30 - 56) / 2, 2, 10);
        int y = content.getY() + g;
        const int boxWidth = std::max (0, content.getWidth() - settingsLabelWidth);
        themeLabel.setBounds (content.getX(), y, settingsLabelWidth, rowHeight);
        themeBox.setBounds (content.getX() + settingsLabelWidth, y, boxWidth, rowHeight);
        y += rowHeight + g;
        fontLabel.setBounds (content.getX(), y, settingsLabelWidth, rowHeight);
        fontBox.setBounds (content.getX() + settingsLabelWidth, y, boxWidth, rowHeight);
    }

    // Workspace: "Get Pack" and "Change" in the title band, the path below.
    {
        auto [title, content] = contentOf (workspaceSection, 40);
        titleButtons (title, { &getPackButton, &changeWorkspaceButton });
        workspacePathLabel.setBounds (content);
    }

    // About: the logo, the product name beside it, four caption rows below
    // the name; where the section is too short for that (the column it
    // shares with the update row), the name follows the title and the rows
    // stand two by two beside a smaller logo.
    {
        auto [title, content] = contentOf (aboutSection, 40);
        const int iw = content.getWidth();
        juce::Component* values[] { &versionLabel, &buildLabel, &locationLabel, &websiteLink };
        constexpr int aboutRow = 24, captionWidth = 72, linkWidth = 110;
        const int stackedHeight = rowHeight + 4 + 4 * aboutRow;
        if (content.getHeight() >= stackedHeight)
        {
            const int logoWidth = std::max (0, std::min (iw, std::min (iw / 3, 120)));
            aboutLogo.setBounds (content.getX(), content.getY(), logoWidth, logoWidth * 2 / 3);
            const int textX = content.getX() + logoWidth + panelInset;
            const int textWidth = std::max (0, content.getRight() - textX);
            productNameLabel.setBounds (textX, content.getY(), textWidth, rowHeight);
            int y = content.getY() + rowHeight + 4;
            for (size_t i = 0; i < aboutCaptions.size(); ++i)
            {
                aboutCaptions[i].setBounds (textX, y, captionWidth, aboutRow);
                const int valueWidth = std::max (0, textWidth - captionWidth);
                values[i]->setBounds (textX + captionWidth, y, i == 3 ? std::min (valueWidth, linkWidth) : valueWidth, aboutRow);
                y += aboutRow;
            }
        }
        else
        {
            auto band = aboutSection.getLocalBounds().reduced (panelInset).removeFromTop (30);
            const int headingWidth = (int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (18.0f).boldened(), aboutSection.getTitle()) + 2.0f);
            band.removeFromLeft (std::min (band.getWidth(), headingWidth + settingsButtonGap));
            productNameLabel.setBounds (band);

            auto rows = aboutSection.getLocalBounds().reduced (panelInset);
            rows.removeFromTop (30);
            rows = rows.withTrimmedTop (std::max (0, (rows.getHeight() - 2 * aboutRow) / 2)).withHeight (std::min (rows.getHeight(), 2 * aboutRow));
            const int logoHeight = rows.getHeight();
            aboutLogo.setBounds (rows.removeFromLeft (std::min (rows.getWidth(), logoHeight * 3 / 2)).withHeight (logoHeight));
            rows.removeFromLeft (std::min (rows.getWidth(), panelInset));
            const int cellWidth = rows.getWidth() / 2;
            for (size_t i = 0; i < aboutCaptions.size(); ++i)
            {
                const int cx = rows.getX() + (int) (i % 2) * cellWidth;
                const int cy = rows.getY() + (int) (i / 2) * aboutRow;
                aboutCaptions[i].setBounds (cx, cy, captionWidth, aboutRow);
                const int valueWidth = std::max (0, cellWidth - captionWidth - (i % 2 == 0 ? 8 : 0));
                values[i]->setBounds (cx + captionWidth, cy, i == 3 ? std::min (valueWidth, linkWidth) : valueWidth, aboutRow);
            }
        }
    }
}

//==============================================================================
void DrumWindow::centreExportCard()
{
    if (exportBackdrop == nullptr)
        return;
    exportBackdrop->setBounds (getLocalBounds());
    const auto card = exportBackdrop->getLocalBounds().withSizeKeepingCentre (460, exportCard.getIdealHeight());
    exportCard.setBounds (exportCard.getParentComponent() == exportBackdrop.get() ? card : card + exportBackdrop->getPosition());
}

void DrumWindow::centreKitLoadCard()
{
    if (kitLoadBackdrop == nullptr)
        return;
    kitLoadBackdrop->setBounds (getLocalBounds());
    const auto card = kitLoadBackdrop->getLocalBounds().withSizeKeepingCentre (400, 252);
    kitLoadCard.setBounds (kitLoadCard.getParentComponent() == kitLoadBackdrop.get() ? card : card + kitLoadBackdrop->getPosition());
}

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
    // The host may have changed the voices since (a plug-in's restored state).
    refreshMidiChannelSection();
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

void DrumWindow::hideStandaloneSections()
{
    if (! host.isStandalone())
    {
        // The "MIDI" section keeps only its "Channels" button: the host plays the notes.
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &audioSection, &tempoKnob, &clockSourceLabel, &clockSourceBox, &midiInputLabel,
                 &midiInputBox, &midiInputRefresh, &midiInStatusLabel })
            c->setVisible (false);
    }
    if (deviceManager == nullptr)
    {
        outputDeviceLabel.setVisible (false);
        outputDeviceBox.setVisible (false);
        outputRefreshButton.setVisible (false);
    }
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
    return { &mixerPage, &stutterPage, &fxBusPage, &mainOutPage };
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
    shadowIfShown (voicesPage);
    for (auto* section : { &midiSection, &audioSection, &workspaceSection, &themeSection, &aboutSection })
        shadowIfShown (*section);
    if (updateControls != nullptr && isShownInView (*updateControls))
    {
        paintShadow (g, settingsPage, updatePanelArea);
        zem::ui::drawCardPanel (g, getLocalArea (&settingsPage, updatePanelArea).toFloat());
        g.setColour (legacy (&zem::ui::LegacyColourSet::shellBorder));
    }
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
    for (auto* button : { &playButton, &saveProjectButton, &loadProjectButton, &exportLoopButton, &nextThemeButton, &editThemeButton })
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
    const auto text = legacy (&zem::ui::LegacyColourSet::shellText);
    const auto dim = legacy (&zem::ui::LegacyColourSet::shellTextDim);
    const auto accent = legacy (&zem::ui::LegacyColourSet::shellAccent);
    const auto card = legacy (&zem::ui::LegacyColourSet::shellCard);

    for (auto* label : { &clockSourceLabel, &midiInputLabel, &themeLabel, &fontLabel, &outputDeviceLabel })
        label->setColour (juce::Label::textColourId, text);
    midiInStatusLabel.setColour (juce::Label::textColourId, dim);
    workspacePathLabel.setColour (juce::Label::textColourId, dim);
    productNameLabel.setColour (juce::Label::textColourId, accent);
    for (auto* label : { &versionLabel, &buildLabel, &locationLabel })
        label->setColour (juce::Label::textColourId, text);
    for (auto& caption : aboutCaptions)
        caption.setColour (juce::Label::textColourId, text);
    websiteLink.setColour (juce::HyperlinkButton::textColourId, accent);

    for (auto* button : { &changeWorkspaceButton, &getPackButton, &nextThemeButton, &editThemeButton, &channelsButton })
        setToggleLook (*button, false, card);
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
