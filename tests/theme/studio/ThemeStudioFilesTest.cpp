// Damaged theme files through the theme editor: each problem named with the
// file, the theme, the slot and the bad value; the damaged slot taken from
// the base theme, every other slot as the file gives it; the file untouched;
// and a file that cannot be read set aside, on request, for a new one.
#include "ThemeStudioTestSupport.h"

using namespace zem::ui;

namespace
{

class ThemeStudioFilesTest : public zem::ui::test::StudioTest
{
protected:
    /** "Mine", a copy of Natural saved by the editor, with colours of its own
        in every slot so that a moved slot would show. Returns the file's text. */
    juce::String saveMine()
    {
        auto& studio = open();
        studio.newTheme();
        script->type ("Mine");
        script->answer (1);
        // Every shade one step off Natural's: as readable, and told apart.
        auto palette = themes().palette();
        auto nudged = [] (juce::Colour c) {
            return juce::Colour ((juce::uint8) (c.getRed() ^ 1), (juce::uint8) (c.getGreen() ^ 2), (juce::uint8) (c.getBlue() ^ 3));
        };
        for (auto& slot : palette)
            slot = { slot.name, nudged (slot.dark), nudged (slot.base), nudged (slot.light) };
        themes().setPalette (palette);
        studio.saveClicked();
        EXPECT_EQ (script->dialog(), nullptr) << "readable: saved without a question";
        editor.reset();
        EXPECT_TRUE (readThemesFile (themesJson()).themes.count ("mine"));
        return themesJson().loadFileAsString();
    }

