/*
 * Checks the loop export from the inside out: first the length of a loop in steps, then the list
 * of timed pad hits, then the block renderer, then normalising, and at last real engine output.
 * The block renderer is driven by a scripted source, so its trims, tails and fades can be compared
 * with exact sample counts. The engine tests pass a model through collectPadEvents and renderLoop,
 * and expect sound at the rounded value of beat times samples per beat. A step is a quarter of a
 * beat and sixteen steps make a bar throughout.
 */
#include "documents/LoopRender.h"

#include "engine/RingSequencer.h"
#include "LoopExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zem::tovens
{
namespace
{
using loop_export::PadEvent;
using loop_export::RenderResult;
using loop_export::RenderSettings;

// Cycle lengths ------------------------------------------------------------------------------------

struct CycleCase
{
    std::array<int, 4> steps;
    // Row of the centre's rate table rather than a step count: row 4 hits every 4 steps, row 0
    // every 16.
    int centreRate;
    double swing;
    // Loop length in steps, not in beats or samples.
    std::int64_t expected;
};

TEST (LoopLength, IsTheCommonMultipleOfRingsCentreAndSwingPair)
{
    // The first row is lcm(4, 8, 16, 32) = 32, which already holds the centre's 4 steps. In the
    // fourth the rings give 7 * 11 * 13 * 23 = 23023, and the centre's 4 steps make that 92092.
    // Swing doubles 315 to 630 because an odd loop would end halfway through a long-short pair.
    const CycleCase cases[] = {
        { { 4, 8, 16, 32 }, 4, 0.5, 32 },
        { { 8, 12, 16, 24 }, 4, 0.5, 48 },
        { { 4, 8, 16, 32 }, 5, 0.5, 96 },     // centre period 3
        { { 7, 11, 13, 23 }, 4, 0.5, 92092 },
        { { 3, 5, 7, 9 }, 7, 0.5, 315 },
        { { 3, 5, 7, 9 }, 7, 0.6, 630 },      // swung: whole swing pairs
        { { 4, 4, 4, 4 }, 0, 0.5, 16 },       // centre every 16 steps
        { { 1, 0, -3, 3 }, 7, 0.5, 3 },       // counts under 2 are 1
        { { 3, 3, 3, 3 }, 10, 0.5, 3 },       // x4 rows repeat every step
        { { 3, 3, 3, 3 }, -4, 0.5, 48 },      // rate clamped to row 0 (16)
    };
    for (const auto& c : cases)
    {
        RingModel model;
        for (int r = 0; r < 4; ++r)
            model.rings[static_cast<std::size_t> (r)].n = c.steps[static_cast<std::size_t> (r)];
        model.centre.rate = c.centreRate;
        model.swing = c.swing;
        EXPECT_EQ (loopLengthSteps (model), c.expected)
            << c.steps[0] << "," << c.steps[1] << "," << c.steps[2] << "," << c.steps[3] << " row " << c.centreRate;
    }
}

TEST (LoopLength, ExportLengthIsBarsOrTheWholeCycleUpTo64Bars)
{
    // The rings alone need 23023 steps, far over the limit of 64 bars or 1024 steps.
    RingModel longCycle;
    for (int r = 0; r < 4; ++r)
        longCycle.rings[static_cast<std::size_t> (r)].n = std::array { 7, 11, 13, 23 }[static_cast<std::size_t> (r)];
    // Zero bars asks for the whole cycle; when that is too long the result falls back to 16 bars,
    // 256 steps.
    EXPECT_EQ (exportLengthSteps (longCycle, 0), 256);
    EXPECT_EQ (exportLengthSteps (longCycle, 3), 48);
    // A negative bar count is handled like zero.
    EXPECT_EQ (exportLengthSteps (longCycle, -2), 256);

    RingModel shortCycle;
    for (int r = 0; r < 4; ++r)
        shortCycle.rings[static_cast<std::size_t> (r)].n = std::array { 8, 12, 16, 24 }[static_cast<std::size_t> (r)];
    EXPECT_EQ (exportLengthSteps (shortCycle, 0), 48);
    // An explicit bar count wins over the cycle, even if it cuts the 48-step cycle partway: 64 *
    // 16 = 1024.
    EXPECT_EQ (exportLengthSteps (shortCycle, 64), 1024);

    // 992 steps (62 bars) is still a whole cycle, 1056 (66 bars) is not.
    RingModel below;
    for (int r = 0; r < 4; ++r)
        below.rings[static_cast<std::size_t> (r)].n = std::array { 32, 31, 2, 2 }[static_cast<std::size_t> (r)];
    EXPECT_EQ (exportLengthSteps (below, 0), 992);
    RingModel above;
    for (int r = 0; r < 4; ++r)
        above.rings[static_cast<std::size_t> (r)].n = std::array { 32, 3, 11, 2 }[static_cast<std::size_t> (r)];
    EXPECT_EQ (exportLengthSteps (above, 0), 256);
}

// Event collection ---------------------------------------------------------------------------------

TEST (CollectPadEvents, CentreSubHitsSpreadOverTheirStep)
{
    auto model = testing::silentModel();
    model.centre.mute = false;
    model.centre.pad = 5;
    // Four hits on each of 16 steps give the 64 events expected below.
    model.centre.rate = 10;     // x4
    const auto events = loop_export::collectPadEvents (model, 16, 1);

    std::vector<double> atStep10;
    for (const auto& e : events)
    {
        EXPECT_EQ (e.pad, 5);
        // Centre hits carry voice -1.
        EXPECT_EQ (e.voice, -1);
        // Step 10 starts at 10 * 0.25 = 2.5 beats. The half-open range leaves out the first hit of
        // step 11 at 2.75.
        if (e.beat >= 2.5 && e.beat < 2.75)
            atStep10.push_back (e.beat);
    }
    EXPECT_EQ (events.size(), 64u);
    // Exact comparison works here because multiples of 1/16 beat have no rounding error in binary.
    EXPECT_EQ (atStep10, (std::vector<double> { 2.5, 2.5625, 2.625, 2.6875 }));
}

TEST (CollectPadEvents, SwingDelaysOddStepsAndSubHitsFollowTheSwungLength)
{
    auto model = testing::silentModel();
    model.centre.mute = false;
    model.centre.rate = 8;      // x2 on every step
    model.swing = 0.6;
    const auto events = loop_export::collectPadEvents (model, 4, 1);

    // Even steps last 0.3 beat, odd ones start 0.05 late and last 0.2.
    const std::vector<double> expected { 0.0, 0.15, 0.3, 0.4, 0.5, 0.65, 0.8, 0.9 };
    // A wrong count must end the test here, since the loop below indexes both lists.
    ASSERT_EQ (events.size(), expected.size());
    // A swing of 0.6 has no exact binary form, so the times need a small tolerance.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (events[i].beat, expected[i], 1e-12) << i;
}

TEST (CollectPadEvents, CopiesTheHitsInCollectionOrderAndCountsStepsThroughRepeats)
{
    RingModel model;    // the default rings: 8/3 on every ring
    model.swing = 0.58;
    // The mask has one bit per pad, so every hit of this ring produces two events, for pads 0 and
    // 1, at the same beat.
    testing::routeRing (model, 0, 8, 3, 0b0011);
    testing::routeRing (model, 1, 8, 5, 0b0001);   // pad 0 again: equal times from two rings
    model.rings[2].pads = 0;
    model.rings[3].pads = 0b1000;
    model.centre.pad = 2;

    const std::int64_t length = loopLengthSteps (model);
    const int repeats = 3;
    const auto events = loop_export::collectPadEvents (model, length, repeats);

    // Each step's hits, in the sequencer's own order, at the step's swung start.
    const RingSequencer sequencer (model);
    // The reference list is built straight from the sequencer. The step index s runs on through
    // all repeats and is not reset at each cycle, which is what the collector has to match.
    std::vector<PadEvent> expected;
    std::array<PadHit, RingSequencer::maxPadHitsPerStep> hits {};
    for (std::int64_t s = 0; s < length * repeats; ++s)
    {
        const int n = sequencer.collectPadHits (s, hits.data(), static_cast<int> (hits.size()));
        for (int i = 0; i < n; ++i)
        {
            const auto& h = hits[static_cast<std::size_t> (i)];
            // A hit's time is the swung start of its step plus its own offset inside that step.
            expected.push_back ({ sequencer.stepStartBeat (s) + sequencer.hitOffsetBeats (h, s), h.pad, h.voice, h.velocity, h.gate });
        }
    }
    ASSERT_EQ (events.size(), expected.size());
    // Without this, two empty lists would pass the comparison.
    ASSERT_FALSE (events.empty());
    bool sawEqualTimes = false;
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ (events[i].beat, expected[i].beat);
        EXPECT_EQ (events[i].pad, expected[i].pad);
        EXPECT_EQ (events[i].voice, expected[i].voice);
        EXPECT_FLOAT_EQ (events[i].velocity, expected[i].velocity);
        EXPECT_DOUBLE_EQ (events[i].gateBeats, expected[i].gateBeats);
        // Records that at least two neighbouring events shared a beat, so the comparison really
        // covered the order of simultaneous hits and not just their times.
        sawEqualTimes = sawEqualTimes || (i > 0 && events[i].beat == events[i - 1].beat);
    }
    EXPECT_TRUE (sawEqualTimes);

    // Every later cycle repeats the first one shifted by a whole cycle.
    const auto perCycle = events.size() / repeats;
    // The division rounds down, so this fails if the events don't split evenly into the three
    // repeats.
    ASSERT_EQ (perCycle * repeats, events.size());
    // Compares the third cycle with the first, which lies two cycles earlier: 2 * length steps at
    // 0.25 beat each.
    for (std::size_t i = 0; i < perCycle; ++i)
        EXPECT_NEAR (events[i + 2 * perCycle].beat, events[i].beat + 2 * 0.25 * static_cast<double> (length), 1e-9);
}

TEST (CollectPadEvents, NoStepsGiveNoEvents)
{
    RingModel model;
    // Ring 0 is routed to a pad so that an empty result comes from the zero or negative counts,
    // not from a model with nothing to play.
    model.rings[0].pads = 1;
    EXPECT_TRUE (loop_export::collectPadEvents (model, 0, 3).empty());
    EXPECT_TRUE (loop_export::collectPadEvents (model, 32, 0).empty());
    EXPECT_TRUE (loop_export::collectPadEvents (model, -5, 2).empty());
}

// The generic block loop ---------------------------------------------------------------------------

/** A source whose sound at every absolute sample position comes from a
    function; it counts what the renderer asked of it. */
struct FunctionSource final : loop_export::RenderSource
{
    explicit FunctionSource (std::function<float (std::int64_t)> f) : sound (std::move (f)) {}

    // Must come before renderBlock for the same block: position moves on only there, so blockStart
    // has to equal the number of samples rendered so far. The renderer stops calling this once the
    // loop has ended, while renderBlock goes on through the tail.
    void triggerDue (std::int64_t blockStart, std::int64_t blockEnd) override
    {
        EXPECT_EQ (blockStart, position);
        EXPECT_GT (blockEnd, blockStart);
        ++triggers;
        lastTriggerEnd = blockEnd;
    }
    void renderBlock (float* const* channels, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = sound (position + i);
            channels[0][i] = x;
            // The second channel is the first one negated, so swapped or copied channels would
            // show up.
            channels[1][i] = -x;
        }
        // Advances only after the whole block is written, as the loop adds i to the block's start.
        position += count;
        ++blocks;
    }

    std::function<float (std::int64_t)> sound;
    // Absolute position of the next sample to render, counted from the start of the render and not
    // reset at repeats.
    std::int64_t position = 0;
    std::int64_t lastTriggerEnd = 0;
    int triggers = 0;
    int blocks = 0;
};

