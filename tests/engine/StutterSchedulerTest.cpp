/*
 * Drives a stutter scheduler step by step, without audio or a running sequencer, and checks the
 * actions it returns and the steps its repeats read from. A test sets fields on a shared model,
 * asks the scheduler what happens at a step, then inspects the action and the state left in the
 * scheduler. That state carries over between calls, so the order of the steps matters and a reset
 * gives a fresh start. The static helpers of the sequencer take the same model and scheduler and
 * derive from them which earlier step is heard. A step is a quarter of a beat and a bar is 16
 * steps.
 */
#include "engine/RingSequencer.h"
#include "engine/StutterScheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zem::tovens;

namespace
{
struct StutterFixture : ::testing::Test
{
    RingModel model;
    // Built from model, so model has to stay declared above it: members are initialised in
    // declaration order.
    RingSequencer seq { model };
    StutterScheduler sched;

    // Takes the beat from the sequencer, so step and beat agree: step 6 is asked about at beat
    // 1.5.
    StutterAction at (std::int64_t step) { return sched.onStep (model, step, seq.stepStartBeat (step)); }

    // Chance 100 on every bar makes the start predictable. The stutter is placed so that it ends
    // on the bar line: a length of 1 beat starts on step 12 of 16, 0.5 on step 14 and 2 on step 8.
    void autoEveryBar (float lengthBeats, std::uint8_t target = 0)
    {
        model.stutterAuto.enabled = true;
        model.stutterAuto.every = 1;
        model.stutterAuto.chance = 100;
        model.stutterAuto.length = lengthBeats;
        model.stutterAuto.target = target;
    }

    std::vector<std::int64_t> replay (std::int64_t step)
    {
        std::int64_t out[16];
        const int n = RingSequencer::stutterReplaySteps (model, sched, step, out, 16);
        // Pointers don't convert to int64 elements, so these braces pick the iterator-pair
        // constructor and copy just the n entries written.
        return { out, out + n };
    }
};
} // namespace

TEST_F (StutterFixture, HeldKeyStartsOnTheGridAndStopsOnRelease)
{
    model.stutterStart = 1;
    model.heldStutterDivision = 3;
    // Start setting 1 means a grid of two steps, so the key held at step 5 has to wait for step 6.
    EXPECT_EQ (at (5).kind, StutterAction::none);
    const auto a = at (6);
    EXPECT_EQ (a.kind, StutterAction::start);
    EXPECT_EQ (a.division, 3);
    EXPECT_DOUBLE_EQ (a.sliceBeats, 0.25);
    // A held stutter has no length of its own: lengthBeats is 0 and endBeat is -1, which leaves it
    // open until the key is released.
    EXPECT_DOUBLE_EQ (a.lengthBeats, 0.0);
    EXPECT_EQ (sched.startStep, 6);
    EXPECT_DOUBLE_EQ (sched.endBeat, -1.0);
    for (int s = 7; s < 12; ++s)
        EXPECT_EQ (at (s).kind, StutterAction::none) << s;

    model.heldStutterDivision = -1;
    const auto stop = at (12);
    EXPECT_EQ (stop.kind, StutterAction::stop);
    // The stop action still carries the division and slice of the stutter that ended, although the
    // model's held division is already -1.
    EXPECT_EQ (stop.division, 3);
    EXPECT_DOUBLE_EQ (stop.sliceBeats, 0.25);
    EXPECT_FALSE (sched.active);
    EXPECT_EQ (at (13).kind, StutterAction::none);

    // Released between steps: the timer's check stops it at once.
    model.heldStutterDivision = 3;
    ASSERT_EQ (at (14).kind, StutterAction::start);
    EXPECT_EQ (sched.releaseIfHeldEnded (model).kind, StutterAction::none);   // still held
    model.heldStutterDivision = -1;
    // This check takes no step or beat, so the stop doesn't wait for the grid. Step 15 then finds
    // nothing left to end.
    EXPECT_EQ (sched.releaseIfHeldEnded (model).kind, StutterAction::stop);
    EXPECT_EQ (at (15).kind, StutterAction::none);
}

