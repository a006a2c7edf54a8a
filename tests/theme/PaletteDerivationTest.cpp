/*
 * Follows an older theme on its way to a token theme of sixteen palette slots. Colours are
 * measured in Lab, equal ones are merged with their weights added, the rest is clustered, and each
 * cluster becomes a slot that is named by hue and sorted with greys first. Tokens are then
 * assigned to the slot of their colour, in the shade that suits their lightness, and the eight
 * series colours are spread over the slots. The first tests take these steps singly, the later
 * ones run deriveTokenTheme as a whole.
 */
#include "theme/ColourMath.h"
#include "theme/PaletteDerivation.h"
#include "ThemeTestSupport.h"

using namespace zem::ui;
using zem::ui::test::argb;

TEST (PaletteDerivation, LabOfWhiteAndBlack)
{
    const auto white = toLab (argb (0xffffffff));
    EXPECT_NEAR (white[0], 100.0f, 0.01f);
    EXPECT_NEAR (white[1], 0.0f, 0.05f);
    EXPECT_NEAR (white[2], 0.0f, 0.05f);
    EXPECT_NEAR (toLab (argb (0xff000000))[0], 0.0f, 0.001f);
    // Alpha plays no part in the conversion: transparent red measures like opaque red.
    EXPECT_EQ (toLab (argb (0x00ff0000)), toLab (argb (0xffff0000)));
}

TEST (PaletteDerivation, SlotNamesFollowTheHue)
{
    struct Case { juce::uint32 colour; const char* name; };
    // 8a8a9a leans to blue but has too little colour to count as such. ff0020 lies near 352
    // degrees, so Red has to cover both ends of the hue circle.
    const Case cases[] = { { 0xff808080, "Neutral" }, { 0xff8a8a9a, "Neutral" }, { 0xffff0000, "Red" },
                           { 0xffff0020, "Red" },      { 0xffff8000, "Orange" },  { 0xffffff00, "Yellow" },
                           { 0xff00ff00, "Green" },    { 0xff00ffff, "Teal" },    { 0xff0000ff, "Blue" },
                           { 0xff8000ff, "Violet" },   { 0xffff00ff, "Magenta" } };
    for (const auto& c : cases)
        EXPECT_EQ (slotNameForColour (argb (c.colour)), c.name) << std::hex << c.colour;
}

TEST (PaletteDerivation, ClusteringMergesEqualColoursAndSeedsDarkestFirst)
{
    // White occurs twice and merges to weight 1 + 3 = 4, which leaves three distinct colours with
    // a total weight of 6.
    const std::vector<WeightedColour> candidates { { argb (0xffffffff), 1 }, { argb (0xff000000), 1 },
                                                   { argb (0xffffffff), 3 }, { argb (0xff202020), 1 } };
    // By lightness alone, with the colours at about 0, 12 and 100, white as centre costs 100 + 88
    // = 188, while black costs 4 * 100 + 12 = 412.
    const auto one = clusterColours (candidates, 1);
    ASSERT_EQ (one.size(), 1u);
    // Weighted medoid: white has weight 4 of 6, so the cheapest centre is white.
    EXPECT_EQ (one[0].centre, argb (0xffffffff));
    // Members keep the order of their first appearance among the candidates, and the repeated
    // white is listed once.
    EXPECT_EQ (one[0].members, (std::vector<juce::Colour> { argb (0xffffffff), argb (0xff000000), argb (0xff202020) }));

    // Sixteen clusters are asked for, but there cannot be more than the distinct colours.
    const auto many = clusterColours (candidates, 16);
    ASSERT_EQ (many.size(), 3u);
    EXPECT_EQ (many[0].centre, argb (0xff000000)); // darkest seed
    EXPECT_EQ (many[1].centre, argb (0xffffffff)); // farthest from it
    EXPECT_EQ (many[2].centre, argb (0xff202020));
    EXPECT_TRUE (clusterColours ({}, 16).empty());
}

