// bench-libs: zem::documents
// Parse and write throughput of the program's own JSON text for a typical
// document (one rhythm document, about 3 KB, as every undo step and plug-in
// state carries) and a large one (about a megabyte of nested objects, arrays,
// strings and numbers), plus the rhythm document's own text functions.
#include "documents/FxChainSettings.h"
#include "documents/JsonValue.h"
#include "documents/RhythmDocument.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zem::tovens;

namespace
{
RingModel typicalModel()
{
    RingModel m;
    m.applyPreset (rings::doublesPreset());
    m.bpm = 123.5;
    m.swing = 0.58;
    m.stutter.mix = 0.75f;
    for (int i = 0; i < 4; ++i)
        m.rings[static_cast<size_t> (i)].pads = 1u << i;
    return m;
}

std::string typicalText() { return rhythmToText (typicalModel()); }

/** About 1 MB: 250 entries, each a rhythm document, an FX chain and a sample
    list, below the parser's cap on the number of values. */
std::string largeText()
{
    const auto rhythm = writeRhythm (typicalModel());
    const auto fx = writeFxChain (FxChainSettings {});
    JsonValue::Items entries;
    for (int i = 0; i < 250; ++i)
    {
        JsonValue::Items samples;
        for (int s = 0; s < 16; ++s)
            samples.emplace_back ("Kits/Entry " + std::to_string (i) + "/pad\t" + std::to_string (s) + " \xC3\xA9.wav");
        JsonValue::Members m;
        m["fx"] = fx;
        m["model"] = rhythm;
        m["name"] = JsonValue ("entry " + std::to_string (i));
        m["samples"] = JsonValue (std::move (samples));
        m["weight"] = JsonValue (i / 7.0);
        entries.emplace_back (std::move (m));
    }
    return JsonValue (std::move (entries)).toText();
}

void parseBench (benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        auto v = JsonValue::parse (text);
        benchmark::DoNotOptimize (v);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (text.size()));
    state.counters["bytes"] = static_cast<double> (text.size());
}

void writeBench (benchmark::State& state, const std::string& text)
{
    const auto value = JsonValue::parse (text);
    for (auto _ : state)
    {
        auto out = value.toText();
        benchmark::DoNotOptimize (out);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (text.size()));
}
} // namespace

static void BM_Json_ParseTypical (benchmark::State& state) { parseBench (state, typicalText()); }
static void BM_Json_WriteTypical (benchmark::State& state) { writeBench (state, typicalText()); }
static void BM_Json_ParseLarge (benchmark::State& state) { parseBench (state, largeText()); }
static void BM_Json_WriteLarge (benchmark::State& state) { writeBench (state, largeText()); }

static void BM_Rhythm_ToText (benchmark::State& state)
{
    const auto model = typicalModel();
    size_t bytes = 0;
    for (auto _ : state)
    {
        auto text = rhythmToText (model);
        bytes = text.size();
        benchmark::DoNotOptimize (text);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * bytes));
}

static void BM_Rhythm_FromText (benchmark::State& state)
{
    const auto text = typicalText();
    RingModel model;
    for (auto _ : state)
    {
        auto result = rhythmFromText (model, text);
        benchmark::DoNotOptimize (result);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * text.size()));
}

BENCHMARK (BM_Json_ParseTypical);
BENCHMARK (BM_Json_WriteTypical);
BENCHMARK (BM_Json_ParseLarge)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Json_WriteLarge)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Rhythm_ToText);
BENCHMARK (BM_Rhythm_FromText);

BENCHMARK_MAIN();
