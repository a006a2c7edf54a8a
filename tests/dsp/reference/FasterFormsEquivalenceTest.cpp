// The faster forms of the effects against their former implementations (the
// Reference* copies beside this file): fed the same signal and the same
// setting changes, every output sample matches within 1e-6 (-120 dBFS).
// The signal mixes decaying noise hits, a loud sweep that drives every
// shaper into its curve, quiet tails and stretches of exact silence.
#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/DriveStage.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/PlateReverb.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/StutterProcessor.h"

#include "tests/dsp/reference/ReferenceAnalogDelay.h"
#include "tests/dsp/reference/ReferenceDigitalDelay.h"
#include "tests/dsp/reference/ReferenceDriveStage.h"
#include "tests/dsp/reference/ReferenceMasterBusProcessor.h"
#include "tests/dsp/reference/ReferencePlateReverb.h"
#include "tests/dsp/reference/ReferenceStateVariableFilter.h"
#include "tests/dsp/reference/ReferenceStutterProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ref = zem::dsp::reference;

namespace
{
constexpr float rate = 48000.0f;
constexpr double bound = 1.0e-6;

/** Hits of decaying noise at several levels, a loud sweep, silence. */
std::vector<float> testSignal (int frames, float level, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (frames), 0.0f);
    const int hit = 12000;
    for (int start = 0; start + hit < frames; start += hit + 3000)
    {
        const float peak = level * (0.2f + 0.8f * static_cast<float> ((start / hit) % 4) / 3.0f);
        float envelope = peak;
        for (int i = 0; i < hit; ++i, envelope *= 0.9996f)
            x[static_cast<std::size_t> (start + i)] = noise (random) * envelope;
    }
    // A sweep over the middle third, louder than the hits.
    for (int i = frames / 3; i < 2 * frames / 3; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        x[static_cast<std::size_t> (i)] += 1.5f * level * static_cast<float> (std::sin (2.0 * 3.14159265 * (40.0 + 900.0 * t) * t));
    }
    return x;
}

struct Difference
{
    double worst = 0.0;
    int at = -1;
    void add (double a, double b, int i)
    {
        const double d = std::fabs (a - b);
        if (! (d <= worst)) // a NaN on one side counts
        {
            worst = std::isfinite (d) ? d : 1.0e30;
            at = i;
        }
    }
};

/** Left against left, and right against right when there is a right channel. */
Difference channelDifference (const std::vector<float>& left, const std::vector<float>& leftBefore,
                              const std::vector<float>* right, const std::vector<float>* rightBefore)
{
    Difference d;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        d.add (left[i], leftBefore[i], static_cast<int> (i));
        if (right != nullptr)
            d.add ((*right)[i], (*rightBefore)[i], static_cast<int> (i));
    }
    return d;
}

/** Runs block(start, n) over blocks of 1 to 300 samples in a fixed random
    order, calling change(i) first at the sample numbers listed. */
void run (int frames, const std::vector<int>& changesAt, const std::function<void (int)>& change,
          const std::function<void (int, int)>& block)
{
    std::mt19937 random (99u);
    std::uniform_int_distribution<int> size (1, 300);
    std::size_t next = 0;
    for (int i = 0; i < frames;)
    {
        while (next < changesAt.size() && changesAt[next] == i)
            change (changesAt[next++]);
        int n = std::min (size (random), frames - i);
        if (next < changesAt.size())
            n = std::min (n, changesAt[next] - i);
        block (i, n);
        i += n;
    }
}
} // namespace

//==============================================================================
TEST (FasterForms, StateVariableFilterMatchesTheFormerFilter)
{
    constexpr int frames = 60000;
    for (const float level : { 0.05f, 0.8f, 4.0f })
        for (int type = 0; type <= 3; ++type)
            for (int style = 0; style <= 4; ++style)
            {
                zem::dsp::StateVariableFilter now, nowBySample;
                ref::StateVariableFilter before;
                auto setUp = [&] (auto& f) {
                    f.type = static_cast<std::uint8_t> (type);
                    f.style = static_cast<std::uint8_t> (style);
                    f.prepare (rate);
                    f.setCutoff (300.0f + 200.0f * static_cast<float> (type + style));
                    f.setResonance (0.7f + 3.0f * static_cast<float> (style));
                };
                setUp (now);
                setUp (nowBySample);
                setUp (before);
                auto x = testSignal (frames, level, static_cast<unsigned> (11 * type + style));
                x[40001] = std::numeric_limits<float>::quiet_NaN();

                // Cutoff and resonance glides, a change of type and style (crossfade), a reset.
                const std::vector<int> changes { 5000, 15000, 15100, 30000, 45000 };
                auto change = [&] (int i) {
                    auto apply = [&] (auto& f) {
                        if (i == 5000) { f.setCutoff (4000.0f); f.setResonance (12.0f); }
                        if (i == 15000) { f.type = static_cast<std::uint8_t> ((type + 1) % 4); f.style = static_cast<std::uint8_t> ((style + 2) % 5); }
                        if (i == 15100) { f.style = static_cast<std::uint8_t> (style); }
                        if (i == 30000) { f.setCutoff (80.0f); f.setResonance (0.3f); }
                        if (i == 45000) { f.reset(); }
                    };
                    apply (now);
                    apply (nowBySample);
                    apply (before);
                };
                // The new filter by blocks and by samples (the two must agree to
                // the bit), the former one by samples.
                auto blocks = x;
                Difference d, bits;
                run (frames, changes, change, [&] (int start, int n) {
                    now.processBlock (blocks.data() + start, n);
                    for (int i = start; i < start + n; ++i)
                    {
                        const float old = before.processSample (x[static_cast<std::size_t> (i)]);
                        bits.add (blocks[static_cast<std::size_t> (i)], nowBySample.processSample (x[static_cast<std::size_t> (i)]), i);
                        d.add (blocks[static_cast<std::size_t> (i)], old, i);
                    }
                });
                EXPECT_LE (d.worst, bound) << "level " << level << " type " << type << " style " << style << " at sample " << d.at;
                EXPECT_EQ (bits.worst, 0.0) << "level " << level << " type " << type << " style " << style << " at sample " << bits.at;
            }
}

