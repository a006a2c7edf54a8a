/*
 * Wraps text in stages: piecesOf splits a paragraph where it may break, greedyLines packs the
 * pieces into lines, and breakLines packs them again at narrower widths when even lines are asked
 * for. Widths are measured in the font passed in, but drawBrokenLines uses the font set on the
 * Graphics, so a caller sets the same one there first.
 */
#include "ui/LineBreaks.h"

#include "ui/TextWidth.h"

#include <vector>

namespace zem::ui
{

namespace
{
/** A piece of a paragraph that no line breaks inside, and whether a space parts it from the piece before. */
struct Piece
{
    juce::String text;
    bool afterSpace = false;
};

// Runs of spaces count as one and spaces at either end vanish, because flush skips an empty piece
// and the first piece never has afterSpace. "a/b  c" gives "a/", "b" and "c", with only "c" after
// a space.
std::vector<Piece> piecesOf (const juce::String& paragraph)
{
    std::vector<Piece> pieces;
    juce::String current;
    bool spaceBefore = false;
    const auto flush = [&] {
        if (current.isNotEmpty())
            pieces.push_back ({ current, spaceBefore && ! pieces.empty() });
        current.clear();
        spaceBefore = false;
    };
    for (auto p = paragraph.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto ch = *p;
        if (ch == ' ')
        {
            flush();
            spaceBefore = true;
            continue;
        }
        current += juce::String::charToString (ch);
        if (ch == '/' || ch == '\\')
            flush(); // a line may break after a folder's name
    }
    flush();
    return pieces;
}

/** Cuts a piece wider than the width between characters, each part as long as fits (at least one character). */
juce::StringArray cutPiece (const juce::String& piece, const juce::Font& font, float width)
{
    juce::StringArray parts;
    juce::String part;
    for (auto p = piece.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto next = part + juce::String::charToString (*p);
        // A character wider than the width still gets a part of its own; without the first test an
        // empty part would go in before it.
        if (part.isNotEmpty() && textWidth (font, next) > width)
        {
            parts.add (part);
            part = juce::String::charToString (*p);
        }
        else
        {
            part = next;
        }
    }
    if (part.isNotEmpty())
        parts.add (part);
    return parts;
}

juce::StringArray greedyLines (const std::vector<Piece>& pieces, const juce::Font& font, float width)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& piece : pieces)
    {
        const auto candidate = line.isEmpty() ? piece.text : line + (piece.afterSpace ? " " : "") + piece.text;
        if (line.isEmpty() || textWidth (font, candidate) <= width)
        {
            line = candidate;
        }
        else
        {
            lines.add (line);
            line = piece.text;
        }
        if (textWidth (font, line) > width)
        {
            // A name wider than the whole line: the only break inside one.
            auto parts = cutPiece (line, font, width);
            // The last part stays open so that the next piece can join it. With every character 10
            // wide and a width of 50, "abcdefg hi" gives "abcde" and then "fg hi".
            line = parts[parts.size() - 1];
            parts.remove (parts.size() - 1);
            lines.addArray (parts);
        }
    }
    // A paragraph without pieces still takes one empty line, so a blank line in the text keeps its
    // height.
    if (line.isNotEmpty() || lines.isEmpty())
        lines.add (line);
    return lines;
}

float widestLine (const juce::StringArray& lines, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, textWidth (font, line));
    return widest;
}
} // namespace

juce::StringArray breakLines (const juce::String& text, const juce::Font& font, float width, LineBalance balance)
{
    juce::StringArray lines;
    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        const auto pieces = piecesOf (paragraph);
        auto best = greedyLines (pieces, font, width);
        if (balance == LineBalance::even && best.size() > 1)
        {
            // The narrowest width that still needs no more lines: 12 halvings
            // between the widest line and its share of the text.
            const auto count = best.size();
            // The greedy lines already fit at high. Two lines with the wider at 200 start the
            // search between 100 and 200, try 150 first, and stop after 8 halvings, when the gap
            // is about 0.4.
            float low = widestLine (best, font) / (float) count, high = widestLine (best, font);
            for (int i = 0; i < 12 && high - low > 0.5f; ++i)
            {
                const auto mid = (low + high) / 2.0f;
                auto tried = greedyLines (pieces, font, mid);
                // The width is checked too, because a single character wider than mid still makes
                // a line. As best changes only here, the result never has more lines than the
                // greedy one.
                if (tried.size() <= count && widestLine (tried, font) <= mid)
                {
                    high = mid;
                    best = std::move (tried);
                }
                else
                {
                    low = mid;
                }
            }
        }
        lines.addArray (best);
    }
    return lines;
}

void drawBrokenLines (juce::Graphics& g, const juce::StringArray& lines, juce::Rectangle<float> area,
                      juce::Justification justification)
{
    const auto lineHeight = g.getCurrentFont().getHeight();
    // The row already sets the height of each line, so any vertical flag is replaced by top.
    const auto horizontal = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::top);
    for (int i = 0; i < lines.size(); ++i)
        drawUnshortenedText (g, lines[i], { area.getX(), area.getY() + lineHeight * (float) i, area.getWidth(), lineHeight },
                             horizontal);
}

} // namespace zem::ui
