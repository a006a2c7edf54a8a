// bench-libs: zem::documents
//
// Offline loop rendering as the export runs it: the "doubles" rings on eight
// pads of decaying noise hits, 120 BPM, 48 kHz, three repeats of the cycle
// and the tail. Reports the real-time factor (seconds of audio rendered per
// second of wall time): dry; with the effects a first start has on (the
// master-bus processor at its FX-chain defaults, the reverb and the delay on
// without a pad sending to them), as the stand-alone's --export-loop renders
// them; with every effect on (sends into the delay and the reverb, pad
// filters and drives, master filter and drive, the master-bus processor with
// all its sections); and the whole job with the 24-bit WAV and the MIDI file
// written.

#include "documents/FxChainSettings.h"
#include "documents/LoopExportDriver.h"
#include "documents/LoopRender.h"
#include "engine/DrumEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace zem::tovens;

namespace
{
    constexpr float engineRate = 48000.0f;

    std::vector<float> hit (int frames, float decayPerFrame, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> level (-0.6f, 0.6f);
        std::vector<float> v (static_cast<std::size_t> (frames));
        float envelope = 1.0f;
        for (auto& x : v)
        {
            x = level (random) * envelope;
            envelope *= decayPerFrame;
        }
        return v;
    }

    RingModel benchModel()
    {
        RingModel model;
        model.applyPreset (rings::doublesPreset());
        for (int r = 0; r < RingModel::ringCount; ++r)
            model.rings[static_cast<std::size_t> (r)].pads = 0b11u << (2 * r);
        model.centre.pad = 0;
        model.swing = 0.56;
        return model;
    }

    enum class Effects { none, defaults, all };

    std::unique_ptr<DrumEngine> liveEngine (Effects fx)
    {
        const bool effects = fx == Effects::all;
        auto engine = std::unique_ptr<DrumEngine> (new DrumEngine());
        engine->prepare (engineRate);
        for (int pad = 0; pad < 8; ++pad)
        {
            engine->setPadSample (pad, hit (12000 + 4000 * pad, 0.9996f - 0.00004f * static_cast<float> (pad),
                                            static_cast<unsigned> (pad)), engineRate);
            if (effects)
            {
                engine->setPadSend (pad, 0, 0.3f);
                engine->setPadSend (pad, 1, 0.4f);
                engine->setPadFilterOn (pad, true);
                engine->setPadFilterCutoff (pad, 2000.0f + 500.0f * static_cast<float> (pad));
                engine->setPadDriveOn (pad, true);
            }
        }
        if (effects)
        {
            engine->setMasterFilterOn (true);
            engine->setMasterFilterCutoff (6000.0f);
            engine->setMasterDriveOn (true);
            MasterBusSettings bus;
            bus.on = true;
            bus.bassMono = true;
            bus.multiband = true;
            bus.glueOn = true;
            bus.saturationOn = true;
            bus.saturationModel = 2;
            bus.autoGain = true;
            engine->setMasterBus (bus);
        }
        if (fx == Effects::defaults)
        {
            // What the main view starts with: its master section from the
            // FX-chain defaults (the processor on: three bands, tape
            // saturation, auto gain), the reverb and the digital delay on, and
            // no pad sending to them.
            auto bus = engine->busSettings();
            FxChainSettings().applyTo (bus);
            engine->setMasterSection (bus);
        }
        engine->beginBlock();
        return engine;
    }

    void renderLoopBench (benchmark::State& state, Effects fx)
    {
        const bool effects = fx != Effects::none;
        const auto model = benchModel();
        const auto live = liveEngine (fx);
        const auto length = exportLengthSteps (model, 0);
        const auto events = loop_export::collectPadEvents (model, length, 3);
        double audioSeconds = 0.0;
        std::int64_t tailBeats = 0;

        // The previous render's engine and channels go while the clock is
        // stopped: freeing them is not the render's time.
        std::unique_ptr<DrumEngine> engine;
        std::vector<std::vector<float>> channels;
        for (auto _ : state)
        {
            state.PauseTiming();
            engine.reset();
            channels.clear();
            engine = std::unique_ptr<DrumEngine> (new DrumEngine());
            engine->prepare (engineRate);
            engine->copyStateFrom (*live, effects);
            state.ResumeTiming();

            const auto result = loop_export::renderLoop (*engine, model, events, length, engineRate, channels, 3, true);
            benchmark::DoNotOptimize (channels.front().data());
            audioSeconds += static_cast<double> (result.totalSamples) / engineRate;
            tailBeats = result.tailBeats;
        }
        state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
        state.counters["loop_steps"] = static_cast<double> (length);
        state.counters["tail_beats"] = static_cast<double> (tailBeats);
    }

    void BM_LoopExport_RenderDry (benchmark::State& state) { renderLoopBench (state, Effects::none); }
    void BM_LoopExport_RenderDefaultFx (benchmark::State& state) { renderLoopBench (state, Effects::defaults); }
    void BM_LoopExport_RenderWithFx (benchmark::State& state) { renderLoopBench (state, Effects::all); }

    void BM_LoopExport_WholeJobDry (benchmark::State& state)
    {
        const auto model = benchModel();
        const auto live = liveEngine (Effects::none);
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("zem-bench-loop-export-" + juce::Uuid().toDashedString());
        folder.createDirectory();
        LoopExportOptions options;
        options.withFx = false;
        double audioSeconds = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto job = loop_export::prepareLoopExport (model, *live, folder.getChildFile ("take.wav"), options);
            state.ResumeTiming();
            const auto result = loop_export::runLoopExportJob (job);
            if (! result.ok)
                state.SkipWithError ("export failed");
            audioSeconds += static_cast<double> (folder.getChildFile ("take.wav").getSize() - 100) / (2 * 3 * engineRate);
        }
        folder.deleteRecursively();
        state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    }
} // namespace

BENCHMARK (BM_LoopExport_RenderDry)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LoopExport_RenderDefaultFx)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LoopExport_RenderWithFx)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LoopExport_WholeJobDry)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