TEST_F (StutterFixture, HeldGridFollowsStartQuantise)
{
    struct Case { std::uint8_t start; int grid; };
    // The grid is in steps. Setting 9 is outside the known choices and behaves like 0, a start on
    // any step.
    for (const Case c : { Case { 0, 1 }, Case { 1, 2 }, Case { 2, 4 }, Case { 3, 16 }, Case { 9, 1 } })
    {
        model.stutterStart = c.start;
        model.heldStutterDivision = 4;
        std::vector<int> starts;
        for (int s = -16; s < 40; ++s)
        {
            // Without the reset the first start would stay active and the later grid steps would
            // return none, so each step is judged on its own.
            sched.reset();
            if (at (s).kind == StutterAction::start)
                starts.push_back (s);
        }
        // In C++ the remainder of a negative number is negative or zero, so the grid is added
        // before the second modulo to handle the steps below 0.
        for (int s : starts)
            EXPECT_EQ (((s % c.grid) + c.grid) % c.grid, 0) << (int) c.start << " " << s;
        // The range holds 56 steps and begins at -16, which lies on each of these grids, so the
        // count is 56 / grid rounded up. For grid 16 that is 4: steps -16, 0, 16 and 32.
        EXPECT_EQ ((int) starts.size(), (56 + c.grid - 1) / c.grid) << (int) c.start;
    }
}

TEST_F (StutterFixture, AnotherKeySwitchesOnTheNextGridStep)
{
    model.stutterStart = 2;
    model.heldStutterDivision = 3;
    ASSERT_EQ (at (4).kind, StutterAction::start);
    model.heldStutterDivision = 5;
    // The old division goes on until the next grid step. Step 8 then returns a start with no stop
    // before it, and startStep moves along, so repeats now read from step 8.
    EXPECT_EQ (at (5).kind, StutterAction::none);
    const auto a = at (8);
    EXPECT_EQ (a.kind, StutterAction::start);
    EXPECT_EQ (a.division, 5);
    EXPECT_DOUBLE_EQ (a.sliceBeats, 0.125);
    EXPECT_EQ (sched.startStep, 8);
}

TEST_F (StutterFixture, AutomaticStutterEndsOnTheBarLine)
{
    autoEveryBar (1.0f);
    model.stutterRate = 4;
    for (int s = 0; s < 12; ++s)
        ASSERT_EQ (at (s).kind, StutterAction::none);
    // One beat before the bar line at beat 4 is beat 3, which is step 12. The division comes from
    // stutterRate, as no key is held.
    const auto a = at (12);
    EXPECT_EQ (a.kind, StutterAction::start);
    EXPECT_EQ (a.division, 4);
    EXPECT_DOUBLE_EQ (a.lengthBeats, 1.0);
    EXPECT_TRUE (sched.isAuto);
    EXPECT_DOUBLE_EQ (sched.endBeat, 4.0);
    for (int s = 13; s < 16; ++s)
        EXPECT_EQ (at (s).kind, StutterAction::none);
    EXPECT_EQ (at (16).kind, StutterAction::stop);
    EXPECT_FALSE (sched.active);

    // A held-key release check leaves an automatic stutter alone.
    ASSERT_EQ (at (28).kind, StutterAction::start);
    EXPECT_EQ (sched.releaseIfHeldEnded (model).kind, StutterAction::none);
    EXPECT_TRUE (sched.active);
}

