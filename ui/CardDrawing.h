#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shared look of the cards and panels: a square panel with a heavy
    border, an 18-pixel heading, small letter-spaced labels, and the two value
    texts most knobs show. Colours are the active legacy colours, read while
    drawing. Message thread. */
namespace zem::ui
{

/** Fills with "shell.card" and draws a 3-pixel "shell.border" outline inside. */
void drawCardPanel (juce::Graphics& g, juce::Rectangle<float> area);

/** The outline g.drawRect (area, thickness) draws, drawn only where the clip
    reaches its sides: a repaint inside a panel leaves its border as it is
    (JUCE would cut the outline's panel-sized edge table by every rectangle
    of the clip). The same pixels as g.drawRect. */
void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float thickness);

/** A picture's well: filled with "shell.elevated", 2-pixel "shell.border" outline inside. */
void drawPictureFrame (juce::Graphics& g, juce::Rectangle<float> area);
inline void drawPictureFrame (juce::Graphics& g, juce::Rectangle<int> area) { drawPictureFrame (g, area.toFloat()); }

/** Bold 18-pixel heading in "shell.text", centred-left at the area's top left,
    as high as the area; returns its width (text width + 2). */
float drawCardHeading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

/** 11-pixel letter-spaced label in "shell.textDim", centred-left in the area. */
void drawCardLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

/** The label font of drawCardLabel. */
[[nodiscard]] juce::Font cardLabelFont();

/** Width of a label in cardLabelFont, plus 4. */
[[nodiscard]] float cardTextWidth (const juce::String& text);

/** "40%": the value (already in percent) rounded to a whole number. */
[[nodiscard]] juce::String percentText (double percent);

/** "999 Hz", "0.50 Hz", "2.0 kHz", "12.5 kHz". */
[[nodiscard]] juce::String frequencyText (double hz);

} // namespace zem::ui
