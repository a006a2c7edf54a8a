// The Undo and Redo buttons over the view's UndoController. Message thread only.

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"


namespace zem::tovens
{

void DrumWindow::bindHistoryControls()
{
    undoButton.setTooltip ("Undo (Cmd/Ctrl+Z)");
    redoButton.setTooltip ("Redo (Shift+Cmd/Ctrl+Z)");
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    // undo() and redo() announce nothing themselves; views hear of a history change through this
    // hook.
    undoController.onChanged = [this] { announce (ViewChange::history); };
}

// Call before an edit that gets its own step, with recordHistoryStep after it, as clearSelectedPad
// does; otherwise earlier unrecorded edits would not be kept apart from it.
void DrumWindow::commitHistory()
{
    undoController.commit();
}

bool DrumWindow::recordHistoryStep (const juce::String& label)
{
    return undoController.recordStep (label);
}

void DrumWindow::undo()
{
    undoController.undo();
}

void DrumWindow::redo()
{
    undoController.redo();
}

// Affects the buttons only: keyPressed calls undo() and redo() without asking canUndo() or
// canRedo().
void DrumWindow::updateUndoRedoButtons()
{
    const auto show = [] (juce::Button& button, bool available)
    {
        button.setEnabled (available);
        button.setAlpha (available ? 1.0f : 0.4f);
    };
    show (undoButton, undoController.canUndo());
    show (redoButton, undoController.canRedo());
}

} // namespace zem::tovens
