#include "dsp/PhaseSteps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr float wrap = 6.28318530717959f; // the plate reverb's 2 pi

float oneByOne (float phase, float increment, int count)
{
    for (int i = 0; i < count; ++i)
    {
        phase += increment;
        if (phase >= wrap)
            phase -= wrap;
    }
    return phase;
}
} // namespace

// Many steps at once give the bits of one step after another: the reverb's
// own increment at several rates from every kind of start, increments that
// fall halfway between two grid points in some octave (the rounding then
// follows the phase), and random ones over runs crossing many octaves and wraps.
TEST (PhaseSteps, ManyStepsAtOnceGiveTheBitsOfOneAtATime)
{
    struct Case { float phase, increment; int count; };
    std::vector<Case> cases;
    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (const float start : { 0.0f, 1.0e-30f, 0.5f, 1.0f, 3.9f, 6.2831845f })
            cases.push_back ({ start, 5.0265484f / rate, 150000 });
    for (const float start : { 1.0f, 1.5f, 2.0f, 4.0f })
        cases.push_back ({ start, 1.5f * 0x1p-23f, 5000 }); // a tie in the octave from 1 to 2
    std::mt19937 random (17u);
    std::uniform_real_distribution<float> phase (0.0f, wrap), increment (1.0e-6f, 0.1f);
    std::uniform_int_distribution<int> count (1, 80000);
    for (int i = 0; i < 2000; ++i)
        cases.push_back ({ phase (random), increment (random), count (random) });

    for (const auto& c : cases)
    {
        const float expected = oneByOne (c.phase, c.increment, c.count);
        const float got = zem::dsp::advancePhase (c.phase, c.increment, wrap, c.count);
        ASSERT_EQ (std::bit_cast<std::uint32_t> (got), std::bit_cast<std::uint32_t> (expected))
            << "from " << c.phase << " by " << c.increment << " for " << c.count;
    }
}
