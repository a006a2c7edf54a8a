/*
 * Checks how the process-wide theme manager turns token ids into colours, and how edits to the
 * theme change the result. A lookup goes from the id to an assignment of palette slot, variant and
 * alpha, and from there to a palette shade; a token without an entry of its own takes the built-in
 * default. Edits go in through setTheme, setAssignment and setPalette, and the next colour call
 * must already show them. The tests share one singleton and rely on the fixture's base class to
 * reset it around each test.
 */
#include "theme/ThemeManager.h"
#include "ThemeTestSupport.h"

#include <cstring>

using namespace zem::ui;
using zem::ui::test::argb;

class ThemeManagerTest : public zem::ui::test::ThemeStateTest
{
protected:
    ThemeManager& tm = ThemeManager::instance();

    // Works on a copy, so the manager sees the changed slot only once a test passes the result to
    // setTheme.
    static TokenTheme themeWithSlot6 (juce::Colour c)
    {
        auto t = ThemeManager::defaultTheme();
        t.palette[6] = makePaletteSlot ("Green", c);
        return t;
    }
};

TEST_F (ThemeManagerTest, StartsWithTheBuiltInDefaultTheme)
{
    EXPECT_EQ (tm.theme().id, "default");
    EXPECT_EQ (tm.theme().name, "Default");
    EXPECT_TRUE (tm.theme().assignments.empty());
    EXPECT_EQ (tm.colour ("surface.window"), argb (0xff14141c));
    EXPECT_EQ (tm.colour ("text.onActive"), argb (0xff14141c));
    // The overlay is the window colour at alpha 0.72: 0.72 x 255 = 183.6, rounded to 184 = b8.
    EXPECT_EQ (tm.colour ("surface.overlay"), argb (0xb814141c));
    EXPECT_EQ (tm.colour ("shadow"), argb (0x8c0b0b0f));
    EXPECT_EQ (tm.colour ("accent.majorSubtle"), argb (0x38e0a830));
}

TEST_F (ThemeManagerTest, UnknownIdsAreOpaqueBlack)
{
    // Ids match by exact case. Opaque black marks an unknown id, while a known token with an
    // unusable entry gives 00000000.
    for (const char* id : { "Surface.Window", "SURFACE.WINDOW", "nope", "" })
        EXPECT_EQ (tm.colour (id), argb (0xff000000)) << id;
    EXPECT_EQ (ThemeManager::resolveTokenColour (tm.theme(), "nope"), argb (0xff000000));
}

TEST_F (ThemeManagerTest, UnassignedTokensUseTheBuiltInPaletteNotTheThemes)
{
    auto t = themeWithSlot6 (argb (0xff00ff00));
    tm.setTheme (t);
    EXPECT_EQ (tm.colour ("accent.major"), argb (0xffe0a830));

    // Slot -1 means unassigned, so the light variant and the 0.5 in the same entry have no effect.
    t.assignments["accent.major"] = { -1, PaletteVariant::light, 0.5f };
    tm.setTheme (t);
    EXPECT_EQ (tm.colour ("accent.major"), argb (0xffe0a830));

    t.assignments["accent.major"] = { 6, PaletteVariant::base, 1.0f };
    tm.setTheme (t);
    EXPECT_EQ (tm.colour ("accent.major"), argb (0xff00ff00));
}

TEST_F (ThemeManagerTest, OutOfRangeOrInvisibleEntriesResolveToTransparentBlack)
{
    // Slot 16 is one past the last slot, 15. Unlike -1 it does not fall back to the default.
    const TokenAssignment cases[] = { { 16, PaletteVariant::base, 1.0f }, { 2, (PaletteVariant) 3, 1.0f },
                                      { 6, PaletteVariant::base, 0.0f }, { 6, PaletteVariant::base, -0.3f } };
    for (const auto& a : cases)
    {
        tm.setAssignment ("knob.arc", a);
        EXPECT_EQ (tm.colour ("knob.arc"), argb (0x00000000)) << a.slot << " " << a.alpha;
    }
    // A palette shade with alpha 0 but some colour still comes out as 00000000.
    auto p = tm.palette();
    p[5].base = argb (0x00ff00ff);
    tm.setPalette (p);
    tm.setAssignment ("text.dim", { 5, PaletteVariant::base, 1.0f });
    EXPECT_EQ (tm.colour ("text.dim"), argb (0x00000000));
}

