/*
 * Checks how the catalogue merges built-in and user themes, and how selecting one carries it into
 * the current id, the theme manager and the active legacy colours. Tests usually load the built-in
 * document, rebuild the catalogue, select an id and then compare those three; some leave out a
 * step to see what takes its place. All of this state is process-wide, so the base fixture resets
 * it around each test. Only the last test passes a look-and-feel; the others pass null.
 */
#include "theme/studio/ThemeCatalog.h"

#include "StudioTestSupport.h"
#include "ui/ZemLookAndFeel.h"

#include <utility>
#include <vector>

using namespace zem::ui;
using zem::ui::test::makeDocument;
using zem::ui::test::makeTheme;

namespace
{

// Adds a user themes file inside the temporary home and a recorder for settings writes. The
// built-in document is left unloaded, so each test chooses whether to have it.
class ThemeCatalogTest : public zem::ui::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // Must run first: themesJson() is resolved through HOME, which the base points at the
        // temporary folder. Taken earlier, the path would lie in the real home.
        TempHomeTest::SetUp();
        setUserThemesFile (themesJson());
    }

    void writeUserThemes (const ThemeDocument& doc) { ASSERT_TRUE (writeThemesFile (doc, themesJson())); }

    static std::vector<juce::String> catalogIds()
    {
        std::vector<juce::String> ids;
        for (const auto& d : themeCatalog())
            ids.push_back (d.id);
        return ids;
    }

    std::vector<std::pair<juce::String, juce::String>> written;
    // Records only what is written after this call, as key and value in order; the first hook
    // stays empty.
    void recordWrites()
    {
        setThemeSettingsHooks ({ {}, [this] (const juce::String& k, const juce::String& v) { written.emplace_back (k, v); } });
    }
};

// Marks a theme as the user's: finding this window colour in the active set shows that the user's
// version was applied.
const juce::Colour userWindow { 0xff123456 };

} // namespace

TEST_F (ThemeCatalogTest, WithoutBuiltInCatalogueFallsBackToTwoThemesAndAGeneratedNatural)
{
    // False reports the missing built-in document, yet the list is still filled and usable.
    EXPECT_FALSE (rebuildThemeCatalog());
    EXPECT_EQ (catalogIds(), (std::vector<juce::String> { "natural", "modern_lab" }));
    EXPECT_EQ (themeCatalog()[1].name, "Modern Lab");
    EXPECT_EQ (legacyColoursFor ("natural"), fallbackNaturalColours());

    selectTheme ("natural", nullptr);
    const auto& active = ThemeManager::instance().theme();
    EXPECT_EQ (active.id, "natural");
    EXPECT_EQ (active.name, "natural");
    EXPECT_EQ (active.palette, defaultPalette());
    EXPECT_TRUE (active.assignments.empty());
    // applyCurrentTheme replaced the fallback column with the generated theme's colours.
    EXPECT_EQ (legacyColoursFor ("natural"), deriveLegacyColours (active));
    EXPECT_EQ (activeLegacyColours(), deriveLegacyColours (active));
}

TEST_F (ThemeCatalogTest, UserThemesMergeIntoTheBuiltInList)
{
    zem::ui::test::loadBuiltIn();
    auto userNatural = makeTheme ("natural", "My Natural", userWindow);
    auto extra = makeTheme ("zz_extra", "Extra", juce::Colour (0xff204060));
    auto doc = makeDocument ({ userNatural, extra });
    doc.descriptors.push_back ({ "zz_extra", "Extra again", "", "" }); // the same id listed twice
    writeUserThemes (doc);

    ASSERT_TRUE (rebuildThemeCatalog());
    const auto ids = catalogIds();
    // Eight built-in themes plus one: the user's natural shares the built-in entry, and zz_extra
    // counts once although it is listed twice.
    ASSERT_EQ (ids.size(), 9u);
    EXPECT_EQ (ids.front(), "natural");
    EXPECT_EQ (themeCatalog().front().name, "Natural"); // built-in place and name
    EXPECT_EQ (ids.back(), "zz_extra");
    EXPECT_EQ (themeCatalog().back().name, "Extra");

    selectTheme ("natural", nullptr);
    // The list keeps the built-in name, but the theme applied is the user's, with its own name and
    // colours.
    EXPECT_EQ (ThemeManager::instance().theme().name, "My Natural");
    EXPECT_EQ (activeLegacyColours().shellWindow, userWindow);
}

