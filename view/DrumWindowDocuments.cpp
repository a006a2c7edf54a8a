// The document commands of the main view: projects, rhythms, kits and ring
// presets through file choosers and menus, the kit box with its load card,
// and the loop-export card and the export itself.
//
// The documents layer does the reading and writing (a save goes to a
// temporary file that replaces the target only when complete); this file
// only asks for files, calls it and shows what failed. Choosers are
// asynchronous and go through `fileChooser` when one is set, so tests answer
// them without a dialog. Message thread only; the export renders on a thread
// of its own, which the host owns (LoopExportRunner), so that it outlives the
// view.

#include "view/DrumWindowParts.h"

#include "documents/DocumentFiles.h"
#include "documents/KitDocument.h"
#include "documents/ProjectDocument.h"
#include "documents/RhythmFile.h"
#include "documents/RingPresetDocument.h"
#include "documents/ViewServices.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace zem::tovens
{
namespace
{
    constexpr int exportBarLimit = 64;      // longest cycle exported whole
    constexpr int exportPreferredBars = 16; // proposed for longer cycles

    constexpr const char* projectExtension = "zdrums";
    constexpr const char* kitExtension = "zkit";
    constexpr const char* ringsPresetExtension = "zrings";

    juce::String listOf (const juce::StringArray& lines, int most = 8)
    {
        juce::StringArray shown;
        for (int i = 0; i < std::min (lines.size(), most); ++i)
            shown.add (lines[i]);
        if (lines.size() > most)
            shown.add ("... and " + juce::String (lines.size() - most) + " more");
        return shown.joinIntoString ("\n");
    }
} // namespace

//==============================================================================
// The documents' hooks that need more than one call

DrumWindow::Documents::~Documents() = default;

void DrumWindow::Documents::refreshRingControls()
{
    // The window's refresh may publish through refreshRingControls (DocumentView&),
    // which calls this hook again.
    if (refreshingRings)
        return;
    const juce::ScopedValueSetter<bool> guard (refreshingRings, true);
    window.refreshRingControls();
}

//==============================================================================
// Seams

void DrumWindow::setFileChooser (FileChooserFunction chooser) { fileChooser = std::move (chooser); }
void DrumWindow::setMessageFunction (MessageFunction show) { messageFunction = std::move (show); }
void DrumWindow::setExportFinished (std::function<void()> finished) { exportFinished = std::move (finished); }

void DrumWindow::requestFile (const FileRequest& request, std::function<void (const juce::File&)> chosen)
{
    // The answer may come after the view is gone: then it does nothing.
    auto answer = [safe = juce::Component::SafePointer<DrumWindow> (this), chosen = std::move (chosen)] (const juce::File& file)
    {
        if (safe != nullptr && chosen)
            chosen (file);
    };

    if (fileChooser)
    {
        fileChooser (request, std::move (answer));
        return;
    }

    const bool save = request.mode == FileRequest::Mode::save;
    exportChooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.pattern);
    const int chooserFlags = juce::FileBrowserComponent::canSelectFiles
                             | (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                     : juce::FileBrowserComponent::openMode);
    exportChooser->launchAsync (chooserFlags, [answer = std::move (answer)] (const juce::FileChooser& chooser)
    {
        answer (chooser.getResult());
    });
}

void DrumWindow::chooseSaveFile (const juce::String& title, const juce::String& extension,
                                 std::function<void (const juce::File&)> chosen)
{
    requestFile ({ FileRequest::Mode::save, title, workspaceFolder, "*." + extension },
                 [extension, chosen = std::move (chosen)] (const juce::File& file)
                 {
                     if (file == juce::File())
                         return;
                     chosen (file.hasFileExtension (extension) ? file : file.withFileExtension (extension));
                 });
}

void DrumWindow::chooseOpenFile (const juce::String& title, const juce::String& pattern,
                                 std::function<void (const juce::File&)> chosen)
{
    requestFile ({ FileRequest::Mode::open, title, workspaceFolder, anyCasePattern (pattern) },
                 [chosen = std::move (chosen)] (const juce::File& file)
                 {
                     if (file != juce::File())
                         chosen (file);
                 });
}

