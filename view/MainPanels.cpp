#include "view/MainPanels.h"

namespace zem::tovens
{

PanelBorder::PanelBorder (bool plain) : plainWindow (plain)
{
    setInterceptsMouseClicks (false, true);
}

void PanelBorder::paint (juce::Graphics&) {}

HeaderPanel::HeaderPanel() { setInterceptsMouseClicks (false, true); }
void HeaderPanel::lookAndFeelChanged() { repaint(); }
void HeaderPanel::paint (juce::Graphics&) {}

CaptionLayer::CaptionLayer() { setInterceptsMouseClicks (false, true); }
void CaptionLayer::lookAndFeelChanged() { repaint(); }
void CaptionLayer::paint (juce::Graphics&) {}

SettingsSection::SettingsSection (const juce::String& t) : title (t) { setInterceptsMouseClicks (false, true); }
void SettingsSection::lookAndFeelChanged() { repaint(); }
void SettingsSection::paint (juce::Graphics&) {}

AboutLogo::AboutLogo() {}
void AboutLogo::paint (juce::Graphics&) {}

ChevronButton::ChevronButton (bool right) : zem::ui::RuledButton ({}), pointsRight (right) {}
void ChevronButton::colourChanged() { repaint(); }
void ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    zem::ui::RuledButton::paintButton (g, highlighted, down);
}

} // namespace zem::tovens
