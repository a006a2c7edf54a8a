/*
 * Feeds a transport clock with made-up times in seconds and checks the tempo, position and running
 * state it derives, so no test has to wait. The clock has two sources: internal mode moves by
 * tempo and elapsed time, MIDI mode by pulses at 24 to the beat. The mode has to be chosen first,
 * because calls meant for the other source leave the position and running state alone. In MIDI
 * mode pulses give the tempo even when stopped, but move the position only after Start or
 * Continue. Some tests write the public atomics directly to set up a state.
 */
#include "engine/TransportClock.h"

#include <gtest/gtest.h>

using zem::tovens::TransportClock;

namespace
{
struct MidiClock : ::testing::Test
{
    MidiClock() { clock.setMode (TransportClock::midiIn); }

    /** Sends n pulses `interval` seconds apart, the first at `start`; returns the next time. */
    double pulses (int n, double start, double interval)
    {
        for (int i = 0; i < n; ++i)
            clock.onClockTick (start + i * interval);
        // One interval after the last pulse sent, so passing the result to the next call continues
        // the stream without a gap.
        return start + n * interval;
    }

    TransportClock clock;
};
} // namespace

// A new clock is in internal mode, so no mode is set here. Even Stop leaves it running, and the
// last tick time stays at -1, the value for no pulse received.
TEST (TransportClock, MidiMessagesAreIgnoredInInternalMode)
{
    TransportClock clock;
    clock.setInternalTempo (90.0, true);
    clock.onStart (1.0);
    clock.onClockTick (1.0);
    clock.onClockTick (1.01);
    clock.onSongPosition (16);
    clock.onStop (2.0);
    clock.checkForLostClock (10.0);
    EXPECT_DOUBLE_EQ (clock.getTempo(), 90.0);
    EXPECT_DOUBLE_EQ (clock.getPosition(), 0.0);
    EXPECT_TRUE (clock.isRunning());
    EXPECT_FALSE (clock.isClockPresent());
    EXPECT_DOUBLE_EQ (clock.getLastTickTime(), -1.0);
}

TEST (TransportClock, InternalCallsOnlyStoreTheTempoInMidiMode)
{
    TransportClock clock;
    clock.setMode (TransportClock::midiIn);
    clock.setInternalTempo (140.0, true);
    clock.advance (1.0);
    EXPECT_DOUBLE_EQ (clock.getInternalTempo(), 140.0);
    // The reported tempo keeps its initial 120 until pulses are measured; 140 is only kept for
    // getInternalTempo.
    EXPECT_DOUBLE_EQ (clock.getTempo(), 120.0);
    EXPECT_FALSE (clock.isRunning());
    EXPECT_DOUBLE_EQ (clock.getPosition(), 0.0);
}

TEST (TransportClock, InternalModeFollowsTempoAndElapsedTime)
{
    TransportClock clock;
    // Tempo is held within 1 to 999 BPM, so 0 can't stall the clock.
    clock.setInternalTempo (0.0, true);
    EXPECT_DOUBLE_EQ (clock.getTempo(), 1.0);
    clock.setInternalTempo (5000.0, true);
    EXPECT_DOUBLE_EQ (clock.getTempo(), 999.0);

    clock.setInternalTempo (120.0, true);
    clock.advance (0.5);
    // Half a second at 120 BPM, or 2 beats a second, is 1 beat.
    EXPECT_DOUBLE_EQ (clock.getPosition(), 1.0);
    clock.advance (0.0);
    // Zero or negative elapsed time must not move the position, least of all backwards.
    clock.advance (-1.0);
    EXPECT_DOUBLE_EQ (clock.getPosition(), 1.0);
    clock.setInternalTempo (120.0, false);
    clock.advance (1.0);
    EXPECT_DOUBLE_EQ (clock.getPosition(), 1.0);
}

TEST_F (MidiClock, TempoIsTheMeanOverTheLast25Pulses)
{
    clock.onStart (0.0);
    // 25 pulses enclose 24 intervals, which is one beat: 24 / 48 = 0.5 s, so 120 BPM.
    pulses (25, 0.0, 1.0 / 48.0);
    EXPECT_NEAR (clock.getTempo(), 120.0, 1e-9);
    // A 26th pulse drops the oldest; the mean stays over 24 intervals.
    pulses (30, 25.0 / 48.0, 1.0 / 48.0);
    EXPECT_NEAR (clock.getTempo(), 120.0, 1e-9);
}

