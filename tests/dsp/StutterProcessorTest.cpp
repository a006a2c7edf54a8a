/*
 * Runs a buffer-repeating stutter effect sample by sample and checks what it schedules, records,
 * replays and leaves untouched. start and stop only set countdowns; the playing state changes when
 * process consumes samples, which is why many tests run a single sample before they look. The
 * first pass over a slice records the input while it is heard, and later passes read the slice
 * from memory handed in at construction. The Stutter helper owns that memory together with the
 * processor and feeds channel 0, while tests of channel handling or of missing memory use the
 * processor directly.
 */
#include "dsp/StutterProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using zem::dsp::StutterProcessor;
namespace stutter = zem::dsp::stutter;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** A processor at 48 kHz with its own capture memory; runs single-channel blocks. */
struct Stutter
{
    // Must stay declared ahead of p: members are built in declaration order, and p takes
    // memory.data() in its initialiser. Resizing the vector later would move the buffer away from
    // the pointer p was given.
    std::vector<float> memory = std::vector<float> ((size_t) StutterProcessor::memorySize, 0.0f);
    StutterProcessor p { memory.data() };

    explicit Stutter (stutter::Settings s = {})
    {
        // The sample counts in the tests below rest on this rate: a wet fade takes 240 samples and
        // a slice crossfade 96.
        p.prepare (48000.0f);
        p.setSettings (s);
    }

    /** Runs n samples of f(i) (i counted from the call) through channel 0 and returns the output. */
    template <typename Signal>
    std::vector<float> run (int n, Signal f)
    {
        // The whole signal is made first and then overwritten in place block by block. The
        // processor's state carries on from one run call to the next, while i starts at 0 again.
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = f (i);
        // The last block may be shorter: 6000 samples make 46 blocks of 128 and one of 112.
        for (int done = 0; done < n; done += 128)
        {
            float* ch[] = { out.data() + done };
            p.process (ch, 1, std::min (128, n - done));
        }
        return out;
    }

    std::vector<float> run (int n, float level = 0.0f)
    {
        return run (n, [level] (int) { return level; });
    }
};
} // namespace

TEST (StutterProcessor, PrepareDerivesFadeAndCrossfadeFromTheRate)
{
    struct Case { float rate; float sampleRate; float wetStep; int crossfade; int maxSlice; };
    // The wet fade lasts 5 ms and the crossfade 2 ms, cut to whole samples (88.2 becomes 88) and
    // at least 8. A slice may last four seconds, 176400 samples at 44.1 kHz, but no more than
    // 191996. Rates of zero or below fall back to 48 kHz.
    const Case cases[] = { { 0.0f, 48000.0f, 1.0f / 240.0f, 96, 191996 },
                           { 44100.0f, 44100.0f, 1.0f / 220.5f, 88, 176400 },
                           { 2000.0f, 2000.0f, 0.1f, 8, 8000 },
                           { 192000.0f, 192000.0f, 1.0f / 960.0f, 384, 191996 },
                           { -5.0f, 48000.0f, 1.0f / 240.0f, 96, 191996 } };
    for (const auto& c : cases)
    {
        StutterProcessor p;
        p.prepare (c.rate);
        EXPECT_FLOAT_EQ (p.getSampleRate(), c.sampleRate) << c.rate;
        EXPECT_FLOAT_EQ (p.getWetStep(), c.wetStep) << c.rate;
        EXPECT_EQ (p.getCrossfadeLength(), c.crossfade) << c.rate;
        EXPECT_EQ (p.maxSlice(), c.maxSlice) << c.rate;
    }
}

TEST (StutterProcessor, SliceLengthIsClampedWhenItBegins)
{
    // The request is stored as given, and the range of 16 to 191996 is applied only when the first
    // sample starts the slice.
    for (auto [requested, expected] : { std::pair { 1, 16 }, std::pair { 10000000, 191996 }, std::pair { 6000, 6000 } })
    {
        Stutter s;
        s.p.start (requested, 0, 0, 24000);
        EXPECT_EQ (s.p.getRequestedSlice(), requested);
        s.run (1);
        EXPECT_TRUE (s.p.getCurrent().playing);
        EXPECT_EQ (s.p.getCurrent().sliceLength, expected);
    }
}