// Builds settings for one pass of loopSamples played repeats times. With tail set, up to 20
// seconds may follow, which is 960000 samples at 48 kHz; otherwise the tail limit is zero. The
// fade is 10 ms, or 480 samples at that rate, and levels up to 0.001 count as quiet.
RenderSettings exportSettings (double samplesPerBeat, std::int64_t loopSamples, int repeats, bool tail,
                               double sampleRate = 48000.0)
{
    RenderSettings s;
    s.loopSamples = static_cast<double> (loopSamples);
    s.repeats = repeats;
    s.samplesPerBeat = samplesPerBeat;
    s.maxTailSamples = tail ? 20.0 * sampleRate : 0.0;
    s.threshold = 0.001f;
    s.fadeSamples = 0.01 * sampleRate;
    s.blockSize = 512;
    s.channels = 2;
    return s;
}

TEST (RenderEvents, ThreeRepeatsWithoutTailKeepTheLoopLengthAndTriggerOnlyInTheLoop)
{
    // 120 BPM at 48 kHz: 24000 samples a beat, 32 steps = 192000 samples.
    FunctionSource source ([] (std::int64_t p) { return p % 192000 < 1000 ? 0.5f : 0.0f; });
    // Starts with one channel holding an old sample, so the renderer has to set both the channel
    // count and the contents itself.
    std::vector<std::vector<float>> out { { 1.0f } };
    const auto result = loop_export::renderEvents (exportSettings (24000.0, 192000, 3, false), out, source);

    // The fields are loop samples over all repeats, total samples with the tail, tail length in
    // beats, and whether the end was cut and faded.
    EXPECT_EQ (result, (RenderResult { 576000, 576000, 0, false }));
    ASSERT_EQ (out.size(), 2u);
    ASSERT_EQ (out[0].size(), 576000u);
    ASSERT_EQ (out[1].size(), 576000u);
    // The third repeat starts at 2 * 192000 = 384000 and its 1000 loud samples end at 384999.
    EXPECT_EQ (out[0][384000], 0.5f);
    EXPECT_EQ (out[1][384999], -0.5f);
    EXPECT_EQ (out[0][385000], 0.0f);
    EXPECT_EQ (source.lastTriggerEnd, 576000);
    // With no tail, each rendered block is preceded by exactly one trigger call.
    EXPECT_EQ (source.triggers, source.blocks);
    EXPECT_EQ (source.blocks, (576000 + 511) / 512);
}

