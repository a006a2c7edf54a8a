// fuzz-libs: zem::documents
// Reads arbitrary text as a rhythm document into a model (as a plug-in state
// restore or an undo step would). Whatever arrives, the model stays inside
// the ranges its controls allow, its document reads back without a warning,
// and the text settles after one round trip.
#include "documents/RhythmDocument.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zem::tovens;

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

bool within (int v, int lo, int hi) { return v >= lo && v <= hi; }

void checkModel (const RingModel& m)
{
    for (const auto& r : m.rings)
    {
        check (within (r.n, RingSettings::minSteps, RingSettings::maxSteps));
        check (within (r.k, 1, r.n - 1) && within (r.rotate, 0, r.n - 1) && within (r.multIndex, 0, r.n - 2));
        check (within (r.level, 1, 127) && within (r.note, 0, 127) && within (r.channel, 1, 16));
        check (within (r.gate, 1, 100) && within (r.semi, -24, 24) && within (r.sends, 0, 0xFFFF));
        check (r.pads <= 0xFFFFu && r.padInverts <= 0xFFFFu);
    }
    check (within (m.centre.pad, 0, 15) && within (m.centre.rate, 0, 10) && within (m.centre.level, 1, 127));
    check (m.bpm >= rhythmMinBpm && m.bpm <= rhythmMaxBpm);
    check (m.swing >= 0.5 && m.swing <= 0.75);
    check (m.masterVol >= 0.0f && m.masterVol <= 1.0f);
    check (within (m.padBaseNote, 0, 112) && within (m.anchor, -1, 3));
    check (m.stutter.gate >= 0.1f && m.stutter.gate <= 1.0f && m.stutter.reverse <= 2);
    check (std::isfinite (m.stutter.pitch) && std::isfinite (m.stutter.filter));
    check (m.stutterStart <= 3 && within (m.stutterRate, 0, 7));
    check (within (m.stutterAuto.every, 1, 4) && within (m.stutterAuto.chance, 0, 100) && m.stutterAuto.target <= 2);
    check (m.stutterAuto.seed == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    RingModel model;
    model.applyPreset (rings::doublesPreset());
    const RingModel before = model;

    const auto result = rhythmFromText (model, text);
    if (! result.ok)
    {
        check (model == before);
        return 0;
    }
    checkModel (model);

    // The first write rounds to six digits (a stutter value that rounds to its
    // default may drop the "stutter" member); from then on the text is stable.
    RingModel other;
    const auto again = rhythmFromText (other, rhythmToText (model));
    check (again.ok && again.warnings.empty());
    checkModel (other);
    const std::string second = rhythmToText (other);
    RingModel third;
    check (rhythmFromText (third, second).warnings.empty());
    check (rhythmToText (third) == second);
    return 0;
}