TEST (FasterForms, DriveStageMatchesTheFormerDrive)
{
    constexpr int frames = 60000;
    for (const float level : { 0.05f, 0.8f, 3.0f })
        for (int style = 0; style <= 5; ++style)
            for (const float driveAmount : { 0.03f, 1.5f, 5.0f })
            {
                zem::dsp::DriveStage now, nowBySample;
                ref::DriveStage before;
                auto setUp = [&] (auto& s) {
                    s.style = static_cast<std::uint8_t> (style);
                    s.prepare (rate);
                    s.setDrive (driveAmount);
                    s.setMix (0.8f);
                    s.setLevel (1.2f);
                };
                setUp (now);
                setUp (nowBySample);
                setUp (before);
                auto x = testSignal (frames, level, static_cast<unsigned> (7 * style) + 3u);
                x[50001] = std::numeric_limits<float>::infinity();
                if (style == 2)
                    for (int i = 52000; i < 52300; ++i) // pre-gain overflows: the overdrive starts again from silence
                        x[static_cast<std::size_t> (i)] = (i % 3 == 0 ? -3.0e38f : 3.0e38f) * (i < 52150 ? 1.0f : 1.0e-38f * static_cast<float> (i % 5));

                const std::vector<int> changes { 8000, 20000, 20050, 36000, 44000 };
                auto change = [&] (int i) {
                    auto apply = [&] (auto& s) {
                        if (i == 8000) { s.setDrive (std::min (5.0f, driveAmount * 2.0f)); s.setMix (1.0f); s.setLevel (0.5f); }
                        if (i == 20000) s.style = static_cast<std::uint8_t> ((style + 2) % 6);
                        if (i == 20050) s.style = static_cast<std::uint8_t> (style);
                        if (i == 36000) { s.setDrive (0.0f); }
                        if (i == 44000) { s.reset(); s.setDrive (driveAmount); }
                    };
                    apply (now);
                    apply (nowBySample);
                    apply (before);
                };
                auto blocks = x;
                Difference d, bits;
                run (frames, changes, change, [&] (int start, int n) {
                    now.processBlock (blocks.data() + start, n);
                    for (int i = start; i < start + n; ++i)
                    {
                        const float old = before.processSample (x[static_cast<std::size_t> (i)]);
                        bits.add (blocks[static_cast<std::size_t> (i)], nowBySample.processSample (x[static_cast<std::size_t> (i)]), i);
                        d.add (blocks[static_cast<std::size_t> (i)], old, i);
                    }
                });
                EXPECT_LE (d.worst, bound) << "level " << level << " style " << style << " drive " << driveAmount << " at sample " << d.at;
                if (style == 2) // the overdrive keeps the C library's rounding: no other form may move it
                {
                    EXPECT_EQ (d.worst, 0.0) << "level " << level << " drive " << driveAmount << " at sample " << d.at;
                }
                EXPECT_EQ (bits.worst, 0.0) << "level " << level << " style " << style << " drive " << driveAmount << " at sample " << bits.at;
            }
}

//==============================================================================
TEST (FasterForms, AnalogDelayMatchesTheFormerDelay)
{
    struct Case { float feedback, warmth, wobble; bool freeze; };
    for (const auto c : { Case { 0.6f, 0.55f, 0.35f, false }, Case { 1.1f, 1.0f, 1.0f, false }, Case { 0.2f, 0.0f, 0.0f, true } })
    {
        auto now = std::make_unique<zem::dsp::AnalogDelay>();
        auto before = std::make_unique<ref::AnalogDelay>();
        auto setUp = [&] (auto& a) {
            a.prepare (rate);
            a.setMix (1.0f);
            a.setFeedback (c.feedback);
            a.setWarmth (c.warmth);
            a.setWobble (c.wobble);
            a.setEnabled (true);
        };
        setUp (*now);
        setUp (*before);
        auto x = testSignal (4 * 48000, 0.7f, 5u);
        auto y = x;
        Difference d;
        for (int start = 0; start < static_cast<int> (x.size()); start += 128)
        {
            if (start == 48000)
            {
                now->setFreeze (c.freeze);
                before->setFreeze (c.freeze);
            }
            now->process (x.data() + start, nullptr, 128);
            before->process (y.data() + start, nullptr, 128);
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            d.add (x[i], y[i], static_cast<int> (i));
        EXPECT_LE (d.worst, bound) << "feedback " << c.feedback << " at sample " << d.at;
    }
}

//==============================================================================
namespace
{
struct BusCase
{
    const char* name;
    std::function<void (zem::dsp::MasterBusProcessor&)> now;
    std::function<void (ref::MasterBusProcessor&)> before;
};

template <typename Bus>
void applyStartUpSection (Bus& b)
{
    // What the main view starts the master bus with.
    b.setBassMono (false);
    b.setMultiband (true);
    b.setSaturationEnabled (true);
    b.setSaturationModel (1);
    b.setAutoGain (true);
    b.setGlueEnabled (false);
}

template <typename Bus>
void applyEverything (Bus& b, std::uint8_t model)
{
    b.setBassMono (true);
    b.setMultiband (true);
    b.setGlueEnabled (true);
    b.setGlueMakeup (3.0f);
    b.setSaturationEnabled (true);
    b.setSaturationModel (model);
    b.setSaturationDrive (12.0f);
    b.setAutoGain (true);
    b.setWidth (1.6f);
    b.setBandGain (1, 4.0f);
}
/** Both processors in configuration 0 (the start-up section) or 1
    (everything, tape), prepared. */
void prepareBoth (zem::dsp::MasterBusProcessor& now, ref::MasterBusProcessor& before, int config)
{
    if (config == 0)
    {
        applyStartUpSection (now);
        applyStartUpSection (before);
    }
    else
    {
        applyEverything (now, 1);
        applyEverything (before, 1);
    }
    now.prepare (rate);
    before.prepare (rate);
}
} // namespace

TEST (FasterForms, MasterBusMatchesTheFormerProcessor)
{
    const std::vector<BusCase> cases {
        { "constructed defaults", [] (auto&) {}, [] (auto&) {} },
        { "start-up section", [] (auto& b) { applyStartUpSection (b); }, [] (auto& b) { applyStartUpSection (b); } },
        { "everything, console", [] (auto& b) { applyEverything (b, 0); }, [] (auto& b) { applyEverything (b, 0); } },
        { "everything, tape", [] (auto& b) { applyEverything (b, 1); }, [] (auto& b) { applyEverything (b, 1); } },
        { "everything, tube", [] (auto& b) { applyEverything (b, 2); }, [] (auto& b) { applyEverything (b, 2); } },
    };
    for (const auto& c : cases)
        for (const bool stereo : { false, true })
        {
            auto now = std::make_unique<zem::dsp::MasterBusProcessor>();
            auto before = std::make_unique<ref::MasterBusProcessor>();
            c.now (*now);
            c.before (*before);
            now->prepare (rate);
            before->prepare (rate);

            const int frames = 3 * 48000;
            auto left = testSignal (frames, 0.9f, 21u);
            auto right = testSignal (frames, 0.6f, 22u);
            auto leftBefore = left, rightBefore = right;
            for (int start = 0; start < frames; start += 128)
            {
                if (start == 96000)
                {
                    // A glide of the saturation and output while the signal runs.
                    now->setSaturationDrive (16.0f);
                    before->setSaturationDrive (16.0f);
                    now->setOutputGain (-3.0f);
                    before->setOutputGain (-3.0f);
                }
                const int n = std::min (128, frames - start);
                now->process (left.data() + start, stereo ? right.data() + start : nullptr, n);
                before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, n);
            }
            const auto d = channelDifference (left, leftBefore, stereo ? &right : nullptr, &rightBefore);
            EXPECT_LE (d.worst, bound) << c.name << (stereo ? ", stereo" : ", mono") << " at sample " << d.at;
        }
}