juce::String DrumWindow::anyCasePattern (const juce::String& pattern)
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

void DrumWindow::showFailure (const juce::String& title, const juce::String& message)
{
    if (messageFunction)
        messageFunction (title, message);
    else if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr) // none in a headless host
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void DrumWindow::showSkippedSamples (const juce::StringArray& lines)
{
    if (! messageFunction && ! context.standalone && dialogsShared != nullptr)
        dialogsShared->showInformation ("Some Samples Were Not Loaded", listOf (lines));
    else
        showFailure ("Some Samples Were Not Loaded", listOf (lines));
}

juce::var DrumWindow::readJsonFile (const juce::File& file)
{
    auto read = zem::tovens::readJsonFile (file);
    return read.error.isEmpty() ? read.value : juce::var();
}

//==============================================================================
// Header commands: projects and rhythms

void DrumWindow::bindDocumentControls()
{
    saveProjectButton.setTooltip ("Save the whole project, or just the rhythm");
    loadProjectButton.setTooltip ("Load a project or a rhythm");
    exportLoopButton.setTooltip ("Save the loop played 3 times with its tail as a WAV, plus its MIDI file");

    saveProjectButton.onClick = [this] { showSaveProjectMenu(); };
    loadProjectButton.onClick = [this] { showLoadProjectMenu(); };
    exportLoopButton.onClick = [this] { showLoopExportCard(); };

    // The ring preset row is built with the ring controls; its files are ours.
    ringsPresetSave.setTooltip ("Save the current ring patterns as a preset");
    ringsPresetLoad.setTooltip ("Load a saved ring-pattern preset");
    ringsPresetSave.onClick = [this] { saveRingsPreset(); };
    ringsPresetLoad.onClick = [this] { loadRingsPreset(); };

    attachLoopExports();
}

void DrumWindow::showSaveProjectMenu()
{
    const juce::Component::SafePointer<DrumWindow> safe (this);
    juce::PopupMenu menu;
    menu.addItem ("Save Project (everything)", [safe] { if (safe != nullptr) safe->saveProject(); });
    menu.addItem ("Save Rhythm Only", [safe] { if (safe != nullptr) safe->saveRhythm(); });
    menu.showMenuAsync (juce::PopupMenu::Options());
}

void DrumWindow::showLoadProjectMenu()
{
    const juce::Component::SafePointer<DrumWindow> safe (this);
    juce::PopupMenu menu;
    menu.addItem ("Load Project", [safe] { if (safe != nullptr) safe->loadProject(); });
    menu.addItem ("Load Rhythm", [safe] { if (safe != nullptr) safe->loadRhythmFile(); });
    menu.showMenuAsync (juce::PopupMenu::Options());
}

void DrumWindow::saveProject()
{
    chooseSaveFile ("Save project", projectExtension, [this] (const juce::File& file)
    {
        const RingModelEdit edit (host);
        if (const auto written = saveProjectFile (docs(), file); written.failed())
            showFailure ("Project Not Saved", written.getErrorMessage());
        updateStatusLine();
    });
}

void DrumWindow::saveRhythm()
{
    chooseSaveFile ("Save rhythm", juce::String (rhythmFileExtension).substring (1), [this] (const juce::File& file)
    {
        const auto written = [&]
        {
            const RingModelEdit edit (host);
            return saveRhythmFile (file.getFullPathName().toStdString(), *ringModel);
        }();
        if (! written.ok)
            showFailure ("Rhythm Not Saved", juce::String::fromUTF8 (written.error.c_str()));
        updateStatusLine();
    });
}

void DrumWindow::loadProject()
{
    chooseOpenFile ("Load project", "*.zdrums", [this] (const juce::File& file)
    {
        const auto loaded = [&]
        {
            const RingModelEdit edit (host);
            return loadProjectFile (docs(), file);
        }();
        if (! loaded.ok)
            showFailure ("Project Not Loaded", loaded.error);
        else if (! loaded.warnings.isEmpty())
            showSkippedSamples (loaded.warnings);
    });
}

