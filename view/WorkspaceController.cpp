#include "view/WorkspaceController.h"

#include "documents/FolderPaths.h"
#include "documents/KitDocument.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/RingPresetDocument.h"
#include "documents/ViewServices.h"
#include "documents/WorkspaceScan.h"
#include "engine/DrumEngine.h"
#include "view/DocumentCommands.h"
#include "view/FileChooserOverlay.h"
#include "view/HostMirror.h"
#include "view/PackOfferOverlay.h"
#include "view/pages/LibraryPage.h"

namespace zem::tovens
{
namespace
{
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

    /** The plug-in's: the offer, the notices and the folder chooser as cards
        inside the view (so they belong to the editor and close with it, and
        no window of the plug-in's own reaches the host's desktop). */
    class OverlayDialogs final : public ViewDialogs
    {
    public:
        OverlayDialogs (PackOfferOverlay& card, FileChooserOverlay& chooser) : overlay (&card), chooserCard (&chooser) {}

        void showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override
        {
            if (auto* card = overlay.getComponent())
                card->show (title, message,
                            { { "Install", packOfferInstall, "Install it into the folder named above" },
                              { "Change Folder...", packOfferChangeFolder, "Install it into another folder you choose" },
                              { "Not Now", packOfferNotNow, "Leave it; Get Pack in the Settings installs it later" } },
                            packOfferNotNow, std::move (onResult));
        }
        /** Nothing waits in a plug-in: every folder is asked through chooseFolderAsync. */
        std::optional<juce::File> chooseFolder (const juce::String&, const juce::File&) override { return std::nullopt; }
        void chooseFolderAsync (const juce::String& title, const juce::File& start,
                                std::function<void (std::optional<juce::File>)> chosen) override
        {
            auto* card = chooserCard.getComponent();
            if (card == nullptr)
                return; // the view has gone: nobody to answer
            card->show ({ FileChooserOverlay::Mode::chooseFolder, title, start, {} },
                        [chosen = std::move (chosen)] (const juce::File& folder)
                        {
                            chosen (folder == juce::File() ? std::nullopt : std::optional<juce::File> (folder));
                        });
        }
        void showInformation (const juce::String& title, const juce::String& text) override
        {
            if (auto* card = overlay.getComponent())
                card->show (title, text, { { "OK", 0, "Close this notice" } }, 0, {});
        }

    private:
        juce::Component::SafePointer<PackOfferOverlay> overlay;
        juce::Component::SafePointer<FileChooserOverlay> chooserCard;
    };

} // namespace

WorkspaceController::WorkspaceController (ViewContext& c, LibraryPage& library, HostMirror& mirror,
                                          std::function<void (ViewOverlay&)> show)
    : context (c), libraryPage (library), hostMirror (mirror), showOverlay (std::move (show))
{
    if (context.standalone)
        dialogsShared = std::make_unique<JuceDialogs>();
    else
        dialogsShared = std::make_unique<OverlayDialogs> (packOfferOverlay(), folderChooserCard());
}

WorkspaceController::~WorkspaceController() = default;

void WorkspaceController::setDialogs (std::unique_ptr<ViewDialogs> newDialogs)
{
    if (newDialogs != nullptr)
        dialogsShared = std::move (newDialogs);
}

std::shared_ptr<ViewDialogs> WorkspaceController::dialogs()
{
    return dialogsShared;
}

void WorkspaceController::setPackInstallServices (PackInstallServices services)
{
    packServices = std::move (services);
}

//==============================================================================
void WorkspaceController::start()
{
    auto& state = context.state;
    state.workspaceFolder = defaultPackFolder();
    libraryPage.loadState();
    // The workspace chosen in an earlier run, while it still exists; a pack
    // folder named by TOVENS_PACK_DIR comes first.
    if (juce::SystemStats::getEnvironmentVariable ("TOVENS_PACK_DIR", {}).isEmpty() && state.chosenWorkspace.isDirectory())
        state.workspaceFolder = state.chosenWorkspace;

    // Runs after the view is built, and not at all once it is gone.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<WorkspaceController> (this)]
                                     {
                                         if (auto* self = weak.get())
                                             self->offerSamplePack();
                                     });

    // A host that holds the pads (a plug-in restored from its saved state, or
    // one whose pads a user already set) keeps them: the view shows them and
    // loads nothing, so opening the editor changes no sound.
    if (! context.host.holdsPadState())
    {
        scan (PadFill::atStartUp);
        return;
    }
    scan (PadFill::none);
    // What the host could not load when it filled the pads itself, then
    // what it names but holds no sample of.
    auto failures = context.host.takeStartupFailures();
    if (const auto missing = hostMirror.mirrorPads(); missing.isNotEmpty())
        failures.addTokens (missing, "\n", {});
    // The settings the host kept of the kit (pad records, pans, switches, delay sync, kit name).
    if (const auto record = context.host.getHostKitViewState())
        hostMirror.takeKitViewState (*record);
    state.startupFailures = failures;
    context.announce (ViewChange::selectedPad);
    showSkippedSamplesLater (failures);
}

void WorkspaceController::rescan()
{
    scan (PadFill::fromWorkspace);
}

