#pragma once

// The main view's document commands: projects, rhythms, kits and ring
// presets through file choosers and menus, the kit load card, and the loop
// export card and the export itself.
//
// The documents layer does the reading and writing (a save goes to a
// temporary file that replaces the target only when complete); this only
// asks for files, calls it and shows what failed. Choosers are asynchronous
// and go through `fileChooser` when one is set, so tests answer them without
// a dialog; otherwise the stand-alone's are JUCE's own, and the plug-in's a
// card inside the view, so that they belong to the editor and close with it. Message thread only; the export renders on a thread of its own,
// which the host owns (LoopExportRunner), so that it outlives the view.

#include "view/ViewContext.h"
#include "view/ViewOverlay.h"

#include "cards/KitLoadCard.h"
#include "cards/LoopExportCard.h"
#include "documents/LoopExportRunner.h"

#include <functional>
#include <memory>

namespace zem::tovens
{

class FileChooserOverlay;

class DocumentCommands
{
public:
    /** A file the commands ask the user for. */
    struct FileRequest
    {
        enum class Mode { open, save };
        Mode mode = Mode::open;
        juce::String title;
        juce::File start;       // folder, or the proposed file of a save
        juce::String pattern;   // "*.zkit"
    };
    /** Shows the chooser and later calls back on the message thread with the
        chosen file, or an empty File when cancelled. */
    using FileChooserFunction = std::function<void (const FileRequest&, std::function<void (const juce::File&)>)>;

    /** `showOverlay` puts a card over the whole view (the view's one place for that). */
    DocumentCommands (const ViewContext& context, std::function<void (ViewOverlay&)> showOverlay);
    /** The export goes on without the view. */
    ~DocumentCommands();

    /** Replaces the chooser (tests answer without a dialog); empty restores JUCE's. */
    void setFileChooser (FileChooserFunction chooser) { fileChooser = std::move (chooser); }
    /** A one-shot call after the next export finished, once its line ("Exported ..."
        or "Export failed: ...") is printed on standard output. */
    void setExportFinished (std::function<void()> finished) { exportFinished = std::move (finished); }
    /** After a project was saved or loaded: the state is the file's now. */
    std::function<void()> onProjectSavedOrLoaded;

    // The header's and the caption row's commands.
    void showSaveProjectMenu();
    void showLoadProjectMenu();
    /** "Save project": `done` (when given) learns whether the project was written
        (false for a cancelled chooser or a failed write). */
    void saveProject (std::function<void (bool saved)> done = {});
    void saveRhythm();
    void loadProject();
    void loadRhythmFile();
    void saveKit();
    void loadKit();
    void saveRingsPreset();
    void loadRingsPreset();
    /** The load card for a kit file: what it replaces is chosen there. */
    void openKitLoadCard (const juce::String& path);
    void cancelKitLoad();
    void showLoopExportCard();
    void hideLoopExportCard();

    /** Renders the current pattern to `file` and waits for the render (the command
        line's "--export-loop"); fails while another export runs. The result names
        the files that could not be written. */
    juce::Result exportLoop (const juce::File& file, const LoopExportOptions& options);
    /** "--export-loop" with the last export options: prints "Exported " or
        "Export failed: " and the path on standard output, then calls
        `onFinished` once with whether it succeeded. Returns when it has finished. */
    void exportLoopForCommandLine (const juce::File& file, std::function<void (bool succeeded)> onFinished);

    [[nodiscard]] bool isExporting() const noexcept { return exportBusy; }
    /** "*.zkit" as "*.zkit;*.ZKIT;*.Zkit", for the file choosers, which match letter for letter. */
    [[nodiscard]] static juce::String anyCasePattern (const juce::String& pattern);
    /** Up to `most` lines, then "... and n more". */
    [[nodiscard]] static juce::String listOfLines (const juce::StringArray& lines, int most = 8);
    /** The file's JSON (the last complete top-level block); a void var when unreadable. */
    [[nodiscard]] static juce::var readJsonFile (const juce::File& file);
    /** Asks for a file, through the tests' chooser when one is set. */
    void requestFile (const FileRequest& request, std::function<void (const juce::File&)> chosen);
    /** The plug-in's chooser card, once it was shown; null before and in the stand-alone. */
    [[nodiscard]] FileChooserOverlay* getChooserCard() const noexcept { return chooserCard.get(); }

    zem::ui::LoopExportCard exportCard;
    zem::ui::KitLoadCard kitLoadCard;
    CardOverlay exportOverlay { exportCard, [this] { return juce::Point<int> (460, exportCard.getIdealHeight()); } };
    CardOverlay kitLoadOverlay { kitLoadCard, [] { return juce::Point<int> (400, 252); } };
    LoopExportOptions exportOptions;   // the card's choices, kept for the next export
    juce::File lastExportFolder;
    juce::String pendingKitPath;

private:
    /** `cancelled` runs when no file was chosen. */
    void chooseSaveFile (const juce::String& title, const juce::String& extension, std::function<void (const juce::File&)> chosen,
                         std::function<void()> cancelled = {});
    void projectSavedOrLoaded();
    void chooseOpenFile (const juce::String& title, const juce::String& pattern, std::function<void (const juce::File&)> chosen);
    void showSkippedSamples (const juce::StringArray& lines);
    void loadPendingKit (const zem::ui::KitLoadCard::Options& options);
    void chooseLoopExportFile (const LoopExportOptions& options);
    /** Starts the render on the host's runner; false while another export runs. */
    bool startLoopExport (const juce::File& file, const LoopExportOptions& options);
    /** The host's export runner, or the view's own for a host without one. */
    [[nodiscard]] loop_export::LoopExportRunner& loopExports();
    /** Listens to the runner; shows an export that ended while no view was open. */
    void attachLoopExports();
    void reportLoopExport (bool ok, const juce::File& file, const juce::String& failure);
    void setExporting (bool running);

    const ViewContext& ctx;
    std::function<void (ViewOverlay&)> showOverlay;
    FileChooserFunction fileChooser;
    std::unique_ptr<juce::FileChooser> openChooser;   // the stand-alone's
    std::unique_ptr<FileChooserOverlay> chooserCard;   // the plug-in's
    std::function<void()> exportFinished;
    bool exportBusy = false;
    std::unique_ptr<loop_export::LoopExportRunner> ownLoopExports; // only for a host without a runner
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);   // for answers that come after the view went

    JUCE_DECLARE_NON_COPYABLE (DocumentCommands)
};

} // namespace zem::tovens
