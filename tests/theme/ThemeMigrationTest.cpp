/*
 * Checks how theme JSON of versions 2 to 5 is turned into the current form. readLegacyTheme takes
 * one theme element and yields colour overrides by token, a ramp of twelve shades for each of
 * sixteen families, and warnings in a fixed order. Versions 2 and 3 are read through named legacy
 * fields that map to tokens; versions 4 and 5 can carry ramps under base and an overrides object.
 * Unusable values lead to a warning or a default, not to a failed read. The last test runs whole
 * files through readThemesFile, where the result becomes assignments to palette slots.
 */
#include "theme/ColourMath.h"
#include "theme/ThemeDocument.h"
#include "theme/ThemeMigration.h"
#include "ThemeTestSupport.h"

using namespace zem::ui;
using zem::ui::test::argb;

namespace
{
juce::var parse (const juce::String& json) { return juce::JSON::parse (json); }

// Fixes the id to "t", which the expected warning texts below quote.
LegacyTheme read (const juce::String& elementJson, int version)
{
    return readLegacyTheme (parse (elementJson), version, "t", "T");
}

// Versions 2 and 3 add this warning even to a theme with nothing wrong in it, so the expected
// lists for them include it.
const juce::String noToken = "theme 't': no canonical token for chordCellBorderWidth (float, not a colour); left at defaults";

juce::var fixtureTheme (const char* file, int index)
{
    const auto root = juce::JSON::parse (juce::File (ZEM_TEST_DATA_DIR).getChildFile ("theme").getChildFile (file));
    return root["themes"][index];
}
} // namespace

TEST (ThemeMigration, VersionTwoWithoutGroupsOverridesEveryCanonicalToken)
{
    const auto t = read ("{\"id\": \"t\"}", 2);
    EXPECT_EQ (t.warnings, juce::StringArray (noToken));
    // Rebuilds the expected colours by hand: the chord cell and fretboard fields take their shell
    // counterparts first, then the empty key set tells fillUnsetLegacyColours that no field was
    // supplied.
    auto filled = LegacyColourSet::defaults();
    filled.chordCellFill = filled.shellCard;
    filled.chordCellOutline = filled.shellBorder;
    filled.chordCellSelected = filled.fretboardChord = filled.shellAccent;
    filled.chordCellPlayBar = filled.fretboardRoot = filled.fretboardOpen = filled.shellAccentBass;
    filled.fretboardMuted = filled.shellAccentAlert;
    filled.fretboardMarker = filled.shellTextDim;
    fillUnsetLegacyColours (filled, {});
    // The first field of each token wins: piano.gap before piano.blackKey,
    // shell.border before shell.knobTrack.
    EXPECT_EQ (t.overrides.at ("piano.black"), filled.pianoGap);
    EXPECT_EQ (t.overrides.at ("border.default"), filled.shellBorder);
    EXPECT_EQ (t.overrides.at ("surface.window"), argb (0xff0f0f16));
    EXPECT_EQ (t.overrides.at ("fretboard.wood"), argb (0xff191924)); // dark window: the card colour
    // Several fields can share one token, so the expected count is that of distinct tokens, not of
    // rows.
    std::set<std::string> tokens;
    for (const auto& row : legacyFieldTokens())
        tokens.emplace (row.token);
    EXPECT_EQ (t.overrides.size(), tokens.size());
}

TEST (ThemeMigration, VersionTwoFlatGroups)
{
    const auto t = readLegacyTheme (fixtureTheme ("v2.json", 0), 2, "t", "T");
    EXPECT_EQ (t.overrides.at ("surface.window"), argb (0xff101018));
    EXPECT_EQ (t.overrides.at ("accent.major"), argb (0xffe0a830));
    EXPECT_EQ (t.overrides.at ("status.success"), argb (0xff00c050));
    EXPECT_EQ (t.overrides.at ("piano.white"), argb (0xfffffff0)); // naturalKey beats whiteKey
    EXPECT_EQ (t.overrides.at ("fretboard.wood"), argb (0xff5a3a20));
    EXPECT_EQ (t.overrides.at ("chord.cell"), argb (0xff202030)); // copied from the card
}

