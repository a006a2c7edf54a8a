// bench-libs: zem::cards
// The pictures of the stutter graph, the filter card and the distortion card: a
// paint of each, and the distortion card's stage run when its controls move.
#include "cards/DistortionCard.h"
#include "cards/FilterCard.h"
#include "cards/StutterGraph.h"
#include "ui/Fonts.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void ensureJuce()
{
    static const bool fonts = [] {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        return true;
    }();
    (void) fonts;
}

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

// Default shape at a sixteenth: 32 bars, pitch labels placed.
static void BM_StutterGraph_Paint (benchmark::State& state)
{
    ensureJuce();
    zem::ui::StutterGraph graph;
    zem::dsp::stutter::Settings s;
    s.pitch = 1.5f;
    s.decay = 0.3f;
    s.reverse = 1;
    graph.setSettings (s);
    graph.setDivision (7);
    paintLoop (state, graph);
}
BENCHMARK (BM_StutterGraph_Paint);

// 202 response evaluations, curve, handle and chips.
static void BM_FilterCard_Paint (benchmark::State& state)
{
    ensureJuce();
    zem::ui::FilterCard card;
    paintLoop (state, card);
}
BENCHMARK (BM_FilterCard_Paint);

// A repaint that reuses the stored picture.
static void BM_DistortionCard_PaintCached (benchmark::State& state)
{
    ensureJuce();
    zem::ui::DistortionCard card;
    paintLoop (state, card);
}
BENCHMARK (BM_DistortionCard_PaintCached);

// The 9011-sample stage run behind a new picture (the drive knob moved).
static void BM_DistortionCard_Render (benchmark::State& state)
{
    ensureJuce();
    zem::ui::DistortionCard card;
    card.setStyle (static_cast<int> (state.range (0)), juce::dontSendNotification);
    bool flip = false;
    for (auto _ : state)
    {
        card.driveKnob.setValue ((flip = ! flip) ? 2.0 : 2.05, false);
        card.render();
        benchmark::DoNotOptimize (card.shapedSamples().data());
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_DistortionCard_Render)->DenseRange (0, 4);
ZEM_JUCE_BENCHMARK_MAIN();
