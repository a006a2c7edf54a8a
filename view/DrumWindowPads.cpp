// The sixteen sample pads of the main view: the drum-pack workspace and its
// scan, loading and emptying pads, the pad panel and its engine settings,
// playing a pad, random fill, Clear Grid, swapping, the sample library's
// callbacks and the starter-pack offer.
//
// The pad state itself lives in docState, and the documents layer
// (ViewServices, LibrarySettingsFile, KitDocument, ProjectDocument) does the
// loading, clearing and applying against it through `docs()`, so a kit or a
// project read goes through exactly the same code as a click here. What is
// left in this file is the view's part: the scan, the grid and panel
// refreshes and the bindings. Message thread only.
//
// In the plug-in the editor (and with it this view) is built each time the
// host opens it, often after the host restored pads from its saved state, and
// after the user emptied pads in an earlier editor. When the host holds the
// pads (DrumUiHost::holdsPadState) the construction-time scan therefore loads
// nothing: the pads keep what the processor holds, emptied ones stay empty,
// and the pad mirror brings names and waveforms into the view. Only a fresh
// instance whose pads were never set is filled from the workspace.

#include "view/DrumWindow.h"

#include "documents/KitDocument.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/ProjectDocument.h"
#include "documents/RegularFiles.h"
#include "documents/ViewServices.h"
#include "documents/WorkspaceScan.h"
#include "library/AudioFileMono.h"
#include "theme/LegacyColourSet.h"
#include "view/PackOfferOverlay.h"
#include "view/PadEdits.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zem::tovens
{
namespace
{
    /** Random Fill walks the library folder for at most this many sounds. */
    constexpr int maxLibrarySounds = 50000;
    /** The library's preview reads at most this much of a sound. */
    constexpr double maxPreviewSeconds = 30.0;

    constexpr int padCount = DrumWindow::padCount;

    bool isPad (int pad) noexcept { return pad >= 0 && pad < padCount; }
    std::size_t at (int pad) noexcept { return static_cast<std::size_t> (pad); }

    /** JUCE's alert window, native folder chooser and message box. */
    class JuceDialogs final : public ViewDialogs
    {
    public:
        void showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override
        {
            prompt.showOffer (title, message, std::move (onResult));
        }
        std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override
        {
            return prompt.chooseFolder (title, start);
        }
        void showInformation (const juce::String& title, const juce::String& text) override
        {
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr) // none in a headless host
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
        }

    private:
        JucePackPrompt prompt;
    };

    /** The plug-in's: the offer and the notices as a card inside the view
        (so they belong to the editor and close with it, and no window of the
        plug-in's own reaches the host's desktop); JUCE's folder chooser. */
    class OverlayDialogs final : public ViewDialogs
    {
    public:
        explicit OverlayDialogs (PackOfferOverlay& card) : overlay (&card) {}

        void showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override
        {
            if (auto* card = overlay.getComponent())
                card->show (title, message,
                            { { "Install", packOfferInstall }, { "Change Folder...", packOfferChangeFolder },
                              { "Not Now", packOfferNotNow } },
                            packOfferNotNow, std::move (onResult));
        }
        std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override
        {
            return prompt.chooseFolder (title, start);
        }
        void showInformation (const juce::String& title, const juce::String& text) override
        {
            if (auto* card = overlay.getComponent())
                card->show (title, text, { { "OK", 0 } }, 0, {});
        }

    private:
        juce::Component::SafePointer<PackOfferOverlay> overlay;
        JucePackPrompt prompt;
    };
} // namespace

//==============================================================================
// Seams

void DrumWindow::setDialogs (std::unique_ptr<Dialogs> newDialogs)
{
    if (newDialogs != nullptr)
        dialogsShared = std::move (newDialogs);
}

void DrumWindow::setPackInstallServices (PackInstallServices services)
{
    packServices = std::move (services);
}

//==============================================================================
// Construction steps