namespace
{
/** A setting change applied to both processors at a sample number. */
struct BusMove
{
    int at;
    std::function<void (zem::dsp::MasterBusProcessor&)> now;
    std::function<void (ref::MasterBusProcessor&)> before;
};

template <typename Change>
BusMove both (int at, Change change)
{
    return { at, [change] (zem::dsp::MasterBusProcessor& b) { change (b); }, [change] (ref::MasterBusProcessor& b) { change (b); } };
}
} // namespace

// Settings that move while the signal runs, in blocks of 1 to 300 samples (so
// the moves land inside the processor's 256-sample passes): the glue resting
// and waking, bass mono switched in mono (where both channels' lows are one),
// width and ceiling gliding, extreme settings, silence with tails in the
// denormal range, and lows past half the largest float, where the mono
// crossovers' short form of the bass blend hands the pass to the full one.
TEST (FasterForms, MasterBusMatchesTheFormerProcessorWhileSettingsMove)
{
    const int frames = 2 * 48000;
    auto hits = [] (int n, float level, unsigned seed) { return testSignal (n, level, seed); };
    auto tails = [] (int n, float level, unsigned seed)
    {
        // Hits, then exact silence, then a stretch at about 1e-38 and 1e-42 (denormals).
        auto x = testSignal (n, level, seed);
        for (int i = n / 4; i < n; ++i)
            x[static_cast<std::size_t> (i)] = 0.0f;
        for (int i = n / 2; i < 3 * n / 4; ++i)
            x[static_cast<std::size_t> (i)] = (i % 3 == 0 ? 1.0e-38f : -1.0e-42f) * static_cast<float> (1 + i % 5);
        return x;
    };
    auto huge = [] (int n, float, unsigned seed)
    {
        // Hits, then a held level of 1e38 and 3e38, then hits again.
        auto x = testSignal (n, 0.5f, seed);
        for (int i = n / 3; i < n / 3 + 2000; ++i)
            x[static_cast<std::size_t> (i)] = i < n / 3 + 1000 ? 1.0e38f : -3.0e38f;
        return x;
    };
    struct Case
    {
        const char* name;
        std::function<std::vector<float> (int, float, unsigned)> signal;
        std::vector<BusMove> moves;
        bool meterNow = true; // false: the faster one unmetered, as an export runs it
    };
    const std::vector<Case> cases {
        { "start-up section unmetered", hits, { both (0, [] (auto& b) { applyStartUpSection (b); }) }, false },
        { "glue resting, waking and resting again", hits,
          { both (0, [] (auto& b) { applyStartUpSection (b); }),
            both (20011, [] (auto& b) { b.setGlueEnabled (true); b.setGlueMix (0.5f); b.setGlueThreshold (-24.0f); }),
            both (50003, [] (auto& b) { b.setGlueEnabled (false); }),
            both (70001, [] (auto& b) { b.setGlueEnabled (true); b.setGlueMix (1.0f); b.setGlueRelease (0.2f); }) } },
        { "bass mono switched, crossovers moved", hits,
          { both (0, [] (auto& b) { b.setBassMono (false); }),
            both (12345, [] (auto& b) { b.setBassMono (true); b.setBassMonoFrequency (300.0f); }),
            both (40000, [] (auto& b) { b.setCrossovers (400.0f, 5000.0f); b.setBassMonoFrequency (40.0f); }),
            both (40100, [] (auto& b) { b.setBassMono (false); }),
            both (61000, [] (auto& b) { b.setMultiband (false); }),
            both (75000, [] (auto& b) { b.setMultiband (true); b.setBandSolo (1, true); }) } },
        { "width, ceiling and output gliding", hits,
          { both (0, [] (auto& b) { applyEverything (b, 1); }),
            both (9001, [] (auto& b) { b.setWidth (0.0f); b.setCeiling (-6.0f); }),
            both (30007, [] (auto& b) { b.setWidth (2.0f); b.setOutputGain (12.0f); }),
            both (30008, [] (auto& b) { b.setCeiling (0.0f); }),
            both (60000, [] (auto& b) { b.setWidth (1.0f); b.setOutputGain (-12.0f); b.setAutoGain (false); }) } },
        { "extreme settings", hits,
          { both (0, [] (auto& b)
                  {
                      applyEverything (b, 2);
                      for (int i = 0; i < 3; ++i)
                      {
                          b.setBandThreshold (i, -40.0f);
                          b.setBandRatio (i, 8.0f);
                          b.setBandGain (i, 6.0f);
                      }
                      b.setGlueRatio (20.0f);
                      b.setGlueMakeup (6.0f);
                      b.setGlueAttack (0.1f);
                      b.setSaturationDrive (18.0f);
                      b.setSaturationTone (2000.0f);
                      b.setCeiling (-6.0f);
                  }),
            both (48000, [] (auto& b) { b.setSaturationAmount (0.3f); b.setCrossovers (60.0f, 12000.0f); }) } },
        { "auto gain off, on and off while the output glides, unmetered", hits,
          { both (0, [] (auto& b) { applyStartUpSection (b); b.setAutoGain (false); }),
            both (15013, [] (auto& b) { b.setAutoGain (true); }),
            both (33000, [] (auto& b) { b.setOutputGain (-6.0f); }),
            both (52001, [] (auto& b) { b.setAutoGain (false); b.setOutputGain (3.0f); }),
            both (80000, [] (auto& b) { b.setAutoGain (true); }) },
          false },
        { "silence and denormal tails", tails,
          { both (0, [] (auto& b) { applyStartUpSection (b); }),
            both (60000, [] (auto& b) { b.setGlueEnabled (true); b.setWidth (0.5f); }) } },
        { "lows past half the largest float", huge, { both (0, [] (auto& b) { applyEverything (b, 1); b.setBassMono (false); }) } },
    };
    for (const auto& c : cases)
        for (const bool stereo : { false, true })
        {
            auto now = std::make_unique<zem::dsp::MasterBusProcessor>();
            auto before = std::make_unique<ref::MasterBusProcessor>();
            now->prepare (rate);
            before->prepare (rate);
            now->setMetering (c.meterNow);
            auto left = c.signal (frames, 0.9f, 51u);
            auto right = c.signal (frames, 0.6f, 52u);
            auto leftBefore = left, rightBefore = right;
            std::vector<int> at;
            for (const auto& m : c.moves)
                at.push_back (m.at);
            run (frames, at,
                 [&] (int i)
                 {
                     for (const auto& m : c.moves)
                         if (m.at == i)
                         {
                             m.now (*now);
                             m.before (*before);
                         }
                 },
                 [&] (int start, int n)
                 {
                     now->process (left.data() + start, stereo ? right.data() + start : nullptr, n);
                     before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, n);
                 });
            const auto d = channelDifference (left, leftBefore, stereo ? &right : nullptr, &rightBefore);
            EXPECT_LE (d.worst, bound) << c.name << (stereo ? ", stereo" : ", mono") << " at sample " << d.at;
        }
}

