// bench-libs: zem::cards
// One impulse-response analysis of the reverb card (render at 24 kHz, 240 column
// energies, 84 FFTs of 2048 points), as its worker or a synchronous paint runs it;
// and one paint of each reverb view from a current analysis.
#include "cards/ReverbCard.h"
#include "ui/Fonts.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using zem::ui::ReverbCard;

void analysis (benchmark::State& state, ReverbCard::Params params, float seconds)
{
    auto reverb = zem::dsp::PlateReverb::create();
    reverb->prepare (ReverbCard::analysisRate);
    for (auto _ : state)
    {
        auto a = ReverbCard::analyse (*reverb, params, seconds);
        benchmark::DoNotOptimize (a.spectra.data());
    }
    state.SetItemsProcessed (state.iterations());
}

// Shortest: decay 0.3 s over 1.5 s (38,048 samples rendered per side).
void BM_ReverbAnalysis_Shortest (benchmark::State& state) { analysis (state, { 60.0, 0.3, 0.0, 7000.0, 120.0 }, 1.5f); }
// The card's defaults: decay 2.5 s, pre-delay 20 ms, over 3.145 s (92,528 samples).
void BM_ReverbAnalysis_Default (benchmark::State& state) { analysis (state, { 60.0, 2.5, 20.0, 7000.0, 120.0 }, 3.145f); }
// Longest: decay 20 s, pre-delay 250 ms, over 14 s (2048 + 480,000 samples).
void BM_ReverbAnalysis_Longest (benchmark::State& state) { analysis (state, { 100.0, 20.0, 250.0, 20000.0, 20.0 }, 14.0f); }

void ensureJuce()
{
    static const bool fonts = [] {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        return true;
    }();
    (void) fonts;
}

/** The whole card's own paint (panel, frame, one view) at 820 x 336, analysis already current. */
void paintView (benchmark::State& state, int view)
{
    ensureJuce();
    ReverbCard card;
    card.viewSelector.setSelectedIndex (view, false);
    card.preDelayKnob.setValue (60.0, false);
    card.analyseNow();
    juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        card.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
    state.SetItemsProcessed (state.iterations());
}

void BM_ReverbCard_PaintWaterfall (benchmark::State& state) { paintView (state, 0); }
void BM_ReverbCard_PaintBloom (benchmark::State& state) { paintView (state, 1); }
void BM_ReverbCard_PaintRoom (benchmark::State& state) { paintView (state, 2); }
} // namespace

BENCHMARK (BM_ReverbCard_PaintWaterfall)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbCard_PaintBloom)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbCard_PaintRoom)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbAnalysis_Shortest)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbAnalysis_Default)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbAnalysis_Longest)->Unit (benchmark::kMillisecond);
ZEM_JUCE_BENCHMARK_MAIN();