// Whichever call comes last wins if the two conflict. A stop at 50 drops a start due at 100, and a
// start at 60 drops a stop due at 50, but a start at 40 leaves that stop in place, since the
// stutter can run for 10 samples in between. A countdown of -1 means nothing is scheduled.
TEST (StutterProcessor, StartsAndStopsCancelEachOther)
{
    StutterProcessor p;
    p.start (1000, 100, 0, 24000);
    p.stop (50);
    EXPECT_EQ (p.getStartCountdown(), -1);
    EXPECT_EQ (p.getStopCountdown(), 50);

    p.start (1000, 40, 0, 24000);
    EXPECT_EQ (p.getStartCountdown(), 40);
    EXPECT_EQ (p.getStopCountdown(), 50);

    p.stop (50);
    p.start (1000, 60, 0, 24000);
    EXPECT_EQ (p.getStartCountdown(), 60);
    EXPECT_EQ (p.getStopCountdown(), -1);

    // A negative delay becomes 0 and starts at once; stored as it is, it could be mistaken for the
    // -1 of an empty schedule.
    p.start (1000, -7, 0, 24000);
    EXPECT_EQ (p.getStartCountdown(), 0);
}

TEST (StutterProcessor, RepeatsReproduceTheRecordedSliceBetweenTheirFades)
{
    Stutter s;
    s.p.start (6000, 0, 0, 24000);
    const auto v = 0.7f;
    const auto rec = s.run (6000, v);
    // The recording pass is the dry signal apart from the slice-end fade.
    for (int i = 0; i < 5904; ++i)
        ASSERT_FLOAT_EQ (rec[(size_t) i], v) << i;
    EXPECT_LT (rec[5999], 0.05f);

    // With silence coming in, a level of 0.7 can only come from the recorded slice.
    const auto out = s.run (18000, 0.0f); // three repeats; the input no longer matters
    for (int r = 0; r < 3; ++r)
        for (int pos = 0; pos < 6000; ++pos)
        {
            const auto y = out[(size_t) (r * 6000 + pos)];
            // Between the two 96-sample fades a repeat must equal the recording. Inside them only
            // the upper bound is checked, so the fades may change shape but must not overshoot.
            if (pos >= 96 && pos < 5904)
                ASSERT_FLOAT_EQ (y, v) << r << ":" << pos;
            else
                ASSERT_LE (y, v + 1e-6f) << r << ":" << pos;
        }
}

TEST (StutterProcessor, GateSilencesTheSecondHalfOfEveryRepeat)
{
    stutter::Settings shape;
    shape.gate = 0.5f;
    Stutter s (shape);
    s.p.start (6000, 0, 0, 24000);
    // Carries the recording pass to its end, so index 0 of the next run is the first sample of
    // repeat 1.
    s.run (6000, 0.5f);
    // The input stays at 0.5, so exact zeros in the second half show that the gate mutes the dry
    // signal as well as the slice.
    const auto out = s.run (12000, 0.5f);
    for (int r = 0; r < 2; ++r)
    {
        EXPECT_FLOAT_EQ (out[(size_t) (r * 6000 + 1500)], 0.5f);
        for (int pos = 3000; pos < 6000; ++pos)
            ASSERT_EQ (out[(size_t) (r * 6000 + pos)], 0.0f) << r << ":" << pos;
    }
}

