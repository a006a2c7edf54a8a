/*
 * Checks pure pattern and wave functions against values worked out by hand. Each test calls
 * evenPattern, lfoShape, lfoValue, cycleLength or scaledStep with plain numbers and shares no
 * state with the others. Out-of-range counts, lengths and shapes are part of the contract: they
 * are clamped or read as zero.
 */
#include "engine/RingPatternMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zem::tovens;
namespace rpm = zem::tovens::RingPatternMath;

namespace
{
// Counts cells with a level above 0, so the weakest accented onset (0.38) still counts and only
// rests are left out.
int onsetCount (const RingPattern& p)
{
    int n = 0;
    for (int i = 0; i < p.count; ++i)
        n += p.levels[(size_t) i] > 0.0f ? 1 : 0;
    return n;
}
} // namespace

TEST (RingPatternMath, AccentFadesOnsetsByMetricWeight)
{
    const auto p = rpm::evenPattern (3, 8, 0, true);
    EXPECT_EQ (p.count, 8);
    EXPECT_FLOAT_EQ (p.levels[0], 1.0f);
    // Step 2 shares a factor of 2 with 8, one doubling out of the three that step 0 has, hence 1/3
    // of the accent range. Step 5 shares none and stays at the floor of 0.38.
    EXPECT_FLOAT_EQ (p.levels[2], 0.38f + 0.62f * (1.0f / 3.0f));
    EXPECT_FLOAT_EQ (p.levels[5], 0.38f);
    EXPECT_EQ (onsetCount (p), 3);

    const auto flat = rpm::evenPattern (3, 8, 0, false);
    for (auto step : { 0, 2, 5 })
        EXPECT_FLOAT_EQ (flat.levels[(size_t) step], 0.82f);
    EXPECT_EQ (onsetCount (flat), 3);
}

TEST (RingPatternMath, ClampsStepsAndOnsets)
{
    struct Case { int k, n, expectedCount, expectedOnsets; };
    const Case cases[] = {
        { 4, 40, 32, 4 },  // n above 32 counts as 32
        { 1, 0, 1, 1 },    // n = 0 counts as 1
        { 0, 16, 16, 0 },  // no onsets, all rests
        { 20, 8, 8, 8 },   // k above n is n
        { -3, 8, 8, 0 },
    };
    for (const auto& c : cases)
    {
        const auto p = rpm::evenPattern (c.k, c.n, 0, true);
        EXPECT_EQ (p.count, c.expectedCount) << c.k << "/" << c.n;
        EXPECT_EQ (onsetCount (p), c.expectedOnsets) << c.k << "/" << c.n;
    }
}

TEST (RingPatternMath, RotationTurnsEitherWay)
{
    const auto back = rpm::evenPattern (1, 8, -1, true);
    EXPECT_FLOAT_EQ (back.levels[7], 1.0f);
    EXPECT_EQ (onsetCount (back), 1);

    // One onset on step 1: gcd 1, so G = 1 and it draws at full level.
    const auto forward = rpm::evenPattern (1, 8, 1, true);
    EXPECT_FLOAT_EQ (forward.levels[1], 1.0f);
    EXPECT_EQ (onsetCount (forward), 1);

    // Two onsets in 8 steps sit on 0 and 4. Turning by -17 is the same as turning by 7, which
    // moves them to 7 and 3.
    const auto far = rpm::evenPattern (2, 8, -17, true);
    EXPECT_GT (far.levels[7], 0.0f);
    EXPECT_GT (far.levels[3], 0.0f);
}

TEST (RingPatternMath, WaveShapes)
{
    struct Case { int shape; double x; float expected; };
    // Positions wrap to one cycle, so 1.25 and -0.75 both read as 0.25. A shape number with no
    // wave gives 0.
    const Case cases[] = {
        { 1, 0.25, 1.0f }, { 1, 0.75, -1.0f }, { 1, 0.5, 0.0f },
        { 2, 0.5, -1.0f }, { 2, 0.25, 0.5f },
        { 3, 0.1, 1.0f }, { 3, 0.6, -1.0f },
        { 0, 1.25, 1.0f }, { 0, -0.75, 1.0f },
        { 9, 0.3, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (rpm::lfoShape (c.shape, c.x), c.expected, 1e-6) << c.shape << " @ " << c.x;
    EXPECT_FLOAT_EQ (rpm::lfoShape (0, 1.25), rpm::lfoShape (0, 0.25));
}

TEST (RingPatternMath, WaveValueAtBarPositions)
{
    RingLfo lfo; // 4 cycles per 16 steps, sine
    EXPECT_NEAR (rpm::lfoValue (lfo, 1.0 / 16.0), 1.0f, 1e-6);   // a quarter cycle after one step
    EXPECT_NEAR (rpm::lfoValue (lfo, 0.0), 0.0f, 1e-6);
    lfo.phase = 90;
    EXPECT_NEAR (rpm::lfoValue (lfo, 0.0), 1.0f, 1e-6);
    lfo.length = 0; // counts as 1 step
    lfo.phase = 0;
    lfo.shape = 3;
    EXPECT_FLOAT_EQ (rpm::lfoValue (lfo, 0.001), 1.0f);
}

TEST (RingPatternMath, CycleLengthAndScaledStep)
{
    auto waves = [] (int a, int b, int c, int d) {
        std::array<RingLfo, 4> w;
        w[0].length = a; w[1].length = b; w[2].length = c; w[3].length = d;
        return w;
    };
    EXPECT_EQ (rpm::cycleLength (waves (16, 16, 16, 16)), 16);
    // The lengths share no factor, so the cycle is their product: 7 x 11 x 16 x 23 = 28336. Below,
    // 0 and -5 count as 1, leaving 3 x 4 = 12.
    EXPECT_EQ (rpm::cycleLength (waves (7, 11, 16, 23)), 28336);
    EXPECT_EQ (rpm::cycleLength (waves (0, 3, -5, 4)), 12);

    RingLfo lfo;
    EXPECT_EQ (rpm::scaledStep (lfo, 28336), 28336 * 4 / 16);
    lfo.cycles = 0;
    // Zero cycles count as one: 32 x 1 / 16 = 2.
    EXPECT_EQ (rpm::scaledStep (lfo, 32), 2);
    lfo.length = 0;
    EXPECT_EQ (rpm::scaledStep (lfo, 5), 5);
}
