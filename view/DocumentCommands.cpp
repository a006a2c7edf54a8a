/*
 * Runs the view's save, load and export commands: each asks for a file, calls the documents layer
 * or the export runner on the answer, and reports what came back. File questions end in
 * requestFile, which picks one of three choosers and drops an answer that comes after this object
 * has gone. Model reads and writes happen inside a RingModelEdit. Loading a kit takes a further
 * step, a card whose choices start the load. Exports share exportBusy, which is raised when one
 * starts and lowered before its outcome goes through reportLoopExport.
 */
#include "view/DocumentCommands.h"

#include "documents/DocumentFiles.h"
#include "documents/KitDocument.h"
#include "documents/LoopExportDriver.h"
#include "documents/ProjectDocument.h"
#include "documents/RhythmFile.h"
#include "documents/RingPresetDocument.h"
#include "documents/ViewServices.h"
#include "engine/RingModel.h"
#include "view/FileChooserOverlay.h"

#include <iostream>
#include <utility>

namespace zem::tovens
{
namespace
{
    constexpr int exportBarLimit = 64; // longest export in bars; a longer cycle is proposed at this length

    // Written without the dot, because chooseSaveFile puts "*." in front to form the chooser's
    // pattern.
    constexpr const char* projectExtension = "zdrums";
    constexpr const char* kitExtension = "zkit";
    constexpr const char* ringsPresetExtension = "zrings";

} // namespace

// The context is kept by reference, so it must outlive this object. The callbacks below capture
// this; the cards and overlays that hold them are members and go with it.
DocumentCommands::DocumentCommands (const ViewContext& context, std::function<void (ViewOverlay&)> show)
    : ctx (context), showOverlay (std::move (show))
{
    exportOverlay.onBackdropClick = [this] { hideLoopExportCard(); };
    exportOverlay.onEscape = [this] { hideLoopExportCard(); };
    exportCard.onCancel = [this] { hideLoopExportCard(); };
    // The overlay takes the card's size from getIdealHeight, so a new ideal height shows only
    // after another layout.
    exportCard.onIdealHeightChanged = [this] { exportOverlay.resized(); };
    exportCard.onExport = [this] (const LoopExportOptions& options)
    {
        // Kept before the file is chosen, so the card opens with these choices next time even if
        // the chooser is then cancelled.
        exportOptions = options;
        hideLoopExportCard();
        chooseLoopExportFile (options);
    };

    kitLoadOverlay.onBackdropClick = [this] { cancelKitLoad(); };
    kitLoadOverlay.onEscape = [this] { cancelKitLoad(); };
    kitLoadCard.onCancel = [this] { cancelKitLoad(); };
    kitLoadCard.onLoad = [this] (const zem::ui::KitLoadCard::Options& options) { loadPendingKit (options); };

    // Done last, when the cards are wired, since it may find an export already running or a
    // finished one still to be told.
    attachLoopExports();
}

// The flag goes down before any member is destroyed, so a chooser, menu or posted message that
// answers from here on finds it false. The runner's listener captures a plain this and has no such
// check, so it must be removed here.
DocumentCommands::~DocumentCommands()
{
    *alive = false;
    loopExports().setListener ({}); // the export goes on without this view
}

//==============================================================================
// Files

void DocumentCommands::requestFile (const FileRequest& request, std::function<void (const juce::File&)> chosen)
{
    // The answer may come after the view is gone: then it does nothing.
    auto answer = [weak = std::weak_ptr<bool> (alive), chosen = std::move (chosen)] (const juce::File& file)
    {
        // Both tests are needed: the lock fails once the flag itself is freed, and the value is
        // already false while the destructor is still running.
        if (auto live = weak.lock(); live != nullptr && *live && chosen)
            chosen (file);
    };

    // A chooser that was set takes precedence over both built-in ones, in the stand-alone as well
    // as in the plug-in.
    if (fileChooser)
    {
        fileChooser (request, std::move (answer));
        return;
    }

    const bool save = request.mode == FileRequest::Mode::save;
    if (! ctx.standalone)
    {
        // Built at the first request and kept for later ones; present lets the card put itself
        // over the view the same way the other cards do.
        if (chooserCard == nullptr)
        {
            chooserCard = std::make_unique<FileChooserOverlay>();
            chooserCard->present = showOverlay;
        }
        chooserCard->show ({ save ? FileChooserOverlay::Mode::saveFile : FileChooserOverlay::Mode::openFile,
                             request.title, request.start, request.pattern },
                           std::move (answer));
        return;
    }

    // Held in a member because launchAsync returns at once and the dialog closes if its
    // FileChooser is destroyed. A new request replaces the previous chooser.
    openChooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.pattern);
    const int chooserFlags = juce::FileBrowserComponent::canSelectFiles
                             | (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                     : juce::FileBrowserComponent::openMode);
    openChooser->launchAsync (chooserFlags, [answer = std::move (answer)] (const juce::FileChooser& chooser)
    {
        // A cancelled dialog gives an empty File here, which is the sign for "no file" that
        // callers of requestFile test for.
        answer (chooser.getResult());
    });
}

