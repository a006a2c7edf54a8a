// The text pairs of a theme, measured: every built-in theme reads, an
// unreadable edit is found with its ratio, translucent colours are measured
// as painted.
#include "theme/BuiltInThemes.h"
#include "theme/ColourMath.h"
#include "theme/Legibility.h"
#include "ThemeTestSupport.h"

using namespace zem::ui;
using zem::ui::test::argb;

class LegibilityTest : public zem::ui::test::ThemeStateTest
{
protected:
    // Parses the built-in text anew on each call and returns the document by value, so a test can
    // edit a theme without changing the one the manager holds.
    static ThemeDocument catalogue()
    {
        const auto text = builtInThemesText();
        return parseThemesDocument (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size())));
    }
};

TEST_F (LegibilityTest, EveryPairOfEveryBuiltInThemeReads)
{
    const auto doc = catalogue();
    ASSERT_EQ (doc.themes.size(), 8u);
    for (const auto& [id, theme] : doc.themes)
    {
        const auto pairs = measureTextPairs (theme);
        // One measurement for every declared pair; a pair that was dropped could not fail the loop
        // below.
        ASSERT_EQ (pairs.size(), textPairs().size());
        for (const auto& p : pairs)
            EXPECT_GE (p.ratio, minimumTextContrast) << id << ": " << p.pair.label << " " << contrastText (p.ratio);
        EXPECT_TRUE (illegibleTextPairs (theme).empty()) << id;
    }
}

TEST_F (LegibilityTest, AnInkAsPaleAsTheWindowIsFoundOnEverySurfaceItIsDrawnOn)
{
    // The user's edit: ink E8E8E8 over a cream window and card.
    auto theme = catalogue().themes.at ("natural");
    // Slot 4 is the ink. It is rebuilt from the pale colour under its old name, whereas the window
    // and card below change only their base variant.
    auto& ink = theme.palette[4];
    ink = makePaletteSlot (ink.name, argb (0xffe8e8e8));
    theme.palette[0].base = argb (0xfff4f0e0);
    theme.palette[1].base = argb (0xffe5e3da);

    juce::StringArray failing;
    for (const auto& p : illegibleTextPairs (theme))
    {
        failing.add (juce::String (p.pair.label.data(), p.pair.label.size()));
        EXPECT_LT (p.ratio, minimumTextContrast);
        // The reported colours have to be the ones the ratio was computed from, so that a message
        // can show both.
        EXPECT_FLOAT_EQ (p.ratio, contrastRatio (p.text, p.background));
    }
    for (const char* label : { "Text on Window", "Text on Card" })
        EXPECT_TRUE (failing.contains (label)) << failing.joinIntoString (", ");
    // The window is the lighter of the two: 0.919 / 0.857 = 1.07, which is cut to 1.0.
    for (const auto& p : measureTextPairs (theme))
        if (p.pair.label == "Text on Window")
            EXPECT_EQ (contrastText (p.ratio), "1.0:1"); // (0.869 + 0.05) / (0.807 + 0.05)
}

TEST_F (LegibilityTest, TranslucentColoursAreMeasuredAsPainted)
{
    // Text at alpha 0 over any fill is the fill itself: ratio 1. A fill at
    // alpha 0 shows the window under it.
    TokenTheme theme = ThemeManager::defaultTheme();
    theme.assignments["text.primary"] = { 4, PaletteVariant::base, 0.0f };
    // The window's own assignment stays as it is, because it is what has to show through the card.
    theme.assignments["surface.card"] = { 0, PaletteVariant::base, 0.0f };
    for (const auto& p : measureTextPairs (theme))
    {
        // A pair of this text on the card has to pass both checks: the card shows the window, the
        // text shows the card, and the ratio is again 1.
        if (p.pair.text == "text.primary")
            EXPECT_FLOAT_EQ (p.ratio, 1.0f) << p.pair.label;
        if (p.pair.background == "surface.card")
            EXPECT_EQ (p.background, ThemeManager::resolveTokenColour (theme, "surface.window")) << p.pair.label;
    }
}

TEST_F (LegibilityTest, RatiosAreShownRoundedDownSoAShownPassIsAPass)
{
    // Ordinary rounding would show 4.4999 as 4.5 and 12.38 as 12.4. The values 1 and 21 are the
    // two ends of the contrast scale, equal colours and black on white.
    const struct { float ratio; const char* shown; } cases[] = {
        { 4.5f, "4.5:1" }, { 4.4999f, "4.4:1" }, { 21.0f, "21.0:1" }, { 1.0f, "1.0:1" }, { 12.38f, "12.3:1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (contrastText (c.ratio), c.shown) << c.ratio;
}