TEST (StutterProcessor, ReverseAndPitchChangeHowARepeatReadsTheSlice)
{
    struct Case { float pitch; uint8_t reverse; int repeat; int pos; float expected; };
    // A recorded ramp shows which slice sample a repeat reads: value = index / 6000.
    const Case cases[] = {
        { 0.0f, 1, 1, 3000, 2999.0f / 6000.0f }, // repeat 1 backwards
        { 0.0f, 1, 2, 3000, 3000.0f / 6000.0f }, // repeat 2 forwards
        { 0.0f, 1, 3, 1000, 4999.0f / 6000.0f }, // repeat 3 backwards
        { 0.0f, 2, 2, 1000, 4999.0f / 6000.0f }, // "All": every repeat backwards
        { 12.0f, 0, 1, 1000, 2000.0f / 6000.0f }, // double speed ...
        { 12.0f, 0, 1, 4000, 2000.0f / 6000.0f }, // ... wrapping twice through the slice
        { -12.0f, 0, 1, 3000, 1500.0f / 6000.0f },
    };
    for (const auto& c : cases)
    {
        stutter::Settings shape;
        shape.pitch = c.pitch;
        shape.reverse = c.reverse;
        Stutter s (shape);
        s.p.start (6000, 0, 0, 24000);
        s.run (6000, [] (int i) { return (float) i / 6000.0f; });
        const auto out = s.run (6000 * c.repeat, 0.0f);
        // out begins at repeat 1, hence the minus one. The tolerance is smaller than one step of
        // the ramp, 1/6000 or about 1.7e-4, so a read that is off by one sample fails.
        EXPECT_NEAR (out[(size_t) ((c.repeat - 1) * 6000 + c.pos)], c.expected, 1e-4f)
            << "pitch " << c.pitch << " reverse " << (int) c.reverse << " repeat " << c.repeat;
    }
}

TEST (StutterProcessor, PitchRateIsBoundedAndTheReadStaysInsideTheSlice)
{
    for (auto pitch : { 12.0f, -12.0f })
    {
        stutter::Settings shape;
        shape.pitch = pitch;
        Stutter s (shape);
        s.p.start (16, 0, 0, 24000); // 16-sample repeats: thousands of them
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // 3750 blocks of 128 are 480000 samples, or about 30000 repeats of 16.
        for (int block = 0; block < 3750; ++block)
        {
            const auto out = s.run (128, [&] (int) { return noise (rng); });
            for (auto y : out)
                ASSERT_TRUE (std::isfinite (y)) << block;
        }
        // Pitch adds up from repeat to repeat. Without a bound, 12 semitones over thousands of
        // repeats would double the rate until it overflowed to infinity, or halve it down to zero.
        const auto bound = std::exp2 (stutter::maxRepeatPitchSemitones / 12.0f);
        const auto rate = s.p.getCurrent().rate;
        EXPECT_GT (s.p.getCurrent().repeat, 20000);
        if (pitch > 0)
            EXPECT_FLOAT_EQ (rate, bound);
        else
            EXPECT_FLOAT_EQ (rate, 1.0f / bound);
    }
}

TEST (StutterProcessor, OnlyTheFirstThreeGivenChannelsAreTouched)
{
    std::vector<float> memory ((size_t) StutterProcessor::memorySize, 0.0f);
    StutterProcessor p (memory.data());
    p.prepare (48000.0f);
    // With a 64-sample slice, the block of 512 holds the recording pass and seven repeats.
    p.start (64, 0, 0, 24000);

    std::vector<std::vector<float>> bufs (5, std::vector<float> (512));
    // The offset of 37 samples per channel gives each buffer different content, so channels mixed
    // up with one another would show.
    for (size_t c = 0; c < bufs.size(); ++c)
        for (size_t i = 0; i < 512; ++i)
            bufs[c][i] = std::sin (0.05f * (float) (i + 37 * c));
    const auto original = bufs;
    float* ch[5];
    for (size_t c = 0; c < 5; ++c)
        ch[c] = bufs[c].data();

    p.process (ch, 5, 512);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NE (bufs[c], original[c]) << c;
    EXPECT_EQ (bufs[3], original[3]);
    EXPECT_EQ (bufs[4], original[4]);

    // With a count of one, channels 1 and 2 stay as they are (and read as silence).
    std::vector<float> memory2 ((size_t) StutterProcessor::memorySize, 0.0f);
    // A fresh processor with its own memory keeps the first run's slices out of this one.
    StutterProcessor q (memory2.data());
    q.prepare (48000.0f);
    q.start (64, 0, 0, 24000);
    bufs = original;
    // The pointers are taken again because assigning to bufs may replace the inner buffers.
    for (size_t c = 0; c < 5; ++c)
        ch[c] = bufs[c].data();
    q.process (ch, 1, 512);
    EXPECT_NE (bufs[0], original[0]);
    EXPECT_EQ (bufs[1], original[1]);
    EXPECT_EQ (bufs[2], original[2]);
}

