/*
 * Measures a resonant filter from outside: its gain around the cutoff, its fade when the type
 * changes, the limits on its settings, its recovery from non-finite samples, and the match between
 * paired and single processing. makeFilter sets type and style, prepares the filter, then sets
 * cutoff and resonance; the tests push samples through it and look at the output. Many of them run
 * a second filter beside the first and compare results, often bit for bit, so the output may
 * depend only on the settings and the samples already fed in.
 */
#include "dsp/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using zem::dsp::StateVariableFilter;

namespace
{
// sine divides by this value whatever rate a filter was prepared with, so its hertz are right only
// for filters running at 48 kHz.
constexpr float rate = 48000.0f;

// Type and sample rate go in before the cutoff because the cutoff's limits depend on them: 100 kHz
// is stored as 21600 Hz for type 0 and as 16800 Hz for type 2.
StateVariableFilter makeFilter (std::uint8_t type, std::uint8_t style, float cutoff, float q, float sampleRate = rate)
{
    StateVariableFilter f;
    f.type = type;
    f.style = style;
    f.prepare (sampleRate);
    f.setCutoff (cutoff);
    f.setResonance (q);
    return f;
}

float sine (int n, double hz, float amplitude = 0.4f)
{
    return amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * n / rate));
}

/** Peak of the settled output for a sine input. */
double steadyGain (StateVariableFilter f, double hz)
{
    // f is a copy, so the caller's filter keeps its state.
    double peak = 0.0;
    for (int n = 0; n < 24000; ++n)
    {
        // At amplitude 0.1 a gain near 1 stays far below the limiter's knee at 0.85, so the
        // limiter does not bend the measurement.
        const float y = f.processSample (sine (n, hz, 0.1f));
        // The first quarter of a second is left out, because the start-up transient could exceed
        // the settled peak.
        if (n > 12000)
            peak = std::max (peak, static_cast<double> (std::abs (y)));
    }
    return peak / 0.1;
}
} // namespace

// The limiter's curve can be read directly when the filter passes its input. Up to 0.85 a sample
// is unchanged; above that it becomes 0.85 + tanh (x - 0.85), so 1.0 gives about 0.9989 and the
// ceiling is 0.85 + 1.
TEST (StateVariableFilter, SoftLimiterPassesUpToTheKneeAndStaysBelowOnePointEightyFive)
{
    auto through = makeFilter (3, 1, 1000.0f, 0.707f); // type 3 passes the input
    EXPECT_EQ (through.processSample (0.85f), 0.85f);
    EXPECT_EQ (through.processSample (-0.5f), -0.5f);
    EXPECT_NEAR (through.processSample (1.0f), 0.85f + std::tanh (0.15f), 1e-6f);
    EXPECT_LE (through.processSample (1.0e30f), 1.85f); // tanh rounds to 1 in float

    auto loud = makeFilter (0, 2, 3000.0f, 30.0f); // gain 10, resonant, two stages
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-50.0f, 50.0f);
    for (int n = 0; n < 20000; ++n)
        EXPECT_LE (std::abs (loud.processSample (noise (rng))), 1.85f);
}

TEST (StateVariableFilter, ResponseFollowsTheCutoffForEachType)
{
    struct Case { std::uint8_t type; double hz; double gain; double tolerance; };
    // At the cutoff the low-pass and high-pass gains equal Q. Far below it the band-pass gain is
    // close to hz / cutoff: at 100 Hz, 0.1 / |0.99 + 0.1414i| is 0.1.
    const Case cases[] = {
        { 0, 100.0, 1.0, 0.01 }, { 0, 1000.0, 0.7071, 0.01 }, { 0, 12000.0, 0.0, 0.02 },
        { 2, 100.0, 0.0, 0.02 }, { 2, 1000.0, 0.7071, 0.01 }, { 2, 12000.0, 1.0, 0.02 },
        { 1, 1000.0, 0.7071, 0.01 }, { 1, 100.0, 0.1, 0.02 }, // band output peaks at Q
    };
    for (const auto& c : cases)
    {
        // Band-pass through style 3 is unshaped at these levels; its gain sqrt(1 + 0.15 Q) is divided out.
        const std::uint8_t style = c.type == 1 ? 3 : 1;
        // The factor is about 1.052. Left in, the band-pass row at 1000 Hz would read 0.744
        // instead of 0.7071 and miss its tolerance of 0.01.
        const double styleGain = c.type == 1 ? std::sqrt (1.0 + 0.15 * 0.7071) : 1.0;
        const auto f = makeFilter (c.type, style, 1000.0f, 0.7071f);
        EXPECT_NEAR (steadyGain (f, c.hz) / styleGain, c.gain, c.tolerance) << int (c.type) << " at " << c.hz;
    }
}

