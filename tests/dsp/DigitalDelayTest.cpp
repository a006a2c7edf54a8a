/*
 * Drives the stereo delay through process() and uses its getters to see what is under way inside.
 * A delay time set before prepare() applies at once, while a later change starts a crossfade that
 * advances only as samples are processed, so runSilence() serves as the clock. Echo positions
 * follow from time x rate, for example 0.1 s x 48000 = 4800 samples. The remaining tests cover
 * mono against stereo, clearing, switching off and on, and long runs with random settings.
 */
#include "dsp/DigitalDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using zem::dsp::DigitalDelay;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

std::unique_ptr<DigitalDelay> makeDelay (float rate = 48000.0f, bool on = true)
{
    auto d = std::make_unique<DigitalDelay>();
    d->setEnabled (on);
    d->prepare (rate);
    return d;
}

// Advances the delay by a number of samples; the output is thrown away, as callers only look at
// the getters afterwards.
void runSilence (DigitalDelay& d, int samples)
{
    std::vector<float> l ((size_t) samples, 0.0f), r ((size_t) samples, 0.0f);
    d.process (l.data(), r.data(), samples);
}
} // namespace

TEST (DigitalDelay, SyncedTimeFollowsDivisionAndTempo)
{
    struct Case { int division; float bpm; float seconds; };
    // Division 5 is one beat, 0.5 s at 120 bpm, and a NaN tempo gives the same 0.5 s. Division 1
    // is a third of a beat: 60 / 90 / 3 = 60 / 270 s. Results stay at or above 0.02 s, the
    // shortest delay.
    const Case cases[] = {
        { 5, 120.0f, 0.5f }, { 7, 40.0f, 2.0f },  { 9, 0.0f, 1.0f },   { -4, 120.0f, 0.125f },
        { 2, 1.0f, 0.25f },  { 5, notANumber, 0.5f },     { 0, 999.0f, 0.02f }, { 1, 90.0f, 60.0f / 270.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (DigitalDelay::syncedTime (c.division, c.bpm), c.seconds) << c.division << " @ " << c.bpm;
}

TEST (DigitalDelay, SettersClampAndIgnoreNonFiniteValues)
{
    DigitalDelay d;
    d.setTime (0.01f);
    EXPECT_FLOAT_EQ (d.getTime(), 0.02f);
    d.setTime (3.0f);
    EXPECT_FLOAT_EQ (d.getTime(), 2.0f);
    d.setFeedback (2.0f);
    EXPECT_FLOAT_EQ (d.getFeedback(), 0.95f);
    d.setTone (100.0f);
    EXPECT_FLOAT_EQ (d.getTone(), 1200.0f);
    d.setMix (-1.0f);
    EXPECT_FLOAT_EQ (d.getMix(), 0.0f);

    // These values lie inside the ranges, so an infinity that was clamped to a limit instead of
    // ignored would be noticed below.
    d.setTime (0.5f);
    d.setFeedback (0.3f);
    d.setTone (8000.0f);
    d.setMix (0.6f);
    for (auto bad : { notANumber, infinity, -infinity })
    {
        d.setTime (bad);
        d.setFeedback (bad);
        d.setTone (bad);
        d.setMix (bad);
    }
    EXPECT_FLOAT_EQ (d.getTime(), 0.5f);
    EXPECT_FLOAT_EQ (d.getFeedback(), 0.3f);
    EXPECT_FLOAT_EQ (d.getTone(), 8000.0f);
    EXPECT_FLOAT_EQ (d.getMix(), 0.6f);
}

TEST (DigitalDelay, EchoLandsAtTheDelayWithTheMixLaw)
{
    struct Case { float mix; float dry; float wet; };
    // The dry gain is min(1, 2 - 2 x mix) and the wet gain min(1, 2 x mix): both are full at 0.5,
    // and a mix of 0.25 leaves dry at 1 with wet at 0.5.
    const Case cases[] = { { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 1.0f }, { 1.0f, 0.0f, 1.0f }, { 0.25f, 1.0f, 0.5f } };
    for (const auto& c : cases)
    {
        auto d = std::make_unique<DigitalDelay>();
        d->setEnabled (true);
        d->setPingPong (false);
        d->setFeedback (0.0f);
        d->setTone (16000.0f);
        d->setTime (0.1f);
        d->setMix (c.mix);
        d->prepare (48000.0f);

        std::vector<float> l (6000, 0.0f), r (6000, 0.0f);
        l[0] = r[0] = 1.0f;
        d->process (l.data(), r.data(), (int) l.size());

        EXPECT_FLOAT_EQ (l[0], c.dry) << "mix " << c.mix;
        // The echo passes a one-pole tone filter, whose first output for an impulse is its
        // coefficient: 1 - exp(-2.094), about 0.877. At mix 0.25 the echo therefore starts at
        // about 0.438.
        const auto tc = 1.0f - std::exp (-2.0f * 3.14159265f * 16000.0f / 48000.0f);
        EXPECT_NEAR (l[4800], c.wet * tc, 1e-5f) << "mix " << c.mix;
        EXPECT_NEAR (r[4800], c.wet * tc, 1e-5f) << "mix " << c.mix;
        for (int i = 1; i < 4800; ++i)
            ASSERT_EQ (l[(size_t) i], 0.0f) << "early output at " << i;
    }
}

TEST (DigitalDelay, TimeChangeCrossfadesOverThirtyMilliseconds)
{
    auto d = makeDelay();
    ASSERT_FLOAT_EQ (d->getReadDelay(), 0.375f * 48000.0f);
    d->setTime (0.5f);
    // 30 ms at 48 kHz is 1440 samples, so 720 is the midpoint. The read delay already reports the
    // new target while the fade runs, so only the position tells whether it has finished.
    runSilence (*d, 720);
    EXPECT_FLOAT_EQ (d->getReadDelay(), 24000.0f);
    EXPECT_NEAR (d->getCrossfadePosition(), 0.5f, 1e-3f);
    runSilence (*d, 730);
    EXPECT_FLOAT_EQ (d->getCrossfadePosition(), 1.0f);

    // The same time again starts nothing.
    d->setTime (0.5f);
    // One sample is enough, because a new fade would already have pulled the position below 1.
    runSilence (*d, 1);
    EXPECT_FLOAT_EQ (d->getCrossfadePosition(), 1.0f);
}

TEST (DigitalDelay, CrossfadeWeightIsARaisedCosine)
{
    // A constant signal on the old position and silence on the new one show the weight.
    auto d = std::make_unique<DigitalDelay>();
    d->setEnabled (true);
    d->setPingPong (false);
    d->setFeedback (0.0f);
    d->setTone (16000.0f);
    d->setMix (1.0f);
    d->setTime (0.02f);
    d->prepare (48000.0f);

    // 3000 samples of 1 are more than three times the 960-sample delay, so the old read position
    // sees a steady 1 and the tone state settles there.
    std::vector<float> l (3000, 1.0f), r (3000, 1.0f);
    d->process (l.data(), r.data(), 3000);
    ASSERT_NEAR (d->getLeftToneState(), 1.0f, 1e-4f);

    d->setTime (2.0f); // reads silence 96000 samples back
    std::vector<float> ones (1440, 1.0f), onesR (1440, 1.0f);
    d->process (ones.data(), onesR.data(), 1440);
    // Output = tone state; with tc near 1 it follows (1 - w) after a few samples.
    for (int k : { 360, 720, 1080 })
    {
        // The first processed sample already moves the fade, hence k + 1. The weight is about 0.15
        // at k = 360, 0.5 at 720 and 0.85 at 1080.
        const auto w = 0.5f - 0.5f * std::cos (3.14159265f * (float) (k + 1) / 1440.0f);
        EXPECT_NEAR (ones[(size_t) k], 1.0f - w, 0.02f) << k;
    }
}

TEST (DigitalDelay, ChangesDuringACrossfadeQueueOneAndEndAtTheLast)
{
    auto d = makeDelay();
    d->setTime (0.4f);
    runSilence (*d, 240);
    d->setTime (0.45f);
    d->setTime (0.5f); // replaces the pending 0.45
    runSilence (*d, 1);
    EXPECT_FLOAT_EQ (d->getPendingDelay(), 24000.0f);
    EXPECT_FLOAT_EQ (d->getReadDelay(), 19200.0f);
    // 241 samples of the first fade are done, so it ends 1199 samples into this run and the
    // pending 24000 takes over. The second fade is then 241 samples old, which is why the position
    // is below 1.
    runSilence (*d, 1440);
    EXPECT_FLOAT_EQ (d->getReadDelay(), 24000.0f);
    EXPECT_LT (d->getCrossfadePosition(), 1.0f);
    runSilence (*d, 1440);
    EXPECT_FLOAT_EQ (d->getCrossfadePosition(), 1.0f);
    EXPECT_FLOAT_EQ (d->getReadDelay(), 24000.0f);

    // Going back to the time being faded in discards the pending one.
    d->setTime (0.3f);
    runSilence (*d, 100);
    d->setTime (0.6f);
    runSilence (*d, 100);
    d->setTime (0.3f);
    runSilence (*d, 100);
    // -1 marks an empty pending slot. The 3000 samples that follow would hold two whole fades, so
    // a leftover 0.6 s request would show in the read delay.
    EXPECT_FLOAT_EQ (d->getPendingDelay(), -1.0f);
    runSilence (*d, 3000);
    EXPECT_FLOAT_EQ (d->getReadDelay(), 0.3f * 48000.0f);
}

TEST (DigitalDelay, RunawayToneStateClearsTheLines)
{
    auto d = makeDelay();
    d->setTime (0.02f);
    d->setFeedback (0.95f);
    d->setMix (1.0f);
    std::vector<float> l (2048, 20.0f), r (2048, 20.0f);
    d->process (l.data(), r.data(), 2048);
    EXPECT_EQ (d->getLeftToneState(), 0.0f);
    EXPECT_EQ (d->getRightToneState(), 0.0f);

    // 4096 silent samples cover the 960-sample delay more than four times, so signal still held in
    // the lines would come out here.
    std::vector<float> sl (4096, 0.0f), sr (4096, 0.0f);
    d->process (sl.data(), sr.data(), 4096);
    for (size_t i = 0; i < sl.size(); ++i)
        ASSERT_EQ (sl[i], 0.0f) << i;
}

TEST (DigitalDelay, MonoGivesDryPlusTheMeanOfBothLines)
{
    auto mono = makeDelay();
    auto stereo = makeDelay();
    for (auto* d : { mono.get(), stereo.get() })
    {
        d->setTime (0.03f);
        d->setFeedback (0.7f);
        d->setMix (0.7f);
    }
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int block = 0; block < 40; ++block)
    {
        std::vector<float> m (128), l (128), r (128);
        for (int i = 0; i < 128; ++i)
            m[(size_t) i] = l[(size_t) i] = r[(size_t) i] = noise (rng);
        // A null right channel selects mono. With equal inputs the dry parts match, so averaging
        // the stereo outputs gives dry plus the mean of the two echoes, apart from rounding.
        mono->process (m.data(), nullptr, 128);
        stereo->process (l.data(), r.data(), 128);
        for (int i = 0; i < 128; ++i)
            ASSERT_NEAR (m[(size_t) i], 0.5f * (l[(size_t) i] + r[(size_t) i]), 1e-5f) << block << ":" << i;
    }
}

TEST (DigitalDelay, FinishedFadeLeavesTheBufferUntouchedAndSwitchOnStartsEmpty)
{
    auto d = makeDelay();
    std::vector<float> l (2000, 0.5f), r (2000, 0.5f);
    d->process (l.data(), r.data(), 2000);
    d->setEnabled (false);
    // One sample more than the 1440-sample fade, so the switch-off is complete and the next block
    // must come back bit for bit.
    runSilence (*d, 1441);

    std::vector<float> probe (512), probeR (512);
    for (size_t i = 0; i < probe.size(); ++i)
        probe[i] = probeR[i] = std::sin ((float) i);
    auto copy = probe;
    d->process (probe.data(), probeR.data(), 512);
    EXPECT_EQ (probe, copy);

    // Back on from silence: the old signal is gone.
    d->setEnabled (true);
    // 20000 samples reach past the default delay of 0.375 x 48000 = 18000, far enough to hear old
    // signal if the lines had kept it.
    std::vector<float> sl (20000, 0.0f), sr (20000, 0.0f);
    d->process (sl.data(), sr.data(), 20000);
    EXPECT_TRUE (std::all_of (sl.begin(), sl.end(), [] (float v) { return v == 0.0f; }));
}

TEST (DigitalDelay, LongestDelayAtHighRatesIsCapped)
{
    auto d = std::make_unique<DigitalDelay>();
    d->setTime (2.0f);
    d->prepare (192000.0f);
    // 2 s at 192 kHz would be 384000 samples, so the read delay stops at the cap. The requested
    // time itself is kept: the next prepare() falls back to 48 kHz and gives the full 96000.
    EXPECT_FLOAT_EQ (d->getReadDelay(), 192004.0f);
    d->prepare (0.0f);
    EXPECT_FLOAT_EQ (d->getSampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ (d->getReadDelay(), 96000.0f);
}

TEST (DigitalDelay, RandomSettingsEveryBlockStayFiniteAndBounded)
{
    auto d = makeDelay();
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float extremes[] = { notANumber, infinity, -infinity, -1e30f, 1e30f, 0.0f, -0.0f, 1e-30f };
    // About 15 % of the picks are extreme values. The ordinary ranges also overshoot the limits,
    // such as 2.5 s against a longest time of 2 s, so clamping is exercised too.
    auto pick = [&] (float lo, float hi) {
        const auto r = unit (rng);
        if (r < 0.15f)
            return extremes[rng() % std::size (extremes)];
        return lo + (hi - lo) * unit (rng);
    };

    std::vector<float> l (128), r (128);
    float peak = 0.0f;
    for (int block = 0; block < 3750; ++block) // 10 s at 48 kHz
    {
        d->setTime (pick (0.0f, 2.5f));
        d->setFeedback (pick (0.0f, 1.2f));
        d->setTone (pick (500.0f, 20000.0f));
        d->setMix (pick (0.0f, 1.0f));
        d->setPingPong ((rng() & 1) != 0);
        if (rng() % 50 == 0)
            d->setEnabled ((rng() & 1) != 0);
        // Every 200 blocks the input alternates between noise and full scale: a square wave on the
        // left and constant 1 on the right.
        const auto fullScale = (block / 200) % 2 == 1;
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = fullScale ? (((i / 7) & 1) ? 1.0f : -1.0f) : 2.0f * unit (rng) - 1.0f;
            r[i] = fullScale ? 1.0f : 2.0f * unit (rng) - 1.0f;
        }
        const auto mono = block % 3 == 0;
        d->process (l.data(), mono ? nullptr : r.data(), 128);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i])) << block;
            peak = std::max (peak, std::abs (l[i]));
            if (! mono)
            {
                ASSERT_TRUE (std::isfinite (r[i])) << block;
                peak = std::max (peak, std::abs (r[i]));
            }
        }
    }
    EXPECT_LT (peak, 16.0f);
}