// A NaN and infinities, which take the crossovers' states non-finite: the bus
// recovers from each as the former processor did (the fast crossover run
// checks its states at the end of a pass and runs the pass again with the
// per-sample recovery when one went non-finite).
TEST (FasterForms, MasterBusRecoversFromNonFiniteSamplesAsTheFormerProcessorDid)
{
    for (const int config : { 0, 1 })
        for (const bool stereo : { false, true })
        {
            auto now = std::make_unique<zem::dsp::MasterBusProcessor>();
            auto before = std::make_unique<ref::MasterBusProcessor>();
            prepareBoth (*now, *before, config);

            const int frames = 48000;
            auto left = testSignal (frames, 0.9f, 41u);
            auto right = testSignal (frames, 0.6f, 42u);
            left[10000] = std::numeric_limits<float>::quiet_NaN();
            right[20001] = std::numeric_limits<float>::infinity();
            left[30002] = -std::numeric_limits<float>::infinity();
            auto leftBefore = left, rightBefore = right;
            for (int start = 0; start < frames; start += 128)
            {
                const int n = std::min (128, frames - start);
                now->process (left.data() + start, stereo ? right.data() + start : nullptr, n);
                before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, n);
            }
            const auto d = channelDifference (left, leftBefore, stereo ? &right : nullptr, &rightBefore);
            EXPECT_LE (d.worst, bound) << "configuration " << config << (stereo ? ", stereo" : ", mono") << " at sample " << d.at;
        }
}

