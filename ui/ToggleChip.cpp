/*
 * Paints a small latching button as a filled, outlined rectangle with centred bold text. The fill
 * is chosen from the toggle state, style and pointer first, and the outline and text are then
 * drawn over it.
 */
#include "ui/ToggleChip.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

namespace zem::ui
{

ToggleChip::ToggleChip (const juce::String& buttonText, int style) : juce::ToggleButton (buttonText), colourStyle (style)
{
    setClickingTogglesState (true);
}

ToggleChip::~ToggleChip() = default;

void ToggleChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    ZEM_PROFILE_ZONE ("ToggleChip::paintButton");
    const auto& c = activeLegacyColours();
    const bool on = getToggleState();

    // The style matters only while on; hover and press change the fill only while off.
    auto fill = on ? (colourStyle == 0 ? c.shellAccentAlert : c.shellAccent)
                   : ((highlighted || down) ? c.shellElevated : c.shellCard);
    // Done before the text colour is picked, so contrast is measured against the fill really
    // shown.
    if (! isEnabled())
        fill = fill.withMultipliedSaturation (0.2f);

    const auto bounds = getLocalBounds().toFloat();
    // Insets each side by 0.75: a chip 20 wide is drawn from 0.75 to 19.25, and tiny sizes stop at
    // zero.
    const juce::Rectangle<float> r (bounds.getX() + 0.75f, bounds.getY() + 0.75f,
                                    std::max (bounds.getWidth() - 1.5f, 0.0f),
                                    std::max (bounds.getHeight() - 1.5f, 0.0f));
    g.setColour (fill);
    g.fillRect (r);
    g.setColour (on ? c.shellText : c.shellBorder);
    g.drawRect (r, 1.5f);

    g.setColour (on ? legibleTextOn (fill, c.shellText, textContrast) : c.shellText);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    drawUnshortenedText (g, getButtonText(), r, juce::Justification::centred);
}

} // namespace zem::ui
