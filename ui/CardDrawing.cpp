/*
 * Draws panels, picture frames, headings and labels, and formats percentages and frequencies as
 * text. Both panel kinds fill their area, then set the border colour and call drawOutline, which
 * paints in whatever colour is current. Headings and labels are measured in the same font they are
 * drawn in, so the widths given to callers match the text on screen.
 */
#include "ui/CardDrawing.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zem::ui
{

void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    auto rest = area;
    // The braced list runs from left to right: top and bottom take the full width, then left and
    // right take what remains between them. No corner is covered twice, which would show with a
    // translucent colour. For 100 by 50 and thickness 3, the sides are two of 100 by 3 and two of
    // 3 by 44.
    const std::array<juce::Rectangle<float>, 4> sides { rest.removeFromTop (thickness), rest.removeFromBottom (thickness),
                                                        rest.removeFromLeft (thickness), rest.removeFromRight (thickness) };
    // On whole pixels (unscaled) every pixel of a side is covered once and
    // whole, so the sides the clip reaches are filled as rectangles: the same
    // blend of each pixel, without an edge table the size of the whole outline.
    if (area.toNearestInt().toFloat() == area && std::round (thickness) == thickness
        && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        // A side can be empty when the area is thin: at height 10 and thickness 6, the top takes 6
        // and the bottom 4, leaving nothing for left and right.
        for (const auto& side : sides)
            if (const auto pixels = side.toNearestInt(); ! pixels.isEmpty() && g.clipRegionIntersects (pixels))
                g.fillRect (pixels);
        return;
    }
    // Off whole pixels a soft edge can reach into neighbouring pixels, hence the rounding outwards
    // and the extra pixel. The first side reached draws the complete outline, and the return
    // prevents a second blend over it.
    for (const auto& side : sides)
        if (g.clipRegionIntersects (side.getSmallestIntegerContainer().expanded (1)))
        {
            g.drawRect (area, thickness);
            return;
        }
}

void drawCardPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& c = activeLegacyColours();
    g.setColour (c.shellCard);
    g.fillRect (area);
    g.setColour (c.shellBorder);
    drawOutline (g, area, 3.0f);
}

void drawPictureFrame (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& c = activeLegacyColours();
    g.setColour (c.shellElevated);
    g.fillRect (area);
    g.setColour (c.shellBorder);
    drawOutline (g, area, 2.0f);
}

float drawCardHeading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = uiFont (18.0f).boldened();
    // The width comes from the text and not from the area, so a long heading may run past the
    // area's right edge. The result lets a caller place something after it.
    const auto width = std::max (textWidth (font, text) + 2.0f, 0.0f);
    g.setColour (activeLegacyColours().shellText);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (area.getX(), area.getY(), width, area.getHeight()),
                juce::Justification::centredLeft, false);
    return width;
}

juce::Font cardLabelFont()
{
    // The kerning factor is a share of the font height, so 0.08 adds about 0.9 pixels between
    // letters.
    return uiFont (11.0f).withExtraKerningFactor (0.08f);
}

void drawCardLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.setColour (activeLegacyColours().shellTextDim);
    g.setFont (cardLabelFont());
    // A label too long for the area is shortened with an ellipsis, unlike a heading.
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

float cardTextWidth (const juce::String& text)
{
    return textWidth (cardLabelFont(), text) + 4.0f;
}

juce::String percentText (double percent)
{
    // Halves round away from zero, so 39.5 gives "40%".
    return juce::String (static_cast<long long> (std::llround (percent))) + "%";
}

namespace
{
/** Up to six significant digits in plain notation, trailing zeros dropped. */
juce::String shortestPlain (double x)
{
    const auto magnitude = std::abs (x);
    // Values below 1 count as having one digit before the point, which also keeps zero away from
    // log10.
    const int integerDigits = magnitude >= 1.0 ? static_cast<int> (std::floor (std::log10 (magnitude))) + 1 : 1;
    const int decimals = std::max (0, 6 - integerDigits);
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, x);
    juce::String text (buffer);
    // Without this test a whole number such as 100000 would lose its own zeros. 12.5 prints as
    // "12.5000" and becomes "12.5"; 20 prints as "20.0000" and loses the point as well.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}
} // namespace

juce::String frequencyText (double hz)
{
    if (hz >= 1000.0)
    {
        const auto khz = hz / 1000.0;
        // Below 10 kHz one decimal is always kept, so 2000 gives "2.0 kHz", while 20000 gives "20
        // kHz".
        return (khz < 10.0 ? juce::String (khz, 1) : shortestPlain (khz)) + " kHz";
    }
    // The limit is where two decimals would round up to "1.00"; from 0.995 on, the whole-number
    // form gives "1 Hz".
    if (hz < 0.995)
        return juce::String (hz, 2) + " Hz";
    return juce::String (static_cast<long long> (std::llround (hz))) + " Hz";
}

} // namespace zem::ui
