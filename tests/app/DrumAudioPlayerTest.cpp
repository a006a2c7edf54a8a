/*
 * Drives the audio player block by block, without a real device, and compares the sample positions
 * at which clicks come out with the times of the queued events. Times are absolute positions on
 * the player's sample clock, which advances by the length of each rendered block. Events pass from
 * a ring into a pending list and sound when their block comes, so the tests cover both places,
 * along with late, voided and refused events. The last tests check the clock, the readouts and the
 * conversion from seconds to samples.
 */
#include "view/DrumAudioPlayer.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::ClickRig;
using zem::tovens::testing::StandInDevice;
using Clicks = std::vector<std::int64_t>;

TEST (DrumAudioPlayer, EventsSoundOnTheirSampleAcrossBlockBoundaries)
{
    struct Case
    {
        const char* name;
        std::vector<int> blockSizes;
        std::vector<std::int64_t> times;
        Clicks expected;
    };
    // The uneven blocks cover samples 0-36, 37, 38-237, 238-242 and 243-542. The times sit on the
    // first and last samples of these ranges, where an error of one would move a click or lose it.
    const Case cases[] = {
        { "inside the first block", { 64 }, { 0, 17, 63 }, { 0, 17, 63 } },
        { "one at block end waits for the next block", { 64, 64 }, { 63, 64, 65 }, { 63, 64, 65 } },
        { "uneven blocks", { 37, 1, 200, 5, 300 }, { 36, 37, 38, 100, 237, 238, 242, 243, 500 }, { 36, 37, 38, 100, 237, 238, 242, 243, 500 } },
        { "beyond the rendered blocks stays queued", { 128 }, { 10, 128, 4000 }, { 10 } },
        { "one-sample blocks", { 1, 1, 1, 1 }, { 0, 2, 3 }, { 0, 2, 3 } },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so that its clock starts at 0 again.
        ClickRig rig;
        for (auto t : c.times)
            ASSERT_TRUE (rig.hit (t));
        EXPECT_EQ (rig.blocks (c.blockSizes), c.expected) << c.name;
    }
}

TEST (DrumAudioPlayer, LateEventsPlayAtTheStartOfTheBlock)
{
    ClickRig rig;
    rig.block (100);
    ASSERT_TRUE (rig.hit (3));
    ASSERT_TRUE (rig.hit (-50));
    ASSERT_TRUE (rig.hit (120));
    // The block covers 100 to 163. The hits for 3 and -50 have passed and move to 100, where they
    // make one click; 120 keeps its own sample.
    EXPECT_EQ (rig.block (64), (Clicks { 100, 120 }));   // both late ones at offset 0 (one voice per pad and offset)
}

// A Stop has to void events in both places where they can wait, and must not touch those pushed
// after it. Each part renders past the voided time, because a click that was merely delayed would
// otherwise go unnoticed.
TEST (DrumAudioPlayer, EventsOfAnEarlierGenerationNeverSound)
{
    ClickRig rig;
    // Still in the ring when the generation moves on.
    ASSERT_TRUE (rig.hit (10));
    rig.player.invalidateQueuedEvents();
    EXPECT_TRUE (rig.block (64).empty());

    // Already taken off the ring and waiting in the pending list.
    ASSERT_TRUE (rig.hit (200));
    EXPECT_TRUE (rig.block (64).empty());
    rig.player.invalidateQueuedEvents();
    // The clock stands at 128 here, so the four blocks run to 384 and pass the voided hit at 200.
    EXPECT_TRUE (rig.blocks ({ 64, 64, 64, 64 }).empty());

    // Events pushed after the Stop play as usual.
    ASSERT_TRUE (rig.hit (400));
    EXPECT_EQ (rig.blocks ({ 64, 64 }), (Clicks { 400 }));
}

