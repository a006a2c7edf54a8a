// bench-libs: zem::ui
#include "ui/Profiling.h"
#include "ui/SampleWave.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Does the same arithmetic as plainWork(), so the gap between their timings is the price of the
// zone.
int instrumentedWork (int x)
{
    ZEM_PROFILE_ZONE ("Bench::instrumentedWork");
    return x * 3 + 1;
}

int plainWork (int x)
{
    return x * 3 + 1;
}
} // namespace

static void BM_ProfilingZone_Off (benchmark::State& state)
{
    // Set explicitly, because the flag is shared by the whole process and this result must not
    // depend on what ran before.
    zem::profiling::enabled = false;
    int x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (x = instrumentedWork (x));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ProfilingZone_Off);

static void BM_ProfilingZone_On (benchmark::State& state)
{
    zem::profiling::enabled = true;
    zem::profiling::statisticsEnabled = true;
    int x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (x = instrumentedWork (x));
    // Both flags go back to off, or the benchmarks that run after this one would be timed with
    // profiling on.
    zem::profiling::enabled = false;
    zem::profiling::statisticsEnabled = false;
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ProfilingZone_On);

static void BM_ProfilingZone_NoZone (benchmark::State& state)
{
    // The baseline: its gap to the Off run is what a disabled zone costs, and its gap to the On
    // run is the full cost of recording.
    int x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (x = plainWork (x));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ProfilingZone_NoZone);

static void BM_SampleWave_TenSecondsStereo (benchmark::State& state)
{
    // Ten seconds at the 48000 Hz passed below. The signals are filled in before the loop, so
    // their sines are not timed.
    const int frames = 480000;
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        left[(size_t) i] = std::sin ((float) i * 0.01f);
        right[(size_t) i] = std::cos ((float) i * 0.013f);
    }
    const float* channels[] = { left.data(), right.data() };
    for (auto _ : state)
        benchmark::DoNotOptimize (zem::ui::SampleWave::fromChannels (channels, 2, frames, 48000.0));
    // Counts frames, not samples: 480,000 for each pass although two channels are read.
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (BM_SampleWave_TenSecondsStereo)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