//==============================================================================
namespace
{
/** Hits, then seconds of exact silence in which the effect falls silent and
    its settings change (a glide, a time crossfade, a fade off and on), then
    hits again; the send effects run as the engine runs them (mix 1, mono). */
template <typename Now, typename Before>
void compareSendEffect (const char* name, Now& now, Before& before, const std::function<void (int, Now&)>& changeNow,
                        const std::function<void (int, Before&)>& changeBefore, int seconds, int firstChange)
{
    const int frames = seconds * 48000;
    std::vector<float> x (static_cast<std::size_t> (frames), 0.0f);
    const auto hits = testSignal (48000, 0.8f, 31u);
    std::copy (hits.begin(), hits.end(), x.begin());
    std::copy (hits.begin(), hits.begin() + 20000, x.end() - 30000);
    auto y = x;
    Difference d;
    int silentBlocks = 0, firstSilentBlock = -1;
    for (int start = 0; start < frames; start += 128)
    {
        changeNow (start, now);
        changeBefore (start, before);
        now.process (x.data() + start, nullptr, 128);
        before.process (y.data() + start, nullptr, 128);
        if (now.isSilent() && start > 0)
        {
            ++silentBlocks;
            if (firstSilentBlock < 0)
                firstSilentBlock = start / 128;
        }
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        d.add (x[i], y[i], static_cast<int> (i));
    EXPECT_LE (d.worst, bound) << name << " at sample " << d.at;
    // It stopped computing once its tail had decayed, before anything switched it off,
    // and stayed so for most of the silence.
    EXPECT_GT (firstSilentBlock, 48000 / 128) << name;
    EXPECT_LT (firstSilentBlock, firstChange) << name;
    EXPECT_GT (silentBlocks, frames / 128 / 3) << name;
}
} // namespace

TEST (FasterForms, PlateReverbFallsSilentWithoutChangingItsOutput)
{
    for (const float decay : { 0.4f, 2.0f })
    {
        auto now = zem::dsp::PlateReverb::create();
        auto before = ref::PlateReverb::create();
        auto setUp = [decay] (auto& r) {
            r.setMix (1.0f);
            r.setDecay (decay);
            r.setEnabled (true);
            r.prepare (rate);
            r.setMix (1.0f);
        };
        setUp (*now);
        setUp (*before);
        // The tail reaches the silence floor about 2 s (decay 0.4 s) or 7 s
        // (decay 2 s) after the hits end.
        const int first = decay < 1.0f ? 1500 : 3400;
        auto change = [first] (int start, auto& r) {
            if (start == 128 * 60) r.setSize (0.75f);                               // glides under the hits
            if (start == 128 * first) { r.setSize (0.9f); r.setPreDelay (120.0f); } // glides while silent
            if (start == 128 * (first + 700)) r.setEnabled (false);                 // fades out while silent
            if (start == 128 * (first + 800)) r.setEnabled (true);
            if (start == 128 * (first + 1500)) r.setDamping (3000.0f);
        };
        compareSendEffect<zem::dsp::PlateReverb, ref::PlateReverb> (decay < 1.0f ? "short decay" : "long decay", *now, *before,
                                                                   change, change, decay < 1.0f ? 10 : 16, first);
    }
}

// While silent the reverb steps each smoothed value on its own until it
// stops moving: after every silent block, of sizes from 1 to 700 samples,
// every smoothed value is the former reverb's bits, which stepped them all
// together; settings move while silent (fast and slewed values, several at
// once, one settling long after the others, a fade out and in).
TEST (FasterForms, PlateReverbSmoothsWhileSilentAsTheFormerReverbDid)
{
    struct Move
    {
        int block;
        std::function<void (zem::dsp::PlateReverb&)> now;
        std::function<void (ref::PlateReverb&)> before;
    };
    const auto both = [] (int block, auto change) { return Move { block, change, change }; };
    const std::vector<Move> moves {
        both (3, [] (auto& r) { r.setSize (0.9f); }),                                    // slewed, slow
        both (40, [] (auto& r) { r.setMix (0.2f); r.setDamping (2000.0f); }),          // fast ones together
        both (41, [] (auto& r) { r.setPreDelay (150.0f); r.setLowCut (300.0f); }),
        both (200, [] (auto& r) { r.setEnabled (false); }),
        both (230, [] (auto& r) { r.setEnabled (true); r.setDecay (3.0f); r.setSize (0.1f); }),
    };
    auto now = zem::dsp::PlateReverb::create();
    auto before = ref::PlateReverb::create();
    now->setEnabled (true);
    before->setEnabled (true);
    now->prepare (rate);
    before->prepare (rate);
    std::vector<float> x (700, 0.0f), y (700, 0.0f);
    for (int block = 0; block < 400; ++block)
    {
        for (const auto& m : moves)
            if (m.block == block)
            {
                m.now (*now);
                m.before (*before);
            }
        const int n = 1 + (block * 211) % 700;
        now->process (x.data(), nullptr, n);
        before->process (y.data(), nullptr, n);
        const auto a = now->getSmoothed();
        const auto b = before->getSmoothed();
        ASSERT_EQ (std::memcmp (&a, &b, sizeof (a)), 0) << "block " << block;
        ASSERT_TRUE (now->isSilent()) << "block " << block;
    }
}

TEST (FasterForms, DigitalDelayFallsSilentWithoutChangingItsOutput)
{
    auto now = std::make_unique<zem::dsp::DigitalDelay>();
    auto before = std::make_unique<ref::DigitalDelay>();
    auto setUp = [] (auto& d) {
        d.setMix (1.0f);
        d.prepare (rate);
        d.setMix (1.0f);
        d.setTime (0.05f);
        d.setFeedback (0.5f);
        d.setEnabled (true);
    };
    setUp (*now);
    setUp (*before);
    // Silent once the echoes have decayed (about 1.7 s) and the 2 s that the
    // longest time could still read back hold nothing louder.
    auto change = [] (int start, auto& d) {
        if (start == 128 * 1900) { d.setTime (0.3f); d.setFeedback (0.6f); } // a crossfade while silent
        if (start == 128 * 1902) d.setTime (0.2f);                           // and one pending behind it
        if (start == 128 * 2400) d.setEnabled (false);
        if (start == 128 * 2500) d.setEnabled (true);
        if (start == 128 * 2900) d.setPingPong (false);
    };
    compareSendEffect<zem::dsp::DigitalDelay, ref::DigitalDelay> ("digital delay", *now, *before, change, change, 10, 1900);
}

// The digital delay playing, in blocks of 1 to 300 frames, mono and stereo,
// past both lines' wrap: settled stretches (the values taken once a block)
// between moves of every setting (glides, time crossfades, one pending behind
// another, the longest time, ping-pong off and on, a fade out and in), every
// sample the former delay's bits.
TEST (FasterForms, DigitalDelaySettledAndMovingGiveTheFormerBits)
{
    for (const bool stereo : { true, false })
    {
        auto now = std::make_unique<zem::dsp::DigitalDelay>();
        auto before = std::make_unique<ref::DigitalDelay>();
        const auto change = [] (int block, auto& d) {
            switch (block)
            {
                case 0:    d.prepare (rate); d.setEnabled (true); d.setMix (0.6f); d.setFeedback (0.7f); break;
                case 300:  d.setTime (0.02f); break;
                case 302:  d.setTime (0.9f); break; // pending behind the first crossfade
                case 900:  d.setTone (2000.0f); d.setFeedback (0.9f); break;
                case 1300: d.setPingPong (false); break;
                case 1700: d.setTime (2.0f); d.setMix (1.0f); break;
                case 2200: d.setEnabled (false); break;
                case 2260: d.setEnabled (true); break;
                case 2400: d.setPingPong (true); d.setTime (0.13f); break;
                default: break;
            }
        };
        constexpr int frames = 6 * 48000;
        auto left = testSignal (frames, 0.7f, 91u), right = testSignal (frames, 0.5f, 92u);
        auto leftBefore = left, rightBefore = right;
        for (int start = 0, block = 0; start < frames; ++block)
        {
            const int n = std::min (frames - start, 1 + (block * 53) % 300);
            change (block, *now);
            change (block, *before);
            now->process (left.data() + start, stereo ? right.data() + start : nullptr, n);
            before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, n);
            start += n;
        }
        const auto d = channelDifference (left, leftBefore, stereo ? &right : nullptr, &rightBefore);
        EXPECT_EQ (d.worst, 0.0) << (stereo ? "stereo" : "mono") << " at sample " << d.at;
        EXPECT_EQ (now->getLeftToneState(), before->getLeftToneState());
        EXPECT_EQ (now->getRightToneState(), before->getRightToneState());
    }
}

