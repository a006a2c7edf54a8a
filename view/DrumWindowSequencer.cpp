#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::bindTransportControls() {}
void DrumWindow::togglePlay() {}
void DrumWindow::stopTransport() {}
void DrumWindow::stopAndCutTails() {}
void DrumWindow::advanceTransport() {}
DrumAudioPlayer* DrumWindow::activePlayer() { return host.getAudioPlayer(); }

} // namespace zem::tovens
