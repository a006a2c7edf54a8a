#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace zem::ui
{

/** The shade of a palette slot; stored as a 32-bit number in themes. */
enum PaletteVariant : int32_t { dark = 0, base = 1, light = 2 };

/** One named palette entry in three shades. */
struct PaletteSlot
{
    juce::String name;
    juce::Colour dark, base, light;

    bool operator== (const PaletteSlot& other) const noexcept
    {
        return name == other.name && dark == other.dark && base == other.base && light == other.light;
    }
};

constexpr int paletteSize = 16;

/** A theme's palette: always exactly 16 slots. */
using Palette = std::array<PaletteSlot, paletteSize>;

/** Binds a token to one palette slot and shade, with an opacity factor.
    slot -1 means "not set"; alpha is normally 0..1. */
struct TokenAssignment
{
    int32_t slot = -1;
    PaletteVariant variant = PaletteVariant::base;
    float alpha = 1.0f;

    /** Field-wise; alphas compare as floats, so NaN never equals. */
    bool operator== (const TokenAssignment& other) const noexcept
    {
        return slot == other.slot && variant == other.variant && alpha == other.alpha;
    }
};

/** The value standing for "no assignment". */
constexpr TokenAssignment noAssignment {};

/** The built-in sixteen-slot palette, built anew on every call. */
Palette defaultPalette();

/** A slot from a name and its base colour; dark and light are the base moved
    0.45 towards black and white, keeping the base's opacity. */
PaletteSlot makePaletteSlot (const juce::String& name, juce::Colour base);
PaletteSlot makePaletteSlot (const char* name, juce::Colour base);

/** The colour an assignment selects in a palette: transparent black for a
    slot or variant out of range, otherwise the shade with its opacity scaled
    by the assignment's alpha (fully transparent shades come back unchanged). */
juce::Colour paletteColour (const Palette& palette, const TokenAssignment& assignment) noexcept;

/** Reads "dark", "base" or "light" (ASCII letters in any case, nothing
    trimmed); false, leaving out alone, for anything else. */
bool parseVariant (const juce::String& text, PaletteVariant& out);

/** "dark" for 0, "light" for 2, "base" for every other value. */
const char* variantName (PaletteVariant variant) noexcept;

} // namespace zem::ui
