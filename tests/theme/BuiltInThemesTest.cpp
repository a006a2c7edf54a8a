/*
 * Loads the theme catalogue that is built into the program and checks it as a whole: its version,
 * default theme and count, then the completeness of every theme, then fixed colours of two of
 * them. The text goes through loadBundledThemes, and the checks read the document that
 * bundledThemeDocument returns afterwards.
 */
#include "theme/BuiltInThemes.h"
#include "theme/ThemeDocument.h"
#include "ThemeTestSupport.h"

using namespace zem::ui;
using zem::ui::test::argb;

class BuiltInThemesTest : public zem::ui::test::ThemeStateTest {};

TEST_F (BuiltInThemesTest, CatalogueLoadsEightCompleteThemes)
{
    const auto text = builtInThemesText();
    ASSERT_TRUE (loadBundledThemes (text.data(), text.size()));
    const auto doc = bundledThemeDocument();
    EXPECT_EQ (doc.version, 6);
    EXPECT_EQ (doc.defaultThemeId, "natural");
    ASSERT_EQ (doc.descriptors.size(), 8u);
    EXPECT_EQ (doc.themes.size(), 8u);
    EXPECT_EQ (doc.themes.count ("natural"), 1u);
    EXPECT_EQ (doc.themes.count ("modern_lab"), 1u);
    for (const auto& [id, theme] : doc.themes)
    {
        EXPECT_TRUE (theme.warnings.isEmpty()) << id << ": " << theme.warnings.joinIntoString ("; ");
        // One assignment for each of the 112 rows of the design token table, so no token is left
        // out.
        EXPECT_EQ (theme.assignments.size(), 112u) << id;
        EXPECT_TRUE (theme.name.isNotEmpty() && theme.description.isNotEmpty() && theme.inspiration.isNotEmpty()) << id;
        for (const auto& slot : theme.palette)
            EXPECT_TRUE (slot.dark.isOpaque() && slot.base.isOpaque() && slot.light.isOpaque()) << id;
    }
    // The modern_lab palette is the built-in default palette, with its dim ink
    // raised so that dim text reads on the elevated surface.
    const auto& lab = doc.themes.at ("modern_lab");
    // The skipped slot is found by its name in the default palette, while the two palettes are
    // compared by position.
    for (size_t slot = 0; slot < lab.palette.size(); ++slot)
        if (defaultPalette()[slot].name != "Ink Dim")
            EXPECT_EQ (lab.palette[slot], defaultPalette()[slot]) << slot;
    EXPECT_EQ (doc.legacyColours.at ("natural").shellWindow, argb (0xffe1ded4));
    EXPECT_EQ (doc.legacyColours.at ("natural").shellAccent, argb (0xff10a5b4));
}
