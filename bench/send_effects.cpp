// bench-libs: zem::dsp
// One 128-frame block of each send effect in its costliest mode, at 48 kHz.
#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/PlateReverb.h"
#include "dsp/StutterProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int blockFrames = 128;
constexpr float rate = 48000.0f;

/** Noise in, processed in place; refill() before every block, so the output never feeds back. */
struct StereoBlock
{
    std::vector<float> sourceLeft = std::vector<float> (blockFrames), sourceRight = std::vector<float> (blockFrames);
    std::vector<float> left = sourceLeft, right = sourceRight;

    StereoBlock()
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int i = 0; i < blockFrames; ++i)
        {
            sourceLeft[(size_t) i] = noise (rng);
            sourceRight[(size_t) i] = noise (rng);
        }
        refill();
    }

    void refill()
    {
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());
    }
};
} // namespace

// A time change every block keeps the 30 ms crossfade (two cubic reads per line) running.
static void BM_DigitalDelay_Block (benchmark::State& state)
{
    auto delay = std::make_unique<zem::dsp::DigitalDelay>();
    delay->setEnabled (true);
    delay->setFeedback (0.9f);
    delay->prepare (rate);
    StereoBlock io;
    int n = 0;
    for (auto _ : state)
    {
        io.refill();
        delay->setTime ((++n & 1) != 0 ? 0.3f : 0.45f);
        delay->process (io.left.data(), io.right.data(), blockFrames);
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (BM_DigitalDelay_Block);

// Full wobble and over-unity feedback: two modulated cubic reads and three tanh per frame.
static void BM_AnalogDelay_Block (benchmark::State& state)
{
    auto delay = std::make_unique<zem::dsp::AnalogDelay>();
    delay->setEnabled (true);
    delay->setWobble (1.0f);
    delay->setFeedback (1.1f);
    delay->setWarmth (1.0f);
    delay->prepare (rate);
    StereoBlock io;
    for (auto _ : state)
    {
        io.refill();
        delay->process (io.left.data(), io.right.data(), blockFrames);
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (BM_AnalogDelay_Block);

// The tank costs the same at any setting; a size glide keeps the slewed values moving.
static void BM_PlateReverb_Block (benchmark::State& state)
{
    auto reverb = zem::dsp::PlateReverb::create();
    reverb->setEnabled (true);
    reverb->setDecay (20.0f);
    reverb->prepare (rate);
    StereoBlock io;
    int n = 0;
    for (auto _ : state)
    {
        io.refill();
        if (++n % 2000 == 0)
            reverb->setSize (n % 4000 == 0 ? 0.2f : 1.0f);
        reverb->process (io.left.data(), io.right.data(), blockFrames);
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (BM_PlateReverb_Block);

// One second of impulse response at the reverb card's 24 kHz analysis rate.
static void BM_PlateReverb_RenderImpulse (benchmark::State& state)
{
    auto reverb = zem::dsp::PlateReverb::create();
    reverb->prepare (24000.0f);
    std::vector<float> left (24000), right (24000);
    for (auto _ : state)
    {
        reverb->renderImpulse (left.data(), right.data(), (int) left.size());
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * 24000);
}
BENCHMARK (BM_PlateReverb_RenderImpulse);

// Three channels (main mix and both sends) of pitched, reversed, filtered repeats,
// with a new slice every 32 blocks so the old-to-new crossfade runs too.
static void BM_StutterProcessor_Block (benchmark::State& state)
{
    std::vector<float> memory ((size_t) zem::dsp::StutterProcessor::memorySize);
    zem::dsp::StutterProcessor stutter (memory.data());
    stutter.prepare (rate);
    zem::dsp::stutter::Settings shape;
    shape.pitch = 7.0f;
    shape.reverse = 1;
    shape.filter = -0.8f;
    shape.gate = 0.9f;
    stutter.setSettings (shape);
    StereoBlock io;
    std::vector<float> third (io.left);
    float* channels[] = { io.left.data(), io.right.data(), third.data() };
    int n = 0;
    for (auto _ : state)
    {
        io.refill();
        std::copy (io.sourceLeft.begin(), io.sourceLeft.end(), third.begin());
        if (n++ % 32 == 0)
            stutter.start (1500, 0, 0, 24000);
        stutter.process (channels, 3, blockFrames);
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (BM_StutterProcessor_Block);

BENCHMARK_MAIN();
