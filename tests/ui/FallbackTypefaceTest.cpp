#include "ui/FallbackTypeface.h"

#include "ui/DefaultLookAndFeel.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

using namespace zem::ui;

namespace
{
struct FallbackFonts : ::testing::Test
{
    FallbackFonts() { registerEmbeddedFonts (builtInFonts()); }

    juce::ScopedJuceInitialiser_GUI gui;
    ZemLookAndFeel lookAndFeel;
    DefaultLookAndFeel scope { lookAndFeel };
};

juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

const char* const katakanaKick = "\xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf";   // キック
const char* const drumEmoji = "\xf0\x9f\xa5\x81";                           // U+1F941 drum with drumsticks

/** The family of the face that draws the character in the font. */
juce::String familyFor (const juce::Font& font, juce::juce_wchar c)
{
    auto* typeface = dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get());
    if (typeface == nullptr)
        return "(no fallbacks)";
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    const int face = glyphs.getFirst() >> FallbackTypeface::faceShift;
    return face == 0 ? typeface->getName() : "fallback " + juce::String (face);
}

int inkedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    return n;
}
} // namespace

TEST_F (FallbackFonts, CharactersTheThemeFontLacksComeFromAnInstalledFontThatHasThem)
{
    for (const auto bold : { false, true })
    {
        SCOPED_TRACE (bold ? "bold" : "plain");
        auto font = uiFont (14.0f);
        if (bold)
            font = font.boldened();
        auto* typeface = dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get());
        ASSERT_NE (typeface, nullptr) << "the look-and-feel hands out fonts without fallbacks";

        // Latin and the theme font's own symbols stay in the theme font.
        for (const auto c : { (juce::juce_wchar) 'K', (juce::juce_wchar) 0xe9, (juce::juce_wchar) 0x266f })
            EXPECT_EQ (typeface->faceFor (c), 0) << (int) c;
        // Japanese, Chinese and an emoji come from fallbacks, each with a glyph of its own.
        for (const auto c : { (juce::juce_wchar) 0x30ad, (juce::juce_wchar) 0x9f13, (juce::juce_wchar) 0x1f941 })
        {
            SCOPED_TRACE ((int) c);
            ASSERT_FALSE (faceHasGlyph (*typeface->getPrimary(), c)) << "the theme font has it after all";
            EXPECT_GT (typeface->faceFor (c), 0) << "no installed font has it; are scripts/packages.txt's fonts installed?";
            EXPECT_TRUE (faceHasGlyph (*typeface, c));
        }
    }
    EXPECT_EQ (familyFor (uiFont (14.0f), 'K'), "DejaVu Sans");
}

TEST_F (FallbackFonts, MixedTextIsLaidOutRunByRunAndDrawnWithoutBoxes)
{
    const auto font = uiFont (28.0f).boldened();
    const auto name = text (katakanaKick) + " " + text (drumEmoji) + " Kick";

    // Widths add up run by run: the mixed name is as wide as its parts.
    const auto whole = font.getStringWidthFloat (name);
    const auto parts = font.getStringWidthFloat (text (katakanaKick)) + font.getStringWidthFloat (" ")
                       + font.getStringWidthFloat (text (drumEmoji)) + font.getStringWidthFloat (" Kick");
    EXPECT_NEAR (whole, parts, 1.0f);

    // Each character is drawn as its own shape: no two of the three katakana
    // look alike (the empty box would make them identical).
    juce::Image image (juce::Image::RGB, 420, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (name, 10, 10, 400, 40, juce::Justification::centredLeft, false);
    }
    zem::test::savePicture (image, "ui-fallback-font-name");

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text (katakanaKick), 0.0f, 0.0f);
    ASSERT_EQ (glyphs.getNumGlyphs(), 3);
    juce::Path ki, tsu, ku;
    glyphs.getGlyph (0).createPath (ki);
    glyphs.getGlyph (1).createPath (tsu);
    glyphs.getGlyph (2).createPath (ku);
    EXPECT_FALSE (ki.isEmpty());
    EXPECT_NE (ki.getBounds().getWidth(), tsu.getBounds().getWidth()) << "ki and small tsu drawn as the same box";
    EXPECT_GT (inkedPixels (image, { 0, 0, 420, 60 }), 200);
}
