// bench-libs: zem::plugin
//
// The plug-in's processBlock as a host calls it: the host's transport playing
// at 120 BPM (48 kHz), every step evaluated inside the block, its hits
// triggered at their offsets and written as MIDI notes with their note-offs,
// the hits reported to the view queues (drained here as the view's timer
// would), then the engine's render with every effect on: each pad's filter
// and drive, both sends, the delay and reverb, the master filter, drive and
// master-bus processor.
//
// Default: the plug-in's start-up rhythm ("doubles" rings, the centre lane on
// pad 0). Dense: every ring on all 16 pads and inverted, the centre at four
// hits a step, every voice on all ten extra MIDI channels, a held stutter.
// Reports the mean and worst block and the share of one core that real time
// at that block size takes (the real-time factor is its inverse).

#include "engine/DrumEngine.h"
#include "engine/RingSequencer.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

using namespace zem::tovens;

namespace
{
constexpr double rate = 48000.0;

class PlayHead final : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        return info;
    }
};

std::vector<float> noise (int frames, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> level (-0.3f, 0.3f);
    std::vector<float> v (static_cast<std::size_t> (frames));
    for (auto& x : v)
        x = level (random) * std::exp (-6.0f * static_cast<float> (&x - v.data()) / static_cast<float> (frames));
    return v;
}

void everyEffectOn (DrumEngine& engine)
{
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
    {
        engine.setPadSample (pad, noise (24000, static_cast<unsigned> (pad)), 48000.0f);
        engine.setPadFilterType (pad, static_cast<std::uint8_t> (pad % 3));
        engine.setPadFilterStyle (pad, static_cast<std::uint8_t> (pad % 4));
        engine.setPadFilterCutoff (pad, 400.0f + 300.0f * static_cast<float> (pad));
        engine.setPadFilterOn (pad, true);
        engine.setPadDriveStyle (pad, static_cast<std::uint8_t> (pad % 5));
        engine.setPadDrive (pad, 1.5f);
        engine.setPadDriveOn (pad, true);
        engine.setPadSend (pad, 0, 1.0f);
        engine.setPadSend (pad, 1, 1.0f);
    }
    engine.setReverb ({});
    engine.setDelay ({});
    engine.setMasterFilterOn (true);
    engine.setMasterDriveOn (true);
    MasterBusSettings bus;
    bus.on = true;
    bus.bassMono = true;
    bus.multiband = true;
    bus.glueOn = true;
    bus.saturationOn = true;
    bus.autoGain = true;
    engine.setMasterBus (bus);
}

void runProcess (benchmark::State& state, bool dense)
{
    const auto blockSize = static_cast<int> (state.range (0));
    ZemTovensAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    if (processor.getEngine() == nullptr)
    {
        state.SkipWithError ("no engine");
        return;
    }
    everyEffectOn (*processor.getEngine());
    if (dense)
    {
        const std::lock_guard lock (processor.liveModelMutex());
        auto& m = processor.getLiveModel();
        for (auto& r : m.rings)
        {
            r.pads = 0xFFFF;
            r.padInverts = 0xFFFF;
            r.sends = 0xFFC0;
        }
        m.centre.rate = RingSequencer::centreRateCount - 1;
        m.centre.sends = 0xFFC0;
        m.heldStutterDivision = 3;
    }
    processor.publishSettings();
    PlayHead head;
    processor.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::array<HostPadHit, 64> padHits {};
    std::array<std::int32_t, 64> ringHits {};
    const auto block = [&]
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        head.ppq += blockSize / rate * 2.0;
    };
    for (int i = 0; i < 200; ++i) // warm-up: buffers grown, voices sounding
        block();

    double worstNs = 0.0, totalNs = 0.0;
    std::int64_t blocks = 0, events = 0;
    std::vector<float> times, stepTimes;
    times.reserve (1 << 20);
    stepTimes.reserve (1 << 16);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        block();
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        worstNs = std::max (worstNs, ns);
        totalNs += ns;
        if (times.size() < times.capacity())
            times.push_back (static_cast<float> (ns));
        ++blocks;
        const auto blockEvents = midi.getNumEvents();
        events += blockEvents;
        if (blockEvents > 0 && stepTimes.size() < stepTimes.capacity())
            stepTimes.push_back (static_cast<float> (ns));
        // The view's timer, about every 16 ms.
        if (blocks % std::max (1, static_cast<int> (rate / 60.0 / blockSize)) == 0)
        {
            while (processor.drainPadHits (padHits.data(), 64) > 0) {}
            while (processor.drainRingHits (ringHits.data(), 64) > 0) {}
        }
    }
    const auto meanNs = totalNs / static_cast<double> (std::max<std::int64_t> (blocks, 1));
    const auto blockNs = 1.0e9 * blockSize / rate;
    state.counters["ns_per_block"] = meanNs;
    state.counters["worst_block_ns"] = worstNs;
    state.counters["core_pct"] = 100.0 * meanNs / blockNs;
    state.counters["realtime_x"] = blockNs / meanNs;
    state.counters["worst_block_pct"] = 100.0 * worstNs / blockNs;
    state.counters["midi_per_block"] = static_cast<double> (events) / static_cast<double> (std::max<std::int64_t> (blocks, 1));
    if (! times.empty())
    {
        const auto at = times.begin() + static_cast<std::ptrdiff_t> (times.size() * 999 / 1000);
        std::nth_element (times.begin(), at, times.end());
        state.counters["p999_block_pct"] = 100.0 * static_cast<double> (*at) / blockNs;
    }
    // The blocks that carried notes, at their median: what a step costs,
    // apart from preemption on a busy machine.
    if (! stepTimes.empty())
    {
        const auto mid = stepTimes.begin() + static_cast<std::ptrdiff_t> (stepTimes.size() / 2);
        std::nth_element (stepTimes.begin(), mid, stepTimes.end());
        state.counters["note_block_median_pct"] = 100.0 * static_cast<double> (*mid) / blockNs;
    }
    processor.setPlayHead (nullptr);
}

