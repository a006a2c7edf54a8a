#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zem::ui
{

/** How the lines of a paragraph share its text. */
enum class LineBalance
{
    greedy, // each line takes as much as fits
    even    // as many lines as greedy, made as alike in width as they can be, so no word stands alone at the end
};

/** The lines a text takes in `font` at `width` pixels: every "\n" starts a
    paragraph; a line breaks at a space (which it drops) or after a "/" or
    "\\", so a file path breaks between its names, never inside one. Only a
    name wider than the whole width is cut, between characters. Message thread. */
[[nodiscard]] juce::StringArray breakLines (const juce::String& text, const juce::Font& font, float width,
                                            LineBalance balance = LineBalance::greedy);

/** Draws the lines of breakLines from the top of `area`, one font height apart,
    each placed across the area by the justification's horizontal flags. */
void drawBrokenLines (juce::Graphics& g, const juce::StringArray& lines, juce::Rectangle<float> area,
                      juce::Justification justification);

} // namespace zem::ui
