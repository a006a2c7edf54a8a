#pragma once

#include "theme/BuiltInThemes.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeDocument.h"
#include "theme/ThemeManager.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace juce
{
inline void PrintTo (const Colour& c, std::ostream* os) { *os << c.toDisplayString (true); }
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
} // namespace juce

namespace zem::ui::test
{

/** Each test gets a fresh HOME (so JUCE's application-data folder is a new
    empty folder) and the whole process-wide theme state back at its start. */
class TempHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;
        registerFontsOnce();
        home = juce::File::createTempFile ("zem-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        resetAll();
    }

    void TearDown() override
    {
        resetAll();
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    static void resetAll()
    {
        ThemeManager::instance().resetToDefault();
        resetActiveLegacyColours();
        resetThemeDocumentState();
        resetThemeCatalogState();
        storeAppFontName ("DejaVu Sans");
    }

    /** The embedded fonts are written into a font folder under HOME the first
        time they are registered, and JUCE reads them from there for the rest of
        the process: that folder lives in a home of its own, kept until the
        process ends, not in the first test's home, which its test deletes. */
    void registerFontsOnce()
    {
        struct FontHome
        {
            juce::File folder = juce::File::createTempFile ("zem-font-home");
            explicit FontHome (const juce::String& realHome)
            {
                folder.createDirectory();
                ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
                registerEmbeddedFonts (builtInFonts());
                ::setenv ("HOME", realHome.toRawUTF8(), 1);
            }
            ~FontHome() { folder.deleteRecursively(); }
        };
        static const FontHome fonts (savedHome);
    }

    juce::File appData() const { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory); }
    juce::File themesJson() const { return appData().getChildFile ("ZEM_Tovens/themes.json"); }

    juce::File home;
    juce::String savedHome;
};

/** A small valid theme on the default palette with a few bound tokens. */
inline TokenTheme makeTheme (const juce::String& id, const juce::String& name, juce::Colour window)
{
    TokenTheme t;
    t.id = id;
    t.name = name;
    t.description = name + " description";
    t.inspiration = name + " inspiration";
    t.palette = defaultPalette();
    t.palette[0] = makePaletteSlot ("Window", window);
    t.assignments["surface.window"] = { 0, PaletteVariant::base, 1.0f };
    t.assignments["accent.major"] = { 6, PaletteVariant::base, 1.0f };
    return t;
}

/** A themes document holding the given themes, in order. */
inline ThemeDocument makeDocument (std::initializer_list<TokenTheme> themes)
{
    ThemeDocument d;
    d.version = 6;
    d.defaultThemeId = "natural";
    for (const auto& t : themes)
    {
        d.descriptors.push_back ({ t.id, t.name, t.description, t.inspiration });
        d.legacyColours.emplace (t.id, deriveLegacyColours (t));
        d.themes.emplace (t.id, t);
    }
    d.ok = true;
    return d;
}

/** Loads the embedded catalogue as the built-in document. */
inline void loadBuiltIn()
{
    const auto text = builtInThemesText();
    ASSERT_TRUE (loadBundledThemes (text.data(), text.size()));
}

} // namespace zem::ui::test
