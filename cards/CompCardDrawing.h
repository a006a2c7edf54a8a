#pragma once

#include "ui/RingKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** What the three master-bus cards (multiband, saturation, output) share: the
    numbered frame, the value pill, the dB text, the knob row and the waveform
    decimation. Colours are the active legacy colours, read while drawing.
    Message thread. */
namespace zem::ui
{

/** Card background, 3-pixel border, the 22-pixel number badge and the bold
    18-pixel title in the 30-pixel header row (the title moves right by up to
    44 pixels when the header holds an on switch). */
void drawNumberedCardFrame (juce::Graphics& g, juce::Rectangle<int> bounds, int number, const juce::String& title,
                            bool withSwitch);

/** The bold text's width at that height, + 14. */
[[nodiscard]] float pillWidth (const juce::String& text, float fontHeight);

/** A pill (pillWidth x font height + 10) with a 2-pixel border and the bold text centred; returns it. */
juce::Rectangle<float> drawValuePill (juce::Graphics& g, const juce::String& text, float x, float y, juce::Colour fill,
                                      juce::Colour textColour, float fontHeight);

/** "-inf" at -99 dB and below, else "+1.5 dB", "0.0 dB", "-18.0 dB"; |value| <= 0.05 has no sign. */
[[nodiscard]] juce::String formatDb (double db, int decimals, bool plusSign);

/** The text colour of a pill or badge on its fill: the preferred colour where
    it reaches 3:1 against the fill, else a legible one (legibleTextOn). */
[[nodiscard]] juce::Colour pillTextColour (juce::Colour fill, juce::Colour preferred);

/** The text colour on a band-coloured pill: "shell.text" or "shell.card",
    whichever contrasts more with the fill, made legible at 3:1. */
[[nodiscard]] juce::Colour bandPillTextColour (juce::Colour fill);

/** Where drawNumberedCardFrame puts the badge and the title in these bounds. */
[[nodiscard]] juce::Rectangle<int> numberBadgeBounds (juce::Rectangle<int> bounds) noexcept;
[[nodiscard]] juce::Rectangle<float> numberedTitleBounds (juce::Rectangle<int> bounds, const juce::String& title,
                                                          bool withSwitch);

/** The knob-row rule: the visible knobs share the row in equal columns, each its
    preferred width (at most the column) centred, at the top, 92 high (34 when
    compact) and at most the row's height. */
void layoutKnobRow (const std::vector<RingKnob*>& knobs, juce::Rectangle<int> row);

constexpr int waveformPoints = 192;
constexpr int waveformMaxSamples = 1024;

/** Reduces the newest output samples to 192 points for the waveform pictures and
    returns the new point count: 0 for missing samples or a count below 1,
    else 192, point i being the sample at count - m + min(floor(m i / 192), m - 1)
    with m = min(count, 1024). A non-finite sample is taken as silence. */
int decimateWaveform (const float* samples, int sampleCount, std::array<float, waveformPoints>& points) noexcept;

} // namespace zem::ui
