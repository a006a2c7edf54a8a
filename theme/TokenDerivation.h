#pragma once

#include "theme/DesignTokens.h"

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zem::ui
{

/** One of the sixteen colour families of older theme documents. */
struct ColourFamily
{
    std::string_view key;   // name in theme documents, e.g. "accentMajor"
    std::string_view label;
    int index;
};

constexpr int familyCount = 16;
constexpr int rampLength = 12;

/** The 16 families in document order. */
const std::array<ColourFamily, familyCount>& colourFamilies();

/** Twelve shades, entry 0 the darkest, entry 11 the lightest. */
using FamilyRamp = std::array<juce::Colour, rampLength>;
using FamilyRamps = std::array<FamilyRamp, familyCount>;

/** Token id -> explicit colour, in byte order of the ids. */
using OverrideMap = std::map<std::string, juce::Colour, std::less<>>;

/** A theme of the older model (documents before version 6): families and
    token overrides. Only used while such a document is migrated. */
struct LegacyTheme
{
    juce::String id, name;
    FamilyRamps families {};
    OverrideMap overrides;
    juce::StringArray warnings;
};

/** A ramp of twelve shades of one colour's hue and saturation, brightness 0.08 to 1. */
FamilyRamp rampFromColour (juce::Colour colour);

/** rampFromColour of the most saturated visible colour of the list (brighter
    wins a tie, the earlier a full tie); all transparent when none is visible. */
FamilyRamp rampFromAnchors (const std::vector<juce::Colour>& anchors);

/** The 16 ramps made from the families' built-in base colours. */
const FamilyRamps& defaultFamilies();

/** How one token's colour is derived from families and other tokens. */
struct DerivationRule
{
    enum class Kind
    {
        familyEntry,    // F[family][entry]
        familyShade,    // shadeTowardsBlack (F[family][entry], t)
        familyAlpha,    // withClampedAlpha (F[family][entry], t)
        blackAlpha,     // withClampedAlpha (opaque black, t)
        same,           // resolve (x)
        tint,           // tintTowardsWhite (resolve (x), t)
        shade,          // shadeTowardsBlack (resolve (x), t)
        alpha,          // withClampedAlpha (resolve (x), t)
        mix,            // mixColours (resolve (x), resolve (y), t)
        contrast,       // pickContrasting (resolve (x), F0[11], F0[0])
        series          // mixColours (accent.major, accent.minor, t)
    };

    std::string_view token;
    Kind kind;
    int family = 0, entry = 0;
    std::string_view x {}, y {};
    float t = 0.0f;
};

/** One rule per design token, in the order of designTokens(). */
const std::array<DerivationRule, designTokenCount>& derivationRules();

using ColourCache = std::map<std::string, juce::Colour, std::less<>>;

/** Recursive resolver over a theme's families and overrides, with a cache,
    cycle detection and a nesting limit. Lives for one derivation. */
class TokenDeriver
{
public:
    static constexpr int maxDepth = 64;

    TokenDeriver (const FamilyRamps& families, const OverrideMap& overrides,
                  ColourCache& cache, juce::StringArray& warnings);

    /** The same over another rule table (tests use it to build cycles). */
    TokenDeriver (const FamilyRamps& families, const OverrideMap& overrides,
                  ColourCache& cache, juce::StringArray& warnings, std::span<const DerivationRule> rules);

    /** The token's derived colour; may append (deduplicated) warnings. */
    juce::Colour resolve (std::string_view token);

private:
    juce::Colour run (const DerivationRule& rule);
    juce::Colour familyEntry (int family, int entry) const noexcept;
    juce::Colour fail (std::string_view token, const juce::String& message);

    const FamilyRamps& families;
    const OverrideMap& overrides;
    ColourCache& cache;
    juce::StringArray& warnings;
    std::span<const DerivationRule> rules;
    std::vector<std::string_view> stack;
};

/** A token's colour in an older theme, derived afresh on every call; the
    derivation's messages are dropped. Opaque black for a text that is no token. */
juce::Colour deriveTokenColour (const LegacyTheme& theme, std::string_view token);

} // namespace zem::ui