TEST (ThemeMigration, VersionThreeBlocks)
{
    // In version 3 a shell block overrides only what it names: one field gives one override. Six
    // digits are read as opaque, 112233 becoming ff112233.
    const auto onlyAccent = read ("{\"shell\": {\"accent\": \"112233\"}}", 3);
    EXPECT_EQ (onlyAccent.overrides.size(), 1u);
    EXPECT_EQ (onlyAccent.overrides.at ("accent.major"), argb (0xff112233));
    EXPECT_EQ (onlyAccent.warnings, juce::StringArray (noToken));

    // accentGreen and accentBass both lead to status.success; when both are given, accentBass
    // wins.
    const auto both = read ("{\"shell\": {\"accentGreen\": \"00FF00\", \"accentBass\": \"008000\"}}", 3);
    EXPECT_EQ (both.overrides.at ("status.success"), argb (0xff008000));
    const auto older = read ("{\"shell\": {\"accentBlue\": \"0000FF\"}}", 3);
    EXPECT_EQ (older.overrides.at ("status.info"), argb (0xff0000ff));

    // A fully transparent colour counts as invalid and gets no override, whereas the unreadable
    // text further down keeps the default as one. The field's warning comes before the general
    // one.
    const auto invisible = read ("{\"shell\": {\"accent\": \"00000000\", \"knob\": \"FF0000\"}}", 3);
    EXPECT_EQ (invisible.warnings, juce::StringArray ("theme 't': field 'shell.accent' is not a valid colour; no override recorded",
                                                      noToken));
    EXPECT_EQ (invisible.overrides.count ("accent.major"), 0u);
    EXPECT_EQ (invisible.overrides.at ("knob.arc"), argb (0xffff0000));

    // Present with an unusable value: supplied, so the default stays and is an override.
    const auto junk = read ("{\"shell\": {\"text\": \"junk\"}}", 3);
    EXPECT_EQ (junk.overrides.at ("text.primary"), argb (0xffe8e8f2));

    const auto flat = read ("{\"colors\": {\"accentAmber\": \"FF8800\"}}", 3);
    EXPECT_EQ (flat.overrides.at ("accent.major"), argb (0xffff8800));
    EXPECT_GT (flat.overrides.size(), 40u); // flat form: every field counts as supplied
}

TEST (ThemeMigration, VersionThreeFixtureKeepsTheLightWindowChoices)
{
    const auto t = readLegacyTheme (fixtureTheme ("v3.json", 0), 3, "t", "T");
    EXPECT_EQ (t.overrides.at ("surface.window"), argb (0xfff0f0f0));
    EXPECT_EQ (t.overrides.at ("status.success"), argb (0xff008000));
    EXPECT_EQ (t.overrides.count ("control.background"), 0u); // filled, not supplied: no override
    EXPECT_EQ (t.overrides.count ("text.onAccent"), 0u); // checkboxMark 00000000
    EXPECT_EQ (t.warnings[0], "theme 't': field 'shell.checkboxMark' is not a valid colour; no override recorded");
    EXPECT_EQ (t.overrides.count ("fretboard.wood"), 0u); // not supplied
}

TEST (ThemeMigration, FamilyWarningsDependOnTheVersion)
{
    // A theme without base draws no family warning in either version, and version 4 also accepts
    // an empty base silently.
    EXPECT_TRUE (read ("{}", 4).warnings.isEmpty());
    EXPECT_TRUE (read ("{}", 5).warnings.isEmpty());
    EXPECT_TRUE (read ("{\"base\": {}}", 4).warnings.isEmpty());
    const auto v5 = read ("{\"base\": {\"bogus\": []}}", 5);
    // Sixteen missing families plus the unknown one give 17, in family order with the unknown key
    // last.
    ASSERT_EQ (v5.warnings.size(), 17);
    EXPECT_EQ (v5.warnings[0], "theme 't' base.neutral: family missing; derived ramp used");
    EXPECT_EQ (v5.warnings[15], "theme 't' base.hue6: family missing; derived ramp used");
    EXPECT_EQ (v5.warnings[16], "theme 't' base.bogus: unknown family ignored");
    EXPECT_EQ (read ("{\"base\": 3}", 4).warnings, juce::StringArray ("theme 't': base is not an object; derived ramps used"));
    // A null ramp adds one warning, as an absent one does, so the total stays at one per family,
    // 16.
    EXPECT_EQ (read ("{\"base\": {\"neutral\": null}}", 5).warnings.size(), 16);
}

