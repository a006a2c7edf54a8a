/*
 * Checks the biquad section by its coefficients after a design call, by its steady-state gain on a
 * sine, and by its state z1 and z2 across redesigns and bad samples. Gain checks pass process() in
 * a lambda that captures the section by reference, so its state builds up inside measuredGain
 * until the transient has died away. The last test runs four sections as parallel lanes and
 * demands the same bits as four separate runs.
 */
#include "dsp/Biquad.h"
#include "dsp/BiquadLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

using zem::dsp::Biquad;

namespace
{
constexpr float butterworthQ = 0.70710677f;

/** Steady-state gain of a section chain at a frequency, measured with a sine. */
template <typename Step>
double measuredGain (Step&& step, double hz, double rate = 48000.0)
{
    double peak = 0.0;
    for (int n = 0; n < 96000; ++n)
    {
        const float y = step (static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * n / rate)));
        // The first 48001 samples, one second at 48 kHz, are left for the filter to settle. The
        // sine has amplitude 1, so the peak of the rest is the gain.
        if (n > 48000)
            peak = std::max (peak, static_cast<double> (std::abs (y)));
    }
    return peak;
}
} // namespace

TEST (Biquad, NewSectionIsTheIdentity)
{
    Biquad s;
    for (float v : { 0.0f, 1.0f, -0.3f, 1234.5f, 0.125f })
        EXPECT_EQ (s.process (v), v);
}

// 30000 Hz lies above the 24000 Hz Nyquist limit, so the design falls back to 0.49 x 48000 = 23520
// Hz and gives the coefficients of that request.
TEST (Biquad, DesignFrequencyIsLimitedBelowNyquist)
{
    Biquad limited, reference;
    limited.designLowPass (30000.0f, butterworthQ, 48000.0f);
    reference.designLowPass (23520.0f, butterworthQ, 48000.0f);
    EXPECT_EQ (limited.b0, reference.b0);
    EXPECT_EQ (limited.a1, reference.a1);
    EXPECT_EQ (limited.a2, reference.a2);
}

// An all-pass numerator is its denominator reversed. With a0 scaled to 1 that means b2 = 1, b1 =
// a1 and b0 = a2, which holds the gain at 1.
TEST (Biquad, AllPassMirrorsItsCoefficients)
{
    for (float hz : { 50.0f, 1000.0f, 9000.0f, 20000.0f })
    {
        Biquad s;
        s.designAllPass (hz, butterworthQ, 44100.0f);
        EXPECT_EQ (s.b2, 1.0f);
        EXPECT_EQ (s.a2, s.b0);
        EXPECT_EQ (s.a1, s.b1);
        EXPECT_NEAR (measuredGain ([&] (float v) { return s.process (v); }, 300.0, 44100.0), 1.0, 2e-3);
    }
}