TEST_F (ThemeManagerTest, SetAssignmentOfAnUnknownTokenOnlyWarns)
{
    const auto before = tm.colour ("accent.major");
    // Each call appends its own warning; repeats are not merged.
    tm.setAssignment ("nope", { 1, PaletteVariant::base, 1.0f });
    tm.setAssignment ("nope", { 1, PaletteVariant::base, 1.0f });
    ASSERT_EQ (tm.theme().warnings.size(), 2);
    EXPECT_EQ (tm.theme().warnings[0], "setAssignment: unknown token 'nope' ignored");
    EXPECT_EQ (tm.theme().warnings[1], "setAssignment: unknown token 'nope' ignored");
    EXPECT_TRUE (tm.theme().assignments.empty());
    EXPECT_EQ (tm.colour ("accent.major"), before);
}

TEST_F (ThemeManagerTest, SetAssignmentStoresTheWholeEntryUnchecked)
{
    // Range checks happen at lookup, not here: slot 42 and alpha 3 are stored as given, and a
    // later call replaces the whole entry.
    tm.setAssignment ("surface.card", { 42, PaletteVariant::light, 3.0f });
    ASSERT_EQ (tm.theme().assignments.count ("surface.card"), 1u);
    EXPECT_EQ (tm.theme().assignments.at ("surface.card"), (TokenAssignment { 42, PaletteVariant::light, 3.0f }));
    tm.setAssignment ("surface.card", { 6, PaletteVariant::dark, 1.0f });
    EXPECT_EQ (tm.colour ("surface.card"), argb (0xff7b5c1a));
}

TEST_F (ThemeManagerTest, AssignmentForAndIsOverridden)
{
    tm.setAssignment ("text.link", { -1, PaletteVariant::light, 0.5f });
    EXPECT_EQ (tm.assignmentFor ("text.link"), defaultAssignmentFor ("text.link"));
    EXPECT_FALSE (tm.isOverridden ("text.link"));

    // An entry equal to the default does not count as an override: the comparison is by value, not
    // by presence.
    tm.setAssignment ("surface.overlay", { 0, PaletteVariant::base, 0.72f });
    EXPECT_FALSE (tm.isOverridden ("surface.overlay"));

    // Adding 1 to the bit pattern gives the next larger float, so this shows that alpha is
    // compared exactly, without a tolerance.
    float nudged = 0.72f;
    juce::uint32 bits;
    std::memcpy (&bits, &nudged, 4);
    ++bits;
    std::memcpy (&nudged, &bits, 4);
    tm.setAssignment ("surface.overlay", { 0, PaletteVariant::base, nudged });
    EXPECT_TRUE (tm.isOverridden ("surface.overlay"));

    tm.setAssignment ("surface.card", { 7, PaletteVariant::base, 1.0f });
    EXPECT_TRUE (tm.isOverridden ("surface.card"));
    EXPECT_EQ (tm.assignmentFor ("surface.card"), (TokenAssignment { 7, PaletteVariant::base, 1.0f }));
    EXPECT_FALSE (tm.isOverridden ("surface.window"));
    EXPECT_EQ (tm.assignmentFor ("unknown.token"), noAssignment);
}

TEST_F (ThemeManagerTest, SetPaletteRecolorsAssignedTokensOnly)
{
    tm.setAssignment ("knob.arc", { 6, PaletteVariant::base, 1.0f });
    auto p = tm.palette();
    p[6] = makePaletteSlot ("Lime", argb (0xff00ff00));
    tm.setPalette (p);
    EXPECT_EQ (tm.palette()[6].name, "Lime");
    EXPECT_EQ (tm.colour ("knob.arc"), argb (0xff00ff00));
    EXPECT_EQ (tm.colour ("knob.fill"), argb (0xffe0a830)); // unassigned: built-in palette
}

TEST_F (ThemeManagerTest, ResetToDefaultUndoesEdits)
{
    tm.setTheme (themeWithSlot6 (argb (0xff00ff00)));
    tm.setAssignment ("accent.major", { 6, PaletteVariant::base, 1.0f });
    // Leaves a warning behind so that the reset has one to clear.
    tm.setAssignment ("nope", {});
    tm.resetToDefault();
    EXPECT_EQ (tm.theme().id, "default");
    EXPECT_TRUE (tm.theme().warnings.isEmpty());
    EXPECT_EQ (tm.colour ("accent.major"), argb (0xffe0a830));
}
