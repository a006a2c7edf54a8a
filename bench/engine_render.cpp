// bench-libs: zem::engine
//
// The engine's block render with 32 sounding voices at 48 kHz: half looped
// (forward and ping-pong), half one-shot, all pitched off the sample rate so
// every read interpolates. Reports the time per block, the worst block seen
// and the share of one core that real-time rendering at that block size takes.
//
// FullChain runs the same voices through everything: each pad's filter and
// drive, both sends at 1 (send B pre-fader), the stutter held, the digital
// delay and the reverb, the master filter and drive and every section of the
// master-bus processor.
//
// AtRest is the engine with its device open and nothing playing: the
// start-up effects on, no voice.
//
// FullChainCounted is FullChain for callgrind: a fixed 100 blocks after a
// set number unmeasured, each through a function of its own to count
// (valgrind --tool=callgrind --toggle-collect='*countedBlock*').

#include "engine/DrumEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace zem::tovens;

namespace
{
    constexpr float engineRate = 48000.0f;
    constexpr int voicesPerPad = 2;

    std::vector<float> noise (int frames, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> level (-0.05f, 0.05f);
        std::vector<float> v (static_cast<std::size_t> (frames));
        for (auto& x : v)
            x = level (random);
        return v;
    }

    std::unique_ptr<DrumEngine> makeEngine()
    {
        auto engine = std::make_unique<DrumEngine>();
        engine->prepare (engineRate);
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        {
            const bool looped = pad < 8;
            // One-shots are long enough to play through many blocks; loops short.
            engine->setPadSample (pad, noise (looped ? 22050 : 44100 * 8, static_cast<unsigned> (pad)), 44100.0f);
            engine->setPadPlayback (pad, false, looped ? static_cast<std::uint8_t> (1 + pad % 2) : 0);
            engine->setPadTune (pad, -7.0f + 0.93f * static_cast<float> (pad));
            engine->setPadPolyphony (pad, voicesPerPad);
        }
        engine->beginBlock();
        return engine;
    }

    /** Keeps every pad at two voices; a one-shot that ended starts again. */
    void refillVoices (EngineCore& core)
    {
        if (core.activeVoiceCount() == EngineCore::voiceCount)
            return;
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
            while (core.padVoiceCount (pad) < voicesPerPad)
                core.triggerPad (pad, 0.5f, 0, false, 0.0f);
    }

    void switchFullChainOn (DrumEngine& engine)
    {
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        {
            engine.setPadFilterType (pad, static_cast<std::uint8_t> (pad % 3));
            engine.setPadFilterStyle (pad, static_cast<std::uint8_t> (pad % 4));
            engine.setPadFilterCutoff (pad, 400.0f + 300.0f * static_cast<float> (pad));
            engine.setPadFilterOn (pad, true);
            engine.setPadDriveStyle (pad, static_cast<std::uint8_t> (pad % 5));
            engine.setPadDrive (pad, 1.5f);
            engine.setPadDriveOn (pad, true);
            engine.setPadFilterFirst (pad, pad % 2 == 0);
            engine.setPadSend (pad, 0, 1.0f);
            engine.setPadSend (pad, 1, 1.0f);
        }
        engine.setSendPreFader (1, true);
        engine.setReverb ({});
        engine.setDelay ({});
        engine.setMasterFilterType (0);
        engine.setMasterFilterCutoff (6000.0f);
        engine.setMasterFilterOn (true);
        engine.setMasterDrive (1.2f);
        engine.setMasterDriveOn (true);
        MasterBusSettings bus;
        bus.on = true;
        bus.bassMono = true;
        bus.multiband = true;
        bus.glueOn = true;
        bus.saturationOn = true;
        bus.saturationModel = 2;
        bus.autoGain = true;
        engine.setMasterBus (bus);
        zem::dsp::stutter::Settings shape;
        shape.pitch = 2.0f;
        shape.filter = -0.4f;
        shape.reverse = 1;
        engine.postStutterSettings (shape);
        engine.beginBlock();
        // Held until stopped: the stutter runs over all three buses throughout.
        engine.core.startStutter (0.125f, 0, 0.0f, 0.5f);
    }

    /** The engine with two voices a pad, staggered so they do not all sit at the same spot. */
    std::unique_ptr<DrumEngine> makeStaggeredEngine (bool fullChain)
    {
        auto engine = makeEngine();
        if (fullChain)
            switchFullChainOn (*engine);
        std::vector<float> scratch (2048);
        float* scratchChannels[] = { scratch.data() };
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        {
            engine->core.triggerPad (pad, 0.5f, 0, false, 0.0f);
            engine->process (scratchChannels, 1, 97 * (pad % 8 + 1));
            engine->core.triggerPad (pad, 0.5f, 0, false, 0.0f);
        }
        return engine;
    }

    void runRender (benchmark::State& state, bool fullChain)
    {
        const int blockSize = static_cast<int> (state.range (0));
        auto engine = makeStaggeredEngine (fullChain);
        std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left);
        float* channels[] = { left.data(), right.data() };