TEST_F (ThemeCatalogTest, CycleWrapsBothWaysAndReportsTheTheme)
{
    zem::ui::test::loadBuiltIn();
    rebuildThemeCatalog();
    recordWrites();
    const auto ids = catalogIds();
    const auto n = (int) ids.size();
    ASSERT_GE (n, 3);

    selectTheme (ids[0].toStdString(), nullptr);
    // Steps wrap modulo the list size. With n = 8: 0 - 1 gives 7, 7 + 9 = 16 gives 0, and 0 - 17
    // gives 7.
    cycleTheme (-1, nullptr);
    EXPECT_EQ (currentThemeId(), ids[(size_t) n - 1]);
    cycleTheme (n + 1, nullptr);
    EXPECT_EQ (currentThemeId(), ids[0]);
    cycleTheme (-(2 * n + 1), nullptr);
    EXPECT_EQ (currentThemeId(), ids[(size_t) n - 1]);
    // One write for each of the three cycles; the plain selection before them writes nothing.
    ASSERT_EQ (written.size(), 3u);
    EXPECT_EQ (written.back(), std::make_pair (juce::String ("color_theme"), ids[(size_t) n - 1]));
    EXPECT_EQ (ThemeManager::instance().theme().id, ids[(size_t) n - 1]);
}

TEST_F (ThemeCatalogTest, CycleFromAnIdOutsideTheCatalogueCountsFromTheFirst)
{
    // The fallback catalogue has no themes, so an unknown id gets a theme of its own.
    EXPECT_FALSE (rebuildThemeCatalog());
    selectTheme ("xyz", nullptr);
    EXPECT_EQ (currentThemeId(), "xyz");
    EXPECT_EQ (ThemeManager::instance().theme().name, "xyz");
    // An id that is not in the list counts as index 0, so one step forward lands on index 1,
    // modern_lab.
    cycleTheme (1, nullptr);
    EXPECT_EQ (currentThemeId(), "modern_lab");

    resetThemeCatalogState();
    zem::ui::test::loadBuiltIn();
    rebuildThemeCatalog();
    // Once the catalogue holds real themes, an unknown id falls back to natural instead of getting
    // a generated theme.
    selectTheme ("no_such_theme", nullptr);
    EXPECT_EQ (currentThemeId(), "natural");
}

TEST_F (ThemeCatalogTest, LiveEditsStayWithTheirThemeUntilTheNextRebuild)
{
    zem::ui::test::loadBuiltIn();
    rebuildThemeCatalog();
    selectTheme ("natural", nullptr);
    auto& manager = ThemeManager::instance();
    // Edits the manager's working copy only; neither the catalogue nor a file is touched yet.
    manager.setAssignment ("surface.window", { 8, PaletteVariant::base, 1.0f });
    const auto edited = manager.colour ("surface.window");

    selectTheme ("natural", nullptr); // own id: the working copy stays
    EXPECT_EQ (manager.colour ("surface.window"), edited);

    // Switching away stores the edited copy under natural, so selecting natural again brings the
    // edit back.
    selectTheme ("modern_lab", nullptr);
    EXPECT_NE (manager.colour ("surface.window"), edited);
    selectTheme ("natural", nullptr);
    EXPECT_EQ (manager.colour ("surface.window"), edited);
    EXPECT_EQ (activeLegacyColours().shellWindow, edited);

    selectTheme ("modern_lab", nullptr); // parks the edited copy in the catalogue
    // Rebuilding reads the themes afresh from their documents, which drops the parked edit.
    rebuildThemeCatalog();
    selectTheme ("natural", nullptr);
    EXPECT_NE (manager.colour ("surface.window"), edited);
}