void DrumWindow::bindPadControls()
{
    if (dialogsShared == nullptr && host.isStandalone())
        dialogsShared = std::make_unique<JuceDialogs>();
    else if (dialogsShared == nullptr)
        dialogsShared = std::make_unique<OverlayDialogs> (packOfferOverlay());

    playOnSelectButton.setTooltip ("When on, selecting or clicking a pad triggers it");
    playOnSelectButton.onClick = [this]
    {
        playOnSelect = ! playOnSelect;
        setToggleLook (playOnSelectButton, playOnSelect, zem::ui::activeLegacyColours().shellAccent);
    };

    showInLibraryButton.setTooltip ("Show this pad's sample in the library");
    showInLibraryButton.onClick = [this] { showSelectedPadInLibrary(); };
    randomFillButton.setTooltip ("Fill all 16 pads with random sounds from the library");
    randomFillButton.onClick = [this] { randomFill(); };
    clearGridButton.setTooltip ("Clear the sounds from all 16 pads");
    clearGridButton.onClick = [this] { clearGrid(); };

    // Pad grid: everything but the release, which plays nothing.
    padGrid.setDropsEnabled (true);
    padGrid.padDragEnabled = true;
    padGrid.onPadSelected = [this] (int pad) { selectPad (pad); };
    padGrid.onPadPressed = [this] (int pad)
    {
        if (playOnSelect)
            triggerPad (pad, 1.0f);
    };
    padGrid.onSampleDropped = [this] (int pad, const juce::File& file) { loadSampleToPad (pad, file); };
    padGrid.onPadSwap = [this] (int from, int to) { swapPads (from, to); };
    padGrid.onPadMuteChanged = [this] (int pad, bool muted) { padMuteChanged (pad, muted); };
    padGrid.onPadSoloChanged = [this] (int pad, bool soloed) { padSoloChanged (pad, soloed); };
    padGrid.onRingMarkerChanged = [this] (int pad, int ring, int state) { padMarkerChanged (pad, ring, state); };

    // Pad panel: the region editor beside a column of controls; the pans are
    // stored with kits but not heard, so the card offers none.
    padCard.setLayoutMode (1);
    padCard.setPanVisible (false);
    // The whole record comes back on every edit.
    padCard.onChange = [this] (const zem::ui::SamplePadCard::Pad& pad)
    {
        if (! isPad (selectedPad))
            return;
        auto& record = docState.padRecords[at (selectedPad)];
        const auto newGain = pad.params.gain;
        const bool gainChanged = std::isnan (newGain) || std::isnan (record.params.gain) || newGain != record.params.gain;
        record = pad;
        applyPadSettings (selectedPad, gainChanged);
        announce (ViewChange::mixer);
    };

    // Sample library.
    library.getPreviewPosition = [this] { return engine != nullptr ? engine->previewPosition() : -1.0f; };
    const auto preview = [this] (const juce::File& file, bool reversed)
    {
        std::vector<float> samples;
        double rate = 0.0;
        if (engine == nullptr || ! zem::ui::readAudioFileMono (file, samples, rate, maxPreviewSeconds))
            return;
        if (reversed)
            std::reverse (samples.begin(), samples.end());
        engine->previewSample (std::move (samples), static_cast<float> (rate));
    };
    library.onPreview = [preview] (const juce::File& file) { preview (file, false); };
    library.onPreviewReversed = [preview] (const juce::File& file) { preview (file, true); };
    library.onStopPreview = [this]
    {
        if (engine != nullptr)
            engine->stopPreview();
    };
    library.onPreviewVolumeChanged = [this] (float db)
    {
        docState.previewVolumeDb = db;
        if (engine != nullptr)
            engine->setPreviewGain (previewGainForDb (db));
        saveLibraryState();
    };
    library.onLoadToPad = [this] (const juce::File& file) { loadSampleToPad (selectedPad, file); };
    library.onChangeFolder = [this] { chooseLibraryFolder(); };
    library.onFolderOpened = [this] (const juce::File& folder)
    {
        docState.libraryOpenFolder = folder;
        saveLibraryState();
    };
    library.onFavoritesChanged = [this] (const juce::StringArray& list)
    {
        docState.favourites = list;
        saveLibraryState();
    };
}