TEST_F (StutterFixture, EndingStutterIsFollowedDirectlyByANewOne)
{
    autoEveryBar (0.5f);   // decides on step 14 of each bar
    // Division 3 from step 10 at beat 2.5 for 1 beat, marked automatic. Its end and the next start
    // both fall on step 14, and a single start action has to cover both.
    sched.begin (3, 10, 2.5, 1.0, true);   // runs to beat 3.5, the decision step
    const auto a = at (14);
    EXPECT_EQ (a.kind, StutterAction::start);
    EXPECT_DOUBLE_EQ (a.lengthBeats, 0.5);
    EXPECT_DOUBLE_EQ (sched.endBeat, 4.0);

    // With chance 0 no new stutter is picked on step 14, so the same ending now shows up as a
    // plain stop.
    model.stutterAuto.chance = 0;
    sched.begin (3, 10, 2.5, 1.0, true);
    EXPECT_EQ (at (14).kind, StutterAction::stop);
}

TEST_F (StutterFixture, BuildSwitchesFinerHalfway)
{
    autoEveryBar (2.0f, zem::dsp::stutter::targetBuild);
    model.stutterRate = 3;
    const auto a = at (8);   // beat 2
    EXPECT_EQ (a.kind, StutterAction::start);
    EXPECT_EQ (a.division, 3);
    EXPECT_DOUBLE_EQ (a.lengthBeats, 2.0);
    // The switch lies midway between the start at beat 2 and the end at beat 4.
    EXPECT_DOUBLE_EQ (sched.switchBeat, 3.0);
    for (int s = 9; s < 12; ++s)
        EXPECT_EQ (at (s).kind, StutterAction::none);
    const auto b = at (12);  // beat 3
    // The switch is reported as a second start with the finer division and only the remaining beat
    // as its length. The end stays at beat 4, and switchBeat goes to -1 so that it happens once.
    EXPECT_EQ (b.kind, StutterAction::start);
    EXPECT_EQ (b.division, 5);
    EXPECT_DOUBLE_EQ (b.lengthBeats, 1.0);
    EXPECT_DOUBLE_EQ (sched.endBeat, 4.0);
    EXPECT_DOUBLE_EQ (sched.switchBeat, -1.0);
    for (int s = 13; s < 16; ++s)
        EXPECT_EQ (at (s).kind, StutterAction::none);
    EXPECT_EQ (at (16).kind, StutterAction::stop);
}

TEST_F (StutterFixture, RandomTargetAndKeyOverride)
{
    autoEveryBar (1.0f, zem::dsp::stutter::targetRandom);
    const auto a = at (12);
    ASSERT_EQ (a.kind, StutterAction::start);
    EXPECT_EQ (a.division, 2);   // bar 0 of seed 0 picks division 2

    // A key pressed while the automatic stutter runs takes over on its grid.
    model.stutterStart = 0;
    model.heldStutterDivision = 1;
    const auto b = at (13);
    EXPECT_EQ (b.kind, StutterAction::start);
    EXPECT_EQ (b.division, 1);
    EXPECT_FALSE (sched.isAuto);
    EXPECT_DOUBLE_EQ (sched.endBeat, -1.0);
    // The automatic stutter would have run to step 16, but the key replaced it, so releasing the
    // key stops the sound instead of handing back.
    model.heldStutterDivision = -1;
    EXPECT_EQ (at (14).kind, StutterAction::stop);
}

TEST_F (StutterFixture, SourceStepFollowsTheRepeats)
{
    model.heldStutterDivision = 3;
    model.stutterStart = 0;
    ASSERT_EQ (at (8).kind, StutterAction::start);
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 8, 2.1), 8);   // first slice
    // Division 3 slices last 0.25 beat, exactly one step, so the repeats keep reading step 8. The
    // step argument stays at 20 while only the beat changes.
    for (double beat : { 2.25, 2.3, 2.6, 3.0, 5.99 })
        EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 20, beat), 8) << beat;

    // Eighth slices played backwards: the second step first.
    sched.reset();
    model.heldStutterDivision = 1;
    model.stutter.reverse = 2;
    ASSERT_EQ (at (8).kind, StutterAction::start);
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 9, 2.3), 9);   // first slice, itself
    // Slices are 0.5 beat from beat 2. Beat 2.55 is 0.05 into a repeat, mirrored to 0.45, so it
    // reads beat 2.45, step 9. Beat 2.85 is 0.35 in, mirrored to 0.15, which is step 8.
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 10, 2.55), 9);
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 11, 2.85), 8);
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 12, 3.1), 9);

    // Direction is read from the model on each call, so it changes without a new start. Forwards,
    // 2.55 reads beat 2.05, step 8.
    model.stutter.reverse = 0;
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 10, 2.55), 8);
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 11, 2.85), 9);

    sched.reset();
    // With no active stutter a step is its own source.
    EXPECT_EQ (RingSequencer::stutterSourceStep (model, sched, 11, 2.85), 11);
}

