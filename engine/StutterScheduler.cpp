/*
 * Decides at each sixteenth step whether a stutter starts, changes division or stops, a held
 * division going before the automatic one. onStep weighs the cases in that order and hands starts
 * to begin, which records the stutter and builds its action. releaseIfHeldEnded can end a held
 * stutter without waiting for a step. A stutter that simply goes on yields an empty action.
 */
#include "engine/StutterScheduler.h"

#include "dsp/Stutter.h"
#include "engine/RingModel.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace stutter = zem::dsp::stutter;

namespace
{
    // Beats closer than this to an end or switch point count as reached.
    constexpr double edgeBeats = 1e-9;

    StutterAction stopAction() noexcept
    {
        StutterAction a;
        a.kind = StutterAction::stop;
        return a;
    }
} // namespace

void StutterScheduler::reset() noexcept
{
    *this = StutterScheduler {};
}

// Leaves switchBeat and laterDivision alone; onStep sets or clears them around the call.
StutterAction StutterScheduler::begin (int divisionIndex, std::int64_t step, double beat,
                                       double lengthBeats, bool automatic) noexcept
{
    isAuto = automatic;
    active = true;
    startBeat = beat;
    startStep = step;
    division = std::clamp (divisionIndex, 0, stutter::maxDivision);
    sliceBeats = stutter::divisionBeats (static_cast<std::uint8_t> (division));
    endBeat = lengthBeats > 0.0 ? beat + lengthBeats : -1.0;

    StutterAction a;
    a.kind = StutterAction::start;
    a.division = division;
    a.sliceBeats = sliceBeats;
    a.lengthBeats = lengthBeats > 0.0 ? lengthBeats : 0.0;
    return a;
}

StutterAction StutterScheduler::onStep (const RingModel& model, std::int64_t step, double beat) noexcept
{
    if (model.heldStutterDivision >= 0)
    {
        const int held = std::min (model.heldStutterDivision, stutter::maxDivision);
        if (active && ! isAuto && division == held)
            return {};

        // At least 1, so the remainder below never divides by zero; half a beat gives 2 steps.
        const auto gridSteps = std::max<std::int64_t> (
            1, std::llround (stutter::quantizeBeats (model.stutterStart) * 4.0));
        // Adding the grid keeps the remainder from going negative: step -3 on a grid of 4 gives 1
        // and waits.
        if (((step % gridSteps) + gridSteps) % gridSteps != 0)
            return {};
        switchBeat = -1.0;
        return begin (held, step, beat, 0.0, false);
    }

    StutterAction remembered;
    if (active && ! isAuto)
    {
        reset();
        return stopAction();
    }
    if (active)
    {
        if (endBeat >= 0.0 && beat >= endBeat - edgeBeats)
        {
            reset();
            // Kept rather than returned, because a trigger on this same step replaces the stop
            // with its start.
            remembered = stopAction();
        }
        else if (switchBeat >= 0.0 && beat >= switchBeat - edgeBeats)
        {
            // A build stutter moves to its finer division; the end stays put.
            switchBeat = -1.0;
            // begin works out an end from the remaining length, so the exact one is put back
            // afterwards.
            const double end = endBeat;
            const auto a = begin (laterDivision, step, beat, std::max (end - beat, 0.0), true);
            endBeat = end;
            return a;
        }
        else
        {
            return {};
        }
    }

    stutter::AutoTrigger trigger;
    const auto rate = static_cast<std::uint8_t> (std::clamp (model.stutterRate, 0, stutter::maxDivision));
    if (! stutter::autoTriggerAt (model.stutterAuto, step, rate, trigger))
        return remembered;

    const auto a = begin (trigger.division, step, beat, trigger.length, true);
    if (trigger.laterDivision != trigger.division)
    {
        laterDivision = trigger.laterDivision;
        // A build of 2 beats from beat 8 switches at 9 and ends at 10.
        switchBeat = beat + trigger.length * 0.5;
    }
    return a;
}

StutterAction StutterScheduler::releaseIfHeldEnded (const RingModel& model) noexcept
{
    if (active && ! isAuto && model.heldStutterDivision < 0)
    {
        reset();
        return stopAction();
    }
    return {};
}

} // namespace zem::tovens
