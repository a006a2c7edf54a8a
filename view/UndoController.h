#pragma once

// Undo and redo of whole-project states. A quarter-second poll serialises the
// project and records a step whenever its text changed; bulk edits record a
// labelled step of their own. The first polls after start-up only move the
// baseline, so what settles late (sample loads, cards catching up) is not a
// step, and a drag in progress becomes one step when it ends. Restoring a
// state goes through the documents, whose hooks bring every part of the view
// in line. Message thread only.

#include "view/UndoHistory.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>

namespace zem::tovens
{

class DocumentView;
class DrumUiHost;
class ProjectJsonCache;

class UndoController final : private juce::Timer
{
public:
    static constexpr int pollMs = 250;
    static constexpr int settlePolls = 4;

    UndoController (DrumUiHost& host, DocumentView& documents);
    ~UndoController() override;

    /** What can be undone or redone changed. */
    std::function<void()> onChanged;
    /** Whether a mouse button or a drag is held now; JUCE's when empty (tests replace it). */
    std::function<bool()> isPointerHeld;

    /** Records the current state as the baseline and starts the poll. */
    void start();
    /** The poll: the state as a step when it changed (not while restoring or dragging). */
    void commit();
    /** After a bulk change (preceded by commit): the state as one step named `label`; true when recorded. */
    bool recordStep (const juce::String& label);
    void undo();
    void redo();

    /** The state now is the project as last saved or loaded. Until the
        first, the start-up state counts as saved (the first polls move it). */
    void markSaved();
    /** Whether the project changed since it was last saved or loaded (since start-up before that). */
    [[nodiscard]] bool hasUnsavedEdits();

    [[nodiscard]] bool canUndo() const noexcept { return history.canUndo(); }
    [[nodiscard]] bool canRedo() const noexcept { return history.canRedo(); }
    [[nodiscard]] UndoHistory& steps() noexcept { return history; }
    /** Polls left that only move the baseline. */
    [[nodiscard]] int& settlePollsLeft() noexcept { return settleTicks; }
    [[nodiscard]] bool isPolling() const noexcept { return isTimerRunning(); }
    [[nodiscard]] int pollInterval() const noexcept { return getTimerInterval(); }

    /** The project as it serialises now (one line of JSON). */
    [[nodiscard]] std::string captureStateText();
    /** Applies a recorded state; a text that holds no object changes nothing. */
    void restoreStateText (const std::string& text);

private:
    void timerCallback() override { commit(); }
    void changed();

    DrumUiHost& host;
    DocumentView& documents;
    UndoHistory history { 500, 64u * 1024u * 1024u };
    int settleTicks = settlePolls;
    std::unique_ptr<ProjectJsonCache> kept; // the parts of the last capture that are rebuilt only when they change
    juce::var capturedState; // the project as last captured, and its text
    std::string capturedText;
    std::string savedText;          // the project as last saved or loaded
    bool savedAtStartUp = true;     // no save or load yet: the settling polls move savedText

    JUCE_DECLARE_NON_COPYABLE (UndoController)
};

} // namespace zem::tovens
