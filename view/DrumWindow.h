#pragma once

// The main view: the one top-level component of both the stand-alone window
// and the plug-in editor, built for one fixed design size of 1440 x 932 that
// its host scales as a whole.
//
// A shell: it builds the parts (the header bar, the ring area, the pad area
// and the pages of the lower area, each a class of its own that reaches the
// rest through `ViewContext`), lays out the four regions, fans out what a
// part announces it changed, hands on the 60 Hz tick and the keys, and owns
// the dialogs and the cards shown over the view. Its member functions live in
// a few files by concern (DrumWindow.cpp: construction; DrumWindowLayout.cpp:
// regions, pages and the fan-out; DrumWindowTimer.cpp: the tick and the
// transport; DrumWindowKeys.cpp; DrumWindowDocuments.cpp: notices and
// overlays; DrumWindowPads.cpp; DrumWindowSettings.cpp:
// theme and font everywhere; DrumWindowSnapshots.cpp: page pictures).
//
// Everything here runs on the message thread, except the MIDI input callback,
// which touches only the transport clock's atomics.

#include "view/CloseQuestion.h"
#include "view/DocumentCommands.h"
#include "view/ViewOverlay.h"
#include "view/DrumUiHost.h"
#include "view/HeaderBar.h"
#include "view/HostMirror.h"
#include "view/PadArea.h"
#include "view/RingArea.h"
#include "view/ThemeStudioHost.h"
#include "view/ThemedComponent.h"
#include "view/UndoController.h"
#include "view/ViewDocuments.h"
#include "view/ViewContext.h"
#include "view/ViewTickGate.h"
#include "view/WorkspaceController.h"
#include "view/StandaloneSequencer.h"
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

#include "ui/SegmentedControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // Audio output; read-only, for the hosts and tests.
    static constexpr int systemDefaultOutputId = AudioOutputWatch::systemDefaultId;
    [[nodiscard]] juce::String getAudioError() const { return audioWatch != nullptr ? audioWatch->error() : juce::String(); }
    [[nodiscard]] bool isFollowingDefaultOutput() const noexcept { return audioWatch == nullptr || audioWatch->isFollowingDefault(); }
    /** The output box and its refresh button, for tests that use them as a user would. */
    [[nodiscard]] juce::ComboBox& getOutputDeviceBox() noexcept { return settingsPage.audioSection.outputDeviceBox; }
    [[nodiscard]] zem::ui::RefreshButton& getOutputRefreshButton() noexcept { return settingsPage.audioSection.outputRefreshButton; }
    /** The audio log "zem_tovens_audio.log" in the user's state folder (AudioLog::defaultFile). */
    [[nodiscard]] static juce::File audioLogFile() { return AudioLog::defaultFile(); }

    //==========================================================================
    // Documents, kits and loop export (the document commands)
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
    // The workspace (its controller)
    void rescanWorkspace() { workspace.rescan(); }

    /** The dialogs of the pads and the workspace (ViewDialogs); tests put scripted ones in. */
    using Dialogs = ViewDialogs;
    void setDialogs (std::unique_ptr<Dialogs> newDialogs) { workspace.setDialogs (std::move (newDialogs)); }
    /** What a pack installation reaches outside (download, notices, temporary folder). */
    void setPackInstallServices (PackInstallServices services) { workspace.setPackInstallServices (std::move (services)); }

    // Read-only access for tests and the hosts.
    [[nodiscard]] DrumUiHost& getHost() noexcept { return host; }
    [[nodiscard]] bool isPlaying() const noexcept { return standaloneSequencer != nullptr ? standaloneSequencer->isPlaying() : hostMirror.isPlaying(); }
    [[nodiscard]] int getSelectedPad() const noexcept { return shared.selectedPad; }
    [[nodiscard]] const DocumentViewState& viewState() const noexcept { return docState; }
    /** The playhead in beats and the step shown as current: the sequencer's, or the plug-in host's. */
    [[nodiscard]] double transportBeat() const noexcept;
    [[nodiscard]] std::int32_t displayStep() const noexcept;
    /** The stand-alone's own sequencer; null in the plug-in. */
    [[nodiscard]] StandaloneSequencer* getStandaloneSequencer() noexcept { return standaloneSequencer.get(); }

    /** "*.zkit" as "*.zkit;*.ZKIT;*.Zkit", for the file choosers, which match letter for letter. */
    [[nodiscard]] static juce::String anyCasePattern (const juce::String& pattern) { return DocumentCommands::anyCasePattern (pattern); }

    //==========================================================================
    // The parts and the shell's own commands, for the hosts and the tests,
    // which drive them as a user would (clicks, keys, ticks).
    struct Parts
    {
        HeaderBar& header;
        RingArea& rings;
        PadArea& pads;
        zem::ui::SegmentedControl& tabs;
        LibraryPage& library;
        SamplerPage& sampler;
        StutterPage& stutter;
        MixerPage& mixer;
        FxBusPage& fxBus;
        MainOutPage& mainOut;
        SettingsPage& settings;
        VoicesPage& voices;
        DocumentCommands& commands;
        UndoController& undo;
        WorkspaceController& workspace;
        ThemeStudioHost& themeStudio;
        CloseQuestion& closeQuestion;
        MidiOutputs* midiOutputs;     // null in the plug-in
        MidiClockInput* clockInput;   // null in the plug-in
    };
    [[nodiscard]] Parts parts() noexcept;
    /** What a part asks of the view as a whole (announce, history, pages, notices). */
    [[nodiscard]] ViewActions& actions() noexcept { return *this; }
    [[nodiscard]] SettingsActions& settingsActions() noexcept { return *this; }
    /** The documents' state and the view's shared state (selection, waveforms), as the parts edit them. */
    [[nodiscard]] DocumentViewState& state() noexcept { return docState; }
    [[nodiscard]] ViewShared& sharedState() noexcept { return shared; }
    /** The documents' view of this window. */
    [[nodiscard]] DocumentView& docs() noexcept { return viewDocuments; }

    /** Where the stand-alone's sequencer sends its flashes and notes. */
    [[nodiscard]] StandaloneSequencer::Output& sequencerOutput() noexcept { return *this; }
    /** Runs one 60 Hz tick now. */
    void tick() { timerCallback(); }
    /** The tick's interval in milliseconds (0 while it is stopped). */
    [[nodiscard]] int tickIntervalMs() const noexcept { return getTimerInterval(); }
    /** Replaces the steady nanosecond clock of the tick (tests step time by hand); empty restores it. */
    void setSteadyClock (std::function<std::int64_t()> nanos) { steadyNanos = std::move (nanos); }
    /** Seconds between the last two ticks (0 after the first). */
    [[nodiscard]] double lastFrameSeconds() const noexcept { return frameSeconds; }
    /** Whether key 1..8 started a stutter slot and is still down. */
    [[nodiscard]] bool isStutterKeyHeld (int key) const noexcept { return key >= 1 && key <= 8 && heldStutterKeys[(size_t) (key - 1)]; }
    void togglePlay();
    void stopAndCutTails();
    void undo() { undoController.undo(); }
    void redo() { undoController.redo(); }
    /** Lays the four regions out in `area` (the view's coordinates). */
    void layoutMain (juce::Rectangle<int> area);
    /** True while the component and every parent up to this view are visible. */
    [[nodiscard]] bool isShownInView (const juce::Component& c) const;
    /** The MIDI clock's tempo arc, the sequencer's clock source. */
    void updateTempoArc();
    [[nodiscard]] int clockSource() const noexcept;
    void updateStatusLine();

