/*
 * Checks the flat set of colours that is addressed by member, key or position, and the ways to
 * obtain one: fixed defaults, the fallback natural colours, derivation from a token theme or an
 * older theme, and a fill of unset fields that depends on the window colour. The field table ties
 * each key to a position and a token, and several tests read the set back through it. One set is
 * active at a time; makeActive replaces it and resetActiveLegacyColours brings back the starting
 * one.
 */
#include "theme/LegacyColourSet.h"
#include "theme/TokenDerivation.h"
#include "ThemeTestSupport.h"

#include <set>

using namespace zem::ui;
using zem::ui::test::argb;

class LegacyColourSetTest : public zem::ui::test::ThemeStateTest {};

TEST_F (LegacyColourSetTest, FieldTableCoversEveryColourOnceInReadingOrder)
{
    const auto& rows = legacyFieldTokens();
    std::set<int> positions;
    for (const auto& row : rows)
    {
        EXPECT_TRUE (positions.insert (row.position).second) << row.key;
        // Position 56 has no colour member, so no row may claim it; the border width, which is no
        // colour, has no row either.
        EXPECT_NE (row.position, 56);
        EXPECT_TRUE (isKnownToken (row.token)) << row.token;
        // Addresses are compared, not contents: the lookup has to return the table's own entry.
        EXPECT_EQ (findLegacyField (row.key), &row);
    }
    EXPECT_EQ (positions.size(), 62u);
    EXPECT_EQ (rows[31].key, "shell.sliderThumb");
    EXPECT_EQ (rows[32].key, "shell.adsr1Curve");
    EXPECT_EQ (rows[36].key, "piano.gap");
    EXPECT_EQ (rows[60].key, "chordCell.keybindAccent");
    EXPECT_EQ (rows[61].key, "chordDetails.headerBackground");
    EXPECT_EQ (findLegacyField ("chordCell.borderWidth"), nullptr);

    LegacyColourSet s;
    EXPECT_EQ (s.colourAt (findLegacyField ("piano.scaleTone")->position), argb (0xfffbbc05));
    EXPECT_EQ (s.chordCellBorderWidth, 1.0f);
    EXPECT_EQ (LegacyColourSet::colourMember (56), nullptr);
}

TEST_F (LegacyColourSetTest, FallbackNaturalReplacesColoursAndKeepsTheWidth)
{
    const auto n = fallbackNaturalColours();
    EXPECT_EQ (n.shellWindow, argb (0xffe1dED4));
    EXPECT_EQ (n.shellControlActive, argb (0xfffdc91f));
    EXPECT_EQ (n.fretboardScaleTone, argb (0xffffe55f));
    EXPECT_EQ (n.shellAdsr4Curve, argb (0xff34506c));
    EXPECT_EQ (n.chordCellBorderWidth, 1.0f);
}

TEST_F (LegacyColourSetTest, ActiveSetStartsAtDefaultsWithControlFillAndOutline)
{
    // The starting set is not the plain defaults: the fill and outline of the chord cell are
    // replaced, and the reset below has to restore these two as well.
    auto expected = LegacyColourSet::defaults();
    expected.chordCellFill = argb (0xff191924);
    expected.chordCellOutline = argb (0xff3a3a4a);
    EXPECT_EQ (activeLegacyColours(), expected);

    const auto natural = fallbackNaturalColours();
    LegacyColourSet::makeActive (natural);
    EXPECT_EQ (activeLegacyColours(), natural);
    resetActiveLegacyColours();
    EXPECT_EQ (activeLegacyColours(), expected);
}

TEST_F (LegacyColourSetTest, DerivedFromTheDefaultTheme)
{
    const auto s = deriveLegacyColours (ThemeManager::instance().theme());
    EXPECT_EQ (s.shellWindow, argb (0xff14141c));
    EXPECT_EQ (s.shellText, argb (0xffe8e8f2));
    EXPECT_EQ (s.shellAccent, argb (0xffe0a830));
    EXPECT_EQ (s.shellScrollbarBg, argb (0xff0b0b0f));
    EXPECT_EQ (s.shellSliderTrack, argb (0xff14141c));
    EXPECT_EQ (s.shellCheckboxMark, argb (0xff14141c));
    EXPECT_EQ (s.chordCellBorderWidth, 1.0f);
    // Goes through the whole table, so a field wired to the wrong token fails here even if it is
    // not among the samples above.
    for (const auto& row : legacyFieldTokens())
        EXPECT_EQ (s.colourAt (row.position), ThemeManager::instance().colour (row.token)) << row.key;
}

TEST_F (LegacyColourSetTest, OneTokenFeedsEveryFieldMappedToIt)
{
    auto t = ThemeManager::defaultTheme();
    // Three fields share this token. Pointing it at slot 15 has to move them together and leave
    // the neighbouring control border alone.
    t.assignments["border.default"] = { 15, PaletteVariant::base, 1.0f };
    const auto s = deriveLegacyColours (t);
    for (auto c : { s.shellBorder, s.shellKnobTrack, s.chordCellOutline })
        EXPECT_EQ (c, argb (0xffe0409a));
    EXPECT_EQ (s.shellControlBorder, argb (0xff4a4a5c)); // control.border is its own token
}

