#include "view/DrumWindowParts.h"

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
    setWantsKeyboardFocus (host.isStandalone());

    // Header: transport, tempo and swing; arbitration and accent captions.
    addAndMakeVisible (headerPanel);
    bindTransportControls();
    bindTempoSwing();
    bindArbitrationControls();
    headerPanel.addAndMakeVisible (captionLayer);
    bindRingPresetControls();
    buildThemeSection();
    bindHistoryControls();
    bindDocumentControls();
    applyHeaderButtonColours();

    // Ring area.
    addAndMakeVisible (panelBorder);
    panelBorder.addAndMakeVisible (cycleBar);
    panelBorder.addAndMakeVisible (ringView);
    buildRingControls();
    bindKitControls();

    // Pads.
    bindPadControls();

    // Pages.
    addAndMakeVisible (tabs);
    wireStutterCard();
    bindFxBusPage();
    buildAboutSection();
    bindMidiInputControls();
    buildMidiChannelSection();
    if (host.isStandalone())
        buildMidiOutputRow();
    syncPageTabs();
    refreshMidiInputList();
    updateMidiInStatus();
    bindMainOutPage();
    bindFxRackAndMixer();

    bindWorkspaceControls();
    bindAudioOutputControls();
    bindVolumeKnob();
    startWorkspace();
    offerStarterPack();

    recordHistoryBaseline();

    if (deviceManager != nullptr)
    {
        deviceManager->addChangeListener (this);
        refreshOutputDeviceList();
    }

    startTimerHz (60);
    updatePlayButton();
    hideStandaloneSections();
    buildUpdater();
}

DrumWindow::~DrumWindow()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);
    closeMidiOutputs();
    stopTimer();
}

} // namespace zem::tovens
