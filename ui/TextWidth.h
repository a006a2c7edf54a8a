#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zem::ui
{

/** Width in pixels of the text laid out as one line in the font from (0, 0):
    the bounding box of all glyphs, leading, inner and trailing spaces included.
    Used for preferred widths and layouts. Message thread. */
[[nodiscard]] float textWidth (const juce::Font& font, const juce::String& text);

/** Draws the whole text as one line in the graphics' current font and
    colour, placed in the area by the justification; a text wider than the
    area reaches past it rather than being cut. */
void drawUnshortenedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification);

} // namespace zem::ui
