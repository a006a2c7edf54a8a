#pragma once

#include "engine/RingModel.h"

#include <atomic>
#include <cstdint>
#include <vector>

/** Offline rendering of the current rhythm: the pad hits of a number of loop
    cycles as time-stamped events, driven block by block through a private
    DrumEngine, with an optional tail that rings out until quiet (at most
    20 s) and a short fade where the sound is cut.

    Everything here works on the caller's data only: a copy of the model, an
    engine that nobody else renders and output vectors owned by the caller.
    No state is kept between calls and no lock is taken; the export runs it
    on its own thread, calling the engine as if it were its audio thread.

    The hits come from the same step evaluation as live playback
    (RingSequencer), swing and centre sub-hits included, but no stutter is
    evaluated and the engine's stutter is never started. */
namespace zem::tovens
{

class DrumEngine;

/** The pattern cycle in sixteenth steps: the least common multiple of the
    four rings, the centre lane's period and, under swing, 2. At least 1. */
[[nodiscard]] std::int64_t loopLengthSteps (const RingModel& model) noexcept;

/** Steps of one exported cycle: bars x 16 for bars > 0, else the whole cycle
    when it is at most 64 bars (1024 steps) and 16 bars (256 steps) beyond. */
[[nodiscard]] std::int64_t exportLengthSteps (const RingModel& model, int bars) noexcept;

namespace loop_export
{

/** One hit of an exported loop; shared by the render and the MIDI writer. */
struct PadEvent
{
    double beat = 0.0;          // start in beats from the start of the export, swing included
    std::int32_t pad = 0;       // 0..15
    std::int32_t voice = -1;    // ring 0..3 (innermost first), -1 the centre lane
    float velocity = 0.0f;      // 0..1, level, accents and master volume included
    double gateBeats = 0.0;     // note length in beats
};

struct RenderSettings
{
    double loopSamples = 0.0;           // one cycle in samples
    std::int32_t repeats = 1;           // cycles; below 1 renders no loop samples
    double samplesPerBeat = 24000.0;
    double maxTailSamples = 0.0;        // longest tail after the loop; 0 = none
    double silenceHoldSamples = 0.0;    // quiet time that ends the tail; <= 0: two beats
    float threshold = 0.001f;           // |sample| above it counts as sound
    double fadeSamples = 0.0;           // closing fade of a cut end; <= 0: 480
    std::int32_t blockSize = 512;       // below 1 counts as 1
    std::int32_t channels = 2;          // below 1 counts as 1
    std::int32_t latencySamples = 0;    // how late the source's sound comes out; below 0 counts as 0
};

struct RenderResult
{
    std::int64_t loopSamples = 0;       // samples of the loop part
    std::int64_t totalSamples = 0;      // final length of every channel, loop plus tail
    std::int32_t tailBeats = 0;         // tail length in whole beats
    bool tailCut = false;               // stopped at its limit while sounding, end faded

    bool operator== (const RenderResult&) const = default;
};

/** What renderEvents plays. triggerDue is called only in the loop part,
    renderBlock for every block. */
class RenderSource
{
public:
    virtual ~RenderSource() = default;
    /** Starts every pending event that lies before blockEnd, at its offset in the block. */
    virtual void triggerDue (std::int64_t blockStart, std::int64_t blockEnd) = 0;
    /** Renders sampleCount samples into the given zeroed channels. */
    virtual void renderBlock (float* const* channels, int sampleCount) = 0;
};

/** Every pad hit of lengthSteps x repeats steps, counted straight through all
    repeats, stably sorted by beat (equal times keep the collection order). */
[[nodiscard]] std::vector<PadEvent> collectPadEvents (const RingModel& model, std::int64_t lengthSteps, int repeats);

/** Renders the events through the engine, which must be prepared at
    sampleRate and hold every setting to export already applied; the engine's
    own delay (the master-bus processor's) is trimmed, so every hit starts on
    its sample with or without effects. The channels
    are replaced by two vectors of the result's totalSamples. A set cancel
    flag, looked at between blocks, stops the render early: the channels then
    hold only what was rendered and the result is not meaningful. */
RenderResult renderLoop (DrumEngine& engine, const RingModel& model, const std::vector<PadEvent>& events,
                         std::int64_t lengthSteps, double sampleRate, std::vector<std::vector<float>>& channels,
                         int repeats, bool letTailRingOut, const std::atomic<bool>* cancel = nullptr);

/** The generic block loop behind renderLoop: loop, tail, whole-beat end, fade.
    The source runs latencySamples ahead of the output: the render drops that
    many samples from its start and renders that many more, so every sound
    lands on the sample of its trigger. Positions passed to triggerDue are the
    source's; everything else (loop, tail, the result) counts output samples. */
RenderResult renderEvents (const RenderSettings& settings, std::vector<std::vector<float>>& channels,
                           RenderSource& source, const std::atomic<bool>* cancel = nullptr);

/** Scales every channel so the largest magnitude becomes 0.891251 (-1 dBFS);
    a peak of at most 1e-6 leaves them as they are. */
void normalizeLoop (std::vector<std::vector<float>>& channels) noexcept;

} // namespace loop_export
} // namespace zem::tovens