        double worstNs = 0.0;
        double totalNs = 0.0;
        std::int64_t blocks = 0;
        std::vector<float> times;
        times.reserve (1 << 20);
        int voicesOk = 0;
        for (auto _ : state)
        {
            refillVoices (engine->core);
            const auto start = std::chrono::steady_clock::now();
            engine->process (channels, 2, blockSize);
            const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
            worstNs = std::max (worstNs, ns);
            totalNs += ns;
            if (times.size() < times.capacity())
                times.push_back (static_cast<float> (ns));
            ++blocks;
            voicesOk += engine->core.activeVoiceCount() == EngineCore::voiceCount ? 1 : 0;
        }

        const double meanNs = totalNs / static_cast<double> (std::max<std::int64_t> (blocks, 1));
        const double blockNs = 1.0e9 * blockSize / engineRate;
        state.counters["ns_per_block"] = meanNs;
        state.counters["worst_block_ns"] = worstNs;
        state.counters["core_pct"] = 100.0 * meanNs / blockNs;
        state.counters["ns_per_voice_frame"] = meanNs / (EngineCore::voiceCount * blockSize);
        state.counters["full_blocks_pct"] = 100.0 * voicesOk / static_cast<double> (std::max<std::int64_t> (blocks, 1));
        state.counters["worst_block_pct"] = 100.0 * worstNs / blockNs;
        // The worst block but for one in a thousand: what the render itself
        // costs at its peak, apart from the rare preemption on a busy machine.
        if (! times.empty())
        {
            const auto at = times.begin() + static_cast<std::ptrdiff_t> (times.size() * 999 / 1000);
            std::nth_element (times.begin(), at, times.end());
            state.counters["p999_block_pct"] = 100.0 * static_cast<double> (*at) / blockNs;
        }
        state.SetItemsProcessed (state.iterations() * blockSize * EngineCore::voiceCount);
        if (fullChain && ! engine->core.stutterState().isBusy())
            state.SkipWithError ("the stutter stopped");
    }

    /** The engine as a host holds it at rest with its device open: the
        start-up effects (reverb and digital delay on, nothing sent; the master
        bus with three bands, tape saturation and auto gain), no voice. */
    void BM_EngineRender_AtRest (benchmark::State& state)
    {
        const int blockSize = static_cast<int> (state.range (0));
        auto engine = makeEngine();
        MasterBusSettings bus;
        bus.on = true;
        bus.multiband = true;
        bus.saturationOn = true;
        bus.saturationModel = 1;
        bus.autoGain = true;
        engine->setMasterBus (bus);
        engine->beginBlock();
        std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left);
        float* channels[] = { left.data(), right.data() };
        for (int i = 0; i < 48000 / blockSize; ++i)
            engine->process (channels, 2, blockSize);

        double totalNs = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            engine->process (channels, 2, blockSize);
            totalNs += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
        }
        const double meanNs = totalNs / static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
        state.counters["ns_per_block"] = meanNs;
        state.counters["core_pct"] = 100.0 * meanNs / (1.0e9 * blockSize / engineRate);
    }

    /** One FullChain block, apart so that callgrind can count it alone:
        --toggle-collect='*countedBlock*'. */
    __attribute__ ((noinline)) void countedBlock (DrumEngine& engine, float* const* channels, int frames)
    {
        engine.process (channels, 2, frames);
        benchmark::ClobberMemory();
    }

    /** FullChain for counting instructions: range(1) blocks unmeasured first
        (0: the first blocks, in which the reverb's size still glides from its
        default, as in every timed FullChain run's first second; 1500: 4 s on,
        everything settled), then a fixed 100 blocks of range(0) frames, so
        that counts per block compare across builds (the timed benchmark's
        blocks split over its runs as the timing falls). */
    void BM_EngineRender_FullChainCounted (benchmark::State& state)
    {
        const int blockSize = static_cast<int> (state.range (0));
        auto engine = makeStaggeredEngine (true);
        std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left);
        float* channels[] = { left.data(), right.data() };
        for (std::int64_t i = 0; i < state.range (1); ++i)
        {
            refillVoices (engine->core);
            engine->process (channels, 2, blockSize);
        }
        for (auto _ : state)
        {
            refillVoices (engine->core);
            countedBlock (*engine, channels, blockSize);
        }
    }

    void BM_EngineRender_32Voices (benchmark::State& state) { runRender (state, false); }
    void BM_EngineRender_FullChain (benchmark::State& state) { runRender (state, true); }
}

BENCHMARK (BM_EngineRender_32Voices)->Arg (64)->Arg (128)->Arg (256)->Arg (512);
BENCHMARK (BM_EngineRender_FullChain)->Arg (64)->Arg (128)->Arg (256);
BENCHMARK (BM_EngineRender_AtRest)->Arg (256);
BENCHMARK (BM_EngineRender_FullChainCounted)->Args ({ 128, 0 })->Args ({ 128, 1500 })->Iterations (100);

BENCHMARK_MAIN();
