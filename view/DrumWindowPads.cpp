#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::rescanWorkspace() {}
void DrumWindow::bindPadControls() {}
void DrumWindow::bindWorkspaceControls() {}
void DrumWindow::startWorkspace() {}
void DrumWindow::offerStarterPack() {}
void DrumWindow::triggerPad (int, float) {}
void DrumWindow::refreshSelectedPad() {}

} // namespace zem::tovens