//==============================================================================
// The master bus at rest: hits, then seconds of exact silence in which it
// falls silent and its settings change (glides of the output and the
// saturation drive, a crossover move, multiband and auto gain switched), then
// hits again. The sound, every readout after every block and both histories
// match the former processor, which runs its whole sample loop throughout.
TEST (FasterForms, MasterBusFallsSilentWithoutChangingItsOutputOrMeters)
{
    constexpr int seconds = 16;
    constexpr int frames = seconds * 48000;
    constexpr int firstChange = 11 * 48000;
    std::vector<float> signal (static_cast<std::size_t> (frames), 0.0f);
    const auto hits = testSignal (48000, 0.9f, 51u);
    std::copy (hits.begin(), hits.end(), signal.begin());
    std::copy (hits.begin(), hits.begin() + 20000, signal.end() - 30000);

    const auto change = [] (int start, auto& b) {
        if (start == firstChange)              { b.setOutputGain (-4.0f); b.setSaturationDrive (9.0f); }
        if (start == firstChange + 4800)       b.setCrossovers (220.0f, 3100.0f);
        if (start == firstChange + 2 * 48000)  { b.setMultiband (false); b.setAutoGain (false); }
        if (start == firstChange + 3 * 48000)  { b.setMultiband (true); b.setAutoGain (true); }
    };

    for (const int config : { 0, 1 })
        for (const bool stereo : { false, true })
        {
            const auto name = std::string (config == 0 ? "start-up section" : "everything, tape") + (stereo ? ", stereo" : ", mono");
            auto now = std::make_unique<zem::dsp::MasterBusProcessor>();
            auto before = std::make_unique<ref::MasterBusProcessor>();
            prepareBoth (*now, *before, config);

            auto left = signal, right = signal;
            for (std::size_t i = 0; i < right.size(); ++i)
                right[i] *= 0.7f;
            auto leftBefore = left, rightBefore = right;
            int silentBlocks = 0, firstSilent = -1;
            Difference readouts;
            for (int start = 0; start < frames; start += 256)
            {
                change (start, *now);
                change (start, *before);
                now->process (left.data() + start, stereo ? right.data() + start : nullptr, 256);
                before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, 256);
                if (now->isSilent() && start > 48000)
                {
                    ++silentBlocks;
                    if (firstSilent < 0)
                        firstSilent = start;
                }
                const auto a = now->meterSnapshot();
                const auto b = before->meterSnapshot();
                float fa[zem::dsp::MasterMeterSnapshot::fieldCount], fb[zem::dsp::MasterMeterSnapshot::fieldCount];
                std::memcpy (fa, &a, sizeof (fa));
                std::memcpy (fb, &b, sizeof (fb));
                for (int f = 0; f < zem::dsp::MasterMeterSnapshot::fieldCount; ++f)
                    readouts.add (fa[f], fb[f], start * 100 + f);
            }
            const auto d = channelDifference (left, leftBefore, stereo ? &right : nullptr, &rightBefore);
            EXPECT_LE (d.worst, bound) << name << " at sample " << d.at;
            EXPECT_LE (readouts.worst, 1.0e-4) << name << ": readout " << readouts.at % 100 << " after the block at " << readouts.at / 100;

            std::vector<float> h (4096), hBefore (4096), h2 (4096), h2Before (4096);
            now->readStereoHistory (h.data(), h2.data(), 4096);
            before->readStereoHistory (hBefore.data(), h2Before.data(), 4096);
            const auto dh = channelDifference (h, hBefore, &h2, &h2Before);
            EXPECT_LE (dh.worst, bound) << name << ": output history at " << dh.at;
            now->readScopeHistory (h.data(), 4096);
            before->readScopeHistory (hBefore.data(), 4096);
            const auto ds = channelDifference (h, hBefore, nullptr, nullptr);
            EXPECT_LE (ds.worst, bound) << name << ": scope history at " << ds.at;

            // At rest once every tracker had fallen below its floor, before the
            // first change, and through the changes until the hits came back.
            EXPECT_GT (firstSilent, 2 * 48000) << name;
            EXPECT_LT (firstSilent, firstChange) << name;
            EXPECT_GT (silentBlocks, (frames - 30000 - firstChange) / 256) << name;
        }
}