// Exactly one of chosen and cancelled runs for an answer, and neither runs if the view has gone by
// then.
void DocumentCommands::chooseSaveFile (const juce::String& title, const juce::String& extension,
                                       std::function<void (const juce::File&)> chosen, std::function<void()> cancelled)
{
    requestFile ({ FileRequest::Mode::save, title, ctx.state.workspaceFolder, "*." + extension },
                 [extension, chosen = std::move (chosen), cancelled = std::move (cancelled)] (const juce::File& file)
                 {
                     if (file == juce::File())
                     {
                         if (cancelled)
                             cancelled();
                         return;
                     }
                     // The extension test ignores case, so "Kit.ZKIT" stays as typed. Another
                     // extension is replaced and a missing one added: "beat.txt" and "beat" both
                     // become "beat.zkit" for a kit.
                     chosen (file.hasFileExtension (extension) ? file : file.withFileExtension (extension));
                 });
}

void DocumentCommands::chooseOpenFile (const juce::String& title, const juce::String& pattern,
                                       std::function<void (const juce::File&)> chosen)
{
    // Only opening widens the pattern to other letter cases, since it has to list files that
    // already exist. A cancelled chooser is dropped without a word.
    requestFile ({ FileRequest::Mode::open, title, ctx.state.workspaceFolder, anyCasePattern (pattern) },
                 [chosen = std::move (chosen)] (const juce::File& file)
                 {
                     if (file != juce::File())
                         chosen (file);
                 });
}

// For "*.zkit" the forms are the pattern itself, its lower case (a duplicate, so skipped),
// "*.ZKIT", and "*." + "Z" + "kit". The result is "*.zkit;*.ZKIT;*.Zkit". Several patterns parted
// by semicolons are each widened in turn.
juce::String DocumentCommands::anyCasePattern (const juce::String& pattern)
{
    // The choosers match their patterns letter for letter where file names
    // are: "*.zkit" also lists "Kit.ZKIT" and "kit.Zkit".
    juce::StringArray patterns;
    patterns.addTokens (pattern, ";", {});
    juce::StringArray out;
    for (const auto& p : patterns)
        for (const auto& form : { p, p.toLowerCase(), p.toUpperCase(),
                                  p.upToLastOccurrenceOf (".", true, false)
                                      + p.fromLastOccurrenceOf (".", false, false).substring (0, 1).toUpperCase()
                                      + p.fromLastOccurrenceOf (".", false, false).substring (1).toLowerCase() })
            out.addIfNotAlreadyThere (form);
    return out.joinIntoString (";");
}

juce::String DocumentCommands::listOfLines (const juce::StringArray& lines, int most)
{
    juce::StringArray shown;
    for (int i = 0; i < std::min (lines.size(), most); ++i)
        shown.add (lines[i]);
    // With 10 lines and a limit of 8, the first 8 are shown and then "... and 2 more". With
    // exactly 8 there is no extra line.
    if (lines.size() > most)
        shown.add ("... and " + juce::String (lines.size() - most) + " more");
    return shown.joinIntoString ("\n");
}

