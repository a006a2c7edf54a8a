// bench-libs: zem::ui
// Typed-value reading and the paint and layout of the kit's busiest widgets.
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/ValueEntry.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using zem::ui::ValueEntry;

/** JUCE and the fonts, once for the whole run. */
void ensureJuce()
{
    static const bool fonts = [] {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        return true;
    }();
    (void) fonts;
}

juce::String cutoffText (double hz)
{
    return hz >= 1000.0 ? juce::String (hz / 1000.0, 1) + " kHz" : juce::String (juce::roundToInt (hz)) + " Hz";
}
} // namespace

// A proportional display: exact-match candidates, five probes, one reading.
static void BM_ValueEntry_ParseValue_Proportional (benchmark::State& state)
{
    const ValueEntry::Range range { 20.0, 20000.0, 0.0, 2000.0, cutoffText };
    for (auto _ : state)
        benchmark::DoNotOptimize (ValueEntry::parseValue ("1.5 kHz", range));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ValueEntry_ParseValue_Proportional);

// A curved display: the reading is inverted by two 48-step bisections.
static void BM_ValueEntry_ParseValue_Curved (benchmark::State& state)
{
    const ValueEntry::Range range { 0.0, 1.0, 0.0, 0.5, [] (double x) { return juce::String (x * x * 100.0, 2); } };
    for (auto _ : state)
        benchmark::DoNotOptimize (ValueEntry::parseValue ("25", range));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ValueEntry_ParseValue_Curved);

// A stepped list (512 step texts compared before any number is read).
static void BM_ValueEntry_ParseValue_512Steps (benchmark::State& state)
{
    const ValueEntry::Range range { 0.0, 512.0, 1.0, 0.0, [] (double x) { return "Step " + juce::String (juce::roundToInt (x)); } };
    for (auto _ : state)
        benchmark::DoNotOptimize (ValueEntry::parseValue ("step 511", range));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ValueEntry_ParseValue_512Steps);

static void BM_RingKnob_Paint (benchmark::State& state)
{
    ensureJuce();
    zem::ui::RingKnob knob ("Cutoff");
    knob.setSize (72, 92);
    knob.setRange (20.0, 20000.0, 0.0, true);
    knob.setValueFormatter (zem::ui::frequencyText);
    knob.setValue (2000.0, false);
    juce::Image image (juce::Image::ARGB, 72, 92, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        knob.paint (g);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_RingKnob_Paint);

static void BM_SegmentedControl_Layout (benchmark::State& state)
{
    ensureJuce();
    zem::ui::SegmentedControl control ({ "Low Pass", "High Pass", "Band Pass", "Notch", "Peak" }, 0);
    control.setSize (400, 30);
    for (auto _ : state)
        control.layoutSegments();
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_SegmentedControl_Layout);

ZEM_JUCE_BENCHMARK_MAIN();
