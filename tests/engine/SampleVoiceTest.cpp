/*
 * Checks a single sample voice and the joint rendering of many. A voice gets its rates, its sample
 * and then its start values, and renderBlock adds its output to the buffer and moves its public
 * state forward. The first tests compare short ramps and constants with values worked out by hand.
 * The later ones keep a plain sample-by-sample loop as the reference and demand exactly equal
 * output from the faster paths, for several block sizes, pitches, fades and lane widths. A change
 * to the order of the float arithmetic can break them even when it sounds the same.
 */
#include "engine/SampleVoice.h"

#include "dsp/CpuFeatures.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <vector>

using zem::tovens::SampleVoice;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::rampSamples;

namespace
{
    struct Played
    {
        std::vector<float> out;
        SampleVoice voice;
    };

    /** A voice over data at equal rates, started with the given shape. */
    SampleVoice makeVoice (const std::vector<float>& data, std::int32_t start = 0, std::int32_t end = -1,
                           bool reverse = false, std::uint8_t loopMode = 0, float attack = 0.0f, float tail = 0.0f)
    {
        // Equal rates, level 1 and pitch 0 give a step of exactly 1, so without fades the output
        // is the sample's own frames. An end of -1 stands for the end of the sample.
        SampleVoice v;
        v.setEngineRate (48000.0f);
        v.setSample (data.data(), static_cast<std::int32_t> (data.size()), 48000.0f);
        v.start (1.0f, 0.0f, start, end, attack, tail, reverse, loopMode);
        return v;
    }

    // The voice adds to what the buffer holds, so each call starts from zeros. The voice is taken
    // by reference and keeps its place between calls.
    std::vector<float> renderVoice (SampleVoice& v, int n)
    {
        std::vector<float> out (static_cast<std::size_t> (n), 0.0f);
        v.renderBlock (out.data(), n);
        return out;
    }
}

TEST (SampleVoice, StepFollowsRatesAndClampedPitch)
{
    struct Case { float sampleRate, engineRate, semitones; double step; };
    // The step is the sample rate over the engine rate, times 2 to the power of semitones / 12. So
    // 44100 / 48000 is 0.91875, and pitch limited to 24 either way spans 0.25 to 4.
    const Case cases[] = {
        { 44100.0f, 48000.0f, 0.0f, 0.91875 },
        { 48000.0f, 48000.0f, 12.0f, 2.0 },
        { 48000.0f, 48000.0f, 30.0f, 4.0 },     // clamped to +24 at the start
        { 48000.0f, 48000.0f, -40.0f, 0.25 },
        { 48000.0f, 0.0f, 0.0f, 1.0 },          // a rate not above 0 counts as 48 kHz
    };
    const auto data = constantSamples (100);
    for (const auto& c : cases)
    {
        SampleVoice v;
        v.setEngineRate (c.engineRate);
        v.setSample (data.data(), 100, c.sampleRate);
        v.start (1.0f, c.semitones, 0, -1, 0.0f, 0.0f, false, 0);
        EXPECT_NEAR (v.step, c.step, 1e-6) << c.sampleRate << " " << c.engineRate << " " << c.semitones;
    }
}

TEST (SampleVoice, OneShotInterpolatesTheRegionAndEnds)
{
    const auto data = rampSamples (10);
    auto v = makeVoice (data, 2, 6);
    const auto out = renderVoice (v, 8);
    // The region end is exclusive: 2 to 6 plays frames 2, 3, 4 and 5, and the rest of the buffer
    // stays silent.
    EXPECT_EQ (out, (std::vector<float> { 2, 3, 4, 5, 0, 0, 0, 0 }));
    EXPECT_FALSE (v.isActive());

    // Half-speed reads between frames.
    SampleVoice slow = makeVoice (data);
    // Setting the pitch after the start changes the step of the running voice. An octave down
    // halves it to 0.5, so every second sample lies midway between two frames.
    slow.setPitch (-12.0f);
    const auto half = renderVoice (slow, 4);
    EXPECT_EQ (half, (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.5f }));
}

