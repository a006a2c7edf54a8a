#pragma once

#include <cstdint>

namespace zem::tovens
{

struct RingModel;

/** One stutter decision for a sixteenth step. */
struct StutterAction
{
    enum Kind : std::int32_t { none = 0, start = 1, stop = 2 };

    Kind kind = none;
    std::int32_t division = 3;      // slice division index 0..7
    double sliceBeats = 0.25;
    double lengthBeats = 0.0;       // total length; 0 for a held stutter (no set end)
};

/** The start and stop decisions of one sequencer's stutter: a held key or
    slot (the model's heldStutterDivision) or the automatic stutter.

    Owned by one sequencer and used from its thread only (message thread in
    the stand-alone, audio thread in the plug-in). Plain data; onStep and
    releaseIfHeldEnded allocate nothing and take no locks. */
struct StutterScheduler
{
    bool active = false;
    bool isAuto = false;            // started automatically, ends at endBeat
    std::int32_t division = 3;
    std::int64_t startStep = 0;     // global sixteenth step of the start
    double startBeat = 0.0;         // swung start beat of startStep
    double sliceBeats = 0.25;
    double endBeat = -1.0;          // end of an automatic stutter, -1 none
    double switchBeat = -1.0;       // beat a build stutter moves to laterDivision, -1 none
    std::int32_t laterDivision = 3;

    /** The decision for a step starting at `beat` (RingSequencer::stepStartBeat). */
    StutterAction onStep (const RingModel& model, std::int64_t step, double beat) noexcept;

    /** Stops a held stutter whose key is no longer held; otherwise none. */
    StutterAction releaseIfHeldEnded (const RingModel& model) noexcept;

    /** Starts a stutter (division clamped 0..7; a length of 0 or less has no end). */
    StutterAction begin (int divisionIndex, std::int64_t step, double beat, double lengthBeats,
                         bool automatic) noexcept;

    /** Back to idle: every field takes its idle value. */
    void reset() noexcept;
};

} // namespace zem::tovens
