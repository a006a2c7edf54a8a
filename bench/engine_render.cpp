// bench-libs: zem::engine
//
// The engine's block render with 32 sounding voices at 48 kHz: half looped
// (forward and ping-pong), half one-shot, all pitched off the sample rate so
// every read interpolates. Reports the time per block, the worst block seen
// and the share of one core that real-time rendering at that block size takes.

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

    void BM_EngineRender_32Voices (benchmark::State& state)
    {
        const int blockSize = static_cast<int> (state.range (0));
        auto engine = makeEngine();
        std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left);
        float* channels[] = { left.data(), right.data() };

        // Stagger the voices so they do not all sit at the same spot.
        std::vector<float> scratch (2048);
        float* scratchChannels[] = { scratch.data() };
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        {
            engine->core.triggerPad (pad, 0.5f, 0, false, 0.0f);
            engine->process (scratchChannels, 1, 97 * (pad % 8 + 1));
            engine->core.triggerPad (pad, 0.5f, 0, false, 0.0f);
        }

        double worstNs = 0.0;
        double totalNs = 0.0;
        std::int64_t blocks = 0;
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
        state.SetItemsProcessed (state.iterations() * blockSize * EngineCore::voiceCount);
    }
}

BENCHMARK (BM_EngineRender_32Voices)->Arg (64)->Arg (128)->Arg (256)->Arg (512);

BENCHMARK_MAIN();