TEST_F (ThemeCatalogTest, RetiredIdsSelectTheirSuccessor)
{
    zem::ui::test::loadBuiltIn();
    rebuildThemeCatalog();
    EXPECT_EQ (canonicalThemeId ("lab"), "modern_lab");
    // Matching is case-sensitive, and ids that are not retired, the empty one included, come back
    // unchanged.
    EXPECT_EQ (canonicalThemeId ("Lab"), "Lab");
    EXPECT_EQ (canonicalThemeId (""), "");
    // The first pair names its type because the list's element type is deduced from it; bare
    // braces alone give nothing to deduce from.
    for (const auto& [old, current] : { std::pair { "paper", "natural" }, { "classic", "natural" },
                                        { "lab", "modern_lab" }, { "studio_dark", "modern_lab" },
                                        { "night", "midnight" } })
    {
        ASSERT_TRUE (legacyColoursFor (current) == legacyColoursFor (old)) << old;
        selectTheme (old, nullptr);
        EXPECT_EQ (currentThemeId(), current);
        EXPECT_EQ (ThemeManager::instance().theme().id, current);
    }
}

TEST_F (ThemeCatalogTest, SelectingFromAnEmptyCatalogueBuildsItFirst)
{
    zem::ui::test::loadBuiltIn();
    writeUserThemes (makeDocument ({ makeTheme ("mine", "Mine", userWindow) }));
    // No rebuild has happened yet, so the selection below has to build the list, user file
    // included, before it can find "mine".
    EXPECT_TRUE (themeCatalog().empty());
    selectTheme ("mine", nullptr);
    EXPECT_EQ (themeCatalog().size(), 9u);
    EXPECT_EQ (currentThemeId(), "mine");
    EXPECT_EQ (activeLegacyColours().shellWindow, userWindow);
}

TEST_F (ThemeCatalogTest, LegacyColoursForUnknownIdsAreNaturals)
{
    EXPECT_EQ (legacyColoursFor ("anything"), LegacyColourSet::defaults()); // empty catalogue
    zem::ui::test::loadBuiltIn();
    rebuildThemeCatalog();
    // Compares addresses: an unknown id yields the very entry of natural, not an equal copy.
    EXPECT_EQ (&legacyColoursFor ("anything"), &legacyColoursFor ("natural"));
    EXPECT_NE (legacyColoursFor ("midnight"), legacyColoursFor ("natural"));
}

TEST_F (ThemeCatalogTest, RebuildMovesAVanishedCurrentThemeToTheDefault)
{
    zem::ui::test::loadBuiltIn();
    writeUserThemes (makeDocument ({ makeTheme ("mine", "Mine", userWindow) }));
    rebuildThemeCatalog();
    selectTheme ("mine", nullptr);
    EXPECT_EQ (currentThemeId(), "mine");

    // With its file gone, "mine" is in neither source, so the rebuild has to move the current id.
    themesJson().deleteFile();
    rebuildThemeCatalog();
    EXPECT_EQ (currentThemeId(), "natural");
    // The screen keeps the old theme until something is selected or applied.
    EXPECT_EQ (ThemeManager::instance().theme().id, "mine");
}

TEST_F (ThemeCatalogTest, FontNameGoesToTheWriteHook)
{
    setAppFontName ("JetBrains Mono"); // no hook yet
    EXPECT_EQ (appFontName(), "JetBrains Mono");
    recordWrites();
    setAppFontName ("DejaVu Sans");
    EXPECT_EQ (appFontName(), "DejaVu Sans");
    // The first name was set before the hook existed, so it took effect without being recorded.
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0], std::make_pair (juce::String ("app_font"), juce::String ("DejaVu Sans")));
}

TEST_F (ThemeCatalogTest, ApplyingRefreshesTheLookAndFeelColourIds)
{
    // Declared before the look-and-feel so that it is destroyed after it; JUCE's GUI objects need
    // the library initialised for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::test::loadBuiltIn();
    rebuildThemeCatalog();
    ZemLookAndFeel lnf;
    selectTheme ("natural", &lnf);
    const auto naturalWindow = lnf.findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (naturalWindow, legacyColoursFor ("natural").shellWindow);
    selectTheme ("midnight", &lnf);
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), legacyColoursFor ("midnight").shellWindow);
    // Without this difference the check above would pass even if the second selection refreshed
    // nothing.
    EXPECT_NE (legacyColoursFor ("midnight").shellWindow, naturalWindow);
}
