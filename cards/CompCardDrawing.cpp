/*
 * Computes the geometry and draws the parts that the numbered cards have in common. The badge and
 * title functions derive their places from the card's bounds alone, and the frame painter uses the
 * same functions, so callers can ask where these parts lie without painting. Pills size themselves
 * from the bold text they will hold. The knob row and the waveform reduction keep no state and
 * write only to what the caller passes in.
 */
#include "cards/CompCardDrawing.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
constexpr int margin = 14;
constexpr int headerHeight = 30;
constexpr int badgeSide = 22;

juce::Font boldFont (float height) { return uiFont (height).boldened(); }
} // namespace

// A card at 0, 0 of 900 x 480 has a 30-pixel header, so the badge lands at x = 14, y = 14 + (30 -
// 22) / 2 = 18. When the inner width is below 22 the badge keeps its size and is centred,
// overhanging equally on both sides.
juce::Rectangle<int> numberBadgeBounds (juce::Rectangle<int> bounds) noexcept
{
    const auto inner = bounds.reduced (margin);
    const int innerWidth = std::max (0, inner.getWidth());
    const int header = std::min (std::max (0, inner.getHeight()), headerHeight);
    const int x = innerWidth >= badgeSide ? bounds.getX() + margin : inner.getX() + (innerWidth - badgeSide) / 2;
    const int y = bounds.getY() + margin + (header - badgeSide) / 2;
    return { x, y, badgeSide, badgeSide };
}

juce::Rectangle<float> numberedTitleBounds (juce::Rectangle<int> bounds, const juce::String& title, bool withSwitch)
{
    const auto inner = bounds.reduced (margin);
    const int innerWidth = std::max (0, inner.getWidth());
    const int header = std::min (std::max (0, inner.getHeight()), headerHeight);
    // Turns negative when the inner width is below the badge's 22 pixels, which pulls the title
    // back instead of pushing it out further.
    const int gap = std::min (10, innerWidth - badgeSide);
    float x = (float) (bounds.getX() + margin + badgeSide + gap);
    // The usual start is 14 + 22 + 10 = 46, or 90 with a switch: the 44 covers a switch 34 wide
    // and a gap of 10, as the multiband card lays them out.
    if (withSwitch)
        x += (float) std::min (44, std::max (0, innerWidth - badgeSide - gap));
    return { x, (float) (bounds.getY() + margin), textWidth (boldFont (18.0f), title) + 2.0f, (float) header };
}

void drawNumberedCardFrame (juce::Graphics& g, juce::Rectangle<int> bounds, int number, const juce::String& title,
                            bool withSwitch)
{
    const auto& c = activeLegacyColours();
    g.setColour (c.shellCard);
    g.fillRect (bounds);
    g.setColour (c.shellBorder);
    g.drawRect (bounds.toFloat(), 3.0f);

    const auto badge = numberBadgeBounds (bounds).toFloat();
    g.setColour (c.shellText);
    g.fillRect (badge);
    g.setColour (c.shellCard);
    g.setFont (boldFont (12.0f));
    drawUnshortenedText (g, juce::String (number), badge, juce::Justification::centred);

    g.setColour (c.shellText);
    g.setFont (boldFont (18.0f));
    drawUnshortenedText (g, title, numberedTitleBounds (bounds, title, withSwitch), juce::Justification::centredLeft);
}

float pillWidth (const juce::String& text, float fontHeight)
{
    return textWidth (boldFont (fontHeight), text) + 14.0f;
}

juce::Rectangle<float> drawValuePill (juce::Graphics& g, const juce::String& text, float x, float y, juce::Colour fill,
                                      juce::Colour textColour, float fontHeight)
{
    const juce::Rectangle<float> pill (x, y, pillWidth (text, fontHeight), fontHeight + 10.0f);
    g.setColour (fill);
    g.fillRect (pill);
    g.setColour (activeLegacyColours().shellBorder);
    g.drawRect (pill, 2.0f);
    g.setColour (textColour);
    g.setFont (boldFont (fontHeight));
    drawUnshortenedText (g, text, pill, juce::Justification::centred);
    return pill;
}

juce::String formatDb (double db, int decimals, bool plusSign)
{
    if (! (db > -99.0)) // -99 and below, and NaN, have no level to show
        return "-inf";
    juce::String sign;
    // The sign is added by hand and the number printed from its absolute value, so -0.04 with one
    // decimal reads "0.0 dB" and not "-0.0 dB".
    if (db < -0.05)
        sign = "-";
    else if (plusSign && db > 0.05)
        sign = "+";
    return sign + juce::String (std::abs (db), std::max (0, decimals)) + " dB";
}

juce::Colour pillTextColour (juce::Colour fill, juce::Colour preferred)
{
    return legibleTextOn (fill, preferred, largeTextContrast);
}

juce::Colour bandPillTextColour (juce::Colour fill)
{
    const auto& c = activeLegacyColours();
    return pillTextColour (fill, pickContrasting (fill, c.shellText, c.shellCard));
}

void layoutKnobRow (const std::vector<RingKnob*>& knobs, juce::Rectangle<int> row)
{
    std::vector<RingKnob*> visible;
    for (auto* k : knobs)
        if (k != nullptr && k->isVisible())
            visible.push_back (k);
    // Also keeps the column arithmetic below from dividing by zero.
    if (visible.empty())
        return;
    const int n = (int) visible.size();
    const int width = std::max (0, row.getWidth());
    for (int i = 0; i < n; ++i)
    {
        // Both edges come from the whole width, so the rounding remainder is spread and the
        // columns meet without gaps: 100 pixels for three knobs give edges at 0, 33, 66 and 100.
        const int left = row.getX() + i * width / n;
        const int right = row.getX() + (i + 1) * width / n;
        const int column = right - left;
        auto* knob = visible[(size_t) i];
        const int w = std::min (knob->getPreferredWidth(), column);
        const int h = std::min (knob->isCompact() ? 34 : 92, std::max (0, row.getHeight()));
        knob->setBounds (left + (column - w) / 2, row.getY(), w, h);
    }
}

// Picks single samples and does not average. With 1024 samples or more the step is 1024 / 192, so
// points 0, 1 and 2 read offsets 0, 5 and 10 of the newest 1024; with 48 samples each one fills
// four points. When it returns 0 the caller's points are left as they were.
int decimateWaveform (const float* samples, int sampleCount, std::array<float, waveformPoints>& points) noexcept
{
    if (samples == nullptr || sampleCount < 1)
        return 0;
    const int m = std::min (sampleCount, waveformMaxSamples);
    for (int i = 0; i < waveformPoints; ++i)
    {
        const int offset = std::min ((int) ((long long) m * i / waveformPoints), m - 1);
        const float v = samples[sampleCount - m + offset];
        points[(size_t) i] = std::isfinite (v) ? v : 0.0f;
    }
    return waveformPoints;
}

} // namespace zem::ui
