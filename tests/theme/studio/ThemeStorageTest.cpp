/*
 * Checks how the user's files become running theme state and how a font change gets back to disk.
 * Most tests put bytes into ui.json or themes.json, call installThemeStorage(), and then compare
 * the font, the catalogue and the file text with what went in. Others call setAppFontSetting() and
 * appFontSetting() directly, without a start-up. The theme state outlives a single
 * installThemeStorage() call, so the order of writing, resetting and installing matters in each
 * test.
 */
#include "theme/studio/ThemeStorage.h"

#include "StudioTestSupport.h"

#include <string_view>

using namespace zem::ui;
using zem::ui::test::makeDocument;
using zem::ui::test::makeTheme;

namespace
{

class ThemeStorageTest : public zem::ui::test::TempHomeTest
{
protected:
    // Built by hand from appData() instead of asking uiSettingsFile(), so a wrong path in the
    // storage code shows up here instead of being followed.
    juce::File uiJson() const { return appData().getChildFile ("ZEM/Tovens/ui.json"); }

    // Writes the bytes exactly as given, so half a document or broken UTF-8 reaches the disk
    // unchanged. A failed ASSERT leaves only this helper; the calling test carries on.
    void writeUiJson (std::string_view bytes)
    {
        ASSERT_TRUE (uiJson().getParentDirectory().createDirectory());
        ASSERT_TRUE (uiJson().replaceWithData (bytes.data(), bytes.size()));
    }

    juce::String uiJsonText() const { return uiJson().loadFileAsString(); }
};

} // namespace

TEST_F (ThemeStorageTest, FilesLiveInTheApplicationDataFolder)
{
    EXPECT_EQ (uiSettingsFile(), home.getChildFile (".config/ZEM/Tovens/ui.json"));
    EXPECT_EQ (defaultUserThemesFile(), home.getChildFile (".config/ZEM_Tovens/themes.json"));
}

TEST_F (ThemeStorageTest, StartUpWithoutFilesConfiguresEverythingAndCreatesNothing)
{
    installThemeStorage();
    EXPECT_EQ (appFontName(), "DejaVu Sans");
    EXPECT_EQ (userThemesFile(), defaultUserThemesFile());
    EXPECT_TRUE (bundledThemeDocument().ok);
    EXPECT_EQ (themeCatalog().size(), 8u);
    // The catalogue's current id and the theme held by ThemeManager are separate: here one is
    // "natural" while the other is still "default".
    EXPECT_EQ (currentThemeId(), "natural");
    for (bool registered : registeredEmbeddedFonts())
        EXPECT_TRUE (registered);
    // Checking the folders, not just the files, also catches a start-up that creates an empty
    // parent directory.
    EXPECT_FALSE (appData().getChildFile ("ZEM").exists());
    EXPECT_FALSE (appData().getChildFile ("ZEM_Tovens").exists());
    EXPECT_EQ (ThemeManager::instance().theme().id, "default"); // start-up selects no theme
}