// Fills the ring, lets one block move it to the pending list, then fills it again, so that both
// are full at once. The refused hits at 10 would be late and click at the start of a block, so the
// final comparison also proves that they left no trace.
TEST (DrumAudioPlayer, AFullQueueRefusesThePostAndKeepsEarlierEvents)
{
    ClickRig rig;
    const auto size = DrumAudioPlayer::queueSize;
    // 16 samples apart: the engine starts at most 32 voices in a block.
    const auto timeOf = [] (int i) { return std::int64_t { 1000 } + 16 * i; };
    for (int i = 0; i < size; ++i)
        ASSERT_TRUE (rig.hit (timeOf (i))) << i;
    EXPECT_FALSE (rig.hit (10));

    // One block takes every event into the pending list; the ring has room again.
    EXPECT_TRUE (rig.block (16).empty());
    for (int i = 0; i < size; ++i)
        ASSERT_TRUE (rig.hit (timeOf (size + i))) << i;
    EXPECT_FALSE (rig.hit (10));

    // The pending list is full: the second batch stays in the ring meanwhile.
    EXPECT_TRUE (rig.block (16).empty());
    EXPECT_FALSE (rig.hit (10));

    // Every one of the 4096 events sounds on its own sample, in order.
    Clicks expected;
    for (int i = 0; i < 2 * size; ++i)
        expected.push_back (timeOf (i));
    // The last event is at 1000 + 16 * 4095 = 66520. The division gives 259, so 260 blocks of 256
    // are rendered from sample 32 on, which reaches 66592.
    std::vector<int> sizes (static_cast<std::size_t> (timeOf (2 * size) / 256 + 1), 256);
    EXPECT_EQ (rig.blocks (sizes), expected);
    EXPECT_TRUE (rig.hit (10));
}

TEST (DrumAudioPlayer, AnEmptyBlockPlaysNothingAndKeepsTheClock)
{
    ClickRig rig;
    rig.block (50);
    ASSERT_TRUE (rig.hit (40));   // already late
    ASSERT_TRUE (rig.hit (60));
    // The late hit is already due, but a block without samples has nowhere to play it. It has to
    // wait and not be used up, so it appears at 50 below.
    EXPECT_TRUE (rig.block (0).empty());
    EXPECT_TRUE (rig.block (-5).empty());
    EXPECT_EQ (rig.player.getSampleClock(), 50);
    EXPECT_EQ (rig.block (64), (Clicks { 50, 60 }));
}

// The push accepts all four events; the unusable ones are dropped during rendering. The valid hit
// comes last to show that they don't hold up what follows them.
TEST (DrumAudioPlayer, UnknownKindsAndPadsOutsideTheKitAreDropped)
{
    ClickRig rig;
    PlayerEvent odd;
    odd.sampleTime = 5;
    odd.kind = 9;
    ASSERT_TRUE (rig.player.pushEvent (odd));
    ASSERT_TRUE (rig.hit (6, 16));
    ASSERT_TRUE (rig.hit (7, -1));
    ASSERT_TRUE (rig.hit (8, 0));
    EXPECT_EQ (rig.block (64), (Clicks { 8 }));
}

TEST (DrumAudioPlayer, StutterEventsStartAndStopTheStutter)
{
    ClickRig rig;
    PlayerEvent start;
    start.kind = PlayerEvent::stutterStart;
    start.sampleTime = 100;
    start.sliceSeconds = 0.05f;
    start.beatSeconds = 0.5f;
    PlayerEvent stop;
    stop.kind = PlayerEvent::stutterStop;
    // One second at the rig's 48 kHz.
    stop.sampleTime = 48000;
    ASSERT_TRUE (rig.player.pushEvent (start));
    ASSERT_TRUE (rig.player.pushEvent (stop));
    ASSERT_TRUE (rig.hit (0));

    // These blocks add up to 1088 samples, which is past the start at 100 and far before the stop.
    rig.blocks ({ 64, 512, 512 });
    EXPECT_TRUE (rig.engine->core.stutterState().isBusy());
    // Renders at least 4800 samples, a tenth of a second, beyond the stop before the stutter has
    // to be over.
    while (rig.player.getSampleClock() < 48000 + 48000 / 10)
        rig.block (480);
    EXPECT_FALSE (rig.engine->core.stutterState().isBusy());
}

