/*
 * Tests the master bus processor as a whole through its setters, process(), the meter snapshot and
 * the two histories. Most tests prepare a processor, change settings, run synthetic signals
 * through it in place and then compare the buffers or readouts with values worked out by hand.
 * Others run two processors side by side and demand identical bits, for mono against stereo,
 * different block sizes, metering on and off, and wide against narrow vector lanes. Levels take
 * time to glide or settle, so a test that reads them has to run enough signal first.
 */
#include "dsp/CpuFeatures.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/MasterBusSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using zem::dsp::MasterBusProcessor;
using zem::dsp::MasterMeterSnapshot;
namespace mb = zem::dsp::masterbus;

namespace
{
constexpr double twoPi = 6.283185307179586;

std::unique_ptr<MasterBusProcessor> preparedProcessor (float fs = 48000.0f)
{
    auto p = std::make_unique<MasterBusProcessor>();
    p->prepare (fs);
    return p;
}

/** Runs a sine through in blocks; right null runs mono. Returns the last block. */
std::vector<float> runSine (MasterBusProcessor& p, double hz, float ampL, float ampR, double seconds,
                            bool stereo = true, int block = 128, float fs = 48000.0f)
{
    std::vector<float> l ((size_t) block), r ((size_t) block);
    const long total = (long) (seconds * fs);
    // The phase is shared by all calls, also across tests, so a repeated sine goes on without a
    // jump. Its starting point therefore depends on what ran before, and the bit-exact tests build
    // their own signals instead.
    static long phase = 0;
    // Only whole blocks are run, so the length is rounded up: half a second is 24000 samples, or
    // 187.5 blocks of 128, and becomes 188. The returned block is the left channel after
    // processing.
    for (long done = 0; done < total; done += block)
    {
        for (int i = 0; i < block; ++i, ++phase)
        {
            const float s = (float) std::sin (twoPi * hz * (double) phase / fs);
            l[(size_t) i] = ampL * s;
            r[(size_t) i] = ampR * s;
        }
        p.process (l.data(), stereo ? r.data() : nullptr, block);
    }
    return l;
}

/** Settings that make every section linear for small signals. */
void makeLinear (MasterBusProcessor& p)
{
    // A ratio of 1 gives no reduction at any level, so the bands still split and sum but no longer
    // compress. The ceiling stays active, which is why the result is linear for small signals
    // only.
    for (int b = 0; b < 3; ++b)
        p.setBandRatio (b, 1.0f);
    p.setGlueEnabled (false);
    p.setSaturationEnabled (false);
    p.setAutoGain (false);
    // The reset comes after the setters, so that the run starts from these settings with nothing
    // left from before.
    p.reset();
}
} // namespace

TEST (MasterBusProcessor, PrepareTreatsRatesOfAThousandOrLessAs48k)
{
    struct Case { float rate, expected; int interval, block; };
    // The publish interval is a fiftieth of a second and the loudness block a tenth, both cut to
    // whole samples: 1001 gives 20 and 100. NaN must end up with the refused rates, although it is
    // neither above nor below 1000.
    const Case cases[] = { { 0.0f, 48000.0f, 960, 4800 }, { 1000.0f, 48000.0f, 960, 4800 },
                           { 1001.0f, 1001.0f, 20, 100 }, { 44100.0f, 44100.0f, 882, 4410 },
                           { 48000.0f, 48000.0f, 960, 4800 }, { std::nanf (""), 48000.0f, 960, 4800 } };
    for (const auto& c : cases)
    {
        auto p = preparedProcessor (c.rate);
        EXPECT_EQ (p->getSampleRate(), c.expected) << c.rate;
        EXPECT_EQ (p->getPublishInterval(), c.interval) << c.rate;
        EXPECT_EQ (p->getLoudnessBlockLength(), c.block) << c.rate;
    }
}

TEST (MasterBusProcessor, CrossoverSettersClampAndOnlyAChangeMarksDirty)
{
    auto p = preparedProcessor();
    float l[4] {}, r[4] {};
    // A first block takes up the crossovers set by prepare(), so the flag starts out cleared and
    // what follows shows the setters alone.
    p->process (l, r, 4);
    ASSERT_FALSE (p->areCrossoversDirty());

    // The low split stops at 7500 Hz, and the high split must be at least 1.6 times the low one:
    // 7500 * 1.6 = 12000, and further down 100 * 1.6 = 160.
    p->setCrossovers (8000.0f, 9000.0f);
    EXPECT_EQ (p->getSettings().lowSplitHz, 7500.0f);
    EXPECT_EQ (p->getSettings().highSplitHz, 12000.0f);
    EXPECT_TRUE (p->areCrossoversDirty());

    p->setCrossovers (100.0f, 120.0f);
    EXPECT_EQ (p->getSettings().lowSplitHz, 100.0f);
    EXPECT_EQ (p->getSettings().highSplitHz, 160.0f);
    p->process (l, r, 4);
    EXPECT_FALSE (p->areCrossoversDirty());
    // These are the values already stored after clamping, so nothing changes and the flag stays
    // clear.
    p->setCrossovers (100.0f, 160.0f);
    EXPECT_FALSE (p->areCrossoversDirty());

    p->setBassMonoFrequency (20.0f);
    EXPECT_EQ (p->getSettings().bassMonoHz, 40.0f);
    EXPECT_TRUE (p->areCrossoversDirty());
    p->process (l, r, 4);
    // Asking for 20 Hz again is compared after clamping to 40, not as given; otherwise a repeated
    // out-of-range request would mark the crossovers dirty each time.
    p->setBassMonoFrequency (20.0f);
    EXPECT_FALSE (p->areCrossoversDirty());
}

