/*
 * Draws sounds in two forms: a small tilted card with a name and peak bars, and a waveform with
 * one bar per pixel column. Both work from values passed in and keep no state between calls. The
 * card takes ready-made peaks, while the waveform asks the wave for the extremes of the frames
 * under each visible column.
 */
#include "library/SampleDrawing.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"

#include <cmath>

namespace zem::ui
{

float sampleChipFontHeight (float chipWidth) noexcept
{
    // A 70 px chip gets 10 px type, 84 px gets 12, and anything from 91 px up gets 13.
    return juce::jlimit (10.0f, 13.0f, chipWidth / 7.0f);
}

void drawSampleChip (juce::Graphics& g, const juce::String& name, const std::vector<float>& peaks,
                     juce::Rectangle<float> area)
{
    const auto& colours = activeLegacyColours();
    // Restores the caller's transform on return; without it, later drawing would stay tilted.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-0.035f, area.getCentreX(), area.getCentreY()));

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (colours.shellBorder);
    g.fillRect (juce::Rectangle<float> (x + 4.0f, y + 4.0f, w, h));
    g.setColour (colours.shellControlActive);
    g.fillRect (area);
    g.setColour (colours.shellBorder);
    g.drawRect (area, 2.0f);

    const auto ink = ThemeManager::instance().colour ("text.onActive");
    const float iw = std::max (0.0f, w - 16.0f);
    const float ih = std::max (0.0f, h - 16.0f);
    const float nameHeight = ih * 0.68f;

    if (! peaks.empty())
    {
        g.setColour (ink.withAlpha (0.6f));
        const float half = ih * 0.32f / 2.0f;
        const float centre = y + 8.0f + nameHeight + half;
        const float step = iw / (float) peaks.size();
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            // The square root lifts quiet parts: a peak of 0.25 is drawn at half height. Negative
            // peaks are raised to 0 first, since their root would be NaN, and the 0.5 floor keeps
            // silence visible as a 1 px line.
            const float barHalf = std::max (std::sqrt (std::max (peaks[i], 0.0f)) * half, 0.5f);
            g.fillRect (juce::Rectangle<float> (x + 8.0f + (float) i * step, centre - barHalf, std::max (step, 1.0f),
                                                barHalf * 2.0f));
        }
    }

    g.setColour (ink);
    g.setFont (uiFont (sampleChipFontHeight (w)).boldened());
    g.drawFittedText (name, juce::Rectangle<float> (x + 8.0f, y + 8.0f, iw, nameHeight).toNearestInt(),
                      juce::Justification::centred, 3, 0.8f);
}

void drawWaveColumns (juce::Graphics& g, const SampleWave& wave, double startSample, double endSample,
                      juce::Rectangle<float> area, juce::Colour colour, const std::function<float (float)>& gainAt)
{
    const int columns = juce::roundToInt (area.getWidth());
    // Written as a negation so that a NaN bound also draws nothing.
    if (columns < 1 || ! (startSample < endSample))
        return;

    const float half = area.getHeight() / 2.0f;
    const float centre = area.getY() + half;
    const float gain = wave.displayGain() * half * 0.92f;
    // 48000 frames over 480 columns make 100 frames a column.
    const double step = (endSample - startSample) / columns;

    // Only the columns that reach into the clip (a pixel of antialiasing either side) are read and drawn.
    const auto clip = g.getClipBounds();
    const int first = std::max (0, (int) std::floor ((float) clip.getX() - area.getX()) - 1);
    const int last = std::min (columns, (int) std::ceil ((float) clip.getRight() - area.getX()) + 1);

    g.setColour (colour);
    for (int i = first; i < last; ++i)
    {
        const auto a = (int) std::floor (i * step + startSample);
        const auto b = (int) std::floor ((i + 1) * step + startSample);
        float low = 0.0f, high = 0.0f;
        // A column's end is computed like the next one's start, so no frames fall between them.
        // Zoomed in below one frame a column, a + 1 still gives it one frame to read.
        wave.peakInRange (a, std::max (a + 1, b), low, high);
        const float k = gainAt ? gainAt ((float) i / (float) columns) : 1.0f;
        const float top = centre - std::min (std::max (high, 0.0f) * gain * k, half);
        const float bottom = centre - std::max (std::min (low, 0.0f) * gain * k, -half);
        g.fillRect (juce::Rectangle<float> (area.getX() + (float) i, top, 1.0f, std::max (bottom - top, 1.0f)));
    }
}

} // namespace zem::ui