void WorkspaceController::scan (PadFill fill)
{
    auto& state = context.state;
    auto& docs = context.documents();
    context.host.setWorkspaceFolder (state.workspaceFolder);
    juce::StringArray unreadable;
    state.workspaceSamples = scanWorkspaceSounds (state.workspaceFolder, &unreadable);

    // A sound that cannot be opened by its name or decoded takes no pad and
    // is named, as a kit load names a skipped sample.
    juce::StringArray failures;
    if (fill != PadFill::none)
        failures = fillPadsFromWorkspace (docs, unreadable);

    applyLibraryFolder (docs);
    refreshKitList (docs);
    refreshRingsPresetFiles (docs);

    if (fill != PadFill::none)
    {
        DocumentLoad kit;
        loadDefaultKit (docs, defaultKitName, &kit);
        if (kit.error.isNotEmpty())
            failures.add (kit.error);
        failures.addArray (kit.warnings);
        // A host's own start-up fill is replaced by this one.
        (void) context.host.takeStartupFailures();
        if (fill == PadFill::atStartUp)
            state.startupFailures = failures;
        showSkippedSamplesLater (failures);
    }

    context.announce (ViewChange::selectedPad | ViewChange::status);
}

void WorkspaceController::showSkippedSamplesLater (const juce::StringArray& lines)
{
    if (lines.isEmpty())
        return;
    // Told once the view is up, not while it is being built.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<WorkspaceController> (this), text = DocumentCommands::listOfLines (lines)]
                                     {
                                         if (auto* self = weak.get())
                                             self->context.actions.showNotice ("Some Samples Were Not Loaded", text);
                                     });
}

void WorkspaceController::chooseFolder()
{
    // The plug-in's card answers later, when the view may be gone.
    const auto keep = dialogsShared;
    keep->chooseFolderAsync ("Choose drum pack workspace", context.state.workspaceFolder,
                             [weak = juce::WeakReference<WorkspaceController> (this)] (std::optional<juce::File> folder)
                             {
                                 auto* self = weak.get();
                                 if (self == nullptr || ! folder)
                                     return;
                                 self->rememberWorkspace (*folder);
                                 self->rescan();
                             });
}

//==============================================================================
// Starter pack

void WorkspaceController::installStarterPack()
{
    installSamplePackInto (childWithin (starterPackParentFolder(), starterPackFolderName));
}

void WorkspaceController::offerSamplePack()
{
    const juce::WeakReference<WorkspaceController> weak (this);
    // A workspace that holds part of the pack (an install that was cut short) is offered its completion.
    if (offerPackCompletion (context.state.workspaceFolder, *dialogsShared, [weak] (int result)
                             {
                                 if (auto* self = weak.get())
                                     self->onPackCompletionResult (result);
                             }))
        return;
    // Pads that play (a project the plug-in's host restored) need no pack,
    // whatever this user's workspace holds.
    if (auto* engine = context.engine)
        for (int p = 0; p < ViewShared::padCount; ++p)
            if (engine->padHasSample (p))
                return;
    zem::tovens::offerSamplePack (! context.state.workspaceSamples.isEmpty(), defaultPackFolder(), *dialogsShared,
                                  [weak] (int result)
                                  {
                                      if (auto* self = weak.get())
                                          self->onPackPromptResult (result);
                                  });
}

void WorkspaceController::onPackPromptResult (int result)
{
    // "Change Folder..." asks for a folder, during which the view may go.
    const auto keep = dialogsShared;
    zem::tovens::onPackPromptResult (result, *keep, [weak = juce::WeakReference<WorkspaceController> (this)] (const juce::File& parent)
                                     {
                                         if (auto* self = weak.get())
                                             self->installSamplePackInto (childWithin (parent, starterPackFolderName));
                                     });
}

void WorkspaceController::onPackCompletionResult (int result)
{
    const auto keep = dialogsShared;
    zem::tovens::onPackCompletionResult (result, context.state.workspaceFolder, *keep,
                                         [weak = juce::WeakReference<WorkspaceController> (this)] (const juce::File& destination)
                                         {
                                             if (auto* self = weak.get())
                                                 self->installSamplePackInto (destination);
                                         });
}

FileChooserOverlay& WorkspaceController::folderChooserCard()
{
    if (folderChooser == nullptr)
    {
        folderChooser = std::make_unique<FileChooserOverlay>();
        folderChooser->present = showOverlay;
    }
    return *folderChooser;
}

PackOfferOverlay& WorkspaceController::packOfferOverlay()
{
    if (packOverlay == nullptr)
    {
        packOverlay = std::make_unique<PackOfferOverlay>();
        packOverlay->present = showOverlay;
    }
    return *packOverlay;
}

void WorkspaceController::installSamplePackInto (const juce::File& destination)
{
    // The download runs in a modal loop; the services are our own copy and
    // the view is checked again afterwards, as a plug-in editor may close.
    auto services = packServices ? *packServices : defaultPackInstallServices();
    if (! packServices && ! context.standalone)
        services.showNotice = [keep = dialogsShared] (const PackNotice& notice) { keep->showInformation (starterPackName, notice.text); };
    const juce::WeakReference<WorkspaceController> weak (this);
    const auto result = zem::tovens::installSamplePackInto (destination, services);
    if (weak.get() == nullptr || ! result.succeeded())
        return;
    const bool wasWorkspace = result.workspace == context.state.workspaceFolder;
    rememberWorkspace (result.workspace);
    if (result.placed.moved > 0)
    {
        rescan();
        return;
    }
    // The pack was whole already: the pads keep the user's edits. It becomes
    // the workspace (listed, nothing loaded) when it was not.
    if (! wasWorkspace)
        scan (PadFill::none);
    dialogsShared->showInformation (starterPackName, juce::String (starterPackName) + " is already installed");
}

void WorkspaceController::rememberWorkspace (const juce::File& folder)
{
    context.state.workspaceFolder = folder;
    context.state.chosenWorkspace = folder;
    libraryPage.saveState();
}

} // namespace zem::tovens
