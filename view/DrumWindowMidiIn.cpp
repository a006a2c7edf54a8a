#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::bindMidiInputControls() {}
void DrumWindow::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) {}
void DrumWindow::refreshMidiInputList() {}
void DrumWindow::openSelectedMidiInput() {}
void DrumWindow::setClockSource (int) {}
void DrumWindow::updateMidiInStatus() {}

} // namespace zem::tovens