TEST (PaletteDerivation, AllTransparentThemeGivesBlackAndItsTints)
{
    // No families and no overrides, so the derivation has no visible colour to cluster and must
    // fill the palette by itself.
    const LegacyTheme empty;
    const auto theme = deriveTokenTheme (empty);
    const auto grey = tintTowardsWhite (argb (0xff000000), 0.3f);
    EXPECT_EQ (grey, argb (0xff4c4c4c)); // 76.5 rounds to even
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (theme.palette[(size_t) s].base, s < 8 ? argb (0xff000000) : grey) << s;
        // Black and grey are both neutral, so the names are told apart by a number that starts at
        // 2 with the second slot.
        EXPECT_EQ (theme.palette[(size_t) s].name, s == 0 ? juce::String ("Neutral") : "Neutral " + juce::String (s + 1));
    }
    EXPECT_EQ (theme.palette[0].dark, argb (0xff000000));
    EXPECT_EQ (theme.palette[0].light, grey);

    // Just 13 tokens get an assignment: the five translucent ones checked below and the eight
    // series colours.
    EXPECT_EQ (theme.assignments.size(), 5u + 8u);
    // The alpha comes from an 8-bit channel: 0x8c is 140, and 140 / 255 = 0.549, not quite the
    // 0.55 of the default table.
    EXPECT_EQ (theme.assignments.at ("shadow"), (TokenAssignment { 0, PaletteVariant::base, 0x8c / 255.0f }));
    EXPECT_EQ (theme.assignments.at ("surface.overlay"), (TokenAssignment { 0, PaletteVariant::base, 0xb8 / 255.0f }));
    for (const char* subtle : { "accent.majorSubtle", "accent.minorSubtle", "accent.neutralSubtle" })
        EXPECT_EQ (theme.assignments.at (subtle), (TokenAssignment { 0, PaletteVariant::base, 0x38 / 255.0f }));
    // Without any coloured slot the series runs over all sixteen in steps of 16 / 8 = 2, from slot
    // 0 to slot 14.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (theme.assignments.at ("series." + std::to_string (j)), (TokenAssignment { 2 * j, PaletteVariant::base, 1.0f }));
}

namespace
{
// Eight or more distinct overrides: only they are clustered.
LegacyTheme themeWithOverrides (const std::vector<juce::uint32>& colours)
{
    LegacyTheme t;
    t.id = "o";
    t.name = "O";
    t.families = defaultFamilies();
    // Has to come out unchanged at the other end of the derivation.
    t.warnings.add ("kept");
    size_t i = 0;
    for (const auto& token : designTokens())
    {
        if (i == colours.size())
            break;
        // Colours go to the tokens in table order, so colour 0 belongs to the first token,
        // surface.window.
        t.overrides[std::string (token.id)] = argb (colours[i++]);
    }
    return t;
}
} // namespace

TEST (PaletteDerivation, TenColouredSlotsSpreadTheSeries)
{
    // Six greys and ten distinct hues: sixteen candidates, sixteen clusters.
    const std::vector<juce::uint32> colours { 0xff000000, 0xff333333, 0xff666666, 0xff999999, 0xffcccccc, 0xffffffff,
                                              0xffff0000, 0xffff8000, 0xffffff00, 0xff00ff00, 0xff00ffff, 0xff0080ff,
                                              0xff0000ff, 0xff8000ff, 0xffff00ff, 0xffff0080 };
    const auto theme = deriveTokenTheme (themeWithOverrides (colours));
    EXPECT_EQ (theme.id, "o");
    EXPECT_EQ (theme.warnings, juce::StringArray ("kept"));
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (theme.palette[(size_t) s].base, argb (colours[(size_t) s])) << s; // greys by brightness
    EXPECT_EQ (theme.palette[6].base, argb (0xffff0000)); // then hues ascending
    EXPECT_EQ (theme.palette[15].base, argb (0xffff0080));
    // 0080ff and 0000ff both fall under Blue; the later slot gets the number.
    EXPECT_EQ (theme.palette[11].name, "Blue");
    EXPECT_EQ (theme.palette[12].name, "Blue 2");
    EXPECT_EQ (theme.palette[1].name, "Neutral 2");
    // A single-member slot takes its shades from the centre.
    EXPECT_EQ (theme.palette[6].dark, shadeTowardsBlack (argb (0xffff0000), 0.3f));
    EXPECT_EQ (theme.palette[6].light, tintTowardsWhite (argb (0xffff0000), 0.3f));

    // Ten coloured slots start at 6, and series j takes 6 + j * 10 / 8 with the fraction dropped.
    // So j = 3 gives 6 + 3 = 9 and j = 4 gives 6 + 5 = 11, which passes over slot 10; slot 15 is
    // not reached.
    const int expectedSlots[] = { 6, 7, 8, 9, 11, 12, 13, 14 };
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (theme.assignments.at ("series." + std::to_string (j)),
                   (TokenAssignment { expectedSlots[j], PaletteVariant::base, 1.0f })) << j;
    // An overridden token lands on its own colour's slot.
    EXPECT_EQ (theme.assignments.at ("surface.window"), (TokenAssignment { 0, PaletteVariant::base, 1.0f }));
}

