/*
 * Builds palettes and turns token assignments into colours. A slot is made from one base colour,
 * from which the darker and lighter shades are mixed; an assignment then picks a slot and a shade
 * and scales its opacity. Shade names are translated to and from the text that theme documents
 * store. All functions work on their arguments alone.
 */
#include "theme/Palette.h"

#include "theme/ColourMath.h"

namespace zem::ui
{

Palette defaultPalette()
{
    // The row order is the slot numbering that assignments refer to, so moving a row recolours the
    // tokens bound to it.
    static constexpr struct { const char* name; juce::uint32 base; } rows[paletteSize] = {
        { "Window", 0xff14141c },       { "Card", 0xff252536 },         { "Elevated", 0xff37374f },
        { "Border", 0xff4a4a5c },       { "Ink", 0xffe8e8f2 },          { "Ink Dim", 0xff8a8a9a },
        { "Accent Major", 0xffe0a830 }, { "Accent Minor", 0xff3b92f0 }, { "Accent Warm", 0xffe06030 },
        { "Accent Cool", 0xff10a5b4 },  { "Success", 0xff0f9d58 },      { "Warning", 0xffe0a020 },
        { "Danger", 0xffe04038 },       { "Info", 0xff3b92f0 },         { "Violet", 0xff7c4dff },
        { "Magenta", 0xffe0409a },
    };
    Palette palette;
    for (int i = 0; i < paletteSize; ++i)
        palette[(size_t) i] = makePaletteSlot (rows[i].name, juce::Colour (rows[i].base));
    return palette;
}

PaletteSlot makePaletteSlot (const juce::String& name, juce::Colour base)
{
    PaletteSlot slot;
    slot.name = name;
    // The mix is given the base's alpha again, so the three shades differ in tone but not in
    // opacity.
    slot.dark = mixColours (base, juce::Colour (0xff000000), 0.45f).withAlpha (base.getAlpha());
    slot.base = base;
    slot.light = mixColours (base, juce::Colour (0xffffffff), 0.45f).withAlpha (base.getAlpha());
    return slot;
}

PaletteSlot makePaletteSlot (const char* name, juce::Colour base)
{
    // A null name becomes an empty one before a string is built from it.
    return makePaletteSlot (name != nullptr ? juce::String (name) : juce::String(), base);
}

juce::Colour paletteColour (const Palette& palette, const TokenAssignment& assignment) noexcept
{
    if (assignment.slot < 0 || assignment.slot >= paletteSize)
        return juce::Colour (0x00000000);
    const auto& slot = palette[(size_t) assignment.slot];
    juce::Colour colour;
    switch (assignment.variant)
    {
        case PaletteVariant::dark:  colour = slot.dark; break;
        case PaletteVariant::base:  colour = slot.base; break;
        case PaletteVariant::light: colour = slot.light; break;
        default: return juce::Colour (0x00000000);
    }
    if (colour.getAlpha() == 0)
        return colour;
    // The two opacities multiply: a factor of 0.5 on a shade of alpha 0.6 gives 0.3. The factor is
    // clamped first, so an assignment cannot make a shade more opaque than it is.
    return colour.withAlpha (clampUnit (clampUnit (assignment.alpha) * colour.getFloatAlpha()));
}

bool parseVariant (const juce::String& text, PaletteVariant& out)
{
    // Only ASCII A-Z fold; juce::String::toLowerCase would also fold other scripts.
    juce::String lower;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        // For example 'D' (68) plus 32 gives 'd' (100), so "Dark" matches below.
        lower += (juce::juce_wchar) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (lower == "dark")  { out = PaletteVariant::dark;  return true; }
    if (lower == "base")  { out = PaletteVariant::base;  return true; }
    if (lower == "light") { out = PaletteVariant::light; return true; }
    return false;
}

const char* variantName (PaletteVariant variant) noexcept
{
    // Switching on the number gives a name even to a value outside the enum, and each name
    // returned can be read back by parseVariant.
    switch ((int) variant)
    {
        case 0: return "dark";
        case 2: return "light";
        default: return "base";
    }
}

} // namespace zem::ui
