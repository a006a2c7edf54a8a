/*
 * Paints a toggle button as a track with a sliding square thumb and reports the width it needs.
 * Colours are settled first, from the enabled, on and hover states, and then the track, thumb and
 * text are drawn at fixed horizontal offsets. The width calculation relies on those same offsets,
 * so the two must change together.
 */
#include "ui/SwitchToggle.h"

#include "theme/ColourMath.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <cmath>

namespace zem::ui
{

SwitchToggle::SwitchToggle (const juce::String& buttonText) : juce::ToggleButton (buttonText) {}

SwitchToggle::~SwitchToggle() = default;

int SwitchToggle::getPreferredWidth() const
{
    const auto label = getButtonText();
    if (label.isEmpty())
        return 36;
    // 42 is where paintButton starts the text and the last 2 is its slack: a text 50.3 wide gives
    // 92.3, rounded up to 93, so 95.
    return static_cast<int> (std::ceil (textWidth (uiFont (14.0f), label) + 42.0f)) + 2;
}

void SwitchToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    ZEM_PROFILE_ZONE ("SwitchToggle::paintButton");
    const auto& c = activeLegacyColours();
    const bool on = getToggleState();
    const bool enabled = isEnabled();

    juce::Colour offFill, onFill, border, thumbBase;
    if (enabled)
    {
        offFill = c.shellControlInactive;
        onFill = c.shellControlActive;
        border = c.shellControlBorder;
        thumbBase = c.shellCheckboxMark;
    }
    else
    {
        offFill = c.chordCellFill;
        onFill = c.shellControlActive.withMultipliedAlpha (0.35f);
        border = c.chordCellOutline;
        thumbBase = c.chordCellOutline;
    }
    const auto fill = on ? onFill : offFill;
    // Hover and focus light the border only where the lit colour stands out from the track.
    if (enabled && (highlighted || hasKeyboardFocus (false)) && contrastRatio (c.shellControlActive, fill) >= 2.0f)
        border = c.shellControlActive;
    // Chosen after the fill, since the thumb must stand out from whichever track colour is in use.
    const auto thumb = contrastingColour (thumbBase, fill, 3.0f);

    // Centres a 20-pixel band holding the 18-pixel track with 1 pixel around it: a height of 30
    // gives ty = 6.
    const auto ty = static_cast<float> (getHeight() - 20) / 2.0f + 1.0f;
    const juce::Rectangle<float> track (1.0f, ty, 32.0f, 18.0f);
    g.setColour (fill);
    g.fillRect (track);
    g.setColour (border);
    g.drawRect (track, 2.0f);

    g.setColour (thumb);
    // Either position leaves 4 pixels to the near end of the track, which spans 1 to 33: off
    // covers 5 to 15, on 19 to 29.
    g.fillRect (juce::Rectangle<float> (on ? 19.0f : 5.0f, ty + 4.0f, 10.0f, 10.0f));

    const auto label = getButtonText();
    if (label.isNotEmpty())
    {
        const auto font = uiFont (14.0f);
        g.setFont (font);
        g.setColour (enabled ? c.shellText : c.shellTextDim);
        drawUnshortenedText (g, label, { 42.0f, 0.0f, textWidth (font, label) + 2.0f, (float) getHeight() },
                             juce::Justification::centredLeft);
    }
}

} // namespace zem::ui
