#pragma once

// The main view: the one top-level component of both the stand-alone window
// and the plug-in editor, built for one fixed design size of 1440 x 932 that
// its host scales as a whole.
//
// The class is large, so its member functions live in several files, one per
// concern (DrumWindow.cpp: construction and teardown; DrumWindowLayout.cpp:
// geometry, pages and colours; DrumWindowSettings.cpp: theme, About and update
// rows; DrumWindowTimer.cpp:
// the 60 Hz loop, the stand-alone sequencer and the stutter card;
// DrumWindowMidi.cpp / DrumWindowMidiIn.cpp: MIDI out and clock in;
// DrumWindowAudio.cpp / DrumWindowKeys.cpp: output device and keyboard;
// DrumWindowRings.cpp / DrumWindowEffects.cpp: ring, centre-lane, effect and
// mixer controls; DrumWindowHistory.cpp / DrumWindowDocuments.cpp: undo and
// the document commands; DrumWindowPads.cpp: pads, samples and workspace;
// DrumWindowSnapshots.cpp: page pictures). This header keeps the same
// grouping.
//
// Everything here runs on the message thread, except the MIDI input callback,
// which touches only the transport clock's atomics.

#include "view/CloseQuestion.h"
#include "view/CycleBar.h"
#include "view/DisplayStep.h"
#include "view/DocumentCommands.h"
#include "view/ViewOverlay.h"
#include "view/DrumAudioPlayer.h"
#include "view/DrumPadWidget.h"
#include "view/DrumUiHost.h"
#include "view/HeaderBar.h"
#include "view/PadArea.h"
#include "view/RingArea.h"
#include "view/MainPanels.h"
#include "view/MidiOutputSlot.h"
#include "view/RingStepCard.h"
#include "view/ThemedComponent.h"
#include "view/TovensRing.h"
#include "view/UndoController.h"
#include "view/ViewDocuments.h"
#include "view/ViewContext.h"
#include "view/ViewPart.h"
#include "view/StandaloneSequencer.h"
#include "view/VoicesCard.h"
#include "view/pages/FxBusPage.h"
#include "view/pages/LibraryPage.h"
#include "view/pages/MainOutPage.h"
#include "view/pages/MixerPage.h"
#include "view/pages/SamplerPage.h"
#include "view/pages/StutterPage.h"
#include "view/pages/SettingsPage.h"
#include "view/pages/VoicesPage.h"
#include "view/AudioLog.h"
#include "view/AudioOutputWatch.h"
#include "view/MidiClockInput.h"
#include "view/MidiOutputs.h"

#include "cards/AnalogDelayCard.h"
#include "cards/BusChannel.h"
#include "cards/CompMultibandCard.h"
#include "cards/CompOutputCard.h"
#include "cards/CompSaturationCard.h"
#include "cards/DigitalDelayCard.h"
#include "cards/FilterCard.h"
#include "cards/FxPairRack.h"
#include "cards/KitLoadCard.h"
#include "cards/LoopExportCard.h"
#include "cards/MixerWidget.h"
#include "cards/ReverbCard.h"
#include "cards/SamplePadCard.h"
#include "cards/StutterCard.h"
#include "documents/DocumentView.h"
#include "documents/FxChainSettings.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "engine/RingSequencer.h"
#include "engine/StutterScheduler.h"
#include "engine/TransportClock.h"
#include "library/SampleLibrary.h"
#include "library/StarterPack.h"
#include "ui/RefreshButton.h"
#include "ui/RingKnob.h"
#include "ui/RuledButton.h"
#include "ui/SampleWave.h"
#include "ui/SegmentedControl.h"
#include "ui/SelectBox.h"
#include "ui/SwitchToggle.h"
#include "ui/ToggleChip.h"
#include "ui/ValueStepper.h"
#include "updater/UpdateControls.h"
#include "updater/Updater.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zem::ui
{
class ZemThemeStudio;
}

