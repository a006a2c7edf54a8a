#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::bindTempoSwing() {}
void DrumWindow::bindArbitrationControls() {}
void DrumWindow::bindRingPresetControls() {}
void DrumWindow::buildRingControls() {}
void DrumWindow::applyRingPadRouting() {}
void DrumWindow::refreshRingControls() {}
void DrumWindow::refreshPadNames() {}
void DrumWindow::refreshRoutingSwitches() {}

} // namespace zem::tovens
