/*
 * Drives the reverb through its public interface and checks it from two sides: the numbers that
 * getTargets() derives from settings and sample rate, and the audio that process() and
 * renderImpulse() write in place. Targets are read only after prepare() or reset(), not straight
 * after a setter. The audio tests use exact comparisons where state must be gone or a block
 * untouched, and tolerances where decay or rounding is measured. The last test mixes hostile
 * settings, switching and loud input over ten seconds.
 */
#include "dsp/PlateReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using zem::dsp::PlateReverb;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Gives an enabled reverb with default settings, which several expected values depend on: size
// 0.6, decay 2.5 s, pre-delay 20 ms and mix 0.25.
std::unique_ptr<PlateReverb> makeReverb (float rate = 48000.0f)
{
    auto r = PlateReverb::create();
    r->setEnabled (true);
    r->prepare (rate);
    return r;
}

// Sums squares over the half-open range from..to; a range that runs past the end counts only the
// samples that exist.
double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        e += (double) v[i] * v[i];
    return e;
}
} // namespace

TEST (PlateReverb, SizeScalesTheTankFromDattorrosRate)
{
    auto r = makeReverb();
    const auto t = r->getTargets();
    // The default size is neutral, so the scale is just the rate ratio, about 1.613, and a
    // 4453-sample delay grows to about 7182.
    EXPECT_FLOAT_EQ (t.sizeScale, 48000.0f / 29761.0f);
    EXPECT_NEAR (4453.0f * t.sizeScale, 7182.0f, 1.0f);

    // Size 1 at 96 kHz reaches the largest scale; higher rates stop growing.
    for (float rate : { 96000.0f, 192000.0f })
    {
        auto big = PlateReverb::create();
        big->setSize (1.0f);
        big->prepare (rate);
        // The scale is the same at both rates, so at 192 kHz the largest tank lasts half as many
        // seconds as at 96 kHz.
        EXPECT_NEAR (big->getTargets().sizeScale, PlateReverb::maxScale, 1e-5f) << rate;
    }
    EXPECT_EQ (r->getSegmentLength (5), 21627);
    EXPECT_EQ (r->getSegmentLength (12), 0);
}

TEST (PlateReverb, DecayMapsToATankGainThatNeverReachesOne)
{
    auto r = makeReverb();
    const auto s = 48000.0f / 29761.0f;
    // The rate cancels out: 10794.5 / 29761 is 0.363 s whatever the sample rate.
    const auto halfTank = 10794.5f * s / 48000.0f;
    EXPECT_NEAR (halfTank, 0.363f, 1e-3f);
    // Two of these gains multiply to 10^(-3 * halfTank / decay), which is 60 dB per decay time.
    // Here each is 10^-0.218, or 0.606.
    EXPECT_NEAR (r->getTargets().tankGain, std::pow (10.0f, -1.5f * halfTank / 2.5f), 1e-6f);
    EXPECT_NEAR (r->getTargets().tankGain, 0.606f, 1e-3f);

    // At the default size the formula above would give about 0.9987 for 1000 s, so the last entry
    // passes only if long decays are capped.
    for (float decay : { 0.3f, 5.0f, 20.0f, 1000.0f })
        for (float size : { 0.0f, 0.5f, 1.0f })
        {
            r->setDecay (decay);
            r->setSize (size);
            r->reset();
            EXPECT_LE (r->getTargets().tankGain, 0.99f) << decay << " " << size;
            EXPECT_GT (r->getTargets().tankGain, 0.0f) << decay << " " << size;
        }
}

