/*
 * Works out a design token's colour for an older theme from a table of rules, each of which reads
 * a shade of a colour family or builds on other tokens. TokenDeriver tries its cache, then the
 * theme's overrides, then the token's rule, which may call back into resolve for the tokens it
 * names. The ramp functions supply the families, twelve shades computed from one colour. Cache,
 * warnings and the stack of tokens in progress are shared by the whole recursion, so finished
 * tokens are reused and a loop ends in a warning and magenta.
 */
#include "theme/TokenDerivation.h"

#include "theme/ColourMath.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{
namespace
{

using Kind = DerivationRule::Kind;

constexpr DerivationRule entry (std::string_view token, int family, int e) { return { token, Kind::familyEntry, family, e }; }
constexpr DerivationRule same (std::string_view token, std::string_view x) { return { token, Kind::same, 0, 0, x }; }
constexpr DerivationRule tint (std::string_view token, std::string_view x, float t) { return { token, Kind::tint, 0, 0, x, {}, t }; }
constexpr DerivationRule shade (std::string_view token, std::string_view x, float t) { return { token, Kind::shade, 0, 0, x, {}, t }; }
constexpr DerivationRule alpha (std::string_view token, std::string_view x, float a) { return { token, Kind::alpha, 0, 0, x, {}, a }; }
constexpr DerivationRule mix (std::string_view token, std::string_view x, std::string_view y, float t) { return { token, Kind::mix, 0, 0, x, y, t }; }
constexpr DerivationRule contrast (std::string_view token, std::string_view x) { return { token, Kind::contrast, 0, 0, x }; }
// The fraction k / 7 runs from 0 at k = 0 to 1 at k = 7. mod.lfo.1 and mod.lfo.2 pass 4 and 5,
// about 0.571 and 0.714, and so match series.4 and series.5 unless one of them is overridden.
constexpr DerivationRule series (std::string_view token, int k) { return { token, Kind::series, 0, 0, {}, {}, (float) k / 7.0f }; }

// Listed in token-table order.
constexpr DerivationRule ruleRows[] = {
    // Surface
    entry ("surface.window", 0, 0), entry ("surface.card", 0, 1), entry ("surface.elevated", 0, 2),
    { "surface.sunken", Kind::familyShade, 0, 0, {}, {}, 0.25f },
    { "surface.overlay", Kind::familyAlpha, 0, 0, {}, {}, 0.72f },
    entry ("border.default", 0, 4), entry ("border.strong", 0, 6), entry ("divider", 0, 3),
    { "shadow", Kind::blackAlpha, 0, 0, {}, {}, 0.55f },
    // Text
    contrast ("text.primary", "surface.card"),
    mix ("text.secondary", "text.primary", "surface.card", 0.32f),
    mix ("text.dim", "text.primary", "surface.card", 0.55f),
    mix ("text.disabled", "text.primary", "surface.card", 0.76f),
    contrast ("text.onAccent", "accent.major"),
    contrast ("text.onActive", "control.active"),
    same ("text.link", "accent.major"),
    // Accent
    entry ("accent.major", 1, 6),
    tint ("accent.majorHover", "accent.major", 0.14f), shade ("accent.majorPressed", "accent.major", 0.2f),
    alpha ("accent.majorSubtle", "accent.major", 0.22f),
    entry ("accent.minor", 2, 6),
    tint ("accent.minorHover", "accent.minor", 0.14f), shade ("accent.minorPressed", "accent.minor", 0.2f),
    alpha ("accent.minorSubtle", "accent.minor", 0.22f),
    entry ("accent.neutral", 5, 6),
    tint ("accent.neutralHover", "accent.neutral", 0.14f), shade ("accent.neutralPressed", "accent.neutral", 0.2f),
    alpha ("accent.neutralSubtle", "accent.neutral", 0.22f),
    // Control
    same ("control.background", "surface.elevated"), same ("control.border", "border.default"),
    same ("control.active", "accent.major"),
    mix ("control.disabled", "control.background", "surface.window", 0.55f),
    same ("control.focus", "accent.major"), same ("slider.track", "surface.sunken"),
    same ("slider.fill", "accent.major"), tint ("slider.thumb", "accent.major", 0.08f),
    same ("knob.fill", "accent.major"), same ("knob.arc", "accent.major"),
    same ("toggle.on", "accent.major"), same ("toggle.off", "surface.elevated"),
    same ("combo.background", "control.background"), same ("combo.backgroundActive", "control.active"),
    same ("textEditor.background", "control.background"), same ("textEditor.outline", "control.border"),
    same ("textEditor.backgroundActive", "control.active"), entry ("scrollbar.thumb", 0, 5),
    // Status
    entry ("status.success", 6, 4), entry ("status.warning", 7, 4), entry ("status.danger", 8, 4),
    entry ("status.info", 9, 4),
    // Data
    mix ("graph.grid", "border.default", "surface.card", 0.55f),
    same ("graph.curve", "accent.major"), same ("filter.curve", "accent.major"),
    same ("distortion.curve", "accent.major"), same ("reverb.curve", "accent.minor"),
    same ("delay.curve", "accent.major"), same ("analogDelay.curve", "status.danger"),
    same ("chorus.curve", "accent.minor"), same ("comp.low", "accent.minor"),
    same ("comp.mid", "accent.major"), same ("comp.high", "status.danger"),
    same ("comp.mono", "accent.minor"), same ("envelope.1", "accent.major"),
    same ("envelope.2", "accent.minor"), same ("envelope.3", "status.success"),
    same ("envelope.4", "status.danger"), same ("meter", "status.success"),
    same ("playhead", "accent.major"),
    // Musical
    entry ("piano.white", 0, 10), entry ("piano.black", 0, 0), same ("piano.highlight", "accent.major"),
    entry ("fretboard.wood", 3, 1), entry ("fretboard.wire", 0, 6), entry ("fretboard.string", 3, 7),
    entry ("fretboard.marker", 0, 5), same ("fretboard.scaleDot", "status.info"),
    same ("fretboard.scaleDotRoot", "status.info"), same ("note.active", "accent.major"),
    same ("chord.cell", "surface.card"), same ("chord.cellActive", "accent.major"),
    same ("harmony.tonic", "accent.minor"), same ("harmony.predominant", "status.warning"),
    same ("harmony.dominant", "status.danger"), same ("harmony.outside", "accent.major"),
    same ("harmony.mediant", "status.info"), same ("harmony.smooth", "accent.minor"),
    // Instrument
    mix ("cell.idle", "surface.card", "border.default", 0.3f), same ("cell.beat", "accent.major"),
    tint ("cell.active", "accent.major", 0.18f), mix ("cell.hover", "surface.elevated", "accent.major", 0.3f),
    same ("pad.idle", "surface.card"), same ("pad.active", "accent.major"),
    tint ("pad.triggered", "accent.major", 0.18f), same ("pad.muted", "status.danger"),
    same ("pad.solo", "status.warning"), same ("mixer.channel", "surface.card"),
    same ("mixer.strip", "surface.elevated"), same ("mixer.fader", "accent.major"),
    // Series
    series ("series.0", 0), series ("series.1", 1), series ("series.2", 2), series ("series.3", 3),
    series ("series.4", 4), series ("series.5", 5), series ("series.6", 6), series ("series.7", 7),
    // Modulation
    same ("mod.env.1", "status.danger"), same ("mod.env.2", "status.success"),
    same ("mod.env.3", "status.warning"), same ("mod.env.4", "status.info"),
    series ("mod.lfo.1", 4), series ("mod.lfo.2", 5),
};
// Checks the number of rows, not their order or spelling. derivationRules copies them into an
// array of designTokenCount, so a surplus row would be written past its end and a lacking one
// would leave a rule with an empty token.
static_assert (std::size (ruleRows) == designTokenCount);

const juce::Colour transparentBlack { 0x00000000 };
const juce::Colour opaqueBlack { 0xff000000 };
const juce::Colour opaqueMagenta { 0xffff00ff };

} // namespace

