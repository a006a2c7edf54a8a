// bench-libs: zem::engine
#include "engine/RingPatternMath.h"

#include <benchmark/benchmark.h>

using namespace zem::tovens;

static void BM_RingPatternMath_EvenPattern (benchmark::State& state)
{
    // The value goes in as both the first and the third argument, and it changes on each pass, so
    // the time is a mean over many patterns.
    int k = 1;
    for (auto _ : state)
    {
        auto p = RingPatternMath::evenPattern (k, 32, k, true);
        benchmark::DoNotOptimize (p);
        // Steps 1, 2 and so on to 32, then back to 1 (32 % 32 + 1), so 0 is never passed.
        k = k % 32 + 1;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_RingPatternMath_EvenPattern);

static void BM_RingPatternMath_LfoValue (benchmark::State& state)
{
    RingLfo lfo;
    double bars = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (RingPatternMath::lfoValue (lfo, bars));
        bars += 0.001;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_RingPatternMath_LfoValue);

BENCHMARK_MAIN();
