// bench-libs: zem::dsp
#include "dsp/MasterBusProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using zem::dsp::MasterBusProcessor;

namespace
{
// At 48 kHz a block of 128 frames lasts about 2.67 ms, which is the time the measured cost has to
// be set against.
constexpr int blockFrames = 128;

/** Every section on and working: bass mono, compressing bands, glue with auto
    release, tube saturation, auto gain, width and a ceiling that clips. */
std::unique_ptr<MasterBusProcessor> everySectionOn()
{
    // Every call builds a separate processor, so no benchmark inherits another's state; prepare
    // sets the rate before the settings and reset follows the last of them.
    auto p = std::make_unique<MasterBusProcessor>();
    p->prepare (48000.0f);
    p->setBassMono (true);
    p->setMultiband (true);
    p->setGlueEnabled (true);
    p->setGlueMix (0.8f);
    p->setSaturationEnabled (true);
    p->setSaturationModel (2);
    p->setSaturationDrive (9.0f);
    p->setAutoGain (true);
    p->setWidth (1.3f);
    p->setCeiling (-1.0f);
    p->reset();
    return p;
}

// Fills both channels over the length of l, so r must be at least as long. phase counts frames and
// is left one past the last, so a further call would continue the tones without a jump.
void fillProgramme (std::vector<float>& l, std::vector<float>& r, long& phase)
{
    for (size_t i = 0; i < l.size(); ++i, ++phase)
    {
        const double t = (double) phase / 48000.0;
        // Each side mixes a low and a high tone at different pitches, so left and right differ.
        // The peaks stay within 0.9 on the left and 0.8 on the right.
        l[i] = (float) (0.6 * std::sin (6.283185307 * 55.0 * t) + 0.3 * std::sin (6.283185307 * 3100.0 * t));
        r[i] = (float) (0.5 * std::sin (6.283185307 * 82.0 * t) + 0.3 * std::sin (6.283185307 * 7000.0 * t));
    }
}
} // namespace

/** ns per 128-frame stereo block (the time per iteration). */
static void BM_MasterBus_StereoBlock128_AllSections (benchmark::State& state)
{
    auto p = everySectionOn();
    std::vector<float> srcL (48000), srcR (48000), l (blockFrames), r (blockFrames);
    long phase = 0;
    fillProgramme (srcL, srcR, phase);
    size_t offset = 0;
    for (auto _ : state)
    {
        // The input is copied afresh because process is handed these writable buffers; otherwise a
        // block would start from what the last call left there. The copy is part of the measured
        // time.
        std::copy_n (srcL.begin() + (long) offset, blockFrames, l.begin());
        std::copy_n (srcR.begin() + (long) offset, blockFrames, r.begin());
        p->process (l.data(), r.data(), blockFrames);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        // The modulus is 47872, exactly 374 blocks, so offset runs 0, 128, up to 47744 and then
        // returns to 0. A copy therefore never reads past the source.
        offset = (offset + blockFrames) % (srcL.size() - blockFrames);
    }
    // Items are frames, so the reported items per second divided by 48000 gives the real-time
    // factor.
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (BM_MasterBus_StereoBlock128_AllSections);

/** The engine's use: one channel, right null (the right path still runs). */
static void BM_MasterBus_MonoBlock128_AllSections (benchmark::State& state)
{
    auto p = everySectionOn();
    std::vector<float> srcL (48000), srcR (48000), l (blockFrames);
    long phase = 0;
    // The right source is filled only because fillProgramme writes both channels; the loop reads
    // the left one.
    fillProgramme (srcL, srcR, phase);
    size_t offset = 0;
    for (auto _ : state)
    {
        std::copy_n (srcL.begin() + (long) offset, blockFrames, l.begin());
        p->process (l.data(), nullptr, blockFrames);
        benchmark::DoNotOptimize (l.data());
        offset = (offset + blockFrames) % (srcL.size() - blockFrames);
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (BM_MasterBus_MonoBlock128_AllSections);

/** Readers on the view side: one snapshot and both histories in full. */
static void BM_MasterBus_ViewRead (benchmark::State& state)
{
    auto p = everySectionOn();
    // Each buffer holds the 4096 values asked for below; a larger request needs larger buffers.
    std::vector<float> scope (4096), l (4096), r (4096);
    for (auto _ : state)
    {
        auto s = p->meterSnapshot();
        benchmark::DoNotOptimize (s);
        benchmark::DoNotOptimize (p->readScopeHistory (scope.data(), 4096));
        benchmark::DoNotOptimize (p->readStereoHistory (l.data(), r.data(), 4096));
    }
}
BENCHMARK (BM_MasterBus_ViewRead);
BENCHMARK_MAIN();