//==============================================================================
// The stutter over three buses, slices repeating pitched up and down, reversed
// and filtered, a new slice taking over from a sounding one, a stop and a
// start, in blocks of 64 to 452 and of 1 to 300 frames: every sample the
// former processor's bits.
TEST (FasterForms, StutterProcessorMatchesTheFormerProcessor)
{
    struct Shape { float pitch; std::uint8_t reverse; float filter, gate, decay; };
    // The pitch climbs an octave a repeat, so reads soon pass two slices' length.
    const Shape shapes[] { { 0.0f, 0, 0.0f, 1.0f, 0.0f }, { 7.0f, 1, -0.6f, 0.7f, 0.2f }, { -5.0f, 2, 0.5f, 0.4f, 0.0f },
                           { 12.0f, 0, 0.0f, 1.0f, 0.1f }, { 12.0f, 1, -0.3f, 0.5f, 0.3f } };
    for (const bool shortBlocks : { false, true })
    for (const auto& shape : shapes)
    {
        std::vector<float> memory (zem::dsp::StutterProcessor::memorySize), memoryBefore (memory.size());
        zem::dsp::StutterProcessor now (memory.data());
        ref::StutterProcessor before (memoryBefore.data());
        zem::dsp::stutter::Settings settings;
        settings.pitch = shape.pitch;
        settings.reverse = shape.reverse;
        settings.filter = shape.filter;
        settings.gate = shape.gate;
        settings.decay = shape.decay;
        now.prepare (rate);
        before.prepare (rate);
        now.setSettings (settings);
        before.setSettings (settings);

        constexpr int frames = 4 * 48000;
        std::array<std::vector<float>, 3> buses { testSignal (frames, 0.8f, 61u), testSignal (frames, 0.4f, 62u),
                                                  testSignal (frames, 0.3f, 63u) };
        auto busesBefore = buses;
        Difference d;
        for (int start = 0, block = 0; start < frames; ++block)
        {
            const int n = std::min (frames - start, shortBlocks ? 1 + (block * 37) % 300 : 64 + 97 * (block % 5));
            if (block == 3)    { now.start (6000, 40, -1, 24000); before.start (6000, 40, -1, 24000); }
            if (block == 150)  { now.start (3000, 0, 30000, 24000); before.start (3000, 0, 30000, 24000); } // takes over
            if (block == 420)  { now.stop (100); before.stop (100); }
            if (block == 500)  { now.start (12000, 10, -1, 24000); before.start (12000, 10, -1, 24000); }
            float* nowChannels[] { buses[0].data() + start, buses[1].data() + start, buses[2].data() + start };
            float* beforeChannels[] { busesBefore[0].data() + start, busesBefore[1].data() + start, busesBefore[2].data() + start };
            if (now.isBusy())
                now.process (nowChannels, 3, n);
            if (before.isBusy())
                before.process (beforeChannels, 3, n);
            start += n;
        }
        for (std::size_t c = 0; c < buses.size(); ++c)
            for (std::size_t i = 0; i < buses[c].size(); ++i)
                d.add (buses[c][i], busesBefore[c][i], static_cast<int> (i));
        EXPECT_EQ (d.worst, 0.0) << "pitch " << shape.pitch << (shortBlocks ? ", short blocks" : "") << " at sample " << d.at;
    }
}

// The stutter's read position past its slice: the remainder in double gives
// fmod's bits for positions far past the slice, at and either side of every
// whole turn, and hands what it cannot take (negative, NaN, huge) to fmod.
TEST (FasterForms, StutterRemainderInSliceIsFmod)
{
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    std::mt19937 random (81u);
    for (const float span : { 1.0f, 16.0f, 17.0f, 96.0f, 3000.0f, 6001.0f, 191996.0f, 2.5f, 1234.567f })
    {
        std::uniform_real_distribution<float> anywhere (0.0f, 17.0f * span);
        std::vector<float> ats { 0.0f, span, 2.0f * span, 16.0f * span, 1048575.0f * span, 1048576.0f * span, -span, -0.0f,
                                 std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f };
        for (int i = 0; i < 20000; ++i)
            ats.push_back (anywhere (random));
        for (int k = 1; k <= 1048576; k = k < 64 ? k + 1 : k * 3)
            for (float at = static_cast<float> (k) * span, j = 0; j < 3; ++j)
            {
                ats.push_back (at);
                ats.push_back (std::nextafter (at, 0.0f));
                ats.push_back (std::nextafter (at, 1.0e38f));
                at = std::nextafter (at, 0.0f);
            }
        for (const auto at : ats)
        {
            const auto fast = zem::dsp::StutterProcessor::remainderInSlice (at, span);
            const auto before = std::fmod (at, span);
            EXPECT_TRUE (same (fast, before) || (std::isnan (fast) && std::isnan (before)))
                << at << " in " << span << ": " << fast << " against " << before;
        }
    }
}

namespace
{
/** The reverb and its former form, switched on and prepared alike. */
std::pair<std::unique_ptr<zem::dsp::PlateReverb>, std::unique_ptr<ref::PlateReverb>> reverbPair (float mix, float decay, float size,
                                                                                                 float sampleRate)
{
    auto now = zem::dsp::PlateReverb::create();
    auto before = ref::PlateReverb::create();
    const auto setUp = [=] (auto& r) {
        r.setMix (mix);
        r.setDecay (decay);
        r.setSize (size);
        r.setEnabled (true);
        r.prepare (sampleRate);
    };
    setUp (*now);
    setUp (*before);
    return { std::move (now), std::move (before) };
}
} // namespace

// The reverb reads its output taps for a chunk at once once its tank steps
// are done; every sample, in blocks longer and shorter than a chunk, mono and
// stereo, across a size glide (the per-sample taps then), is the former
// reverb's bits.
TEST (FasterForms, PlateReverbTapsReadTogetherGiveTheFormerBits)
{
    for (const bool stereo : { false, true })
    {
        auto [now, before] = reverbPair (0.7f, 3.0f, 0.9f, rate);
        const int frames = 3 * 48000;
        auto left = testSignal (frames, 0.8f, 71u), right = testSignal (frames, 0.5f, 72u);
        auto leftBefore = left, rightBefore = right;
        for (int start = 0, block = 0; start < frames; ++block)
        {
            const int n = std::min (frames - start, block % 3 == 0 ? 700 : 1 + 37 * (block % 7));
            if (block == 200)
            {
                now->setSize (0.4f); // glides: the taps move every sample for a while
                before->setSize (0.4f);
            }
            now->process (left.data() + start, stereo ? right.data() + start : nullptr, n);
            before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, n);
            start += n;
        }
        Difference d;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            d.add (left[i], leftBefore[i], static_cast<int> (i));
            if (stereo)
                d.add (right[i], rightBefore[i], static_cast<int> (i));
        }
        EXPECT_EQ (d.worst, 0.0) << (stereo ? "stereo" : "mono") << " at sample " << d.at;
    }
}