juce::var DocumentCommands::readJsonFile (const juce::File& file)
{
    // The namespace must be spelled out: inside this class the plain name finds the member itself
    // and not the documents layer's function.
    auto read = zem::tovens::readJsonFile (file);
    return read.error.isEmpty() ? read.value : juce::var();
}

void DocumentCommands::showSkippedSamples (const juce::StringArray& lines)
{
    ctx.actions.showFailure ("Some Samples Were Not Loaded", listOfLines (lines));
}

//==============================================================================
// Projects and rhythms

void DocumentCommands::showSaveProjectMenu()
{
    juce::PopupMenu menu;
    // The menu may be answered after this object is destroyed. Each item therefore tests its own
    // weak copy before it touches the captured this.
    const std::weak_ptr<bool> weak = alive;
    menu.addItem ("Save Project (everything)", [this, weak] { if (auto live = weak.lock(); live && *live) saveProject(); });
    menu.addItem ("Save Rhythm Only", [this, weak] { if (auto live = weak.lock(); live && *live) saveRhythm(); });
    menu.showMenuAsync (juce::PopupMenu::Options());
}

void DocumentCommands::showLoadProjectMenu()
{
    juce::PopupMenu menu;
    const std::weak_ptr<bool> weak = alive;
    menu.addItem ("Load Project", [this, weak] { if (auto live = weak.lock(); live && *live) loadProject(); });
    menu.addItem ("Load Rhythm", [this, weak] { if (auto live = weak.lock(); live && *live) loadRhythmFile(); });
    menu.showMenuAsync (juce::PopupMenu::Options());
}

// The callback gets true only after a successful write, and false after a failed write or a
// cancelled chooser. If the view goes while the chooser is open, it is not called at all.
void DocumentCommands::saveProject (std::function<void (bool saved)> done)
{
    chooseSaveFile ("Save project", projectExtension, [this, done] (const juce::File& file)
    {
        // The lambda is called on the spot so that the RingModelEdit ends with the write. The
        // failure message, the announcement and the caller's callback then run outside it.
        const auto written = [&]
        {
            const RingModelEdit edit (ctx.host);
            return saveProjectFile (ctx.documents(), file);
        }();
        if (written.failed())
            ctx.actions.showFailure ("Project Not Saved", written.getErrorMessage());
        else
            projectSavedOrLoaded();
        ctx.announce (ViewChange::status);
        if (done)
            done (written.wasOk());
    },
    [done] { if (done) done (false); });
}

void DocumentCommands::projectSavedOrLoaded()
{
    if (onProjectSavedOrLoaded)
        onProjectSavedOrLoaded();
}

void DocumentCommands::saveRhythm()
{
    // The extension constant's first character is dropped, because chooseSaveFile adds the dot
    // itself.
    chooseSaveFile ("Save rhythm", juce::String (rhythmFileExtension).substring (1), [this] (const juce::File& file)
    {
        const auto written = [&]
        {
            const RingModelEdit edit (ctx.host);
            return saveRhythmFile (file.getFullPathName().toStdString(), ctx.ringModel);
        }();
        // The rhythm functions report in std::string, so the text is converted as UTF-8; a plain
        // juce::String constructor would not keep characters beyond ASCII.
        if (! written.ok)
            ctx.actions.showFailure ("Rhythm Not Saved", juce::String::fromUTF8 (written.error.c_str()));
        ctx.announce (ViewChange::status);
    });
}

void DocumentCommands::loadProject()
{
    chooseOpenFile ("Load project", "*.zdrums", [this] (const juce::File& file)
    {
        const auto loaded = [&]
        {
            const RingModelEdit edit (ctx.host);
            return loadProjectFile (ctx.documents(), file);
        }();
        if (! loaded.ok)
        {
            ctx.actions.showFailure ("Project Not Loaded", loaded.error);
            return;
        }
        // Skipped samples do not make a load fail: the state counts as the file's first, and the
        // warnings are shown afterwards. A failed load has returned above and never gets here.
        projectSavedOrLoaded();
        if (! loaded.warnings.isEmpty())
            showSkippedSamples (loaded.warnings);
    });
}

