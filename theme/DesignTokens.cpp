/*
 * Holds the table of design tokens and answers lookups by id or by index. A token's index is its
 * row number in tokenRows, and that number links everything here: the hash table turns an id into
 * it, the public list is filled in the same order, and the default assignment is read from the row
 * it names. An unknown id travels as -1 and ends as noAssignment, so callers can chain the lookups
 * without a check in between. The rows and the hash table are compile-time constants; the public
 * list is built on first use.
 */
#include "theme/DesignTokens.h"

#include <cstdint>

namespace zem::ui
{
namespace
{

// One token with its default look: which palette slot it takes its colour from, in which variant
// and at what opacity. Only id, label and group reach the list from designTokens; the other three
// leave through defaultAssignmentAt.
struct TokenRow
{
    // Views of string literals, which live as long as the program, so copies handed out in
    // DesignToken stay valid.
    std::string_view id;
    std::string_view label;
    TokenGroup group;
    // Palette position, 0 to 15 as listed below. Several tokens may share a slot, so changing one
    // slot's colour affects all tokens still assigned to it.
    int32_t slot;
    PaletteVariant variant;
    // Opacity from 0 to 1, passed on as it stands; nothing in this file applies it to a colour.
    float alpha;
};

// Table order is the order the manager resolves in and the editor lists in.
// Slots: 0 Window, 1 Card, 2 Elevated, 3 Border, 4 Ink, 5 Ink Dim, 6 Accent Major,
// 7 Accent Minor, 8 Accent Warm, 9 Accent Cool, 10 Success, 11 Warning,
// 12 Danger, 13 Info, 14 Violet, 15 Magenta.
constexpr TokenRow tokenRows[] = {
    { "surface.window", "Window", TokenGroup::surface, 0, PaletteVariant::base, 1.0f },
    { "surface.card", "Card", TokenGroup::surface, 1, PaletteVariant::base, 1.0f },
    { "surface.elevated", "Elevated", TokenGroup::surface, 2, PaletteVariant::base, 1.0f },
    { "surface.sunken", "Sunken", TokenGroup::surface, 0, PaletteVariant::dark, 1.0f },
    { "surface.overlay", "Overlay scrim", TokenGroup::surface, 0, PaletteVariant::base, 0.72f },
    { "border.default", "Border", TokenGroup::surface, 3, PaletteVariant::base, 1.0f },
    { "border.strong", "Border strong", TokenGroup::surface, 3, PaletteVariant::light, 1.0f },
    { "divider", "Divider", TokenGroup::surface, 3, PaletteVariant::dark, 1.0f },
    { "shadow", "Shadow", TokenGroup::surface, 0, PaletteVariant::dark, 0.55f },
    { "text.primary", "Text", TokenGroup::text, 4, PaletteVariant::base, 1.0f },
    { "text.secondary", "Text secondary", TokenGroup::text, 4, PaletteVariant::dark, 1.0f },
    { "text.dim", "Text dim", TokenGroup::text, 5, PaletteVariant::base, 1.0f },
    { "text.disabled", "Text disabled", TokenGroup::text, 5, PaletteVariant::dark, 1.0f },
    { "text.onAccent", "Text on accent", TokenGroup::text, 0, PaletteVariant::base, 1.0f },
    { "text.onActive", "Text on active", TokenGroup::text, 0, PaletteVariant::base, 1.0f },
    { "text.link", "Link", TokenGroup::text, 6, PaletteVariant::base, 1.0f },
    { "accent.major", "Accent", TokenGroup::accent, 6, PaletteVariant::base, 1.0f },
    { "accent.majorHover", "Accent hover", TokenGroup::accent, 6, PaletteVariant::light, 1.0f },
    { "accent.majorPressed", "Accent pressed", TokenGroup::accent, 6, PaletteVariant::dark, 1.0f },
    { "accent.majorSubtle", "Accent subtle", TokenGroup::accent, 6, PaletteVariant::base, 0.22f },
    { "accent.minor", "Accent minor", TokenGroup::accent, 7, PaletteVariant::base, 1.0f },
    { "accent.minorHover", "Accent minor hover", TokenGroup::accent, 7, PaletteVariant::light, 1.0f },
    { "accent.minorPressed", "Accent minor pressed", TokenGroup::accent, 7, PaletteVariant::dark, 1.0f },
    { "accent.minorSubtle", "Accent minor subtle", TokenGroup::accent, 7, PaletteVariant::base, 0.22f },
    { "accent.neutral", "Accent neutral", TokenGroup::accent, 3, PaletteVariant::base, 1.0f },
    { "accent.neutralHover", "Accent neutral hover", TokenGroup::accent, 3, PaletteVariant::light, 1.0f },
    { "accent.neutralPressed", "Accent neutral pressed", TokenGroup::accent, 3, PaletteVariant::dark, 1.0f },
    { "accent.neutralSubtle", "Accent neutral subtle", TokenGroup::accent, 3, PaletteVariant::base, 0.22f },
    { "control.background", "Control background", TokenGroup::control, 2, PaletteVariant::base, 1.0f },
    { "control.border", "Control border", TokenGroup::control, 3, PaletteVariant::base, 1.0f },
    { "control.active", "Control active", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "control.disabled", "Control disabled", TokenGroup::control, 1, PaletteVariant::base, 1.0f },
    { "control.focus", "Control focus", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "slider.track", "Slider track", TokenGroup::control, 0, PaletteVariant::base, 1.0f },
    { "slider.fill", "Slider fill", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "slider.thumb", "Slider thumb", TokenGroup::control, 6, PaletteVariant::light, 1.0f },
    { "knob.fill", "Knob fill", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "knob.arc", "Knob arc", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "toggle.on", "Toggle on", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "toggle.off", "Toggle off", TokenGroup::control, 2, PaletteVariant::base, 1.0f },
    { "combo.background", "Combo background", TokenGroup::control, 2, PaletteVariant::base, 1.0f },
    { "combo.backgroundActive", "Combo background active", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "textEditor.background", "Text editor background", TokenGroup::control, 2, PaletteVariant::base, 1.0f },
    { "textEditor.outline", "Text editor outline", TokenGroup::control, 3, PaletteVariant::base, 1.0f },
    { "textEditor.backgroundActive", "Text editor background active", TokenGroup::control, 6, PaletteVariant::base, 1.0f },
    { "scrollbar.thumb", "Scrollbar thumb", TokenGroup::control, 3, PaletteVariant::light, 1.0f },
    { "status.success", "Success", TokenGroup::status, 10, PaletteVariant::base, 1.0f },
    { "status.warning", "Warning", TokenGroup::status, 11, PaletteVariant::base, 1.0f },
    { "status.danger", "Danger", TokenGroup::status, 12, PaletteVariant::base, 1.0f },
    { "status.info", "Info", TokenGroup::status, 13, PaletteVariant::base, 1.0f },
    { "graph.grid", "Graph grid", TokenGroup::data, 3, PaletteVariant::dark, 1.0f },
    { "graph.curve", "Graph curve", TokenGroup::data, 6, PaletteVariant::base, 1.0f },
    { "filter.curve", "Filter curve", TokenGroup::data, 6, PaletteVariant::base, 1.0f },
    { "distortion.curve", "Distortion curve", TokenGroup::data, 6, PaletteVariant::base, 1.0f },
    { "reverb.curve", "Reverb curve", TokenGroup::data, 14, PaletteVariant::base, 1.0f },
    { "delay.curve", "Delay curve", TokenGroup::data, 9, PaletteVariant::base, 1.0f },
    { "analogDelay.curve", "Analog delay curve", TokenGroup::data, 8, PaletteVariant::base, 1.0f },
    { "chorus.curve", "Chorus curve", TokenGroup::data, 13, PaletteVariant::base, 1.0f },
    { "comp.low", "Comp low band", TokenGroup::data, 14, PaletteVariant::base, 1.0f },
    { "comp.mid", "Comp mid band", TokenGroup::data, 9, PaletteVariant::base, 1.0f },
    { "comp.high", "Comp high band", TokenGroup::data, 2, PaletteVariant::base, 1.0f },
    { "comp.mono", "Comp bass mono", TokenGroup::data, 13, PaletteVariant::base, 1.0f },
    { "envelope.1", "Envelope 1", TokenGroup::data, 6, PaletteVariant::base, 1.0f },
    { "envelope.2", "Envelope 2", TokenGroup::data, 7, PaletteVariant::base, 1.0f },
    { "envelope.3", "Envelope 3", TokenGroup::data, 10, PaletteVariant::base, 1.0f },
    { "envelope.4", "Envelope 4", TokenGroup::data, 12, PaletteVariant::base, 1.0f },
    { "meter", "Meter", TokenGroup::data, 10, PaletteVariant::base, 1.0f },
    { "playhead", "Playhead", TokenGroup::data, 6, PaletteVariant::base, 1.0f },
    { "piano.white", "Piano white key", TokenGroup::musical, 4, PaletteVariant::light, 1.0f },
    { "piano.black", "Piano black key", TokenGroup::musical, 0, PaletteVariant::base, 1.0f },
    { "piano.highlight", "Piano highlight", TokenGroup::musical, 6, PaletteVariant::base, 1.0f },
    { "fretboard.wood", "Fretboard wood", TokenGroup::musical, 8, PaletteVariant::dark, 1.0f },
    { "fretboard.wire", "Fretboard fret wire", TokenGroup::musical, 3, PaletteVariant::base, 1.0f },
    { "fretboard.string", "Fretboard string", TokenGroup::musical, 8, PaletteVariant::light, 1.0f },
    { "fretboard.marker", "Fretboard marker", TokenGroup::musical, 3, PaletteVariant::light, 1.0f },
    { "fretboard.scaleDot", "Fretboard scale dot", TokenGroup::musical, 13, PaletteVariant::base, 1.0f },
    { "fretboard.scaleDotRoot", "Fretboard root dot", TokenGroup::musical, 13, PaletteVariant::base, 1.0f },
    { "note.active", "Active note", TokenGroup::musical, 6, PaletteVariant::base, 1.0f },
    { "chord.cell", "Chord cell", TokenGroup::musical, 1, PaletteVariant::base, 1.0f },
    { "chord.cellActive", "Chord cell active", TokenGroup::musical, 6, PaletteVariant::base, 1.0f },
    { "harmony.tonic", "Harmony tonic", TokenGroup::musical, 9, PaletteVariant::base, 1.0f },
    { "harmony.predominant", "Harmony predominant", TokenGroup::musical, 11, PaletteVariant::base, 1.0f },
    { "harmony.dominant", "Harmony dominant", TokenGroup::musical, 12, PaletteVariant::base, 1.0f },
    { "harmony.outside", "Harmony outside key", TokenGroup::musical, 14, PaletteVariant::base, 1.0f },
    { "harmony.mediant", "Harmony mediant", TokenGroup::musical, 13, PaletteVariant::base, 1.0f },
    { "harmony.smooth", "Harmony smooth motion", TokenGroup::musical, 9, PaletteVariant::light, 1.0f },
    { "cell.idle", "Step cell idle", TokenGroup::instrument, 1, PaletteVariant::base, 1.0f },
    { "cell.beat", "Step cell beat", TokenGroup::instrument, 6, PaletteVariant::base, 1.0f },
    { "cell.active", "Step cell active", TokenGroup::instrument, 6, PaletteVariant::light, 1.0f },
    { "cell.hover", "Step cell hover", TokenGroup::instrument, 2, PaletteVariant::base, 1.0f },
    { "pad.idle", "Pad idle", TokenGroup::instrument, 1, PaletteVariant::base, 1.0f },
    { "pad.active", "Pad active", TokenGroup::instrument, 6, PaletteVariant::base, 1.0f },
    { "pad.triggered", "Pad triggered", TokenGroup::instrument, 6, PaletteVariant::light, 1.0f },
    { "pad.muted", "Pad muted", TokenGroup::instrument, 12, PaletteVariant::base, 1.0f },
    { "pad.solo", "Pad solo", TokenGroup::instrument, 11, PaletteVariant::base, 1.0f },
    { "mixer.channel", "Mixer channel", TokenGroup::instrument, 1, PaletteVariant::base, 1.0f },
    { "mixer.strip", "Mixer strip", TokenGroup::instrument, 2, PaletteVariant::base, 1.0f },
    { "mixer.fader", "Mixer fader", TokenGroup::instrument, 6, PaletteVariant::base, 1.0f },
    { "series.0", "Series 1", TokenGroup::series, 6, PaletteVariant::base, 1.0f },
    { "series.1", "Series 2", TokenGroup::series, 7, PaletteVariant::base, 1.0f },
    { "series.2", "Series 3", TokenGroup::series, 9, PaletteVariant::base, 1.0f },
    { "series.3", "Series 4", TokenGroup::series, 14, PaletteVariant::base, 1.0f },
    { "series.4", "Series 5", TokenGroup::series, 15, PaletteVariant::base, 1.0f },
    { "series.5", "Series 6", TokenGroup::series, 8, PaletteVariant::base, 1.0f },
    { "series.6", "Series 7", TokenGroup::series, 12, PaletteVariant::base, 1.0f },
    { "series.7", "Series 8", TokenGroup::series, 10, PaletteVariant::base, 1.0f },
    { "mod.env.1", "ADSR 1", TokenGroup::modulation, 15, PaletteVariant::base, 1.0f },
    { "mod.env.2", "ADSR 2", TokenGroup::modulation, 12, PaletteVariant::base, 1.0f },
    { "mod.env.3", "ADSR 3", TokenGroup::modulation, 10, PaletteVariant::base, 1.0f },
    { "mod.env.4", "ADSR 4", TokenGroup::modulation, 12, PaletteVariant::light, 1.0f },
    { "mod.lfo.1", "LFO A", TokenGroup::modulation, 6, PaletteVariant::dark, 1.0f },
    { "mod.lfo.2", "LFO B", TokenGroup::modulation, 10, PaletteVariant::light, 1.0f },
};
// Ties the table to the count in the header, which also sizes the public array and bounds the
// index checks. Adding or removing a row means changing that count too, and a row inserted in the
// middle shifts the index of all rows after it.
static_assert (std::size (tokenRows) == designTokenCount);

// Open addressing over 256 buckets (load under one half): a lookup hashes the
// id once and usually compares one string.
class TokenIndexTable
{
public:
    // Enters each row at the bucket its id hashes to, or at the next free one after it. Should an
    // id occur twice, find would return the earlier row, since that one was entered first and sits
    // nearer the start of the probe.
    constexpr TokenIndexTable() noexcept
    {
        // Zero cannot mean "free" because it is the index of the first row, so the zeroed buckets
        // are marked before anything is entered.
        for (auto& b : buckets)
            b = empty;
        for (int i = 0; i < designTokenCount; ++i)
        {
            auto b = hash (tokenRows[i].id) & mask;
            // Steps past taken buckets and wraps at the end: (255 + 1) & 255 is 0. It stops
            // because there are fewer rows than buckets.
            while (buckets[b] != empty)
                b = (b + 1) & mask;
            // A row number fits in a byte without meeting the empty marker as long as the table
            // has no more than 255 rows.
            buckets[b] = (uint8_t) i;
        }
    }