    void writeBytes (const juce::String& text)
    {
        ASSERT_TRUE (themesJson().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    static juce::var paletteOf (juce::var& root) { return root["themes"][0]["palette"]; }
};

} // namespace

TEST_F (ThemeStudioFilesTest, DamagedThemeFilesAreNamedTheirOtherSlotsStayAndTheFileIsUntouched)
{
    const auto good = saveMine();
    const auto written = readThemesFile (themesJson()).themes.at ("mine");
    const auto natural = bundledThemeDocument().themes.at ("natural");
    const auto path = themesJson().getFullPathName();

    struct Case
    {
        const char* what;
        std::function<void (juce::var& palette)> damage;
        int slot;            // the slot that takes Natural's colours (0-based), -1 for none
        const char* variant; // only this shade of it, or nullptr for the whole slot
        juce::String says;   // what the editor's status line says after the file's path
    };
    const Case cases[] = {
        { "bad hex", [] (juce::var& p) { p[4].getDynamicObject()->setProperty ("base", "ZZZZZZ"); }, 4, "base",
          "theme 'mine', palette slot 5 \"Ink\" base: \"ZZZZZZ\" is not a colour of 6 or 8 hex digits; Natural's "
              + colourText (natural.palette[4].base) + " used" },
        { "short hex", [] (juce::var& p) { p[2].getDynamicObject()->setProperty ("light", "#12"); }, 2, "light",
          "theme 'mine', palette slot 3 \"Elevated\" light: \"#12\" is not a colour of 6 or 8 hex digits; Natural's "
              + colourText (natural.palette[2].light) + " used" },
        { "missing entry", [] (juce::var& p) { p.getArray()->remove (6); }, 6, nullptr,
          "theme 'mine', palette slot 7 \"Accent Major\" is missing; Natural's colours used" },
        { "extra entry",
          [] (juce::var& p) {
              auto* extra = new juce::DynamicObject();
              extra->setProperty ("name", "Spare");
              extra->setProperty ("base", "FF00FF");
              p.getArray()->insert (3, juce::var (extra));
          },
          -1, nullptr, "theme 'mine': palette entry 4 (\"Spare\") names no slot of the palette; ignored" },
        { "repeated entry", [] (juce::var& p) { p.getArray()->add (p[15].clone()); }, -1, nullptr,
          "theme 'mine': palette entry 17 (\"Magenta\") repeats palette slot 16 \"Magenta\"; ignored" },
    };
    for (const auto& c : cases)
    {
        auto root = juce::JSON::parse (good);
        auto palette = paletteOf (root);
        c.damage (palette);
        const auto damaged = juce::JSON::toString (root);
        writeBytes (damaged);
        installThemeStorage(); // the program starting on the damaged file, as the view opens it
        selectTheme ("natural", nullptr);

        auto& studio = open();
        EXPECT_EQ (studio.getStatusText(), path + ": " + c.says) << c.what;
        EXPECT_TRUE (studio.controls().statusLine.getTooltip().contains (c.says)) << c.what;

        const auto read = studio.getStore().themeFor ("mine");
        ASSERT_TRUE (read.has_value()) << c.what;
        for (int k = 0; k < paletteSize; ++k)
        {
            const auto& slot = read->palette[(size_t) k];
            if (k != c.slot)
            {
                EXPECT_EQ (slot, written.palette[(size_t) k]) << c.what << ": slot " << k + 1 << " moved or changed";
                continue;
            }
            const auto& base = natural.palette[(size_t) k];
            const auto& own = written.palette[(size_t) k];
            for (const auto& [name, shade, from, mine] : { std::tuple ("dark", slot.dark, base.dark, own.dark),
                                                             std::tuple ("base", slot.base, base.base, own.base),
                                                             std::tuple ("light", slot.light, base.light, own.light) })
                EXPECT_EQ (shade, c.variant == nullptr || juce::String (c.variant) == name ? from : mine)
                    << c.what << ": slot " << k + 1 << " " << name;
        }
        studio.selectSlot (c.slot < 0 ? 0 : c.slot);
        studio.refreshFromTheme();
        EXPECT_EQ (script->dialog(), nullptr) << c.what << ": a file that reads needs no new one";
        EXPECT_EQ (themesJson().loadFileAsString(), damaged) << c.what << ": reading never writes";
        editor.reset();
    }
}

TEST_F (ThemeStudioFilesTest, AFileThatCannotBeReadIsNamedAtOnceAndANewOneStartsBesideIt)
{
    const auto good = saveMine();
    const auto truncated = good.substring (0, good.length() / 2);
    writeBytes (truncated);
    installThemeStorage();
    selectTheme ("natural", nullptr);

    auto& studio = open();
    const auto path = themesJson().getFullPathName();
    EXPECT_TRUE (studio.getStatusText().startsWith ("The user themes file " + path + " could not be read: it is not JSON"))
        << studio.getStatusText();
    EXPECT_TRUE (studio.getStatusText().endsWith ("It is kept as it is. Save offers a new file beside it."));
    EXPECT_FALSE (studio.getStore().hasTheme ("mine"));

    // Shown by the host: the editor offers a new file, once.
    studio.refreshFromTheme();
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Themes File Cannot Be Read");
    EXPECT_TRUE (script->dialog()->message.startsWith (path + " could not be read: it is not JSON"));
    EXPECT_TRUE (script->dialog()->message.endsWith ("as themes-damaged.json."));
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Start A New File", "Cancel"));
    script->answer (0);
    studio.refreshFromTheme();
    EXPECT_EQ (script->dialog(), nullptr);
    EXPECT_EQ (themesJson().loadFileAsString(), truncated);

    // Saving into it is refused with the path, and offers the new file again.
    studio.selectSlot (1);
    pickColour (studio, juce::Colour (0xffabcdef));
    studio.commitPreview();
    studio.saveClicked();
    script->answer (1); // Overwrite
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Themes File Cannot Be Read");
    EXPECT_EQ (themesJson().loadFileAsString(), truncated);
    script->answer (1);

    const auto kept = themesJson().getSiblingFile ("themes-damaged.json");
    EXPECT_EQ (kept.loadFileAsString(), truncated);
    EXPECT_FALSE (themesJson().exists());
    EXPECT_EQ (studio.getStatusText(), "Started a new themes file; the damaged one is kept as " + kept.getFullPathName() + ".");
    studio.saveClicked();
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Saved theme: Natural");
    EXPECT_TRUE (readThemesFile (themesJson()).ok);
    EXPECT_EQ (kept.loadFileAsString(), truncated);
}

TEST_F (ThemeStudioFilesTest, RestoringTheOriginalSaysThatEveryThemeTheUserMadeGoes)
{
    saveMine();
    selectTheme ("natural", nullptr);
    auto& studio = open();
    studio.newTheme();
    script->type ("Stage");
    script->answer (1);
    studio.saveClicked();
    studio.confirmRestore (true);
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Restore Original Themes");
    EXPECT_EQ (script->dialog()->message, "Every theme you made since your first save will be removed (2): Mine, Stage.");
    script->answer (0);
    EXPECT_TRUE (studio.getStore().hasUserTheme ("stage"));

    studio.confirmRestore (false);
    EXPECT_TRUE (script->dialog()->message.isEmpty()) << "the last backup only goes one save back";
}
