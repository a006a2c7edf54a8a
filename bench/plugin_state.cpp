// bench-libs: zem::plugin
//
// The plug-in's setStateInformation as a host calls it when a project opens:
// a chunk naming pad 3 10,000 times, alternating between two sounds of the
// pack (172 KB, the last line winning), restored into a processor that holds
// the pack's default kit. Each pad's sample is read once, so the time is the
// parse of the lines and one decode, not 10,000.

#include "documents/RhythmDocument.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace zem::tovens;

namespace
{
/** A pack of two sounds named by TOVENS_PACK_DIR while it lives. */
struct Pack
{
    juce::TemporaryFile dir { "zem-bench-pack" };

    Pack()
    {
        (void) dir.getFile().createDirectory();
        write ("808 Kick.wav", 0.4);
        write ("Trap Snare.wav", 0.25);
        ::setenv ("TOVENS_PACK_DIR", dir.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~Pack() { ::unsetenv ("TOVENS_PACK_DIR"); }

    void write (const char* name, double seconds) const
    {
        const auto file = dir.getFile().getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 1, 16, {}, 0));
        if (writer == nullptr)
            return;
        out.release();
        juce::AudioBuffer<float> buffer (1, static_cast<int> (seconds * 44100.0));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * static_cast<float> (i)));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
};

void BM_PluginState_RepeatedPadLines (benchmark::State& state)
{
    const Pack pack;
    ZemTovensAudioProcessor processor;
    std::string chunk = rhythmToText (processor.copyLiveModel()) + "\n==ZEM-SAMPLES==\n";
    for (int i = 0; i < 10000; ++i)
        chunk += i % 2 == 0 ? "3=808 Kick.wav\n" : "3=Trap Snare.wav\n";
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // A block between restores: the audio side lets go of the samples replaced, so they are freed.
        processor.processBlock (buffer, midi);
        // The pad holds the other sound before each restore, so the last line is read every time.
        const std::string before = rhythmToText (processor.copyLiveModel()) + "\n==ZEM-SAMPLES==\n3=808 Kick.wav\n";
        processor.setStateInformation (before.data(), static_cast<int> (before.size()));
        processor.setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
        benchmark::DoNotOptimize (processor.getPadPath (3));
    }
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations()) * static_cast<std::int64_t> (chunk.size()));
    state.SetItemsProcessed (static_cast<std::int64_t> (state.iterations()) * 10000);
}
} // namespace

BENCHMARK (BM_PluginState_RepeatedPadLines)->Unit (benchmark::kMillisecond);

ZEM_JUCE_BENCHMARK_MAIN();
