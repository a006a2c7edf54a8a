#pragma once

#include "engine/RingModel.h"

#include <cstdint>

/** Which pads sound on one global sixteenth step of a RingModel, how loud,
    for how long and where the step starts under swing.

    A stateless evaluator: it points at one model and answers per step; the
    same step always gives the same answer for the same model. The per-step
    calls (collectPadHits, ringHitsAtStep, centreHits, accentWeight, the step
    timing and the stutter queries) allocate nothing and take no locks, so the
    plug-in calls them inside its audio callback. Steps may be negative; every
    "mod" is the mathematical modulo and "odd" is the lowest bit. */
namespace zem::tovens
{

struct StutterScheduler;

/** One ring hitting at a step. */
struct RingHit
{
    std::int32_t ring = -1;     // 0..3
    std::int32_t step = 0;      // the ring's own step, step mod n
    std::int32_t cell = 0;      // ring-view cell to flash, 1..60
    float weight = 1.0f;        // accent weight of the step
    bool audible = true;        // RingModel::ringAudible of the ring
};

/** One pad to fire. */
struct PadHit
{
    std::int32_t pad = 0;       // 0..15
    std::int32_t voice = -1;    // ring 0..3 that caused it, -1 the centre lane
    std::int32_t sub = 0;       // centre sub-hit index within the step
    std::int32_t subCount = 1;  // centre sub-hits in the step, 1 for ring hits
    float velocity = 0.0f;      // 0..1
    double gate = 0.0;          // note length in beats
    double offset = 0.0;        // beats after the step start; 0 here (see hitOffsetBeats)
};

/** A row of the centre rate table. */
struct CentreRate
{
    const char* label;          // as the view shows it and the rhythm document stores it
    int periodSteps;
    int hitsPerStep;
};

class RingSequencer
{
public:
    /** Room that collectPadHits never overflows: 4 x 16 ring, 4 x 16 inverted and 4 centre hits. */
    static constexpr int maxPadHitsPerStep = 132;
    static constexpr int centreRateCount = 11;
    static constexpr float centreSubAccent = 0.62f;

    explicit RingSequencer (const RingModel& m) noexcept : model (&m) {}
    void setModel (const RingModel& m) noexcept { model = &m; }
    [[nodiscard]] const RingModel& getModel() const noexcept { return *model; }

    /** The pads that fire on a step; returns the count (0 for a null array or capacity < 1). */
    int collectPadHits (std::int64_t step, PadHit* out, int capacity) const noexcept;
    /** The rings hitting on a step (inaudible ones listed too); at most 4. */
    int ringHitsAtStep (std::int64_t step, RingHit* out, int capacity) const noexcept;
    /** Velocity factors of the centre's sub-hits on a step; 0 when it does not pulse. */
    int centreHits (std::int64_t step, float* out, int capacity) const noexcept;
    /** Metric accent of a ring's own step, 0.42..1.0 (1.0 with accents off). */
    [[nodiscard]] float accentWeight (int ring, int ringStep) const noexcept;

    /** Start of a step in beats under the model's swing. */
    [[nodiscard]] double stepStartBeat (std::int64_t step) const noexcept;
    /** Length of a step in beats under the model's swing. */
    [[nodiscard]] double stepLength (std::int64_t step) const noexcept;
    /** Least common multiple of the four rings' step counts (a count outside 1..32 counts as 1). */
    [[nodiscard]] std::int64_t cycleSteps() const noexcept;

    /** The centre rate table row for a rate (clamped 0..10). */
    [[nodiscard]] static const CentreRate& centreRate (int rate) noexcept;

    // What every caller does with a PadHit.
    /** Beats after the step start: sub / subCount of the step for centre sub-hits. */
    [[nodiscard]] double hitOffsetBeats (const PadHit& hit, std::int64_t step) const noexcept;
    /** MIDI note of a hit: pad + padBaseNote, kept in 0..127. */
    [[nodiscard]] int midiNote (const PadHit& hit) const noexcept;
    /** MIDI channels of a hit as bits (bit c-1 for channel c): 1, the voice's
        own (2 centre, 3..6 rings 0..3) and 7..16 from sends bits 6..15. */
    [[nodiscard]] std::uint16_t midiChannelMask (const PadHit& hit) const noexcept;
    /** MIDI velocity 1..127 of a hit velocity (clamped 0..1, rounded). */
    [[nodiscard]] static int midiVelocity (float velocity) noexcept;

    // Stutter display queries (pure; 64 repeat events on the stack).
    /** False unless a stutter runs (and, with requireFullMix, its mix is full)
        and the step lies after its first slice. */
    [[nodiscard]] static bool stutterMayRetrigger (const RingModel& model, const StutterScheduler& s,
                                                   std::int64_t step, bool requireFullMix) noexcept;
    /** The step whose material is heard at `beat` while a stutter runs. */
    [[nodiscard]] static std::int64_t stutterSourceStep (const RingModel& model, const StutterScheduler& s,
                                                         std::int64_t step, double beat) noexcept;
    /** The source steps replayed inside a step; returns their count. */
    static int stutterReplaySteps (const RingModel& model, const StutterScheduler& s, std::int64_t step,
                                   std::int64_t* out, int capacity) noexcept;

private:
    [[nodiscard]] double swingOffsetBeats() const noexcept;
    [[nodiscard]] float accentFor (const RingSettings& r, const int* hits, int hitCount, int ringStep) const noexcept;

    const RingModel* model;
};

} // namespace zem::tovens
