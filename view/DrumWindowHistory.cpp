// Undo and redo of whole-project states. A quarter-second poll serialises the
// project and records a step whenever the text changed; bulk edits record a
// labelled step of their own. Message thread only.

#include "view/DrumWindowParts.h"

#include "documents/DocumentFiles.h"
#include "documents/ProjectDocument.h"

namespace zem::tovens
{
namespace
{
    constexpr int historyPollMs = 250;

    /** A drag in progress: its end state becomes the step, not every move. */
    bool isMouseButtonHeld()
    {
        return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
               || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
    }
} // namespace

void DrumWindow::bindHistoryControls()
{
    undoButton.setTooltip ("Undo (Cmd/Ctrl+Z)");
    redoButton.setTooltip ("Redo (Shift+Cmd/Ctrl+Z)");
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
}

void DrumWindow::recordHistoryBaseline()
{
    history.reset (captureStateText());

    if (historyPoll == nullptr)
        historyPoll = std::make_unique<HistoryPoll>();
    historyPoll->onTick = [this] { commitHistory(); };
    historyPoll->startTimer (historyPollMs);
    updateUndoRedoButtons();
}

void DrumWindow::commitHistory()
{
    if (restoring || isMouseButtonHeld())
        return;

    // The first polls after start-up only move the baseline: whatever settles
    // late (sample loads, cards catching up) is not an undo step.
    if (settleTicks > 0)
    {
        --settleTicks;
        history.setCurrent (captureStateText());
        return;
    }

    if (history.push (captureStateText(), {}))
        updateUndoRedoButtons();
}

bool DrumWindow::recordHistoryStep (const juce::String& label)
{
    const bool recorded = history.push (captureStateText(), label.toStdString());
    if (recorded)
        updateUndoRedoButtons();
    return recorded;
}

std::string DrumWindow::captureStateText()
{
    juce::var state;
    {
        const RingModelEdit edit (host); // host threads may write the model in the plug-in
        state = makeProjectJson (docs());
    }
    // Writing the text is most of the poll's cost; a state that has not
    // changed since the last capture would write the same text again.
    if (! sameJson (state, capturedState))
    {
        capturedText = jsonText (state, JsonLayout::singleLine).toStdString();
        capturedState = std::move (state);
    }
    return capturedText;
}

void DrumWindow::restoreStateText (const std::string& text)
{
    // Sets `restoring` while it applies, publishes and reloads the Main Out cards;
    // a text that holds no object changes nothing.
    {
        const RingModelEdit edit (host);
        (void) restoreProjectState (docs(), juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    }

    // The state as it now serialises, so the next poll does not see a change.
    history.setCurrent (captureStateText());
    updateUndoRedoButtons();
}

void DrumWindow::undo()
{
    commitHistory();
    if (auto text = history.popUndo())
        restoreStateText (*text);
}

void DrumWindow::redo()
{
    commitHistory();
    if (auto text = history.popRedo())
        restoreStateText (*text);
}

void DrumWindow::updateUndoRedoButtons()
{
    const auto show = [] (juce::Button& button, bool available)
    {
        button.setEnabled (available);
        button.setAlpha (available ? 1.0f : 0.4f);
    };
    show (undoButton, history.canUndo());
    show (redoButton, history.canRedo());
}

} // namespace zem::tovens