void DocumentCommands::loadRhythmFile()
{
    chooseOpenFile ("Load rhythm", "*.zrythm", [this] (const juce::File& file)
    {
        // The reader leaves the model untouched when the file is not a rhythm.
        const RingModelEdit edit (ctx.host);
        const auto read = zem::tovens::loadRhythmFile (file.getFullPathName().toStdString(), ctx.ringModel);
        if (! read.ok)
        {
            // The reader has no separate error text, so its first warning serves as the reason,
            // with a fixed sentence when there is none.
            ctx.actions.showFailure ("Rhythm Not Loaded",
                                     read.warnings.empty() ? juce::String ("The file is not a rhythm.")
                                                           : juce::String::fromUTF8 (read.warnings.front().c_str()));
            return;
        }
        // The reader fills only the ring model it is given, so the controls are brought in line
        // with it before the view is told.
        zem::tovens::refreshRingControls (ctx.documents());
        ctx.announce (ViewChange::status);
    });
}

//==============================================================================
// Ring presets and kits

void DocumentCommands::saveRingsPreset()
{
    chooseSaveFile ("Save rings preset", ringsPresetExtension, [this] (const juce::File& file)
    {
        const RingModelEdit edit (ctx.host);
        if (const auto written = saveRingsPresetFile (ctx.documents(), file); written.failed())
            ctx.actions.showFailure ("Rings Preset Not Saved", written.getErrorMessage());
        ctx.announce (ViewChange::status);
    });
}

void DocumentCommands::loadRingsPreset()
{
    chooseOpenFile ("Load rings preset", "*.zrings", [this] (const juce::File& file)
    {
        const auto loaded = [&]
        {
            const RingModelEdit edit (ctx.host);
            return loadRingsPresetFile (ctx.documents(), file);
        }();
        if (loaded.failed())
            ctx.actions.showFailure ("Rings Preset Not Loaded", loaded.getErrorMessage());
    });
}

void DocumentCommands::saveKit()
{
    chooseSaveFile ("Save kit", kitExtension, [this] (const juce::File& file)
    {
        // A successful save lists the kits again.
        const RingModelEdit edit (ctx.host);
        if (const auto written = saveKitFile (ctx.documents(), file); written.failed())
            ctx.actions.showFailure ("Kit Not Saved", written.getErrorMessage());
        ctx.announce (ViewChange::status);
    });
}

void DocumentCommands::loadKit()
{
    // Nothing is loaded yet: the path goes to the load card, and loadPendingKit does the work once
    // the user confirms there.
    chooseOpenFile ("Load kit", "*.zkit", [this] (const juce::File& file) { openKitLoadCard (file.getFullPathName()); });
}

// The path waits in pendingKitPath until the card is answered; opening the card for another kit
// replaces it.
void DocumentCommands::openKitLoadCard (const juce::String& path)
{
    pendingKitPath = path;
    kitLoadCard.setKitName (juce::File (path).getFileNameWithoutExtension());
    // The choices start from these values each time, unlike the export card's, which are
    // remembered.
    kitLoadCard.setOptions ({ false, true });
    showOverlay (kitLoadOverlay);
    // Must follow showOverlay, as a component can take the keyboard focus only while it is
    // showing.
    kitLoadCard.grabKeyboardFocus();
}

// The selection is announced although no kit was loaded, so that whatever shows it can return to
// the kit in force. The pending path stays until the next openKitLoadCard overwrites it.
void DocumentCommands::cancelKitLoad()
{
    kitLoadOverlay.setVisible (false);
    ctx.announce (ViewChange::kitSelection);
}

