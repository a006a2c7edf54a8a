#pragma once

// The drum-pack workspace of the main view: the folder the pads are filled
// from, its scan, the folder chooser, and the starter pack's offer and
// installation. Beside the pages, as the undo and MIDI controllers are; the
// shell builds it once and hands it the dialogs.
//
// In the plug-in the editor (and with it this controller) is built each time
// the host opens it, often after the host restored pads from its saved state,
// and after the user emptied pads in an earlier editor. When the host holds
// the pads (DrumUiHost::holdsPadState) the construction-time scan therefore
// loads nothing: the pads keep what the processor holds, emptied ones stay
// empty, and the host mirror brings names and waveforms into the view. Only
// a fresh instance whose pads were never set is filled from the workspace.
// Message thread only.

#include "library/StarterPack.h"
#include "view/ViewContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace zem::tovens
{

class FileChooserOverlay;
class HostMirror;
class LibraryPage;
class PackOfferOverlay;
class ViewOverlay;

class WorkspaceController
{
public:
    /** `showOverlay` is the view's one place for the cards shown over it (the plug-in's offer). */
    WorkspaceController (ViewContext& context, LibraryPage& library, HostMirror& mirror,
                         std::function<void (ViewOverlay&)> showOverlay);
    ~WorkspaceController();

    /** Scripted dialogs (tests); null keeps the current ones. Before start(),
        none set: JUCE's own in the stand-alone, a card inside the view in the
        plug-in (so it belongs to the editor and closes with it). */
    void setDialogs (std::unique_ptr<ViewDialogs> newDialogs);
    [[nodiscard]] std::shared_ptr<ViewDialogs> dialogs();
    /** What a pack installation reaches outside (download, notices, temporary folder). */
    void setPackInstallServices (PackInstallServices services);

    /** The workspace of the last run (or the pack folder), scanned; the pads
        filled unless the host holds them. Then the offer, once the view is up. */
    void start();
    /** Lists the workspace's sounds, kits and presets again and refills the pads. */
    void rescan();
    /** "Change": a folder chooser, then the chosen folder scanned. */
    void chooseFolder();
    /** "Get Pack": installs the starter pack into the default place. */
    void installStarterPack();

    /** The plug-in's offer and notice card, once shown; null before. */
    [[nodiscard]] PackOfferOverlay* offerCard() const noexcept { return packOverlay.get(); }
    /** The plug-in's folder chooser card; null in the stand-alone. */
    [[nodiscard]] FileChooserOverlay* folderCard() const noexcept { return folderChooser.get(); }

private:
    enum class PadFill { none, fromWorkspace, atStartUp };
    void scan (PadFill fill);
    void showSkippedSamplesLater (const juce::StringArray& lines);
    void offerSamplePack();
    void onPackPromptResult (int result);
    void onPackCompletionResult (int result);
    void installSamplePackInto (const juce::File& destination);
    /** The user's choice: taken now and kept in the library settings for the next start. */
    void rememberWorkspace (const juce::File& folder);
    PackOfferOverlay& packOfferOverlay();
    FileChooserOverlay& folderChooserCard();

    ViewContext& context;
    LibraryPage& libraryPage;
    HostMirror& hostMirror;
    std::function<void (ViewOverlay&)> showOverlay;
    std::shared_ptr<ViewDialogs> dialogsShared; // shared: a chooser keeps it while the view may go
    std::optional<PackInstallServices> packServices; // unset: the real download and message boxes
    std::unique_ptr<PackOfferOverlay> packOverlay;
    std::unique_ptr<FileChooserOverlay> folderChooser; // the plug-in's

    JUCE_DECLARE_WEAK_REFERENCEABLE (WorkspaceController)
};

} // namespace zem::tovens
