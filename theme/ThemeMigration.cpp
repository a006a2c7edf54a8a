/*
 * Converts one theme element of an older document into colour ramps per family plus overrides per
 * token, and from there into a TokenTheme. Versions 2 and 3 are first read into a LegacyColourSet
 * of named colours, from which both ramps and overrides follow. Later versions carry ramps and
 * overrides themselves, so named colours only serve to estimate ramps that are absent or damaged.
 * Bad values do not stop the reading: a default or derived colour stands in, often with a warning
 * on the theme.
 */
#include "theme/ThemeMigration.h"

#include "theme/ColourMath.h"
#include "theme/PaletteDerivation.h"
#include "theme/ThemeDocument.h"

#include <optional>

namespace zem::ui
{
namespace
{

using Member = juce::Colour LegacyColourSet::*;
using S = LegacyColourSet;

// Tells an absent member from one with a bad value, which readColourProperty cannot do because it
// returns the fallback for both. A value without a DynamicObject, such as an array or a null, has
// no members.
bool hasMember (const juce::var& object, const juce::Identifier& name)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (name);
}

juce::String prefix (const juce::String& id) { return "theme '" + id + "'"; }

// Version 2: flat colour groups.
LegacyColourSet readFlat (const juce::var& element)
{
    auto s = LegacyColourSet::defaults();
    struct Key { const char* group; const char* key; Member field; };
    // Rows are applied in order and two of them write pianoWhiteKey: naturalKey has to stay ahead
    // of whiteKey, because the check in the loop looks at what is already stored.
    static const Key keys[] = {
        { "colors", "surfaceDarkest", &S::shellWindow },   { "colors", "surfaceCard", &S::shellCard },
        { "colors", "surfaceElevated", &S::shellElevated }, { "colors", "surfaceBorder", &S::shellBorder },
        { "colors", "textPrimary", &S::shellText },         { "colors", "textDim", &S::shellTextDim },
        { "colors", "accentAmber", &S::shellAccent },       { "colors", "accentGreen", &S::shellAccentBass },
        { "colors", "accentBlue", &S::shellAccentScale },   { "colors", "accentRed", &S::shellAccentAlert },
        { "piano", "gap", &S::pianoGap },                   { "piano", "naturalKey", &S::pianoWhiteKey },
        { "piano", "whiteKey", &S::pianoWhiteKey },         { "piano", "blackKey", &S::pianoBlackKey },
        { "piano", "highlightChord", &S::pianoHighlightChord }, { "piano", "highlightBass", &S::pianoHighlightBass },
        { "piano", "highlightScale", &S::pianoHighlightScale }, { "piano", "scaleTone", &S::pianoScaleTone },
        { "fretboard", "wood", &S::fretboardBackground },   { "fretboard", "string", &S::fretboardString },
        { "fretboard", "fret", &S::fretboardFret },
    };
    const LegacyColourSet defaults;
    for (const auto& k : keys)
    {
        const auto& group = element[k.group];
        if (! group.isObject())
            continue;
        // "whiteKey" is the older spelling: it counts only when "naturalKey" gave nothing.
        if (juce::String (k.key) == "whiteKey" && s.pianoWhiteKey != defaults.pianoWhiteKey)
            continue;
        s.*k.field = readColourProperty (group, k.key, s.*k.field);
    }

    // The flat layout has no keys for these fields, so they are copied from the shell colours.
    // This must follow the loop to pick up the theme's own values: accentGreen "00FF00" also gives
    // FF00FF00 to chordCellPlayBar, fretboardRoot and fretboardOpen.
    s.chordCellFill = s.shellCard;
    s.chordCellOutline = s.shellBorder;
    s.chordCellSelected = s.fretboardChord = s.shellAccent;
    s.chordCellPlayBar = s.fretboardRoot = s.fretboardOpen = s.shellAccentBass;
    s.fretboardMuted = s.shellAccentAlert;
    s.fretboardMarker = s.shellTextDim;
    fillUnsetLegacyColours (s, {});
    return s;
}

// Version 3 blocks (also the first estimate of versions 4 and 5).
LegacyColourSet readBlocks (const juce::var& element, LegacyKeySet& supplied)
{
    auto s = LegacyColourSet::defaults();
    // Each pair must have a row in the legacy field table under "group.key", such as shell.window;
    // a pair without one trips the assertion in debug builds and is otherwise skipped.
    static const std::pair<const char*, std::vector<const char*>> blocks[] = {
        { "shell", { "window", "card", "elevated", "border", "text", "textDim", "accent", "accentBass", "accentScale",
                     "accentAlert", "scrollbarBg", "scrollbarHandle", "controlActive", "controlInactive", "knobTrack",
                     "knob", "filterCurve", "distortionCurve", "reverbCurve", "delayCurve", "analogDelayCurve",
                     "chorusCurve", "compLow", "compMid", "compHigh", "compMono", "controlBorder", "checkboxFill",
                     "checkboxMark", "sliderTrack", "sliderFill", "sliderThumb", "adsr1Curve", "adsr2Curve",
                     "adsr3Curve", "adsr4Curve" } },
        { "piano", { "gap", "whiteKey", "blackKey", "highlightChord", "highlightBass", "highlightScale", "scaleTone" } },
        { "fretboard", { "background", "string", "fret", "label", "labelDim", "nut", "marker", "markerDouble", "chord",
                         "root", "muted", "open", "scaleTone" } },
        { "chordCell", { "fill", "outline", "selected", "playBar", "keybindAccent" } },
        { "chordDetails", { "headerBackground" } },
    };
    // Older spellings read when the current name is missing.
    auto olderSpelling = [] (juce::StringRef key) -> const char*
    {
        if (key == juce::StringRef ("accentBass"))  return "accentGreen";
        if (key == juce::StringRef ("accentScale")) return "accentBlue";
        if (key == juce::StringRef ("accentAlert")) return "accentRed";
        return nullptr;
    };

    for (const auto& [group, keys] : blocks)
    {
        const auto& block = element[group];
        if (! block.isObject())
            continue;
        for (const char* key : keys)
        {
            const juce::String fieldKey = juce::String (group) + "." + key;
            const auto* row = findLegacyField (std::string_view (fieldKey.toRawUTF8(), fieldKey.getNumBytesAsUTF8()));
            jassert (row != nullptr);
            if (row == nullptr)
                continue;
            const auto current = s.colourAt (row->position);
            const char* older = olderSpelling (key);
            // Presence decides, not validity: a member whose text is no colour still counts as
            // supplied, while the field keeps the colour it had.
            const bool present = hasMember (block, key) || (older != nullptr && hasMember (block, older));
            if (! present)
                continue;
            supplied.emplace (row->key);
            // The current spelling wins, then the older one, then the colour already in the set.
            // With accentBass "zz" and accentGreen "00FF00", the older member reads as FF00FF00
            // and becomes the fallback for the unreadable accentBass.
            const auto fallback = older != nullptr ? readColourProperty (block, older, current) : current;
            s.setColourAt (row->position, readColourProperty (block, key, fallback));
        }
        if (juce::String (group) == "chordCell" && hasMember (block, "borderWidth"))
            s.chordCellBorderWidth = (float) (double) block["borderWidth"];
    }
    fillUnsetLegacyColours (s, supplied);
    return s;
}

// From named colours to families and overrides (versions 2 and 3).
void legacyColoursToTheme (const LegacyColourSet& s, const LegacyKeySet& supplied, LegacyTheme& theme)
{
    // The ramps use the whole colour set, defaults included, whereas the loop below makes
    // overrides only from supplied fields.
    theme.families = familiesFromLegacyColours (s);
    for (const auto& row : legacyFieldTokens())
    {
        if (supplied.count (row.key) == 0)
            continue;
        const auto colour = s.colourAt (row.position);
        // try_emplace keeps the first colour if several fields share a token, so the row order of
        // legacyFieldTokens() decides which one wins.
        if (colour.getAlpha() > 0)
            theme.overrides.try_emplace (std::string (row.token), colour);
        else
            theme.warnings.add (prefix (theme.id) + ": field '" + juce::String (row.key.data(), row.key.size())
                                + "' is not a valid colour; no override recorded");
    }
    theme.warnings.add (prefix (theme.id)
                        + ": no canonical token for chordCellBorderWidth (float, not a colour); left at defaults");
}

// One member of "base": up to twelve colour texts, darkest first.
void readRamp (const juce::var& value, const juce::String& familyKey, LegacyTheme& theme, FamilyRamp& ramp)
{
    const auto warn = [&] (const juce::String& text)
    { theme.warnings.add (prefix (theme.id) + " base." + familyKey + ": " + text); };

    // The ramp arrives holding derived colours and is left untouched by both early returns, so the
    // caller has a complete ramp in any case.
    if (! value.isArray())
    {
        warn ("value is not an array; keeping the derived ramp");
        return;
    }
    const int n = value.size();
    if (n > rampLength)
        warn ("more than 12 entries; using the first 12");

    std::array<std::optional<juce::Colour>, rampLength> given {};
    int count = 0;
    for (int i = 0; i < std::min (n, rampLength); ++i)
    {
        const auto c = parseColourText (value[i]);
        // A fully transparent entry is treated as a gap, just like unreadable text.
        if (c.has_value() && c->getAlpha() > 0)
        {
            given[(size_t) i] = *c;
            ++count;
        }
        else
        {
            warn ("entry " + juce::String (i) + " is not a colour; interpolating over it");
        }
    }
    // This return also protects the loop below: with at least one given entry, each gap has a
    // neighbour on one side or the other, so below and above cannot both be -1 there.
    if (count == 0)
    {
        warn ("no usable entries; keeping the derived ramp");
        return;
    }
    if (count < rampLength)
        warn ("partial ramp (" + juce::String (count) + "/12 entries); gaps interpolated");

    for (int k = 0; k < rampLength; ++k)
    {
        if (given[(size_t) k].has_value())
        {
            ramp[(size_t) k] = *given[(size_t) k];
            continue;
        }
        // Searches given rather than ramp, so a gap is measured between real entries and not
        // against one just filled in. With only entries 2 and 6 given, entry 3 mixes them at (3 -
        // 2) / (6 - 2) = 0.25, entries 0 and 1 repeat entry 2, and entries 7 to 11 repeat entry 6.
        int below = -1, above = -1;
        for (int j = k - 1; j >= 0 && below < 0; --j)
            if (given[(size_t) j].has_value())
                below = j;
        for (int j = k + 1; j < rampLength && above < 0; ++j)
            if (given[(size_t) j].has_value())
                above = j;
        if (below < 0)
            ramp[(size_t) k] = *given[(size_t) above];
        else if (above < 0)
            ramp[(size_t) k] = *given[(size_t) below];
        else
            ramp[(size_t) k] = mixColours (*given[(size_t) below], *given[(size_t) above],
                                           (float) (k - below) / (float) (above - below));
    }
}

// Versions 4 and 5: families and overrides.
void readFamiliesAndOverrides (const juce::var& element, int version, LegacyTheme& theme)
{
    // Block colours, where the element has them, shape a first estimate of the ramps. Which keys
    // were present does not matter, because overrides come from their own member in these
    // versions.
    LegacyKeySet ignored;
    theme.families = familiesFromLegacyColours (readBlocks (element, ignored));

    std::array<bool, familyCount> supplied {};
    if (hasMember (element, "base"))
    {
        const auto& base = element["base"];
        if (base.isObject())
        {
            for (const auto& family : colourFamilies())
            {
                const juce::Identifier key (juce::String (family.key.data(), family.key.size()));
                const auto& value = base[key];
                // A null counts as a missing family. Version 5 warns about it; version 4 derives
                // the ramp silently.
                if (! hasMember (base, key) || value.isVoid() || value.isUndefined())
                {
                    if (version == 5)
                        theme.warnings.add (prefix (theme.id) + " base." + key.toString()
                                            + ": family missing; derived ramp used");
                    continue;
                }
                readRamp (value, key.toString(), theme, theme.families[(size_t) family.index]);
                // Set even when readRamp found nothing usable: such a family keeps its first
                // estimate and is passed over by the second derivation at the end.
                supplied[(size_t) family.index] = true;
            }
            if (version == 5)
                if (auto* o = base.getDynamicObject())
                    for (const auto& member : o->getProperties())
                    {
                        const auto name = member.name.toString();
                        const bool known = std::any_of (colourFamilies().begin(), colourFamilies().end(),
                                                        [&] (const auto& f) { return name == juce::String (f.key.data(), f.key.size()); });
                        if (! known)
                            theme.warnings.add (prefix (theme.id) + " base." + name + ": unknown family ignored");
                    }
        }
        else
        {
            theme.warnings.add (prefix (theme.id) + ": base is not an object; derived ramps used");
        }
    }

    if (hasMember (element, "overrides") && ! element["overrides"].isUndefined())
    {
        const auto& overrides = element["overrides"];
        // isObject also accepts an array, which has no DynamicObject; hence the second check
        // before the members are walked.
        if (! overrides.isObject())
        {
            theme.warnings.add (prefix (theme.id) + ": overrides is not an object; ignored");
        }
        else if (auto* o = overrides.getDynamicObject())
        {
            for (const auto& member : o->getProperties())
            {
                const auto name = member.name.toString();
                const std::string token (name.toRawUTF8(), name.getNumBytesAsUTF8());
                if (! isKnownToken (token))
                {
                    theme.warnings.add (prefix (theme.id) + ": unknown override token '" + name + "' skipped");
                    continue;
                }
                const auto c = parseColourText (member.value);
                if (c.has_value() && c->getAlpha() > 0)
                    theme.overrides[token] = *c;
                else
                    theme.warnings.add (prefix (theme.id) + ": override '" + name + "' is not a valid colour; skipped");
            }
        }
    }

    // This second pass has to run after the ramps and overrides are in place, so that families the
    // element left out follow from its own colours and not just from the first estimate. The
    // result is complete before the loop writes, so one replaced family does not influence the
    // next. If only family 1 was supplied, index 1 stays and the others come from derived.
    const auto derived = familiesFromLegacyColours (deriveLegacyColours (theme));
    for (int f = 0; f < familyCount; ++f)
        if (! supplied[(size_t) f])
            theme.families[(size_t) f] = derived[(size_t) f];
}

} // namespace

