#include "view/DrumWindowParts.h"

namespace zem::tovens
{

void DrumWindow::ExportBackdrop::paint (juce::Graphics&) {}

void DrumWindow::paint (juce::Graphics&) {}
void DrumWindow::resized() {}
void DrumWindow::lookAndFeelChanged() {}
void DrumWindow::showPage (Page) {}
DrumWindow::Page DrumWindow::currentPage() const noexcept { return Page::sampler; }
void DrumWindow::layoutMain (juce::Rectangle<int>) {}
void DrumWindow::syncPageTabs() {}
void DrumWindow::hideStandaloneSections() {}
void DrumWindow::setToggleLook (zem::ui::RuledButton&, bool, juce::Colour) {}
void DrumWindow::setChevronLook (ChevronButton&, ChevronButton&) {}
void DrumWindow::applyHeaderButtonColours() {}
void DrumWindow::applyViewColours() {}
void DrumWindow::layoutSettingsPage (juce::Rectangle<int>) {}
void DrumWindow::centreExportCard() {}
void DrumWindow::centreKitLoadCard() {}

} // namespace zem::tovens
