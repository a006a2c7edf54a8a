/*
 * Checks the way of a command from a post call into the engine's state. The ring tests push
 * numbered commands and read them back through drain, with no engine involved. The later tests
 * post pad, send and master settings to an EngineCore, whose state shows nothing of them until
 * beginBlock applies the queue, so they post first and read afterwards. On that way a value may be
 * limited to its range, replaced by a default, or refused before it is queued.
 */
#include "engine/CommandRing.h"
#include "engine/EngineCore.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinite = std::numeric_limits<float>::infinity();

    // The offset of a stutterStop command serves as a serial number here. The ring tests read it
    // back in the drain callback and pass no command to an engine, so no stutter is started or
    // stopped.
    EngineCommand numbered (std::int32_t n)
    {
        auto c = makeCommand (EngineCommandKind::stutterStop);
        c.args.stutterStop.offset = n;
        return c;
    }
}

TEST (CommandRing, HoldsAtMost1023AndRefillsAfterADrain)
{
    auto ring = std::make_unique<CommandRing>();
    std::uint32_t posted = 0;
    for (int i = 0; i < 1023; ++i)
        ASSERT_TRUE (ring->push (numbered (i), &posted));
    EXPECT_EQ (ring->freeSlots(), 0u);
    // A refused push must leave the counter alone: it stays at 1023, the number of commands that
    // really went in.
    EXPECT_FALSE (ring->push (numbered (9999), &posted));
    EXPECT_EQ (posted, 1023u);

    std::vector<std::int32_t> seen;
    // drain returns how many commands it handed to the callback, and they arrive in the order of
    // the pushes: entry i carries offset i.
    EXPECT_EQ (ring->drain ([&] (const EngineCommand& c) { seen.push_back (c.args.stutterStop.offset); }), 1023u);
    ASSERT_EQ (seen.size(), 1023u);
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ (seen[static_cast<std::size_t> (i)], i);

    // The indices have wrapped; the ring holds 1023 again.
    for (int i = 0; i < 1023; ++i)
        ASSERT_TRUE (ring->push (numbered (i)));
    EXPECT_FALSE (ring->push (numbered (0)));
}

TEST (CommandRing, CommandsPushedDuringADrainAreAppliedInTheSameDrain)
{
    auto ring = std::make_unique<CommandRing>();
    ring->push (numbered (1));
    std::vector<std::int32_t> seen;
    // The callback pushes into the ring that is calling it: 1 adds 2, 2 adds 3, and 3 adds
    // nothing. Without the limit of 3 the drain would keep finding new work.
    ring->drain ([&] (const EngineCommand& c)
    {
        seen.push_back (c.args.stutterStop.offset);
        if (c.args.stutterStop.offset < 3)
            ring->push (numbered (c.args.stutterStop.offset + 1));
    });
    EXPECT_EQ (seen, (std::vector<std::int32_t> { 1, 2, 3 }));
}

TEST (EngineCommand, IsOneZeroedCacheLine)
{
    // Checked at compile time, so a field that makes the command outgrow 64 bytes stops the build.
    static_assert (sizeof (EngineCommand) == 64 && alignof (EngineCommand) == 64);
    const auto c = makeCommand (EngineCommandKind::glue);
    EXPECT_EQ (c.kind, 32);
    for (auto b : c.args.raw)
        ASSERT_EQ (b, 0);
}

TEST (SecondsToSamples, ConvertsClampsAndRejectsNonFinite)
{
    struct Case { float seconds, rate; std::int32_t expected; };
    // The result is limited twice. 700 s is cut to 600 s, which is 28800000 samples at 48 kHz. 600
    // s at 1e9 Hz would be 6e11 samples, far beyond 32 bits, so it ends at half the integer
    // maximum. Infinity gives 0, not the upper limit.
    const Case cases[] = {
        { 0.5f, 48000.0f, 24000 },
        { 1.0f / 48000.0f * 0.49f, 48000.0f, 0 },   // rounds to nearest
        { -3.0f, 48000.0f, 0 },
        { 700.0f, 48000.0f, 600 * 48000 },
        { notANumber, 48000.0f, 0 },
        { infinite, 48000.0f, 0 },
        { 600.0f, 1.0e9f, std::numeric_limits<std::int32_t>::max() / 2 },  // never overflows
    };
    for (const auto& c : cases)
        EXPECT_EQ (EngineCore::secondsToSamples (c.seconds, c.rate), c.expected) << c.seconds << " s at " << c.rate;
}