void DrumWindow::installStarterPack()
{
    installSamplePack (starterPackParentFolder());
}

void DrumWindow::startWorkspace()
{
    workspaceFolder = defaultPackFolder();
    loadLibraryState();
    // The workspace chosen in an earlier run, while it still exists; a pack
    // folder named by TOVENS_PACK_DIR comes first.
    if (juce::SystemStats::getEnvironmentVariable ("TOVENS_PACK_DIR", {}).isEmpty() && docState.chosenWorkspace.isDirectory())
        workspaceFolder = docState.chosenWorkspace;
    // A host that holds the pads (a plug-in restored from its saved state, or
    // one whose pads a user already set) keeps them: the view shows them and
    // loads nothing, so opening the editor changes no sound.
    if (host.holdsPadState())
    {
        scanWorkspace (PadFill::none);
        // What the host could not load when it filled the pads itself, then
        // what it names but holds no sample of.
        auto failures = host.takeStartupFailures();
        const auto missing = mirrorHostPads();
        if (missing.isNotEmpty())
            failures.addTokens (missing, "\n", {});
        // The settings the host kept of the kit (pad records, pans, switches, delay sync, kit name).
        if (const auto record = host.getHostKitViewState())
            takeHostKitViewState (*record);
        docState.startupFailures = failures;
        refreshSelectedPad();
        showSkippedSamplesLater (failures);
        return;
    }
    scanWorkspace (PadFill::atStartUp);
}

void DrumWindow::offerStarterPack()
{
    // Runs after the constructor has returned, and not at all once the view is gone.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DrumWindow> (this)]
                                     {
                                         if (auto* view = safe.getComponent())
                                             view->offerSamplePack();
                                     });
}

//==============================================================================
// Workspace

void DrumWindow::rescanWorkspace()
{
    scanWorkspace (PadFill::fromWorkspace);
}

void DrumWindow::scanWorkspace (PadFill fill)
{
    host.setWorkspaceFolder (workspaceFolder);
    juce::StringArray unreadable;
    docState.workspaceSamples = scanWorkspaceSounds (workspaceFolder, &unreadable);

    // A sound that cannot be opened by its name or decoded takes no pad and
    // is named, as a kit load names a skipped sample.
    juce::StringArray failures;
    if (fill != PadFill::none)
        failures = fillPadsFromWorkspace (docs(), unreadable);

    syncLibraryFolder();
    refreshKitList();
    refreshRingsPresetFiles();

    if (fill != PadFill::none)
    {
        DocumentLoad kit;
        loadDefaultKit (docs(), defaultKitName, &kit);
        if (kit.error.isNotEmpty())
            failures.add (kit.error);
        failures.addArray (kit.warnings);
        // A host's own start-up fill is replaced by this one.
        (void) host.takeStartupFailures();
        if (fill == PadFill::atStartUp)
            docState.startupFailures = failures;
        showSkippedSamplesLater (failures);
    }

    refreshSelectedPad();
    updateStatusLine();
}

void DrumWindow::showSkippedSamplesLater (const juce::StringArray& lines)
{
    if (! lines.isEmpty())
        showNoticeLater ("Some Samples Were Not Loaded", listOfLines (lines));
}

void DrumWindow::chooseWorkspaceFolder()
{
    // The chooser is modal: a plug-in host may close the editor meanwhile.
    const juce::Component::SafePointer<DrumWindow> safe (this);
    const auto keep = dialogsShared;
    const auto folder = keep->chooseFolder ("Choose drum pack workspace", workspaceFolder);
    if (safe == nullptr || ! folder)
        return;
    rememberWorkspace (*folder);
    rescanWorkspace();
}

