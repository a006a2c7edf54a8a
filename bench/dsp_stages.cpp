// bench-libs: zem::dsp
// Per-sample cost of the filter (each type and style), the drive (each style), the
// two-times oversampler and the small shared pieces, at 48 kHz in 512-sample blocks.
// Items are samples: ns per sample = 1e9 / items_per_second.
#include "dsp/Biquad.h"
#include "dsp/DriveStage.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/ParamSmoother.h"
#include "dsp/StateVariableFilter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

using namespace zem::dsp;

namespace
{
// The input, the inner loops and the item counts all take their length from this, so the time per
// sample stays right if it changes. It also sets the pace of the benchmarks that change a setting
// once a block: 512 / 48000 is about 10.7 ms between changes.
constexpr int blockSize = 512;

// Built on the first call and shared after that; callers fetch it before their timed loop, so the
// sines are never timed. The peak stays within 0.6 + 0.2 = 0.8. The block holds about 2.35 cycles
// of the 220 Hz tone, so each repeat jumps from about 0.5 back to 0.
const std::array<float, blockSize>& testBlock()
{
    static const auto block = [] {
        std::array<float, blockSize> b {};
        for (int n = 0; n < blockSize; ++n)
            b[(std::size_t) n] = 0.6f * std::sin (2.0f * 3.14159265f * 220.0f * static_cast<float> (n) / 48000.0f)
                                 + 0.2f * std::sin (2.0f * 3.14159265f * 3100.0f * static_cast<float> (n) / 48000.0f);
        return b;
    }();
    return block;
}

// Runs one stage over the test block again and again. The step captures its stage by reference, so
// filter memory carries over from block to block. Summing makes each output count towards a value
// the compiler must produce, and handing over only the sum keeps that barrier to one per 512
// samples.
template <typename Step>
void runBlocks (benchmark::State& state, Step&& step)
{
    const auto& in = testBlock();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : in)
            acc += step (x);
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

/** Settled cutoff: the cached tan and 1/Q are reused. Args: type, style. */
static void BM_StateVariableFilter_Settled (benchmark::State& state)
{
    StateVariableFilter f;
    f.type = static_cast<std::uint8_t> (state.range (0));
    f.style = static_cast<std::uint8_t> (state.range (1));
    f.prepare (48000.0f);
    f.setCutoff (1800.0f);
    f.setResonance (4.0f);
    runBlocks (state, [&] (float x) { return f.processSample (x); });
}
// Three types by four styles: twelve runs.
BENCHMARK (BM_StateVariableFilter_Settled)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2, 3 } })->ArgNames ({ "type", "style" });

/** Cutoff gliding all the time (a new target every block): tan recomputed per sample. */
static void BM_StateVariableFilter_Sweeping (benchmark::State& state)
{
    StateVariableFilter f;
    f.style = static_cast<std::uint8_t> (state.range (0));
    f.prepare (48000.0f);
    bool up = false;
    const auto& in = testBlock();
    for (auto _ : state)
    {
        // The first block heads for 8000 Hz, the next for 300 Hz, and so on. This is why the loop
        // is written out here: runBlocks has no place for a change between blocks. The call itself
        // is timed too, spread over 512 samples.
        f.setCutoff ((up = ! up) ? 8000.0f : 300.0f);
        float acc = 0.0f;
        for (float x : in)
            acc += f.processSample (x);
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_StateVariableFilter_Sweeping)->DenseRange (0, 3)->ArgName ("style");

/** Args: style. */
static void BM_DriveStage (benchmark::State& state)
{
    DriveStage d;
    d.style = static_cast<std::uint8_t> (state.range (0));
    d.prepare (48000.0f);
    d.setDrive (2.5f);
    d.setMix (0.8f);
    d.setLevel (1.0f);
    runBlocks (state, [&] (float x) { return d.processSample (x); });
}
BENCHMARK (BM_DriveStage)->DenseRange (0, 4)->ArgName ("style");

/** Style change every block, so both shapers run for most samples. */
static void BM_DriveStage_Crossfading (benchmark::State& state)
{
    DriveStage d;
    d.prepare (48000.0f);
    d.setDrive (2.5f);
    std::uint8_t s = 0;
    const auto& in = testBlock();
    for (auto _ : state)
    {
        // The styles run 1, 2, 3, 4, 0 and round again, so each block asks for another style than
        // the one before. The sum is an int, hence the cast.
        d.style = s = static_cast<std::uint8_t> ((s + 1) % 5);
        float acc = 0.0f;
        for (float x : in)
            acc += d.processSample (x);
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_DriveStage_Crossfading);

static void BM_OversamplerChannel_Tanh (benchmark::State& state)
{
    HalfBandTaps taps;
    designHalfBand (taps);
    OversamplerChannel ch;
    // The shaper is a lambda passed as its own type, so the compiler can inline it into the
    // oversampler. The taps are designed once, before the timing starts.
    runBlocks (state, [&] (float x) { return ch.process (x, taps, [] (float v) noexcept { return std::tanh (v); }, 0.9f); });
}
BENCHMARK (BM_OversamplerChannel_Tanh);

// With a shaper that returns its input, what is left is mainly the oversampler's own filtering.
// Set against the tanh run, it shows roughly what the shaper adds.
static void BM_OversamplerChannel_Identity (benchmark::State& state)
{
    HalfBandTaps taps;
    designHalfBand (taps);
    OversamplerChannel ch;
    runBlocks (state, [&] (float x) { return ch.process (x, taps, [] (float v) noexcept { return v; }, 1.0f); });
}
BENCHMARK (BM_OversamplerChannel_Identity);

static void BM_Biquad_LinkwitzRiley (benchmark::State& state)
{
    Biquad a, b;
    a.designLowPass (800.0f, 0.70710677f, 48000.0f);
    // Two equal second-order low-passes with Q = 1/sqrt(2), one after the other, make a
    // fourth-order Linkwitz-Riley low-pass, 6 dB down at 800 Hz. The copy is taken before any
    // sample runs, and each half then keeps its own memory.
    b = a;
    runBlocks (state, [&] (float x) { return b.process (a.process (x)); });
}
BENCHMARK (BM_Biquad_LinkwitzRiley);

/** Args: 0 settled (two comparisons), 1 gliding. */
static void BM_ParamSmoother (benchmark::State& state)
{
    ParamSmoother s;
    s.setTimeConstant (0.008f, 48000.0f);
    const bool gliding = state.range (0) != 0;
    bool up = false;
    const auto& in = testBlock();
    for (auto _ : state)
    {
        // The target turns round every 10.7 ms against a time constant of 8 ms, so a new glide
        // begins before an exponential one could settle. With argument 0 the target is never
        // touched.
        if (gliding)
            s.target = (up = ! up) ? 1.0f : 0.0f;
        float acc = 0.0f;
        for (float x : in)
            acc += x * s.next();
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_ParamSmoother)->Arg (0)->Arg (1)->ArgName ("gliding");

BENCHMARK_MAIN();