TEST (PaletteDerivation, ShadeFollowsTheLightnessDistanceToTheSlot)
{
    // Sixteen well-separated colours and one more close to the mid grey: the
    // two close ones share a cluster and the token whose colour is not the
    // centre takes the shade its lightness difference calls for.
    const auto midGrey = argb (0xff808080);
    const auto greyLighterBy = [&] (float dl)
    {
        // Climbs the greys one step at a time; the product copies v into all three channels. The
        // first grey far enough away wins, so it overshoots the wanted distance by less than one
        // step.
        for (juce::uint32 v = 0x80; v < 0xff; ++v)
        {
            const auto c = argb (0xff000000 | (v * 0x010101u));
            if (toLab (c)[0] - toLab (midGrey)[0] >= dl)
                return c;
        }
        return midGrey;
    };
    // Sixteen colours for sixteen slots, with the mid grey third, so it belongs to tokens[2].
    const std::vector<juce::uint32> spread { 0xff000000, 0xff404040, 0xff808080, 0xffc0c0c0, 0xffffffff,
                                             0xffff0000, 0xffff8000, 0xffffff00, 0xff00ff00, 0xff00ffff, 0xff0080ff,
                                             0xff0000ff, 0xff8000ff, 0xffff00ff, 0xff800000, 0xff008000 };
    struct Case { float dl; PaletteVariant lighter, darker; };
    // A lightness distance of 6 calls for another shade, a distance of 3 stays with the base.
    for (const auto& c : { Case { 6.0f, PaletteVariant::light, PaletteVariant::dark },
                           Case { 3.0f, PaletteVariant::base, PaletteVariant::base } })
    {
        const auto near = greyLighterBy (c.dl);
        const float dl = toLab (near)[0] - toLab (midGrey)[0];
        // If no grey was far enough, the search returned the mid grey itself; the distance is then
        // 0 and the test stops here.
        ASSERT_TRUE (dl >= c.dl && dl < c.dl + 1.0f) << dl;

        LegacyTheme t;
        t.families = defaultFamilies();
        const auto& tokens = designTokens();
        for (size_t i = 0; i < spread.size(); ++i)
            t.overrides[std::string (tokens[i].id)] = argb (spread[i]);
        // The seventeenth distinct colour: with only sixteen slots one pair has to share, and
        // these two greys are the closest. The token must lie beyond the first sixteen rows, or it
        // would overwrite one of the spread.
        t.overrides["mixer.fader"] = near;
        const auto theme = deriveTokenTheme (t);

        int greySlot = -1, nearSlot = -1;
        for (int s = 0; s < 16; ++s)
        {
            if (theme.palette[(size_t) s].base == midGrey) greySlot = s;
            if (theme.palette[(size_t) s].base == near) nearSlot = s;
        }
        // Exactly one of the two greys may be a slot's base. Both would mean they were not merged,
        // neither that another colour became the centre.
        ASSERT_TRUE ((greySlot < 0) != (nearSlot < 0)) << "the two should share one slot";
        // Either grey may end up as the centre. If it is the mid grey, the fader's colour is
        // lighter than its slot; otherwise the mid grey's own token is darker than the slot it
        // shares.
        if (greySlot >= 0)
            EXPECT_EQ (theme.assignments.at ("mixer.fader"), (TokenAssignment { greySlot, c.lighter, 1.0f })) << c.dl;
        else
            EXPECT_EQ (theme.assignments.at (std::string (tokens[2].id)), (TokenAssignment { nearSlot, c.darker, 1.0f })) << c.dl;
    }
}
