#pragma once

#include "engine/RingModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

/** The plug-in's 41 host parameters and how they map onto the ring model.

    Layout order: "swing", "accent", "monoRings", "priority"; then for each
    ring 0..3 the eight ring parameters "n", "k", "rot", "mult", "note",
    "chan", "level", "gate" followed by the ring index; then "cRate",
    "cNote", "cChan", "cLevel", "cGate". A parameter's index below is its
    position in that order.

    "mult" runs over every multiplier the model holds (1..n-1, the model's
    multiplier index 0..n-2), so a value pushed from the model maps back to
    the same multiplier, whether or not it is coprime with the step count
    (RingMultiplyParameter). */
namespace zem::tovens::params
{

inline constexpr int count = 41;
inline constexpr int globalCount = 4;
inline constexpr int perRing = 8;
inline constexpr int firstCentre = globalCount + RingModel::ringCount * perRing;

/** The index of ring r's multiply parameter ("mult" and r). */
[[nodiscard]] constexpr int multiplyIndex (int ring) noexcept { return globalCount + ring * perRing + 3; }

/** The id of parameter 0..40 (empty for any other index). Any thread. */
[[nodiscard]] const juce::String& idOf (int index) noexcept;

/** The index of an id, or -1 when the id is none of ours (a ring id with an
    index above 3 included). A ring prefix matches when the rest of the id is
    decimal digits only; prefixes are tried in layout order. Allocates
    nothing: any thread. */
[[nodiscard]] int indexOf (const juce::String& id) noexcept;

/** The step count of each ring as the model holds it, for the multiply
    parameters' texts (kept up to date by their owner; any thread reads it). */
using RingStepCounts = std::array<std::atomic<std::int32_t>, RingModel::ringCount>;

/** The layout with every default taken from the model. The multiply
    parameters name the multiplier of the ring's steps in `steps`, which must
    outlive them. */
[[nodiscard]] juce::AudioProcessorValueTreeState::ParameterLayout createLayout (const RingModel& model,
                                                                              const RingStepCounts& steps);

/** Writes the plain parameter value into the model, clamped to what the
    model holds (a new step count also clamps onsets, rotation and
    multiplier). Any thread that owns the model. */
void apply (RingModel& model, int index, float plainValue) noexcept;

/** The plain value of a parameter as the model holds it. */
[[nodiscard]] float plainValueOf (const RingModel& model, int index) noexcept;

} // namespace zem::tovens::params
