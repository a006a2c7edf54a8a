// Construction and teardown of the main view. The constructor runs one fixed
// sequence: it adds every control to its parent (the view, a panel, a section
// or a page container) here, in this file, and leaves binding them to the
// hook of the file that owns their behaviour. Controls that a page or the
// host hides are added hidden; the page switch shows them. Message thread.

#include "view/DrumWindow.h"
#include "view/PackOfferOverlay.h"

#include "theme/studio/ZemThemeStudio.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"

namespace zem::tovens
{

DrumWindow::DrumWindow (DrumUiHost& h)
    : host (h),
      ringModel (h.getRingModel()),
      engine (h.getEngine()),
      transportClock (h.getTransportClock()),
      sequencer (*ringModel),
      deviceManager (h.getDeviceManager())
{
    const bool standalone = host.isStandalone();
    bindDocumentHooks();
    setWantsKeyboardFocus (standalone);
    if (standalone)
        addMouseListener (&clickFocus, true);

    // Header: transport band, then the caption row's arbitration and accent controls.
    // bindTempoSwing first gives a ring model still in its blank state the
    // "doubles" rings (under the host's model lock), before anything reads the
    // model; a model the host set or restored is kept.
    addAndMakeVisible (headerPanel);
    headerPanel.addAndMakeVisible (playButton);
    headerPanel.addAndMakeVisible (tempoKnob);
    headerPanel.addAndMakeVisible (swingKnob);
    bindTempoSwing();
    bindTransportControls();
    for (juce::Component* c : std::initializer_list<juce::Component*> { &monoRingsToggle, &innerButton, &outerButton, &velocityToggle })
        captionLayer.addAndMakeVisible (*c);
    bindArbitrationControls();
    headerPanel.addAndMakeVisible (captionLayer);

    // Ring presets in the caption row.
    ringsPresetSave.setButtonText ("Save");
    ringsPresetLoad.setButtonText ("Load");
    for (juce::Component* c : std::initializer_list<juce::Component*> { &ringsPresetBox, &ringsPresetPrev, &ringsPresetNext,
                                                                         &ringsPresetSave, &ringsPresetLoad })
        captionLayer.addAndMakeVisible (*c);
    setChevronLook (ringsPresetPrev, ringsPresetNext);
    bindRingPresetControls();

    // History, export and project commands in the header.
    saveProjectButton.setButtonText ("Save Project");
    loadProjectButton.setButtonText ("Load Project");
    for (juce::Component* c : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &exportLoopButton,
                                                                         &saveProjectButton, &loadProjectButton })
        headerPanel.addAndMakeVisible (*c);
    bindHistoryControls();
    bindDocumentControls();
    applyHeaderButtonColours();

    // Ring area: cycle bar and ring view, the centre lane, the ring step card.
    addAndMakeVisible (panelBorder);
    panelBorder.addAndMakeVisible (cycleBar);
    panelBorder.addAndMakeVisible (ringView);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &centreCaption, &centrePadStepper, &centreRateStepper,
                                                                         &centreMuteChip, &centreSoloChip, &ringStepCard })
        panelBorder.addAndMakeVisible (*c);
    buildRingControls();

    // Kit presets in the caption row.
    kitSave.setButtonText ("Save");
    kitLoad.setButtonText ("Load");
    for (juce::Component* c : std::initializer_list<juce::Component*> { &kitBox, &kitSave, &kitLoad, &kitPrev, &kitNext })
        captionLayer.addAndMakeVisible (*c);
    setChevronLook (kitPrev, kitNext);
    bindKitControls();

    // Pad area: routing modes and the grid; the pad card and the tab row's pad commands.
    const auto accent = zem::ui::activeLegacyColours().shellAccent;
    for (auto [button, on] : { std::pair<zem::ui::RuledButton*, bool> { &multiSourceButton, multiSource },
                               std::pair<zem::ui::RuledButton*, bool> { &multiInputButton, multiInput },
                               std::pair<zem::ui::RuledButton*, bool> { &playOnSelectButton, playOnSelect } })
    {
        panelBorder.addAndMakeVisible (*button);
        setToggleLook (*button, on, accent);
    }
    panelBorder.addAndMakeVisible (padGrid);
    addChildComponent (padCard);
    addChildComponent (showInLibraryButton);
    addChildComponent (randomFillButton);
    addChildComponent (clearGridButton);

    // Pages: library, tabs, mixer, stutter card, FX Bus, Settings.
    addChildComponent (library);
    addAndMakeVisible (tabs);
    tabs.setItems ({ "Library", "Sampler", "Stutter", "Mixer", "FX Bus", "Main Out", "Settings" });
    tabs.onChange = [this] (int index) { runPageAction (index); };
    addChildComponent (mixerPage);
    addChildComponent (stutterPage);
    tabs.setSegmentTooltip (2, "Stutter: hold a pad to repeat the beat on the grid");
    addChildComponent (fxBusPage);

    addChildComponent (settingsPage);

    // Voices page; then the first page.
    addChildComponent (voicesPage);
    syncPageTabs();

    // Main Out page, then the pad effects rack and the mixer's bindings.
    addChildComponent (mainOutPage);
    addChildComponent (fxRack);
    bindFxRackAndMixer();

    // Pad grid, pad card and library; the rings' routing masks into the view.
    bindPadControls();
    for (int p = 0; p < padCount; ++p)
        padGrid.setPadLoaded (p, false);
    refreshPadNames();
    padGrid.setSelectedPad (selectedPad);
    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        ringPadMasks[(size_t) r] = (std::uint16_t) (ringModel->rings[(size_t) r].pads & 0xffffu);
        ringPadInverts[(size_t) r] = (std::uint16_t) (ringModel->rings[(size_t) r].padInverts & 0xffffu);
    }
    applyRingPadRouting();

    // The volume knob.
    headerPanel.addAndMakeVisible (volumeKnob);
    bindVolumeKnob();

    // Workspace scan (loads the pads), the starter-pack offer, the undo baseline.
    startWorkspace();
    offerStarterPack();
    undoController.start();

    if (audioWatch != nullptr)
    {
        audioWatch->onListChanged = [this] (bool itemsChanged) { settingsPage.audioSection.showDevices (itemsChanged); };
        audioWatch->onErrorChanged = [this] { updateStatusLine(); };
        audioWatch->refreshList();
    }

    startTimerHz (60);
    updatePlayButton();
    if (! standalone)
        tempoKnob.setVisible (false); // the host gives the tempo
    settingsPage.startUpdater();
    if (const auto& themes = zem::ui::userThemesFileReport(); themes.hasProblems())
        showNoticeLater ("Themes File", themes.summary());
    keepPanelPictures();
}

void DrumWindow::keepPanelPictures()
{
    // The view paints every pixel of itself (its background first), so it
    // keeps an opaque picture of itself: a repaint of the whole view (an
    // uncovered window, a closed overlay) redraws only what changed since and
    // copies the rest from the picture.
    setOpaque (true);
    setBufferedToImage (true);
}

DrumWindow::~DrumWindow()
{
    removeMouseListener (&clickFocus);
    if (midiOutputs != nullptr)
        midiOutputs->closeAll();

    // The members go in reverse order; these first, as their owners expect:
    // the MIDI input (deleting it stops its callbacks) and the Theme Studio's
    // window before the studio it shows.
    clockInput.reset();
    themeStudioWindow.reset();
    themeStudio.reset();
    stopTimer();
}

} // namespace zem::tovens
