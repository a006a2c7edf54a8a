/*
 * Draws a text button as a flat filled rectangle with an outline, through a look-and-feel object
 * that each button owns. A button counts as latched when it is enabled and either set active or
 * toggled on. The background pass chooses a fill from that state, and the text pass repeats the
 * same choice to pick a readable colour, so the two must stay in step.
 */
#include "ui/RuledButton.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include <cmath>

namespace zem::ui
{

namespace
{
constexpr float outlineThickness = 2.0f;

bool isActiveLook (juce::Button& button)
{
    if (! button.isEnabled())
        return false;
    // A button of another class drawn with this look has no active flag, so its toggle state alone
    // decides.
    auto* ruled = dynamic_cast<RuledButton*> (&button);
    return (ruled != nullptr && ruled->isActive()) || button.getToggleState();
}

juce::Colour onActiveText()
{
    return ThemeManager::instance().colour ("text.onActive");
}
} // namespace

//==============================================================================
RuledButton::RuledButton (const juce::String& buttonText) : juce::TextButton (buttonText), look (std::make_unique<Look>())
{
    setLookAndFeel (look.get());
    setWantsKeyboardFocus (false);
}

// The base class destructor runs after the look member is gone, so the button must let go of the
// pointer first.
RuledButton::~RuledButton()
{
    setLookAndFeel (nullptr);
    look.reset();
}

void RuledButton::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    repaint();
}

int RuledButton::getPreferredWidth() const
{
    // Text is drawn 4 pixels in from each side, so 8 of the 28 are that inset and 20 are air.
    return static_cast<int> (std::ceil (textWidth (uiFont (13.0f), getButtonText()))) + 28;
}

void RuledButton::Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto& c = activeLegacyColours();
    const auto bounds = button.getLocalBounds().toFloat();
    const bool enabled = button.isEnabled();
    const bool latched = isActiveLook (button);

    juce::Colour fill;
    if (latched)
        fill = c.shellControlActive;
    else if (! enabled)
        fill = c.chordCellFill;
    else if (down)
        fill = c.shellControlActive.darker (0.2f);
    else if (highlighted)
        fill = c.shellElevated;
    else
        fill = c.shellControlInactive;
    g.setColour (fill);
    g.fillRect (bounds);

    // The latched fill is chosen ahead of hover and press, so a translucent tint shows them
    // instead, at 8 or 16 percent.
    if (latched && (highlighted || down))
    {
        g.setColour (c.shellText.withAlpha (down ? 0.16f : 0.08f));
        g.fillRect (bounds);
    }

    if (enabled)
        g.setColour (button.hasKeyboardFocus (false) ? c.shellAccent : c.shellControlBorder);
    else
        g.setColour (c.chordCellOutline);
    g.drawRect (bounds, outlineThickness);
}

void RuledButton::Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // Enabled text reads on the fill drawButtonBackground laid under it, whatever the theme.
    const auto& c = activeLegacyColours();
    if (isActiveLook (button))
        g.setColour (legibleTextOn (c.shellControlActive, onActiveText(), textContrast));
    else if (! button.isEnabled())
        g.setColour (c.shellTextDim);
    else
        g.setColour (legibleTextOn (down ? c.shellControlActive.darker (0.2f) : highlighted ? c.shellElevated
                                                                                          : c.shellControlInactive,
                                    c.shellText, textContrast));
    g.setFont (uiFont (13.0f));
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (4, 0, std::max (button.getWidth() - 8, 0), std::max (button.getHeight(), 0)),
                juce::Justification::centred, false);
}

} // namespace zem::ui