//==============================================================================
// Loading, emptying and applying pads

bool DrumWindow::loadPadSample (int pad, const juce::File& file)
{
    if (engine == nullptr)
        return false;
    return zem::tovens::loadPadSample (docs(), pad, file).wasOk();
}

void DrumWindow::clearPad (int pad)
{
    if (engine == nullptr)
        return;
    zem::tovens::clearPad (docs(), pad);
}

juce::File DrumWindow::resolveSamplePath (const juce::String& storedPath)
{
    return zem::tovens::resolveSamplePath (docState, storedPath);
}

juce::String DrumWindow::hostSamplePath (const juce::File& file)
{
    return storedSamplePath (docState, file);
}

void DrumWindow::applyPadSettings (int pad, bool applyGain)
{
    if (engine == nullptr)
        return;
    zem::tovens::applyPadSettings (docs(), pad, applyGain);
}

void DrumWindow::padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name)
{
    if (! isPad (pad))
        return;
    padWaves[at (pad)] = zem::ui::SampleWave::fromMono (mono.data(), static_cast<int> (mono.size()), rateHz);
    padGrid.setPadLoaded (pad, true);
    padGrid.setPadName (pad, name);
}

void DrumWindow::padSampleCleared (int pad)
{
    padSampleMissing (pad, {});
}

void DrumWindow::padSampleMissing (int pad, const juce::String& name)
{
    if (! isPad (pad))
        return;
    padWaves[at (pad)].reset();
    padGrid.setPadLoaded (pad, false);
    padGrid.setPadName (pad, name);
}

void DrumWindow::loadSampleToPad (int pad, const juce::File& file)
{
    if (! isPad (pad) || ! DrumPadWidget::isSampleFile (file) || engine == nullptr)
        return;

    loadPadSample (pad, file);
    if (! engine->padHasSample (pad))
        return;

    engine->stopPreview();
    selectedPad = pad;
    padGrid.setSelectedPad (pad);
    refreshSelectedPad();
    announce (ViewChange::mixer);
    triggerPad (pad, 1.0f);
    updateStatusLine();
}

void DrumWindow::selectPad (int pad)
{
    if (! isPad (pad))
        return;
    selectedPad = pad;
    padGrid.setSelectedPad (pad);
    refreshSelectedPad();
}

void DrumWindow::refreshSelectedPad()
{
    if (engine == nullptr)
        return;

    const auto s = selectedPad;
    if (isPad (s))
    {
        auto& record = docState.padRecords[at (s)];
        const auto g = engine->padSettings (s).gain;
        record.params.gain = g > 0.0f ? std::clamp (20.0f * std::log10 (g), -24.0f, 6.0f) : -24.0f;

        padCard.setPadNumber (s + 1);
        padCard.setMidiNote (std::clamp (s + ringModel->padBaseNote, 0, 127));

        const auto& path = docState.padPaths[at (s)];
        padCard.setSampleName (path.isEmpty() ? juce::String() : juce::File (path).getFileNameWithoutExtension());

        const auto& wave = padWaves[at (s)];
        padCard.setSampleData (wave);
        padCard.setSampleLength (0, wave != nullptr ? static_cast<int> (wave->samples.size()) : 0);
        padCard.setPad (record);

        library.setTargetPad (s + 1);
        showInLibraryButton.setEnabled (path.isNotEmpty() && juce::File (path).existsAsFile());
    }

    refreshPadFxRack();

    for (int p = 0; p < padCount; ++p)
    {
        const auto& settings = engine->padSettings (p);
        padGrid.setPadLoaded (p, engine->padHasSample (p));
        padGrid.setPadMuted (p, settings.muted);
        padGrid.setPadSoloed (p, settings.soloed);
    }
}

//==============================================================================
// Playing

