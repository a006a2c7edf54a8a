/*
 * Feeds single samples through processSample() and compares the result with worked values or with
 * a second stage run in step. Parameters set before the first sample apply at once and glide
 * afterwards, so the tests depend on when a setter is called. A style change after the first
 * sample starts a 240-sample crossfade. Comparisons between stages therefore give both the same
 * count of samples and the same changes, which lets many of them demand exact equality.
 */
#include "dsp/DriveStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using zem::dsp::DriveStage;

namespace
{
// The style is set before prepare() and the parameters before the first sample, so the stage
// starts at its final settings with neither a fade nor a glide.
DriveStage makeStage (std::uint8_t style, float drive, float mix = 1.0f, float level = 1.0f)
{
    DriveStage d;
    d.style = style;
    d.prepare (48000.0f);
    d.setDrive (drive);
    d.setMix (mix);
    d.setLevel (level);
    return d;
}

float sine (int n, float amplitude = 0.5f)
{
    return amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * 220.0 * n / 48000.0));
}
} // namespace

TEST (DriveStage, ZeroDriveOrMixPassesTheInputTimesTheLevel)
{
    struct Case { float drive, mix; };
    // Either setting removes the shaped signal altogether, so the style must not matter and the
    // product is exact.
    for (auto c : { Case { 0.0f, 1.0f }, Case { 3.0f, 0.0f } })
    {
        for (std::uint8_t style = 0; style < 6; ++style)
        {
            auto d = makeStage (style, c.drive, c.mix, 0.7f);
            for (int n = 0; n < 64; ++n)
                ASSERT_EQ (d.processSample (sine (n)), sine (n) * 0.7f) << int (style);
        }
    }
}

TEST (DriveStage, ZeroDriveCancelsARunningCrossfade)
{
    auto d = makeStage (0, 0.0f, 1.0f, 1.0f);
    d.processSample (0.3f);
    d.style = 1; // would start a 240-sample fade
    EXPECT_EQ (d.processSample (0.3f), 0.3f);
    d.setDrive (2.0f);
    // The reference has style 1 from the start and also spends two samples at zero drive, so both
    // drives glide from 0 to 2 in step and only a leftover fade could separate them.
    auto reference = makeStage (1, 0.0f);
    reference.processSample (0.3f);
    reference.processSample (0.3f);
    reference.setDrive (2.0f);
    for (int n = 0; n < 50; ++n) // no fade from style 0 left over
        ASSERT_EQ (d.processSample (sine (n)), reference.processSample (sine (n))) << n;
}

TEST (DriveStage, ShapesMatchTheirWorkedValues)
{
    struct Case { std::uint8_t style; float drive; float level; float in; float out; };
    // The pre-gain is 1 + 4 x drive: 9 at drive 2, 1.5 at 0.125 and 5 at 1. In the sixth row 7/3 x
    // 1.5 = 3.5 folds to -0.5, and the level 0.8 makes it -0.4. Each row gets a new stage, so its
    // first sample shows the bare shape.
    const Case cases[] = {
        { 1, 0.025f, 1.0f, 0.1f, 0.105f },            // wet 0.5: (0.1 + (0.11 - 0.1) / 2)
        { 1, 2.0f, 1.0f, 0.2f, 1.0f },                // 0.2 x 9 = 1.8, limited to 1
        { 1, 2.0f, 0.5f, -0.2f, -0.5f },
        { 1, 2.0f, 2.0f, 0.2f, 2.0f },                // level above unity
        { 3, 0.125f, 1.0f, 1.0f, 0.5f },              // 1.5 folds to 0.5
        { 3, 0.125f, 0.8f, 7.0f / 3.0f, -0.4f },      // 3.5 -> -1.5 -> -0.5
        { 0, 1.0f, 1.0f, 0.1f, std::tanh (0.5f) },
        { 7, 1.0f, 1.0f, 0.1f, 0.5f },                // unknown style: pre-gain only
    };
    for (const auto& c : cases)
    {
        auto d = makeStage (c.style, c.drive, 1.0f, c.level);
        EXPECT_NEAR (d.processSample (c.in), c.out, 1e-6f) << int (c.style) << " " << c.in;
    }
}