TEST (RenderEvents, ASourceThatComesLateIsTrimmedToItsTriggers)
{
    // The same sound 15 samples late, with the render told so, gives the
    // render of the punctual sound, tail and all; the source itself still
    // renders and triggers its own 15 extra samples.
    const auto sound = [] (std::int64_t p) { return p % 192000 < 1000 || (p > 200000 && p < 230000) ? 0.5f : 0.0f; };
    FunctionSource punctual (sound);
    // Silent for the first 15 samples, then the punctual sound shifted by 15.
    FunctionSource late ([&sound] (std::int64_t p) { return p >= 15 ? sound (p - 15) : 0.0f; });
    auto settings = exportSettings (24000.0, 192000, 2, true);
    std::vector<std::vector<float>> expected, out;
    // The punctual render has to run before latencySamples is set, because both renders share the
    // same settings object.
    const auto expectedResult = loop_export::renderEvents (settings, expected, punctual);
    settings.latencySamples = 15;
    const auto result = loop_export::renderEvents (settings, out, late);

    EXPECT_EQ (result, expectedResult);
    // The loop ends at 2 * 192000 = 384000, where the modulo makes the sound loud for another 1000
    // samples. That short remainder is rounded up to one beat of tail.
    EXPECT_EQ (result.tailBeats, 1);
    EXPECT_EQ (out, expected);
    EXPECT_EQ (late.lastTriggerEnd, 2 * 192000 + 15);
    // The 15 leading samples are rendered and dropped, so the late source runs exactly that much
    // further.
    EXPECT_EQ (late.position, punctual.position + 15);
}