void DocumentCommands::loadPendingKit (const zem::ui::KitLoadCard::Options& options)
{
    kitLoadOverlay.setVisible (false);

    const juce::File file (pendingKitPath);
    const auto loaded = [&]
    {
        const RingModelEdit edit (ctx.host);
        // Which parts are replaced follows the card's options, but KitFx::keep is passed whatever
        // was chosen there.
        return loadKitFile (ctx.documents(), file, options, KitFx::keep);
    }();

    if (! loaded.ok)
    {
        // A failed load is treated like a cancelled one: the selection is announced again, and
        // then the reason is shown.
        ctx.announce (ViewChange::kitSelection);
        ctx.actions.showFailure ("Kit Not Loaded", loaded.error);
        return;
    }

    ctx.announce (ViewChange::kitSelection); // the kit just loaded

    if (! loaded.warnings.isEmpty())
        showSkippedSamples (loaded.warnings);
}

//==============================================================================
// Loop export

void DocumentCommands::showLoopExportCard()
{
    if (exportBusy)
        return;

    exportCard.setAudioMode (true);
    {
        const RingModelEdit edit (ctx.host);
        exportCard.setCycle (loop_export::loopCycleBars (ctx.ringModel), exportBarLimit, exportBarLimit);
    }
    // A cycle too long to export whole: the card's proposal stands in for "the whole cycle".
    auto options = exportOptions;
    // Zero bars stands for the whole cycle. If the card proposes 64 and the kept choice is 0, the
    // card opens at 64; a kept choice of 8 stays 8. Only the local copy changes, so exportOptions
    // still holds 0 until the user exports.
    if (const auto proposed = exportCard.getOptions().bars; proposed > 0 && options.bars == 0)
        options.bars = proposed;
    exportCard.setOptions (options);

    showOverlay (exportOverlay);
    exportCard.grabKeyboardFocus();
}

void DocumentCommands::hideLoopExportCard()
{
    exportOverlay.setVisible (false);
}

// The options are captured by value, because the chooser answers long after the caller's reference
// has ended. This bypasses chooseSaveFile since it proposes a full file name, in the last export's
// folder, where that one starts in the workspace folder.
void DocumentCommands::chooseLoopExportFile (const LoopExportOptions& options)
{
    const auto start = loop_export::exportStartFolder (lastExportFolder)
                           .getChildFile (loop_export::defaultExportFileName (ctx.ringModel.bpm));

    requestFile ({ FileRequest::Mode::save, "Export Audio Loop", start, "*.wav" },
                 [this, options] (const juce::File& chosen)
                 {
                     if (chosen == juce::File())
                         return;
                     const auto file = loop_export::withWavExtension (chosen);
                     // Remembered as soon as a file is chosen, whether or not the export then
                     // starts.
                     lastExportFolder = file.getParentDirectory();
                     if (! startLoopExport (file, options))
                         ctx.actions.showFailure ("Export Failed", "Another export is still running.");
                 });
}

// The host is asked on each call. Without a runner there, the first call creates one that belongs
// to this object and lives no longer than it does; later calls return the same one.
loop_export::LoopExportRunner& DocumentCommands::loopExports()
{
    if (auto* hosts = ctx.host.getLoopExports())
        return *hosts;
    if (ownLoopExports == nullptr)
        ownLoopExports = std::make_unique<loop_export::LoopExportRunner>();
    return *ownLoopExports;
}

void DocumentCommands::attachLoopExports()
{
    // The host runs the export: one started by an earlier view may still run,
    // or have ended while no view was open.
    auto& runner = loopExports();
    runner.setListener ([this] (const loop_export::LoopExportResult& result)
    {
        // Lowered before the report, so code called from there already reads isExporting() as
        // false. A cancelled export passes an empty failure text, which reportLoopExport takes as
        // nothing to show.
        exportBusy = false;
        reportLoopExport (result.ok, result.wavFile,
                          result.cancelled ? juce::String() : loop_export::exportFailureMessage (result));
    });
    exportBusy = runner.isRunning();

    // Taking the result also uses it up, so it is told once; a cancelled one is taken and dropped.
    // The message is posted because this runs inside the constructor, and it carries its own copy
    // of the result.
    if (const auto missed = runner.takeUnseenResult(); missed && ! missed->cancelled)
        juce::MessageManager::callAsync ([this, weak = std::weak_ptr<bool> (alive), result = *missed]
        {
            // Told once the view is up.
            if (auto live = weak.lock(); live == nullptr || ! *live)
                return;
            if (result.ok)
                ctx.actions.dialogs()->showInformation ("Export Audio Loop", loop_export::exportReportLine (true, result.wavFile).trim());
            else
                ctx.actions.showFailure ("Export Failed", loop_export::exportFailureMessage (result));
        });
}