TEST_F (MidiClock, TwoPulsesTenMillisecondsApartGive250)
{
    clock.onClockTick (1.0);
    clock.onClockTick (1.01);
    // Two pulses are enough for a tempo: 60 / (0.01 * 24) = 250.
    EXPECT_NEAR (clock.getTempo(), 250.0, 1e-6);
}

TEST_F (MidiClock, TempoIsClampedToItsRange)
{
    pulses (2, 1.0, 0.0001); // 60 / (0.0001 * 24) = 25000 BPM
    EXPECT_DOUBLE_EQ (clock.getTempo(), 999.0);

    TransportClock slow;
    slow.setMode (TransportClock::midiIn);
    // At 0.5 BPM a pulse lasts 60 / (0.5 * 24) = 5 s, so the gap limit of four pulses is 20 s and
    // the 6 s wait is measured. At 120 BPM it would count as a gap.
    slow.tempo.store (0.5); // the gap rule scales with the tempo, so a slow pulse is no gap here
    slow.onClockTick (0.0);
    slow.onClockTick (0.0);
    slow.onClockTick (6.0); // 24 * 6 / 2 = 72 s per beat
    EXPECT_DOUBLE_EQ (slow.getTempo(), 1.0);
}

TEST_F (MidiClock, FirstPulseAfterStartKeepsTheTempo)
{
    // A value other than the initial 120 shows that the tempo is really kept. One pulse has no
    // interval to measure yet.
    clock.tempo.store (133.0);
    clock.onStart (5.0);
    clock.onClockTick (5.0);
    EXPECT_DOUBLE_EQ (clock.getTempo(), 133.0);
}

TEST_F (MidiClock, AGapOfMoreThanFourPulsesRestartsTheMeasurement)
{
    auto t = pulses (10, 0.0, 1.0 / 48.0);
    ASSERT_NEAR (clock.getTempo(), 120.0, 1e-9);
    // Steps back to the last pulse sent, then adds 0.3 s. Four pulses at 120 BPM last only about
    // 0.083 s, so this is a gap.
    t = t - 1.0 / 48.0 + 0.3;
    clock.onClockTick (t); // restarts: one pulse measured, tempo held
    EXPECT_NEAR (clock.getTempo(), 120.0, 1e-9);
    clock.onClockTick (t + 0.01); // second pulse after the gap measures again
    // Exactly 250 shows that the ten earlier pulses were dropped; averaged in, they would pull the
    // result away from it.
    EXPECT_NEAR (clock.getTempo(), 250.0, 1e-6);
}

TEST_F (MidiClock, SongPositionSetsBeatsWhetherRunningOrNot)
{
    clock.onSongPosition (16);
    // Song Position counts sixteenths, four to a beat, so 16 is beat 4.
    EXPECT_DOUBLE_EQ (clock.getPosition(), 4.0);
    clock.onContinue (0.0);
    clock.onSongPosition (-1); // read as 16-bit unsigned
    EXPECT_DOUBLE_EQ (clock.getPosition(), 65535.0 / 4.0);
}