TEST (ThemeMigration, RampsAreInterpolatedOverGaps)
{
    // Entries 1 to 10 are unusable, nine numbers and one word, so ten entry warnings and one for
    // the partial ramp make 11.
    const auto t = read (R"({"base": {"neutral": ["FF000000", 1, 2, 3, 4, 5, 6, 7, 8, 9, "no", "FFFFFFFF"]}})", 4);
    ASSERT_EQ (t.warnings.size(), 11);
    EXPECT_EQ (t.warnings[0], "theme 't' base.neutral: entry 1 is not a colour; interpolating over it");
    EXPECT_EQ (t.warnings[10], "theme 't' base.neutral: partial ramp (2/12 entries); gaps interpolated");
    const auto& ramp = t.families[0];
    EXPECT_EQ (ramp[0], argb (0xff000000));
    EXPECT_EQ (ramp[11], argb (0xffffffff));
    // Shade k lies k/11 of the way between the two given ends, so k = 1 is about 9% of the way to
    // white.
    for (int k = 1; k < 11; ++k)
        EXPECT_EQ (ramp[(size_t) k], mixColours (argb (0xff000000), argb (0xffffffff), (float) k / 11.0f)) << k;

    // Only entry 5 is usable, and that single colour fills the whole ramp. Entries 6 to 11 are
    // absent rather than wrong and draw no warning of their own.
    const auto lastOnly = read (R"({"base": {"info": ["", "", "", "", "", "#3B92F0"]}})", 4);
    for (const auto& c : lastOnly.families[9])
        EXPECT_EQ (c, argb (0xff3b92f0));
    EXPECT_EQ (lastOnly.warnings.size(), 6); // five entries and the partial ramp

    juce::StringArray fourteen;
    // Entry i is 101010 times i + 1, so the twelfth, the last one kept, is c0c0c0 and the two
    // after it are dropped.
    for (int i = 0; i < 14; ++i)
        fourteen.add ("\"" + juce::String::toHexString (0x101010 * (i + 1)) + "\"");
    const auto many = read ("{\"base\": {\"hue1\": [" + fourteen.joinIntoString (",") + "]}}", 4);
    EXPECT_EQ (many.warnings, juce::StringArray ("theme 't' base.hue1: more than 12 entries; using the first 12"));
    EXPECT_EQ (many.families[10][11], argb (0xffc0c0c0));

    // The word and the transparent red each draw a warning first, hence index 2.
    const auto none = read (R"({"base": {"hue2": ["x", "00FF0000"]}})", 4);
    EXPECT_EQ (none.warnings[2], "theme 't' base.hue2: no usable entries; keeping the derived ramp");
    EXPECT_EQ (none.families[11], defaultFamilies()[11]);
}

TEST (ThemeMigration, ARampGivenAsTextStillCountsAsSupplied)
{
    // The first estimate from "shell" puts a red window into the neutral
    // family; the second estimate would replace an unsupplied family.
    const auto t = read (R"({"shell": {"window": "800000"}, "base": {"neutral": "nope"}, "overrides": {"surface.window": "00FF00"}})", 4);
    EXPECT_EQ (t.warnings, juce::StringArray ("theme 't' base.neutral: value is not an array; keeping the derived ramp"));
    // The expected family is built from the red window 800000 alone, with only that key marked as
    // supplied; the green override must leave no trace in it.
    LegacyKeySet supplied { "shell.window" };
    auto estimate = LegacyColourSet::defaults();
    estimate.shellWindow = argb (0xff800000);
    fillUnsetLegacyColours (estimate, supplied);
    EXPECT_EQ (t.families[0], familiesFromLegacyColours (estimate)[0]);
}

TEST (ThemeMigration, OverridesOfVersionsFourAndFive)
{
    const auto t = readLegacyTheme (fixtureTheme ("v4.json", 0), 4, "t", "T");
    EXPECT_EQ (t.overrides.size(), 1u);
    EXPECT_EQ (t.overrides.at ("accent.minor"), argb (0xff7c4dff));
    // Warnings about base come before those about overrides.
    const juce::StringArray expected { "theme 't' base.accentMajor: partial ramp (1/12 entries); gaps interpolated",
                                       "theme 't': unknown override token 'nope.token' skipped",
                                       "theme 't': override 'text.dim' is not a valid colour; skipped" };
    EXPECT_EQ (t.warnings.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    // An empty array passes without a warning, a number does not.
    EXPECT_EQ (read ("{\"overrides\": []}", 5).warnings.size(), 0);
    EXPECT_EQ (read ("{\"overrides\": 7}", 5).warnings, juce::StringArray ("theme 't': overrides is not an object; ignored"));
}

TEST (ThemeMigration, DocumentsOfEveryOlderVersionBecomeFullThemes)
{
    for (const char* file : { "v2.json", "v3.json", "v4.json", "v5.json" })
    {
        const auto doc = readThemesFile (juce::File (ZEM_TEST_DATA_DIR).getChildFile ("theme").getChildFile (file));
        ASSERT_TRUE (doc.ok) << file;
        for (const auto& [id, theme] : doc.themes)
        {
            EXPECT_EQ (theme.id, id);
            int assigned = 0;
            for (const auto& token : designTokens())
                if (auto it = theme.assignments.find (token.id); it != theme.assignments.end())
                {
                    ++assigned;
                    // A migrated theme must not hold slot -1, since that would send the token back
                    // to the built-in palette.
                    EXPECT_GE (it->second.slot, 0);
                    EXPECT_LT (it->second.slot, 16);
                }
            EXPECT_GE (assigned, 100) << file << " " << id;
            // Equal counts prove that assignments holds no key outside designTokens.
            EXPECT_EQ (theme.assignments.size(), (size_t) assigned);
        }
    }
    const auto v3 = readThemesFile (juce::File (ZEM_TEST_DATA_DIR).getChildFile ("theme/v3.json"));
    EXPECT_EQ (v3.version, 3);
    EXPECT_EQ (v3.descriptors[1].name, "flat3"); // name defaults to the id
    EXPECT_EQ (v3.themes.at ("flat3").warnings.size(), 1);
    const auto v5 = readThemesFile (juce::File (ZEM_TEST_DATA_DIR).getChildFile ("theme/v5.json"));
    EXPECT_TRUE (v5.themes.at ("fam5").warnings.contains ("theme 'fam5' base.extra: unknown family ignored"));
    EXPECT_TRUE (v5.themes.at ("fam5").warnings.contains ("theme 'fam5' base.accentMinor: value is not an array; keeping the derived ramp"));
    EXPECT_TRUE (v5.themes.at ("fam5").warnings.contains ("theme 'fam5' base.accentWarm: more than 12 entries; using the first 12"));
}
