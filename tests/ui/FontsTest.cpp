/*
 * Checks colour contrast, the recognition of sharps and flats in names, and the embedded fonts
 * that text is drawn with. The contrast and recognition tests work on bare values without the
 * fixture. The font tests go through FontsFixture, which starts JUCE, registers the fonts before
 * each test and puts the app font name back afterwards, because uiFont follows that stored name.
 */
#include "ui/Fonts.h"

#include "theme/ThemeManager.h"

#include <gtest/gtest.h>

using namespace zem::ui;

namespace
{
struct FontsFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    FontsFixture() { registerEmbeddedFonts (builtInFonts()); }
    // The stored name outlives the fixture, so without this a test running after
    // FamiliesResolveByName would get JetBrains Mono from uiFont.
    ~FontsFixture() override { storeAppFontName ("DejaVu Sans"); }
};

int inkedPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (ColourContrast, RelativeLuminance)
{
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colours::white), 1.0f);
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colours::black), 0.0f);
    // Channels are made linear before they are weighted: 0.2126 x 0.745 + 0.7152 x 0.392 + 0.0722
    // x 0.030 gives 0.441.
    EXPECT_NEAR (relativeLuminance (juce::Colour (0xffe0a830)), 0.441f, 0.001f);
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colour (0x00ffffff)), 1.0f); // alpha ignored
}

TEST (ColourContrast, KeepsTheColourOrPicksTheStrongerCandidate)
{
    EXPECT_EQ (contrastingColour (juce::Colours::white, juce::Colours::black, 4.5f), juce::Colours::white);
    // Dark grey on black is only about 1.3:1, below the 4.5 asked for, so a light candidate
    // replaces it.
    EXPECT_EQ (contrastingColour (juce::Colour (0xff202020), juce::Colours::black, 4.5f), juce::Colour (0xfff2f2f2));
}

TEST (ColourContrast, LegibleTextKeepsAReadableColourAndOtherwiseReachesTheRatio)
{
    ThemeManager::instance().resetToDefault();
    // Mid-tone fills, where black or white at 95 % opacity does not reach 4.5:1.
    for (const auto fill : { juce::Colour (0xff767676), juce::Colour (0xffe04038), juce::Colour (0xff10a5b4) })
        for (const auto preferred : { juce::Colours::white, juce::Colour (0xff808080), juce::Colours::black })
        {
            const auto chosen = legibleTextOn (fill, preferred, textContrast);
            EXPECT_GE (contrastRatio (chosen, fill), textContrast) << fill.toDisplayString (false);
            // The preferred colour must survive only where it is readable itself. Grey 808080 on
            // 767676 is about 1.15:1, so for that pair just the ratio of the chosen colour counts.
            if (contrastRatio (preferred, fill) >= textContrast)
            {
                EXPECT_EQ (chosen, preferred);
            }
        }
}

TEST (Accidentals, DetectsSignsAndFlatLetters)
{
    struct Case { const char* utf8; bool expected; };
    // A b after E or 3 is read as a flat, but not alone or after a lower-case letter, so Sub and
    // ab stay ordinary text.
    const Case cases[] = {
        { "C#", true }, { "Eb", true }, { "F\xe2\x99\xaf", true }, { "B\xe2\x99\xad", true }, { "3b", true },
        { "Sub", false }, { "b", false }, { "ab", false }, { "", false }, { "Kick", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (containsAccidental (juce::String (juce::CharPointer_UTF8 (c.utf8))), c.expected) << c.utf8;
}

TEST_F (FontsFixture, FamiliesResolveByName)
{
    EXPECT_EQ (monoFontName(), "JetBrains Mono");
    // Asks the resolved typeface, not the name the font was requested with, so a lookup that ended
    // in another family would show.
    EXPECT_EQ (monoFont (13.0f).getTypefacePtr()->getName(), "JetBrains Mono");
    EXPECT_EQ (uiFont (14.0f).getTypefacePtr()->getName(), "DejaVu Sans");
    storeAppFontName ("JetBrains Mono");
    EXPECT_EQ (std::string (appFontName()), "JetBrains Mono");
    const auto font = uiFont (14.0f);
    EXPECT_EQ (font.getTypefaceName(), "JetBrains Mono");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_EQ (accidentalTextFont (12.0f, true).getTypefaceStyle(), "Bold");
}

TEST_F (FontsFixture, RegistrationHappensOncePerFont)
{
    EXPECT_EQ (registeredEmbeddedFonts(), (std::array<bool, 4> { true, true, true, true }));
    registerEmbeddedFonts (builtInFonts()); // a second call registers nothing and fails nothing
    EXPECT_EQ (registeredEmbeddedFonts(), (std::array<bool, 4> { true, true, true, true }));
}

TEST_F (FontsFixture, SymbolFontDrawsTheSigns)
{
    juce::GlyphArrangement signs;
    signs.addLineOfText (symbolFont (20.0f), sharpSign() + flatSign(), 0.0f, 20.0f);
    ASSERT_EQ (signs.getNumGlyphs(), 2);
    EXPECT_FALSE (signs.getGlyph (0).isWhitespace());
    // A count of -1 takes in the glyphs up to the end, and false leaves whitespace out of the box.
    EXPECT_GT (signs.getBoundingBox (0, -1, false).getHeight(), 5.0f);
    EXPECT_GE (symbolScale (14.0f), 1.0f);
}

TEST_F (FontsFixture, AccidentalTextIsCentredByItsBoundingBox)
{
    const auto text = juce::String ("Bb");
    const auto arrangement = buildAccidentalArrangement (text, 14.0f, false);
    EXPECT_EQ (arrangement.getNumGlyphs(), 2); // laid out one character at a time

    juce::Image image (juce::Image::ARGB, 80, 30, true);
    {
        juce::Graphics g (image);
        drawAccidentalText (g, text, { 0, 0, 80, 30 }, juce::Justification::centred, 14.0f, false, juce::Colours::white);
    }
    // The ink sits in the middle: as much empty space left of it as right of it.
    int left = 80, right = -1;
    // Finds the outermost inked columns. Pixels with an alpha of 40 or less are skipped, so faint
    // smoothed edges do not count as ink.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    // With no ink at all left stays 80 and right stays -1, which stops the test here.
    ASSERT_GT (right, left);
    // The last column is 79, so 79 - right is the empty space on the right: ink from 30 to 49
    // leaves 30 on both sides.
    EXPECT_NEAR (left, 79 - right, 3);

    juce::Image empty (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (empty);
        drawAccidentalText (g, {}, { 0, 0, 20, 20 }, juce::Justification::centred, 14.0f, false, juce::Colours::white);
    }
    EXPECT_EQ (inkedPixels (empty), 0);
}