TEST_F (MidiClock, StartAndSongPositionBeginANewPassThatPulsesMoveOn)
{
    EXPECT_EQ (clock.getPlace().pass, 0u);
    clock.onStart (0.0);
    auto t = pulses (30, 0.0, 1.0 / 48.0);
    auto place = clock.getPlace();
    EXPECT_EQ (place.pass, 1u);
    EXPECT_EQ (place.passStart, 0);
    EXPECT_EQ (place.pulses, 30);
    // 30 pulses / 24 = 1.25 beats.
    EXPECT_DOUBLE_EQ (place.beat(), 1.25);
    EXPECT_DOUBLE_EQ (place.beat(), clock.getPosition());

    // Stop and Continue keep the pass; stopped pulses move nothing.
    clock.onStop (t);
    t = pulses (6, t, 1.0 / 48.0);
    // Has to come before the pulses sent after the jumps below, which would otherwise not be
    // counted.
    clock.onContinue (t);
    EXPECT_EQ (clock.getPlace().pass, 1u);
    EXPECT_EQ (clock.getPlace().pulses, 30);

    // A Song Position, even to where the clock already is, is a new pass from there.
    struct Case { int sixteenths; double beat; };
    // The repeated 4 jumps to the place the clock is already at, and 65535 is the largest 16-bit
    // position.
    for (const auto c : { Case { 4, 1.0 }, Case { 4, 1.0 }, Case { 144, 36.0 }, Case { 0, 0.0 }, Case { 65535, 65535 / 4.0 } })
    {
        const auto before = clock.getPlace().pass;
        clock.onSongPosition (c.sixteenths);
        place = clock.getPlace();
        EXPECT_EQ (place.pass, before + 1) << c.sixteenths;
        EXPECT_EQ (place.passStart, c.sixteenths);
        EXPECT_DOUBLE_EQ (place.passStartBeat(), c.beat);
        EXPECT_DOUBLE_EQ (place.beat(), c.beat);
    }
    pulses (3, t, 1.0 / 48.0);
    // A sixteenth is 6 pulses. Counting goes on past the largest Song Position without wrapping.
    EXPECT_EQ (clock.getPlace().pulses, 65535 * 6 + 3);

    // The pass number wraps after 14 bits and still changes with every jump.
    for (int i = 0; i < 20000; ++i)
    {
        const auto before = clock.getPlace().pass;
        clock.onSongPosition (i % 64);
        ASSERT_NE (clock.getPlace().pass, before);
    }
}

TEST_F (MidiClock, PulsesAdvanceThePositionOnlyWhileRunning)
{
    clock.onStart (0.0);
    auto t = pulses (24, 0.0, 1.0 / 48.0);
    EXPECT_NEAR (clock.getPosition(), 1.0, 1e-12);
    clock.onStop (t);
    // 30 pulses are more than the 25 measured, so none of the slower ones remain and the tempo
    // reads 60 / (24 / 96) = 240, although the transport is stopped.
    t = pulses (30, t, 1.0 / 96.0);
    EXPECT_NEAR (clock.getPosition(), 1.0, 1e-12);
    EXPECT_NEAR (clock.getTempo(), 240.0, 1e-6);
    clock.onContinue (t);
    // 12 pulses are half a beat, added to the 1.0 kept through the stop.
    pulses (12, t, 1.0 / 96.0);
    EXPECT_NEAR (clock.getPosition(), 1.5, 1e-12);
    EXPECT_TRUE (clock.isRunning());
}

TEST_F (MidiClock, LostClockStopsTheTransportOnce)
{
    clock.onStart (0.0);
    pulses (5, 0.0, 1.0 / 48.0);
    const auto last = clock.getLastTickTime();
    // The limit lies between these two checks: 0.4 s of silence keeps the clock, 0.6 s loses it.
    clock.checkForLostClock (last + 0.4);
    EXPECT_TRUE (clock.isClockPresent());
    clock.checkForLostClock (last + 0.6);
    EXPECT_FALSE (clock.isClockPresent());
    EXPECT_FALSE (clock.isRunning());
    EXPECT_DOUBLE_EQ (clock.getLastTickTime(), -1.0);

    // Set by hand so that a second stop would show. With the clock already lost, the check has to
    // return without changing anything.
    clock.running.store (true); // a second call must not touch anything
    clock.checkForLostClock (last + 5.0);
    EXPECT_TRUE (clock.isRunning());

    // Pulses bring the clock back, but stopped until Start or Continue.
    clock.running.store (false);
    pulses (3, last + 6.0, 1.0 / 48.0);
    EXPECT_TRUE (clock.isClockPresent());
    EXPECT_FALSE (clock.isRunning());
}

TEST (TransportClock, ChoosingTheSourceClearsClockPresent)
{
    TransportClock clock;
    clock.setMode (TransportClock::midiIn);
    clock.onClockTick (0.0);
    ASSERT_TRUE (clock.isClockPresent());
    clock.setMode (TransportClock::internal);
    // Changing the source clears the flag at once, without waiting for the lost-clock check.
    EXPECT_FALSE (clock.isClockPresent());
    EXPECT_EQ (clock.getMode(), TransportClock::internal);
}
