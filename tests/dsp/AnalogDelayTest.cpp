/*
 * Tests AnalogDelay through its setters, its process call and the getters that expose its inner
 * state. makeDelay supplies a prepared instance, and runBlocks drives it with a constant level to
 * bring it to a wanted state, discarding the sound. Several tests need no stored reference output:
 * they compare two instances, or two channels, that must agree. Random input comes from fixed
 * seeds, so a failure can be repeated.
 */
#include "dsp/AnalogDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using zem::dsp::AnalogDelay;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float twoPi = 6.28318530717959f;

// Other settings stay at their defaults, and tests count on them: the default time of 0.28 s is
// 13440 samples at 48 kHz.
std::unique_ptr<AnalogDelay> makeDelay (float rate = 48000.0f)
{
    auto d = std::make_unique<AnalogDelay>();
    d->setEnabled (true);
    d->prepare (rate);
    return d;
}

// Both channels are refilled for each block because process overwrites them. The last block may be
// shorter: 300 samples run as 128, 128 and 44.
void runBlocks (AnalogDelay& d, int samples, float level = 0.0f)
{
    std::vector<float> l (128), r (128);
    for (int done = 0; done < samples; done += 128)
    {
        std::fill (l.begin(), l.end(), level);
        std::fill (r.begin(), r.end(), level);
        d.process (l.data(), r.data(), std::min (128, samples - done));
    }
}
} // namespace

TEST (AnalogDelay, SettersClampAndIgnoreNonFiniteValues)
{
    AnalogDelay d;
    d.setTime (0.01f);
    EXPECT_FLOAT_EQ (d.getTime(), 0.04f);
    d.setTime (3.0f);
    EXPECT_FLOAT_EQ (d.getTime(), 1.0f);
    d.setFeedback (2.0f);
    EXPECT_FLOAT_EQ (d.getFeedback(), 1.1f);
    d.setWarmth (-1.0f);
    EXPECT_FLOAT_EQ (d.getWarmth(), 0.0f);
    d.setWobble (7.0f);
    EXPECT_FLOAT_EQ (d.getWobble(), 1.0f);

    // Moves the time off its upper limit first. If infinity were clamped instead of ignored, the
    // time would become 1.0 and the check for 0.5 would notice.
    d.setTime (0.5f);
    d.setMix (0.3f);
    for (auto bad : { notANumber, infinity, -infinity })
    {
        d.setTime (bad);
        d.setFeedback (bad);
        d.setWarmth (bad);
        d.setWobble (bad);
        d.setMix (bad);
    }
    EXPECT_FLOAT_EQ (d.getTime(), 0.5f);
    EXPECT_FLOAT_EQ (d.getFeedback(), 1.1f);
    EXPECT_FLOAT_EQ (d.getWarmth(), 0.0f);
    EXPECT_FLOAT_EQ (d.getWobble(), 1.0f);
    EXPECT_FLOAT_EQ (d.getMix(), 0.3f);
}

TEST (AnalogDelay, TargetDelayLeavesRoomForTheModulation)
{
    struct Case { float rate; float seconds; float target; };
    // Targets are in samples. One second at 192 kHz would be 192000, but the expected target is
    // capped at 96614 - 844.8 = 95769.2. A rate of 0 is expected to act as 48 kHz, so 0.5 s gives
    // 24000.
    const Case cases[] = { { 48000.0f, 1.0f, 48000.0f }, { 192000.0f, 1.0f, 96614.0f - 0.0044f * 192000.0f },
                           { 44100.0f, 0.04f, 1764.0f }, { 0.0f, 0.5f, 24000.0f } };
    for (const auto& c : cases)
    {
        AnalogDelay d;
        d.setTime (c.seconds);
        d.prepare (c.rate);
        EXPECT_FLOAT_EQ (d.getTargetDelay(), c.target) << c.rate;
        // Right after prepare the delay already stands at its target, with no glide from an
        // earlier value.
        EXPECT_FLOAT_EQ (d.getDelay(), c.target) << c.rate;
    }
}

