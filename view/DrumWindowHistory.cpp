// The Undo and Redo buttons over the view's UndoController. Message thread only.

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"


namespace zem::tovens
{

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

} // namespace zem::tovens