// The expected output mixes two filters that ran the old and the new type from the start. That
// works only if both types read the same running state and a type change does not reset it.
TEST (StateVariableFilter, TypeChangeFadesLinearlyOverFiveMilliseconds)
{
    auto fading = makeFilter (0, 1, 800.0f, 0.9f);
    auto lowRef = makeFilter (0, 1, 800.0f, 0.9f);
    auto highRef = makeFilter (2, 1, 800.0f, 0.9f);
    int n = 0;
    // The warm-up gives the three filters the same history, so a difference after the switch can
    // only come from the fade.
    for (; n < 2000; ++n)
    {
        fading.processSample (sine (n, 300.0));
        lowRef.processSample (sine (n, 300.0));
        highRef.processSample (sine (n, 300.0));
    }
    fading.type = 2;
    for (int k = 0; k < 300; ++k, ++n)
    {
        const float y = fading.processSample (sine (n, 300.0));
        const float lo = lowRef.processSample (sine (n, 300.0));
        const float hi = highRef.processSample (sine (n, 300.0));
        // Five milliseconds are 240 samples at 48 kHz. The old type still has full weight on the
        // first sample after the change, half at k = 120, and the clamp holds it at 0 from k = 240
        // on.
        const float weight = std::max (0.0f, 1.0f - static_cast<float> (k) / 240.0f);
        EXPECT_NEAR (y, hi + (lo - hi) * weight, 2e-5f) << k;
    }
}

TEST (StateVariableFilter, EnteringTwoStagesCopiesStageOneOnlyWhenNoFadeRuns)
{
    // On a settled DC input both stages of a two-stage low-pass sit at the input level,
    // so a copied second stage continues without a dip, and an uncopied one starts at 0.
    auto settled = [] {
        auto f = makeFilter (0, 1, 400.0f, 0.7f);
        for (int n = 0; n < 20000; ++n)
            f.processSample (0.5f);
        return f;
    };

    auto copied = settled();
    // Style 1 runs one stage and style 0 two. No fade is running yet, so the second stage takes
    // over the settled state of the first.
    copied.style = 0;
    double worstCopied = 0.0;
    for (int n = 0; n < 300; ++n)
        worstCopied = std::max (worstCopied, std::abs (copied.processSample (0.5f) - 0.5));
    EXPECT_LT (worstCopied, 1e-5);

    auto notCopied = settled();
    // This change starts a fade of its own, and one sample later the step to two stages lands
    // inside it.
    notCopied.style = 3;
    notCopied.processSample (0.5f);
    notCopied.style = 0; // arrives during the running fade
    double worstNotCopied = 0.0;
    for (int n = 0; n < 300; ++n)
        worstNotCopied = std::max (worstNotCopied, std::abs (notCopied.processSample (0.5f) - 0.5));
    // The dip is the expected result here: code that copied the stage during a fade as well would
    // fail this line.
    EXPECT_GT (worstNotCopied, 0.01);
}

TEST (StateVariableFilter, CutoffAndResonanceAreClampedByType)
{
    struct Case { std::uint8_t type; float hz; float stored; };
    // The range narrows as the type number rises: from 20 Hz to 0.45 of the rate for type 0, 40 Hz
    // to 0.4 for type 1, 60 Hz to 0.35 for type 2. The last row lies inside its range and is
    // stored as given.
    const Case cases[] = {
        { 0, 100000.0f, 0.45f * rate }, { 1, 100000.0f, 0.4f * rate }, { 2, 100000.0f, 0.35f * rate },
        { 0, 10.0f, 20.0f }, { 1, 10.0f, 40.0f }, { 2, 10.0f, 60.0f }, { 1, 5000.0f, 5000.0f },
    };
    for (const auto& c : cases)
    {
        StateVariableFilter f;
        f.type = c.type;
        f.prepare (rate);
        f.setCutoff (c.hz);
        EXPECT_EQ (f.cutoffTarget(), c.stored) << int (c.type) << " " << c.hz;
    }

    // No prepare here: the resonance range of 0.1 to 30 does not depend on a sample rate.
    StateVariableFilter f;
    f.setResonance (0.0f);
    EXPECT_EQ (f.resonanceTarget(), 0.1f);
    f.setResonance (100.0f);
    EXPECT_EQ (f.resonanceTarget(), 30.0f);
}

