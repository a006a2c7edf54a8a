/*
 * Checks how a token's colour is worked out from family ramps and overrides. rampFromColour
 * spreads one colour into twelve shades, and rampFromAnchors picks which of several colours to
 * spread. deriveTokenColour then follows the token's rule, which may lead to another token, so an
 * override on one token reaches those that depend on it. TokenDeriver does this walk with a cache
 * and a warning list owned by the caller; small hand-made rule tables test how it handles cycles,
 * unknown references and depth.
 */
#include "theme/ColourMath.h"
#include "theme/TokenDerivation.h"
#include "ThemeTestSupport.h"

#include <string>
#include <vector>

using namespace zem::ui;
using zem::ui::test::argb;

namespace
{
LegacyTheme defaultLegacyTheme()
{
    LegacyTheme t;
    t.families = defaultFamilies();
    return t;
}
} // namespace

TEST (TokenDerivation, RulesCoverEveryTokenInTableOrder)
{
    const auto& rules = derivationRules();
    const auto& tokens = designTokens();
    // Rule i must belong to token i: the two tables run in parallel, so a token added to one needs
    // its rule at the same place in the other.
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ (rules[i].token, tokens[i].id);
    EXPECT_EQ (colourFamilies()[15].key, "hue6");
}

TEST (TokenDerivation, RampSpansBrightnessFromDarkToLight)
{
    // FF4A4A5C: hue 2/3, saturation 18/92; entry 0 has brightness 0.08
    // (20.4 -> 20) and saturation 0.92 x 18/92.
    const auto ramp = rampFromColour (argb (0xff4a4a5c));
    EXPECT_EQ (ramp[0], argb (0xff111114));
    EXPECT_EQ (ramp[11].getBrightness(), 1.0f);
    EXPECT_NEAR (ramp[11].getSaturation(), 0.32f * 18.0f / 92.0f, 0.01f);
    for (int i = 1; i < rampLength; ++i)
        EXPECT_GT (ramp[(size_t) i].getBrightness(), ramp[(size_t) i - 1].getBrightness());

    for (const auto& c : rampFromColour (argb (0xff7a7a80))) // saturation 6/128 <= 0.08
        EXPECT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << c.toDisplayString (true);
    for (const auto& c : rampFromColour (argb (0x80e0a830)))
        EXPECT_EQ (c.getAlpha(), 0x80);
    // Alpha carries over to the whole ramp, but alpha 0 drops the colour too and gives plain
    // 00000000.
    for (const auto& c : rampFromColour (argb (0x00e0a830)))
        EXPECT_EQ (c, argb (0x00000000));
}

TEST (TokenDerivation, AnchorIsTheMostSaturatedThenBrightestThenFirst)
{
    // Grey has no saturation and loses; red and green tie on saturation and brightness, so the
    // first one wins.
    EXPECT_EQ (rampFromAnchors ({ argb (0xff808080), argb (0xffff0000), argb (0xff00ff00) }),
               rampFromColour (argb (0xffff0000)));
    EXPECT_EQ (rampFromAnchors ({ argb (0xff800000), argb (0xffff0000) }), rampFromColour (argb (0xffff0000)));
    // The transparent red is left out of the comparison, otherwise its full saturation would beat
    // the grey.
    EXPECT_EQ (rampFromAnchors ({ argb (0x00ff0000), argb (0xff808080) }), rampFromColour (argb (0xff808080)));
    EXPECT_EQ (rampFromAnchors ({ argb (0x00ff0000) }), FamilyRamp {});
    EXPECT_EQ (rampFromAnchors ({}), FamilyRamp {});
}