// The third value of a row equals its position, and the rules use the same number to pick a ramp
// out of FamilyRamps. Reordering rows would part a family's key from its ramp.
const std::array<ColourFamily, familyCount>& colourFamilies()
{
    static const std::array<ColourFamily, familyCount> table { {
        { "neutral", "Neutral", 0 },          { "accentMajor", "Accent major", 1 },
        { "accentMinor", "Accent minor", 2 }, { "accentWarm", "Accent warm", 3 },
        { "accentCool", "Accent cool", 4 },   { "accentNeutral", "Accent neutral", 5 },
        { "success", "Success", 6 },          { "warning", "Warning", 7 },
        { "danger", "Danger", 8 },            { "info", "Info", 9 },
        { "hue1", "Hue 1", 10 },              { "hue2", "Hue 2", 11 },
        { "hue3", "Hue 3", 12 },              { "hue4", "Hue 4", 13 },
        { "hue5", "Hue 5", 14 },              { "hue6", "Hue 6", 15 },
    } };
    return table;
}

// Takes hue, saturation and alpha from the colour but ignores its brightness, so the colour itself
// need not occur in the ramp. A fully transparent colour gives twelve transparent entries.
FamilyRamp rampFromColour (juce::Colour colour)
{
    FamilyRamp ramp {};
    if (colour.getAlpha() == 0)
        return ramp;
    const float h = colour.getHue(), s = colour.getSaturation(), a = colour.getFloatAlpha();
    for (int i = 0; i < rampLength; ++i)
    {
        // The divisor is rampLength - 1, so t runs from 0 to 1. Entry 0 gets brightness 0.08 and
        // 0.92 of the source saturation, entry 11 brightness 1 and 0.32 of it. Entry 6 has t =
        // 0.545, which gives brightness of about 0.61 and 0.69 of the saturation.
        const float t = (float) i / 11.0f;
        const float brightness = std::pow (t, 0.9f) * 0.92f + 0.08f;
        // A saturation of 0.08 or less counts as grey and makes the whole ramp neutral, so a
        // barely present hue does not tint the shades.
        const float saturation = s > 0.08f ? (0.92f - std::pow (t, 1.6f) * 0.6f) * s : 0.0f;
        ramp[(size_t) i] = juce::Colour (h, saturation, brightness, a);
    }
    return ramp;
}

