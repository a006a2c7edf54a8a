/*
 * Checks the compressor's two building blocks: the static curve that turns a level into decibels
 * of gain reduction, and the envelope that smooths this reduction over time. The envelope gets its
 * coefficients from setTimes() first and then moves one sample towards the given target with each
 * step().
 */
#include "dsp/MasterBusCompressors.h"

#include <gtest/gtest.h>

using zem::dsp::CompressorEnvelope;
using zem::dsp::gainReductionDb;

TEST (MasterBusCompressors, SoftKneeCurveMatchesKnownPoints)
{
    struct Case { float level, threshold, ratio, knee, expected; };
    // Inside the knee the values follow (1 - 1/ratio) * (over + knee/2)^2 / (2 * knee), where over
    // is level minus threshold. At -12 this is 0.75 * 1 / 4 = 0.1875. Above the knee it is (1 -
    // 1/ratio) * over, so -6 gives 0.6 * 12 = 7.2.
    const Case cases[] = {
        { -13.0f, -12.0f, 4.0f, 2.0f, 0.0f },   // below the knee
        { -12.0f, -12.0f, 4.0f, 2.0f, 0.1875f }, // knee centre
        { -11.0f, -12.0f, 4.0f, 2.0f, 0.75f },  // knee top: joins the line
        { -10.0f, -12.0f, 4.0f, 2.0f, 1.5f },   // above the knee
        { -18.0f, -18.0f, 2.5f, 4.0f, 0.3f },   // band defaults
        { -16.0f, -18.0f, 2.5f, 4.0f, 1.2f },
        { -6.0f, -18.0f, 2.5f, 4.0f, 7.2f },
        { 0.0f, -18.0f, 1.0f, 4.0f, 0.0f },     // ratio 1 never compresses
        { -19.0f, -18.0f, 1.0f, 4.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gainReductionDb (c.level, c.threshold, c.ratio, c.knee), c.expected, 1.0e-5f)
            << "level " << c.level << " threshold " << c.threshold << " ratio " << c.ratio;
}

TEST (MasterBusCompressors, CurveIsContinuousAtBothKneeEdges)
{
    for (float edge : { -20.0f, -16.0f }) // threshold -18, knee 4
    {
        const float below = gainReductionDb (edge - 1.0e-3f, -18.0f, 3.0f, 4.0f);
        const float above = gainReductionDb (edge + 1.0e-3f, -18.0f, 3.0f, 4.0f);
        // The two levels lie 0.002 dB apart and the slope is at most 2/3, so a continuous curve
        // differs by about 0.0013 at most.
        EXPECT_NEAR (below, above, 2.0e-3f) << edge;
    }
}

TEST (MasterBusCompressors, EnvelopeAttacksAndReleasesWithItsOwnCoefficients)
{
    CompressorEnvelope e;
    e.setTimes (0.010f, 0.100f, 48000.0f);
    EXPECT_NEAR (e.attackCoeff, std::exp (-1.0f / 480.0f), 1.0e-7f);
    EXPECT_NEAR (e.releaseCoeff, std::exp (-1.0f / 4800.0f), 1.0e-7f);

    for (int i = 0; i < 480; ++i) // one attack time constant
        e.step (6.0f);
    // After one time constant 1 - 1/e of the way is covered, here 3.79 of 6 dB; the release below
    // then leaves 1/e of that, about 1.40.
    EXPECT_NEAR (e.gainReduction, 6.0f * (1.0f - std::exp (-1.0f)), 0.01f);

    const float peak = e.gainReduction;
    for (int i = 0; i < 4800; ++i) // one release time constant
        e.step (0.0f);
    EXPECT_NEAR (e.gainReduction, peak * std::exp (-1.0f), 0.01f);
}

TEST (MasterBusCompressors, TimesOfOneSampleOrLessJump)
{
    CompressorEnvelope e;
    // One sample's time and zero both give a coefficient of 0, with which a single step lands
    // exactly on the target.
    e.setTimes (1.0f / 48000.0f, 0.0f, 48000.0f);
    EXPECT_EQ (e.attackCoeff, 0.0f);
    EXPECT_EQ (e.releaseCoeff, 0.0f);
    e.step (3.0f);
    EXPECT_EQ (e.gainReduction, 3.0f);
}

TEST (MasterBusCompressors, DecayedReductionSnapsToExactlyZero)
{
    CompressorEnvelope e;
    e.setTimes (0.001f, 0.001f, 48000.0f);
    e.gainReduction = 1.0f;
    int steps = 0;
    // A plain exponential would linger at ever smaller values. Reductions under floorDb become 0
    // instead, and the step limit ends the loop should that fail.
    while (e.gainReduction > 0.0f && steps < 100000)
    {
        e.step (0.0f);
        ++steps;
        if (e.gainReduction > 0.0f)
        {
            EXPECT_GE (e.gainReduction, CompressorEnvelope::floorDb);
        }
    }
    EXPECT_EQ (e.gainReduction, 0.0f);
    EXPECT_LT (steps, 100000);
}
