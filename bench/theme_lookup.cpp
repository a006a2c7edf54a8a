// bench-libs: zem::theme
// Cost of one ThemeManager::colour call, the lookup every paint makes, beside
// an ordered map keyed by std::string with a transparent comparator.
#include "theme/ThemeManager.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using namespace zem::ui;

namespace
{
std::vector<std::string_view> lookupIds()
{
    // These are views, not copies: they point at the token table's text, which has to outlive the
    // list.
    std::vector<std::string_view> ids;
    for (const auto& t : designTokens())
        ids.push_back (t.id);
    // One id that is meant to miss, so each pass over the list also times the failed lookup.
    ids.push_back ("no.such.token");
    return ids;
}
} // namespace

static void BM_ThemeManager_Colour (benchmark::State& state)
{
    auto& tm = ThemeManager::instance();
    const auto ids = lookupIds();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (tm.colour (ids[i]));
        // Wraps by comparison, which keeps a division out of the timed loop.
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ThemeManager_Colour);

static void BM_OrderedMap_Colour (benchmark::State& state)
{
    // std::less<> lets find() take a string_view as it is; with the default comparator each lookup
    // would have to build a std::string first.
    std::map<std::string, juce::Colour, std::less<>> resolved;
    for (const auto& t : designTokens())
        resolved.emplace (std::string (t.id), ThemeManager::instance().colour (t.id));
    const auto ids = lookupIds();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = resolved.find (ids[i]);
        // A miss gives opaque black, so both outcomes yield a colour.
        benchmark::DoNotOptimize (it != resolved.end() ? it->second : juce::Colour (0xff000000));
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_OrderedMap_Colour);

BENCHMARK_MAIN();
