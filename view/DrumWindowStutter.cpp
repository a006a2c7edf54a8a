#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::wireStutterCard() {}
void DrumWindow::refreshStutterCard() {}
void DrumWindow::refreshStutterDisplay() {}
void DrumWindow::selectStutterSlot (int, bool) {}
void DrumWindow::releaseStutterSlot (int) {}

} // namespace zem::tovens