TEST (StutterProcessor, NewStartCrossfadesFromTheOldSliceRecordedBehindIt)
{
    Stutter s;
    s.p.start (6000, 0, 0, 24000);
    // 9000 samples cover the recording and half of the first repeat, so the next start interrupts
    // a slice that is still playing.
    s.run (9000, 0.3f);
    s.p.start (3000, 0, 0, 24000);
    s.run (1, 0.3f);
    EXPECT_EQ (s.p.getPrevious().start, 0);
    EXPECT_TRUE (s.p.getPrevious().playing);
    // The new slice is recorded right behind the old one, at 6000. The samples of the old slice
    // stay intact and can still be read during the crossfade.
    EXPECT_EQ (s.p.getCurrent().start, 6000);
    EXPECT_EQ (s.p.getCurrent().sliceLength, 3000);
    EXPECT_TRUE (s.p.getCurrent().fadeIn);
    EXPECT_TRUE (s.p.isBusy());
}

TEST (StutterProcessor, StopAndAutomaticStopFadeOutToIdle)
{
    {
        Stutter s;
        s.p.start (6000, 0, 0, 24000);
        s.run (8000, 0.2f);
        s.p.stop (10);
        // Ten samples until the stop, 240 for the fade and two to spare.
        s.run (10 + 240 + 2, 0.2f);
        EXPECT_FALSE (s.p.getCurrent().playing);
        EXPECT_FALSE (s.p.isBusy());
        const auto dry = s.run (256, 0.2f);
        // The comparison is exact: once idle, the processor must hand the input through bit for
        // bit, not multiplied by a gain close to 1.
        EXPECT_TRUE (std::all_of (dry.begin(), dry.end(), [] (float v) { return v == 0.2f; }));
    }
    {
        Stutter s;
        // The third argument stops the stutter by itself after that many samples. It still plays
        // after exactly 12000 and has let go one sample later.
        s.p.start (6000, 0, 12000, 24000);
        s.run (12000, 0.2f);
        EXPECT_TRUE (s.p.getCurrent().playing);
        s.run (1, 0.2f);
        EXPECT_FALSE (s.p.isHolding());
        // Letting go only begins the fade, so isBusy is checked after 241 more samples, enough for
        // its 240.
        s.run (241, 0.2f);
        EXPECT_FALSE (s.p.isBusy());
    }
}

TEST (StutterProcessor, WithoutMemoryItOnlyCancelsWhatWasScheduled)
{
    StutterProcessor p;
    p.prepare (48000.0f);
    p.start (6000, 0, 0, 24000);
    p.stop (9000);
    std::vector<float> buf (128, 0.4f);
    float* ch[] = { buf.data() };
    // Both countdowns are dropped by one block of 128, even the stop that was due after 9000
    // samples. Otherwise they would still be pending with no slice to act on.
    p.process (ch, 1, 128);
    EXPECT_EQ (p.getStartCountdown(), -1);
    EXPECT_EQ (p.getStopCountdown(), -1);
    EXPECT_FALSE (p.isBusy());
    EXPECT_TRUE (std::all_of (buf.begin(), buf.end(), [] (float v) { return v == 0.4f; }));
}