TEST (RenderEvents, LoudLastSampleWithoutTailFadesTheLast10Ms)
{
    FunctionSource source ([] (std::int64_t) { return 0.8f; });
    std::vector<std::vector<float>> out;
    const auto result = loop_export::renderEvents (exportSettings (24000.0, 192000, 1, false), out, source);

    EXPECT_EQ (result, (RenderResult { 192000, 192000, 0, true }));
    ASSERT_EQ (out[0].size(), 192000u);
    // k counts back from the end. The gain is k / 480, so the last sample (k = 0) is exactly zero
    // and k = 479 is almost at full level.
    for (int k = 0; k < 480; ++k)
    {
        const auto i = static_cast<std::size_t> (192000 - 1 - k);
        ASSERT_FLOAT_EQ (out[0][i], 0.8f * (static_cast<float> (k) / 480.0f)) << k;
        ASSERT_FLOAT_EQ (out[1][i], -0.8f * (static_cast<float> (k) / 480.0f)) << k;
    }
    EXPECT_EQ (out[0].back(), 0.0f);
    // One sample before the fade begins, still at the full level.
    EXPECT_EQ (out[0][192000 - 481], 0.8f);
}

TEST (RenderEvents, TailRingsOutToTheNextWholeBeat)
{
    // A sound lasting 1.3 beats past the loop end: the tail is 2 beats.
    const std::int64_t loop = 192000;
    // 31200 samples are 1.3 beats of 24000, and the last loud one is at loop + 31199.
    const std::int64_t lastLoud = loop + 31200 - 1;
    // The level after the sound is below the threshold but not zero, so a fade at the end would be
    // visible in the last sample.
    FunctionSource source ([=] (std::int64_t p) { return p <= lastLoud ? 0.3f : 0.0005f; });
    std::vector<std::vector<float>> out;
    const auto result = loop_export::renderEvents (exportSettings (24000.0, loop, 1, true), out, source);

    EXPECT_EQ (result, (RenderResult { loop, loop + 48000, 2, false }));
    ASSERT_EQ (out[0].size(), static_cast<std::size_t> (loop + 48000));
    EXPECT_EQ (out[0][static_cast<std::size_t> (lastLoud)], 0.3f);
    EXPECT_EQ (out[0].back(), 0.0005f);     // quiet, but not faded: nothing was cut
    // 192000 / 512 = 375 blocks; the tail's blocks are rendered without a trigger call.
    EXPECT_EQ (source.triggers, 375);       // the loop's blocks only
}