TEST (PlateReverb, SettersClampIgnoreNonFiniteAndFeedTheTargets)
{
    auto r = PlateReverb::create();
    // A value other than the default shows that a bad setting keeps the current one and does not
    // fall back to the default.
    r->setDecay (4.0f);
    for (auto bad : { notANumber, infinity, -infinity })
    {
        r->setDecay (bad);
        r->setMix (bad);
        r->setSize (bad);
        r->setPreDelay (bad);
        r->setDamping (bad);
        r->setLowCut (bad);
    }
    EXPECT_FLOAT_EQ (r->getDecay(), 4.0f);
    EXPECT_FLOAT_EQ (r->getMix(), 0.25f);
    EXPECT_FLOAT_EQ (r->getSize(), 0.6f);
    EXPECT_FLOAT_EQ (r->getPreDelay(), 20.0f);
    EXPECT_FLOAT_EQ (r->getDamping(), 7000.0f);
    EXPECT_FLOAT_EQ (r->getLowCut(), 120.0f);

    r->setMix (2.0f);
    r->setDecay (0.0f);
    r->setDamping (50000.0f);
    r->setLowCut (1.0f);
    r->setPreDelay (250.0f);
    r->prepare (192000.0f);
    EXPECT_FLOAT_EQ (r->getMix(), 1.0f);
    EXPECT_FLOAT_EQ (r->getDecay(), 0.3f);
    EXPECT_FLOAT_EQ (r->getDamping(), 20000.0f);
    EXPECT_FLOAT_EQ (r->getLowCut(), 20.0f);
    const auto t = r->getTargets();
    EXPECT_FLOAT_EQ (t.dryGain, 0.0f);
    EXPECT_FLOAT_EQ (t.wetGain, 0.6f);
    // 250 ms at 192 kHz would be 48000 samples; the target stops at 24002, about 125 ms at this
    // rate.
    EXPECT_FLOAT_EQ (t.preDelaySamples, 24002.0f);
    EXPECT_FLOAT_EQ (t.dampingCoefficient, std::exp (-6.28318530717959f * 20000.0f / 192000.0f));
}

TEST (PlateReverb, ImpulseResponseIsRepeatableAndLeavesTheFlagAlone)
{
    auto r = PlateReverb::create();
    r->prepare (24000.0f);
    r->setDecay (1.0f);
    r->setPreDelay (0.0f);
    std::vector<float> l1 (72000), r1 (72000), l2 (72000), r2 (72000);
    // Rendering works although the reverb was never enabled. The second render must match the
    // first bit for bit, so no tail from one may reach the next.
    r->renderImpulse (l1.data(), r1.data(), (int) l1.size());
    EXPECT_FALSE (r->isEnabled());
    r->renderImpulse (l2.data(), r2.data(), (int) l2.size());
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);
    EXPECT_NE (l1, r1); // the two sides take different taps

    // About 60 dB lost per decay time: compare two 100 ms windows one second apart.
    const auto early = energy (l1, 4800, 7200) + energy (r1, 4800, 7200);
    const auto late = energy (l1, 28800, 31200) + energy (r1, 28800, 31200);
    // Guards the ratio below: a silent early window would say nothing about decay. Energy is
    // already squared, so 10 * log10 gives decibels.
    ASSERT_GT (early, 0.0);
    const auto dropDb = 10.0 * std::log10 (early / late);
    EXPECT_GT (dropDb, 45.0);
    EXPECT_LT (dropDb, 75.0);
}

TEST (PlateReverb, ImpulseNeedsBothBuffers)
{
    auto r = makeReverb();
    // The 7s are a marker: a missing side or a zero length must return before anything is written
    // to the side that was given.
    std::vector<float> l (256, 7.0f);
    r->renderImpulse (l.data(), nullptr, 256);
    r->renderImpulse (nullptr, l.data(), 256);
    r->renderImpulse (l.data(), l.data(), 0);
    EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (float v) { return v == 7.0f; }));
    EXPECT_TRUE (r->isEnabled());
}

TEST (PlateReverb, MonoGivesDryPlusTheMeanOfBothSides)
{
    auto mono = makeReverb();
    auto stereo = makeReverb();
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int block = 0; block < 100; ++block)
    {
        std::vector<float> m (128), l (128), r (128);
        for (size_t i = 0; i < m.size(); ++i)
            m[i] = l[i] = r[i] = noise (rng);
        // Both reverbs get the same input from the same starting state, so their tanks stay in
        // step. The dry part is equal on both stereo sides, and averaging them leaves it
        // unchanged. 100 blocks are 12800 samples, well past the 960-sample pre-delay, so the wet
        // part is compared too.
        mono->process (m.data(), nullptr, 128);
        stereo->process (l.data(), r.data(), 128);
        for (size_t i = 0; i < m.size(); ++i)
            ASSERT_NEAR (m[i], 0.5f * (l[i] + r[i]), 1e-5f) << block << ":" << i;
    }
}

