// bench-libs: zem::library
#include "library/AudioFileMono.h"
#include "library/SampleDrawing.h"
#include "library/SampleInspector.h"
#include "library/SampleThumbnails.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// A repeatable test signal, the same on every run. At 48 kHz the step of 0.031 radians a sample is
// a tone of about 237 Hz, and the level falls by a factor of e every 96000 samples, or 2 s. It
// starts near a peak of 0.8 and is down to about 0.005 after ten seconds, so a drawn wave has both
// tall and almost flat columns.
std::vector<float> decayingTone (int frames)
{
    std::vector<float> mono ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        mono[(size_t) i] = 0.8f * (float) (std::sin (i * 0.031) * std::exp (-i / 96000.0));
    return mono;
}

std::shared_ptr<zem::ui::SampleWave> tenSecondWave()
{
    const auto mono = decayingTone (480000);
    return zem::ui::SampleWave::fromMono (mono.data(), (int) mono.size(), 48000.0);
}

void setUpInspector (zem::ui::SampleInspector& inspector)
{
    // The same size as the images the two inspector benchmarks paint into, so the whole component
    // lands in the picture. Change them together.
    inspector.setSize (600, 260);
    inspector.setWave (tenSecondWave());
    inspector.setParams ({ 48000, 400000, -3.0f, 50.0, 400.0, false, 1 });
}

} // namespace

// A repaint with both wave pictures cached, as while a handle is dragged.
static void BM_SampleInspector_PaintCached (benchmark::State& state)
{
    zem::ui::SampleInspector inspector;
    setUpInspector (inspector);
    juce::Image image (juce::Image::ARGB, 600, 260, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // Unlike a bare paint call, this also draws the child components. The inspector is left
        // untouched between passes, so nothing here asks for new wave pictures.
        inspector.paintEntireComponent (g, false);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_SampleInspector_PaintCached)->Unit (benchmark::kMicrosecond);

// A repaint after every zoom step: the wave picture is rebuilt each time.
static void BM_SampleInspector_PaintAfterZoom (benchmark::State& state)
{
    zem::ui::SampleInspector inspector;
    setUpInspector (inspector);
    juce::Image image (juce::Image::ARGB, 600, 260, true);
    bool wide = false;
    for (auto _ : state)
    {
        wide = ! wide;
        // Switches between the whole wave and its first half, so no pass asks for the range of the
        // pass before it and a picture kept for one range cannot serve the next. The zoom call is
        // timed along with the repaint.
        inspector.setZoomView (0.0, wide ? 480000.0 : 240000.0);
        juce::Graphics g (image);
        inspector.paintEntireComponent (g, false);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_SampleInspector_PaintAfterZoom)->Unit (benchmark::kMicrosecond);

// Ten seconds drawn into 596 columns.
static void BM_DrawWaveColumns_TenSeconds (benchmark::State& state)
{
    const auto wave = tenSecondWave();
    juce::Image image (juce::Image::ARGB, 600, 200, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // About 805 samples fall to each column (480000 / 596). The area leaves 2 pixels free on
        // either side of the 600-pixel image, and the function maps 0 to 1 onto 0.15 to 1.
        zem::ui::drawWaveColumns (g, *wave, 0.0, 480000.0, { 2.0f, 0.0f, 596.0f, 200.0f }, juce::Colours::white,
                                  [] (float t) { return 0.15f + 0.85f * t; });
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_DrawWaveColumns_TenSeconds)->Unit (benchmark::kMicrosecond);

// The worker's condensing step for its longest input: 60 s at 48 kHz.
static void BM_Thumb_FromSixtySeconds (benchmark::State& state)
{
    // 2,880,000 samples, made once outside the timed loop. Items here are whole thumbnails, not
    // samples.
    const auto samples = decayingTone (60 * 48000);
    for (auto _ : state)
        benchmark::DoNotOptimize (zem::ui::Thumb::fromSamples (samples, 48000.0));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_Thumb_FromSixtySeconds)->Unit (benchmark::kMicrosecond);

// Decoding 10 s of 24-bit stereo from the file cache, read in chunks.
static void BM_ReadAudioFileMono_TenSecondsStereo (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zem_bench_ten_seconds.wav");
    {
        const auto mono = decayingTone (480000);
        juce::AudioBuffer<float> buffer (2, 480000);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, mono.data(), 480000);
        // A JUCE output stream opens an existing file at its end, so a file left by an earlier run
        // has to go first or the new one would be appended to it.
        file.deleteFile();
        auto* stream = new juce::FileOutputStream (file);
        // The writer owns the stream once it is created. Both end with this scope, which completes
        // the WAV header and closes the file before the first read below.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 480000);
    }
    std::vector<float> samples;
    double rate = 0.0;
    for (auto _ : state)
        benchmark::DoNotOptimize (zem::ui::readAudioFileMono (file, samples, rate, 30.0));
    state.SetItemsProcessed (state.iterations());
    // Removed only after the last pass, since every pass reads the same file.
    file.deleteFile();
}
BENCHMARK (BM_ReadAudioFileMono_TenSecondsStereo)->Unit (benchmark::kMillisecond);

ZEM_JUCE_BENCHMARK_MAIN();