FamilyRamp rampFromAnchors (const std::vector<juce::Colour>& anchors)
{
    const juce::Colour* anchor = nullptr;
    for (const auto& c : anchors)
    {
        if (c.getAlpha() == 0)
            continue;
        if (anchor == nullptr)
        {
            anchor = &c;
            continue;
        }
        const float s = c.getSaturation(), best = anchor->getSaturation();
        // Both comparisons are strict, so a full tie keeps the earlier colour. Saturations 0.4,
        // 0.7, 0.7 with brightness 0.9, 0.3, 0.6 pick the third: the second wins on saturation,
        // then loses the tie on brightness.
        if (s > best || (s == best && c.getBrightness() > anchor->getBrightness()))
            anchor = &c;
    }
    return anchor != nullptr ? rampFromColour (*anchor) : FamilyRamp {};
}

const FamilyRamps& defaultFamilies()
{
    static const FamilyRamps ramps = []
    {
        // One base per family, placed by family number: the second value belongs to accentMajor,
        // whose entry 6 becomes accent.major.
        static constexpr juce::uint32 bases[familyCount] = {
            0xff4a4a5c, 0xffe0a830, 0xff3b92f0, 0xffe06030, 0xff10a5b4, 0xff8a8a9a, 0xff0f9d58, 0xffe0a020,
            0xffe04038, 0xff3b92f0, 0xff7c4dff, 0xffe0409a, 0xff8bc420, 0xff4a5ae0, 0xffe0355e, 0xffb08550,
        };
        FamilyRamps r {};
        for (int i = 0; i < familyCount; ++i)
            r[(size_t) i] = rampFromColour (juce::Colour (bases[i]));
        return r;
    }();
    return ramps;
}

const std::array<DerivationRule, designTokenCount>& derivationRules()
{
    static const auto table = []
    {
        std::array<DerivationRule, designTokenCount> rows {};
        std::copy (std::begin (ruleRows), std::end (ruleRows), rows.begin());
        return rows;
    }();
    return table;
}

TokenDeriver::TokenDeriver (const FamilyRamps& familiesIn, const OverrideMap& overridesIn,
                            ColourCache& cacheIn, juce::StringArray& warningsIn)
    : TokenDeriver (familiesIn, overridesIn, cacheIn, warningsIn, derivationRules())
{
}

// Families, overrides, cache and warnings are held by reference and the rules as a span, so all of
// them must outlive the deriver. Colours already in the cache are taken as final, ahead of
// overrides and rules.
TokenDeriver::TokenDeriver (const FamilyRamps& familiesIn, const OverrideMap& overridesIn,
                            ColourCache& cacheIn, juce::StringArray& warningsIn,
                            std::span<const DerivationRule> rulesIn)
    : families (familiesIn), overrides (overridesIn), cache (cacheIn), warnings (warningsIn), rules (rulesIn)
{
    stack.reserve (maxDepth);
}

// Drops the hidden red, green and blue of a fully transparent entry, so they cannot leak into a
// later tint or mix. The indices are not checked: family must be 0 to 15 and e 0 to 11.
juce::Colour TokenDeriver::familyEntry (int family, int e) const noexcept
{
    const auto c = families[(size_t) family][(size_t) e];
    return c.getAlpha() == 0 ? transparentBlack : c;
}

