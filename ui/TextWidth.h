#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zem::ui
{

/** Width in pixels of the text laid out as one line in the font from (0, 0):
    the bounding box of all glyphs, leading, inner and trailing spaces included.
    Used for preferred widths and layouts. Message thread. */
[[nodiscard]] float textWidth (const juce::Font& font, const juce::String& text);

} // namespace zem::ui
