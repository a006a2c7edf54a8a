/*
 * Checks a smoother that glides a value through two equal one-pole stages: next() moves stage
 * toward target, then output toward the updated stage, and returns output. Some tests fill the
 * public fields directly to start in mid-glide, others go through the setters, which drop
 * non-finite values. Near the target, the state lands on it exactly.
 */
#include "dsp/ParamSmoother.h"

#include <gtest/gtest.h>

#include <limits>

using zem::dsp::ParamSmoother;

TEST (ParamSmoother, UntouchedDefaultReturnsZeroWithoutWriting)
{
    ParamSmoother s;
    EXPECT_EQ (s.next(), 0.0f);
    EXPECT_EQ (s.target, 0.0f);
    EXPECT_EQ (s.stage, 0.0f);
    EXPECT_EQ (s.output, 0.0f);
    EXPECT_EQ (s.coefficient, 1.0f);
}

TEST (ParamSmoother, HalfCoefficientFollowsTheTwoStageSequenceAndSnapsOnTheTwentyThirdCall)
{
    // With coefficient 0.5 the stage runs 0.5, 0.75, 0.875 and the output closes half its gap to
    // it: 0.25, 0.5, 0.6875. After n calls the gap to 1 is (1 + n/2) / 2^n, still about 2.9e-6 at
    // call 22.
    ParamSmoother s { 1.0f, 0.0f, 0.0f, 0.5f };
    const float expected[] = { 0.25f, 0.5f, 0.6875f, 0.8125f };
    for (float e : expected)
        EXPECT_FLOAT_EQ (s.next(), e);

    for (int call = 5; call < 23; ++call)
        EXPECT_LT (s.next(), 1.0f) << "call " << call;
    EXPECT_EQ (s.next(), 1.0f); // the 23rd call snaps
    EXPECT_EQ (s.stage, 1.0f);
    EXPECT_TRUE (s.isSettled());
    EXPECT_EQ (s.next(), 1.0f);
}

TEST (ParamSmoother, SnapToleranceScalesWithTheTarget)
{
    // A step of 0.001 times a 0.0005 gap is far below the float spacing near 1000 (about 6e-5), so
    // only a snap can get there.
    ParamSmoother s { 1000.0f, 999.9995f, 1000.0005f, 0.001f };
    EXPECT_EQ (s.next(), 1000.0f);
    EXPECT_EQ (s.stage, 1000.0f);
}

TEST (ParamSmoother, ShortTimeConstantFollowsAtOnce)
{
    struct Case { float seconds, rate; bool instant; };
    // One sample or less, negative times included, means no glide; 0.008 s is 384 samples.
    for (auto c : { Case { 0.0f, 48000.0f, true }, Case { 1.0f / 48000.0f, 48000.0f, true },
                    Case { -1.0f, 48000.0f, true }, Case { 0.008f, 48000.0f, false } })
    {
        ParamSmoother s;
        s.setTimeConstant (c.seconds, c.rate);
        s.target = 0.7f;
        const float first = s.next();
        EXPECT_EQ (first == 0.7f, c.instant) << c.seconds;
        if (! c.instant)
        {
            EXPECT_NEAR (s.coefficient, 1.0f - std::exp (-1.0f / 384.0f), 1e-9f);
        }
    }
}

TEST (ParamSmoother, EightMillisecondGlideSettlesInRoughlyTwiceItsTimeConstant)
{
    ParamSmoother s;
    s.setTimeConstant (0.008f, 48000.0f);
    s.setTarget (1.0f);
    int samples = 0;
    float v = 0.0f;
    while (v < 0.63f)
    {
        v = s.next();
        ++samples;
    }
    // Two cascaded 384-sample poles reach 63 % after about 2.15 time constants.
    EXPECT_GT (samples, 700);
    EXPECT_LT (samples, 950);
}

TEST (ParamSmoother, SnapToReturnsTheValueAtOnce)
{
    ParamSmoother s;
    s.setTimeConstant (0.05f, 48000.0f);
    s.target = 5.0f;
    s.next();
    s.snapTo (-2.5f);
    // The target was 5, so snapTo has to replace it too, or this call would already glide back up.
    EXPECT_EQ (s.next(), -2.5f);
}

TEST (ParamSmoother, NonFiniteValuesAreIgnored)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float b : bad)
    {
        ParamSmoother s { 0.5f, 0.5f, 0.5f, 0.25f };
        s.setTarget (b);
        s.snapTo (b);
        // Negative infinity is ignored here, unlike -1 s, which switches the glide off.
        s.setTimeConstant (b, 48000.0f);
        s.setTimeConstant (0.01f, b);
        EXPECT_EQ (s.target, 0.5f);
        EXPECT_EQ (s.coefficient, 0.25f);
        EXPECT_EQ (s.next(), 0.5f);
    }
}