TEST (DrumAudioPlayer, TheSampleClockCountsRenderedSamplesAcrossDeviceRestarts)
{
    ClickRig rig;
    EXPECT_EQ (rig.player.getDeviceSampleRate(), 48000.0);
    EXPECT_EQ (rig.player.getBufferSize(), 256);
    EXPECT_DOUBLE_EQ (rig.player.getBlockSeconds(), 256.0 / 48000.0);
    EXPECT_EQ (rig.player.getLastCallbackMs(), 0.0);
    // No callback has come yet, so the player does not count as alive although a device rate is
    // known.
    EXPECT_FALSE (rig.player.isAlive (juce::Time::getMillisecondCounterHiRes()));

    rig.blocks ({ 256, 256, 100 });
    EXPECT_EQ (rig.player.getSampleClock(), 612);
    EXPECT_EQ (rig.player.getCallbackCount(), 3);
    EXPECT_GT (rig.player.getLastCallbackMs(), 0.0);
    // The limit for being alive lies somewhere between 100 and 250 ms after the last callback.
    EXPECT_TRUE (rig.player.isAlive (rig.player.getLastCallbackMs() + 100.0));
    EXPECT_FALSE (rig.player.isAlive (rig.player.getLastCallbackMs() + 250.0));

    // A device change: stopped, then started at another rate.
    rig.player.audioDeviceStopped();
    EXPECT_EQ (rig.player.getLastCallbackMs(), 0.0);
    StandInDevice other (44100.0, 128);
    rig.player.audioDeviceAboutToStart (&other);
    EXPECT_EQ (rig.engine->sampleRate(), 44100.0f);
    EXPECT_EQ (rig.player.getSampleRate(), 44100.0f);
    EXPECT_EQ (rig.player.getSampleClock(), 612);
    // The whole count is divided by the current rate, including the samples rendered at 48 kHz, so
    // the time in seconds changes with the device while the sample count does not.
    EXPECT_DOUBLE_EQ (rig.player.getClockSeconds(), 612.0 / 44100.0);

    ASSERT_TRUE (rig.hit (700));
    // The block covers 612 to 739: the clock goes on where it stopped, so 700 still falls inside.
    EXPECT_EQ (rig.blocks ({ 128 }), (Clicks { 700 }));
    EXPECT_EQ (rig.player.getSampleClock(), 740);
    EXPECT_EQ (rig.player.getCallbackCount(), 4);
}

TEST (DrumAudioPlayer, ADeviceWithoutARateRunsTheEngineAt48k)
{
    ClickRig rig;
    StandInDevice broken (0.0, 0);
    rig.player.audioDeviceAboutToStart (&broken);
    EXPECT_EQ (rig.engine->sampleRate(), 48000.0f);
    // No divisor: the view cannot schedule on this clock and falls back.
    EXPECT_EQ (rig.player.getDeviceSampleRate(), 0.0);
    rig.block (64);
    // Asked for the very moment of the last callback, so it is the missing rate and not the
    // elapsed time that makes the answer false.
    EXPECT_FALSE (rig.player.isAlive (rig.player.getLastCallbackMs()));
    EXPECT_EQ (rig.player.getClockSeconds(), 0.0);
}

TEST (DrumAudioPlayer, SampleStampsRoundHalvesAwayFromZero)
{
    struct Case { double seconds, rate; std::int64_t expected; };
    // The halves tell the roundings apart: 2.5 would give 2 if halves went to even, and -0.5 would
    // give 0 if they went up. A time that is not a number gives 0.
    const Case cases[] = {
        { 0.5, 1.0, 1 }, { 2.5, 1.0, 3 }, { -0.5, 1.0, -1 }, { 1.49, 1.0, 1 },
        { 1.0, 48000.0, 48000 }, { 1.0 / 3.0, 44100.0, 14700 },
        { std::nan (""), 48000.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DrumAudioPlayer::toSampleTime (c.seconds, c.rate), c.expected) << c.seconds << " s at " << c.rate;
    // Absurd times saturate instead of overflowing.
    EXPECT_GT (DrumAudioPlayer::toSampleTime (1.0e300, 48000.0), std::int64_t { 1 } << 61);
    // The products lie far outside 64 bits. The bounds only ask for something beyond 2^61 on the
    // right side, so the exact limit stays open.
    EXPECT_LT (DrumAudioPlayer::toSampleTime (-1.0e300, 48000.0), -(std::int64_t { 1 } << 61));
}