void DrumWindow::loadRhythmFile()
{
    chooseOpenFile ("Load rhythm", "*.zrythm", [this] (const juce::File& file)
    {
        // The reader leaves the model untouched when the file is not a rhythm.
        const RingModelEdit edit (host);
        const auto read = zem::tovens::loadRhythmFile (file.getFullPathName().toStdString(), *ringModel);
        if (! read.ok)
        {
            showFailure ("Rhythm Not Loaded",
                         read.warnings.empty() ? juce::String ("The file is not a rhythm.")
                                               : juce::String::fromUTF8 (read.warnings.front().c_str()));
            return;
        }
        zem::tovens::refreshRingControls (docs());
        updateStatusLine();
    });
}

//==============================================================================
// Ring preset files

void DrumWindow::refreshRingsPresetFiles()
{
    zem::tovens::refreshRingsPresetFiles (docs());
}

void DrumWindow::showRingsPresetBox (const juce::StringArray& presetNames, int selectedId)
{
    static const char* const builtIns[] { "All 8", "All 16", "Doubles", "Triple", "All Primes" };

    ringsPresetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < 5; ++i)
        ringsPresetBox.addItem (builtIns[i], i + 1);
    for (int i = 0; i < presetNames.size(); ++i)
        ringsPresetBox.addItem (presetNames[i], firstRingPresetFileId + i);
    ringsPresetBox.setSelectedId (selectedId, juce::dontSendNotification);
}

void DrumWindow::saveRingsPreset()
{
    chooseSaveFile ("Save rings preset", ringsPresetExtension, [this] (const juce::File& file)
    {
        const RingModelEdit edit (host);
        if (const auto written = saveRingsPresetFile (docs(), file); written.failed())
            showFailure ("Rings Preset Not Saved", written.getErrorMessage());
        updateStatusLine();
    });
}

void DrumWindow::loadRingsPreset()
{
    chooseOpenFile ("Load rings preset", "*.zrings", [this] (const juce::File& file)
    {
        const auto loaded = [&]
        {
            const RingModelEdit edit (host);
            return loadRingsPresetFile (docs(), file);
        }();
        if (loaded.failed())
            showFailure ("Rings Preset Not Loaded", loaded.getErrorMessage());
    });
}

//==============================================================================
// Kits

void DrumWindow::bindKitControls()
{
    kitSave.setTooltip ("Save the 16-pad kit setup");
    kitLoad.setTooltip ("Load a 16-pad kit setup");
    kitPrev.setTooltip ("Previous kit preset");
    kitNext.setTooltip ("Next kit preset");
    kitBox.setTooltip ("Kit preset");

    kitSave.onClick = [this] { saveKit(); };
    kitLoad.onClick = [this] { loadKit(); };
    kitPrev.onClick = [this] { stepKit (-1); };
    kitNext.onClick = [this] { stepKit (1); };
    kitBox.onChange = [this]
    {
        const int index = kitBox.getSelectedItemIndex();
        if (index >= 0 && index < kitFiles.size())
            openKitLoadCard (kitFiles.getReference (index).getFullPathName());
    };
}

void DrumWindow::refreshKitList()
{
    zem::tovens::refreshKitList (docs());
}