TEST (RenderEvents, TailOfExactlyOneBeatAndASilentTail)
{
    const std::int64_t loop = 96000;
    {
        // The last loud sample is the final one of the first tail beat, so the tail must stay at
        // one beat and not round up to two.
        FunctionSource source ([=] (std::int64_t p) { return p < loop + 24000 ? 0.3f : 0.0f; });
        std::vector<std::vector<float>> out;
        EXPECT_EQ (loop_export::renderEvents (exportSettings (24000.0, loop, 1, true), out, source),
                   (RenderResult { loop, loop + 24000, 1, false }));
    }
    {
        FunctionSource source ([] (std::int64_t) { return 0.0f; });
        std::vector<std::vector<float>> out;
        EXPECT_EQ (loop_export::renderEvents (exportSettings (24000.0, loop, 1, true), out, source),
                   (RenderResult { loop, loop, 0, false }));
        // The renderer has to go past the loop end to find out that the tail is silent, and those
        // samples must not stay in the output.
        EXPECT_EQ (out[0].size(), static_cast<std::size_t> (loop));
    }
}

TEST (RenderEvents, EndlessSoundStopsAfter20SecondsOnAWholeBeatAndFades)
{
    // 97 BPM: 20 s hold 32.33 beats, so the tail is 32 beats, faded at its end.
    const double spb = 60.0 / 97.0 * 48000.0;
    // 8 beats are 237525.77 samples, rounded to 237526.
    const std::int64_t loop = std::llround (8 * spb);
    FunctionSource source ([] (std::int64_t) { return 0.5f; });
    std::vector<std::vector<float>> out;
    const auto result = loop_export::renderEvents (exportSettings (spb, loop, 1, true), out, source);

    // The tail is rounded from all 32 beats at once (950103 samples), since rounding each beat and
    // adding them up would drift.
    const std::int64_t total = loop + std::llround (32 * spb);
    EXPECT_EQ (result, (RenderResult { loop, total, 32, true }));
    ASSERT_EQ (out[0].size(), static_cast<std::size_t> (total));
    EXPECT_EQ (out[0].back(), 0.0f);
    // 240 samples from the end means k = 239 in the fade, a gain of 239 / 480.
    EXPECT_FLOAT_EQ (out[0][static_cast<std::size_t> (total - 240)], 0.5f * 239.0f / 480.0f);
    EXPECT_EQ (out[0][static_cast<std::size_t> (total - 481)], 0.5f);
    // The buffers were sized once for the longest tail and never grew.
    EXPECT_EQ (out[0].capacity(), static_cast<std::size_t> (loop + 960000));

    // At 120 BPM the 20 s are exactly 40 beats.
    FunctionSource even ([] (std::int64_t) { return 0.5f; });
    EXPECT_EQ (loop_export::renderEvents (exportSettings (24000.0, 96000, 1, true), out, even),
               (RenderResult { 96000, 96000 + 960000, 40, true }));
}

TEST (RenderEvents, EmptyLoopGivesEmptyChannelsAfterTwoQuietBeats)
{
    FunctionSource silent ([] (std::int64_t) { return 0.0f; });
    std::vector<std::vector<float>> out { { 1.0f, 2.0f } };
    // The result is all zeros, and the leftover samples in out must be gone as well.
    EXPECT_EQ (loop_export::renderEvents (exportSettings (24000.0, 0, 3, true), out, silent), RenderResult {});
    ASSERT_EQ (out.size(), 2u);
    EXPECT_TRUE (out[0].empty());
    EXPECT_TRUE (out[1].empty());
    EXPECT_EQ (silent.triggers, 0);
    // Two beats are 48000 samples, or 93.75 blocks of 512, so 94 blocks are rendered: 94 * 512 =
    // 48128.
    EXPECT_EQ (silent.position, 48128);    // two beats, to the next block boundary

    // Without a tail nothing is rendered, and silence is never reported as cut.
    FunctionSource none ([] (std::int64_t) { return 0.0f; });
    EXPECT_EQ (loop_export::renderEvents (exportSettings (24000.0, 192000, 0, false), out, none), RenderResult {});
    EXPECT_EQ (none.blocks, 0);
}

TEST (RenderEvents, OddSettingsFallBackToTheirDefaults)
{
    FunctionSource source ([] (std::int64_t) { return 1.0f; });
    RenderSettings s;
    // The fractional length is rounded to the nearest sample, 1000.
    s.loopSamples = 1000.4;
    s.repeats = 1;
    s.blockSize = 0;        // one sample a block
    s.channels = 2;
    s.fadeSamples = 0.0;    // 480
    std::vector<std::vector<float>> out;
    const auto result = loop_export::renderEvents (s, out, source);
    EXPECT_EQ (result, (RenderResult { 1000, 1000, 0, true }));
    EXPECT_EQ (source.blocks, 1000);
    // Sample 520 is 479 before the last one, the start of the 480-sample fade; sample 519 is
    // untouched.
    EXPECT_FLOAT_EQ (out[0][999 - 479], 479.0f / 480.0f);
    EXPECT_EQ (out[0][999 - 480], 1.0f);

    // Negative repeats act as none. The source already stands at sample 1000, so a trigger call
    // starting from zero would fail its position check.
    s.repeats = -2;
    EXPECT_EQ (loop_export::renderEvents (s, out, source).loopSamples, 0);
}