TEST (MasterBusProcessor, SettersClampToTheirRanges)
{
    MasterBusProcessor p;
    // A negative release is stored as -1 and is not clamped up to 0.1. Only values from zero
    // upwards go through the range of 0.1 to 1.2 seconds.
    p.setGlueRelease (-5.0f);
    EXPECT_EQ (p.getSettings().glueReleaseSeconds, -1.0f);
    p.setGlueRelease (0.05f);
    EXPECT_EQ (p.getSettings().glueReleaseSeconds, 0.1f);
    p.setGlueRelease (3.0f);
    EXPECT_EQ (p.getSettings().glueReleaseSeconds, 1.2f);

    // A copy of the settings, so the comparison below is with the state before the calls. The
    // bands are 0 to 2; an index of -1 or 3 must leave all three entries of each array as they
    // were.
    const auto before = p.getSettings();
    p.setBandThreshold (3, -10.0f);
    p.setBandRatio (-1, 4.0f);
    p.setBandGain (3, 6.0f);
    EXPECT_EQ (p.getSettings().bandThresholdDb, before.bandThresholdDb);
    EXPECT_EQ (p.getSettings().bandRatio, before.bandRatio);
    EXPECT_EQ (p.getSettings().bandGainDb, before.bandGainDb);

    // Each call overshoots one end of its range, so the values expected below are those ends, for
    // example 8 as the highest band ratio and -6 dB as the lowest ceiling.
    p.setBandThreshold (0, -99.0f);
    p.setBandRatio (1, 50.0f);
    p.setBandGain (2, -40.0f);
    p.setGlueThreshold (5.0f);
    p.setGlueRatio (0.5f);
    p.setGlueAttack (100.0f);
    p.setGlueMakeup (-3.0f);
    p.setGlueMix (1.5f);
    p.setSaturationDrive (30.0f);
    p.setSaturationTone (100.0f);
    p.setSaturationAmount (-1.0f);
    p.setOutputGain (20.0f);
    p.setWidth (3.0f);
    p.setCeiling (-10.0f);
    const auto& s = p.getSettings();
    EXPECT_EQ (s.bandThresholdDb[0], -40.0f);
    EXPECT_EQ (s.bandRatio[1], 8.0f);
    EXPECT_EQ (s.bandGainDb[2], -12.0f);
    EXPECT_EQ (s.glueThresholdDb, 0.0f);
    EXPECT_EQ (s.glueRatio, 1.0f);
    EXPECT_EQ (s.glueAttackMs, 30.0f);
    EXPECT_EQ (s.glueMakeupDb, 0.0f);
    EXPECT_EQ (s.glueMix, 1.0f);
    EXPECT_EQ (s.saturationDriveDb, 18.0f);
    EXPECT_EQ (s.saturationToneHz, 2000.0f);
    EXPECT_EQ (s.saturationAmount, 0.0f);
    EXPECT_EQ (s.outputGainDb, 12.0f);
    EXPECT_EQ (s.width, 2.0f);
    EXPECT_EQ (s.ceilingDb, -6.0f);
}

TEST (MasterBusProcessor, ToneFilterFollowsModelAndRate)
{
    struct Case { float rate; uint8_t model; float expected; };
    // The default tone is 18000 Hz. Model 1 takes 0.6 of it, 10800, and the sample rate caps it at
    // 0.45 times the rate: at 32000 that is 14400, while at 48000 the cap of 21600 doesn't bite.
    // Model 7 behaves like model 0.
    const Case cases[] = { { 48000.0f, 0, 18000.0f }, { 48000.0f, 2, 18000.0f }, { 48000.0f, 1, 10800.0f },
                           { 48000.0f, 7, 18000.0f }, { 32000.0f, 0, 14400.0f } };
    for (const auto& c : cases)
    {
        auto p = preparedProcessor (c.rate);
        p->setSaturationModel (c.model);
        EXPECT_NEAR (p->getToneFilterFrequency(), c.expected, 0.01f) << (int) c.model << " at " << c.rate;
    }
    // Model numbers are not clamped as the other settings are; the number is kept and mapped only
    // where it is used.
    MasterBusProcessor p;
    p.setSaturationModel (7);
    EXPECT_EQ (p.getSettings().saturationModel, 7); // stored, sounds as console
}

