#include "view/DrumWindowParts.h"

namespace zem::tovens
{

bool DrumWindow::keyPressed (const juce::KeyPress&) { return false; }
bool DrumWindow::keyStateChanged (bool) { return false; }

} // namespace zem::tovens
