#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::buildMidiChannelSection() {}
void DrumWindow::buildMidiOutputRow() {}
void DrumWindow::layoutVoicesPage (juce::Rectangle<int>) {}
void DrumWindow::refreshMidiChannelSection() {}
void DrumWindow::refreshMidiOutputList() {}
void DrumWindow::openSelectedMidiOutput() {}
void DrumWindow::silenceMidiOutputs() {}
void DrumWindow::closeMidiOutputs() {}
void DrumWindow::sendPadNote (int, float) {}
void DrumWindow::sendHitNotes (const PadHit&, double) {}

} // namespace zem::tovens
