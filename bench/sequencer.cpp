// bench-libs: zem::engine
#include "engine/RingSequencer.h"

#include <benchmark/benchmark.h>

using namespace zem::tovens;

namespace
{
RingModel defaultModel()
{
    // The preset is applied to a fresh model on each call, so one benchmark cannot change the
    // input of another.
    RingModel m;
    m.applyPreset (rings::doublesPreset());   // what both deliverables start with
    return m;
}

// Every ring routes to every pad, inverted pads too, and the centre pulses four times a step.
RingModel denseModel()
{
    RingModel m;
    m.applyPreset (rings::presetByName ("native"));
    for (auto& r : m.rings)
    {
        // Taken from the ring's own n, so the value follows whatever length the preset gave that
        // ring.
        r.k = r.n - 1;
        r.multIndex = 2;
        r.pads = 0xFFFF;
        r.padInverts = 0xFFFF;
    }
    m.centre.rate = 10;
    return m;
}

void collect (benchmark::State& state, const RingModel& model)
{
    // Both callers hold the model in a local that outlives this call, so a reference kept by the
    // sequencer would stay valid.
    RingSequencer seq (model);
    PadHit hits[RingSequencer::maxPadHitsPerStep];
    std::int64_t step = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (seq.collectPadHits (step, hits, RingSequencer::maxPadHitsPerStep));
        // DoNotOptimize covers the returned value alone; this makes the writes into hits count as
        // observed too.
        benchmark::ClobberMemory();
        ++step;
    }
    state.SetItemsProcessed (state.iterations());
    state.SetLabel ("items = steps");
}
} // namespace

static void BM_RingSequencer_CollectPadHits_Default (benchmark::State& state)
{
    const RingModel m = defaultModel();
    collect (state, m);
}
BENCHMARK (BM_RingSequencer_CollectPadHits_Default);

static void BM_RingSequencer_CollectPadHits_Dense (benchmark::State& state)
{
    const RingModel m = denseModel();
    collect (state, m);
}
BENCHMARK (BM_RingSequencer_CollectPadHits_Dense);
BENCHMARK_MAIN();
