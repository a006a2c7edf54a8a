#include "view/DrumWindowParts.h"

namespace zem::tovens
{

juce::Result DrumWindow::saveSnapshots (const juce::File&) { return juce::Result::fail ("not available"); }

} // namespace zem::tovens
