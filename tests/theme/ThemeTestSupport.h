#pragma once

#include "theme/LegacyColourSet.h"
#include "theme/ThemeDocument.h"
#include "theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <ostream>

namespace juce
{
// Failed colour comparisons print as AARRGGBB.
inline void PrintTo (const Colour& c, std::ostream* os) { *os << c.toDisplayString (true); }
} // namespace juce

namespace zem::ui::test
{

/** Puts every process-wide piece of theme state back to its start, before and
    after each test. */
class ThemeStateTest : public ::testing::Test
{
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll()
    {
        ThemeManager::instance().resetToDefault();
        resetActiveLegacyColours();
        resetThemeDocumentState();
    }
};

inline juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

} // namespace zem::ui::test
