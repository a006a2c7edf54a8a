/*
 * Works out which pads sound on a given sixteenth step, with what strength and length, and which
 * earlier steps a running stutter repeats. collectPadHits takes the ring hits from ringHitsAtStep,
 * where the mono rule is already applied, adds the inverted pads of rings that stayed silent, and
 * ends with the centre lane's sub-hits from centreHits. Step numbers are absolute and may be
 * negative; each ring folds them into its own length. Times are in beats, 0.25 per straight step,
 * and the stutter functions measure them from the swung start of s.startStep.
 */
#include "engine/RingSequencer.h"

#include "dsp/Stutter.h"
#include "engine/StutterScheduler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace zem::tovens
{
namespace stutter = zem::dsp::stutter;

namespace
{
    constexpr std::array<CentreRate, RingSequencer::centreRateCount> centreRates { {
        { "\xC3\xB7" "16", 16, 1 }, { "\xC3\xB7" "12", 12, 1 }, { "\xC3\xB7" "8", 8, 1 },
        { "\xC3\xB7" "6", 6, 1 },   { "\xC3\xB7" "4", 4, 1 },   { "\xC3\xB7" "3", 3, 1 },
        { "\xC3\xB7" "2", 2, 1 },   { "\xC3\x97" "1", 1, 1 },   { "\xC3\x97" "2", 1, 2 },
        { "\xC3\x97" "3", 1, 3 },   { "\xC3\x97" "4", 1, 4 },
    } };

    // Ring-view cells: the view draws 8, 12, 16 and 24 cells whatever the step counts.
    constexpr std::array<int, 4> viewCells { 8, 12, 16, 24 };
    // Running totals of viewCells, starting at 1: 1, 1 + 8, 9 + 12, 21 + 16. A change to one table
    // must be carried into the other.
    constexpr std::array<int, 4> firstCell { 1, 9, 21, 37 };

    constexpr float accentFloor = 0.42f;
    constexpr float accentSpan = 0.58f;
    constexpr double minSliceBeats = 1.0 / 64.0;
    constexpr int maxReplayEvents = 64;
    constexpr double edgeBeats = 1e-9;

    int mathMod (std::int64_t x, int n) noexcept
    {
        return static_cast<int> (((x % n) + n) % n);
    }

    bool isOdd (std::int64_t step) noexcept { return (step & 1) != 0; }

    // Applies the pads' own mute and solo, with the solo scan done once per filter. It keeps a
    // reference, so the model has to outlive it. A pad with both flags is silent yet still blocks
    // the pads without solo.
    struct PadFilter
    {
        const RingModel& m;
        bool anySolo;

        explicit PadFilter (const RingModel& model) noexcept
            : m (model), anySolo (std::any_of (model.padSolo.begin(), model.padSolo.end(), [] (bool b) { return b; }))
        {
        }

        bool fires (int pad) const noexcept
        {
            if (pad < 0 || pad >= RingModel::padCount)
                return false;
            if (m.padMute[(size_t) pad])
                return false;
            return ! anySolo || m.padSolo[(size_t) pad];
        }
    };

    /** Appends one ring voice's pads of a mask; false once the output is full. */
    bool appendPads (std::uint32_t mask, int ring, float velocity, double gate, const PadFilter& filter,
                     PadHit* out, int capacity, int& count) noexcept
    {
        for (int p = 0; p < RingModel::padCount; ++p)
        {
            if ((mask & (1u << p)) == 0 || ! filter.fires (p))
                continue;
            if (count >= capacity)
                return false;
            out[count++] = { p, ring, 0, 1, velocity, gate, 0.0 };
        }
        // False as soon as the last slot is used, so the caller stops before the next voice.
        return count < capacity;
    }
} // namespace

//==============================================================================
double RingSequencer::swingOffsetBeats() const noexcept
{
    // Writers keep swing in 0.5..0.75; a value outside (or NaN) must not move steps backwards.
    const double swing = std::isfinite (model->swing) ? std::clamp (model->swing, 0.5, 0.75) : 0.5;
    // Swing 0.5 gives 0, 0.6 gives 0.05 and 0.75 gives 0.125 beat, half a straight step.
    return (2.0 * swing - 1.0) * 0.25;
}

double RingSequencer::stepStartBeat (std::int64_t step) const noexcept
{
    return static_cast<double> (step) * 0.25 + (isOdd (step) ? swingOffsetBeats() : 0.0);
}

double RingSequencer::stepLength (std::int64_t step) const noexcept
{
    // What the odd step loses the even one gains: at swing 0.6 they last 0.2 and 0.3, so each pair
    // still fills 0.5 beat.
    return isOdd (step) ? 0.25 - swingOffsetBeats() : 0.25 + swingOffsetBeats();
}

std::int64_t RingSequencer::cycleSteps() const noexcept
{
    // A step count outside 1..32 never hits and repeats every step, so it
    // counts as 1: the cycle stays positive for the views that divide by it.
    std::int64_t cycle = 1;
    for (const auto& r : model->rings)
    {
        const std::int64_t n = (r.n >= 1 && r.n <= RingSettings::maxSteps) ? r.n : 1;
        // Least common multiple, divided first to keep the product small. Steps 8, 12, 16, 24 give
        // 48.
        cycle = cycle / std::gcd (cycle, n) * n;
    }
    return cycle;
}

const CentreRate& RingSequencer::centreRate (int rate) noexcept
{
    return centreRates[(size_t) std::clamp (rate, 0, centreRateCount - 1)];
}

//==============================================================================
float RingSequencer::accentFor (const RingSettings& r, const int* hits, int hitCount, int ringStep) const noexcept
{
    if (! model->accentOn || hitCount < 1)
        return 1.0f;

    int largest = 0;
    for (int i = 0; i < hitCount; ++i)
        largest = std::max (largest, rings::gcd (hits[i], r.n));
    const int shared = rings::gcd (ringStep, r.n);

    double c = 1.0;
    // For n = 8 and hits 0, 2, 5 the shared factors are 8, 2 and 1. Step 2 gets log2 2 / log2 8 =
    // 1/3, hence a weight near 0.61; step 0 gets 1 and step 5 gets 0.42. When largest is 1 the
    // division by log2 1 = 0 is skipped and c stays 1.
    if (largest > 1)
        c = std::log2 (static_cast<double> (shared)) / std::log2 (static_cast<double> (largest));
    // A step that is not a hit may share more with n than any hit does; the
    // weight still stays in its range.
    const float weight = static_cast<float> (c) * accentSpan + accentFloor;
    return std::clamp (weight, accentFloor, 1.0f);
}

float RingSequencer::accentWeight (int ring, int ringStep) const noexcept
{
    if (ring < 0 || ring >= RingModel::ringCount)
        return 1.0f;
    const auto& r = model->rings[(size_t) ring];
    std::array<int, RingSettings::maxSteps> hits {};
    const int count = r.hitStepsInto (hits.data(), RingSettings::maxSteps);
    return accentFor (r, hits.data(), count, ringStep);
}

int RingSequencer::ringHitsAtStep (std::int64_t step, RingHit* out, int capacity) const noexcept
{
    if (out == nullptr || capacity < 1)
        return 0;

    int count = 0;
    for (int ri = 0; ri < RingModel::ringCount && count < capacity; ++ri)
    {
        const auto& r = model->rings[(size_t) ri];
        std::array<int, RingSettings::maxSteps> hits {};
        const int hitCount = r.hitStepsInto (hits.data(), RingSettings::maxSteps);
        if (hitCount == 0)
            continue;   // also every ring without a usable step count
        const int s = mathMod (step, r.n);
        if (! std::binary_search (hits.begin(), hits.begin() + hitCount, s))
            continue;
        const int cells = viewCells[(size_t) ri];
        // Scales the ring's step to the cells drawn: step 5 of 16 on ring 0 gives 5 * 8 / 16 = 2,
        // so cell 3.
        const int cell = firstCell[(size_t) ri] + (s * cells / r.n) % cells;
        out[count++] = { ri, s, cell, accentFor (r, hits.data(), hitCount, s), model->ringAudible (r) };
    }

    // Hits stand in ring order, so the first audible one is the innermost and the last the
    // outermost. A silenced ring does not win over an audible one; if none is audible, the
    // innermost or outermost hit is kept, still marked inaudible.
    if (model->monoRings && count >= 2)
    {
        int keep = model->innerPriority ? 0 : count - 1;
        if (model->innerPriority)
        {
            for (int i = 0; i < count; ++i)
                if (out[i].audible) { keep = i; break; }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (out[i].audible) { keep = i; break; }
        }
        out[0] = out[keep];
        count = 1;
    }
    return count;
}

int RingSequencer::centreHits (std::int64_t step, float* out, int capacity) const noexcept
{
    if (out == nullptr || capacity <= 0)
        return 0;
    const auto& row = centreRate (model->centre.rate);
    if (mathMod (step, row.periodSteps) != 0)
        return 0;
    const int count = std::min (capacity, row.hitsPerStep);
    for (int j = 0; j < count; ++j)
        out[j] = (j == 0 || ! model->accentOn) ? 1.0f : centreSubAccent;
    return count;
}

int RingSequencer::collectPadHits (std::int64_t step, PadHit* out, int capacity) const noexcept
{
    if (out == nullptr || capacity < 1)
        return 0;

    const auto& m = *model;
    const PadFilter filter (m);
    const double length = stepLength (step);
    int count = 0;

    // 1. Ring hits.
    std::array<RingHit, RingModel::ringCount> ringHits {};
    const int ringCount = ringHitsAtStep (step, ringHits.data(), RingModel::ringCount);
    // Filled after the mono rule, so a ring dropped by that rule stays false and its inverted pads
    // may play in the second pass.
    std::array<bool, RingModel::ringCount> sounded {};
    for (int i = 0; i < ringCount; ++i)
        if (ringHits[(size_t) i].audible)
            sounded[(size_t) ringHits[(size_t) i].ring] = true;

    for (int i = 0; i < ringCount; ++i)
    {
        const auto& hit = ringHits[(size_t) i];
        if (! hit.audible)
            continue;
        const auto& r = m.rings[(size_t) hit.ring];
        const float accent = m.accentOn ? hit.weight : 1.0f;
        const float velocity = static_cast<float> (r.level) / 127.0f * accent * m.masterVol;
        const double gate = static_cast<double> (r.gate) / 100.0 * length;
        if (! appendPads (r.pads, hit.ring, velocity, gate, filter, out, capacity, count))
            return count;
    }

    // 2. Inverted pads of the rings that stay silent on this step.
    for (int ri = 0; ri < RingModel::ringCount; ++ri)
    {
        const auto& r = m.rings[(size_t) ri];
        if (r.padInverts == 0 || r.n < 1 || sounded[(size_t) ri] || ! m.ringAudible (r))
            continue;
        float accent = 1.0f;
        // 1.42 is 1 plus accentFloor, which mirrors the weight: a step worth 1.0 to a hit gets
        // 0.42 here, and one worth 0.42 gets 1.0.
        if (m.accentOn)
            accent = std::clamp (1.42f - accentWeight (ri, mathMod (step, r.n)), accentFloor, 1.0f);
        const float velocity = static_cast<float> (r.level) / 127.0f * accent * m.masterVol;
        const double gate = static_cast<double> (r.gate) / 100.0 * length;
        if (! appendPads (r.padInverts, ri, velocity, gate, filter, out, capacity, count))
            return count;
    }

    // 3. The centre lane.
    if (! m.centreAudible (m.centre))
        return count;
    std::array<float, 4> factors {};
    const int subCount = centreHits (step, factors.data(), (int) factors.size());
    const double gate = static_cast<double> (m.centre.gate) / 100.0 * length;
    for (int j = 0; j < subCount && count < capacity; ++j)
    {
        if (! filter.fires (m.centre.pad))
            break;
        const float factor = m.accentOn ? factors[(size_t) j] : 1.0f;
        const float velocity = factor * static_cast<float> (m.centre.level) / 127.0f * m.masterVol;
        // Voice -1 marks the centre, and midiChannelMask tells it from the rings by that. subCount
        // stays the number of hits in the step even when capacity cuts the list, so the offsets do
        // not shift.
        out[count++] = { m.centre.pad, -1, j, subCount, velocity, gate, 0.0 };
    }
    return count;
}

//==============================================================================
double RingSequencer::hitOffsetBeats (const PadHit& hit, std::int64_t step) const noexcept
{
    if (hit.subCount < 2)
        return 0.0;
    return static_cast<double> (hit.sub) / static_cast<double> (hit.subCount) * stepLength (step);
}

int RingSequencer::midiNote (const PadHit& hit) const noexcept
{
    const std::int64_t note = static_cast<std::int64_t> (hit.pad) + model->padBaseNote;
    return static_cast<int> (std::clamp<std::int64_t> (note, 0, 127));
}

std::uint16_t RingSequencer::midiChannelMask (const PadHit& hit) const noexcept
{
    int sends = 0;
    int ownChannel = 2;
    if (hit.voice >= 0 && hit.voice < RingModel::ringCount)
    {
        sends = model->rings[(size_t) hit.voice].sends;
        ownChannel = 3 + hit.voice;
    }
    else
    {
        sends = model->centre.sends;
    }
    const auto extra = static_cast<std::uint32_t> (sends) & 0xFFC0u;   // channels 7..16
    // Bit c - 1 stands for channel c. Channel 1 is in every mask, the centre adds 2 and rings 0..3
    // add 3..6. Ring 1 with sends bit 9 gives 0x1 | 0x8 | 0x200 = 0x209, while bits 0..5 of sends
    // are dropped.
    return static_cast<std::uint16_t> (1u | (1u << (ownChannel - 1)) | extra);
}

int RingSequencer::midiVelocity (float velocity) noexcept
{
    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f;   // NaN counts as 0
    // A MIDI note-on with velocity 0 means note-off, so the lowest value returned is 1. A velocity
    // of 0.5 gives 63.5, rounded to 64.
    return std::max (1, static_cast<int> (std::lround (v * 127.0f)));
}

//==============================================================================
bool RingSequencer::stutterMayRetrigger (const RingModel& model, const StutterScheduler& s,
                                         std::int64_t step, bool requireFullMix) noexcept
{
    if (! s.active)
        return false;
    if (requireFullMix && stutter::sanitize (model.stutter).mix < 0.999f)
        return false;
    const RingSequencer seq (model);
    const double slice = std::max (s.sliceBeats, minSliceBeats);
    // At least one slice must have passed since the start. With straight timing, a slice of 0.5
    // beat begun at step 8 refuses step 9 (0.25) and accepts step 10 (0.5); edgeBeats absorbs
    // rounding at that border.
    return seq.stepStartBeat (step) - seq.stepStartBeat (s.startStep) >= slice - edgeBeats;
}

std::int64_t RingSequencer::stutterSourceStep (const RingModel& model, const StutterScheduler& s,
                                               std::int64_t step, double beat) noexcept
{
    if (! s.active)
        return step;
    const RingSequencer seq (model);
    const double slice = std::max (s.sliceBeats, minSliceBeats);
    const double r = beat - seq.stepStartBeat (s.startStep);
    // Written as a negation so that a NaN position also returns the step unchanged.
    if (! (r >= slice))
        return step;   // the first slice is still being captured and heard

    const auto shape = stutter::sanitize (model.stutter);
    std::array<stutter::RepeatEvent, maxReplayEvents> events {};
    const int n = stutter::repeatEventsBetween (shape, slice, std::max (r - slice, slice), r + edgeBeats,
                                                events.data(), maxReplayEvents);
    if (n == 0)
        return s.startStep;

    // The last event found is taken as the repeat in play; p is the position inside it, counted
    // from its end when reversed.
    const auto& e = events[(size_t) n - 1];
    double p = std::clamp (r - e.time, 0.0, e.length);
    if (e.reversed)
        p = e.length - p;
    // Slice length in steps, rounded up: 0.5 beat is 2, and so is 1/3 beat. Without edgeBeats a
    // product a hair above 2 would become 3.
    const auto sliceSteps = std::max<std::int64_t> (static_cast<std::int64_t> (std::ceil (slice * 4.0 - edgeBeats)), 1);
    const auto offset = std::clamp<std::int64_t> (static_cast<std::int64_t> (std::floor (p * 4.0 + edgeBeats)),
                                                  0, sliceSteps - 1);
    return s.startStep + offset;
}

int RingSequencer::stutterReplaySteps (const RingModel& model, const StutterScheduler& s, std::int64_t step,
                                       std::int64_t* out, int capacity) noexcept
{
    if (out == nullptr || capacity <= 0 || ! s.active)
        return 0;

    const RingSequencer seq (model);
    const double slice = std::max (s.sliceBeats, minSliceBeats);
    const double c = seq.stepStartBeat (s.startStep);
    const double d = seq.stepStartBeat (step) - c;
    const double e = seq.stepStartBeat (step + 1) - c;
    if (slice + edgeBeats >= e)
        return 0;

    const auto shape = stutter::sanitize (model.stutter);
    std::array<stutter::RepeatEvent, maxReplayEvents> events {};
    // The search starts one slice before the step, to catch repeats begun earlier that reach into
    // it, but not before the first slice has ended.
    const int n = stutter::repeatEventsBetween (shape, slice, std::max (d - slice, slice), e,
                                                events.data(), maxReplayEvents);
    const auto sliceSteps = std::max<std::int64_t> (static_cast<std::int64_t> (std::ceil (slice * 4.0 - edgeBeats)), 1);

    int count = 0;
    for (int i = 0; i < n && count < capacity; ++i)
    {
        const auto& ev = events[(size_t) i];
        for (std::int64_t k = 0; k < sliceSteps && count < capacity; ++k)
        {
            const std::int64_t source = s.startStep + k;
            double o = seq.stepStartBeat (source) - c;
            if (o >= slice - edgeBeats)
                break;
            // Mirrors the onset inside the slice: 0 would become exactly the slice length and fall
            // outside, so 1e-6 pulls it just inside.
            if (ev.reversed)
                o = slice - o - 1e-6;
            if (o < 0.0 || o >= static_cast<double> (shape.gate) * ev.length - edgeBeats)
                continue;   // gated off in this repeat
            const double at = o + ev.time;
            // Both borders move by the same edgeBeats, so an onset on the border between two steps
            // belongs to the later one only. With straight timing, start step 8, a forward repeat
            // at 0.5 and step 11 (0.75 to 1.0), source step 9 lands at 0.25 + 0.5 = 0.75 and is
            // kept.
            if (at < d - edgeBeats || at >= e - edgeBeats)
                continue;
            out[count++] = source;
        }
    }
    return count;
}

} // namespace zem::tovens
