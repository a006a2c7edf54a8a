/*
 * Checks colour arithmetic and the lookup that turns a token assignment into a colour. Slots come
 * from defaultPalette or makePaletteSlot, which derives a dark and a light shade from one base
 * colour. paletteColour then picks a slot and shade and multiplies the shade's opacity by the
 * assignment's alpha. The expected values are exact ARGB words, so a change in a mixing factor or
 * in rounding shows up as a failure.
 */
#include "theme/ColourMath.h"
#include "theme/Palette.h"
#include "ThemeTestSupport.h"

#include <cmath>
#include <limits>

using namespace zem::ui;
using zem::ui::test::argb;

TEST (Palette, DefaultPaletteHasItsNamedSlotsAndShades)
{
    const auto p = defaultPalette();
    EXPECT_EQ (p[0].name, "Window");
    EXPECT_EQ (p[15].name, "Magenta");
    EXPECT_EQ (p[13].base, argb (0xff3b92f0));
    EXPECT_EQ (p[0].dark, argb (0xff0b0b0f));
    EXPECT_EQ (p[0].light, argb (0xff7e7e82));
    // The dark shade is the base times 0.55 and the light one moves 0.45 of the way to white. With
    // base E0A830, red gives 224 x 0.55 = 123.2, so 7B, and 224 + 31 x 0.45 = 237.95, so EE.
    EXPECT_EQ (p[6].dark, argb (0xff7b5c1a));
    EXPECT_EQ (p[6].light, argb (0xffeecf8d));
}

TEST (Palette, MakePaletteSlotKeepsTheBaseOpacityInBothShades)
{
    const auto slot = makePaletteSlot ("Half", argb (0x80ff0000));
    EXPECT_EQ (slot.base, argb (0x80ff0000));
    EXPECT_EQ (slot.dark.getAlpha(), 0x80);
    EXPECT_EQ (slot.light.getAlpha(), 0x80);
    EXPECT_EQ (slot.dark.getRed(), 140);  // 255 x 0.55 = 140.25
    EXPECT_EQ (slot.light.getGreen(), 115); // 255 x 0.45 = 114.75
    EXPECT_EQ (makePaletteSlot ((const char*) nullptr, argb (0xff000000)).name, "");
}

TEST (Palette, PaletteColourOutOfRangeIsTransparentBlack)
{
    const auto p = defaultPalette();
    // Slots -1 and 16 lie just outside 0 to 15, and the third case has a valid slot but a variant
    // value that names no shade.
    for (auto a : { TokenAssignment { -1, PaletteVariant::base, 1.0f }, TokenAssignment { 16, PaletteVariant::base, 1.0f },
                    TokenAssignment { 3, (PaletteVariant) 3, 1.0f } })
        EXPECT_EQ (paletteColour (p, a), argb (0x00000000));
}

TEST (Palette, PaletteColourScalesOpacityByTheClampedAlpha)
{
    const auto p = defaultPalette();
    // 255 x 0.22 = 56.1, which rounds to 56, or 0x38. Red, green and blue are not scaled.
    EXPECT_EQ (paletteColour (p, { 6, PaletteVariant::base, 0.22f }), argb (0x38e0a830));
    EXPECT_EQ (paletteColour (p, { 6, PaletteVariant::base, 1.5f }), argb (0xffe0a830));
    // A negative alpha and NaN both count as 0, yet the colour channels survive under zero
    // opacity.
    EXPECT_EQ (paletteColour (p, { 6, PaletteVariant::base, -1.0f }), argb (0x00e0a830));
    EXPECT_EQ (paletteColour (p, { 6, PaletteVariant::base, std::numeric_limits<float>::quiet_NaN() }), argb (0x00e0a830));
    EXPECT_EQ (paletteColour (p, { 0, PaletteVariant::dark, 1.0f }), argb (0xff0b0b0f));
    EXPECT_EQ (paletteColour (p, { 0, PaletteVariant::light, 1.0f }), argb (0xff7e7e82));

    Palette halfAlpha = p;
    halfAlpha[2].base = argb (0x80102030);
    EXPECT_EQ (paletteColour (halfAlpha, { 2, PaletteVariant::base, 0.5f }), argb (0x40102030)); // 128 x 0.5
}

TEST (Palette, FullyTransparentShadeIsReturnedUnchanged)
{
    auto p = defaultPalette();
    p[4].base = argb (0x00abcdef);
    // The shade's own opacity is 0, so no multiplier can make it visible, and its hidden RGB must
    // come back as stored.
    for (float alpha : { 0.0f, 0.5f, 1.0f, 7.0f })
        EXPECT_EQ (paletteColour (p, { 4, PaletteVariant::base, alpha }), argb (0x00abcdef));
}