void DrumWindow::triggerPad (int pad, float velocity)
{
    if (engine != nullptr)
        engine->triggerPad (pad, velocity, 0.0);
    host.auditionPad (pad, velocity);

    if (host.isStandalone() && isPad (pad))
    {
        bool audible = false;
        {
            const RingModelEdit edit (host);
            const auto& model = *ringModel;
            const bool anySolo = std::any_of (model.padSolo.begin(), model.padSolo.end(), [] (bool b) { return b; });
            audible = ! model.padMute[at (pad)] && (! anySolo || model.padSolo[at (pad)]);
        }
        if (audible && midiOutputs != nullptr)
            midiOutputs->sendPadNote (pad, velocity);
    }

    padGrid.flashPad (pad);
}

//==============================================================================
// Grid edits

void DrumWindow::padMarkerChanged (int pad, int ring, int state)
{
    if (! isPad (pad) || ring < 0 || ring >= RingModel::ringCount)
        return;

    const auto bit = static_cast<std::uint16_t> (1u << pad);
    const auto r = static_cast<std::size_t> (ring);
    ringPadMasks[r] = static_cast<std::uint16_t> (ringPadMasks[r] & ~bit);
    ringPadInverts[r] = static_cast<std::uint16_t> (ringPadInverts[r] & ~bit);

    if (state == 1 || state == 2)
    {
        if (! multiSource)
            ringPadMasks[r] = ringPadInverts[r] = 0;
        if (! multiInput)
            for (std::size_t other = 0; other < ringPadMasks.size(); ++other)
                if (other != r)
                {
                    ringPadMasks[other] = static_cast<std::uint16_t> (ringPadMasks[other] & ~bit);
                    ringPadInverts[other] = static_cast<std::uint16_t> (ringPadInverts[other] & ~bit);
                }
        auto& mask = state == 1 ? ringPadMasks[r] : ringPadInverts[r];
        mask = static_cast<std::uint16_t> (mask | bit);
    }

    applyRingPadRouting();
}

void DrumWindow::padMuteChanged (int pad, bool muted)
{
    padedits::setMuted (context, pad, muted);
}

void DrumWindow::padSoloChanged (int pad, bool soloed)
{
    padedits::setSoloed (context, pad, soloed);
}

juce::Array<juce::File> DrumWindow::gatherLibrarySounds()
{
    return zem::tovens::walkRegularFiles (library.getLibraryFolder(), true, [] (const juce::File& file)
    {
        return ! file.getFileName().startsWithChar ('.') && DrumPadWidget::isSampleFile (file);
    }, maxLibrarySounds).files;
}

void DrumWindow::randomFill()
{
    auto& random = juce::Random::getSystemRandom();
    randomFillWith (random);
}

void DrumWindow::randomFillWith (juce::Random& random)
{
    auto files = gatherLibrarySounds();
    if (files.isEmpty())
    {
        dialogsShared->showInformation ("Random Fill", "No sounds were found in the library folder.");
        return;
    }

    commitHistory();
    for (int i = files.size() - 1; i > 0; --i)
        files.swap (i, random.nextInt (i + 1));

    for (int p = 0; p < padCount; ++p)
        loadPadSample (p, files.getReference (p % files.size()));

    announce (ViewChange::mixer);
    refreshSelectedPad();
    updateStatusLine();
    recordHistoryStep ("Random Fill");
}

void DrumWindow::clearGrid()
{
    commitHistory();
    for (int p = 0; p < padCount; ++p)
        clearPad (p);
    announce (ViewChange::mixer);
    refreshSelectedPad();
    updateStatusLine();
    recordHistoryStep ("Clear Grid");
}

void DrumWindow::swapPads (int a, int b)
{
    if (a == b || ! isPad (a) || ! isPad (b) || engine == nullptr)
        return;

    commitHistory();
    zem::tovens::swapPads (docs(), a, b);
    selectPad (b);
    recordHistoryStep ("Swap Pads");
}

void DrumWindow::showSelectedPadInLibrary()
{
    if (isPad (selectedPad))
        if (const auto& path = docState.padPaths[at (selectedPad)]; path.isNotEmpty() && juce::File (path).existsAsFile())
            library.revealFile (juce::File (path));
    showPage (Page::library);
}

