#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::timerCallback() {}
void DrumWindow::updatePlayButton() {}
void DrumWindow::updateStatusLine() {}

} // namespace zem::tovens
