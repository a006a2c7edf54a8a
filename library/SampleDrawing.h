#pragma once

#include "ui/SampleWave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zem::ui
{

/** The small tilted card that stands for a dragged sound: its name over a row
    of peak bars (0..1 each; none draws card and name only). Message thread. */
void drawSampleChip (juce::Graphics& g, const juce::String& name, const std::vector<float>& peaks,
                     juce::Rectangle<float> area);

/** The frames [startSample, endSample) of a wave drawn as one bar per pixel
    column of `area`, scaled by the wave's display gain and, when bound, by
    gainAt (column / columns, 0..1). Nothing for an empty span or area. */
void drawWaveColumns (juce::Graphics& g, const SampleWave& wave, double startSample, double endSample,
                      juce::Rectangle<float> area, juce::Colour colour, const std::function<float (float)>& gainAt);

/** The name's type size on a chip of width `chipWidth`: w / 7 limited to 10..13 px. */
[[nodiscard]] float sampleChipFontHeight (float chipWidth) noexcept;

} // namespace zem::ui