FamilyRamps familiesFromLegacyColours (const LegacyColourSet& s)
{
    // The loop replaces only indices 0 to 9, so a family added after those would keep its default
    // ramp until it gets a row of anchors and the bound is raised.
    auto families = defaultFamilies();
    // The position of a row is the family index, so the order must match colourFamilies(). One
    // colour can anchor several families: shellAccentScale feeds 2, 4 and 9.
    const std::vector<juce::Colour> anchors[10] = {
        { s.shellWindow, s.shellScrollbarBg, s.shellCard, s.shellElevated, s.shellBorder, s.shellTextDim, s.shellText },
        { s.shellAccent, s.shellControlActive, s.shellKnob, s.shellSliderFill, s.shellCheckboxFill, s.shellFilterCurve },
        { s.shellAccentScale },
        { s.shellAccentAlert },
        { s.shellAccentScale, s.pianoHighlightScale, s.fretboardScaleTone },
        { s.shellTextDim, s.shellScrollbarHandle, s.shellBorder },
        { s.shellAccentBass, s.fretboardOpen, s.pianoHighlightBass },
        { s.pianoScaleTone },
        { s.shellAccentAlert, s.pianoHighlightChord, s.fretboardChord, s.fretboardMuted },
        { s.shellAccentScale, s.pianoHighlightScale },
    };
    for (size_t f = 0; f < 10; ++f)
        families[f] = rampFromAnchors (anchors[f]);
    return families;
}

LegacyTheme readLegacyTheme (const juce::var& element, int version, const juce::String& id, const juce::String& name)
{
    LegacyTheme legacy;
    // Set before any reading, because the warnings collected on the way name the theme by its id.
    legacy.id = id;
    legacy.name = name;

    // The layout counts as well as the number: a version 3 element without a "shell" member is
    // read as the flat layout.
    if (version == 2 || (version == 3 && ! hasMember (element, "shell")))
    {
        // All fields are declared supplied for the flat layout, so those copied from the shell or
        // left at a default can become overrides too, provided they are not fully transparent.
        LegacyKeySet all;
        for (const auto& row : legacyFieldTokens())
            all.emplace (row.key);
        legacyColoursToTheme (readFlat (element), all, legacy);
    }
    else if (version == 3)
    {
        LegacyKeySet supplied;
        const auto colours = readBlocks (element, supplied);
        legacyColoursToTheme (colours, supplied, legacy);
    }
    else
    {
        readFamiliesAndOverrides (element, version, legacy);
    }
    return legacy;
}

TokenTheme migrateLegacyTheme (const juce::var& element, int version, const juce::String& id, const juce::String& name)
{
    return deriveTokenTheme (readLegacyTheme (element, version, id, name));
}

} // namespace zem::ui
