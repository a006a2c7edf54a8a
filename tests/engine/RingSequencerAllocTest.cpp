// The per-step calls run inside the plug-in's audio callback: none may allocate.
#include "engine/RingSequencer.h"
#include "engine/StutterScheduler.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>


using namespace zem::tovens;

// Turns on rings, inverted pads, sub-hits, mono choice and stutter together, so that the step
// calls go through their busy paths while allocations are counted.
TEST (RingSequencerAlloc, PerStepCallsNeverAllocate)
{
    RingModel model;
    model.applyPreset (rings::presetByName ("native"));
    // The two masks cover different pads, so a ring has pads to fire on its hits and on its silent
    // steps.
    for (auto& r : model.rings)
    {
        r.pads = 0x00FF;
        r.padInverts = 0xFF00;
    }
    model.centre.rate = 10;
    model.monoRings = true;
    model.stutterAuto.enabled = true;
    model.stutterAuto.every = 1;
    model.stutterAuto.chance = 100;
    model.stutterAuto.target = zem::dsp::stutter::targetBuild;
    model.stutter.ramp = 0.5f;
    model.stutter.reverse = 1;

    RingSequencer seq (model);
    StutterScheduler sched;
    PadHit hits[RingSequencer::maxPadHitsPerStep];
    RingHit ringHits[4];
    float factors[4];
    std::int64_t replay[16];
    long total = 0;

    // Read only after the model, sequencer and arrays are set up, so their own allocations do not
    // count.
    const long before = zem::test::allocationCount();
    for (std::int64_t step = -4; step < 512; ++step)
    {
        // Holds a stutter division for every second run of 64 steps, such as 64 to 127. The change
        // back to -1 at step 128 lets the release path run too.
        model.heldStutterDivision = (step / 64) % 2 == 1 ? 3 : -1;
        const double beat = seq.stepStartBeat (step);
        total += sched.onStep (model, step, beat).kind;
        total += seq.collectPadHits (step, hits, RingSequencer::maxPadHitsPerStep);
        total += seq.ringHitsAtStep (step, ringHits, 4);
        total += seq.centreHits (step, factors, 4);
        total += RingSequencer::stutterReplaySteps (model, sched, step, replay, 16);
        total += RingSequencer::stutterSourceStep (model, sched, step, beat + 0.1);
        total += RingSequencer::stutterMayRetrigger (model, sched, step, true) ? 1 : 0;
        total += sched.releaseIfHeldEnded (model).kind;
    }
    EXPECT_EQ (zem::test::allocationCount() - before, 0);
    // A sum above 0 shows that the calls returned results and did not pass by doing nothing.
    EXPECT_GT (total, 0);
}