TEST (RenderEvents, ACancelStopsBetweenBlocks)
{
    std::atomic<bool> cancel { false };
    int calls = 0;
    // The 2000th sample falls in the fourth block (samples 1537 to 2048 counted from one). That
    // block is still finished, and the cancel takes effect before a fifth.
    FunctionSource source ([&] (std::int64_t) { if (++calls == 2000) cancel = true; return 0.1f; });
    std::vector<std::vector<float>> out;
    loop_export::renderEvents (exportSettings (24000.0, 192000, 3, true), out, source, &cancel);
    EXPECT_EQ (source.blocks, 4);
}

// Normalising ------------------------------------------------------------------------------------------

TEST (NormalizeLoop, ScalesThePeakToMinusOneDbfs)
{
    std::vector<std::vector<float>> channels { { 0.25f, -0.5f, 0.1f }, { 0.4f, 0.0f, -0.2f } };
    // The peak is the largest magnitude over all channels, here 0.5, and one gain is used for
    // everything so the balance stays: 10^(-1/20) / 0.5 = 0.891251 / 0.5 = 1.782502.
    loop_export::normalizeLoop (channels);
    EXPECT_FLOAT_EQ (channels[0][1], -0.891251f);
    EXPECT_FLOAT_EQ (channels[0][0], 0.25f * 1.782502f);
    EXPECT_FLOAT_EQ (channels[1][0], 0.4f * 1.782502f);
    EXPECT_FLOAT_EQ (channels[1][2], -0.2f * 1.782502f);

    // A peak of 1e-6 is treated as silence and left alone, rather than raised by almost a million
    // times.
    std::vector<std::vector<float>> quiet { { 1e-6f, -1e-6f }, { 5e-7f } };
    const auto before = quiet;
    loop_export::normalizeLoop (quiet);
    EXPECT_EQ (quiet, before);

    std::vector<std::vector<float>> none;
    // With no channels there is no peak to find, and the call must simply return.
    loop_export::normalizeLoop (none);
}

// Through the engine ------------------------------------------------------------------------------

TEST (RenderLoop, OnsetsLandOnTheirSwungSamplePositions)
{
    // Pad 0 on ring 0, pad 1 on ring 2, centre x3 on pad 2: 64-frame blips.
    auto model = testing::silentModel();
    model.swing = 0.62;
    // With this tempo and rate a beat is 23415.93 samples, so the onsets depend on correct
    // rounding.
    model.bpm = 113.0;
    testing::routeRing (model, 0, 8, 3, 0b001);
    testing::routeRing (model, 2, 12, 5, 0b010);
    model.centre.mute = false;
    model.centre.pad = 2;
    model.centre.rate = 9;
    model.rings[0].rotate = 1;          // odd steps too
    const double rate = 44100.0;
    auto engine = testing::engineWithPads (static_cast<float> (rate), { 0, 1, 2 }, 16, 0.25f);

    const std::int64_t length = 48;     // 3 bars
    const auto events = loop_export::collectPadEvents (model, length, 2);
    std::vector<std::vector<float>> out;
    const auto result = loop_export::renderLoop (*engine, model, events, length, rate, out, 2, false);

    const double spb = 60.0 / 113.0 * rate;
    EXPECT_EQ (result.loopSamples, std::llround (2 * 48 * 0.25 * spb));
    EXPECT_EQ (result.totalSamples, result.loopSamples);
    ASSERT_EQ (out.size(), 2u);
    ASSERT_EQ (out[0].size(), static_cast<std::size_t> (result.totalSamples));
    EXPECT_EQ (out[0], out[1]);

    // Every onset: silence just before, sound on the sample itself.
    std::vector<std::int64_t> onsets;
    // Each position is rounded from the absolute beat, so no error builds up from hit to hit.
    for (const auto& e : events)
        onsets.push_back (std::llround (spb * e.beat));
    ASSERT_GT (onsets.size(), 40u);
    for (std::size_t i = 0; i < onsets.size(); ++i)
    {
        const auto p = static_cast<std::size_t> (onsets[i]);
        SCOPED_TRACE (::testing::Message() << "event " << i << " at " << p);
        ASSERT_LT (p, out[0].size());
        EXPECT_GT (std::abs (out[0][p]), 0.0f);
        // The sample before an onset is silent only if the previous event's 16-sample blip has
        // already ended. Hits at the same time, or closer together than that, skip this check.
        if (p > 0 && (i == 0 || onsets[i - 1] + 16 < onsets[i]))
        {
            EXPECT_EQ (out[0][p - 1], 0.0f);
        }
    }

    // Nothing sounds outside the blips.
    std::vector<bool> covered (out[0].size(), false);
    // Marks the 16 samples of each blip, stopping at the end of the output for a blip that would
    // run past it.
    for (const auto p : onsets)
        for (std::int64_t k = p; k < p + 16 && k < static_cast<std::int64_t> (covered.size()); ++k)
            covered[static_cast<std::size_t> (k)] = true;
    for (std::size_t k = 0; k < covered.size(); ++k)
        if (! covered[k])
        {
            // Exact zero can be demanded since the samples are flat, without a release, and no
            // effect is turned on in this test.
            ASSERT_EQ (out[0][k], 0.0f) << k;
        }
}