class EngineCommandApply : public ::testing::Test
{
protected:
    std::unique_ptr<EngineCore> core = std::make_unique<EngineCore>();
    // Applies what has been posted so far and returns a reference into the live state. Posts made
    // after this call show only after another beginBlock.
    const EnginePad& pad (int p) { core->beginBlock(); return core->padState (p); }
};

TEST_F (EngineCommandApply, PadValuesAreClampedWhenApplied)
{
    core->postPadPolyphony (1, 0);
    core->postPadPolyphony (2, 20);
    core->postPadTune (1, 30.0f);
    core->postPadGain (1, 5.0f);
    core->postPadGain (2, -1.0f);
    core->postPadRegion (3, -5.0f, -2.0f, -1.0f, -1.0f);
    // The first pad() call applies all six posts at once. Polyphony is held to 1 to 8, tune goes
    // no higher than 24, and gain is held to 0 to 4.
    EXPECT_EQ (pad (1).polyphony, 1);
    EXPECT_EQ (pad (2).polyphony, 8);
    EXPECT_FLOAT_EQ (pad (1).tune, 24.0f);
    EXPECT_FLOAT_EQ (pad (1).gain, 4.0f);
    EXPECT_FLOAT_EQ (pad (2).gain, 0.0f);
    EXPECT_FLOAT_EQ (pad (3).startMs, 0.0f);
    EXPECT_FLOAT_EQ (pad (3).endMs, -2.0f);   // end stays: 0 or less means the sample's end
    EXPECT_FLOAT_EQ (pad (3).attackMs, 0.0f);
    EXPECT_FLOAT_EQ (pad (3).releaseMs, 0.0f);
}

TEST_F (EngineCommandApply, NonFiniteValuesArriveAsTheFieldDefault)
{
    core->postPadGain (0, notANumber);
    core->postPadTune (0, infinite);
    // A non-finite value is replaced, not clamped: a tune of infinity becomes 0 and not 24, and a
    // release of minus infinity becomes 2.7 ms and not 0.
    core->postPadRegion (0, notANumber, infinite, notANumber, -infinite);
    core->postSendLevel (0, 1, notANumber);
    core->postPadFilterCutoff (0, notANumber);
    const auto& p = pad (0);
    EXPECT_FLOAT_EQ (p.gain, 1.0f);
    EXPECT_FLOAT_EQ (p.tune, 0.0f);
    EXPECT_FLOAT_EQ (p.startMs, 0.0f);
    EXPECT_FLOAT_EQ (p.endMs, 0.0f);
    EXPECT_FLOAT_EQ (p.attackMs, 0.7f);
    EXPECT_FLOAT_EQ (p.releaseMs, 2.7f);
    EXPECT_FLOAT_EQ (p.sendLevel[1], 0.0f);
    EXPECT_FLOAT_EQ (p.filterCutoff, 1000.0f);
}

TEST_F (EngineCommandApply, BadPadOrSendIndexPostsNothing)
{
    // Valid pads are 0 to 15 and valid sends 0 and 1. The unchanged count shows that a refused
    // post leaves no command behind, besides returning false.
    const auto before = core->getPostedCount();
    EXPECT_FALSE (core->postPadSample (16, nullptr, 0, 48000.0f));
    EXPECT_FALSE (core->postPadSample (-1, nullptr, 0, 48000.0f));
    EXPECT_FALSE (core->postPadGain (16, 1.0f));
    EXPECT_FALSE (core->postTrigger (-1, 1.0f));
    EXPECT_FALSE (core->postSendLevel (0, 2, 1.0f));
    EXPECT_FALSE (core->postSendPreFader (0, -1, true));
    EXPECT_EQ (core->getPostedCount(), before);
}

TEST_F (EngineCommandApply, SampleRateAndLengthAreSanitised)
{
    const auto data = constantSamples (10);
    // A negative length is stored as 0. A rate of 0 or NaN falls back to 48000, so the pad keeps a
    // usable rate.
    core->postPadSample (4, data.data(), -5, 0.0f);
    EXPECT_EQ (pad (4).length, 0);
    EXPECT_FLOAT_EQ (pad (4).sampleRate, 48000.0f);
    core->postPadSample (4, data.data(), 10, notANumber);
    EXPECT_FLOAT_EQ (pad (4).sampleRate, 48000.0f);

    // A length of 0 means the pad no longer sounds.
    core->postPadSample (4, data.data(), 0, 48000.0f);
    core->postTrigger (4, 1.0f);
    core->beginBlock();
    EXPECT_EQ (core->activeVoiceCount(), 0);
}