TEST_F (LegacyColourSetTest, FillOnDefaultsFollowsTheDarkWindow)
{
    auto s = LegacyColourSet::defaults();
    // The list names the keys that were given. With an empty one, a field counts as set only if it
    // differs from its default.
    fillUnsetLegacyColours (s, {});
    EXPECT_EQ (s.fretboardBackground, argb (0xff191924));
    EXPECT_EQ (s.pianoWhiteKey, argb (0xff22242a));
    EXPECT_EQ (s.pianoBlackKey, argb (0xff060608));
    EXPECT_EQ (s.shellControlActive, argb (0xffe0a830));
    // For red, 3A is 58: 255 - 197 / 1.15 = 83.7, cut to 83 or 53 in hex. For blue, 4A is 74: 255
    // - 181 / 1.15 = 97.6, cut to 97 or 61.
    EXPECT_EQ (s.fretboardFret, argb (0xff535361)); // FF3A3A4A brighter by 0.15, fractions dropped
    EXPECT_EQ (s.shellScrollbarBg, argb (0xff252535));
    // The order of the fill matters from here on: a field copied from another one must come after
    // it, or it would take the unfilled default.
    EXPECT_EQ (s.shellSliderTrack, argb (0xff191924)); // via the filled chordCell.fill
    EXPECT_EQ (s.fretboardMarkerDouble, argb (0xff8a8a9a)); // via the filled fretboard.marker
    EXPECT_EQ (s.fretboardScaleTone, argb (0xffe04038)); // via the filled piano.scaleTone
    EXPECT_EQ (s.shellCheckboxMark, argb (0xffffffff)); // never filled
    EXPECT_EQ (s.chordDetailsHeaderBackground, argb (0xff0f0f16));
}

TEST_F (LegacyColourSetTest, FillOnALightWindow)
{
    auto s = LegacyColourSet::defaults();
    // Only the window differs from the test above, and that alone turns the results around: the
    // fretboard background goes from 191924 to white and the black key from 060608 to pure black.
    s.shellWindow = argb (0xfff0f0f0);
    fillUnsetLegacyColours (s, {});
    EXPECT_EQ (s.shellControlInactive, argb (0xffffffff));
    EXPECT_EQ (s.fretboardBackground, argb (0xffffffff));
    EXPECT_EQ (s.fretboardLabelDim, argb (0xff606060));
    EXPECT_EQ (s.fretboardFret, argb (0xff000000));
    EXPECT_EQ (s.pianoWhiteKey, argb (0xffffffff));
    EXPECT_EQ (s.pianoBlackKey, argb (0xff000000));
}

TEST_F (LegacyColourSetTest, GivenOrChangedFieldsKeepTheirValues)
{
    auto s = LegacyColourSet::defaults();
    s.shellScrollbarHandle = argb (0xff102030); // changed, not named
    fillUnsetLegacyColours (s, { "fretboard.background", "shell.controlActive" });
    EXPECT_EQ (s.fretboardBackground, argb (0xffffffff)); // named: stays at its default
    EXPECT_EQ (s.shellControlActive, argb (0xffe0a830));
    EXPECT_EQ (s.shellScrollbarHandle, argb (0xff102030));

    // The two piano keys are filled as a pair or not at all. Naming the black key also keeps the
    // white one at its default, where the fill on a dark window would have made it 22242a.
    auto one = LegacyColourSet::defaults();
    fillUnsetLegacyColours (one, { "piano.blackKey" });
    EXPECT_EQ (one.pianoWhiteKey, argb (0xffffffff));
    EXPECT_EQ (one.pianoBlackKey, argb (0xff000000));

    // A changed white key protects the black one in the same way, without being named.
    auto changed = LegacyColourSet::defaults();
    changed.pianoWhiteKey = argb (0xffeeeeee);
    fillUnsetLegacyColours (changed, {});
    EXPECT_EQ (changed.pianoBlackKey, argb (0xff000000));
}

TEST_F (LegacyColourSetTest, OlderThemeOverloadUsesTokenDerivation)
{
    LegacyTheme t;
    t.families = defaultFamilies();
    // An override of one token reaches both fields fed by it, while the window still comes from
    // the families: 111114 here, not the 14141c of the default token theme.
    t.overrides["accent.major"] = argb (0xff00ff00);
    const auto s = deriveLegacyColours (t);
    EXPECT_EQ (s.shellAccent, argb (0xff00ff00));
    EXPECT_EQ (s.shellKnob, argb (0xff00ff00));
    EXPECT_EQ (s.shellWindow, argb (0xff111114));
    EXPECT_EQ (s.pianoGap, deriveTokenColour (t, "piano.black"));
}
