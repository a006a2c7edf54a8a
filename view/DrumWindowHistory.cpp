#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::bindHistoryControls() {}
void DrumWindow::recordHistoryBaseline() {}
void DrumWindow::commitHistory() {}
juce::String DrumWindow::captureStateText() { return {}; }
void DrumWindow::restoreStateText (const juce::String&) {}
void DrumWindow::undo() {}
void DrumWindow::redo() {}
void DrumWindow::updateUndoRedoButtons() {}
void DrumWindow::recordHistoryStep (const juce::String&) {}

} // namespace zem::tovens