TEST (TokenDerivation, DefaultFamiliesGiveTheirRampEntries)
{
    const auto t = defaultLegacyTheme();
    EXPECT_EQ (deriveTokenColour (t, "surface.window"), argb (0xff111114));
    EXPECT_EQ (deriveTokenColour (t, "accent.major"), rampFromColour (argb (0xffe0a830))[6]);
    EXPECT_EQ (deriveTokenColour (t, "shadow"), argb (0x8c000000));
    EXPECT_EQ (deriveTokenColour (t, "surface.sunken"), shadeTowardsBlack (argb (0xff111114), 0.25f));
    EXPECT_EQ (deriveTokenColour (t, "series.0"), deriveTokenColour (t, "accent.major"));
    EXPECT_EQ (deriveTokenColour (t, "series.7"), deriveTokenColour (t, "accent.minor"));
    EXPECT_EQ (deriveTokenColour (t, "mod.lfo.1"), deriveTokenColour (t, "series.4"));
    // Text on a dark card is the lightest neutral shade.
    EXPECT_EQ (deriveTokenColour (t, "text.primary"), defaultFamilies()[0][11]);
    EXPECT_EQ (deriveTokenColour (t, "no.such.token"), argb (0xff000000));
}

TEST (TokenDerivation, AnAccentOverrideFlowsIntoItsDependants)
{
    const auto plain = defaultLegacyTheme();
    auto red = plain;
    red.overrides["accent.major"] = argb (0xffff0000);

    for (const char* token : { "text.link", "accent.majorHover", "accent.majorSubtle", "cell.hover", "series.0",
                               "series.3", "series.6", "knob.arc", "slider.thumb" })
        EXPECT_NE (deriveTokenColour (red, token), deriveTokenColour (plain, token)) << token;
    // The subtle form keeps the accent's red, green and blue and sets alpha to 38.
    EXPECT_EQ (deriveTokenColour (red, "accent.majorSubtle"), argb (0x38ff0000));
    EXPECT_EQ (deriveTokenColour (red, "series.7"), deriveTokenColour (plain, "series.7"));
    // Pure red is dark enough that the darkest neutral wins over the lightest.
    EXPECT_EQ (deriveTokenColour (red, "text.onAccent"), defaultFamilies()[0][0]);
    EXPECT_EQ (deriveTokenColour (plain, "text.onAccent"), defaultFamilies()[0][0]);
    // text.onAccent is chosen between the two ends of the neutral ramp according to the accent:
    // navy 000080 switches it from entry 0 to entry 11.
    red.overrides["accent.major"] = argb (0xff000080);
    EXPECT_EQ (deriveTokenColour (red, "text.onAccent"), defaultFamilies()[0][11]);
}

TEST (TokenDerivation, TextOverridesReachOnlyTheirDependants)
{
    const auto plain = defaultLegacyTheme();
    auto primary = plain;
    primary.overrides["text.primary"] = argb (0xffff00ff);
    for (const char* token : { "text.secondary", "text.dim", "text.disabled" })
        EXPECT_NE (deriveTokenColour (primary, token), deriveTokenColour (plain, token)) << token;

    auto dim = plain;
    // Dependence runs one way: text.dim follows text.primary, but text.primary does not follow
    // text.dim.
    dim.overrides["text.dim"] = argb (0xff00ff00);
    EXPECT_EQ (deriveTokenColour (dim, "text.dim"), argb (0xff00ff00));
    for (const char* token : { "text.primary", "text.secondary", "text.disabled" })
        EXPECT_EQ (deriveTokenColour (dim, token), deriveTokenColour (plain, token)) << token;
}

TEST (TokenDerivation, TransparentFamiliesGiveTransparentOrBlackColours)
{
    LegacyTheme empty; // all 192 family colours 00000000
    // Rules that set an alpha put it on the black of 00000000, giving b8000000 here and 38000000
    // below; text.primary and surface.window pass the transparent colour through.
    EXPECT_EQ (deriveTokenColour (empty, "surface.overlay"), argb (0xb8000000));
    EXPECT_EQ (deriveTokenColour (empty, "text.primary"), argb (0x00000000));
    EXPECT_EQ (deriveTokenColour (empty, "accent.majorSubtle"), argb (0x38000000));
    EXPECT_EQ (deriveTokenColour (empty, "surface.window"), argb (0x00000000));
}

