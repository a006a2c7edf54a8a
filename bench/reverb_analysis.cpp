// bench-libs: zem::cards
// One impulse-response analysis of the reverb card (render at 24 kHz, 240 column
// energies, 84 FFTs of 2048 points), as its worker or a synchronous paint runs it.
#include "cards/ReverbCard.h"

#include <benchmark/benchmark.h>

namespace
{
using zem::ui::ReverbCard;

void analysis (benchmark::State& state, ReverbCard::Params params, float seconds)
{
    auto reverb = zem::dsp::PlateReverb::create();
    reverb->prepare (ReverbCard::analysisRate);
    for (auto _ : state)
    {
        auto a = ReverbCard::analyse (*reverb, params, seconds);
        benchmark::DoNotOptimize (a.spectra.data());
    }
    state.SetItemsProcessed (state.iterations());
}

// Shortest: decay 0.3 s over 1.5 s (38,048 samples rendered per side).
void BM_ReverbAnalysis_Shortest (benchmark::State& state) { analysis (state, { 60.0, 0.3, 0.0, 7000.0, 120.0 }, 1.5f); }
// The card's defaults: decay 2.5 s, pre-delay 20 ms, over 3.145 s (92,528 samples).
void BM_ReverbAnalysis_Default (benchmark::State& state) { analysis (state, { 60.0, 2.5, 20.0, 7000.0, 120.0 }, 3.145f); }
// Longest: decay 20 s, pre-delay 250 ms, over 14 s (2048 + 480,000 samples).
void BM_ReverbAnalysis_Longest (benchmark::State& state) { analysis (state, { 100.0, 20.0, 250.0, 20000.0, 20.0 }, 14.0f); }
} // namespace

BENCHMARK (BM_ReverbAnalysis_Shortest)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbAnalysis_Default)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbAnalysis_Longest)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
