// The sixteen sample pads of the main view: the drum-pack workspace and its
// scan, loading and emptying pads, the dialogs and the starter-pack offer.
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

#include "documents/RingPresetDocument.h"

#include "documents/FolderPaths.h"
#include "documents/KitDocument.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/ProjectDocument.h"
#include "documents/ViewServices.h"
#include "documents/WorkspaceScan.h"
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
                            { { "Install", packOfferInstall, "Install it into the folder named above" },
                              { "Change Folder...", packOfferChangeFolder, "Install it into another folder you choose" },
                              { "Not Now", packOfferNotNow, "Leave it; Get Pack in the Settings installs it later" } },
                            packOfferNotNow, std::move (onResult));
        }
        std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override
        {
            return prompt.chooseFolder (title, start);
        }
        void showInformation (const juce::String& title, const juce::String& text) override
        {
            if (auto* card = overlay.getComponent())
                card->show (title, text, { { "OK", 0, "Close this notice" } }, 0, {});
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
}

void DrumWindow::installStarterPack()
{
    installSamplePack (starterPackParentFolder());
}

void DrumWindow::startWorkspace()
{
    workspaceFolder = defaultPackFolder();
    libraryPage.loadState();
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
        announce (ViewChange::selectedPad);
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

    applyLibraryFolder (docs());
    zem::tovens::refreshKitList (docs());
    zem::tovens::refreshRingsPresetFiles (docs());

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

    announce (ViewChange::selectedPad);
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
    padArea.showPadSample (pad, true, name);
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
    padArea.showPadSample (pad, false, name);
}

void DrumWindow::loadSampleToPad (int pad, const juce::File& file)
{
    if (! isPad (pad) || ! DrumPadWidget::isSampleFile (file) || engine == nullptr)
        return;

    loadPadSample (pad, file);
    if (! engine->padHasSample (pad))
        return;

    engine->stopPreview();
    padArea.selectPad (pad);
    announce (ViewChange::mixer);
    padArea.triggerPad (pad, 1.0f);
    updateStatusLine();
}

void DrumWindow::revealInLibrary (const juce::File& file)
{
    if (file.getFullPathName().isNotEmpty())
        libraryPage.library.revealFile (file);
    showPage (Page::library);
}

//==============================================================================
// Starter pack

void DrumWindow::offerSamplePack()
{
    // A workspace that holds part of the pack (an install that was cut short) is offered its completion.
    if (zem::tovens::offerPackCompletion (workspaceFolder, *dialogsShared,
                                          [safe = juce::Component::SafePointer<DrumWindow> (this)] (int result)
                                          {
                                              if (auto* view = safe.getComponent())
                                                  view->onPackCompletionResult (result);
                                          }))
        return;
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

void DrumWindow::onPackCompletionResult (int result)
{
    // "Change Folder..." opens a modal chooser, during which the view may go.
    const auto keep = dialogsShared;
    zem::tovens::onPackCompletionResult (result, workspaceFolder, *keep,
                                         [safe = juce::Component::SafePointer<DrumWindow> (this)] (const juce::File& destination)
                                         {
                                             if (auto* view = safe.getComponent())
                                                 view->installSamplePackInto (destination);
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
    installSamplePackInto (childWithin (parent, starterPackFolderName));
}

void DrumWindow::installSamplePackInto (const juce::File& destination)
{
    // The download runs in a modal loop; the services are our own copy and
    // the view is checked again afterwards, as a plug-in editor may close.
    auto services = packServices ? *packServices : defaultPackInstallServices();
    if (! packServices && ! host.isStandalone())
        services.showNotice = [keep = dialogsShared] (const PackNotice& notice) { keep->showInformation (starterPackName, notice.text); };
    const juce::Component::SafePointer<DrumWindow> safe (this);
    const auto result = zem::tovens::installSamplePackInto (destination, services);
    if (safe == nullptr || ! result.succeeded())
        return;
    rememberWorkspace (result.workspace);
    rescanWorkspace();
}

void DrumWindow::rememberWorkspace (const juce::File& folder)
{
    workspaceFolder = folder;
    docState.chosenWorkspace = folder;
    libraryPage.saveState();
}

} // namespace zem::tovens
