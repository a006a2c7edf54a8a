// fuzz-libs: zem::documents
// Reads arbitrary bytes through the guard in front of JUCE's JSON parser.
// Whatever the guard lets through, JUCE parses without an error, never deeper
// than the guard's limit and with no more values than it counted; a text it
// refuses is never handed to JUCE. The limits are small, so that nesting and
// value counts are reached by short inputs.
#include "documents/JsonGuard.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Levels and values of a parsed value (keys counted as values, as the guard does). */
void measure (const juce::var& v, int level, int& deepest, std::size_t& values)
{
    ++values;
    if (auto* a = v.getArray())
    {
        deepest = std::max (deepest, level + 1);
        for (const auto& e : *a)
            measure (e, level + 1, deepest, values);
    }
    else if (auto* o = v.getDynamicObject())
    {
        deepest = std::max (deepest, level + 1);
        for (const auto& p : o->getProperties())
        {
            ++values;
            measure (p.value, level + 1, deepest, values);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const zem::tovens::JsonTextLimits limits { 4096, 12, 200 };
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    juce::var value;
    const auto result = zem::tovens::parseJuceJson (text, value, limits);
    check (result.wasOk() == zem::tovens::juceJsonProblem (text, limits).empty());
    if (result.failed())
    {
        check (value.isVoid());
        return 0;
    }
    int deepest = 0;
    std::size_t values = 0;
    if (! value.isVoid())
        measure (value, 0, deepest, values);
    check (deepest <= limits.maxDepth);
    // JUCE merges repeated keys, so it may hold fewer values than the text.
    check (values <= limits.maxValues);
    return 0;
}