TEST (TokenDeriver, ReportsACycleOnceAndGivesMagenta)
{
    using Kind = DerivationRule::Kind;
    const DerivationRule rules[] = { { "a", Kind::same, 0, 0, "b" }, { "b", Kind::same, 0, 0, "a" },
                                     { "c", Kind::same, 0, 0, "missing" } };
    const FamilyRamps families {};
    const OverrideMap overrides;
    ColourCache cache;
    juce::StringArray warnings;
    TokenDeriver deriver (families, overrides, cache, warnings, rules);

    EXPECT_EQ (deriver.resolve ("a"), argb (0xffff00ff));
    EXPECT_EQ (warnings, juce::StringArray ("token derivation cycle: a -> b -> a"));
    // Both members of the cycle are cached as magenta, not only the one asked for.
    EXPECT_EQ (cache.at ("a"), argb (0xffff00ff));
    EXPECT_EQ (cache.at ("b"), argb (0xffff00ff));

    EXPECT_EQ (deriver.resolve ("c"), argb (0xff000000));
    // The second call is answered from the cache entry for c, so the warning is not repeated;
    // missing itself gets no entry.
    EXPECT_EQ (deriver.resolve ("c"), argb (0xff000000));
    EXPECT_EQ (warnings.size(), 2);
    EXPECT_EQ (warnings[1], "unknown token referenced: missing");
    EXPECT_EQ (cache.count ("missing"), 0u);

    // Clearing the caller's cache makes the deriver walk the cycle again; the path in the warning
    // now starts at b, the token asked for.
    cache.clear();
    deriver.resolve ("b");
    EXPECT_EQ (warnings.size(), 3);
    EXPECT_EQ (warnings[2], "token derivation cycle: b -> a -> b");
}

TEST (TokenDeriver, StopsAtSixtyFourLevels)
{
    using Kind = DerivationRule::Kind;
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
        names.push_back ("t" + std::to_string (i));
    std::vector<DerivationRule> rules;
    // t0 leads through t1 and onwards to t69, a chain of 70 tokens whose end is opaque black.
    for (int i = 0; i < 69; ++i)
        rules.push_back ({ names[(size_t) i], Kind::same, 0, 0, names[(size_t) i + 1] });
    rules.push_back ({ names.back(), Kind::blackAlpha, 0, 0, {}, {}, 1.0f });

    const FamilyRamps families {};
    const OverrideMap overrides;
    ColourCache cache;
    juce::StringArray warnings;
    TokenDeriver deriver (families, overrides, cache, warnings, rules);
    // t0 to t63 fill the 64 levels, so t64 is the first token refused. One warning covers the
    // whole chain, and the caller gets magenta.
    EXPECT_EQ (deriver.resolve ("t0"), argb (0xffff00ff));
    EXPECT_EQ (warnings, juce::StringArray ("token derivation depth exceeded at: t64"));

    // A chain that fits resolves normally.
    cache.clear();
    // From t10 to t69 there are 60 levels. The cache is emptied first, or magenta left from the
    // walk above could come back.
    EXPECT_EQ (deriver.resolve ("t10"), argb (0xff000000));
}

TEST (TokenDeriver, OverridesWinAndAreCached)
{
    const FamilyRamps families = defaultFamilies();
    const OverrideMap overrides { { "accent.major", argb (0xff123456) } };
    ColourCache cache;
    juce::StringArray warnings;
    // Without a rule table argument the deriver uses its default rules, in which knob.fill leads
    // to accent.major; the override met on the way is cached too.
    TokenDeriver deriver (families, overrides, cache, warnings);
    EXPECT_EQ (deriver.resolve ("knob.fill"), argb (0xff123456));
    EXPECT_EQ (cache.at ("accent.major"), argb (0xff123456));
    EXPECT_TRUE (warnings.isEmpty());
}
