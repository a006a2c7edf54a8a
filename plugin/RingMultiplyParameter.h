#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace zem::tovens
{

/** A ring's "multiply" host parameter. Its value (normalised 0..1, kept
    exactly as the host set it) plays multiplier index
    round(value on the 0.001 grid x (choices - 1)) of the ring's choices
    1..n-1, as it always has, so automation and saved projects play as
    before; its text is the multiplier that plays ("x2"), for the ring's
    steps now. The processor echoes a host value that is none of the choices
    back as the choice that plays.

    Discrete for the host over its 1001 grid values: how many of them are
    choices follows the ring's steps (2 to 32), while a host reads a
    parameter's step count once, when the plug-in loads. Any thread. */
class RingMultiplyParameter final : public juce::RangedAudioParameter
{
public:
    /** `ringSteps` is the ring's step count as the model holds it; it must
        outlive the parameter. */
    RingMultiplyParameter (const juce::ParameterID& id, const juce::String& name, float defaultValue,
                           const std::atomic<std::int32_t>& ringSteps);

    /** The multiplier index a normalised value plays on a ring of n steps. */
    [[nodiscard]] static int indexFor (float value, int steps) noexcept;
    /** The normalised value of a multiplier index on a ring of n steps (the
        index clamped to its choices), on the grid. */
    [[nodiscard]] static float valueFor (int index, int steps) noexcept;
    /** The multiplier as the view writes it: "x" and the value 1..31. */
    [[nodiscard]] static juce::String multiplierText (int index);

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return grid(); }
    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override;
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    /** "x3", "×3" or "3": that multiplier (clamped to the ring's); any other text the current value. */
    float getValueForText (const juce::String& text) const override;

private:
    static const juce::NormalisableRange<float>& grid() noexcept;

    std::atomic<float> value;
    const float defaultValue;
    const std::atomic<std::int32_t>& steps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingMultiplyParameter)
};

} // namespace zem::tovens