    // Walks the same probe sequence as the constructor and returns the row number, or -1 for an
    // unknown id. The match is exact, including upper and lower case.
    constexpr int find (std::string_view id) const noexcept
    {
        // No end condition is needed, because the free buckets guarantee that the walk meets one.
        // In a completely filled table an unknown id would loop forever.
        for (auto b = hash (id) & mask;; b = (b + 1) & mask)
        {
            const auto entry = buckets[b];
            // Entries are never removed, so a free bucket proves the id is absent: the constructor
            // would have used this place for it.
            if (entry == empty)
                return -1;
            // Different ids can land in the same run of buckets, so the hash only chooses where to
            // start and the string decides.
            if (tokenRows[entry].id == id)
                return entry;
        }
    }

private:
    // Must stay a value that no row number can take.
    static constexpr uint8_t empty = 0xff;
    // One less than the number of buckets. The bucket count has to be a power of two for the
    // masking to act as a remainder.
    static constexpr uint32_t mask = 255;

    // Shared by constructor and find, which have to agree on the starting bucket. The
    // multiplication overflows on purpose; unsigned arithmetic wraps, which is also allowed at
    // compile time.
    static constexpr uint32_t hash (std::string_view text) noexcept
    {
        uint32_t h = 2166136261u; // FNV-1a
        // The cast keeps a character above 0x7f from being sign-extended where char is signed,
        // which would alter the upper bits of the hash.
        for (char c : text)
            h = (h ^ (uint8_t) c) * 16777619u;
        // Only the lowest eight bits pick the bucket, so bits 15 to 22 are folded into them to let
        // more of the hash count.
        return h ^ (h >> 15);
    }

