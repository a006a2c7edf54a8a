// Construction and teardown of the main view. The constructor runs one fixed
// sequence: it adds every control to its parent (the view, a panel, a section
// or a page container) here, in this file, and leaves binding them to the
// hook of the file that owns their behaviour. Controls that a page or the
// host hides are added hidden; the page switch shows them. Message thread.

#include "view/DrumWindow.h"
#include "view/PadEdits.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"

namespace zem::tovens
{
namespace
{
    /** The host's model. One still in its blank state gets the "doubles" rings
        (under the host's model lock) before any part reads it; a model the
        host set or restored is kept: a plug-in host may have restored a rhythm
        before the editor opened, and that survives the view's construction. */
    RingModel* withStartingRings (DrumUiHost& host)
    {
        auto* model = host.getRingModel();
        const RingModelEdit edit (host);
        if (*model == RingModel {})
            model->applyPreset (rings::doublesPreset());
        return model;
    }
} // namespace

DrumWindow::DrumWindow (DrumUiHost& h)
    : host (h),
      ringModel (withStartingRings (h)),
      engine (h.getEngine()),
      transportClock (h.getTransportClock()),
      deviceManager (h.getDeviceManager())
{
    const bool standalone = context.standalone;
    bindDocumentHooks();
    setWantsKeyboardFocus (standalone);
    if (standalone)
        addMouseListener (&clickFocus, true);

    // Header: the transport band and the caption row.
    addAndMakeVisible (headerBar);

    // The ring area and the pad area, both over the area they share.
    addAndMakeVisible (ringArea);
    addAndMakeVisible (padArea);
    addChildComponent (samplerPage);

    // Pages: library, tabs, mixer, stutter card, FX Bus, Settings.
    addChildComponent (libraryPage);
    addAndMakeVisible (tabs);
    tabs.setItems ({ "Library", "Sampler", "Stutter", "Mixer", "FX Bus", "Main Out", "Settings" });
    tabs.onChange = [this] (int index) { runPageAction (index); };
    addChildComponent (mixerPage);
    addChildComponent (stutterPage);
    {
        const char* tips[] { "Library: browse, search and preview sounds and load them onto pads",
                             "Sampler: the selected pad's sound, tuning, choke group and effects",
                             "Stutter: hold a pad to repeat the beat on the grid",
                             "Mixer: level, pan, sends, filter, mute and solo of every pad",
                             "FX Bus: the delay and the reverb the two sends feed",
                             "Main Out: the master compressor, saturation and output",
                             "Settings: MIDI, audio output, theme, workspace and updates" };
        for (int i = 0; i < 7; ++i)
            tabs.setSegmentTooltip (i, tips[i]);
    }
    addChildComponent (fxBusPage);

    addChildComponent (settingsPage);

    // Voices page; then the first page.
    addChildComponent (voicesPage);
    syncPageTabs();

    // Main Out page.
    addChildComponent (mainOutPage);

    // The rings' routing masks into the view.
    padedits::publishRouting (context);

    // Workspace scan (loads the pads), the starter-pack offer, the undo baseline.
    workspace.start();
    undoController.onChanged = [this] { announce (ViewChange::history); };
    themeStudio.onThemeChanged = [this] { themeStudioChanged(); };
    undoController.start();

    if (audioWatch != nullptr)
    {
        audioWatch->onListChanged = [this] (bool itemsChanged) { settingsPage.audioSection.showDevices (itemsChanged); };
        audioWatch->onErrorChanged = [this] { updateStatusLine(); };
        audioWatch->refreshList();
    }

    startTimerHz (60);
    updatePlayButton();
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
    setCachedComponentImage (tickGate.makePicture());
}

DrumWindow::~DrumWindow()
{
    removeMouseListener (&clickFocus);
    if (midiOutputs != nullptr)
        midiOutputs->closeAll();

    // The members go in reverse order; the MIDI input first (deleting it stops its callbacks).
    clockInput.reset();
    stopTimer();
}

} // namespace zem::tovens
