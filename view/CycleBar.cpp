#include "view/CycleBar.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>

CycleBar::CycleBar() = default;
CycleBar::~CycleBar() = default;

void CycleBar::setPosition (double newPosition, std::int64_t newLength, double newTempo)
{
    const std::int64_t L = newLength <= 0 ? 1 : newLength;
    const auto Ld = (double) L;
    // A position that is not a number (a clock not yet running) shows the cycle's start.
    double p = std::isfinite (newPosition) ? std::fmod (newPosition, Ld) : 0.0;
    if (p < 0.0)
        p += Ld;
    if (p >= Ld) // a tiny negative position rounds up to L itself
        p = 0.0;
    if (! std::isfinite (newTempo))
        newTempo = tempo;

    if (std::abs (p - position) < 1e-6 && L == length && std::abs (newTempo - tempo) < 0.01)
        return;
    const auto oldText = textParts();
    const auto oldEdge = fillEdge();
    position = p;
    length = L;
    tempo = newTempo;
    if (textParts() != oldText)
    {
        repaint();
        return;
    }
    // Only the filled part's end moved: the pixels between its old and new
    // edge (and a pixel of antialiasing) change, the text over them included.
    const auto newEdge = fillEdge();
    repaint (juce::Rectangle<float>::leftTopRightBottom (std::min (oldEdge, newEdge) - 2.0f, 0.0f, std::max (oldEdge, newEdge) + 2.0f,
                                                         (float) getHeight())
                 .getSmallestIntegerContainer());
}

float CycleBar::fillEdge() const
{
    const float progress = progressWidth ((float) getWidth());
    return progress > 2.0f ? 2.0f + progress : 2.0f;
}

std::array<std::int64_t, 3> CycleBar::textParts() const
{
    const auto currentBar = 1 + (std::int64_t) std::floor (position / 16.0);
    const auto bars = std::max<std::int64_t> ((length + 15) / 16, 1);
    const double T = tempo > 1.0 ? tempo : 120.0;
    const auto seconds = (std::int64_t) std::llround ((double) length * 15.0 / T); // halves away from zero
    return { currentBar, bars, seconds };
}

juce::String CycleBar::text() const
{
    const auto [currentBar, bars, seconds] = textParts();
    auto twoDigits = [] (std::int64_t v) { return juce::String (v).paddedLeft ('0', 2); };
    return juce::String (currentBar) + "/" + juce::String (bars) + " [" + twoDigits (seconds / 60) + ":"
         + twoDigits (seconds % 60) + "]";
}

float CycleBar::progressWidth (float barWidth) const
{
    return std::max ((float) (position / (double) length) * std::max (barWidth - 4.0f, 0.0f), 0.0f);
}

void CycleBar::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("CycleBar::paint");
    const auto& c = zem::ui::activeLegacyColours();
    const auto& theme = zem::ui::ThemeManager::instance();
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    g.setColour (c.shellCard);
    g.fillRect (b);

    const float progress = progressWidth (w);
    if (progress > 2.0f)
    {
        juce::ColourGradient gradient (theme.colour ("series.0"), x, y + h / 2.0f, theme.colour ("series.3"), x + w,
                                       y + h / 2.0f, false);
        gradient.addColour (1.0 / 3.0, theme.colour ("series.1"));
        gradient.addColour (2.0 / 3.0, theme.colour ("series.2"));
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (x + 2.0f, y + 2.0f, progress, std::max (h - 4.0f, 0.0f)));
    }

    g.setColour (c.shellBorder);
    zem::ui::drawOutline (g, b, 2.0f);

    // The text stands centred, as wide as it measures (and a few pixels of
    // glyph overhang); a repaint of the moving end beside it leaves it alone.
    const auto font = zem::ui::monoFont (12.0f);
    const auto shown = text();
    const auto half = 0.5f * zem::ui::textWidth (font, shown) + 4.0f;
    if (! g.clipRegionIntersects (juce::Rectangle<float> (b.getCentreX() - half, y, 2.0f * half, h).getSmallestIntegerContainer()))
        return;
    g.setColour (c.shellText);
    g.setFont (font);
    g.drawText (shown, getLocalBounds(), juce::Justification::centred, false);
}