/** Only the densest blocks: each starts on the next step (68 pads on 12
    channels), so it also ends the previous step's 816 notes at once. */
void BM_PluginProcess_DenseStepBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    ZemTovensAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    if (processor.getEngine() == nullptr)
    {
        state.SkipWithError ("no engine");
        return;
    }
    everyEffectOn (*processor.getEngine());
    {
        const std::lock_guard lock (processor.liveModelMutex());
        auto& m = processor.getLiveModel();
        for (auto& r : m.rings)
        {
            r.pads = 0xFFFF;
            r.padInverts = 0xFFFF;
            r.sends = 0xFFC0;
        }
        m.centre.rate = RingSequencer::centreRateCount - 1;
        m.centre.sends = 0xFFC0;
    }
    processor.publishSettings();
    PlayHead head;
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::array<HostPadHit, 64> padHits {};
    std::array<std::int32_t, 64> ringHits {};
    std::int64_t step = 0, events = 0;
    std::vector<double> times;
    times.reserve (1 << 16);
    for (auto _ : state)
    {
        head.ppq = 0.25 * static_cast<double> (step++);
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        if (times.size() < times.capacity())
            times.push_back (ns);
        events += midi.getNumEvents();
        state.PauseTiming();
        while (processor.drainPadHits (padHits.data(), 64) > 0) {}
        while (processor.drainRingHits (ringHits.data(), 64) > 0) {}
        state.ResumeTiming();
    }
    const auto blockNs = 1.0e9 * blockSize / rate;
    if (! times.empty())
    {
        const auto mid = times.begin() + static_cast<std::ptrdiff_t> (times.size() / 2);
        std::nth_element (times.begin(), mid, times.end());
        state.counters["median_block_ns"] = *mid;
        state.counters["median_block_pct"] = 100.0 * *mid / blockNs;
    }
    state.counters["midi_per_block"] = static_cast<double> (events) / static_cast<double> (std::max<std::int64_t> (step, 1));
    processor.setPlayHead (nullptr);
}

void BM_PluginProcess_Default (benchmark::State& state) { runProcess (state, false); }
void BM_PluginProcess_Dense (benchmark::State& state) { runProcess (state, true); }
} // namespace

BENCHMARK (BM_PluginProcess_Default)->Arg (64)->Arg (128);
BENCHMARK (BM_PluginProcess_Dense)->Arg (64)->Arg (128);
BENCHMARK (BM_PluginProcess_DenseStepBlock)->Arg (64)->Arg (128);

ZEM_JUCE_BENCHMARK_MAIN();