TEST (AnalogDelay, WarmthSetsToneDriveAndNoiseTogether)
{
    // Drive and noise are linear in warmth, so the middle case is the plain mean: 2.25 and 0.0006.
    // Tone is geometric: the square root of 7500 * 1200 is 3000 Hz, not 4350.
    struct Case { float warmth; float toneHz; float drive; float noise; };
    const Case cases[] = { { 0.0f, 7500.0f, 1.0f, 0.0002f }, { 1.0f, 1200.0f, 3.5f, 0.001f },
                           { 0.5f, 3000.0f, 2.25f, 0.0006f } };
    for (const auto& c : cases)
    {
        AnalogDelay d;
        d.setWarmth (c.warmth);
        d.prepare (48000.0f);
        EXPECT_NEAR (AnalogDelay::toneHzForWarmth (c.warmth), c.toneHz, 0.01f * c.toneHz);
        // The usual one-pole low-pass coefficient: 3000 Hz at 48 kHz gives 1 - exp(-0.393), about
        // 0.325.
        EXPECT_NEAR (d.getToneCoefficient(), 1.0f - std::exp (-twoPi * c.toneHz / 48000.0f), 2e-3f);
        EXPECT_FLOAT_EQ (d.getDrive(), c.drive);
        EXPECT_FLOAT_EQ (d.getNoiseLevel(), c.noise);
    }
}

TEST (AnalogDelay, TimeChangeGlidesWithA150MillisecondConstant)
{
    auto d = makeDelay();
    ASSERT_FLOAT_EQ (d->getDelay(), 0.28f * 48000.0f);
    d->setTime (0.5f);
    // 7200 samples are 150 ms at 48 kHz, exactly one time constant. The remaining distance of
    // 10560 samples should have shrunk to 1/e, about 3885, which puts the delay near 20115.
    runBlocks (*d, 7200);
    const auto expected = 24000.0f - (24000.0f - 13440.0f) * std::exp (-1.0f);
    EXPECT_NEAR (d->getDelay(), expected, 5.0f);
    runBlocks (*d, 96000);
    EXPECT_NEAR (d->getDelay(), 24000.0f, 8.0f); // single-precision glide settles within 8 samples
}

TEST (AnalogDelay, WithoutWobbleBothTapsAgree)
{
    auto d = makeDelay();
    d->setWobble (0.0f);
    d->setFeedback (0.8f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> l (128), r (128);
    // The default delay of 13440 samples takes 105 blocks to pass, so most of the 300 blocks carry
    // echoes and not just the dry signal. Equality is exact because identical input leaves no
    // reason for the channels to round differently.
    for (int block = 0; block < 300; ++block)
    {
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = noise (rng);
        d->process (l.data(), r.data(), 128);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_EQ (l[i], r[i]) << block << ":" << i;
    }
}

TEST (AnalogDelay, SaturationBoundsTheLoopAndARunawayClearsIt)
{
    auto d = makeDelay();
    // Above unity, each pass would grow by a tenth without end if the saturation did not limit it.
    d->setFeedback (1.1f);
    d->setWarmth (0.0f);
    d->setTime (0.05f);
    std::mt19937 rng (8);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> l (128), r (128);
    for (int block = 0; block < 750; ++block)
    {
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = noise (rng);
        d->process (l.data(), r.data(), 128);
        // The limit is taken from the current drive in every block, so it holds even while the
        // drive is still moving.
        ASSERT_LE (std::abs (d->getFeedbackSignal()), 1.0f / d->getDrive() + 1e-6f) << block;
    }

    // A level of 50 goes on to the last sample, so a loop still at work would hold something other
    // than zero. Exact zeros show that the state was cleared, not that it died away.
    runBlocks (*d, 128 * 40, 50.0f);
    EXPECT_EQ (d->getToneStateA(), 0.0f);
    EXPECT_EQ (d->getFeedbackSignal(), 0.0f);
}

TEST (AnalogDelay, FreezeRecirculatesAtUnityAndShutsTheInput)
{
    auto a = makeDelay();
    auto b = makeDelay();
    for (auto* d : { a.get(), b.get() })
    {
        // A feedback far below 1 makes the later check for unity meaningful: freeze has to
        // override this setting.
        d->setFeedback (0.2f);
        d->setMix (1.0f);
        runBlocks (*d, 9600, 0.3f);
        d->setFreeze (true);
        // Half a second of silence gives the loop feedback and the input gain time to arrive at
        // their frozen values.
        runBlocks (*d, 24000);
        EXPECT_NEAR (d->getLoopFeedback(), 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ (d->getInputGain(), 0.0f);
    }

    // A loud input now changes nothing: only the loop and the noise sound.
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // One instance gets noise and the other silence. With the mix fully wet no dry signal is
    // expected, and exact equality also requires both to produce the same noise of their own.
    std::vector<float> la (128), ra (128), lb (128, 0.0f), rb (128, 0.0f);
    float energy = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        for (size_t i = 0; i < la.size(); ++i)
            la[i] = ra[i] = noise (rng);
        // process left its output in these buffers, so they must be silenced again before each
        // block.
        std::fill (lb.begin(), lb.end(), 0.0f);
        std::fill (rb.begin(), rb.end(), 0.0f);
        a->process (la.data(), ra.data(), 128);
        b->process (lb.data(), rb.data(), 128);
        for (size_t i = 0; i < la.size(); ++i)
        {
            ASSERT_EQ (la[i], lb[i]) << block << ":" << i;
            ASSERT_EQ (ra[i], rb[i]) << block << ":" << i;
            energy += lb[i] * lb[i];
        }
    }
    EXPECT_GT (energy, 1.0f); // the frozen loop still sounds
}

TEST (AnalogDelay, MonoGivesDryPlusTheMeanOfBothTaps)
{
    auto mono = makeDelay();
    auto stereo = makeDelay();
    for (auto* d : { mono.get(), stereo.get() })
    {
        // At the default 13440 samples no echo would arrive within the 60 blocks, which are 7680
        // samples. The shorter time lets the taps be heard.
        d->setTime (0.04f);
        // Wobble makes the two taps differ; without it a mono output taken from a single tap would
        // pass too.
        d->setWobble (1.0f);
        d->setMix (0.7f);
    }
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int block = 0; block < 60; ++block)
    {
        std::vector<float> m (128), l (128), r (128);
        for (size_t i = 0; i < m.size(); ++i)
            m[i] = l[i] = r[i] = noise (rng);
        mono->process (m.data(), nullptr, 128);
        stereo->process (l.data(), r.data(), 128);
        // Both stereo channels carry the same dry signal, so their mean is the dry signal plus the
        // mean of the taps. The tolerance covers sums rounded in a different order.
        for (size_t i = 0; i < m.size(); ++i)
            ASSERT_NEAR (m[i], 0.5f * (l[i] + r[i]), 1e-5f) << block << ":" << i;
    }
}