bool DocumentCommands::startLoopExport (const juce::File& file, const LoopExportOptions& options)
{
    if (exportBusy || ctx.engine == nullptr)
        return false;

    // The model is copied before the render's thread starts.
    const RingModelEdit edit (ctx.host);
    if (! loopExports().start (ctx.ringModel, *ctx.engine, file, options))
        return false;
    // Raised only after the runner has accepted the job, so a refused start leaves the flag and
    // the view as they were.
    setExporting (true);
    return true;
}

// The two early failures return without going through reportLoopExport, so a waiting
// exportFinished is not used up. exportLoopForCommandLine relies on this to tell whether a line
// was printed.
juce::Result DocumentCommands::exportLoop (const juce::File& file, const LoopExportOptions& options)
{
    if (exportBusy)
        return juce::Result::fail ("Export failed: another export is still running");
    if (ctx.engine == nullptr)
        return juce::Result::fail ("Export failed: no sound engine");

    setExporting (true);
    const auto result = [&]
    {
        const RingModelEdit edit (ctx.host); // copied here, not held while the render runs
        return loopExports().exportAndWait (ctx.ringModel, *ctx.engine, file, options);
    }();
    // Set directly and not through setExporting, because the report that follows decides whether
    // the view is told or a line printed.
    exportBusy = false;

    const auto failure = result.ok ? juce::String() : loop_export::exportFailureMessage (result);
    reportLoopExport (result.ok, result.wavFile, failure);
    return result.ok ? juce::Result::ok() : juce::Result::fail (failure);
}

void DocumentCommands::exportLoopForCommandLine (const juce::File& file, std::function<void (bool succeeded)> onFinished)
{
    // The export prints its result line just before it calls this back; an
    // export that cannot even start (another one runs) does not, so that
    // line is printed here.
    bool reported = false;
    // The lambda refers to a local variable. That holds because exportLoop waits for the render
    // and reports before it returns.
    exportFinished = [&reported] { reported = true; };
    const auto result = exportLoop (file, exportOptions);
    if (! reported)
    {
        // The callback was not used, so it must be removed: left in place, a later export would
        // call it after the local it refers to is gone.
        exportFinished = nullptr;
        std::cout << "Export failed: " << file.getFullPathName() << std::endl;
    }
    if (onFinished)
        onFinished (result.wasOk());
}

void DocumentCommands::setExporting (bool running)
{
    // Set before the announcement, so a listener that asks isExporting() gets the new value.
    exportBusy = running;
    ctx.announce (ViewChange::exportState);
}

void DocumentCommands::reportLoopExport (bool ok, const juce::File& file, const juce::String& failure)
{
    // A waiting one-shot call means the outcome goes to standard output, with no dialog and no
    // announcement.
    if (exportFinished)
    {
        std::cout << loop_export::exportReportLine (ok, file) << std::flush;
        // Emptied before it is called, so it runs once and may itself set a new one for the next
        // export without having that cleared here.
        auto finished = std::exchange (exportFinished, nullptr);
        finished();
        return;
    }

    ctx.announce (ViewChange::exportState);
    // Success shows no dialog here, and neither does a failure without text, which is how a
    // cancelled export arrives from the listener.
    if (! ok && failure.isNotEmpty())
        ctx.actions.showFailure ("Export Failed", failure);
}

} // namespace zem::tovens
