/*
 * Checks the half-band taps and the oversampler that applies a curve at twice the sample rate. The
 * taps are designed once per test and handed to each process() call, while the channel keeps the
 * signal state, so one set of taps can serve several channels. The expected values cover gain,
 * delay, call rate, clearing and non-finite input.
 */
#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using zem::dsp::HalfBandTaps;
using zem::dsp::OversamplerChannel;

namespace
{
HalfBandTaps designed()
{
    HalfBandTaps t;
    zem::dsp::designHalfBand (t);
    return t;
}
constexpr auto identity = [] (float x) noexcept { return x; };
} // namespace

TEST (HalfBand, UndesignedTapsAreZeroWithAHalfCentre)
{
    HalfBandTaps t;
    for (float e : t.even)
        EXPECT_EQ (e, 0.0f);
    EXPECT_EQ (t.centre, 0.5f);
}

TEST (HalfBand, DesignedTapsHaveUnitDcGainAndZeroEnds)
{
    const auto t = designed();
    const double evenSum = std::accumulate (t.even.begin(), t.even.end(), 0.0);
    // The even taps and the centre tap must add up to 1 for a constant input to keep its level:
    // 0.4999954 + 0.5000046.
    EXPECT_NEAR (evenSum + t.centre, 1.0, 1e-6);
    EXPECT_NEAR (t.centre, 0.5000046, 1e-6);
    EXPECT_NEAR (evenSum, 0.4999954, 1e-6);
    EXPECT_NEAR (t.even[0], 0.0f, 1e-9f);
    EXPECT_NEAR (t.even[15], 0.0f, 1e-9f);
}

TEST (Oversampler, StepResponseOfTheIdentityCurve)
{
    const auto taps = designed();
    OversamplerChannel ch;
    // The values pair up around the middle 0.5: the first and last, 0.00082 + 0.99918, make 1, and
    // so do -0.12527 + 1.12527. With 8 silent samples before these 13, the response has settled
    // from n = 21 on.
    const double expected[] = { 0.00082, -0.00364, 0.01056, -0.02527, 0.05494, -0.12527, 0.5,
                                1.12527, 0.94506, 1.02527, 0.98944, 1.00364, 0.99918 };
    for (int n = 0; n < 8; ++n)
        EXPECT_NEAR (ch.process (1.0f, taps, identity, 1.0f), 0.0f, 1e-9f) << n;
    for (double e : expected)
        EXPECT_NEAR (ch.process (1.0f, taps, identity, 1.0f), e, 1e-5);
    for (int n = 21; n < 60; ++n)
        EXPECT_NEAR (ch.process (1.0f, taps, identity, 1.0f), 1.0f, 1e-5f) << n;
}

TEST (Oversampler, CurveRunsAtTwiceTheRateAndGainScalesIt)
{
    const auto taps = designed();
    OversamplerChannel ch;
    int curveCalls = 0;
    float y = 0.0f;
    for (int n = 0; n < 40; ++n)
        y = ch.process (0.5f, taps, [&] (float x) noexcept { ++curveCalls; return x * x; }, 3.0f);
    EXPECT_EQ (curveCalls, 80);
    EXPECT_NEAR (y, 3.0f * 0.25f, 1e-4f);
}

TEST (Oversampler, ClearReturnsToTheConstructedState)
{
    const auto taps = designed();
    OversamplerChannel ch, fresh;
    for (int n = 0; n < 21; ++n)
        ch.process (0.3f * n, taps, identity, 1.0f);
    ch.clear();
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ (ch.process (std::sin (0.1f * n), taps, identity, 1.0f), fresh.process (std::sin (0.1f * n), taps, identity, 1.0f));
}

TEST (Oversampler, NonFiniteSamplesNeverReachTheRings)
{
    const auto taps = designed();
    OversamplerChannel ch;
    ch.process (std::numeric_limits<float>::quiet_NaN(), taps, identity, 1.0f);
    // Here the input is finite and the curve makes the infinity, so the curve's results need
    // guarding as well as the samples coming in.
    ch.process (1.0f, taps, [] (float x) noexcept { return x / 0.0f; }, 1.0f);
    for (int n = 0; n < 32; ++n)
        EXPECT_TRUE (std::isfinite (ch.process (0.25f, taps, identity, 1.0f))) << n;
    for (int n = 0; n < 32; ++n)
        EXPECT_TRUE (std::isfinite (ch.in[(std::size_t) n]) && std::isfinite (ch.od[(std::size_t) n]) && std::isfinite (ch.ev[(std::size_t) n]));
}