TEST (Biquad, ButterworthSectionsAreThreeDbDownAtTheirFrequency)
{
    Biquad lp, hp;
    lp.designLowPass (1000.0f, butterworthQ, 48000.0f);
    hp.designHighPass (1000.0f, butterworthQ, 48000.0f);
    EXPECT_NEAR (measuredGain ([&] (float v) { return lp.process (v); }, 1000.0), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (measuredGain ([&] (float v) { return hp.process (v); }, 1000.0), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (measuredGain ([&] (float v) { return lp.process (v); }, 100.0), 1.0, 2e-3);
    // Far below its corner a second-order high-pass falls with the square of the frequency: (100 /
    // 1000)^2 = 0.01, just under the bound.
    EXPECT_LT (measuredGain ([&] (float v) { return hp.process (v); }, 100.0), 0.011);
}

TEST (Biquad, LinkwitzRileyBandsSumToFlatMagnitude)
{
    Biquad lp1, lp2, hp1, hp2;
    lp1.designLowPass (800.0f, butterworthQ, 48000.0f);
    lp2 = lp1;
    hp1.designHighPass (800.0f, butterworthQ, 48000.0f);
    hp2 = hp1;
    for (double hz : { 100.0, 800.0, 5000.0 })
    {
        // At 800 Hz each cascaded pair gives 0.5 and both bands are in phase, so they add to 1
        // without a sign flip.
        const double g = measuredGain ([&] (float v) { return lp2.process (lp1.process (v)) + hp2.process (hp1.process (v)); }, hz);
        EXPECT_NEAR (g, 1.0, 3e-3) << hz;
    }
}

TEST (Biquad, RedesignKeepsTheStateAndClearKeepsTheDesign)
{
    Biquad s;
    s.designLowPass (500.0f, butterworthQ, 48000.0f);
    s.process (1.0f);
    const float z1 = s.z1, z2 = s.z2;
    s.designHighPass (2000.0f, butterworthQ, 48000.0f);
    EXPECT_EQ (s.z1, z1);
    EXPECT_EQ (s.z2, z2);
    const float b0 = s.b0;
    s.clear();
    EXPECT_EQ (s.z1, 0.0f);
    EXPECT_EQ (s.z2, 0.0f);
    EXPECT_EQ (s.b0, b0);
}

TEST (Biquad, InvalidDesignArgumentsKeepThePreviousDesign)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Args { float hz, q, rate; };
    // Each set spoils one argument. The three designs run on the same section, so a write by one
    // of them shows in the comparison.
    for (auto a : { Args { nan, butterworthQ, 48000.0f }, Args { 1000.0f, nan, 48000.0f }, Args { 1000.0f, butterworthQ, inf },
                    Args { 1000.0f, 0.0f, 48000.0f }, Args { 1000.0f, butterworthQ, 0.0f } })
    {
        Biquad s;
        s.designLowPass (1000.0f, butterworthQ, 48000.0f);
        const Biquad before = s;
        s.designLowPass (a.hz, a.q, a.rate);
        s.designHighPass (a.hz, a.q, a.rate);
        s.designAllPass (a.hz, a.q, a.rate);
        EXPECT_EQ (s.b0, before.b0);
        EXPECT_EQ (s.b1, before.b1);
        EXPECT_EQ (s.a1, before.a1);
        EXPECT_EQ (s.a2, before.a2);
    }
}

TEST (Biquad, NonFiniteInputClearsTheStateAndYieldsSilence)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        Biquad s;
        s.designLowPass (1000.0f, butterworthQ, 48000.0f);
        s.process (0.5f);
        // A NaN left in z1 or z2 would feed back into later outputs, so the section drops its
        // state and returns exactly 0.
        EXPECT_EQ (s.process (bad), 0.0f);
        EXPECT_TRUE (std::isfinite (s.z1) && std::isfinite (s.z2));
        EXPECT_TRUE (std::isfinite (s.process (0.5f)));
    }
}

TEST (Biquad, LanesComputeWhatEachSectionComputesAlone)
{
    // Four different sections side by side against copies run one by one,
    // with a NaN and an overflow on the way (a lane recovers alone).
    std::array<zem::dsp::Biquad, 4> alone, side;
    alone[0].designLowPass (120.0f, 0.70710677f, 48000.0f);
    alone[1].designHighPass (2500.0f, 0.70710677f, 48000.0f);
    alone[2].designAllPass (800.0f, 0.9f, 48000.0f);
    alone[3].designLowPass (15000.0f, 2.0f, 48000.0f);
    side = alone;
    for (int n = 0; n < 5000; ++n)
    {
        // The lanes are rebuilt from the sections for each sample and store() writes the state
        // back, so loading and storing are tested along with the arithmetic.
        zem::dsp::BiquadLanes lanes ({ &side[0], &side[1], &side[2], &side[3] });
        zem::dsp::Lanes in;
        for (int i = 0; i < 4; ++i)
            in.v[i] = static_cast<float> (std::sin (0.01 * n * (i + 1)) * (n == 2000 && i == 1 ? 1.0e38 : 1.0));
        if (n == 3000)
            in.v[2] = std::numeric_limits<float>::quiet_NaN();
        const auto out = lanes.process (in);
        lanes.store();
        for (std::size_t i = 0; i < 4; ++i)
        {
            const float one = alone[i].process (in.v[i]);
            // Comparing bytes also tells -0 from 0. The state checks below use ==, which a NaN
            // would fail.
            ASSERT_EQ (std::memcmp (&one, &out.v[i], sizeof one), 0) << "lane " << i << " sample " << n;
            ASSERT_EQ (alone[i].z1, side[i].z1);
            ASSERT_EQ (alone[i].z2, side[i].z2);
        }
    }
}
