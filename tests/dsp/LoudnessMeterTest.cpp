/*
 * Feeds sines through K-weighting filters into the loudness meter and compares its readings with
 * levels worked out by hand. Filtered sample pairs go in one at a time, and the meter gathers them
 * into blocks of a tenth of a second that feed the momentary, short-term and integrated readings.
 * A reading of -70 stands for silence or for nothing measured yet.
 */
#include "dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using zem::dsp::Biquad;
using zem::dsp::LoudnessMeter;

namespace
{
/** A meter with its own K-weighting, fed like the processor feeds it. */
struct WeightedMeter
{
    explicit WeightedMeter (double fs)
    {
        for (int ch = 0; ch < 2; ++ch)
            LoudnessMeter::designKWeighting (shelf[ch], highPass[ch], fs);
        meter.setBlockLength ((int) (fs / 10.0));
    }

    void add (float l, float r)
    {
        // The meter does no weighting itself, so both filters must run first. Each channel has its
        // own pair because the filters carry state from sample to sample.
        meter.addSample (highPass[0].process (shelf[0].process (l)), highPass[1].process (shelf[1].process (r)));
    }

    void addSine (double hz, double fs, float amplitudeL, float amplitudeR, double seconds)
    {
        const int n = (int) (seconds * fs);
        // The phase lives on between calls, so a second sine of the same frequency joins the first
        // without a jump.
        for (int i = 0; i < n; ++i, ++phase)
        {
            const float s = (float) std::sin (2.0 * 3.14159265358979323846 * hz * (double) phase / fs);
            add (amplitudeL * s, amplitudeR * s);
        }
    }

    Biquad shelf[2], highPass[2];
    LoudnessMeter meter;
    long phase = 0;
};
} // namespace

TEST (LoudnessMeter, FullScaleSineAt997HzReadsZeroLufsBothSidesAndMinus3OneSided)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        WeightedMeter both (fs), oneSided (fs);
        both.addSine (997.0, fs, 1.0f, 1.0f, 3.0);
        oneSided.addSine (997.0, fs, 1.0f, 0.0f, 3.0);
        // A full-scale sine has a mean square of 0.5. Two sides add up to 1, which reads 0 LUFS;
        // one side alone gives 10 log10 (0.5) = -3.01.
        EXPECT_NEAR (both.meter.momentary(), 0.0f, 0.05f) << fs;
        EXPECT_NEAR (both.meter.shortTerm(), 0.0f, 0.05f) << fs;
        EXPECT_NEAR (both.meter.integrated(), 0.0f, 0.05f) << fs;
        EXPECT_NEAR (oneSided.meter.momentary(), -3.01f, 0.05f) << fs;
    }
}

TEST (LoudnessMeter, HistogramBinsAreTenthsOfALuFromMinus70)
{
    struct Case { float lufs; int bin; };
    // -23.04 lies 46.96 above -70 and so falls in bin 469. Values above the range share the last
    // bin, while -70 itself already counts as too quiet and gets -1.
    const Case cases[] = { { -69.95f, 0 }, { -23.04f, 469 }, { 4.9f, 749 }, { 12.0f, 749 }, { -70.0f, -1 }, { -90.0f, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (LoudnessMeter::binFor (c.lufs), c.bin) << c.lufs;
}

TEST (LoudnessMeter, SilenceReadsMinus70AndEntersNothing)
{
    WeightedMeter m (48000.0);
    m.addSine (1000.0, 48000.0, 0.0f, 0.0f, 2.0);
    EXPECT_EQ (m.meter.momentary(), -70.0f);
    EXPECT_EQ (m.meter.shortTerm(), -70.0f);
    EXPECT_EQ (m.meter.integrated(), -70.0f);
    for (int b = 0; b < LoudnessMeter::histogramBins; ++b)
        ASSERT_EQ (m.meter.binCount (b), 0u) << b;
}

TEST (LoudnessMeter, FirstThreeBlocksAverageWhatThereIsAndEnterNoHistogram)
{
    WeightedMeter m (48000.0);
    // The momentary window spans four blocks. Until the fourth is complete the reading averages
    // the blocks there are, but nothing enters the histogram.
    m.addSine (997.0, 48000.0, 0.5f, 0.5f, 0.3); // three blocks
    EXPECT_NEAR (m.meter.momentary(), 20.0f * std::log10 (0.5f), 0.05f);
    EXPECT_EQ (m.meter.integrated(), -70.0f);
    m.addSine (997.0, 48000.0, 0.5f, 0.5f, 0.1); // the fourth
    EXPECT_NEAR (m.meter.integrated(), 20.0f * std::log10 (0.5f), 0.05f);
}

TEST (LoudnessMeter, RelativeGateLeavesQuietPassagesOut)
{
    // 10 s at -20 LUFS-ish then 10 s 30 dB quieter: the quiet blocks lie more
    // than 10 LU below the ungated mean, so the integrated value stays near the loud part.
    WeightedMeter m (48000.0);
    // Equal times at -20 and -50 give an ungated mean near -23 and so a gate near -33, which the
    // quiet half fails although it lies above -70.
    m.addSine (997.0, 48000.0, 0.1f, 0.1f, 10.0);
    const float loud = m.meter.integrated();
    m.addSine (997.0, 48000.0, 0.1f * 0.0316f, 0.1f * 0.0316f, 10.0);
    EXPECT_NEAR (m.meter.integrated(), loud, 0.2f);
    EXPECT_NEAR (m.meter.shortTerm(), loud - 30.0f, 0.1f);
}

TEST (LoudnessMeter, ResetEmptiesEverything)
{
    WeightedMeter m (48000.0);
    m.addSine (997.0, 48000.0, 0.5f, 0.5f, 1.0);
    m.meter.reset();
    EXPECT_EQ (m.meter.momentary(), -70.0f);
    EXPECT_EQ (m.meter.shortTerm(), -70.0f);
    EXPECT_EQ (m.meter.integrated(), -70.0f);
    EXPECT_EQ (m.meter.binCount (LoudnessMeter::binFor (-6.02f)), 0u);
}

TEST (LoudnessMeter, NonFiniteBlockIsDroppedNotKept)
{
    WeightedMeter m (48000.0);
    m.addSine (997.0, 48000.0, 0.5f, 0.5f, 1.0);
    const float before = m.meter.integrated();
    // Going straight to the meter keeps the NaN out of the filters' state. The zeros after it fill
    // up exactly one block, so the sum holding the NaN is completed and has to be dropped.
    m.meter.addSample (std::nanf (""), 0.0f);
    for (int i = 1; i < m.meter.getBlockLength(); ++i)
        m.meter.addSample (0.0f, 0.0f);
    EXPECT_TRUE (std::isfinite (m.meter.momentary()));
    EXPECT_EQ (m.meter.integrated(), before);
    m.addSine (997.0, 48000.0, 0.5f, 0.5f, 1.0);
    EXPECT_NEAR (m.meter.momentary(), before, 0.05f);
}