// Caches magenta for the token, so later lookups get it without failing again. try_emplace here
// and in resolve leaves an existing colour alone, so the magenta stays cached while the outer
// calls return.
juce::Colour TokenDeriver::fail (std::string_view token, const juce::String& message)
{
    warnings.addIfNotAlreadyThere (message);
    cache.try_emplace (std::string (token), opaqueMagenta);
    return opaqueMagenta;
}

juce::Colour TokenDeriver::resolve (std::string_view token)
{
    if (auto it = cache.find (token); it != cache.end())
        return it->second;
    // An override ends the search before the rules are consulted, and tokens built on it follow:
    // overriding accent.major also changes text.link and slider.thumb, unless they have overrides
    // of their own.
    if (auto it = overrides.find (token); it != overrides.end())
    {
        cache.emplace (std::string (token), it->second);
        return it->second;
    }

    const auto rule = std::find_if (rules.begin(), rules.end(), [token] (const auto& r) { return r.token == token; });
    const juce::String tokenText (token.data(), token.size());
    if (rule == rules.end())
    {
        // Unlike a failed token, an unknown one is not cached: asking again repeats the search,
        // but the warning is added just once.
        warnings.addIfNotAlreadyThere ("unknown token referenced: " + tokenText);
        return opaqueBlack;
    }

    // A token still on the stack is waiting for its own result. The message starts at its first
    // place there and omits what led to it: a to b, b to c and c back to b reads b -> c -> b.
    // Testing this before the depth reports a loop as a loop even on a full stack.
    if (auto onStack = std::find (stack.begin(), stack.end(), token); onStack != stack.end())
    {
        juce::String message ("token derivation cycle: ");
        for (auto it = onStack; it != stack.end(); ++it)
            message << juce::String (it->data(), it->size()) << " -> ";
        return fail (token, message + tokenText);
    }
    // With 64 tokens in progress a 65th fails here, which bounds the recursion for long chains
    // without a loop.
    if ((int) stack.size() >= maxDepth)
        return fail (token, "token derivation depth exceeded at: " + tokenText);

    stack.push_back (rule->token);
    const auto result = run (*rule);
    stack.pop_back();
    cache.try_emplace (std::string (token), result);
    return result;
}

juce::Colour TokenDeriver::run (const DerivationRule& rule)
{
    switch (rule.kind)
    {
        case Kind::familyEntry: return familyEntry (rule.family, rule.entry);
        // Reads the ramp directly, not through a token. surface.sunken therefore ignores an
        // override of surface.window, though both use entry 0 of family 0.
        case Kind::familyShade: return shadeTowardsBlack (familyEntry (rule.family, rule.entry), rule.t);
        case Kind::familyAlpha: return withClampedAlpha (familyEntry (rule.family, rule.entry), rule.t);
        case Kind::blackAlpha:  return withClampedAlpha (opaqueBlack, rule.t);
        case Kind::same:        return resolve (rule.x);
        case Kind::tint:        return tintTowardsWhite (resolve (rule.x), rule.t);
        case Kind::shade:       return shadeTowardsBlack (resolve (rule.x), rule.t);
        case Kind::alpha:       return withClampedAlpha (resolve (rule.x), rule.t);
        case Kind::mix:
        {
            // Resolved in its own statement because C++ does not fix the order in which arguments
            // are evaluated. With x before y, the order of warnings stays the same.
            const auto from = resolve (rule.x);
            return mixColours (from, resolve (rule.y), rule.t);
        }
        case Kind::contrast:
        {
            const auto background = resolve (rule.x);
            return pickContrasting (background, familyEntry (0, 11), familyEntry (0, 0));
        }
        case Kind::series:
        {
            // Both names are fixed and the rule's x and y stay unused, so a series colour follows
            // overrides of either accent.
            const auto major = resolve ("accent.major");
            return mixColours (major, resolve ("accent.minor"), rule.t);
        }
    }
    return opaqueBlack;
}

juce::Colour deriveTokenColour (const LegacyTheme& theme, std::string_view token)
{
    const OverrideMap overrides = theme.overrides;
    // Lasts for this one call, so each call walks the token's whole chain again. Resolving many
    // tokens through one TokenDeriver shares the results instead.
    ColourCache cache;
    juce::StringArray warnings;
    TokenDeriver deriver (theme.families, overrides, cache, warnings);
    return deriver.resolve (token);
}

} // namespace zem::ui
