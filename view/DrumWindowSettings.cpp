#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::buildThemeSection() {}
void DrumWindow::buildAboutSection() {}
void DrumWindow::buildUpdater() {}
void DrumWindow::applyThemeEverywhere() {}
void DrumWindow::openThemeStudio() {}
void DrumWindow::syncThemeBox() {}
void DrumWindow::applyAppFont (const juce::String&) {}
void DrumWindow::selectAppFontInBox() {}

} // namespace zem::tovens