//==============================================================================
// Sample library

void DrumWindow::syncLibraryFolder()
{
    applyLibraryFolder (docs());
}

void DrumWindow::setLibraryRoot (const juce::File& root, const juce::File& openFolder)
{
    library.setLibraryFolder (root);
    if (openFolder.getFullPathName().isNotEmpty())
        library.openFolder (openFolder);
}

void DrumWindow::refreshSampleLibrary()
{
    library.setFavorites (docState.favourites);
    library.setAutoPlay (docState.autoPlay);
    library.setPreviewVolumeDb (docState.previewVolumeDb);
}

void DrumWindow::loadLibraryState()
{
    if (engine == nullptr)
        return;
    zem::tovens::loadLibraryState (docs());

    // "Auto Play" keeps its own toggling; the view only stores the result.
    library.autoPlayButton.onClick = [this, previous = library.autoPlayButton.onClick]
    {
        if (previous)
            previous();
        docState.autoPlay = library.isAutoPlay();
        saveLibraryState();
    };
}

void DrumWindow::saveLibraryState()
{
    if (engine == nullptr)
        return;
    zem::tovens::saveLibraryState (docs());
}

void DrumWindow::chooseLibraryFolder()
{
    const auto root = library.getLibraryFolder();
    const auto start = root.getFullPathName().isNotEmpty() && root.isDirectory() ? root : workspaceFolder;

    const juce::Component::SafePointer<DrumWindow> safe (this);
    const auto keep = dialogsShared;
    const auto folder = keep->chooseFolder ("Choose the sample library folder", start);
    if (safe == nullptr || ! folder)
        return;
    docState.libraryFolder = *folder;
    syncLibraryFolder();
    saveLibraryState();
}

//==============================================================================
// Starter pack

void DrumWindow::offerSamplePack()
{
    zem::tovens::offerSamplePack (! docState.workspaceSamples.isEmpty(), defaultPackFolder(), *dialogsShared,
                                  [safe = juce::Component::SafePointer<DrumWindow> (this)] (int result)
                                  {
                                      if (auto* view = safe.getComponent())
                                          view->onPackPromptResult (result);
                                  });
}

void DrumWindow::onPackPromptResult (int result)
{
    // "Change Folder..." opens a modal chooser, during which the view may go.
    const auto keep = dialogsShared;
    zem::tovens::onPackPromptResult (result, *keep, [safe = juce::Component::SafePointer<DrumWindow> (this)] (const juce::File& parent)
                                     {
                                         if (auto* view = safe.getComponent())
                                             view->installSamplePack (parent);
                                     });
}

PackOfferOverlay& DrumWindow::packOfferOverlay()
{
    if (packOverlay == nullptr)
    {
        packOverlay = std::make_unique<PackOfferOverlay>();
        addChildComponent (*packOverlay);
        packOverlay->setBounds (getLocalBounds());
    }
    return *packOverlay;
}

void DrumWindow::installSamplePack (const juce::File& parent)
{
    // The download runs in a modal loop; the services are our own copy and
    // the view is checked again afterwards, as a plug-in editor may close.
    auto services = packServices ? *packServices : defaultPackInstallServices();
    if (! packServices && ! host.isStandalone())
        services.showNotice = [keep = dialogsShared] (const PackNotice& notice) { keep->showInformation (starterPackName, notice.text); };
    const juce::Component::SafePointer<DrumWindow> safe (this);
    const auto result = zem::tovens::installSamplePack (parent, services);
    if (safe == nullptr || ! result.succeeded())
        return;
    rememberWorkspace (result.workspace);
    rescanWorkspace();
}

void DrumWindow::rememberWorkspace (const juce::File& folder)
{
    workspaceFolder = folder;
    docState.chosenWorkspace = folder;
    saveLibraryState();
}

} // namespace zem::tovens