void DrumWindow::showKitBox (const juce::StringArray& names, int selectedId)
{
    kitBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        kitBox.addItem (names[i], i + 1);
    kitBox.setSelectedId (selectedId, juce::dontSendNotification);

    // Picking the entry already shown changes nothing, so the box sends no
    // change; the item's own action opens the card for the loaded kit again.
    // (While no card is open the box always shows the current kit.)
    for (juce::PopupMenu::MenuItemIterator it (*kitBox.getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        item.action = [safe = juce::Component::SafePointer<DrumWindow> (this), id = item.itemID]
        {
            if (safe != nullptr && id == safe->currentKitIndex && id >= 1 && id <= safe->kitFiles.size())
                safe->openKitLoadCard (safe->kitFiles.getReference (id - 1).getFullPathName());
        };
    }
}

void DrumWindow::saveKit()
{
    chooseSaveFile ("Save kit", kitExtension, [this] (const juce::File& file)
    {
        // A successful save lists the kits again.
        const RingModelEdit edit (host);
        if (const auto written = saveKitFile (docs(), file); written.failed())
            showFailure ("Kit Not Saved", written.getErrorMessage());
        updateStatusLine();
    });
}

void DrumWindow::loadKit()
{
    chooseOpenFile ("Load kit", "*.zkit", [this] (const juce::File& file) { openKitLoadCard (file.getFullPathName()); });
}

void DrumWindow::stepKit (int delta)
{
    const int n = kitFiles.size();
    if (n == 0)
        return;

    const int i = kitBox.getSelectedItemIndex();
    const int next = delta > 0 ? (i + 1) % n : (std::max (i, 0) - 1 + n) % n;
    kitBox.setSelectedItemIndex (next, juce::dontSendNotification);
    // Stepping onto the kit already shown opens it again too.
    openKitLoadCard (kitFiles.getReference (next).getFullPathName());
}

void DrumWindow::openKitLoadCard (const juce::String& path)
{
    pendingKitPath = path;
    kitLoadCard.setKitName (juce::File (path).getFileNameWithoutExtension());
    kitLoadCard.setOptions ({ false, true });

    if (kitLoadBackdrop == nullptr)
    {
        kitLoadBackdrop = std::make_unique<ExportBackdrop> ([this] { cancelKitLoad(); });
        kitLoadBackdrop->addAndMakeVisible (kitLoadCard);
        kitLoadCard.onCancel = [this] { cancelKitLoad(); };
        kitLoadCard.onLoad = [this] (const zem::ui::KitLoadCard::Options& options) { loadPendingKit (options); };
        addChildComponent (*kitLoadBackdrop);
    }

    centreKitLoadCard();
    kitLoadBackdrop->setVisible (true);
    kitLoadBackdrop->toFront (false);
    kitLoadCard.grabKeyboardFocus();
}

void DrumWindow::cancelKitLoad()
{
    if (kitLoadBackdrop != nullptr)
        kitLoadBackdrop->setVisible (false);
    kitBox.setSelectedId (currentKitIndex, juce::dontSendNotification);
}

void DrumWindow::loadPendingKit (const zem::ui::KitLoadCard::Options& options)
{
    if (kitLoadBackdrop != nullptr)
        kitLoadBackdrop->setVisible (false);

    const juce::File file (pendingKitPath);
    const auto loaded = [&]
    {
        const RingModelEdit edit (host);
        return loadKitFile (docs(), file, options, KitFx::keep);
    }();

    if (! loaded.ok)
    {
        kitBox.setSelectedId (currentKitIndex, juce::dontSendNotification);
        showFailure ("Kit Not Loaded", loaded.error);
        return;
    }

    currentKitIndex = kitFiles.indexOf (file) + 1;
    kitBox.setSelectedId (currentKitIndex, juce::dontSendNotification);

    if (! loaded.warnings.isEmpty())
        showSkippedSamples (loaded.warnings);
}

//==============================================================================
// Loop export

void DrumWindow::showLoopExportCard()
{
    if (exportBusy)
        return;

    exportCard.setAudioMode (true);
    {
        const RingModelEdit edit (host);
        exportCard.setCycle (loop_export::loopCycleBars (*ringModel), exportBarLimit, exportPreferredBars);
    }
    // A cycle too long to export whole: the card's proposal stands in for "the whole cycle".
    auto options = exportOptions;
    if (const auto proposed = exportCard.getOptions().bars; proposed > 0 && options.bars == 0)
        options.bars = proposed;
    exportCard.setOptions (options);

    if (exportBackdrop == nullptr)
    {
        exportBackdrop = std::make_unique<ExportBackdrop> ([this] { hideLoopExportCard(); });
        exportBackdrop->addAndMakeVisible (exportCard);
        exportCard.onCancel = [this] { hideLoopExportCard(); };
        exportCard.onExport = [this] (const LoopExportOptions& options)
        {
            exportOptions = options;
            hideLoopExportCard();
            chooseLoopExportFile (options);
        };
        addChildComponent (*exportBackdrop);
    }

    centreExportCard();
    exportBackdrop->setVisible (true);
    exportBackdrop->toFront (false);
    exportCard.grabKeyboardFocus();
}

void DrumWindow::hideLoopExportCard()
{
    if (exportBackdrop != nullptr)
        exportBackdrop->setVisible (false);
}

void DrumWindow::chooseLoopExportFile (const LoopExportOptions& options)
{
    const auto start = loop_export::exportStartFolder (lastExportFolder)
                           .getChildFile (loop_export::defaultExportFileName (ringModel->bpm));

    requestFile ({ FileRequest::Mode::save, "Export Audio Loop", start, "*.wav" },
                 [this, options] (const juce::File& chosen)
                 {
                     if (chosen == juce::File())
                         return;
                     const auto file = loop_export::withWavExtension (chosen);
                     lastExportFolder = file.getParentDirectory();
                     if (! startLoopExport (file, options))
                         showFailure ("Export Failed", "Another export is still running.");
                 });
}

loop_export::LoopExportRunner& DrumWindow::loopExports()
{
    if (auto* hosts = host.getLoopExports())
        return *hosts;
    if (ownLoopExports == nullptr)
        ownLoopExports = std::make_unique<loop_export::LoopExportRunner>();
    return *ownLoopExports;
}

void DrumWindow::attachLoopExports()
{
    // The host runs the export: one started by an earlier view may still run,
    // or have ended while no view was open.
    auto& runner = loopExports();
    runner.setListener ([this] (const loop_export::LoopExportResult& result)
    {
        exportBusy = false;
        reportLoopExport (result.ok, result.wavFile,
                          result.cancelled ? juce::String() : loop_export::exportFailureMessage (result));
    });
    exportBusy = runner.isRunning();
    if (exportBusy)
        showExportRunning (true);

    if (const auto missed = runner.takeUnseenResult(); missed && ! missed->cancelled)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DrumWindow> (this), result = *missed]
        {
            // Told once the view is up.
            auto* view = safe.getComponent();
            if (view == nullptr)
                return;
            if (result.ok)
                view->dialogsShared->showInformation ("Export Audio Loop", loop_export::exportReportLine (true, result.wavFile).trim());
            else
                view->showFailure ("Export Failed", loop_export::exportFailureMessage (result));
        });
}

