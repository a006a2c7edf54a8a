// The embedded theme catalogue against the recipe that writes it.
#include "resources/themes/BuiltInThemeRecipe.h"

#include "StudioTestSupport.h"

#include <cstdlib>
#include <set>

using namespace zem::ui;

namespace
{

int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

} // namespace

TEST (BuiltInCatalogue, CheckedInDocumentIsWhatTheRecipeWrites)
{
    const auto written = themesDocumentText (builtInThemeRecipe());
    if (std::getenv ("ZEM_WRITE_THEME_CATALOGUE") != nullptr)
    {
        const auto file = juce::File (ZEM_SOURCE_DIR).getChildFile ("resources/themes/BuiltInThemes.json");
        ASSERT_TRUE (file.replaceWithData (written.toRawUTF8(), written.getNumBytesAsUTF8()));
        GTEST_SKIP() << "rewrote " << file.getFullPathName() << "; build again to embed it";
    }
    const auto embedded = builtInThemesText();
    EXPECT_TRUE (written.toStdString() == embedded)
        << "resources/themes/BuiltInThemes.json is out of date: run this test with ZEM_WRITE_THEME_CATALOGUE=1";
}

TEST (BuiltInCatalogue, NaturalKeepsCloseToTheFallbackColumn)
{
    const auto doc = builtInThemeRecipe();
    const auto& natural = doc.legacyColours.at ("natural");
    const auto fallback = fallbackNaturalColours();
    // The fretboard's scale tone shares its token with the scale accent, which
    // wins; the copper and the pale yellow of the other two are no role of
    // the palette, so they take the nearest one.
    const std::set<std::string_view> shared { "fretboard.scaleTone", "shell.compHigh", "piano.scaleTone" };
    for (const auto& row : legacyFieldTokens())
    {
        const auto d = channelDistance (natural.colourAt (row.position), fallback.colourAt (row.position));
        if (shared.count (row.key) == 0)
            EXPECT_LE (d, 48) << row.key << " " << natural.colourAt (row.position).toDisplayString (true)
                              << " vs " << fallback.colourAt (row.position).toDisplayString (true);
    }
}