TEST (StutterProcessor, NonFiniteFilterStateIsClearedAfterTheBlock)
{
    stutter::Settings shape;
    shape.filter = -1.0f;
    Stutter s (shape);
    s.p.start (6000, 0, 0, 24000);
    // An odd 127 samples make one block of their own, so the next run forms exactly one block of
    // 128.
    s.run (127, 0.5f);
    ASSERT_NE (s.p.getFilterState (0), 0.0f);
    // The NaN is the last sample of the block, so no later sample in it can bring the state back.
    // Only the clean-up after the block can.
    s.run (128, [] (int i) { return i == 127 ? notANumber : 0.5f; });
    EXPECT_EQ (s.p.getFilterState (0), 0.0f);
}

TEST (StutterProcessor, RandomSettingsEveryBlockStayFiniteAndBounded)
{
    std::vector<float> memory ((size_t) StutterProcessor::memorySize, 0.0f);
    StutterProcessor p (memory.data());
    p.prepare (48000.0f);
    std::mt19937 rng (14);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float extremes[] = { notANumber, infinity, -infinity, -1e30f, 1e30f, 0.0f };
    // About one draw in seven is NaN, an infinity or a huge value instead of one from the normal
    // range.
    auto pick = [&] (float lo, float hi) {
        if (unit (rng) < 0.15f)
            return extremes[rng() % std::size (extremes)];
        return lo + (hi - lo) * unit (rng);
    };
    // 15 and 16 sit on both sides of the shortest slice, and 191997 is one above the longest.
    const int intExtremes[] = { std::numeric_limits<int>::min(), -1, 0, 1, 15, 16, 191997,
                                std::numeric_limits<int>::max() };
    auto pickInt = [&] (int lo, int hi) {
        if (unit (rng) < 0.15f)
            return intExtremes[rng() % std::size (intExtremes)];
        return lo + (int) (rng() % (unsigned) (hi - lo + 1));
    };

    std::vector<std::vector<float>> bufs (3, std::vector<float> (128));
    float* ch[] = { bufs[0].data(), bufs[1].data(), bufs[2].data() };
    float peak = 0.0f;
    for (int block = 0; block < 3750; ++block) // 10 s at 48 kHz
    {
        stutter::Settings shape;
        shape.gate = pick (0.0f, 1.0f);
        shape.decay = pick (0.0f, 1.0f);
        shape.pitch = pick (-12.0f, 12.0f);
        shape.ramp = pick (0.0f, 1.0f);
        shape.filter = pick (-1.0f, 1.0f);
        shape.mix = pick (0.0f, 1.0f);
        // Also draws 3, which lies above the two reversing modes 1 and 2.
        shape.reverse = (uint8_t) (rng() % 4);
        p.setSettings (shape);
        // A start in about every fourth block and a stop in every sixteenth make slices interrupt
        // each other in the middle of recordings, repeats and fades.
        if (rng() % 4 == 0)
            p.start (pickInt (1, 200000), pickInt (0, 300), pickInt (0, 100000), pickInt (1, 100000));
        if (rng() % 16 == 0)
            p.stop (pickInt (0, 300));
        const auto fullScale = (block / 200) % 2 == 1;
        // Every 200 blocks the input switches between noise and a full-scale square wave with a
        // period of 8 samples, or 6 kHz.
        for (auto& b : bufs)
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = fullScale ? (((i / 4) & 1) ? 1.0f : -1.0f) : 2.0f * unit (rng) - 1.0f;
        // The channel count changes between 1 and 3 from block to block, so a channel can drop out
        // while a slice is being recorded and be back for its repeats.
        const auto n = 1 + (int) (rng() % 3);
        p.process (ch, n, 128);
        for (int c = 0; c < n; ++c)
            for (auto y : bufs[(size_t) c])
            {
                ASSERT_TRUE (std::isfinite (y)) << block;
                peak = std::max (peak, std::abs (y));
            }
    }
    // The input stays within -1 to 1, so the bound leaves room for overlapping slices and filter
    // peaks but catches a state that keeps growing.
    EXPECT_LT (peak, 8.0f);
}
