// Paint code asks the theme manager for colours many times per frame: the
// lookup must not touch the heap. Counts every global allocation.
#include "theme/ThemeManager.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>


TEST (ThemeLookupAlloc, ColourLookupsNeverAllocate)
{
    auto& tm = zem::ui::ThemeManager::instance();
    const juce::String fromJuce ("knob.arc");
    const std::string fromStd ("mod.lfo.2");
    juce::uint32 sink = tm.colour ("warm.up").getARGB();

    const auto before = zem::test::allocationCount();
    for (int round = 0; round < 100; ++round)
    {
        for (const auto& token : zem::ui::designTokens())
            sink ^= tm.colour (token.id).getARGB();
        sink ^= tm.colour ("no.such.token").getARGB();
        sink ^= tm.colour ("Surface.Window").getARGB();
        sink ^= tm.colour (std::string_view (fromJuce.toRawUTF8(), fromJuce.getNumBytesAsUTF8())).getARGB();
        sink ^= tm.colour (fromStd).getARGB();
    }
    EXPECT_EQ (zem::test::allocationCount() - before, 0);
    EXPECT_NE (sink, 0x12345678u); // keeps the loop
}
