/*
 * Opens the main window's inner parts to tests and stands in for the dialogs it would show. The
 * access struct holds no state: its static functions take the window and pass on to the part that
 * owns the command or value, often returning a reference to the live object. ScriptedChooser,
 * ShownMessages and NotingDialogs fit the window's hooks for file choosers, messages and other
 * dialogs, and record what they were asked. The first two hand out lambdas that hold a pointer to
 * their object, so it must outlive the window that uses them.
 */
#pragma once

// Reaches the main view's history and document commands from the tests
// (DrumWindow declares this struct its friend), plus a chooser that answers
// from a queue instead of opening a dialog.

#include "view/DrumWindow.h"

#include "documents/DocumentView.h"
#include "documents/KitDocument.h"
#include "documents/RingPresetDocument.h"

#include <deque>
#include <optional>
#include <vector>

namespace zem::tovens
{

struct DrumWindowDocumentsAccess
{
    using W = DrumWindow;

    static UndoHistory& history (W& w) { return w.parts().undo.steps(); }
    // Returned by reference, so a test can set the number of polls left as well as read it.
    static int& settleTicks (W& w) { return w.parts().undo.settlePollsLeft(); }
    static DocumentViewState& state (W& w) { return w.state(); }
    static DocumentView& documents (W& w) { return w.docs(); }
    static bool isPollRunning (W& w) { return w.parts().undo.isPolling(); }
    static int pollInterval (W& w) { return w.parts().undo.pollInterval(); }

    static void commit (W& w) { w.actions().commitHistory(); }
    static void undo (W& w) { w.undo(); }
    static void redo (W& w) { w.redo(); }
    static bool recordStep (W& w, const juce::String& label) { return w.actions().recordHistoryStep (label); }
    static std::string stateText (W& w) { return w.parts().undo.captureStateText(); }
    static void restore (W& w, const std::string& text) { w.parts().undo.restoreStateText (text); }
    static juce::Button& undoButton (W& w) { return w.parts().header.undoButton; }
    static juce::Button& redoButton (W& w) { return w.parts().header.redoButton; }

    // Calls the command itself, so no button has to be clicked.
    static void saveProject (W& w) { w.parts().commands.saveProject(); }
    static void saveRhythm (W& w) { w.parts().commands.saveRhythm(); }
    static void loadProject (W& w) { w.parts().commands.loadProject(); }
    static void loadRhythm (W& w) { w.parts().commands.loadRhythmFile(); }
    static void saveKit (W& w) { w.parts().commands.saveKit(); }
    static void loadKit (W& w) { w.parts().commands.loadKit(); }
    static void saveRingsPreset (W& w) { w.parts().commands.saveRingsPreset(); }
    static void loadRingsPreset (W& w) { w.parts().commands.loadRingsPreset(); }
    // The full name is needed: inside the struct the plain name finds this static member, which
    // takes a window and hides the free function that takes the document view.
    static void refreshKitList (W& w) { zem::tovens::refreshKitList (w.docs()); }
    static void refreshRingsPresetFiles (W& w) { zem::tovens::refreshRingsPresetFiles (w.docs()); }
    static void stepKit (W& w, int delta) { w.parts().header.captionRow.stepKit (delta); }
    /** As a pad dragged onto another. */
    static void swapPads (W& w, int a, int b) { w.parts().pads.padGrid.onPadSwap (a, b); }
    static void chooseWorkspace (W& w) { w.settingsActions().chooseWorkspaceFolder(); }
    static DrumPadWidget& padGrid (W& w) { return w.parts().pads.padGrid; }
    // The reader is static and needs no window; the unused argument keeps the call in the same
    // form as the others.
    static juce::var readJsonFile (W&, const juce::File& f) { return DocumentCommands::readJsonFile (f); }