private:
    // Built in this order (DrumWindow.cpp): the host's answers, the state every
    // part reaches through `context`, the controllers, the regions, the pages.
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
    DocumentCommands commands { context, [this] (ViewOverlay& overlay) { showOverlay (overlay); } };
    CloseQuestion closeQuestion { undoController, commands, [this] (ViewOverlay& overlay) { showOverlay (overlay); } };
    MessageFunction messageFunction;

    // The 60 Hz tick (DrumWindowTimer.cpp).
    std::int32_t tickCount = 0;     // ticks so far
    bool firstTick = true;          // no tick has measured time yet
    std::int64_t lastTickNanos = 0; // steady clock at the previous tick
    double frameSeconds = 0.0;      // seconds since the previous tick (0 on the first)
    /** The steady nanosecond clock; tests replace it to step time by hand. */
    std::function<std::int64_t()> steadyNanos;
    /** Whether the window shows and how often the tick runs (off screen and at rest it slows). */
    ViewTickGate tickGate { *this, [this] (int intervalMs) { startTimer (intervalMs); }, ! context.standalone };

    // Keys (DrumWindowKeys.cpp).
    std::array<bool, 8> heldStutterKeys {}; // keys 1..8 that started a stutter slot and are still down
    /** Hears every click inside the view (stand-alone) and gives the focus back to it. */
    struct ClickFocus final : juce::MouseListener
    {
        explicit ClickFocus (DrumWindow& v) : view (v) {}
        void mouseDown (const juce::MouseEvent&) override;
        DrumWindow& view;
    };
    ClickFocus clickFocus { *this };

    // The stand-alone's MIDI out and clock in (null in the plug-in, whose host
    // plays the notes and gives the tempo), and the audio output's watch
    // (null without a device manager).
    std::unique_ptr<MidiOutputs> midiOutputs = context.standalone ? std::make_unique<MidiOutputs> (*ringModel) : nullptr;
    std::unique_ptr<MidiClockInput> clockInput = context.standalone ? std::make_unique<MidiClockInput> (transportClock, true) : nullptr;
    std::unique_ptr<AudioOutputWatch> audioWatch = deviceManager != nullptr ? std::make_unique<AudioOutputWatch> (*deviceManager) : nullptr;

    // The four regions: header, rings, pads, and the lower area's pages under their tabs.
    HeaderBar headerBar { context, commands, undoController, standaloneSequencer.get() };
    RingArea ringArea { context };
    PadArea padArea { context, midiOutputs.get() };
    /** The plug-in's transport, hits, pads and kit record as its host holds them. */
    HostMirror hostMirror { context, padArea, ringArea, headerBar };
    zem::ui::SegmentedControl tabs { juce::StringArray { "Library", "Sampler", "Stutter", "Mixer", "FX Bus", "Main Out", "Settings" }, 1 };
    Page shownPage = Page::sampler;
    MixerPage mixerPage { context };
    StutterPage stutterPage { context, standaloneSequencer.get() };
    VoicesPage voicesPage { context };
    MainOutPage mainOutPage { context };
    FxBusPage fxBusPage { context };
    LibraryPage libraryPage { context };
    SamplerPage samplerPage { context };
    /** The drum-pack workspace, its scan and the starter pack. */
    WorkspaceController workspace { context, libraryPage, hostMirror, [this] (ViewOverlay& overlay) { showOverlay (overlay); } };
    SettingsPage settingsPage { context, *this, standaloneSequencer.get(), midiOutputs.get(), clockInput.get(), audioWatch.get() };
    ThemeStudioHost themeStudio;

    // Layout (DrumWindowLayout.cpp).
    juce::Rectangle<int> lastContentArea;
    bool firstLayoutDone = false;

    // DrumWindowLayout.cpp
    /** The pages, in the order the shell hands them changes and lays them out. */
    [[nodiscard]] std::vector<ViewPage*> pages();
    void announce (ViewChanges changes) override;
    /** Gives the part its bounds and lays it out even when they are unchanged. */
    static void placePart (juce::Component& part, juce::Rectangle<int> bounds);
    [[nodiscard]] DocumentView& documents() override { return viewDocuments; }
    [[nodiscard]] std::shared_ptr<ViewDialogs> dialogs() override { return workspace.dialogs(); }
    void syncPageTabs();
    void applyViewColours();
    /** Shows a card over the whole view, in front of everything (the one place overlays are shown). */
    void showOverlay (ViewOverlay& overlay);
    void runPageAction (int tabIndex);
    void paintShadow (juce::Graphics& g, const juce::Component& c, juce::Rectangle<int> localArea) const;
    /** The rings after a load. */
    void refreshRingControls();

    // DrumWindowSettings.cpp: SettingsActions
    [[nodiscard]] ZemLookAndFeel& themedLookAndFeel() override { return ThemedComponent::themedLookAndFeel(); }
    void applyThemeEverywhere() override;
    void openThemeStudio() override;
    void applyAppFont (const juce::String& name) override;
    void chooseWorkspaceFolder() override { workspace.chooseFolder(); }
    void installStarterPack() override { workspace.installStarterPack(); }
    void themeStudioChanged();
    /** The view draws through a cached picture of itself. */
    void keepPanelPictures();

    // DrumWindowTimer.cpp: the tick and the transport
    void timerCallback() override;
    void updatePlayButton();
    [[nodiscard]] std::int64_t steadyClockNanos() const;
    void silenceMidiOutputs();
    // StandaloneSequencer::Output
    void flashPad (int pad, int series) override;
    void flashCell (std::int32_t cell) override;
    void silenceNotes() override;
    void playStateChanged() override;
    void sendHitNotes (const PadHit& hit, double delaySeconds) override;

    // DrumWindowKeys.cpp
    void cycleThemeByKey (int step);
    void clearSelectedPad();
    [[nodiscard]] bool isFocusInsideLibrary() const;

    // The undo history (its controller)
    void commitHistory() override { undoController.commit(); }
    /** After a bulk change (preceded by commitHistory): records the state as one step
        named `label` ("Clear Grid"); true when a step was recorded. */
    bool recordHistoryStep (const juce::String& label) override { return undoController.recordStep (label); }

    // DrumWindowDocuments.cpp
    void bindDocumentHooks();
    void showFailure (const juce::String& title, const juce::String& message) override;
    /** A notice to the user: in the plug-in on the view's own overlay, so it belongs to the editor. */
    void showNotice (const juce::String& title, const juce::String& text) override;
    /** The same, once the view is up. */
    void showNoticeLater (const juce::String& title, const juce::String& text);

    // DrumWindowPads.cpp
    void revealInLibrary (const juce::File& file) override;
    void loadSampleToPad (int pad, const juce::File& file) override;
    // Hooks of the documents' view: what a pad holds, shown.
    void padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name);
    void padSampleMissing (int pad, const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumWindow)
};

} // namespace zem::tovens
