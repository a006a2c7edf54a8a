#include "view/DrumWindowParts.h"

namespace zem::tovens
{

juce::Result DrumWindow::exportLoop (const juce::File&, const LoopExportOptions&) { return juce::Result::fail ("not available"); }
void DrumWindow::bindDocumentControls() {}
void DrumWindow::bindKitControls() {}
void DrumWindow::refreshKitList() {}
void DrumWindow::refreshRingsPresetFiles() {}

} // namespace zem::tovens
