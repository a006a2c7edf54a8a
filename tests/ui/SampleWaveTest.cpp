/*
 * Checks the summary used to show a sample: channels are mixed to mono, and minimum, maximum and
 * overall peak are gathered per block of 256 frames. Block extremes start at 0, so a block without
 * negative samples has a minimum of 0. Range queries have to give the same result as reading every
 * sample, and unusable input gives an empty summary instead of a null pointer.
 */
#include "ui/SampleWave.h"

#include <gtest/gtest.h>

#include <vector>

using zem::ui::SampleWave;

TEST (SampleWave, OppositeChannelsCancel)
{
    std::vector<float> left (300, 1.0f), right (300, -1.0f);
    const float* channels[] = { left.data(), right.data() };
    const auto wave = SampleWave::fromChannels (channels, 2, 300, 44100.0);
    ASSERT_EQ (wave->samples.size(), 300u);
    // 300 frames need two blocks, a full one of 256 and one with the remaining 44.
    ASSERT_EQ (wave->blockMin.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ (wave->blockMin[k], 0.0f);
        EXPECT_EQ (wave->blockMax[k], 0.0f);
    }
    EXPECT_EQ (wave->peak, 0.0f);
    // A silent sample gets a gain of 1; nothing is divided by its peak of 0.
    EXPECT_EQ (wave->displayGain(), 1.0f);
}

TEST (SampleWave, NullChannelsAreSkippedInTheMix)
{
    std::vector<float> left (10, 0.5f), right (10, 0.25f);
    const float* channels[] = { left.data(), nullptr, right.data() };
    const auto wave = SampleWave::fromChannels (channels, 3, 10, 48000.0);
    // The divisor is the number of usable channels: (0.5 + 0.25) / 2 = 0.375, not a third of the
    // sum.
    EXPECT_FLOAT_EQ (wave->samples[3], 0.375f);
    EXPECT_FLOAT_EQ (wave->peak, 0.375f);
    EXPECT_EQ (wave->blockMin[0], 0.0f); // nothing negative
}

// Frame 256 is alone in the second block, so losing a partly filled last block would lose the only
// loud sample. The peak is an absolute value, 0.7 for a sample of -0.7.
TEST (SampleWave, BlocksCoverEveryFrame)
{
    std::vector<float> mono (257, 0.1f);
    mono[256] = -0.7f;
    const auto wave = SampleWave::fromMono (mono.data(), 257, 48000.0);
    ASSERT_EQ (wave->blockMin.size(), 2u);
    EXPECT_FLOAT_EQ (wave->blockMin[1], -0.7f);
    EXPECT_EQ (wave->blockMax[1], 0.0f);
    EXPECT_FLOAT_EQ (wave->peak, 0.7f);
}

// A missing channel array, a frame count of 0 and channels that are all null end alike. A rate of
// 0 or below becomes 48000, so converting 24000 samples gives 0.5 seconds and no division by zero.
TEST (SampleWave, BadArgumentsGiveAnEmptySummary)
{
    std::vector<float> mono (4, 1.0f);
    const float* none[] = { nullptr, nullptr };
    for (const auto& wave : { SampleWave::fromChannels (nullptr, 1, 4, 0.0), SampleWave::fromMono (mono.data(), 0, -5.0),
                              SampleWave::fromChannels (none, 2, 4, 0.0) })
    {
        EXPECT_TRUE (wave->samples.empty());
        EXPECT_TRUE (wave->blockMin.empty());
        EXPECT_EQ (wave->sampleRate, 48000.0);
        EXPECT_DOUBLE_EQ (wave->sampleToSeconds (24000), 0.5);
        // Started at 1 to show that the call writes both results even when there is nothing to
        // read.
        float lo = 1, hi = 1;
        wave->peakInRange (0, 100, lo, hi);
        EXPECT_EQ (lo, 0.0f);
        EXPECT_EQ (hi, 0.0f);
    }
}

TEST (SampleWave, DisplayGainIsClamped)
{
    struct Case { float peak, gain; };
    // A peak of 0.49 gets gain 2, reaching 0.98. The others hit the limits: 0.05 would need 19.6
    // and gets 8, full scale is not turned down below 1, and an almost silent peak is left at 1
    // rather than blown up.
    for (const auto c : { Case { 0.49f, 2.0f }, { 0.05f, 8.0f }, { 1.0f, 1.0f }, { 0.00005f, 1.0f } })
    {
        SampleWave wave;
        wave.peak = c.peak;
        EXPECT_FLOAT_EQ (wave.displayGain(), c.gain) << c.peak;
    }
}

TEST (SampleWave, PeakInRangeEqualsAnExactScan)
{
    std::vector<float> mono (1100);
    // A fixed seed makes the same samples in each run, from -1 to 1 in steps of 0.001.
    uint32_t seed = 7;
    for (auto& s : mono)
    {
        seed = seed * 1664525u + 1013904223u;
        s = (float) ((int) (seed >> 8) % 2001 - 1000) / 1000.0f;
    }
    const auto wave = SampleWave::fromMono (mono.data(), (int) mono.size(), 48000.0);
    // The ranges cover one inside a single block, one with partial blocks at both ends, limits
    // outside the data, exact block borders, the whole sample, an empty range and a reversed one.
    // The last two must give 0 and 0, as the scan loop then does not run.
    struct Range { int first, end; };
    for (const auto r : { Range { 600, 700 }, Range { 100, 1000 }, Range { -50, 5000 }, Range { 256, 768 },
                          Range { 0, 1100 }, Range { 500, 500 }, Range { 900, 300 } })
    {
        float lo, hi;
        wave->peakInRange (r.first, r.end, lo, hi);
        float expectLo = 0.0f, expectHi = 0.0f;
        for (int i = std::max (r.first, 0); i < std::min (r.end, 1100); ++i)
        {
            expectLo = std::min (expectLo, mono[(size_t) i]);
            expectHi = std::max (expectHi, mono[(size_t) i]);
        }
        EXPECT_EQ (lo, expectLo) << r.first << ".." << r.end;
        EXPECT_EQ (hi, expectHi) << r.first << ".." << r.end;
    }
}
