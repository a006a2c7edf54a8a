// bench-libs: zem::cards
// The "Main Out" cards: one spectrum analysis of the newest 4096 output samples,
// and a paint of each card with a live picture (what the 60 Hz view timer costs).
#include "cards/CompMultibandCard.h"
#include "cards/CompOutputCard.h"
#include "cards/CompSaturationCard.h"
#include "ui/Fonts.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace
{
// The function-local static runs its lambda on the first call only, so the fonts are registered
// once however many benchmarks run. Call this before constructing a card.
void ensureJuce()
{
    static const bool fonts = [] {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        return true;
    }();
    (void) fonts;
}

// Three sines of falling level, stepped in radians per sample: at 48 kHz 0.0072 is about 55 Hz,
// 0.115 about 879 Hz and 0.93 about 7.1 kHz. Their sum stays within 0.75.
std::vector<float> music (int count)
{
    std::vector<float> s ((size_t) count);
    for (int i = 0; i < count; ++i)
        s[(size_t) i] = 0.5f * std::sin ((float) i * 0.0072f) + 0.2f * std::sin ((float) i * 0.115f)
                      + 0.05f * std::sin ((float) i * 0.93f);
    return s;
}

// The image takes the component's current size, which the benchmarks here leave as the constructor
// set it. Calling paint directly draws the card itself without its child components, and each pass
// draws over the previous one.
template <typename C>
void paintLoop (benchmark::State& state, C& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        component.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
    state.SetItemsProcessed (state.iterations());
}
} // namespace

static void BM_CompMultibandCard_PushSpectrum (benchmark::State& state)
{
    ensureJuce();
    zem::ui::CompMultibandCard card;
    const auto samples = music (4096);
    for (auto _ : state)
    {
        card.pushSpectrum (samples.data(), (int) samples.size(), 48000.0);
        benchmark::DoNotOptimize (card.spectrum.data());
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_CompMultibandCard_PushSpectrum);

static void BM_CompMultibandCard_Paint (benchmark::State& state)
{
    ensureJuce();
    zem::ui::CompMultibandCard card;
    const auto samples = music (4096);
    // The analysis and the meter values are set once before the loop, so only painting is timed.
    card.pushSpectrum (samples.data(), (int) samples.size(), 48000.0);
    card.setBandMeter (0, 4.0f);
    card.setBandMeter (1, 1.5f);
    paintLoop (state, card);
}
BENCHMARK (BM_CompMultibandCard_Paint);

static void BM_CompOutputCard_Paint (benchmark::State& state)
{
    ensureJuce();
    zem::ui::CompOutputCard card;
    // Both levels swing by 6 dB either side of their centres, about 3.8 cycles in 480 steps. Each
    // tick is given as 60 ms after the card's own last one, so the history builds up without real
    // waiting.
    for (int i = 0; i < 480; ++i)
    {
        card.setLevels (-18.0f + 6.0f * std::sin ((float) i * 0.05f), -15.0f + 6.0f * std::sin ((float) i * 0.05f), -1.0f);
        card.advance (card.lastTickMs + 60.0);
    }
    paintLoop (state, card);
}
BENCHMARK (BM_CompOutputCard_Paint);

static void BM_CompSaturationCard_Paint (benchmark::State& state)
{
    ensureJuce();
    zem::ui::CompSaturationCard card;
    // The benchmark argument picks the selector's entry, so each mode's picture is timed as a
    // separate run.
    card.modeSelector.setSelectedIndex ((int) state.range (0), false);
    card.setMeter (-4.0f);
    for (int i = 0; i < 40; ++i)
        card.advance (card.lastTickMs + 60.0);
    // The waveform goes in after the 40 ticks and is not pushed again, so every timed paint shows
    // the same samples.
    const auto samples = music (1024);
    card.pushWaveform (samples.data(), (int) samples.size());
    paintLoop (state, card);
}
BENCHMARK (BM_CompSaturationCard_Paint)->Arg (0)->Arg (1)->Arg (2);

ZEM_JUCE_BENCHMARK_MAIN();