/** The first sample near p whose magnitude reaches a quarter of the largest there. */
std::int64_t onsetNear (const std::vector<float>& x, std::int64_t p)
{
    // The window of 24 samples each way is wider than the 15-sample delay of the master bus, so an
    // uncorrected delay shows as an onset at p + 15 and not as a missing one.
    const std::int64_t from = std::max<std::int64_t> (0, p - 24), to = std::min<std::int64_t> (static_cast<std::int64_t> (x.size()), p + 24);
    float peak = 0.0f;
    for (auto k = from; k < to; ++k)
        peak = std::max (peak, std::abs (x[static_cast<std::size_t> (k)]));
    for (auto k = from; k < to; ++k)
        if (std::abs (x[static_cast<std::size_t> (k)]) >= 0.25f * peak && peak > 0.0f)
            return k;
    // Nothing but silence around p; -1 can't equal an expected position.
    return -1;
}

TEST (RenderLoop, AClickLandsOnItsStepWithAndWithoutEffects)
{
    // An impulse kit: each pad a single full-scale sample. Dry, with the
    // effects a first start has on (the master-bus processor delays its
    // whole signal by 15 samples) and with every effect on (set gently, so a
    // click stays a click: a hard drive after a filter makes a step of it),
    // each hit's onset is the sample of its step.
    auto model = testing::silentModel();
    model.bpm = 123.0;
    model.swing = 0.58;
    testing::routeRing (model, 0, 8, 5, 0b0011);
    testing::routeRing (model, 3, 12, 7, 0b1100);
    const double rate = 48000.0;
    const std::int64_t length = 24;

    enum class Effects { none, startUp, all };
    for (const auto effects : { Effects::none, Effects::startUp, Effects::all })
    {
        SCOPED_TRACE (effects == Effects::none ? "dry" : effects == Effects::startUp ? "start-up effects" : "every effect");
        // A new engine for each variant, so no setting or ringing echo carries over from the one
        // before.
        auto engine = testing::engineWithPads (static_cast<float> (rate), { 0, 1, 2, 3 }, 1, 1.0f);
        if (effects != Effects::none)
        {
            // This is a copy, so nothing reaches the engine until setMasterSection, and fields not
            // named here keep their current values.
            auto bus = engine->busSettings();
            bus.masterBus.on = true;
            bus.masterBus.multiband = true;
            bus.masterBus.saturationOn = true;
            bus.masterBus.saturationModel = 1;
            bus.masterBus.autoGain = true;
            engine->setMasterSection (bus);
        }
        if (effects == Effects::all)
        {
            for (int pad = 0; pad < 4; ++pad)
            {
                engine->setPadSend (pad, 0, 0.2f);
                engine->setPadSend (pad, 1, 0.2f);
                engine->setPadFilterType (pad, 2); // one-stage high-pass: its response starts at once
                engine->setPadFilterStyle (pad, 1);
                engine->setPadFilterCutoff (pad, 60.0f);
                engine->setPadFilterOn (pad, true);
                engine->setPadDriveStyle (pad, 0);
                engine->setPadDrive (pad, 0.1f);
                engine->setPadDriveOn (pad, true);
            }
            engine->setMasterFilterType (2);
            engine->setMasterFilterStyle (1);
            engine->setMasterFilterCutoff (30.0f);
            engine->setMasterFilterOn (true);
            engine->setMasterDriveStyle (0);
            engine->setMasterDrive (0.1f);
            engine->setMasterDriveOn (true);
            MasterBusSettings bus;
            bus.on = true;
            bus.bassMono = true;
            bus.multiband = true;
            bus.glueOn = true;
            bus.saturationOn = true;
            bus.saturationModel = 2;
            engine->setMasterBus (bus);
        }
        // The settings above were posted after the helper's own beginBlock, so another one is
        // needed before the latency is read.
        engine->beginBlock();
        EXPECT_EQ (engine->core.latencySamples(), effects == Effects::none ? 0 : 15);

        const auto events = loop_export::collectPadEvents (model, length, 2);
        ASSERT_GT (events.size(), 10u);
        std::vector<std::vector<float>> out;
        const auto result = loop_export::renderLoop (*engine, model, events, length, rate, out, 2, true);
        const double spb = 60.0 / 123.0 * rate;
        EXPECT_EQ (result.loopSamples, std::llround (2 * 24 * 0.25 * spb));
        for (const auto& e : events)
        {
            const auto p = std::llround (spb * e.beat);
            // The position must match to the sample, which holds only if renderLoop takes the
            // engine's 15 samples of latency off the start.
            EXPECT_EQ (onsetNear (out[0], p), p) << "hit at beat " << e.beat;
        }
    }
}