bool DrumWindow::startLoopExport (const juce::File& file, const LoopExportOptions& options)
{
    if (exportBusy || engine == nullptr)
        return false;

    // The model is copied before the render's thread starts.
    const RingModelEdit edit (host);
    if (! loopExports().start (*ringModel, *engine, file, options))
        return false;
    exportBusy = true;
    showExportRunning (true);
    return true;
}

juce::Result DrumWindow::exportLoop (const juce::File& file, const LoopExportOptions& options)
{
    if (exportBusy)
        return juce::Result::fail ("Export failed: another export is still running");
    if (engine == nullptr)
        return juce::Result::fail ("Export failed: no sound engine");

    exportBusy = true;
    showExportRunning (true);
    const auto result = [&]
    {
        const RingModelEdit edit (host); // copied here, not held while the render runs
        return loopExports().exportAndWait (*ringModel, *engine, file, options);
    }();
    exportBusy = false;

    const auto failure = result.ok ? juce::String() : loop_export::exportFailureMessage (result);
    reportLoopExport (result.ok, result.wavFile, failure);
    return result.ok ? juce::Result::ok() : juce::Result::fail (failure);
}

void DrumWindow::showExportRunning (bool running)
{
    exportLoopButton.setButtonText (running ? "Exporting" : "Export Audio Loop");
    exportLoopButton.setEnabled (! running);
}

void DrumWindow::reportLoopExport (bool ok, const juce::File& file, const juce::String& failure)
{
    if (exportFinished)
    {
        std::cout << loop_export::exportReportLine (ok, file) << std::flush;
        auto finished = std::exchange (exportFinished, nullptr);
        finished();
        return;
    }

    showExportRunning (false);
    if (! ok && failure.isNotEmpty())
        showFailure ("Export Failed", failure);
}

} // namespace zem::tovens