    static juce::ComboBox& kitBox (W& w) { return w.parts().header.captionRow.kitBox; }
    static juce::ComboBox& ringsPresetBox (W& w) { return w.parts().header.captionRow.ringsPresetBox; }
    static zem::ui::ValueStepper& centreRateStepper (W& w) { return w.parts().rings.centreRateStepper; }
    static zem::ui::KitLoadCard& kitLoadCard (W& w) { return w.parts().commands.kitLoadCard; }
    /** The card's overlay once it has been shown, else null. */
    static juce::Component* kitLoadBackdrop (W& w) { return shownOnce (w.parts().commands.kitLoadOverlay); }
    static juce::Component* exportBackdrop (W& w) { return shownOnce (w.parts().commands.exportOverlay); }
    // A parent is taken as the sign that the overlay was shown. It says nothing about the overlay
    // being visible now.
    static juce::Component* shownOnce (juce::Component& overlay) { return overlay.getParentComponent() != nullptr ? &overlay : nullptr; }
    // A reference to the live member: copy it to compare the path before and after a command.
    static const juce::String& pendingKitPath (W& w) { return w.parts().commands.pendingKitPath; }
    static int currentKit (W& w) { return w.state().selectedKit; }

    static void showLoopExportCard (W& w) { w.parts().commands.showLoopExportCard(); }
    static zem::ui::LoopExportCard& exportCard (W& w) { return w.parts().commands.exportCard; }
    static bool exportBusy (W& w) { return w.parts().commands.isExporting(); }
    static LoopExportOptions& lastExportOptions (W& w) { return w.parts().commands.exportOptions; }
    static const juce::File& lastExportFolder (W& w) { return w.parts().commands.lastExportFolder; }
    static juce::Button& exportButton (W& w) { return w.parts().header.exportLoopButton; }
    static CloseQuestion& closeQuestion (W& w) { return w.parts().closeQuestion; }
};

namespace test
{

/** Stands in for the file dialogs: records each request and answers it from
    `answers` (an empty File when none is left), or keeps the answer pending
    when `holdAnswers` is set. */
struct ScriptedChooser
{
    std::vector<DrumWindow::FileRequest> requests;
    std::deque<juce::File> answers;
    bool holdAnswers = false;
    std::vector<std::function<void (const juce::File&)>> pending;

    DrumWindow::FileChooserFunction function()
    {
        return [this] (const DrumWindow::FileRequest& request, std::function<void (const juce::File&)> answer)
        {
            // Noted before the answer, which may run the rest of the command and open another
            // chooser.
            requests.push_back (request);
            if (holdAnswers)
            {
                // The queue in answers is left untouched; a test calls the kept function later to
                // play a user who takes time to choose.
                pending.push_back (std::move (answer));
                return;
            }
            juce::File file;
            if (! answers.empty())
            {
                // Taken off the queue before the answer is given, as the answer may ask for
                // another file and must then find the next entry.
                file = answers.front();
                answers.pop_front();
            }
            answer (file);
        };
    }
};

/** Records the failures the view shows instead of opening alert windows. */
struct ShownMessages
{
    std::vector<std::pair<juce::String, juce::String>> messages;

    DrumWindow::MessageFunction function()
    {
        return [this] (const juce::String& title, const juce::String& text) { messages.emplace_back (title, text); };
    }
};

/** Dialogs that note each information box ("title: text") and answer the
    folder choosers with `folder` (none: cancelled). */
struct NotingDialogs final : DrumWindow::Dialogs
{
    // The notes belong to the caller and must outlive this object, so they can still be read after
    // the dialogs are gone.
    explicit NotingDialogs (std::vector<juce::String>& n, std::optional<juce::File> f = std::nullopt)
        : notes (n), folder (std::move (f)) {}
    // The callback is never called, so an offer stays unanswered.
    void showOffer (const juce::String&, const juce::String&, std::function<void (int)>) override {}
    // The same folder answers each request, unlike the queue of the chooser above.
    std::optional<juce::File> chooseFolder (const juce::String&, const juce::File&) override { return folder; }
    void showInformation (const juce::String& title, const juce::String& text) override { notes.push_back (title + ": " + text); }

    std::vector<juce::String>& notes;
    std::optional<juce::File> folder;
};

} // namespace test
} // namespace zem::tovens