TEST (MasterBusProcessor, NullLeftOrNoSamplesTouchesNothing)
{
    auto p = preparedProcessor();
    float r[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    // A null left channel, a count of zero and a negative count each return early, even though the
    // other arguments are usable.
    p->process (nullptr, r, 8);
    p->process (r, nullptr, 0);
    p->process (r, r, -3);
    for (float v : r)
        EXPECT_EQ (v, 1.0f);
    const auto s = p->meterSnapshot();
    // Nothing has been published yet, so the snapshot still holds the values of a newly
    // constructed one.
    const MasterMeterSnapshot defaults;
    EXPECT_EQ (s.outputLevel, defaults.outputLevel);
    EXPECT_EQ (s.inputLevel, defaults.inputLevel);
    float h[16];
    // A history delivers the full number asked for even before any audio has run; the places not
    // yet written read as zero.
    EXPECT_EQ (p->readScopeHistory (h, 16), 16);
    for (float v : h)
        EXPECT_EQ (v, 0.0f);
}

TEST (MasterBusProcessor, SilenceStaysSilentAndReadsFloorValues)
{
    auto p = preparedProcessor();
    // Three publish intervals of 960 samples, so the snapshot read afterwards has been filled by
    // the run and doesn't just show defaults.
    std::vector<float> l (960 * 3, 0.0f), r (960 * 3, 0.0f);
    p->process (l.data(), r.data(), (int) l.size());
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE (l[i] == 0.0f && r[i] == 0.0f) << i;
    // Levels bottom out at -120 dB and loudness at -70. Correlation has no signal to work with and
    // reads 1, the same as for two equal channels.
    const auto s = p->meterSnapshot();
    EXPECT_EQ (s.inputLevel, -120.0f);
    EXPECT_EQ (s.outputLevel, -120.0f);
    EXPECT_EQ (s.peak, -120.0f);
    EXPECT_EQ (s.leftRms, -120.0f);
    EXPECT_EQ (s.correlation, 1.0f);
    EXPECT_EQ (s.momentaryLoudness, -70.0f);
    EXPECT_EQ (s.integratedLoudness, -70.0f);
}

TEST (MasterBusProcessor, MonoRunMetersBothChannelsEqually)
{
    auto mono = preparedProcessor();
    // The right channel is passed as null, so its amplitude of 0 has no effect; both sides of the
    // meters must show the left signal.
    runSine (*mono, 220.0, 0.3f, 0.0f, 1.0, false);
    const auto s = mono->meterSnapshot();
    EXPECT_EQ (s.leftPeak, s.rightPeak);
    EXPECT_EQ (s.leftRms, s.rightRms);
    EXPECT_NEAR (s.correlation, 1.0f, 1.0e-5f);
    std::vector<float> hl (4096), hr (4096);
    ASSERT_EQ (mono->readStereoHistory (hl.data(), hr.data(), 4096), 4096);
    EXPECT_EQ (hl, hr);
    EXPECT_GT (s.momentaryLoudness, -30.0f);
}

TEST (MasterBusProcessor, MonoWritesOnlyTheLeftChannel)
{
    auto p = preparedProcessor();
    float l[64], r[64];
    for (int i = 0; i < 64; ++i)
        l[i] = r[i] = 0.25f * (float) std::sin (0.1 * i);
    float untouched[64];
    std::copy (r, r + 64, untouched);
    p->process (l, nullptr, 64);
    EXPECT_TRUE (std::equal (r, r + 64, untouched));
}

TEST (MasterBusProcessor, SignalIsDelayedByFifteenSamples)
{
    auto p = preparedProcessor();
    makeLinear (*p);
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    // A single impulse with silence after it: the first output that isn't zero marks the delay.
    // Saturation is off here, so the delay doesn't depend on it being on.
    l[0] = r[0] = 0.5f;
    p->process (l.data(), r.data(), 64);
    // The comparison is exact, so no filter may let even a trace of the impulse out before sample
    // 15.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (l[(size_t) i], 0.0f) << i;
    EXPECT_GT (std::fabs (l[15]), 0.1f);
}

TEST (MasterBusProcessor, SplitBandsSumFlatWhenUncompressed)
{
    // Linkwitz-Riley bands with the phase-matching all-pass: the magnitude of the
    // sum is flat, so a sine at any frequency keeps its level.
    for (double hz : { 60.0, 150.0, 600.0, 2500.0, 8000.0 })
    {
        auto p = preparedProcessor();
        makeLinear (*p);
        std::vector<float> l (48000), r (48000);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.1f * (float) std::sin (twoPi * hz * (double) i / 48000.0);
        p->process (l.data(), r.data(), (int) l.size());
        double sum = 0.0;
        // The first half second is left out because the filters are still settling. Each frequency
        // in the list completes whole cycles in the remaining half second, so its mean square is
        // not skewed by a partial one.
        for (size_t i = 24000; i < l.size(); ++i)
            sum += (double) l[i] * l[i] + (double) r[i] * r[i];
        // Two channels of 24000 samples make 48000 values. A sine of amplitude 0.1 has a mean
        // square of 0.1 * 0.1 / 2 = 0.005, so an unchanged level gives 0 dB.
        EXPECT_NEAR (10.0 * std::log10 (sum / 48000.0 / 0.005), 0.0, 0.01) << hz;
    }
}

TEST (MasterBusProcessor, CeilingSoftClipKeepsSmallSamplesAndBoundsLargeOnes)
{
    // The default-style ceiling of -0.3 dB is a factor of about 0.96605. Up to roughly 0.7 of it,
    // 0.67624, samples pass unchanged; above that the expected values follow a tanh bend over the
    // remaining 0.3. For an input of 1 this is 0.67624 + 0.28982 * tanh (0.32376 / 0.28982), about
    // 0.91.
    const float c = std::exp (-0.3f * 0.11512925f);
    EXPECT_EQ (mb::ceilingSoftClip (0.67624f, c), 0.67624f);
    EXPECT_NEAR (mb::ceilingSoftClip (1.0f, c), 0.90999f, 1.0e-4f);
    EXPECT_NEAR (mb::ceilingSoftClip (2.0f, c), 0.96599f, 1.0e-4f);
    EXPECT_NEAR (mb::ceilingSoftClip (-2.0f, c), -0.96599f, 1.0e-4f);
    // Even a huge input may reach the ceiling but not exceed it, rounding included.
    EXPECT_LE (mb::ceilingSoftClip (1.0e6f, c), c);
}

TEST (MasterBusProcessor, SaturationNormaliserBringsPeakToOneAtZeroDrive)
{
    for (uint8_t model : { 0, 1, 2, 9 })
    {
        const float n = mb::saturationNormaliser (model, 1.0f);
        // The curve is taken at both -1 and 1 because it need not be symmetric; the larger side
        // decides the peak.
        const float peak = std::fmax (std::fabs (mb::saturationCurve (model, -1.0f, 1.0f)),
                                      std::fabs (mb::saturationCurve (model, 1.0f, 1.0f)));
        EXPECT_NEAR (peak * n, 1.0f, 1.0e-6f) << (int) model;
    }
    // 18 dB is a drive factor of about 7.94, where the peak is allowed to fall to 0.35 + 0.65 /
    // 2.82 = 0.58. At a factor of 1 the same expression gives 1, in line with the loop above.
    const float d = std::exp (18.0f * 0.11512925f);
    EXPECT_NEAR (mb::saturationNormaliser (0, d) * std::tanh (d), 0.35f + 0.65f / std::sqrt (d), 1.0e-5f);
    EXPECT_EQ (mb::saturationCurve (7, 0.4f, 2.0f), mb::saturationCurve (0, 0.4f, 2.0f));
}

TEST (MasterBusProcessor, SoloGlidesOtherBandsOutAndMultibandOffBringsAllBack)
{
    // A low and a high tone: soloing the mid band removes both.
    auto p = preparedProcessor();
    makeLinear (*p);
    auto run = [&p] (double seconds)
    {
        std::vector<float> l (128), r (128);
        // The phase outlives each call of the lambda, so the tones run on unbroken through all
        // three stretches and the level changes come from the settings alone.
        static long phase = 0;
        for (long done = 0; done < (long) (seconds * 48000); done += 128)
        {
            for (int i = 0; i < 128; ++i, ++phase)
                l[(size_t) i] = r[(size_t) i] = 0.05f * (float) (std::sin (twoPi * 60.0 * phase / 48000.0)
                                                                + std::sin (twoPi * 9000.0 * phase / 48000.0));
            p->process (l.data(), r.data(), 128);
        }
        return p->meterSnapshot().outputLevel;
    };
    const float all = run (1.0);
    p->setBandSolo (1, true);
    // Two seconds give both the gliding band gains and the smoothed output level time to settle
    // before the snapshot.
    EXPECT_LT (run (2.0), all - 25.0f);
    // Band 1 is still soloed at this point. With multiband off the solo no longer counts, and the
    // level must return to what it was at the start.
    p->setMultiband (false);
    EXPECT_NEAR (run (2.0), all, 0.2f);
}

TEST (MasterBusProcessor, GlueParallelMixWithoutReductionScalesByMakeup)
{
    auto plain = preparedProcessor();
    auto glued = preparedProcessor();
    makeLinear (*plain);
    makeLinear (*glued);
    glued->setGlueEnabled (true);
    // A sine of amplitude 0.1 stays far below a threshold of 0 dB, so the glue reduces nothing and
    // what remains is its makeup and mix.
    glued->setGlueThreshold (0.0f);
    glued->setGlueMix (0.5f);
    glued->setGlueMakeup (2.0f);
    // The glue settings were changed after makeLinear() had done its reset, so the processor is
    // reset once more before the run.
    glued->reset();
    std::vector<float> a (256), b (256), ar (256), br (256);
    for (int blk = 0; blk < 20; ++blk)
    {
        for (int i = 0; i < 256; ++i)
            a[(size_t) i] = b[(size_t) i] = ar[(size_t) i] = br[(size_t) i]
                = 0.1f * (float) std::sin (twoPi * 440.0 * (blk * 256 + i) / 48000.0);
        plain->process (a.data(), ar.data(), 256);
        glued->process (b.data(), br.data(), 256);
    }
    for (int i = 0; i < 256; ++i)
    {
        // Only the last of the 20 blocks is compared. Samples near a zero crossing are skipped,
        // since dividing two tiny values would magnify rounding errors.
        if (std::fabs (a[(size_t) i]) > 0.01f)
        {
            // Half the signal stays dry and half gets 2 dB of makeup, a factor of 1.258925: 0.5 +
            // 0.5 * 1.258925 = 1.129463.
            EXPECT_NEAR (b[(size_t) i] / a[(size_t) i], 1.129463f, 1.0e-4f) << i;
        }
    }
}

TEST (MasterBusProcessor, BandReadoutsFadeToZeroWithMultibandOff)
{
    auto p = preparedProcessor();
    runSine (*p, 100.0, 0.8f, 0.8f, 0.5);
    // Makes sure there is some reduction in the low band first; otherwise the zeros below would
    // prove nothing.
    EXPECT_GT (p->meterSnapshot().bandGainReduction[0], 1.0f);
    p->setMultiband (false);
    runSine (*p, 100.0, 0.8f, 0.8f, 0.5);
    const auto s = p->meterSnapshot();
    for (float gr : s.bandGainReduction)
        EXPECT_EQ (gr, 0.0f);
}

TEST (MasterBusProcessor, AutomaticReleaseFollowsTheCrestOfASteadySine)
{
    auto p = preparedProcessor();
    // A steady sine has a fixed crest of about 3 dB, so the automatic release settles to one
    // value, near the slow end of its 0.1 to 1.2 seconds. The long run gives it time to get there.
    runSine (*p, 440.0, 0.5f, 0.5f, 8.0);
    EXPECT_NEAR (p->meterSnapshot().autoRelease, 1.089f, 0.02f);
    EXPECT_GT (p->meterSnapshot().glueGainReduction, 0.0f);
}

TEST (MasterBusProcessor, AutoGainMatchesOutputToInputAndOffReturnsToUnity)
{
    auto p = preparedProcessor();
    p->setSaturationDrive (9.0f);
    p->setOutputGain (0.0f);
    p->setAutoGain (true);
    p->reset();
    // At this low level the 9 dB of drive clearly changes the loudness, which gives the automatic
    // gain something to correct.
    runSine (*p, 440.0, 0.05f, 0.05f, 4.0);
    const auto on = p->meterSnapshot();
    EXPECT_NEAR (on.outputLevel, on.inputLevel, 0.5f);
    p->setAutoGain (false);
    runSine (*p, 440.0, 0.05f, 0.05f, 2.0);
    const auto off = p->meterSnapshot();
    // With the correction gone the levels must lie apart again, which shows that the match above
    // was due to the automatic gain.
    EXPECT_GT (std::fabs (off.outputLevel - off.inputLevel), 2.0f);
}

TEST (MasterBusProcessor, ScopeHistoryReturnsTheNewestSamplesOldestFirst)
{
    auto p = preparedProcessor();
    float dummy[4];
    // A null buffer or a count of zero yields 0, and the stereo read refuses when just one of its
    // two buffers is missing.
    EXPECT_EQ (p->readScopeHistory (nullptr, 10), 0);
    EXPECT_EQ (p->readScopeHistory (dummy, 0), 0);
    EXPECT_EQ (p->readStereoHistory (dummy, nullptr, 4), 0);

    std::vector<float> l (5000), r (5000);
    for (int i = 0; i < 5000; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.2f * (float) std::sin (twoPi * 300.0 * i / 48000.0);
    p->process (l.data(), r.data(), 5000);
    std::vector<float> hl (10000), hr (10000);
    // The histories hold 4096 samples, so a larger request is cut down. The first value returned
    // is sample 5000 - 4096 = 904 of the processed block, the last one sample 4999.
    ASSERT_EQ (p->readStereoHistory (hl.data(), hr.data(), 10000), 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (hl[(size_t) i], l[(size_t) (5000 - 4096 + i)]) << i;

    std::vector<float> scope (10000);
    EXPECT_EQ (p->readScopeHistory (scope.data(), 10000), 4096);
    // A short request takes the newest samples, not the oldest ones held: with 3 asked for, index
    // 2 is the last sample processed.
    std::vector<float> last (3);
    ASSERT_EQ (p->readStereoHistory (last.data(), hr.data(), 3), 3);
    EXPECT_EQ (last[2], l[4999]);
}

TEST (MasterBusProcessor, ResetZeroesHistoriesButTheirPositionsGoOn)
{
    auto p = preparedProcessor();
    std::vector<float> l (100, 0.5f), r (100, 0.5f);
    p->process (l.data(), r.data(), 100);
    p->reset();
    // The buffer is filled with ones beforehand, so the zeros must really have been written by the
    // read.
    std::vector<float> h (4096, 1.0f), h2 (4096);
    ASSERT_EQ (p->readStereoHistory (h.data(), h2.data(), 4096), 4096);
    for (float v : h)
        ASSERT_EQ (v, 0.0f);

    std::vector<float> one { 0.5f }, oneR { 0.5f };
    for (int i = 0; i < 20; ++i)
    {
        // process() overwrites its buffers, so the input has to be set again for each one-sample
        // block.
        one[0] = oneR[0] = 0.5f;
        p->process (one.data(), oneR.data(), 1);
    }
    // 120 samples written in all: the newest lands at position 119.
    ASSERT_EQ (p->readStereoHistory (h.data(), h2.data(), 20), 20);
    EXPECT_EQ (h[19], one[0]);
    EXPECT_EQ (p->meterSnapshot().integratedLoudness, -70.0f);
}

TEST (MasterBusProcessor, ANonFiniteSampleCostsAtMostOneBlock)
{
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        auto p = preparedProcessor();
        // A second of normal signal loads filters, envelopes and meters first, so the bad sample
        // meets a processor in full use.
        runSine (*p, 440.0, 0.5f, 0.5f, 1.0);

        std::vector<float> l (128), r (128);
        for (int i = 0; i < 128; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.5f * (float) std::sin (twoPi * 440.0 * i / 48000.0);
        // One bad sample in the left channel only, in the middle of a block. Both output channels
        // must come out finite all the same.
        l[40] = bad;
        p->process (l.data(), r.data(), 128);
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << i;

        const auto after = runSine (*p, 440.0, 0.5f, 0.5f, 4.0);
        for (float v : after)
            ASSERT_TRUE (std::isfinite (v));
        // Finite output alone would also be met by silence, so the sine has to be audible again as
        // well.
        EXPECT_GT (*std::max_element (after.begin(), after.end()), 0.1f);
        const auto s = p->meterSnapshot();
        for (float v : { s.inputLevel, s.outputLevel, s.leftRms, s.correlation, s.glueLevel, s.autoRelease,
                         s.momentaryLoudness, s.shortTermLoudness, s.integratedLoudness, s.bandGainReduction[0] })
            EXPECT_TRUE (std::isfinite (v));
        // The integrated loudness must not be stuck at its floor of -70 after the bad block; the
        // good blocks still count.
        EXPECT_GT (s.integratedLoudness, -30.0f);
        std::vector<float> h (4096), h2 (4096);
        p->readStereoHistory (h.data(), h2.data(), 4096);
        for (float v : h)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (MasterBusProcessor, NaNSettingsAreIgnoredAndTheBusKeepsSounding)
{
    auto p = preparedProcessor();
    // This has to be a copy, because getSettings() gives access to the live settings and the
    // comparison would otherwise be with itself.
    const auto before = p->getSettings();
    const float nan = std::nanf ("");
    p->setBassMonoFrequency (nan);
    // One NaN is enough to leave the low split alone, even though the other frequency given is
    // valid.
    p->setCrossovers (nan, 3000.0f);
    for (int b = 0; b < 3; ++b)
    {
        p->setBandThreshold (b, nan);
        p->setBandRatio (b, nan);
        p->setBandGain (b, nan);
    }
    p->setGlueThreshold (nan);
    p->setGlueRatio (nan);
    p->setGlueAttack (nan);
    p->setGlueRelease (nan);
    p->setGlueMakeup (nan);
    p->setGlueMix (nan);
    p->setSaturationDrive (nan);
    p->setSaturationTone (nan);
    p->setSaturationAmount (nan);
    p->setOutputGain (nan);
    p->setWidth (nan);
    p->setCeiling (nan);
    const auto& s = p->getSettings();
    EXPECT_EQ (s.bassMonoHz, before.bassMonoHz);
    EXPECT_EQ (s.lowSplitHz, before.lowSplitHz);
    EXPECT_EQ (s.bandThresholdDb, before.bandThresholdDb);
    EXPECT_EQ (s.bandRatio, before.bandRatio);
    EXPECT_EQ (s.glueReleaseSeconds, before.glueReleaseSeconds);
    EXPECT_EQ (s.ceilingDb, before.ceilingDb);

    // Checks the settings by ear, so to speak: a NaN that had slipped into a gain or filter would
    // show up here as silence or as no number at all.
    const auto out = runSine (*p, 440.0, 0.5f, 0.5f, 0.5);
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.1f);

    p->setCrossovers (INFINITY, INFINITY); // infinities clamp like any large value
    EXPECT_EQ (p->getSettings().lowSplitHz, 7500.0f);
    EXPECT_EQ (p->getSettings().highSplitHz, 12000.0f);
}

TEST (MasterBusProcessor, MonoRunIsBitExactWithAStereoRunOfTheSameSignal)
{
    // Mono computes the right path once; it must give the bits a full stereo run
    // of a copied left input gives, meters and histories included.
    auto mono = preparedProcessor();
    auto stereo = preparedProcessor();
    // Solo, drive, automatic gain, width and glue mix are all moved away from their starting
    // values, so the comparison also covers the sections that glide or carry state.
    for (auto* p : { mono.get(), stereo.get() })
    {
        p->setSaturationModel (2);
        p->setSaturationDrive (12.0f);
        p->setAutoGain (true);
        p->setWidth (1.7f);
        p->setGlueMix (0.6f);
        p->setBandSolo (2, true);
    }
    std::vector<float> a (100), b (100), br (100);
    for (int blk = 0; blk < 300; ++blk)
    {
        // Releasing the solo and moving the crossovers halfway makes both processors glide and
        // take new filter coefficients while their states are in use.
        if (blk == 150)
            for (auto* p : { mono.get(), stereo.get() })
            {
                p->setBandSolo (2, false);
                p->setCrossovers (300.0f, 5000.0f);
            }
        for (int i = 0; i < 100; ++i)
        {
            const double t = (blk * 100 + i) / 48000.0;
            a[(size_t) i] = b[(size_t) i] = br[(size_t) i]
                = (float) (0.7 * std::sin (twoPi * 70.0 * t) + 0.4 * std::sin (twoPi * 4100.0 * t));
        }
        mono->process (a.data(), nullptr, 100);
        stereo->process (b.data(), br.data(), 100);
        // The first check compares mono with the stereo left channel, the second the two stereo
        // channels with each other; together they tie all three outputs.
        ASSERT_EQ (a, b) << "block " << blk;
        ASSERT_EQ (b, br) << "block " << blk;
    }
    const auto sm = mono->meterSnapshot(), ss = stereo->meterSnapshot();
    // Comparing bytes is stricter than comparing values: it would also tell 0 from -0.
    EXPECT_EQ (std::memcmp (&sm, &ss, sizeof (sm)), 0);
    std::vector<float> ml (4096), mr (4096), sl (4096), sr (4096);
    mono->readStereoHistory (ml.data(), mr.data(), 4096);
    stereo->readStereoHistory (sl.data(), sr.data(), 4096);
    EXPECT_EQ (ml, sl);
    EXPECT_EQ (mr, sr);
}

// The mono crossovers run as a pipeline that fills and drains in every
// pass; blocks shorter than its depth, passes split inside long blocks and a
// gliding bass-mono blend must all give the stereo path's bits.
TEST (MasterBusProcessor, MonoCrossoversGiveTheStereoBitsAtEveryBlockLength)
{
    auto mono = preparedProcessor();
    auto stereo = preparedProcessor();
    // The lengths repeat every 11 blocks. Block 40 has 100 samples and is followed by 256, 300,
    // 513 and 1, so the glide starting there can run across very different lengths.
    const int lengths[] { 1, 2, 3, 4, 5, 6, 7, 100, 256, 300, 513 };
    std::vector<float> a (513), b (513), br (513);
    int start = 0;
    for (int blk = 0; blk < 120; ++blk)
    {
        const int n = lengths[blk % 11];
        if (blk == 40 || blk == 80)
            for (auto* p : { mono.get(), stereo.get() })
                p->setBassMono (blk == 80); // glides out, then back in
        for (int i = 0; i < n; ++i)
        {
            // Time is counted in samples because the blocks differ in length; this keeps the sines
            // continuous from block to block.
            const double t = (start + i) / 48000.0;
            a[(size_t) i] = b[(size_t) i] = br[(size_t) i]
                = (float) (0.6 * std::sin (twoPi * 55.0 * t) + 0.3 * std::sin (twoPi * 900.0 * t + 1.0));
        }
        mono->process (a.data(), nullptr, n);
        stereo->process (b.data(), br.data(), n);
        // Only the first n samples belong to this block; the rest of the buffers still holds older
        // data.
        ASSERT_TRUE (std::equal (a.begin(), a.begin() + n, b.begin())) << "block " << blk << " of " << n;
        start += n;
    }
}

TEST (MasterBusProcessor, MonoAfterStereoStillRunsBothPaths)
{
    // Stereo material leaves the two paths in different states; a following mono
    // block must then run the right path on its own copy as before.
    auto p = preparedProcessor();
    std::vector<float> l (256), r (256);
    for (int i = 0; i < 256; ++i)
    {
        l[(size_t) i] = 0.5f * (float) std::sin (0.05 * i);
        r[(size_t) i] = -0.3f * (float) std::sin (0.11 * i);
    }
    p->process (l.data(), r.data(), 256);
    for (int i = 0; i < 256; ++i)
        l[(size_t) i] = 0.5f * (float) std::sin (0.05 * (i + 256));
    // Now the right channel is null although the paths have diverged, so the left result may not
    // simply be copied to the right.
    p->process (l.data(), nullptr, 256);
    std::vector<float> hl (256), hr (256);
    ASSERT_EQ (p->readStereoHistory (hl.data(), hr.data(), 256), 256);
    EXPECT_NE (hl, hr); // the right path still rings with its stereo past
    EXPECT_EQ (hl, std::vector<float> (l.begin(), l.end()));
}

TEST (MasterBusProcessor, BlockSizeAndMeteringLeaveTheSoundAsItIs)
{
    // The sample loop runs in passes; whatever the block size, and with the
    // meters off, every sample and (metering on) every readout comes out the
    // same. The glue is off: its release time is taken once per block.
    const int frames = 20000;
    std::vector<float> input ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        input[(size_t) i] = 0.8f * (float) std::sin (twoPi * 97.0 * i / 48000.0) * (i % 7000 < 3500 ? 1.0f : 0.1f);

    auto render = [&] (int block, bool metering, std::uint8_t model, MasterMeterSnapshot* meters) {
        auto p = std::make_unique<MasterBusProcessor>();
        p->setGlueEnabled (false);
        p->setSaturationModel (model);
        p->setSaturationDrive (9.0f);
        p->setAutoGain (true);
        p->prepare (48000.0f);
        p->setMetering (metering);
        // Each render works on its own copy, since processing is in place and the input is needed
        // again.
        auto x = input;
        for (int start = 0; start < frames;)
        {
            if (start == 9000)
                p->setSaturationDrive (14.0f); // a glide across block and pass boundaries
            // A block is cut short at sample 9000 so that the drive changes at the same sample for
            // each block size. With blocks of 128 the 71st starts at 8960 and is cut to 40
            // samples; with 1024 the ninth starts at 8192 and is cut to 808.
            const int n = std::min ({ block, frames - start, start < 9000 ? 9000 - start : frames });
            p->process (x.data() + start, nullptr, n);
            start += n;
        }
        if (meters != nullptr)
            *meters = p->meterSnapshot();
        return x;
    };

    for (std::uint8_t model = 0; model <= 2; ++model)
    {
        MasterMeterSnapshot expectedMeters, meters;
        // Blocks of 128 with metering on serve as the reference for the other renders of the same
        // model.
        const auto expected = render (128, true, model, &expectedMeters);
        for (const int block : { 1, 77, 256, 300, 1024 })
        {
            EXPECT_EQ (render (block, true, model, &meters), expected) << "model " << (int) model << ", blocks of " << block;
            // For the readouts to agree, publishing must fall on the same samples however the
            // audio is cut into blocks.
            EXPECT_EQ (std::memcmp (&meters, &expectedMeters, sizeof (meters)), 0) << "model " << (int) model << ", blocks of " << block;
        }
        EXPECT_EQ (render (128, false, model, nullptr), expected) << "model " << (int) model << ", meters off";
    }
}

// Where the processor has AVX2 the half-band sums and the curves take wider
// lanes; with them and without, every output sample and readout is the same.
TEST (MasterBusProcessor, WiderLanesGiveTheSameBits)
{
    for (const std::uint8_t model : { 0, 1, 2 })
    {
        std::vector<float> out[2];
        zem::dsp::MasterMeterSnapshot meters[2];
        for (const bool wide : { false, true })
        {
            // The switch is not part of a processor but holds for the program, so it is set before
            // the processor is made and used.
            zem::dsp::cpu::allowAvx2 (wide);
            auto p = preparedProcessor();
            p->setSaturationModel (model);
            p->setSaturationDrive (10.0f);
            p->setAutoGain (true);
            auto& y = out[wide ? 1 : 0];
            y.resize (48000);
            for (std::size_t i = 0; i < y.size(); ++i)
                y[i] = (float) (0.8 * std::sin (twoPi * 110.0 * (double) i / 48000.0) * std::exp (-(double) (i % 9000) / 2500.0));
            for (std::size_t start = 0; start < y.size(); start += 300)
                p->process (y.data() + start, nullptr, (int) std::min<std::size_t> (300, y.size() - start));
            meters[wide ? 1 : 0] = p->meterSnapshot();
        }
        // Wide lanes are allowed again before the checks, so the next model and later tests don't
        // inherit the narrow setting.
        zem::dsp::cpu::allowAvx2 (true);
        EXPECT_EQ (std::memcmp (out[0].data(), out[1].data(), out[0].size() * sizeof (float)), 0) << "model " << int (model);
        EXPECT_EQ (std::memcmp (&meters[0], &meters[1], sizeof (meters[0])), 0) << "model " << int (model);
    }
}