TEST (StateVariableFilter, NonFiniteSettingsAreIgnored)
{
    auto f = makeFilter (0, 1, 1234.0f, 2.0f);
    // Infinity has to be refused like NaN, not clamped. A clamp would move the cutoff from 1234 Hz
    // to the top of its range.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        f.setCutoff (bad);
        f.setResonance (bad);
        f.prepare (bad);
    }
    EXPECT_EQ (f.cutoffTarget(), 1234.0f);
    EXPECT_EQ (f.resonanceTarget(), 2.0f);
    EXPECT_EQ (f.sampleRate(), rate);
    EXPECT_TRUE (std::isfinite (f.processSample (0.3f)));
}

// A change of 0.008 in Q must leave the output bit-identical and one of 0.02 must not, so the
// threshold for recomputing the damping lies between the two.
TEST (StateVariableFilter, SmallResonanceChangesKeepTheCachedDamping)
{
    auto run = [] (float laterQ) {
        auto f = makeFilter (1, 1, 1500.0f, 5.0f); // style 1: output gain independent of Q
        std::vector<float> out;
        for (int n = 0; n < 2000; ++n)
        {
            if (n == 500)
                f.setResonance (laterQ);
            out.push_back (f.processSample (sine (n, 1200.0, 0.2f)));
        }
        return out;
    };
    // The base run also calls setResonance at sample 500, with the value already set, so the runs
    // differ in nothing but the Q passed.
    const auto base = run (5.0f);
    EXPECT_EQ (run (5.008f), base);
    EXPECT_NE (run (5.02f), base);
}

TEST (StateVariableFilter, LowerRateLimitsAStoredCutoffBelowNyquist)
{
    auto output = [] (float cutoff) {
        auto f = makeFilter (0, 1, cutoff, 2.0f);
        // The cutoff was accepted at 48 kHz and only now exceeds what the rate allows, so the
        // limit must also apply after setCutoff. Both 20000 and 10000 Hz end at 3920 Hz, while
        // 3000 Hz is below that and keeps its own sound.
        f.prepare (8000.0f);
        std::vector<float> out;
        for (int n = 0; n < 500; ++n)
            out.push_back (f.processSample (n % 7 == 0 ? 0.5f : -0.1f));
        return out;
    };
    EXPECT_EQ (output (20000.0f), output (10000.0f)); // both run at 0.49 x 8000 Hz
    EXPECT_NE (output (20000.0f), output (3000.0f));
}

TEST (StateVariableFilter, NonFiniteInputResetsAndContinuesFromSilence)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (std::uint8_t style = 0; style < 4; ++style)
        {
            auto f = makeFilter (1, style, 900.0f, 12.0f);
            for (int n = 0; n < 1000; ++n)
                f.processSample (sine (n, 900.0));
            EXPECT_EQ (f.processSample (bad), 0.0f);

            // After the bad sample the filter must match one that has processed nothing. Any
            // leftover in a stage would show at once, since the resonance of 12 makes old state
            // ring on.
            auto fresh = makeFilter (1, style, 900.0f, 12.0f);
            for (int n = 0; n < 200; ++n)
                ASSERT_EQ (f.processSample (sine (n, 900.0)), fresh.processSample (sine (n, 900.0))) << n;
        }
    }
}

TEST (StateVariableFilter, OverflowingInputNeverLeavesTheStatesNonFinite)
{
    // Saturating band-pass shapers can hide an overflowed integrator behind a finite output.
    auto f = makeFilter (1, 1, 2000.0f, 30.0f);
    // The largest float is about 3.4e38, so adding two such samples, or scaling one by more than
    // 1.14, already overflows to infinity.
    for (int n = 0; n < 50; ++n)
        f.processSample (n % 2 == 0 ? 3.0e38f : -3.0e38f);
    auto fresh = makeFilter (1, 1, 2000.0f, 30.0f);
    f.reset();
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (f.processSample (sine (n, 500.0)), fresh.processSample (sine (n, 500.0)));
}