TEST (DriveStage, FoldbackStaysWithinUnity)
{
    auto d = makeStage (3, 5.0f);
    // Drive 5 multiplies by 21, so the last input reaches 21000 and must still fold back into the
    // range from -1 to 1.
    for (float in : { 0.3f, 1.0f, 5.0f, -40.0f, 1000.0f })
    {
        const float y = d.processSample (in);
        EXPECT_LE (std::abs (y), 1.0f) << in;
    }
}

TEST (DriveStage, BitcrusherHoldsNineBitValuesForEightSamples)
{
    auto d = makeStage (4, 5.0f);
    const float step = 2.0f / 256.0f;
    std::vector<float> out;
    for (int n = 0; n < 7 + 8 * 6; ++n)
        out.push_back (d.processSample (sine (n)));
    // The held value starts at 0 and the first capture happens on the eighth sample, so seven
    // zeros come before the blocks of eight.
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ (out[(std::size_t) n], 0.0f);
    for (int block = 0; block < 6; ++block)
    {
        const std::size_t first = 7 + 8 * (std::size_t) block;
        // The quantiser does not limit: at n = 7 the amplified sine is about 2.102, which is 269
        // steps of 1/128, or 2.1016.
        const float pregained = sine ((int) first) * 21.0f;
        EXPECT_NEAR (out[first], std::round (pregained / step) * step, step / 2.0f); // plus up to half a step of noise
        for (std::size_t k = 1; k < 8; ++k)
            EXPECT_NEAR (out[first + k], out[first], 2e-6f); // the dry/wet sum rounds by an ulp
    }
}

TEST (DriveStage, BitcrusherNoiseRestartsFromItsSeed)
{
    auto a = makeStage (4, 3.0f);
    auto b = makeStage (4, 3.0f);
    for (int n = 0; n < 300; ++n)
        a.processSample (sine (n));
    // Besides the noise, reset() must restart the hold count, or the captures of the two stages
    // would fall on different samples.
    a.reset();
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ (a.processSample (sine (n)), b.processSample (sine (n))) << n;
}

TEST (DriveStage, StyleChangeFadesLinearlyOverFiveMilliseconds)
{
    auto fading = makeStage (0, 1.5f, 0.8f);
    auto soft = makeStage (0, 1.5f, 0.8f);
    auto hard = makeStage (1, 1.5f, 0.8f);
    int n = 0;
    for (; n < 500; ++n)
    {
        fading.processSample (sine (n));
        soft.processSample (sine (n));
        hard.processSample (sine (n));
    }
    fading.style = 1;
    for (int k = 0; k < 300; ++k, ++n)
    {
        const float y = fading.processSample (sine (n));
        const float s = soft.processSample (sine (n));
        const float h = hard.processSample (sine (n));
        // The old style has full weight on the first sample after the change, 0.75 at k = 60 and
        // none from k = 240. The two reference stages have the same mix, so blending finished
        // outputs gives the expected value.
        const float weight = std::max (0.0f, 1.0f - static_cast<float> (k) / 240.0f);
        ASSERT_NEAR (y, h + (s - h) * weight, 1e-5f) << k;
    }
}

TEST (DriveStage, SwitchingToOverdriveStartsItsFiltersAfresh)
{
    // One stage ran the overdrive before (its DC blocker and tone filter hold signal),
    // the other never did; once both switch to it, they must sound the same.
    auto used = makeStage (2, 2.0f);
    auto unused = makeStage (1, 2.0f);
    int n = 0;
    for (; n < 400; ++n)
        used.processSample (sine (n, 0.9f));
    used.style = 1;
    // 1000 samples in style 1 outlast the 240-sample fade, so the overdrive has stopped running in
    // the used stage before both switch back on the same sample.
    for (; n < 1400; ++n)
    {
        used.processSample (sine (n, 0.9f));
        unused.processSample (sine (n, 0.9f));
    }
    used.style = 2;
    unused.style = 2;
    for (int k = 0; k < 600; ++k, ++n)
        ASSERT_EQ (used.processSample (sine (n, 0.9f)), unused.processSample (sine (n, 0.9f))) << k;
}

