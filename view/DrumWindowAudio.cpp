#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::bindAudioOutputControls() {}
void DrumWindow::changeListenerCallback (juce::ChangeBroadcaster*) {}
void DrumWindow::refreshOutputDeviceList() {}
void DrumWindow::selectOutputDevice (int) {}
void DrumWindow::scheduleDeviceRefresh() {}
bool DrumWindow::openDeviceIsNotDefault() { return false; }
void DrumWindow::appendAudioLog (const juce::String&) {}

} // namespace zem::tovens
