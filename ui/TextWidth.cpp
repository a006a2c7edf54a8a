/*
 * Measures and draws single lines of text through JUCE glyph arrangements, so both work from the
 * same glyph layout.
 */
#include "ui/TextWidth.h"

namespace zem::ui
{

float textWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // -1 takes in all glyphs, and true counts white space.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

void drawUnshortenedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification)
{
    if (text.isEmpty())
        return;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (g.getCurrentFont(), text, 0.0f, 0.0f);
    // Moves glyphs laid out at the origin into the area without squeezing or shortening them.
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    glyphs.draw (g);
}

} // namespace zem::ui