namespace zem::tovens
{

class PackOfferOverlay;

class DrumWindow : public ThemedComponent,
                   public juce::DragAndDropContainer,
                   private juce::Timer,
                   private SettingsActions,
                   private ViewActions,
                   private StandaloneSequencer::Output
{
public:
    static constexpr int designWidth = 1440;
    static constexpr int designHeight = 932;
    static constexpr int padCount = 16;

    /** Builds, binds and starts everything; the caller sets the size. */
    explicit DrumWindow (DrumUiHost& host);
    ~DrumWindow() override;

    //==========================================================================
    // Layout, pages and panels (DrumWindowLayout.cpp)
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    using Page = zem::tovens::Page;
    /** Runs the page's tab action, as a click on its tab does. */
    void showPage (Page page) override;
    /** The "MIDI Channel Output" page, as the "Channels" button of the "MIDI" section opens it. */
    void showVoicesPage();
    [[nodiscard]] Page currentPage() const noexcept override;

    /** Reaches the view's parts from the layout and settings tests. */
    struct LayoutProbe;

    //==========================================================================
    // Keyboard commands (DrumWindowKeys.cpp); the stand-alone window forwards its keys here.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    /** Whether a key (JUCE key code) is down now; JUCE's keyboard state when
        empty. Tests replace it, as they have no keyboard. */
    std::function<bool (int keyCode)> keyDownTest;
    /** Stand-alone: takes the keyboard focus unless it already rests in a
        text field of the view, so Space and Escape reach the view's commands.
        The window calls it whenever it becomes active; a click anywhere in
        the view that leaves the focus outside the clicked control does it too. */
    void holdKeyboardFocus();

    //==========================================================================
    // Audio output (DrumWindowAudio.cpp); read-only, for the hosts and tests.
    static constexpr int systemDefaultOutputId = AudioOutputWatch::systemDefaultId;
    [[nodiscard]] juce::String getAudioError() const { return audioWatch != nullptr ? audioWatch->error() : juce::String(); }
    [[nodiscard]] bool isFollowingDefaultOutput() const noexcept { return audioWatch == nullptr || audioWatch->isFollowingDefault(); }
    /** The output box and its refresh button, for tests that use them as a user would. */
    [[nodiscard]] juce::ComboBox& getOutputDeviceBox() noexcept { return settingsPage.audioSection.outputDeviceBox; }
    [[nodiscard]] zem::ui::RefreshButton& getOutputRefreshButton() noexcept { return settingsPage.audioSection.outputRefreshButton; }
    /** The audio log "zem_tovens_audio.log" in the user's state folder (AudioLog::defaultFile). */
    [[nodiscard]] static juce::File audioLogFile() { return AudioLog::defaultFile(); }

    //==========================================================================
    // Documents, kits and loop export (DrumWindowDocuments.cpp)
    /** Renders the current pattern to `file` and waits for the render (the command
        line's "--export-loop"); fails while another export runs. The result names
        the files that could not be written. */
    juce::Result exportLoop (const juce::File& file, const LoopExportOptions& options) { return commands.exportLoop (file, options); }

    /** A file the document commands ask the user for, and the chooser that answers it. */
    using FileRequest = DocumentCommands::FileRequest;
    using FileChooserFunction = DocumentCommands::FileChooserFunction;
    /** Replaces the chooser (tests answer without a dialog); empty restores JUCE's. */
    void setFileChooser (FileChooserFunction chooser) { commands.setFileChooser (std::move (chooser)); }
    /** Shows a failure to the user (title, message); tests replace the alert window. */
    using MessageFunction = std::function<void (const juce::String&, const juce::String&)>;
    void setMessageFunction (MessageFunction show);
    /** A one-shot call after the next export finished, once its line ("Exported ..."
        or "Export failed: ...") is printed on standard output. */
    void setExportFinished (std::function<void()> finished) { commands.setExportFinished (std::move (finished)); }

    //==========================================================================
    // Page snapshots and the command line's jobs (DrumWindowSnapshots.cpp)
    /** Writes one PNG per page and card into `folder` ("--snapshots"),
        creating it with its parents; a picture that cannot be written is
        skipped and named in the failed result, the others are still written. */
    juce::Result saveSnapshots (const juce::File& folder);
    /** Brings the tabs in line with the page, then writes the whole view at
        scale 1 as `name`.png into `folder` (replacing it). False when the file
        could not be opened or written. */
    bool writeSnapshot (const juce::File& folder, const juce::String& name);
    /** "--export-loop": exports with the last loop-export options; the view
        prints "Exported " or "Export failed: " and the path on standard
        output, then calls `onFinished` once with whether the export succeeded.
        Returns when the export has finished. */
    void exportLoopForCommandLine (const juce::File& file, std::function<void (bool succeeded)> onFinished)
    {
        commands.exportLoopForCommandLine (file, std::move (onFinished));
    }

    /** The stand-alone program is asked to quit: `quit` runs at once when the
        last saved or loaded project holds every edit, else once the user
        saved or chose "Don't Save" on the view's question (CloseQuestion). */
    void askBeforeQuitting (std::function<void()> quit) { closeQuestion.askBeforeQuitting (std::move (quit)); }

    //==========================================================================
    // Pads and samples (DrumWindowPads.cpp)
    void rescanWorkspace();

    /** The dialogs of the pads and the workspace: the starter-pack offer, the
        folder choosers (modal) and the information boxes (asynchronous). The
        view starts with JUCE's own; tests put scripted ones in. */
    using Dialogs = ViewDialogs;
    void setDialogs (std::unique_ptr<Dialogs> newDialogs);
    /** What a pack installation reaches outside (download, notices, temporary folder). */
    void setPackInstallServices (PackInstallServices services);

    // Read-only access for tests and the hosts.
    [[nodiscard]] DrumUiHost& getHost() noexcept { return host; }
    [[nodiscard]] bool isPlaying() const noexcept { return standaloneSequencer != nullptr ? standaloneSequencer->isPlaying() : hostPlaying; }
    [[nodiscard]] int getSelectedPad() const noexcept { return selectedPad; }
    [[nodiscard]] const DocumentViewState& viewState() const noexcept { return docState; }
    /** The playhead in beats and the step shown as current: the sequencer's, or the plug-in host's. */
    [[nodiscard]] double transportBeat() const noexcept;
    [[nodiscard]] std::int32_t displayStep() const noexcept;
    /** The stand-alone's own sequencer; null in the plug-in. */
    [[nodiscard]] StandaloneSequencer* getStandaloneSequencer() noexcept { return standaloneSequencer.get(); }

    /** "*.zkit" as "*.zkit;*.ZKIT;*.Zkit", for the file choosers, which match letter for letter. */
    [[nodiscard]] static juce::String anyCasePattern (const juce::String& pattern) { return DocumentCommands::anyCasePattern (pattern); }

private:
    //==========================================================================
    // Host answers kept for the view's life (DrumWindow.cpp)
    DrumUiHost& host;
    RingModel* ringModel = nullptr;
    DrumEngine* engine = nullptr;
    TransportClock* transportClock = nullptr;
    juce::AudioDeviceManager* deviceManager = nullptr;

    /** The view's own state as the document readers see it (pads, mixer, routing, workspace). */
    DocumentViewState docState;
    ViewShared shared;
    ViewContext context { host, *ringModel, engine, docState, shared, *this, host.isStandalone() };
    /** The stand-alone's own step sequencer; null in the plug-in, whose processor sequences. */
    std::unique_ptr<StandaloneSequencer> standaloneSequencer = makeStandaloneSequencer();
    [[nodiscard]] std::unique_ptr<StandaloneSequencer> makeStandaloneSequencer();
    ViewDocuments viewDocuments { context };
    UndoController undoController { host, viewDocuments };
    friend struct DrumWindowDocumentsAccess; // tests of the history and document commands

    //==========================================================================
    // Panels and header (DrumWindowLayout.cpp)

    //==========================================================================
    // Ring and centre-lane controls (DrumWindowRings.cpp)
    std::array<std::uint16_t, RingModel::ringCount>& ringPadMasks = docState.ringPadMasks;
    std::array<std::uint16_t, RingModel::ringCount>& ringPadInverts = docState.ringPadInverts;
    int& centrePad = docState.centrePad;

    //==========================================================================
    // Transport (DrumWindowTimer.cpp)
    std::int32_t tickCount = 0;             // 60 Hz ticks so far
    bool firstTick = true;                  // no tick has measured time yet
    std::int64_t lastTickNanos = 0;         // steady clock at the previous tick
    double frameSeconds = 0.0;              // seconds since the previous tick (0 on the first)
    std::array<HostPadHit, 64> hostPadHits {};      // plug-in: drained per tick
    std::array<std::int32_t, 64> hostRingHits {};   // plug-in: ring cell numbers drained per tick
    /** Clocks of the transport: the high-resolution millisecond counter and
        the steady nanosecond clock. Tests replace them to step time by hand. */
    std::function<std::int64_t()> steadyNanos;
    friend struct DrumWindowTransportProbe; // tests drive the timer and read the sequencer through it

    //==========================================================================
    // Ring and centre-lane controls (DrumWindowRings.cpp)

    //==========================================================================
    // Documents, kits and loop export (DrumWindowDocuments.cpp)
    int& currentKitIndex = docState.selectedKit; // kit box id of the kit last loaded, 0 none
    DocumentCommands commands { context, [this] (ViewOverlay& overlay) { showOverlay (overlay); } };
    CloseQuestion closeQuestion { undoController, commands, [this] (ViewOverlay& overlay) { showOverlay (overlay); } };
    HeaderBar headerBar { context, commands, undoController, standaloneSequencer.get() };
    RingArea ringArea { context };
    MessageFunction messageFunction;

    //==========================================================================
    // Ring presets (DrumWindowRings.cpp; files in DrumWindowDocuments.cpp)
    juce::Array<juce::File>& ringsPresetFiles = docState.ringPresetFiles;

    //==========================================================================
    // Ring and centre-lane controls (DrumWindowRings.cpp)
    friend struct DrumWindowRingsProbe; // tests reach the ring controls through it

    //==========================================================================
    // Pads and samples (DrumWindowPads.cpp)
    int& selectedPad = shared.selectedPad;

    //==========================================================================
    // Undo history (DrumWindowHistory.cpp)

    //==========================================================================
    // Pads and samples (DrumWindowPads.cpp)
    std::array<std::shared_ptr<zem::ui::SampleWave>, padCount>& padWaves = shared.padWaves;
    std::array<juce::String, padCount>& padSamplePaths = docState.padPaths;
    std::array<juce::String, padCount> mirroredHostPaths; // plug-in: the host's paths as last taken over
    KitViewState lastHostKit;                             // plug-in: the kit record last taken from or handed to the host
    std::shared_ptr<Dialogs> dialogsShared; // shared: a modal chooser keeps it while the view may go
    std::optional<PackInstallServices> packServices; // unset: the real download and message boxes

    //==========================================================================
    // Keyboard commands (DrumWindowKeys.cpp)
    std::array<bool, 8> heldStutterKeys {}; // keys 1..8 that started a stutter slot and are still down
    /** Hears every click inside the view (stand-alone) and gives the focus back to it. */
    struct ClickFocus final : juce::MouseListener
    {
        explicit ClickFocus (DrumWindow& v) : view (v) {}
        void mouseDown (const juce::MouseEvent&) override;
        DrumWindow& view;
    };
    ClickFocus clickFocus { *this };

    //==========================================================================
    // Effects and mixer (DrumWindowEffects.cpp)
    friend struct DrumWindowEffectsProbe; // tests reach the effect cards through it

    //==========================================================================
    // Kit presets (DrumWindowDocuments.cpp)
    juce::Array<juce::File>& kitFiles = docState.kitFiles;

    //==========================================================================
    // Pad routing modes (DrumWindowRings.cpp, DrumWindowPads.cpp)
    bool& multiSource = docState.multiSource;
    bool& multiInput = docState.multiInput;
    bool& playOnSelect = docState.playOnSelect;

    //==========================================================================
    // Page tabs (DrumWindowLayout.cpp)
    zem::ui::SegmentedControl tabs { juce::StringArray { "Library", "Sampler", "Stutter", "Mixer", "FX Bus", "Main Out", "Settings" }, 1 };

    //==========================================================================
    // MIDI output (DrumWindowMidi.cpp)
    // The stand-alone's (null in the plug-in, whose host plays the notes and gives the tempo),
    // and the audio output's watch (null without a device manager).
    std::unique_ptr<MidiOutputs> midiOutputs = context.standalone ? std::make_unique<MidiOutputs> (*ringModel) : nullptr;
    std::unique_ptr<MidiClockInput> clockInput = context.standalone ? std::make_unique<MidiClockInput> (transportClock, true) : nullptr;
    std::unique_ptr<AudioOutputWatch> audioWatch = deviceManager != nullptr ? std::make_unique<AudioOutputWatch> (*deviceManager) : nullptr;
    friend struct DrumWindowMidiProbe;                   // tests reach the MIDI paths through it

    //==========================================================================
    // Pages (DrumWindowLayout.cpp switches them; DrumWindowEffects.cpp wires them)
    PadArea padArea { context, midiOutputs.get() };
    Page shownPage = Page::sampler;
    MixerPage mixerPage { context };
    StutterPage stutterPage { context, standaloneSequencer.get() };
    VoicesPage voicesPage { context };
    MainOutPage mainOutPage { context };
    FxBusPage fxBusPage { context };
    LibraryPage libraryPage { context };
    SamplerPage samplerPage { context };
    SettingsPage settingsPage { context, *this, standaloneSequencer.get(), midiOutputs.get(), clockInput.get(), audioWatch.get() };


    //==========================================================================
    // MIDI clock input

    //==========================================================================
    // Layout (DrumWindowLayout.cpp)
    juce::Rectangle<int> lastContentArea;

    //==========================================================================
    // Theme editor (DrumWindowSettings.cpp)
    std::unique_ptr<zem::ui::ZemThemeStudio> themeStudio;
    std::unique_ptr<juce::DocumentWindow> themeStudioWindow;

    //==========================================================================
    // Mixer and pad state (DrumWindowEffects.cpp, DrumWindowPads.cpp)
    std::array<std::array<float, 2>, padCount>& padSends = docState.sends;
    std::array<float, padCount>& padPans = docState.pans;
    std::array<bool, padCount>& padMuted = docState.padMuted;
    std::array<bool, padCount>& padSoloed = docState.padSoloed;

    //==========================================================================
    // Transport as the plug-in's host reports it (DrumWindowTimer.cpp)
    bool hostPlaying = false;
    double hostBeat = 0.0;                  // the host's playhead in beats
    std::int32_t hostStep = 0;              // the host's current sixteenth

    //==========================================================================
    // Workspace (DrumWindowPads.cpp)
    juce::File& workspaceFolder = docState.workspaceFolder;

    //==========================================================================
    // Layout (DrumWindowLayout.cpp)
    bool firstLayoutDone = false;

    //==========================================================================
    // Member functions by file. Each file owns its block of declarations.

    // DrumWindowLayout.cpp -----------------------------------------------------
    /** The pages, in the order the shell hands them changes and lays them out. */
    [[nodiscard]] std::vector<ViewPage*> pages();
    void announce (ViewChanges changes) override;
    /** Gives the part its bounds and lays it out even when they are unchanged. */
    static void placePart (juce::Component& part, juce::Rectangle<int> bounds);
    [[nodiscard]] DocumentView& documents() override { return viewDocuments; }
    [[nodiscard]] std::shared_ptr<ViewDialogs> dialogs() override { return dialogsShared; }
    void layoutMain (juce::Rectangle<int> area);
    void syncPageTabs();
    void setToggleLook (zem::ui::RuledButton& button, bool on, juce::Colour onColour);
    void setChevronLook (ChevronButton& a, ChevronButton& b);
    void applyViewColours();
    /** Shows a card over the whole view, in front of everything (the one place overlays are shown). */
    void showOverlay (ViewOverlay& overlay);
    static void setToggleStateQuietly (juce::Button& button, bool on);
    void runPageAction (int tabIndex);
    /** True while the component and every parent up to this view are visible. */
    [[nodiscard]] bool isShownInView (const juce::Component& c) const;
    void paintShadow (juce::Graphics& g, const juce::Component& c, juce::Rectangle<int> localArea) const;

    // DrumWindowSettings.cpp ---------------------------------------------------
    // SettingsActions
    [[nodiscard]] ZemLookAndFeel& themedLookAndFeel() override { return ThemedComponent::themedLookAndFeel(); }
    void applyThemeEverywhere() override;
    void openThemeStudio() override;
    void applyAppFont (const juce::String& name) override;
    void chooseWorkspaceFolder() override;
    void installStarterPack() override;
    void themeStudioChanged();

    /** The view draws through a cached picture of itself. */
    void keepPanelPictures();

    // DrumWindowTimer.cpp ------------------------------------------------------
    void timerCallback() override;
    void updatePlayButton();
    void updateStatusLine();
    void mirrorHostTransport();
    /** Takes over a pad the host changed; false when the host names a file it holds no sample of. */
    bool mirrorHostPad (int pad);
    /** Mirrors every pad; the lines naming the files the host holds no sample of. */
    [[nodiscard]] juce::String mirrorHostPads();
    void cachePadTuning (int pad);
    /** A kit record the host kept (restored with its project) into the view. */
    void takeHostKitViewState (const KitViewState& record);
    /** Flashes a ring cell number as the audio side reports it (0 the centre,
        1..60 the rings' cells mapped onto the steps the ring view shows). */
    [[nodiscard]] std::int64_t steadyClockNanos() const;

    // The transport (DrumWindowTimer.cpp) -------------------------------------
    void togglePlay();
    [[nodiscard]] int clockSource() const noexcept;
    // StandaloneSequencer::Output
    void flashPad (int pad, int series) override;
    void flashCell (std::int32_t cell) override;
    void silenceNotes() override;
    void playStateChanged() override;
    void stopAndCutTails();


    // The sequencer's notes (DrumWindowTimer.cpp)
    void sendHitNotes (const PadHit& hit, double delaySeconds) override;
    void silenceMidiOutputs();
    void updateTempoArc();


    // DrumWindowKeys.cpp -------------------------------------------------------
    void cycleThemeByKey (int step);
    void clearSelectedPad();
    [[nodiscard]] bool isFocusInsideLibrary() const;
    friend struct KeysTestAccess;
    friend struct AudioTestAccess;

    // The rings after a load (DrumWindowLayout.cpp) ---------------------------
    void refreshRingControls();

    // DrumWindowHistory.cpp ----------------------------------------------------
    void commitHistory() override;
    void undo();
    void redo();
    /** After a bulk change (preceded by commitHistory): records the state as one step
        named `label` ("Clear Grid"); true when a step was recorded. */
    bool recordHistoryStep (const juce::String& label) override;

    // DrumWindowDocuments.cpp --------------------------------------------------
    void bindDocumentHooks();
    void showFailure (const juce::String& title, const juce::String& message) override;
    /** "Some Samples Were Not Loaded" with the first lines of the list; in the
        plug-in on the view's own overlay, so it belongs to the editor. */
    void showSkippedSamples (const juce::StringArray& lines);
    /** The same, once the current event is over; nothing for an empty list. */
    void showSkippedSamplesLater (const juce::StringArray& lines);
    /** A notice to the user: in the plug-in on the view's own overlay, so it belongs to the editor. */
    void showNotice (const juce::String& title, const juce::String& text);
    void showNoticeLater (const juce::String& title, const juce::String& text);
    /** Up to `most` lines, then "... and n more". */
    [[nodiscard]] static juce::String listOfLines (const juce::StringArray& lines, int most = 8);

    // DrumWindowPads.cpp -------------------------------------------------------
    void bindPadControls();
    void startWorkspace();
    void offerStarterPack();
    void revealInLibrary (const juce::File& file) override;
    void loadSampleToPad (int pad, const juce::File& file) override;
    /** The documents' view of this window. */
    [[nodiscard]] DocumentView& docs() noexcept { return viewDocuments; }
    /** Whether a scan loads the workspace's sounds and default kit into the pads (keeping
        what failed as the start-up failures when the view is being built), or leaves them. */
    enum class PadFill { none, fromWorkspace, atStartUp };
    /** Lists the workspace's sounds, kits and presets, filling the pads when asked. */
    void scanWorkspace (PadFill fill);
    /** False when the file could not be decoded (the pad is unchanged). */
    bool loadPadSample (int pad, const juce::File& file);
    void clearPad (int pad);
    [[nodiscard]] juce::File resolveSamplePath (const juce::String& storedPath);
    [[nodiscard]] juce::String hostSamplePath (const juce::File& file);
    void applyPadSettings (int pad, bool applyGain);
    /** The user's choice of workspace: taken now and kept in the library settings for the next start. */
    void rememberWorkspace (const juce::File& folder);
    void offerSamplePack();
    void onPackPromptResult (int result);
    void installSamplePack (const juce::File& parent);
    void installSamplePackInto (const juce::File& destination);
    void onPackCompletionResult (int result);
    PackOfferOverlay& packOfferOverlay();
    std::unique_ptr<PackOfferOverlay> packOverlay; // the plug-in's offer and notices, inside the view
    // Hooks of the documents' view (ViewDocuments).
    void padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name);
    void padSampleCleared (int pad);
    void padSampleMissing (int pad, const juce::String& name);

    friend struct PadsTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumWindow)
};

} // namespace zem::tovens