TEST (AnalogDelay, FinishedFadeLeavesTheBufferUntouched)
{
    auto d = makeDelay();
    runBlocks (*d, 4096, 0.5f);
    d->setEnabled (false);
    // 1536 samples, or 32 ms, must be enough for the fade to end; after that the output has to
    // equal the input bit for bit.
    runBlocks (*d, 1536);
    std::vector<float> probe (256), probeR (256);
    for (size_t i = 0; i < probe.size(); ++i)
        probe[i] = probeR[i] = std::cos ((float) i);
    const auto copy = probe;
    d->process (probe.data(), probeR.data(), 256);
    EXPECT_EQ (probe, copy);
}

TEST (AnalogDelay, RandomSettingsEveryBlockStayFiniteAndBounded)
{
    auto d = makeDelay();
    std::mt19937 rng (12);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float extremes[] = { notANumber, infinity, -infinity, -1e30f, 1e30f, 0.0f, 1.1f, 1e-30f };
    // About 15 in 100 draws return one of the extremes, among them NaN and infinities; the rest
    // are spread evenly from lo to hi.
    auto pick = [&] (float lo, float hi) {
        if (unit (rng) < 0.15f)
            return extremes[rng() % std::size (extremes)];
        return lo + (hi - lo) * unit (rng);
    };

    std::vector<float> l (128), r (128);
    float peak = 0.0f;
    for (int block = 0; block < 3750; ++block) // 10 s at 48 kHz
    {
        d->setTime (pick (0.0f, 1.2f));
        d->setFeedback (pick (0.0f, 1.2f));
        d->setWarmth (pick (0.0f, 1.0f));
        d->setWobble (pick (0.0f, 1.0f));
        d->setMix (pick (0.0f, 1.0f));
        d->setFreeze (rng() % 8 == 0);
        if (rng() % 50 == 0)
            d->setEnabled ((rng() & 1) != 0);
        // Switches every 200 blocks: 0 to 199 are noise, 200 to 399 full scale. At full scale the
        // left channel is a square wave that flips every 5 samples and the right a constant -1.
        const auto fullScale = (block / 200) % 2 == 1;
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = fullScale ? (((i / 5) & 1) ? 1.0f : -1.0f) : 2.0f * unit (rng) - 1.0f;
            r[i] = fullScale ? -1.0f : 2.0f * unit (rng) - 1.0f;
        }
        // Every third block passes no right channel, so one instance keeps changing between mono
        // and stereo; r then holds only input and is not checked.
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
    // Input never exceeds 1 in size, so this leaves room for dry and echo together while still
    // catching a loop that grows.
    EXPECT_LT (peak, 4.0f);
}