TEST_F (EngineCommandApply, TriggerDelayBecomesAnOffsetOfAtMostTenSeconds)
{
    const auto data = constantSamples (48000 * 20);
    zem::tovens::testing::loadFlatPad (*core, 0, data);
    // 12 s would be 576000 samples; the limit of 10 s makes it 480000. The voice is claimed at
    // once and counts as active while it waits.
    core->postTrigger (0, 1.0f, 12.0f, 0.0f);
    core->beginBlock();
    ASSERT_EQ (core->activeVoiceCount(), 1);
    EXPECT_EQ (core->voice (0).startDelay, 480000);
}

TEST_F (EngineCommandApply, MaskedCommandsChangeOnlyTheirField)
{
    // Cutoff 0 looks the same as an argument left zeroed, yet it must be stored, while resonance
    // and drive amount keep their defaults of 5 and 1. Switching the drive off further down is the
    // same case with false.
    core->postMasterFilterCutoff (0.0f);
    core->postMasterDriveOn (true);
    core->postPadDriveOn (5, true);
    core->postPadFilterMix (5, 0.25f);
    core->beginBlock();
    const auto& m = core->masterChainState();
    EXPECT_FLOAT_EQ (m.cutoff, 0.0f);
    EXPECT_FLOAT_EQ (m.resonance, 5.0f);
    EXPECT_TRUE (m.driveOn);
    EXPECT_FLOAT_EQ (m.driveAmount, 1.0f);
    EXPECT_TRUE (pad (5).driveOn);
    EXPECT_FLOAT_EQ (pad (5).driveAmount, 1.0f);
    EXPECT_FLOAT_EQ (pad (5).filterMix, 0.25f);
    EXPECT_FLOAT_EQ (pad (5).filterCutoff, 1000.0f);

    core->postMasterDriveOn (false);
    core->beginBlock();
    EXPECT_FALSE (core->masterChainState().driveOn);
}

TEST_F (EngineCommandApply, UnassignedKindsAreIgnored)
{
    for (std::uint8_t kind : { std::uint8_t (5), std::uint8_t (12), std::uint8_t (33), std::uint8_t (255) })
    {
        EngineCommand c {};
        c.kind = kind;
        // Goes straight to applyCommand, since the post calls shown here offer no way to queue a
        // kind of one's own choosing.
        core->applyCommand (c);
    }
    EXPECT_EQ (core->activeVoiceCount(), 0);
    EXPECT_FLOAT_EQ (pad (0).gain, 1.0f);
}

TEST_F (EngineCommandApply, PanicFadeLastsTenMilliseconds)
{
    struct Case { float rate; int fadeSamples; };
    for (const auto& c : { Case { 44100.0f, 441 }, Case { 48000.0f, 480 } })
    {
        core->setSampleRate (c.rate);
        const auto data = constantSamples (static_cast<int> (c.rate), 0.5f);
        zem::tovens::testing::loadFlatPad (*core, 0, data);
        // A hit after the panic sounds under the fade: it falls linearly to 0
        // over the fade, and the rest of the block is silent.
        core->postPanic();
        core->postTrigger (0, 1.0f);
        const auto out = zem::tovens::testing::renderCore (*core, 1024);
        const auto length = static_cast<float> (c.fadeSamples);
        // The gain at sample k is (length - 1 - k) / length. At 48 kHz that is 479/480 for sample
        // 0 and 379/480 for sample 100, and it is exactly 0 at sample 479, which is why the
        // silence check starts one before the fade length.
        EXPECT_FLOAT_EQ (out[0], 0.5f * (length - 1.0f) / length) << c.rate;
        EXPECT_FLOAT_EQ (out[100], 0.5f * (length - 101.0f) / length) << c.rate;
        for (std::size_t k = static_cast<std::size_t> (c.fadeSamples) - 1; k < out.size(); ++k)
            ASSERT_EQ (out[k], 0.0f) << k;
        // The next block is untouched.
        EXPECT_FLOAT_EQ (zem::tovens::testing::renderCore (*core, 16)[0], 0.5f);
        // Stops the voice that still reads data before the vector goes out of scope at the end of
        // this pass.
        core->reset();
    }
}