TEST (RenderLoop, TailFollowsTheEngineUntilItIsQuiet)
{
    // One hit at the start of the last beat, a 1.5-beat sample: 0.5 beat + 2 beats hold.
    auto model = testing::silentModel();
    model.bpm = 120.0;
    model.centre.mute = false;
    model.centre.rate = 2;              // every 8 steps: beats 0 and 2
    model.centre.pad = 3;
    // 36000 frames at 48 kHz and 120 BPM are 1.5 beats.
    auto engine = testing::engineWithPads (48000.0f, { 3 }, 36000, 0.5f);

    const auto events = loop_export::collectPadEvents (model, 16, 1);
    ASSERT_EQ (events.size(), 2u);
    std::vector<std::vector<float>> out;
    const auto withTail = loop_export::renderLoop (*engine, model, events, 16, 48000.0, out, 1, true);
    // The second hit (beat 2) sounds until 3.5 beats: 0 beats past the 4-beat loop.
    EXPECT_EQ (withTail, (RenderResult { 96000, 96000, 0, false }));

    model.centre.rate = 4;              // beats 0, 1, 2, 3: the last rings 0.5 beat past the end
    // A fresh engine, so that nothing left over from the first render can sound in the second.
    auto second = testing::engineWithPads (48000.0f, { 3 }, 36000, 0.5f);
    const auto more = loop_export::collectPadEvents (model, 16, 1);
    const auto result = loop_export::renderLoop (*second, model, more, 16, 48000.0, out, 1, true);
    // The last hit starts at beat 3 and ends at 4.5, which is 12000 samples past the loop, and the
    // tail rounds up to one beat of 24000.
    EXPECT_EQ (result, (RenderResult { 96000, 96000 + 24000, 1, false }));
    // The last sample of the ringing hit, followed by the first silent one.
    EXPECT_GT (std::abs (out[0][96000 + 11999]), 0.0f);
    EXPECT_EQ (out[0][96000 + 12000], 0.0f);
}

TEST (RenderLoop, AnEndlessDelayIsCutAfter20SecondsOfTailAndFaded)
{
    // One hit into the analog delay at full feedback: its echoes never die away.
    auto model = testing::silentModel();
    model.centre.mute = false;
    model.centre.rate = 0;              // one hit per 16 steps
    auto engine = testing::engineWithPads (48000.0f, { 0 }, 2400, 0.5f);
    engine->setPadSend (0, 0, 1.0f);
    DelaySettings delay;
    delay.model = 1;
    delay.analogFeedback = 1.1f;
    engine->setDelay (delay);
    // Turning the reverb off leaves the delay as the effect that keeps the tail going.
    engine->setReverb ({ false });
    engine->beginBlock();

    const auto events = loop_export::collectPadEvents (model, 16, 1);
    std::vector<std::vector<float>> out;
    const auto result = loop_export::renderLoop (*engine, model, events, 16, 48000.0, out, 1, true);

    // 120 BPM: 20 s of tail are exactly 40 beats.
    EXPECT_EQ (result, (RenderResult { 96000, 96000 + 960000, 40, true }));
    ASSERT_EQ (out[0].size(), 1056000u);
    EXPECT_EQ (out[0].back(), 0.0f);
    float lateLevel = 0.0f;
    // The range stops 6000 samples before the end, clear of the fade, to show that the echoes were
    // still loud when the limit cut them off.
    for (std::size_t k = 1000000; k < 1050000; ++k)
        lateLevel = std::max (lateLevel, std::abs (out[0][k]));
    EXPECT_GT (lateLevel, 0.001f);
}

} // namespace
} // namespace zem::tovens