TEST_F (ThemeStorageTest, StartUpNamesADamagedThemesFileAndLeavesItAlone)
{
    installThemeStorage();
    // A missing file is the normal first start: it has its own state but counts as no problem and
    // gives an empty summary.
    EXPECT_EQ (userThemesFileReport().state, ThemeFileReport::State::missing);
    EXPECT_FALSE (userThemesFileReport().hasProblems());
    EXPECT_TRUE (userThemesFileReport().summary().isEmpty());

    auto mine = *bundledThemeDocument().themes.find ("natural");
    mine.second.id = "mine";
    mine.second.name = "Mine";
    const auto good = themesDocumentText (makeDocument ({ mine.second }));
    const auto path = themesJson().getFullPathName();
    struct Case
    {
        juce::String text;
        juce::String says;
    };
    // Objects inside a juce::var are shared by reference, so setting the property through this
    // chain changes badInk itself. Index 4 is reported as slot 5, because messages count from 1.
    auto badInk = juce::JSON::parse (good);
    badInk["themes"][0]["palette"][4].getDynamicObject()->setProperty ("base", "ZZZZZZ");
    const Case cases[] = {
        { good.substring (0, good.length() / 2), "The user themes file " + path + " could not be read: it is not JSON" },
        { juce::JSON::toString (badInk),
          path + ": theme 'mine', palette slot 5 \"Ink\" base: \"ZZZZZZ\" is not a colour of 6 or 8 hex digits; Natural's "
              + colourText (mine.second.palette[4].base) + " used" },
    };
    for (const auto& c : cases)
    {
        // Guards the table itself: damage that changed nothing would make the checks below
        // meaningless.
        ASSERT_NE (c.text, good);
        ASSERT_TRUE (themesJson().getParentDirectory().createDirectory());
        ASSERT_TRUE (themesJson().replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        installThemeStorage();
        EXPECT_TRUE (userThemesFileReport().hasProblems());
        EXPECT_TRUE (userThemesFileReport().summary().startsWith (c.says)) << userThemesFileReport().summary();
        EXPECT_EQ (themesJson().loadFileAsString(), c.text) << "reading never writes";
    }
}

TEST_F (ThemeStorageTest, StoredFontAtStartUp)
{
    struct Case
    {
        const char* fileText;
        const char* expectedFont;
    };
    // A number is taken as its text, so 12 becomes "12". An empty name, an array, a cut-off object
    // and invalid UTF-8 all fall back to the default font.
    const Case cases[] = {
        { R"({"app_font": "JetBrains Mono"})", "JetBrains Mono" },
        { R"({"app_font": 12})", "12" },
        { R"({"app_font": ""})", "DejaVu Sans" },
        { R"(["app_font", "JetBrains Mono"])", "DejaVu Sans" },
        { R"({"app_font": )", "DejaVu Sans" },
        { "\xc3\x28 broken UTF-8", "DejaVu Sans" },
    };
    for (const auto& c : cases)
    {
        // Without the reset, a font taken from an earlier row could pass for the result of this
        // one.
        resetAll();
        writeUiJson (c.fileText);
        const auto before = uiJsonText();
        installThemeStorage();
        EXPECT_EQ (juce::String (appFontName().data(), appFontName().size()), c.expectedFont) << c.fileText;
        EXPECT_EQ (uiJsonText(), before) << "start-up never rewrites ui.json";
    }
}

TEST_F (ThemeStorageTest, SettingTheFontKeepsOtherPropertiesInTheirOrder)
{
    writeUiJson (R"({"zoom": 1.25, "app_font": "JetBrains Mono", "last": [1, 2]})");
    setAppFontSetting ("app_font", "DejaVu Sans");
    // The whole text is compared, so this also fixes the CRLF line ends, the two-space indent and
    // the place of the replaced value between its neighbours.
    EXPECT_EQ (uiJsonText(), "{\r\n  \"zoom\": 1.25,\r\n  \"app_font\": \"DejaVu Sans\",\r\n  \"last\": [\r\n    1,\r\n    2\r\n  ]\r\n}");

    // With no app_font present there is no position to keep, so the new property goes last.
    writeUiJson (R"({"zoom": 2})");
    setAppFontSetting ("app_font", "JetBrains Mono");
    EXPECT_EQ (uiJsonText(), "{\r\n  \"zoom\": 2,\r\n  \"app_font\": \"JetBrains Mono\"\r\n}");
    EXPECT_EQ (appFontSetting ("app_font"), juce::String ("JetBrains Mono"));
}

TEST_F (ThemeStorageTest, AFileWithoutAnObjectIsReplacedByOneHoldingTheFont)
{
    for (const char* text : { "[1, 2, 3]", "42", "\"text\"", "not json at all" })
    {
        writeUiJson (text);
        setAppFontSetting ("app_font", "DejaVu Sans");
        EXPECT_EQ (uiJsonText(), "{\r\n  \"app_font\": \"DejaVu Sans\"\r\n}") << text;
    }
}

TEST_F (ThemeStorageTest, MissingFileAndFolderAreCreated)
{
    setAppFontSetting ("app_font", "JetBrains Mono");
    EXPECT_EQ (uiJsonText(), "{\r\n  \"app_font\": \"JetBrains Mono\"\r\n}");
}

TEST_F (ThemeStorageTest, OtherKeysNeitherReadNorWrite)
{
    // Keys must match exactly, case included: "App_Font" is ignored just like "color_theme", and
    // not even the folder is created.
    setAppFontSetting ("color_theme", "midnight");
    setAppFontSetting ("App_Font", "midnight");
    EXPECT_FALSE (appData().getChildFile ("ZEM").exists());
    writeUiJson (R"({"app_font": "JetBrains Mono", "color_theme": "midnight"})");
    EXPECT_FALSE (appFontSetting ("color_theme").has_value());
    EXPECT_EQ (appFontSetting ("app_font"), juce::String ("JetBrains Mono"));
}

// This differs from a missing file, which is created, and from one whose text holds no object,
// which is replaced: what cannot be read must stay.
TEST_F (ThemeStorageTest, AnUnreadableSettingsFileIsNeverOverwritten)
{
    // A folder where ui.json should be cannot be read as a file.
    ASSERT_TRUE (uiJson().getChildFile ("keep").createDirectory());
    setAppFontSetting ("app_font", "JetBrains Mono");
    EXPECT_TRUE (uiJson().getChildFile ("keep").isDirectory());
    EXPECT_FALSE (appFontSetting ("app_font").has_value());
}

TEST_F (ThemeStorageTest, HooksConnectTheCatalogueToUiJson)
{
    installThemeStorage();
    setAppFontName ("JetBrains Mono");
    EXPECT_EQ (appFontSetting ("app_font"), juce::String ("JetBrains Mono"));
    cycleTheme (1, nullptr); // reported as "color_theme", which ui.json does not keep
    EXPECT_EQ (uiJsonText(), "{\r\n  \"app_font\": \"JetBrains Mono\"\r\n}");
}

TEST_F (ThemeStorageTest, SecondStartUpRereadsFilesButRegistersNoFontAgain)
{
    installThemeStorage();
    EXPECT_EQ (themeCatalog().size(), 8u);

    // The plug-in opens its editor after the user changed files in between.
    writeUiJson (R"({"app_font": "JetBrains Mono"})");
    ASSERT_TRUE (writeThemesFile (makeDocument ({ makeTheme ("mine", "Mine", juce::Colour (0xff102030)) }),
                                  defaultUserThemesFile()));
    // Clears the hooks, so the font change at the end reaches ui.json only if the second start-up
    // installs them afresh.
    setThemeSettingsHooks ({});

    // A new HOME shows whether the fonts are written out and scanned again.
    const auto secondHome = home.getChildFile ("second");
    ASSERT_TRUE (secondHome.createDirectory());
    // The new home links to the old .config, so settings and themes are still found while .cache
    // starts out absent. Any font written out again would therefore create it.
    ASSERT_TRUE (home.getChildFile (".config").createSymbolicLink (secondHome.getChildFile (".config"), true));
    ::setenv ("HOME", secondHome.getFullPathName().toRawUTF8(), 1);

    installThemeStorage();
    EXPECT_FALSE (secondHome.getChildFile (".cache").exists()) << "fonts register once per process";
    EXPECT_EQ (appFontName(), "JetBrains Mono");
    // Eight built-in themes plus the one from the file, which is listed after them.
    ASSERT_EQ (themeCatalog().size(), 9u);
    EXPECT_EQ (themeCatalog().back().id, "mine");

    setAppFontName ("DejaVu Sans"); // the hooks are installed again
    EXPECT_EQ (appFontSetting ("app_font"), juce::String ("DejaVu Sans"));
}

TEST_F (ThemeStorageTest, DamagedThemesFileLeavesTheBuiltInCatalogue)
{
    ASSERT_TRUE (defaultUserThemesFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (defaultUserThemesFile().replaceWithText (R"({"version": 6, "themes": [ {"id": "bro)"));
    installThemeStorage();
    EXPECT_EQ (themeCatalog().size(), 8u);
    // Selecting must still work with the damaged file in place, and must bring the legacy colours
    // of the built-in theme with it.
    selectTheme ("natural", nullptr);
    EXPECT_EQ (activeLegacyColours(), bundledThemeDocument().legacyColours.at ("natural"));
}