// Blocks of 1 to 300 samples while the settings move: the size glides (for
// seconds, its reads moving every sample) and then settles, the fast values
// (mix, decay, damping, low cut) change under it and alone, the pre-delay
// glides, a fade out and in. Every sample and every smoothed value after
// each block is the former reverb's bits, mono and stereo.
TEST (FasterForms, PlateReverbGivesTheFormerBitsWhileItsSettingsMove)
{
    // 48 kHz; 96 kHz up to the largest size, where the damping's delays
    // leave the least room behind them; 8 kHz down to the smallest, where
    // the output delays reach back less than a chunk and the tank goes
    // sample by sample again.
    struct Case
    {
        float sampleRate, largest, smallest;
    };
    for (const auto& [sampleRate, largest, smallest] : { Case { 48000.0f, 0.95f, 0.4f }, Case { 96000.0f, 1.0f, 0.6f },
                                                         Case { 8000.0f, 0.7f, 0.0f } })
    {
        for (const bool stereo : { false, true })
        {
            auto [now, before] = reverbPair (0.6f, 2.5f, 0.5f, sampleRate);
            const int frames = 5 * 48000;
            auto left = testSignal (frames, 0.8f, 81u), right = testSignal (frames, 0.5f, 82u);
            left[150001] = std::numeric_limits<float>::quiet_NaN(); // clears the tank
            auto leftBefore = left, rightBefore = right;
            const auto change = [largest, smallest] (int i, auto& r) {
                switch (i)
                {
                    case 3000:   r.setSize (largest); break;                                // glides for seconds
                    case 9000:   r.setDamping (2500.0f); break;                             // under the glide
                    case 20000:  r.setPreDelay (180.0f); r.setMix (0.3f); r.setDecay (1.2f); break; // all-pass 2 below 0.5
                    case 40000:  r.setLowCut (600.0f); r.setDecay (8.0f); break;
                    case 90000:  r.setSize (smallest); r.setDamping (15000.0f); break;
                    case 170000: r.setEnabled (false); break;
                    case 172000: r.setEnabled (true); r.setPreDelay (0.0f); break;
                    case 200000: r.setMix (1.0f); break;                                    // size settled by now
                    default: break;
                }
            };
            const std::vector<int> changes { 3000, 9000, 20000, 40000, 90000, 170000, 172000, 200000 };
            int blocks = 0;
            run (frames, changes,
                 [&] (int i) {
                     change (i, *now);
                     change (i, *before);
                 },
                 [&] (int start, int n) {
                     now->process (left.data() + start, stereo ? right.data() + start : nullptr, n);
                     before->process (leftBefore.data() + start, stereo ? rightBefore.data() + start : nullptr, n);
                     const auto a = now->getSmoothed();
                     const auto b = before->getSmoothed();
                     EXPECT_EQ (std::memcmp (&a, &b, sizeof (a)), 0) << sampleRate << " Hz, block " << blocks << " at sample " << start;
                     ++blocks;
                 });
            // The not-a-number passes through as the dry part on both sides.
            EXPECT_TRUE (std::isnan (left[150001]) && std::isnan (leftBefore[150001]));
            left[150001] = leftBefore[150001] = 0.0f;
            const auto d = channelDifference (left, leftBefore, stereo ? &right : nullptr, &rightBefore);
            EXPECT_EQ (d.worst, 0.0) << sampleRate << " Hz, " << (stereo ? "stereo" : "mono") << " at sample " << d.at;
        }
    }
}

// The impulse response goes a chunk at a time as a block does: every sample
// is the former reverb's bits, for lengths about a chunk and seconds long, at
// small, middling and the largest sizes (a short decay at the largest, whose
// second all-passes then take less than 0.5), 8 to 96 kHz.
TEST (FasterForms, PlateReverbImpulseGivesTheFormerBits)
{
    struct Case
    {
        float sampleRate, size, decay, damping, preDelayMs;
        int length;
    };
    for (const auto& c : { Case { 48000.0f, 0.6f, 2.5f, 7000.0f, 20.0f, 96000 }, Case { 48000.0f, 0.0f, 0.4f, 1000.0f, 0.0f, 255 },
                           Case { 48000.0f, 1.0f, 1.5f, 20000.0f, 0.0f, 30000 }, Case { 96000.0f, 1.0f, 8.0f, 5000.0f, 80.0f, 96000 },
                           Case { 8000.0f, 0.0f, 1.0f, 3000.0f, 5.0f, 20000 }, Case { 22050.0f, 0.3f, 3.0f, 9000.0f, 250.0f, 257 }, Case { 44100.0f, 0.5f, 2.0f, 6000.0f, 0.0f, 1 } })
    {
        auto [now, before] = reverbPair (0.5f, c.decay, c.size, c.sampleRate);
        now->setDamping (c.damping);
        before->setDamping (c.damping);
        now->setPreDelay (c.preDelayMs);
        before->setPreDelay (c.preDelayMs);
        const auto n = static_cast<std::size_t> (c.length);
        std::vector<float> left (n), right (n), leftBefore (n), rightBefore (n);
        now->renderImpulse (left.data(), right.data(), c.length);
        before->renderImpulse (leftBefore.data(), rightBefore.data(), c.length);
        const auto d = channelDifference (left, leftBefore, &right, &rightBefore);
        EXPECT_EQ (d.worst, 0.0) << c.sampleRate << " Hz, size " << c.size << ", " << c.length << " samples, at sample " << d.at;
        EXPECT_TRUE (now->isSilent()); // left reset
    }
}