TEST (ColourMath, MixClampsTAndMixesAlpha)
{
    const auto a = argb (0x20102030), b = argb (0xf0e0d0c0);
    // t is held to 0 to 1, so 2 gives the second colour exactly and -1 the first. NaN acts as 0.
    EXPECT_EQ (mixColours (a, b, 2.0f), b);
    EXPECT_EQ (mixColours (a, b, -1.0f), a);
    EXPECT_EQ (mixColours (a, b, std::numeric_limits<float>::quiet_NaN()), a);
    EXPECT_EQ (mixColours (argb (0x00000000), argb (0xff000000), 0.5f).getAlpha(), 128); // 127.5, to even
}

TEST (ColourMath, HalvesRoundToEvenAsJuceFromFloatRgbaDoes)
{
    // 5/255 x 0.5 x 255 is exactly 2.5 in floats and 7/255 x 0.5 x 255 exactly
    // 3.5: JUCE's roundToInt rounds such halves to the even neighbour.
    EXPECT_EQ (mixColours (argb (0xff000000), argb (0xff050705), 0.5f), argb (0xff020402));
    // The same rounding applies to an assignment's opacity.
    auto p = defaultPalette();
    // The products are 126.5 and 127.5; the even neighbours are 126 and 128, so one goes down and
    // the other up.
    EXPECT_EQ (paletteColour (p, { 6, PaletteVariant::base, 126.5f / 255.0f }).getAlpha(), 126);
    EXPECT_EQ (paletteColour (p, { 6, PaletteVariant::base, 127.5f / 255.0f }).getAlpha(), 128);
}

TEST (ColourMath, ShadeTintAndClampedAlphaKeepOrReplaceOpacity)
{
    // Shading and tinting keep opacity at 0x80 and change only RGB: 255 x 0.5 = 127.5 becomes 128,
    // or 0x80. withClampedAlpha does the reverse.
    EXPECT_EQ (shadeTowardsBlack (argb (0x80ff8040), 0.5f), argb (0x80804020));
    EXPECT_EQ (tintTowardsWhite (argb (0x80000000), 1.0f), argb (0x80ffffff));
    EXPECT_EQ (withClampedAlpha (argb (0xff123456), 2.0f), argb (0xff123456));
    EXPECT_EQ (withClampedAlpha (argb (0xff123456), -0.5f), argb (0x00123456));
    // 255 x 0.55 = 140.25, so the alpha is 140, or 0x8C.
    EXPECT_EQ (withClampedAlpha (argb (0xff000000), 0.55f), argb (0x8c000000));
}

TEST (ColourMath, PickContrastingPrefersTheFirstOnATie)
{
    const auto grey = argb (0xff808080);
    EXPECT_EQ (pickContrasting (grey, argb (0xff101010), argb (0xff101010).withAlpha ((juce::uint8) 0x7f)),
               argb (0xff101010)); // alpha ignored: equal luminance
    // The winner is second here and first in the next check, so contrast decides and position
    // matters only on a tie.
    EXPECT_EQ (pickContrasting (argb (0xff000000), argb (0xff202020), argb (0xffffffff)), argb (0xffffffff));
    EXPECT_EQ (pickContrasting (argb (0xffffffff), argb (0xff202020), argb (0xffeeeeee)), argb (0xff202020));
    // FFE0A830 has luminance 0.441: 2.11 against white, 9.82 against black.
    EXPECT_EQ (pickContrasting (argb (0xffe0a830), argb (0xffffffff), argb (0xff000000)), argb (0xff000000));
}

TEST (Palette, ParseVariantFoldsAsciiCaseOnly)
{
    struct Case { const char* text; bool ok; PaletteVariant v; };
    const Case cases[] = { { "LIGHT", true, PaletteVariant::light }, { "Dark", true, PaletteVariant::dark },
                           { "base", true, PaletteVariant::base },   { " light", false, PaletteVariant::base },
                           { "", false, PaletteVariant::base },      { "light ", false, PaletteVariant::base } };
    for (const auto& c : cases)
    {
        // 7 is no variant, so finding it afterwards proves that a failed parse leaves the output
        // alone. Surrounding spaces are a failure, not trimmed.
        PaletteVariant out = (PaletteVariant) 7;
        EXPECT_EQ (parseVariant (juce::String (c.text), out), c.ok) << c.text;
        EXPECT_EQ ((int) out, c.ok ? (int) c.v : 7) << c.text;
    }
    EXPECT_STREQ (variantName (PaletteVariant::dark), "dark");
    EXPECT_STREQ (variantName (PaletteVariant::light), "light");
    // A value without a name of its own is reported as "base".
    EXPECT_STREQ (variantName ((PaletteVariant) 9), "base");
}