TEST_F (StutterFixture, RetriggerNeedsTheSecondSliceAndFullMix)
{
    EXPECT_FALSE (RingSequencer::stutterMayRetrigger (model, sched, 5, false));
    model.heldStutterDivision = 1;   // half-beat slices
    model.stutterStart = 0;
    ASSERT_EQ (at (4).kind, StutterAction::start);
    EXPECT_FALSE (RingSequencer::stutterMayRetrigger (model, sched, 4, false));
    EXPECT_FALSE (RingSequencer::stutterMayRetrigger (model, sched, 5, false));
    // The first slice covers steps 4 and 5, so step 6 opens the first repeat.
    EXPECT_TRUE (RingSequencer::stutterMayRetrigger (model, sched, 6, false));
    EXPECT_TRUE (RingSequencer::stutterMayRetrigger (model, sched, 6, true));
    model.stutter.mix = 0.5f;
    // Below full mix the last argument decides: true is refused and false still allowed.
    EXPECT_FALSE (RingSequencer::stutterMayRetrigger (model, sched, 6, true));
    EXPECT_TRUE (RingSequencer::stutterMayRetrigger (model, sched, 6, false));
}

TEST_F (StutterFixture, ReplayStepsListWhatEachStepRepeats)
{
    model.heldStutterDivision = 1;   // two steps per slice
    model.stutterStart = 0;
    ASSERT_EQ (at (8).kind, StutterAction::start);
    EXPECT_TRUE (replay (8).empty());
    EXPECT_TRUE (replay (9).empty());
    EXPECT_EQ (replay (10), (std::vector<std::int64_t> { 8 }));
    EXPECT_EQ (replay (11), (std::vector<std::int64_t> { 9 }));
    EXPECT_EQ (replay (12), (std::vector<std::int64_t> { 8 }));

    model.stutter.reverse = 2;
    EXPECT_EQ (replay (10), (std::vector<std::int64_t> { 9 }));
    EXPECT_EQ (replay (11), (std::vector<std::int64_t> { 8 }));

    model.stutter.reverse = 0;
    model.stutter.gate = 0.5f;   // the second half of each repeat is silent
    EXPECT_EQ (replay (10), (std::vector<std::int64_t> { 8 }));
    EXPECT_TRUE (replay (11).empty());

    std::int64_t out[4];
    // The stutter is still active here, so the zeros come from the empty capacity and the null
    // buffer alone.
    EXPECT_EQ (RingSequencer::stutterReplaySteps (model, sched, 10, out, 0), 0);
    EXPECT_EQ (RingSequencer::stutterReplaySteps (model, sched, 10, nullptr, 4), 0);
    sched.reset();
    EXPECT_TRUE (replay (10).empty());

    // Finer slices than a step: each repeat of a 1/32 slice replays the start step.
    model.stutter.gate = 1.0f;
    model.heldStutterDivision = 5;
    // A slice is now 0.125 beat, so step 9 spans two repeats and lists the start step twice.
    ASSERT_EQ (at (8).kind, StutterAction::start);
    EXPECT_EQ (replay (9), (std::vector<std::int64_t> { 8, 8 }));
}
