/*
 * Maps a normalised host value to one of a ring's multipliers and back, the ring's step count
 * deciding how many there are. Both directions use the same 0.001 grid, so a value made from an
 * index finds that index again. The step count is read afresh for every text conversion, so a
 * change of steps alters what a value means without touching the stored value.
 */
#include "plugin/RingMultiplyParameter.h"

#include "engine/RingModel.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
constexpr int gridSteps = 1001;

int choicesFor (int steps) noexcept { return rings::multiplierCount (std::max (steps, RingSettings::minSteps)); }
} // namespace

const juce::NormalisableRange<float>& RingMultiplyParameter::grid() noexcept
{
    static const juce::NormalisableRange<float> range { 0.0f, 1.0f, 0.001f };
    return range;
}

// The default is snapped to the grid, unlike later host values. defaultValue copies value, so
// value must stay declared before it.
RingMultiplyParameter::RingMultiplyParameter (const juce::ParameterID& id, const juce::String& name, float defaultValueIn,
                                              const std::atomic<std::int32_t>& ringSteps)
    : juce::RangedAudioParameter (id, name),
      value (grid().snapToLegalValue (std::clamp (defaultValueIn, 0.0f, 1.0f))),
      defaultValue (value.load()),
      steps (ringSteps)
{
}

int RingMultiplyParameter::indexFor (float v, int ringSteps) noexcept
{
    // The grid first, as the parameter stores a host's value.
    const auto onGrid = std::isfinite (v) ? grid().snapToLegalValue (std::clamp (v, 0.0f, 1.0f)) : 0.0f;
    const auto last = choicesFor (ringSteps) - 1;
    // With 16 steps there are 15 choices and last is 14: 0.5 gives index 7, shown as "x8".
    return std::clamp (static_cast<int> (std::lround (onGrid * static_cast<float> (last))), 0, last);
}

float RingMultiplyParameter::valueFor (int index, int ringSteps) noexcept
{
    const auto last = choicesFor (ringSteps) - 1;
    // A ring with a single choice would divide by zero below.
    if (last < 1)
        return 0.0f;
    // Snapping moves the value by at most about 0.0005, too little to reach a neighbouring index:
    // 1/6 becomes 0.167, and 0.167 x 6 rounds back to 1.
    return grid().snapToLegalValue (static_cast<float> (std::clamp (index, 0, last)) / static_cast<float> (last));
}

juce::String RingMultiplyParameter::multiplierText (int index)
{
    return "x" + juce::String (index + 1);
}

void RingMultiplyParameter::setValue (float newValue)
{
    // Kept as the host gave it (a saved state gives it back the same); what
    // plays goes through the grid (indexFor).
    value.store (std::isfinite (newValue) ? std::clamp (newValue, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}

int RingMultiplyParameter::getNumSteps() const
{
    // 0, 0.001, ..., 1 (the range's own count comes out one short in float).
    return gridSteps;
}

juce::String RingMultiplyParameter::getText (float normalisedValue, int maximumLength) const
{
    const auto text = multiplierText (indexFor (normalisedValue, steps.load (std::memory_order_relaxed)));
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float RingMultiplyParameter::getValueForText (const juce::String& text) const
{
    auto t = text.trim();
    if (t.startsWithIgnoreCase ("x") || t.startsWithChar (static_cast<juce::juce_wchar> (0x00d7)))
        t = t.substring (1).trimStart();
    // containsOnly also accepts an empty text, hence the second test.
    if (! t.containsOnly ("0123456789") || t.isEmpty())
        return getValue();
    // Long numbers are not converted, which could overflow an int; 1000 is clamped to the ring's
    // highest multiplier by valueFor, just as "0" is raised to the lowest.
    const auto multiplier = t.length() > 3 ? 1000 : t.getIntValue();
    return valueFor (multiplier - 1, steps.load (std::memory_order_relaxed));
}

} // namespace zem::tovens