TEST (DriveStage, OverdriveOutputIsDcFreeAndBounded)
{
    auto d = makeStage (2, 3.0f);
    double sum = 0.0, maxUp = 0.0, maxDown = 0.0;
    for (int n = 0; n < 96000; ++n)
    {
        const float y = d.processSample (sine (n, 0.8f));
        // The first second lets the DC blocker settle. The next 48000 samples hold exactly 220
        // periods of the sine, so a mean away from 0 comes from the shaping and not from a partial
        // period.
        if (n >= 48000)
        {
            sum += y;
            maxUp = std::max (maxUp, (double) y);
            maxDown = std::min (maxDown, (double) y);
        }
    }
    EXPECT_NEAR (sum / 48000.0, 0.0, 0.01);
    EXPECT_LT (maxUp, 1.7);
    EXPECT_GT (maxDown, -1.7);
    // Keeps a silent output from passing the other checks.
    EXPECT_GT (maxUp, 0.5);
}

TEST (DriveStage, SettersClampAndIgnoreNonFiniteValues)
{
    DriveStage d;
    d.setLevel (2.0f);
    EXPECT_EQ (d.levelTarget(), 2.0f);
    d.setLevel (3.0f);
    EXPECT_EQ (d.levelTarget(), 2.0f);
    d.setLevel (-1.0f);
    EXPECT_EQ (d.levelTarget(), 0.0f);
    d.setDrive (-1.0f);
    EXPECT_EQ (d.driveTarget(), 0.0f);
    d.setDrive (9.0f);
    EXPECT_EQ (d.driveTarget(), 5.0f);
    d.setMix (1.5f);
    EXPECT_EQ (d.mixTarget(), 1.0f);

    // Drive and mix sit at their upper limits, where ignoring infinity and clamping it look the
    // same. A level of 0.5 tells the two apart.
    d.setLevel (0.5f);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        d.setDrive (bad);
        d.setMix (bad);
        d.setLevel (bad);
    }
    EXPECT_EQ (d.driveTarget(), 5.0f);
    EXPECT_EQ (d.mixTarget(), 1.0f);
    EXPECT_EQ (d.levelTarget(), 0.5f);
}

TEST (DriveStage, ParametersGlideOnceRunningAndSnapOnReset)
{
    auto d = makeStage (1, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ (d.processSample (0.5f), 0.5f);
    d.setLevel (0.0f);
    const float glided = d.processSample (0.5f);
    // The level moves towards 0 with a time constant of 144 samples, 3 ms at 48 kHz. After one
    // sample it is exp(-1/144), about 0.993, so the output is about 0.4965; reset() then jumps to
    // the target.
    EXPECT_NEAR (glided, 0.5f * (1.0f - (1.0f - std::exp (-1.0f / 144.0f))), 1e-6f);
    d.reset();
    EXPECT_EQ (d.processSample (0.5f), 0.0f);
}

TEST (DriveStage, NonFiniteOrOverflowingInputNeverPoisonsTheState)
{
    for (std::uint8_t style = 0; style < 5; ++style)
    {
        auto d = makeStage (style, 5.0f);
        d.processSample (std::numeric_limits<float>::quiet_NaN());
        d.processSample (std::numeric_limits<float>::infinity());
        // 3.0e38 is finite, but the pre-gain of 21 takes it past the largest float, so the
        // overflow arises inside the stage.
        for (int n = 0; n < 20; ++n)
            d.processSample (n % 2 == 0 ? 3.0e38f : -3.0e38f);
        for (int n = 0; n < 2000; ++n)
            ASSERT_TRUE (std::isfinite (d.processSample (sine (n)))) << int (style) << " " << n;
    }
}
