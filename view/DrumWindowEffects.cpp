#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::bindFxBusPage() {}
void DrumWindow::bindMainOutPage() {}
void DrumWindow::bindFxRackAndMixer() {}
void DrumWindow::bindVolumeKnob() {}
void DrumWindow::layoutMainOutPage (juce::Rectangle<int>) {}
void DrumWindow::layoutBusCards (juce::Rectangle<int>) {}
void DrumWindow::applyFxChain (const FxChainSettings&) {}
FxChainSettings DrumWindow::captureFxChain() { return {}; }
void DrumWindow::refreshMasterCards() {}
void DrumWindow::refreshMixer() {}
void DrumWindow::refreshPadFxRack() {}
void DrumWindow::refreshReverbCard() {}
void DrumWindow::refreshSendModes() {}
void DrumWindow::refreshDelayCards() {}

} // namespace zem::tovens
