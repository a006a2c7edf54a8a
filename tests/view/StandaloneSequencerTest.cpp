// The stand-alone's step sequencer alone: no window, no device, its
// millisecond clock stepped by hand. Without a live player the hits reach the
// engine as delayed commands, which is what these cases count.

#include "view/StandaloneSequencer.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "view/DrumUiHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace zem::tovens
{
namespace
{
constexpr int centreOncePerStep = 7;

/** Records what the sequencer hands on besides the audio thread. */
struct RecordingOutput final : StandaloneSequencer::Output
{
    void flashPad (int pad, int series) override { padFlashes.push_back ({ pad, series }); }
    void flashCell (std::int32_t cell) override { cells.push_back (cell); }
    void sendHitNotes (const PadHit& hit, double delaySeconds) override { notes.push_back ({ hit.pad, delaySeconds }); }
    void silenceNotes() override { ++silenced; }
    void playStateChanged() override { ++playChanges; }

    struct Flash
    {
        int pad, series;
    };
    struct Note
    {
        int pad;
        double delaySeconds;
    };
    std::vector<Flash> padFlashes;
    std::vector<std::int32_t> cells;
    std::vector<Note> notes;
    int silenced = 0, playChanges = 0;
};

class StandaloneSequencerTest : public ::testing::Test
{
protected:
    StandaloneSequencerTest()
    {
        // Only the centre lane plays, pad 2 once per step, at 120 BPM: a step every 125 ms.
        for (auto& ring : model.rings)
            ring.pads = ring.padInverts = 0;
        model.centre.pad = 2;
        model.centre.rate = centreOncePerStep;
        model.bpm = 120.0;
        sequencer.setClocks ({ [this] { return ms; } });
    }

    /** Moves the clock on and runs one tick's advance. */
    void at (double milliseconds)
    {
        ms = milliseconds;
        sequencer.advance();
    }

    RingModel model;
    DrumEngine engine;
    TransportClock clock;
    RecordingOutput output;
    double ms = 10'000.0;
    StandaloneSequencer sequencer { model, &engine, clock, [] { return nullptr; }, output };
};
} // namespace

TEST_F (StandaloneSequencerTest, SchedulesAheadAndShowsEachStepWhenThePlayheadReachesIt)
{
    EXPECT_TRUE (sequencer.togglePlay());
    at (10'000.0);
    ASSERT_EQ (output.notes.size(), 1u) << "step 0 at once";
    EXPECT_EQ (output.notes[0].pad, 2);
    EXPECT_DOUBLE_EQ (output.notes[0].delaySeconds, 0.0);
    ASSERT_EQ (output.padFlashes.size(), 1u);
    EXPECT_EQ (output.padFlashes[0].series, 4) << "the centre lane's colour";

    // 100 ms on (beat 0.2): step 1 at beat 0.25 is within the 50 ms look-ahead,
    // scheduled 25 ms ahead and not shown yet.
    at (10'100.0);
    ASSERT_EQ (output.notes.size(), 2u);
    EXPECT_NEAR (output.notes[1].delaySeconds, 0.025, 1e-9);
    EXPECT_EQ (sequencer.pendingDisplaySteps(), 1);
    EXPECT_EQ (sequencer.displayStep(), 0);
    EXPECT_EQ (output.padFlashes.size(), 1u);

    at (10'125.0);
    EXPECT_EQ (sequencer.pendingDisplaySteps(), 0);
    EXPECT_EQ (sequencer.displayStep(), 1);
    EXPECT_EQ (output.padFlashes.size(), 2u);
    EXPECT_EQ (output.notes.size(), 2u) << "no step twice";
    EXPECT_DOUBLE_EQ (sequencer.currentBeat(), 0.25);
}

TEST_F (StandaloneSequencerTest, ATempoChangeKeepsTheBeatContinuous)
{
    sequencer.togglePlay();
    at (10'000.0);
    at (10'500.0); // beat 1.0 at 120 BPM
    model.bpm = 60.0;
    at (10'500.0);
    EXPECT_DOUBLE_EQ (sequencer.currentBeat(), 1.0);
    at (11'500.0); // one more second at 60 BPM
    EXPECT_DOUBLE_EQ (sequencer.currentBeat(), 2.0);
}

TEST_F (StandaloneSequencerTest, AStepLateByMoreThanATenthOfASecondIsShownButNotPlayed)
{
    sequencer.togglePlay();
    at (10'000.0);
    const auto played = output.notes.size();
    const auto posted = engine.core.getPostedCount();
    // A stall of 400 ms: steps 1..3 are all more than 0.1 s late, step 4 is due now.
    at (10'500.0);
    EXPECT_EQ (output.notes.size(), played + 1) << "only the step that is due now";
    EXPECT_EQ (engine.core.getPostedCount(), posted + 1);
    EXPECT_EQ (sequencer.displayStep(), 4) << "every step is still shown";
    EXPECT_EQ (output.padFlashes.size(), 5u);
}

TEST_F (StandaloneSequencerTest, StopDropsWhatWasScheduledAndEndsTheNotes)
{
    sequencer.togglePlay();
    at (10'000.0);
    at (10'100.0);
    ASSERT_EQ (sequencer.pendingDisplaySteps(), 1);

    EXPECT_TRUE (sequencer.togglePlay());
    EXPECT_FALSE (sequencer.isPlaying());
    EXPECT_EQ (sequencer.pendingDisplaySteps(), 0);
    EXPECT_FALSE (sequencer.isAnchored());
    EXPECT_EQ (output.silenced, 1);

    // Started again later, it goes on from where it stood.
    sequencer.togglePlay();
    at (20'000.0);
    EXPECT_NEAR (sequencer.currentBeat(), 0.2, 1e-9);
}

TEST_F (StandaloneSequencerTest, MidiClockDecidesAndItsPassedStepsPlayAtOnce)
{
    sequencer.setClockSource (TransportClock::midiIn);
    EXPECT_FALSE (sequencer.togglePlay()) << "Play does nothing: the clock decides";

    clock.onStart (1.0);
    for (int i = 0; i < 24; ++i)
        clock.onClockTick (1.0 + i * 0.02); // a quarter note of pulses at 125 BPM
    at (11'000.0);
    EXPECT_TRUE (sequencer.isPlaying());
    EXPECT_EQ (output.playChanges, 1);
    for (const auto& note : output.notes)
        EXPECT_DOUBLE_EQ (note.delaySeconds, 0.0);
    EXPECT_EQ (output.notes.size(), 5u) << "steps 0..4 passed: the quarter note and the step it reached";

    clock.onStop (2.0);
    at (11'100.0);
    EXPECT_FALSE (sequencer.isPlaying());
    EXPECT_EQ (output.playChanges, 2);
    EXPECT_EQ (output.silenced, 1);

    // Back to the internal clock: stopped at once.
    sequencer.setClockSource (TransportClock::internal);
    EXPECT_EQ (clock.getMode(), TransportClock::internal);
    EXPECT_FALSE (sequencer.isPlaying());
}

} // namespace zem::tovens
