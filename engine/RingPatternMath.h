#pragma once

#include <array>
#include <cstdint>

namespace zem::tovens
{

/** One ring's accent-weighted step pattern (no multiplier), for drawing. */
struct RingPattern
{
    std::array<float, 32> levels {}; // one level per step, 0 for a rest
    int32_t count = 1;               // valid steps, 1..32
};

/** One ring's wave in the ring view. */
struct RingLfo
{
    int32_t cycles = 4;  // wave cycles per `length` steps
    uint8_t shape = 0;   // 0 sine, 1 triangle, 2 saw, 3 square
    int32_t length = 16; // steps
    int32_t phase = 0;   // degrees
};

/** Pure, allocation-free pattern and wave arithmetic for the ring views
    (message thread). The sequencer's sounding patterns live elsewhere. */
namespace RingPatternMath
{
    /** k onsets spread evenly over n steps (n clamped 1..32, k 0..n), turned by r. */
    [[nodiscard]] RingPattern evenPattern (int k, int n, int r, bool accent) noexcept;
    /** Shape 0 sine, 1 triangle, 2 saw, 3 square at phase x (wrapped to 0..1); others 0. */
    [[nodiscard]] float lfoShape (int shape, double x) noexcept;
    /** The wave's value at a play position in bars (16 steps per bar). */
    [[nodiscard]] float lfoValue (const RingLfo& lfo, double bars) noexcept;
    /** Least common multiple of the four lengths, each taken as at least 1. */
    [[nodiscard]] int cycleLength (const std::array<RingLfo, 4>& lfos) noexcept;
    /** Wave cycles over s steps: s * max(cycles, 1) / max(length, 1). */
    [[nodiscard]] int scaledStep (const RingLfo& lfo, int steps) noexcept;
} // namespace RingPatternMath

} // namespace zem::tovens
