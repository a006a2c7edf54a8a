/*
 * Builds the document of built-in themes from tables: a row per theme with its texts and sixteen
 * base colours, one binding of tokens to palette slots that all themes share, and the exceptions
 * of natural. The rows are handled in order: makeTheme expands a row, two themes picked by id get
 * their own changes, and the legacy colours are derived from the finished theme. Slots are bare
 * indices, so slotRoles, the base colours and the bindings have to agree on one order.
 */
#include "resources/themes/BuiltInThemeRecipe.h"

#include "theme/DesignTokens.h"

#include <array>
#include <optional>
#include <vector>

namespace zem::ui
{
namespace
{

// Says which palette slot, shade and opacity a token is drawn with. Rows are stored under the
// token's name, so a later row for the same token replaces an earlier one.
struct Binding
{
    const char* token;
    int slot;
    PaletteVariant variant;
    // Rows that leave this out are opaque; "shadow" asks for 0.55 and the subtle accents for 0.22.
    float alpha = 1.0f;
};

// Every theme lays out its sixteen slots in the same roles, so one table binds
// all 112 tokens for all of them; a theme overrides only where its own look
// needs another slot.
const std::array<const char*, paletteSize> slotRoles {
    "Window", "Card", "Elevated", "Border", "Ink", "Ink Dim", "Accent Major", "Accent Minor",
    "Accent Warm", "Accent Cool", "Success", "Warning", "Danger", "Info", "Violet", "Magenta",
};

// The numbers index slotRoles: "text.dim" with 5 takes "Ink Dim", which is 8A97B8 in midnight and
// A48F7E in ember. Many tokens share a slot, so changing one base colour recolours all of them.
const Binding sharedBindings[] = {
    { "accent.major", 6, base },
    { "accent.majorHover", 6, light },
    { "accent.majorPressed", 6, dark },
    { "accent.majorSubtle", 6, base, 0.22f },
    { "accent.minor", 7, base },
    { "accent.minorHover", 7, light },
    { "accent.minorPressed", 7, dark },
    { "accent.minorSubtle", 7, base, 0.22f },
    { "accent.neutral", 3, base },
    { "accent.neutralHover", 3, light },
    { "accent.neutralPressed", 3, dark },
    { "accent.neutralSubtle", 3, base, 0.22f },
    { "analogDelay.curve", 8, base },
    { "border.default", 3, base },
    { "border.strong", 3, light },
    { "cell.active", 6, light },
    { "cell.beat", 6, base },
    { "cell.hover", 2, base },
    { "cell.idle", 1, base },
    { "chord.cell", 1, base },
    { "chord.cellActive", 6, base },
    { "chorus.curve", 13, base },
    { "combo.background", 2, base },
    { "combo.backgroundActive", 6, base },
    { "comp.high", 8, base },
    { "comp.low", 15, base },
    { "comp.mid", 9, base },
    { "comp.mono", 13, base },
    { "control.active", 6, base },
    { "control.background", 2, base },
    { "control.border", 3, base },
    { "control.disabled", 1, base },
    { "control.focus", 6, base },
    { "delay.curve", 9, base },
    { "distortion.curve", 6, base },
    { "divider", 3, dark },
    { "envelope.1", 6, base },
    { "envelope.2", 7, base },
    { "envelope.3", 10, base },
    { "envelope.4", 12, base },
    { "filter.curve", 6, base },
    { "fretboard.marker", 3, light },
    { "fretboard.scaleDot", 13, base },
    { "fretboard.scaleDotRoot", 13, base },
    { "fretboard.string", 8, light },
    { "fretboard.wire", 3, base },
    { "fretboard.wood", 8, dark },
    { "graph.curve", 6, base },
    { "graph.grid", 3, dark },
    { "harmony.dominant", 12, base },
    { "harmony.mediant", 13, base },
    { "harmony.outside", 14, base },
    { "harmony.predominant", 11, base },
    { "harmony.smooth", 9, light },
    { "harmony.tonic", 9, base },
    { "knob.arc", 6, base },
    { "knob.fill", 6, base },
    { "meter", 10, base },
    { "mixer.channel", 1, base },
    { "mixer.fader", 6, base },
    { "mixer.strip", 2, base },
    { "mod.env.1", 15, base },
    { "mod.env.2", 12, base },
    { "mod.env.3", 10, base },
    { "mod.env.4", 12, light },
    { "mod.lfo.1", 6, dark },
    { "mod.lfo.2", 10, light },
    { "note.active", 6, base },
    { "pad.active", 6, base },
    { "pad.idle", 1, base },
    { "pad.muted", 12, base },
    { "pad.solo", 11, base },
    { "pad.triggered", 6, light },
    { "piano.black", 0, base },
    { "piano.highlight", 6, base },
    { "piano.white", 4, light },
    { "playhead", 6, base },
    { "reverb.curve", 14, base },
    { "scrollbar.thumb", 3, light },
    { "series.0", 6, base },
    { "series.1", 7, base },
    { "series.2", 9, base },
    { "series.3", 14, base },
    { "series.4", 15, base },
    { "series.5", 8, base },
    { "series.6", 12, base },
    { "series.7", 10, base },
    { "shadow", 0, dark, 0.55f },
    { "slider.fill", 6, base },
    { "slider.thumb", 6, light },
    { "slider.track", 0, base },
    { "status.danger", 12, base },
    { "status.info", 13, base },
    { "status.success", 10, base },
    { "status.warning", 11, base },
    { "surface.card", 1, base },
    { "surface.elevated", 2, base },
    { "surface.overlay", 0, base, 0.72f },
    { "surface.sunken", 0, dark },
    { "surface.window", 0, base },
    { "text.dim", 5, base },
    { "text.disabled", 5, dark },
    { "text.link", 6, base },
    { "text.onAccent", 0, base },
    { "text.onActive", 0, base },
    { "text.primary", 4, base },
    { "text.secondary", 4, dark },
    { "textEditor.background", 2, base },
    { "textEditor.backgroundActive", 2, base },
    { "textEditor.outline", 3, base },
    { "toggle.off", 2, base },
    { "toggle.on", 6, base },
};

// One theme as written down, before makeTheme expands it. The bases follow slotRoles; a row with
// too few still compiles and the rest become 0, which is black.
struct Recipe
{
    // Key of the theme in the document, so it has to be unique. builtInThemeRecipe also compares
    // it with "natural" and "modern_lab"; renaming either means changing it there too.
    const char* id;
    const char* name;
    const char* description;
    const char* inspiration;
    std::array<juce::uint32, paletteSize> bases; // opaque RRGGBB; dark and light follow from each
};

// The order of the rows is the order of the descriptors.
const Recipe recipes[] = {
    { "natural", "Natural",
      "Warm paper, black ink and a teal accent.",
      "A naturalist's field notebook",
      { 0xE1DED4, 0xE5E3DA, 0xE8DECD, 0x456A90, 0x000000, 0x34506C, 0x10A5B4, 0x3D7CBF,
        0xF45C4B, 0x10A5B4, 0x6CA863, 0xFDC91F, 0xF45C4B, 0x3D7CBF, 0x6A4FA3, 0xA2468A } },
    { "modern_lab", "Modern Lab",
      "Deep graphite surfaces with amber and blue instruments.",
      "A studio control room at night",
      { 0x14141C, 0x252536, 0x37374F, 0x4A4A5C, 0xE8E8F2, 0x8A8A9A, 0xE0A830, 0x3B92F0,
        0xE06030, 0x10A5B4, 0x0F9D58, 0xE0A020, 0xE04038, 0x3B92F0, 0x7C4DFF, 0xE0409A } },
    { "midnight", "Midnight",
      "Blue-black panels lit by cool cyan.",
      "City lights seen from a night train",
      { 0x0B1020, 0x151C33, 0x1F2947, 0x34406A, 0xE4EAF8, 0x8A97B8, 0x3FC8E8, 0x7B8CFF,
        0xFF7A59, 0x2EC4B6, 0x36C275, 0xF2C14E, 0xF25F5C, 0x5DA9E9, 0x9B72FF, 0xE86AA6 } },
    { "ember", "Ember",
      "Charcoal and glowing orange.",
      "The last hour of a wood fire",
      { 0x17120F, 0x241C17, 0x33271F, 0x4D3B2F, 0xF3E6DA, 0xA48F7E, 0xF07A2A, 0xE8B04A,
        0xD9482B, 0x4FB0A5, 0x6BAA4F, 0xE8B04A, 0xD43A2F, 0x5B9BD5, 0xA86ACF, 0xD9557F } },
    { "ocean", "Ocean",
      "Sea-green depths with a sunlit surface.",
      "Diving along a coral reef",
      { 0x0A1A1F, 0x11282F, 0x1A3841, 0x2B5461, 0xDDF2F2, 0x7FA7AD, 0x21C3B0, 0x4A90D9,
        0xF28C5B, 0x1FA5C4, 0x3DBE7A, 0xE9C46A, 0xE76F51, 0x4A90D9, 0x8E7CC3, 0xD66BA0 } },
    { "forest", "Forest",
      "Moss, bark and lichen.",
      "A walk through an old beech wood",
      { 0x121712, 0x1C241C, 0x283328, 0x3C4A3A, 0xE6EDDF, 0x8E9C88, 0x9BC53D, 0x5FA8A0,
        0xD9803B, 0x4F8FD0, 0x5FB55A, 0xE3B23C, 0xD1495B, 0x5C9EAD, 0x8F7BBF, 0xC86B98 } },
    { "mono", "Mono",
      "Greys with a white accent; red marks alerts and steel blue the fourth ring.",
      "A printed score with the conductor's red pencil",
      { 0x101010, 0x1C1C1C, 0x2A2A2A, 0x444444, 0xEDEDED, 0x999999, 0xF5F5F5, 0xB0B0B0,
        0xD0D0D0, 0x707070, 0xC8C8C8, 0xE0E0E0, 0xE5484D, 0xBBBBBB, 0x6E93C8, 0xCFCFCF } },
    { "sunset", "Sunset",
      "Dusky violet fading into coral and gold.",
      "Evening over the desert",
      { 0x1A1224, 0x281C36, 0x372749, 0x523A66, 0xF6E8F0, 0xA892B5, 0xFF8C61, 0xC86BFA,
        0xFF5E5B, 0x3EC1D3, 0x4CC38A, 0xFFC857, 0xFF4F79, 0x5FA8FF, 0x6B7BFF, 0xFF6FB5 } },
};

// Natural is the light paper theme: its legacy colours keep to the column the
// program used before themes had tokens (black ink lines, a yellow control
// state, white keys and fields).
constexpr int card = 1, border = 3, ink = 4, inkDim = 5, major = 6, minor = 7, success = 10, warning = 11, info = 13;
// Applied on top of sharedBindings, so only tokens that differ appear. "control.background", for
// example, moves from slot 2 to the light shade of slot 1, and "toggle.on" from slot 6 to the
// yellow of slot 11. "series.2" leaves slot 9 because natural has 10A5B4 both there and in slot 6,
// which "series.0" uses.
const Binding naturalBindings[] = {
    { "border.default", ink, base },      { "border.strong", ink, base },       { "control.border", ink, base },
    { "surface.sunken", card, base },     { "scrollbar.thumb", border, base },  { "control.active", warning, base },
    { "toggle.on", warning, base },       { "slider.track", warning, base },    { "slider.thumb", major, base },
    { "control.background", card, light }, { "chord.cell", card, light },      { "piano.white", card, light },
    { "piano.black", ink, base },         { "text.onAccent", ink, base },       { "text.onActive", ink, base },
    { "envelope.1", success, base },      { "envelope.2", major, base },        { "envelope.3", minor, base },
    { "envelope.4", inkDim, base },       { "fretboard.marker", border, base }, { "fretboard.wood", 0, base },
    { "fretboard.string", ink, base },    { "status.info", minor, base },       { "fretboard.scaleDot", minor, base },
    { "fretboard.scaleDotRoot", minor, base },
    // The third ring would share the teal of the first; a typed value sits on paper.
    { "series.2", success, base },        { "textEditor.backgroundActive", card, light },
};

// Gives a theme with the shared look only; the caller makes the changes that belong to a single
// theme.
TokenTheme makeTheme (const Recipe& recipe)
{
    TokenTheme theme;
    theme.id = recipe.id;
    theme.name = recipe.name;
    theme.description = recipe.description;
    theme.inspiration = recipe.inspiration;
    // The bases carry no alpha, and juce::Colour reads the top byte as alpha, so without the OR
    // each colour would be fully transparent: E1DED4 becomes FFE1DED4.
    for (size_t i = 0; i < paletteSize; ++i)
        theme.palette[i] = makePaletteSlot (slotRoles[i], juce::Colour (0xff000000 | recipe.bases[i]));
    for (const auto& b : sharedBindings)
        theme.assignments[b.token] = { b.slot, b.variant, b.alpha };
    return theme;
}

// Replaces slot, shade and alpha together. A row without an alpha sets it to 1, so an override of
// "accent.majorSubtle" would have to repeat the 0.22.
void rebind (TokenTheme& theme, const Binding& b)
{
    // The subscript below would quietly add a misspelt token as a new entry while the real one
    // kept its shared binding; this catches it in debug builds.
    jassert (theme.assignments.count (b.token) == 1);
    theme.assignments[b.token] = { b.slot, b.variant, b.alpha };
}

} // namespace

ThemeDocument builtInThemeRecipe()
{
    ThemeDocument doc;
    doc.version = 6;
    doc.defaultThemeId = "natural";
    for (const auto& recipe : recipes)
    {
        auto theme = makeTheme (recipe);
        // As a juce::String the id is compared by its text; two bare const char* would be compared
        // by address.
        const juce::String id (recipe.id);
        if (id == "natural")
        {
            // Only the light shade changes. The base stays E5E3DA, so cards keep their paper
            // colour while the tokens bound to the light card turn white.
            theme.palette[card].light = juce::Colour (0xffffffff); // paper white for fields and keys
            // Natural's own base for this slot, 3D7CBF, is the same as its Accent Minor. Indigo
            // sets the two apart; naturalBindings sends "status.info" and the scale dots to minor,
            // while "chorus.curve" and "harmony.mediant" stay here and turn indigo.
            theme.palette[info] = makePaletteSlot ("Indigo", juce::Colour (0xff5560b8));
            for (const auto& b : naturalBindings)
                rebind (theme, b);
        }
        else if (id == "modern_lab")
        {
            // This replaces the whole palette that makeTheme filled, so the Ink Dim change has to
            // come after it or it would be lost. The shared bindings stay.
            theme.palette = defaultPalette(); // the palette every theme falls back to
            theme.palette[inkDim] = makePaletteSlot (slotRoles[inkDim], juce::Colour (0xffa4a4b4)); // legible on Elevated
        }
        // The descriptor and the legacy colours read the theme, so both come before the move into
        // doc.themes, and after all the changes above.
        doc.descriptors.push_back ({ theme.id, theme.name, theme.description, theme.inspiration });
        doc.legacyColours.emplace (theme.id, deriveLegacyColours (theme));
        doc.themes.emplace (theme.id, std::move (theme));
    }
    doc.ok = true;
    return doc;
}

} // namespace zem::ui