    // Declared after mask because its size depends on it. The braces give the array a value before
    // the constructor runs, which constexpr constructors require before C++20.
    std::array<uint8_t, mask + 1> buckets {};
};

// Built by the compiler: no start-up cost and no initialisation guard per lookup.
constexpr TokenIndexTable indexTable;

} // namespace

// Gives the heading for a group. A value outside the list, such as one cast from a bad integer,
// gets the general name "Tokens" instead of reading past the array.
const char* tokenGroupName (TokenGroup group) noexcept
{
    // Indexed by the enumerator's value, so the order has to match TokenGroup, and a new group
    // needs its name at the same position.
    static constexpr const char* names[] = { "Surface", "Text", "Accent", "Control", "Status",
                                             "Data", "Musical", "Instrument", "Series", "Modulation" };
    const auto i = (int) group;
    return i >= 0 && i < (int) std::size (names) ? names[i] : "Tokens";
}

// Copies the descriptive part of each row into an array that callers get by reference. Position i
// here is the same token as index i in tokenIndex and defaultAssignmentAt.
const std::array<DesignToken, designTokenCount>& designTokens()
{
    // Filled by a lambda that is called at once, so the array can be const. As a local static it
    // is built once, on the first call, even if several threads arrive together, and the returned
    // reference stays good until the program shuts down.
    static const auto table = []
    {
        std::array<DesignToken, designTokenCount> rows {};
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = { tokenRows[i].id, tokenRows[i].label, tokenRows[i].group };
        return rows;
    }();
    return table;
}

// Row number of the id, or -1 if there is none: "shadow" gives 8, "Shadow" gives -1 because that
// is a label, not an id.
int tokenIndex (std::string_view id) noexcept
{
    return indexTable.find (id);
}

bool isKnownToken (std::string_view id) noexcept
{
    return tokenIndex (id) >= 0;
}

// Takes any integer, so the -1 of a failed lookup can be passed straight in. Index 8, the shadow,
// gives slot 0, the dark variant and an opacity of 0.55.
TokenAssignment defaultAssignmentAt (int index) noexcept
{
    // Has to come before the row is touched, since the table itself has no bounds check.
    if (index < 0 || index >= designTokenCount)
        return noAssignment;
    const auto& row = tokenRows[index];
    return { row.slot, row.variant, row.alpha };
}

// Leaves the unknown id to defaultAssignmentAt, which turns -1 into noAssignment.
// "surface.overlay" becomes index 4 and so slot 0, base variant, opacity 0.72.
TokenAssignment defaultAssignmentFor (std::string_view id) noexcept
{
    return defaultAssignmentAt (tokenIndex (id));
}

} // namespace zem::ui