TEST (PlateReverb, FadeOutClearsTheTankAndThenLeavesAudioAlone)
{
    auto r = makeReverb();
    std::vector<float> l (4800, 0.5f), rr (4800, 0.5f);
    r->process (l.data(), rr.data(), 4800);
    r->setEnabled (false);
    // 1441 samples are 30 ms at 48 kHz plus one; the block after them must pass through unchanged.
    std::vector<float> z (1441, 0.0f), zr (1441, 0.0f);
    r->process (z.data(), zr.data(), 1441);

    std::vector<float> probe (256), probeR (256);
    for (size_t i = 0; i < probe.size(); ++i)
        probe[i] = probeR[i] = std::sin (0.1f * (float) i);
    const auto copy = probe;
    r->process (probe.data(), probeR.data(), 256);
    EXPECT_EQ (probe, copy);

    // Back on: the tank starts silent, so silence in gives silence out.
    r->setEnabled (true);
    // About 417 ms, longer than the 363 ms half tank, which gives leftover sound time to come out.
    std::vector<float> s (20000, 0.0f), sr (20000, 0.0f);
    r->process (s.data(), sr.data(), 20000);
    EXPECT_TRUE (std::all_of (s.begin(), s.end(), [] (float v) { return v == 0.0f; }));
}

TEST (PlateReverb, NonFiniteInputClearsTheTankAfterTheBlock)
{
    auto r = makeReverb();
    std::vector<float> l (128, 0.2f), rr (128, 0.2f);
    r->process (l.data(), rr.data(), 128);
    l.assign (128, 0.0f);
    rr.assign (128, 0.0f);
    // A NaN kept in the feedback loop would circulate for good. One bad sample on one side must
    // therefore empty the whole tank, including the 0.2 signal from the block before, and the
    // following second must be exactly zero.
    l[3] = notANumber;
    r->process (l.data(), rr.data(), 128);
    std::vector<float> s (48000, 0.0f), sr (48000, 0.0f);
    r->process (s.data(), sr.data(), 48000);
    EXPECT_TRUE (std::all_of (s.begin(), s.end(), [] (float v) { return v == 0.0f; }));
}

TEST (PlateReverb, RandomSettingsEveryBlockStayFiniteAndBounded)
{
    auto r = makeReverb();
    std::mt19937 rng (13);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float extremes[] = { notANumber, infinity, -infinity, -1e30f, 1e30f, 0.0f, 1e-30f };
    // About 15 % of the settings are drawn from the extremes, the rest from ranges that partly
    // exceed the limits, such as damping up to 25000 against a maximum of 20000.
    auto pick = [&] (float lo, float hi) {
        if (unit (rng) < 0.15f)
            return extremes[rng() % std::size (extremes)];
        return lo + (hi - lo) * unit (rng);
    };

    std::vector<float> l (128), rr (128);
    float peak = 0.0f;
    for (int block = 0; block < 3750; ++block) // 10 s at 48 kHz
    {
        r->setMix (pick (0.0f, 1.0f));
        r->setDecay (pick (0.0f, 25.0f));
        r->setSize (pick (0.0f, 1.0f));
        r->setPreDelay (pick (0.0f, 300.0f));
        r->setDamping (pick (500.0f, 25000.0f));
        r->setLowCut (pick (10.0f, 1200.0f));
        if (rng() % 50 == 0)
            r->setEnabled ((rng() & 1) != 0);
        // Noise and full-scale stretches alternate every 200 blocks. The loud left side is a
        // square wave with a 6-sample period, 8 kHz at 48 kHz, while the right holds a constant 1
        // to load the low end.
        const auto fullScale = (block / 200) % 2 == 1;
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = fullScale ? (((i / 3) & 1) ? 1.0f : -1.0f) : 2.0f * unit (rng) - 1.0f;
            rr[i] = fullScale ? 1.0f : 2.0f * unit (rng) - 1.0f;
        }
        const auto mono = block % 3 == 0;
        r->process (l.data(), mono ? nullptr : rr.data(), 128);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i])) << block;
            peak = std::max (peak, std::abs (l[i]));
            // In mono blocks rr was not passed in and still holds raw input, so it is left out of
            // the peak.
            if (! mono)
            {
                ASSERT_TRUE (std::isfinite (rr[i])) << block;
                peak = std::max (peak, std::abs (rr[i]));
            }
        }
    }
    EXPECT_LT (peak, 8.0f);
}
