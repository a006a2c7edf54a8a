// fuzz-libs: zem::engine
// Runs the step and stutter scheduling over a model filled from arbitrary
// bytes (as a damaged state chunk could leave it before the readers clamp):
// nothing may crash, overflow or write outside the caller's arrays, and the
// answers must stay inside their documented ranges.
#include "engine/RingSequencer.h"
#include "engine/StutterScheduler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Turns the input into a model and 96 consecutive steps of calls on it. The bytes are used
// strictly in order, first for the model, then for the first step, then for the choices made
// inside the loop, so adding or moving a read changes what every later byte means. Once the input
// is used up, each read sees zero bytes and the run still completes. The scheduler keeps its state
// from step to step, and onStep runs before the stutter queries that take that scheduler.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint8_t byte() noexcept { return pos < size ? data[pos++] : 0; }
    int32_t i32() noexcept
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        int32_t out;
        std::memcpy (&out, &v, sizeof out);
        return out;
    }
    // Mostly small values so the interesting ranges are reached often.
    int32_t small() noexcept { const auto b = byte(); return (b & 0x80) ? i32() : (int32_t) (b & 0x3F) - 8; }
    // Reinterprets the bits, so NaN and infinities reach the model too.
    float f32() noexcept { const auto v = (uint32_t) i32(); float f; std::memcpy (&f, &v, sizeof f); return f; }
    bool flag() noexcept { return (byte() & 1) != 0; }
};

void check (bool ok)
{
    if (! ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace zem::tovens;
    Reader in { data, size };
    RingModel m;
    // Nothing is clamped here: a byte of 0x08 makes n zero, and k may exceed n.
    for (auto& r : m.rings)
    {
        r.n = in.small();
        r.k = in.small();
        r.rotate = in.small();
        r.multIndex = in.small();
        r.level = in.small();
        r.gate = in.small();
        r.sends = in.i32();
        r.mute = in.flag();
        r.solo = in.flag();
        r.pads = (uint32_t) in.i32();
        r.padInverts = (uint32_t) in.i32();
    }
    m.centre.pad = in.small();
    m.centre.rate = in.small();
    m.centre.level = in.small();
    m.centre.gate = in.small();
    m.centre.sends = in.i32();
    m.centre.mute = in.flag();
    m.centre.solo = in.flag();
    m.swing = in.f32();
    m.masterVol = in.f32();
    m.accentOn = in.flag();
    m.monoRings = in.flag();
    m.innerPriority = in.flag();
    m.padBaseNote = in.i32();
    for (int p = 0; p < RingModel::padCount; ++p)
    {
        m.padMute[(size_t) p] = in.flag();
        m.padSolo[(size_t) p] = in.flag();
    }
    m.stutter.gate = in.f32();
    m.stutter.ramp = in.f32();
    m.stutter.pitch = in.f32();
    m.stutter.reverse = in.byte();
    m.stutterStart = in.byte();
    m.stutterAuto.enabled = in.flag();
    m.stutterAuto.every = in.small();
    m.stutterAuto.length = in.f32();
    m.stutterAuto.target = in.byte();
    m.stutterAuto.chance = in.small();
    m.stutterAuto.seed = in.i32();
    m.stutterRate = in.small();

    // The remainder keeps its sign, so runs may start at negative steps.
    const std::int64_t firstStep = (std::int64_t) (in.i32() % (1 << 20));
    RingSequencer seq (m);
    StutterScheduler sched;
    PadHit hits[RingSequencer::maxPadHitsPerStep + 1];
    std::int64_t replay[16];
    check (seq.cycleSteps() >= 1);

    for (std::int64_t step = firstStep; step < firstStep + 96; ++step)
    {
        // A quarter of the byte values hold a division, which may be out of range; the rest give
        // -1.
        m.heldStutterDivision = (in.byte() & 3) == 0 ? in.small() : -1;
        const double beat = seq.stepStartBeat (step);
        const auto action = sched.onStep (m, step, beat);
        check (action.division >= 0 && action.division <= 7);

        const int n = seq.collectPadHits (step, hits, RingSequencer::maxPadHitsPerStep);
        check (n >= 0 && n <= RingSequencer::maxPadHitsPerStep);
        for (int i = 0; i < n; ++i)
        {
            check (hits[i].pad >= 0 && hits[i].pad < RingModel::padCount);
            check (hits[i].voice >= -1 && hits[i].voice < RingModel::ringCount);
            // padBaseNote can be any 32-bit value, yet the note must fit MIDI.
            const int note = seq.midiNote (hits[i]);
            check (note >= 0 && note <= 127);
            // Zero is excluded because MIDI reads a note-on with velocity 0 as a note-off.
            const int vel = RingSequencer::midiVelocity (hits[i].velocity);
            check (vel >= 1 && vel <= 127);
            check ((seq.midiChannelMask (hits[i]) & 1u) != 0);
        }

        const int r = RingSequencer::stutterReplaySteps (m, sched, step, replay, 16);
        check (r >= 0 && r <= 16);
        const auto source = RingSequencer::stutterSourceStep (m, sched, step, beat + 0.2);
        // With startStep 8, a source other than the current step must be 8..11.
        if (sched.active && source != step)
            check (source >= sched.startStep && source < sched.startStep + 4);
        (void) RingSequencer::stutterMayRetrigger (m, sched, step, in.flag());
        // Comes after this step's queries, so a release first shows in the next onStep.
        if (in.byte() == 0)
            (void) sched.releaseIfHeldEnded (m);
    }
    return 0;
}