// One stage has gain Q at the cutoff and two in series have Q squared, so a Q of 4 gives 4 for
// styles 1 and 3 and 16 for styles 0 and 2.
TEST (StateVariableFilter, MagnitudeAtTheCutoffIsQOrItsSquare)
{
    for (std::uint8_t style = 0; style < 4; ++style)
    {
        auto f = makeFilter (0, style, 1000.0f, 4.0f);
        const float expected = (style == 0 || style == 2) ? 16.0f : 4.0f;
        EXPECT_NEAR (f.magnitudeAt (1000.0f), expected, expected * 1e-5f) << int (style);
    }
    auto hp = makeFilter (2, 1, 1000.0f, 0.7071f);
    // Well below the cutoff a high-pass stage falls with the square of the frequency ratio: (100 /
    // 1000) squared is 0.01.
    EXPECT_NEAR (hp.magnitudeAt (100.0f), 0.01f, 1e-3f);
    EXPECT_NEAR (hp.magnitudeAt (20000.0f), 1.0f, 1e-2f);
    // A type outside the known ones reports a magnitude of 0, and so does a frequency of 0 Hz.
    auto other = makeFilter (5, 1, 1000.0f, 1.0f);
    EXPECT_EQ (other.magnitudeAt (1000.0f), 0.0f);
    EXPECT_EQ (hp.magnitudeAt (0.0f), 0.0f);
}

// Two filters run side by side give each the bits it gives alone, for every
// type and style, with their own cutoffs and resonances, across a glide (one
// of them not settled), a loud stretch that drives the shapers and
// non-finite inputs that reset one or both of them mid-block.
TEST (StateVariableFilter, APairGivesEachFilterWhatItGivesAlone)
{
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (std::uint8_t type = 0; type <= 3; ++type)
        for (std::uint8_t style = 0; style <= 4; ++style)
        {
            auto a = makeFilter (type, style, 700.0f, 4.0f);
            auto b = makeFilter (type, style, 2300.0f, 0.7f);
            // The copies are taken before any sample runs, so paired and single processing start
            // from the same state.
            auto aAlone = a, bAlone = b;
            std::vector<float> xa (3000), xb (3000);
            for (std::size_t i = 0; i < xa.size(); ++i)
            {
                const float loud = i > 1200 && i < 1800 ? 6.0f : 0.5f;
                xa[i] = noise (random) * loud;
                xb[i] = sine (static_cast<int> (i), 330.0) * loud;
            }
            xb[600] = std::numeric_limits<float>::quiet_NaN();                // while both have settled
            xa[2900] = -std::numeric_limits<float>::infinity();               // after b's glide
            xb[2900] = std::numeric_limits<float>::quiet_NaN();
            auto ya = xa, yb = xb, yaAlone = xa, ybAlone = xb;
            for (int start = 0, block = 0; start < 3000; ++block)
            {
                // Block lengths cycle through 37, 138, 239 and 340, so block 6 starts at sample
                // 929: after the NaN at 600 has reset b, and before the loud stretch begins at
                // 1201.
                const int n = std::min (3000 - start, 37 + 101 * (block % 4));
                if (block == 6)
                    for (auto* f : { &b, &bAlone })
                        f->setCutoff (5000.0f); // b glides while a stays settled
                StateVariableFilter::processBlockPair (a, ya.data() + start, b, yb.data() + start, n);
                aAlone.processBlock (yaAlone.data() + start, n);
                bAlone.processBlock (ybAlone.data() + start, n);
                start += n;
            }
            for (std::size_t i = 0; i < ya.size(); ++i)
            {
                // Comparing bits also tells -0 from +0, which a float comparison treats as equal.
                ASSERT_EQ (std::bit_cast<std::uint32_t> (ya[i]), std::bit_cast<std::uint32_t> (yaAlone[i]))
                    << "type " << int (type) << " style " << int (style) << " a at " << i;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (yb[i]), std::bit_cast<std::uint32_t> (ybAlone[i]))
                    << "type " << int (type) << " style " << int (style) << " b at " << i;
            }
        }
}