// At equal rates the one-shot's steady part runs as one loop over neighbouring
// frames; it must give the bits the former sample-by-sample loop gives, from
// whole and fractional positions, across blocks of any size, up to the tail.
TEST (SampleVoice, EqualRateOneShotMatchesTheFormerSampleBySampleLoop)
{
    std::vector<float> data (5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::sin (0.013f * static_cast<float> (i)) * (1.0f - 0.0001f * static_cast<float> (i)) + 1.0e-3f * static_cast<float> (i % 7);

    for (const double startOffset : { 0.0, 0.25, 0.6180339887 })
        for (const float tail : { 0.0f, 300.0f })
        {
            auto v = makeVoice (data, 100, 4800, false, 0, 0.0f, tail);
            // Moving the position after the start puts the voice between frames, a place that
            // start itself, with its whole frame numbers, cannot give.
            v.position += startOffset;
            v.gain = 0.8f;
            ASSERT_EQ (v.step, 1.0);

            // The former steady loop, sample by sample, to the same bound.
            const double steadyEnd = std::min (v.regionEnd - static_cast<double> (tail) * 1.001 - 1.0,
                                               static_cast<double> (v.length) - 1.0);
            std::vector<float> expected;
            for (double pos = v.position; pos < steadyEnd; pos += v.step)
            {
                const auto i = static_cast<std::int32_t> (pos);
                const auto frac = static_cast<float> (pos - static_cast<double> (i));
                // The grouping has to match that of the voice, because float results depend on the
                // order of operations and the comparison allows no tolerance. The leading zero
                // stands for the cleared buffer.
                expected.push_back (0.0f + (data[(size_t) i] + (data[(size_t) i + 1] - data[(size_t) i]) * frac) * v.gain);
            }

            std::vector<float> out;
            // Block sizes run 1, 14, 27, 40 and so on, so the block edges fall at many different
            // places. The extra 50 samples carry the voice past the steady part.
            for (int block = 1; out.size() < expected.size() + 50; block = block % 97 + 13)
            {
                const auto more = renderVoice (v, block);
                out.insert (out.end(), more.begin(), more.end());
            }
            for (std::size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ (out[k], expected[k]) << "offset " << startOffset << " tail " << tail << " sample " << k;
            // The fade and the end still run as before: the samples after the
            // steady part are the generic loop's, and the voice ends.
            EXPECT_GT (out.size(), expected.size());
        }
}

TEST (SampleVoice, RegionOutsideTheSampleIsClamped)
{
    const auto data = rampSamples (10);
    // A start of 50 is pulled back to frame 9, the last of ten, so one frame is still heard.
    auto beyond = makeVoice (data, 50, -1);   // start beyond: only the last frame
    EXPECT_EQ (renderVoice (beyond, 3), (std::vector<float> { 9, 0, 0 }));
    auto empty = makeVoice (data, 4, 4);      // end not after start: one frame
    EXPECT_EQ (renderVoice (empty, 3), (std::vector<float> { 4, 0, 0 }));
}

TEST (SampleVoice, AttackAndTailShapeTheOneShot)
{
    const auto data = constantSamples (100);
    auto v = makeVoice (data, 0, -1, false, 0, 4.0f, 10.0f);
    const auto out = renderVoice (v, 100);
    // The envelope is raised before a sample is written, so a 4-sample attack starts at 1/4, not
    // at 0, and is full at the fourth sample.
    EXPECT_FLOAT_EQ (out[0], 0.25f);
    EXPECT_FLOAT_EQ (out[3], 1.0f);
    EXPECT_FLOAT_EQ (out[50], 1.0f);
    EXPECT_FLOAT_EQ (out[95], 0.5f);        // 5 frames left of a 10-frame tail
    // The tail is the distance to the region end over the tail length. Frame 99 has one frame
    // left, so it still sounds at 1/10.
    EXPECT_FLOAT_EQ (out[99], 0.1f);
}

TEST (SampleVoice, ReversePlaysTheRegionBackwards)
{
    const auto data = rampSamples (10);
    auto v = makeVoice (data, 2, 6, true);
    // The end is exclusive in reverse too, so playing starts at frame 5 and stops after frame 2.
    EXPECT_EQ (renderVoice (v, 6), (std::vector<float> { 5, 4, 3, 2, 0, 0 }));
    EXPECT_FALSE (v.isActive());
}

TEST (SampleVoice, ForwardLoopWrapsAndFinishLoopsStopsAtTheEnd)
{
    const auto data = rampSamples (10);
    auto v = makeVoice (data, 2, 5, false, 1);
    // The region holds three frames, and frame 4 is followed directly by frame 2.
    EXPECT_EQ (renderVoice (v, 7), (std::vector<float> { 2, 3, 4, 2, 3, 4, 2 }));
    // Finishing does not cut the voice. The last sample was frame 2, so it plays 3 and 4 and stops
    // where it would have wrapped.
    v.finishLoops = true;
    EXPECT_EQ (renderVoice (v, 4), (std::vector<float> { 3, 4, 0, 0 }));
    EXPECT_FALSE (v.isActive());
}

TEST (SampleVoice, PingPongTurnsAtBothEndsAndFinishesBackwards)
{
    const auto data = rampSamples (10);
    auto v = makeVoice (data, 0, 4, false, 2);
    // The end frames are not repeated at a turn: 3 is followed by 2, and 0 by 1. A full trip over
    // four frames thus takes 6 samples.
    EXPECT_EQ (renderVoice (v, 9), (std::vector<float> { 0, 1, 2, 3, 2, 1, 0, 1, 2 }));
    v.finishLoops = true;   // moving forwards: plays to the region end and stops
    EXPECT_EQ (renderVoice (v, 3), (std::vector<float> { 3, 0, 0 }));

    auto back = makeVoice (data, 0, 4, false, 2);
    renderVoice (back, 5);  // now moving backwards at offset 1
    back.finishLoops = true;
    // When it is moving backwards, the finishing voice runs to the region start and ends there,
    // without turning forwards again.
    EXPECT_EQ (renderVoice (back, 4), (std::vector<float> { 1, 0, 0, 0 }));
    EXPECT_FALSE (back.isActive());
}

TEST (SampleVoice, ReleaseDeclicksOver64Samples)
{
    const auto data = constantSamples (1000);
    auto v = makeVoice (data);
    v.release();
    const auto out = renderVoice (v, 100);
    // The release level is used first and lowered by 1/64 afterwards, so the first sample keeps
    // full level and the 64th has 1/64.
    EXPECT_FLOAT_EQ (out[0], 1.0f);
    EXPECT_FLOAT_EQ (out[1], 63.0f / 64.0f);
    EXPECT_FLOAT_EQ (out[63], 1.0f / 64.0f);
    EXPECT_EQ (out[64], 0.0f);
    EXPECT_FALSE (v.isActive());
}

TEST (SampleVoice, ScheduledReleaseStartsAtItsOffset)
{
    const auto data = constantSamples (1000);
    auto v = makeVoice (data);
    v.scheduleRelease (10);
    v.scheduleRelease (30);    // a later one does not move it
    const auto out = renderVoice (v, 100);
    EXPECT_FLOAT_EQ (out[9], 1.0f);
    // The release begins on sample 10, but that sample still has full level. The first drop is
    // heard on sample 11, and 64 samples after the start, at 74, the voice is silent.
    EXPECT_FLOAT_EQ (out[10], 1.0f);
    EXPECT_FLOAT_EQ (out[11], 63.0f / 64.0f);
    EXPECT_EQ (out[74], 0.0f);

    // Across blocks: the remaining count carries over.
    auto w = makeVoice (data);
    w.scheduleRelease (150);
    renderVoice (w, 100);
    const auto next = renderVoice (w, 100);
    // Of the 150 samples 100 pass in the first block. The release therefore begins at index 50 of
    // the second, and index 51 is the first lower one.
    EXPECT_FLOAT_EQ (next[49], 1.0f);
    EXPECT_FLOAT_EQ (next[51], 63.0f / 64.0f);
}

TEST (SampleVoice, ReleasedWhileWaitingForItsStartNeverSounds)
{
    const auto data = constantSamples (1000);
    auto v = makeVoice (data);
    v.startDelay = 40;
    // Nothing has sounded yet, so there is no click to avoid and the voice ends at once, with no
    // fade.
    v.release();
    EXPECT_FALSE (v.isActive());
    const auto out = renderVoice (v, 100);
    for (float x : out)
        ASSERT_EQ (x, 0.0f);

    // A release scheduled before a later start leaves the voice to play.
    auto w = makeVoice (data);
    w.startDelay = 40;
    // The release falls on sample 20 and the start on sample 40. The voice then plays at full
    // level from its start, so the early release does not carry over to it.
    w.scheduleRelease (20);
    const auto played = renderVoice (w, 100);
    EXPECT_EQ (played[39], 0.0f);
    EXPECT_FLOAT_EQ (played[40], 1.0f);
    EXPECT_FLOAT_EQ (played[99], 1.0f);
}

TEST (SampleVoice, NonFiniteStartValuesNeverReachTheOutput)
{
    const auto data = constantSamples (100);
    SampleVoice v;
    v.setSample (data.data(), 100, 48000.0f);
    v.start (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0, -1,
             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), false, 0);
    // A level that is not a number becomes 0, an endless pitch counts as no transposition, and bad
    // fade lengths turn the fades off.
    EXPECT_EQ (v.gain, 0.0f);
    EXPECT_EQ (v.step, 1.0);
    EXPECT_EQ (v.attack, 0.0f);
    EXPECT_EQ (v.tail, 0.0f);
}

// A held looping (or reversed) voice runs a loop without the release and
// finish branches; it must give the bits of the former sample-by-sample loop
// for every mode, pitched or not, with and without fades, across blocks of
// any size, through wraps and turns, to the end of a reversed one-shot.
TEST (SampleVoice, HeldLoopMatchesTheFormerSampleBySampleLoop)
{
    std::vector<float> data (3000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::sin (0.021f * static_cast<float> (i)) + 2.0e-3f * static_cast<float> (i % 5);

    struct Case { bool reverse; std::uint8_t mode; float pitch, attack, tail; };
    // Mode 0 plays once, 1 wraps and 2 turns at both ends. The fractional pitches make wraps and
    // turns fall between frames.
    const Case cases[] = {
        { false, 1, 0.0f, 0.0f, 0.0f }, { false, 1, 3.3f, 40.0f, 200.0f }, { false, 2, -5.0f, 0.0f, 0.0f },
        { false, 2, 7.1f, 100.0f, 150.0f }, { true, 0, 2.0f, 0.0f, 300.0f }, { true, 1, -1.0f, 60.0f, 0.0f },
        { true, 2, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto v = makeVoice (data, 250, 2250, c.reverse, c.mode, c.attack, c.tail);
        v.setPitch (c.pitch);
        v.gain = 0.7f;
        // Copied after all settings are made, so the reference starts from the same state. The
        // code below moves the fields of this copy by hand and never calls its render.
        auto ref = v;

        // The former loop, sample by sample, for a voice that is neither released nor finishing.
        const auto* d = data.data();
        const double span = ref.regionEnd - ref.regionStart, lastOffset = std::max (0.0, span - 1.0);
        // The offset counts up from where playing begins, whichever way it reads. For the region
        // 250 to 2250 it is at most 1999 on a whole frame, and a reversed voice starts at frame
        // 2249 and subtracts.
        const double origin = ref.reverse ? ref.regionStart + lastOffset : ref.regionStart, sense = ref.reverse ? -1.0 : 1.0;
        const int lastFrame = ref.length - 1;
        std::vector<float> expected;
        bool ended = false;
        for (int k = 0; k < 20000 && ! ended; ++k)
        {
            const double readPos = origin + sense * ref.loopOffset;
            const auto i = std::clamp (static_cast<std::int32_t> (readPos), 0, lastFrame);
            float value = d[i];
            // The last frame has no neighbour, so it is used as it is. Reading one further would
            // leave the sample.
            if (i < lastFrame)
                value += (d[i + 1] - d[i]) * static_cast<float> (readPos - static_cast<double> (i));
            // In this loop the fades follow the offset in the region, not the time since the
            // start. A looping voice therefore fades again on every pass.
            if (ref.attack > 0.0f)
                value *= std::clamp (static_cast<float> (ref.loopOffset) * (1.0f / ref.attack), 0.0f, 1.0f);
            if (ref.tail > 0.0f)
                value *= std::clamp (static_cast<float> (span - ref.loopOffset) * (1.0f / ref.tail), 0.0f, 1.0f);
            expected.push_back (0.0f + value * ref.gain * 1.0f);
            ref.loopOffset += ref.step * ref.direction;
            if (ref.loopMode != 2)
            {
                if (ref.loopOffset >= span)
                {
                    if (ref.loopMode == 1)
                        ref.loopOffset -= span * std::floor (ref.loopOffset / span);
                    else
                        ended = true;
                }
            }
            else if (ref.loopOffset > lastOffset)
            {
                // The overshoot is mirrored at the last frame, so 1999.5 becomes 1998.5. The limit
                // at 0 guards a region so short that the mirrored place would lie before its
                // start.
                ref.loopOffset = std::max (0.0, 2.0 * lastOffset - ref.loopOffset);
                ref.direction = -1.0;
            }
            else if (ref.loopOffset < 0.0)
            {
                ref.loopOffset = std::min (lastOffset, -ref.loopOffset);
                ref.direction = 1.0;
            }
        }

        std::vector<float> out;
        for (int block = 1; out.size() < expected.size(); block = block % 211 + 17)
        {
            const auto more = renderVoice (v, block);
            out.insert (out.end(), more.begin(), more.end());
        }
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ (out[k], expected[k]) << "mode " << int (c.mode) << (c.reverse ? " reversed" : "") << " sample " << k;
        // Only the reversed one-shot reaches its end within the 20000 samples. The looping cases
        // must still be active.
        EXPECT_EQ (v.isActive(), ! ended);
    }
}

TEST (SampleVoice, OneShotMatchesTheFormerSampleBySampleLoop)
{
    std::vector<float> data (6000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = 0.8f * std::sin (0.013f * static_cast<float> (i)) + 3.0e-3f * static_cast<float> (i % 7);

    // Equal rates (the steady part in whole frames, eight or four at a time)
    // and pitched; attacks that end inside a block; tails; a release.
    struct Case { float pitch, attack, tail; int releaseAt; };
    // The fade lengths such as 33.6 and 129.6 are not whole, so the fades begin and end between
    // samples. A release index of -1 means that there is none.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, -1 }, { 0.0f, 33.6f, 129.6f, -1 }, { 0.0f, 700.0f, 0.0f, -1 }, { 0.0f, 33.6f, 129.6f, 2500 },
        { 2.5f, 33.6f, 129.6f, -1 }, { -7.0f, 0.0f, 300.0f, 1800 }, { 0.0f, 1.0f, 1.0f, -1 },
    };
    for (const bool wide : { false, true })
    {
        // Runs all cases with the wide instructions off and then allowed. Both must match the same
        // reference, so the result may not depend on the processor's lane width.
        zem::dsp::cpu::allowAvx2 (wide);
        for (const auto& c : cases)
        {
            auto v = makeVoice (data, 120, 5400, false, 0, c.attack, c.tail);
            v.setPitch (c.pitch);
            v.gain = 0.7f;
            auto ref = v;

            // The former loop, sample by sample (the exact path for every sample).
            const auto* d = data.data();
            // The envelope grows by the step over the attack length, so the attack is measured in
            // frames of the sample and a higher pitch shortens it. At step 1 an attack of 33.6 is
            // full after 34 samples.
            const float attackStep = ref.attack > 0.0f ? static_cast<float> (ref.step / static_cast<double> (ref.attack)) : 0.0f;
            const float tailFactor = ref.tail > 0.0f ? 1.0f / ref.tail : 0.0f;
            std::vector<float> expected;
            for (int k = 0; k < 20000; ++k)
            {
                if (k == c.releaseAt)
                {
                    ref.releasing = true;
                    ref.releaseLevel = 1.0f;
                }
                const auto remaining = static_cast<float> (ref.regionEnd - ref.position);
                // Written as a negated test so that a remaining length that is not a number stops
                // the loop as well.
                if (! (remaining > 0.0f))
                    break;
                const auto i = static_cast<std::int32_t> (ref.position);
                float value = d[i];
                if (i + 1 < ref.length)
                    value += (d[i + 1] - d[i]) * static_cast<float> (ref.position - static_cast<double> (i));
                if (ref.tail > 0.0f)
                    value *= std::clamp (remaining * tailFactor, 0.0f, 1.0f);
                // The frame value and the tail are taken before the position moves, but the
                // envelope is raised before it is used below. Changing this order would shift a
                // fade by one sample.
                ref.position += ref.step;
                if (ref.envelope < 1.0f)
                    ref.envelope = std::min (1.0f, ref.envelope + attackStep);
                expected.push_back (0.0f + value * ref.gain * ref.envelope * (ref.releasing ? ref.releaseLevel : 1.0f));
                if (ref.releasing)
                {
                    // 1/64 is exact in binary, so 64 subtractions from 1 reach exactly 0 and the
                    // release lasts 64 samples.
                    ref.releaseLevel = std::max (0.0f, ref.releaseLevel - 1.0f / 64.0f);
                    if (ref.releaseLevel <= 0.0f)
                        break;
                }
            }

            std::vector<float> out;
            for (int block = 5; out.size() < expected.size() + 100; block = block % 509 + 23)
            {
                const auto at = static_cast<int> (out.size());
                // The release index counts from the start of the voice, while scheduleRelease
                // wants an offset in the coming block. It is therefore passed on only for the
                // block that contains it, less the samples already rendered.
                if (c.releaseAt >= at && c.releaseAt < at + block)
                    v.scheduleRelease (c.releaseAt - at);
                const auto more = renderVoice (v, block);
                out.insert (out.end(), more.begin(), more.end());
            }
            // Past the end of the reference the output must be exact silence, so the voice may
            // neither stop early nor add a sample.
            for (std::size_t k = 0; k < out.size(); ++k)
                ASSERT_EQ (out[k], k < expected.size() ? expected[k] : 0.0f)
                    << "pitch " << c.pitch << " attack " << c.attack << (wide ? " (wide lanes)" : "") << " sample " << k;
            EXPECT_FALSE (v.isActive());
        }
    }
    // The switch is shared by the whole process, so it is put back on for the tests that run after
    // this one.
    zem::dsp::cpu::allowAvx2 (true);
}

TEST (SampleVoice, VoicesTogetherAddWhatEachAddsInTurn)
{
    std::vector<float> a (40000), b (9000);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = 0.6f * std::sin (0.0071f * static_cast<float> (i)) + 1.0e-3f * static_cast<float> (i % 11);
    // The spikes of 1e30 swallow small values added to them, so the sum depends on the order of
    // the voices. A joint sum in another order would give other bits.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = (i % 97 == 0) ? 1.0e30f : -0.4f * std::cos (0.031f * static_cast<float> (i));

    for (const bool wide : { false, true })
    {
        zem::dsp::cpu::allowAvx2 (wide);
        // Steady voices in runs, broken by a delayed start, a pitched voice, an
        // attack, a reverse and a loop; an idle voice between; a release and
        // the tail fade reached along the way.
        std::vector<SampleVoice> voices;
        // Every other voice is told its frames are bounded (they are), so
        // its whole-frame blocks take the shorter sum.
        const auto add = [&] (const std::vector<float>& data, std::int32_t start, float attack, float tail, float gain)
        {
            voices.push_back (makeVoice (data, start, -1, false, 0, attack, tail));
            voices.back().gain = gain;
            voices.back().boundedFrames = voices.size() % 2 == 0;
        };
        add (a, 0, 0.0f, 0.0f, 0.3f);
        add (a, 1000, 0.0f, 130.0f, 0.5f);
        add (b, 10, 0.0f, 0.0f, 0.7f);
        // It takes a place in the list, so the joint call has to step over a voice that has
        // nothing to play.
        voices.emplace_back();                              // idle
        add (a, 20000, 0.0f, 0.0f, 0.2f);
        voices.back().startDelay = 700;
        add (a, 5, 33.0f, 130.0f, 0.9f);                    // attack ends inside a block
        add (b, 4000, 0.0f, 300.0f, 1.1f);
        voices.back().setPitch (3.0f);
        add (a, 30000, 0.0f, 50.0f, 0.4f);
        add (b, 100, 0.0f, 0.0f, 0.6f);
        add (a, 2000, 0.0f, 0.0f, 0.25f);
        voices.push_back (makeVoice (b, 500, 8000, true, 0));
        voices.push_back (makeVoice (b, 500, 3000, false, 1));
        add (a, 12000, 0.0f, 0.0f, 0.35f);
        // Copied once every voice is set up, so both sets start from the same state and then run
        // apart.
        auto together = voices;

        std::vector<float> inTurn, joint;
        int blockNumber = 0;
        for (int block = 1; inTurn.size() < 60000; block = block % 509 + 61, ++blockNumber)
        {
            // Block 9 has 550 samples and follows 2205 others, so the release begins at sample
            // 2205 + 275 = 2480. It must reach both sets, or they would part from there on.
            if (blockNumber == 9)
                for (auto* set : { &voices, &together })
                    (*set)[2].scheduleRelease (block / 2);
            std::vector<float> one (static_cast<std::size_t> (block), 0.0f), all (one);
            for (auto& v : voices)
                if (v.isActive())
                    v.renderBlock (one.data(), block);
            zem::tovens::renderVoices (together.data(), static_cast<int> (together.size()), all.data(), block);
            inTurn.insert (inTurn.end(), one.begin(), one.end());
            joint.insert (joint.end(), all.begin(), all.end());
        }
        for (std::size_t k = 0; k < inTurn.size(); ++k)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (joint[k]), std::bit_cast<std::uint32_t> (inTurn[k]))
                << "sample " << k << (wide ? " (wide lanes)" : "");
        for (std::size_t i = 0; i < voices.size(); ++i)
        {
            // Equal output is not enough: the joint call must also leave each voice at the same
            // place, or a later block would differ.
            EXPECT_EQ (together[i].position, voices[i].position) << "voice " << i;
            EXPECT_EQ (together[i].isActive(), voices[i].isActive()) << "voice " << i;
        }
    }
    zem::dsp::cpu::allowAvx2 (true);
}
