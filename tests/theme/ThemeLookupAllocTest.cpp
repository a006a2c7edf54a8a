// Paint code asks the theme manager for colours many times per frame: the
// lookup must not touch the heap. Counts every global allocation.
#include "theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (ThemeLookupAlloc, ColourLookupsNeverAllocate)
{
    auto& tm = zem::ui::ThemeManager::instance();
    const juce::String fromJuce ("knob.arc");
    const std::string fromStd ("mod.lfo.2");
    juce::uint32 sink = tm.colour ("warm.up").getARGB();

    const auto before = allocations.load();
    for (int round = 0; round < 100; ++round)
    {
        for (const auto& token : zem::ui::designTokens())
            sink ^= tm.colour (token.id).getARGB();
        sink ^= tm.colour ("no.such.token").getARGB();
        sink ^= tm.colour ("Surface.Window").getARGB();
        sink ^= tm.colour (std::string_view (fromJuce.toRawUTF8(), fromJuce.getNumBytesAsUTF8())).getARGB();
        sink ^= tm.colour (fromStd).getARGB();
    }
    EXPECT_EQ (allocations.load() - before, 0);
    EXPECT_NE (sink, 0x12345678u); // keeps the loop
}
