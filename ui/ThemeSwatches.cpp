/*
 * Lays out catalogue themes in a grid and paints each as a strip of four colours, with a name if
 * there is room. Painting, clicks and tooltips all take their geometry from cellBounds, so what is
 * drawn and what is hit agree. Nothing from the catalogue is cached: its callbacks are asked again
 * each time.
 */
#include "ui/ThemeSwatches.h"

#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

namespace
{
constexpr float gap = 8.0f;
constexpr float maximumCellHeight = 50.0f;
constexpr float labelledMinimumWidth = 64.0f, labelledMinimumHeight = 44.0f;
} // namespace

ThemeSwatches::ThemeSwatches() = default;
ThemeSwatches::~ThemeSwatches() = default;

void ThemeSwatches::setCatalogue (Catalogue source)
{
    catalogue = std::move (source);
    repaint();
}

int ThemeSwatches::entryCount() const
{
    // Both functions are required, so a valid cell index also means that entry can be called; a
    // negative size counts as empty.
    return catalogue.size && catalogue.entry ? std::max (catalogue.size(), 0) : 0;
}

juce::Rectangle<float> ThemeSwatches::cellBounds (int index) const
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto c = static_cast<float> (columns);
    // At width 424 with 4 columns, three gaps take 24 and each cell is 100 wide.
    const auto cw = (w - (gap * c - gap)) / c;
    // Rounds up, so 5 entries need 2 rows; the minimum of 1 avoids dividing by zero when the
    // catalogue is empty.
    const auto rows = static_cast<float> (std::max (1, (entryCount() + columns - 1) / columns));
    // Two rows in a height of 200 could be 96 each but are capped at 50, leaving the space below
    // empty.
    const auto ch = std::min ((h - (gap * rows - gap)) / rows, maximumCellHeight);
    return { (cw + gap) * static_cast<float> (index % columns), (ch + gap) * static_cast<float> (index / columns), cw,
             ch };
}

int ThemeSwatches::cellAt (juce::Point<float> p) const
{
    for (int i = 0, n = entryCount(); i < n; ++i)
    {
        const auto cell = cellBounds (i);
        // Right and bottom edges are excluded, and a point in a gap belongs to no cell.
        if (cell.getX() <= p.x && p.x < cell.getRight() && cell.getY() <= p.y && p.y < cell.getBottom())
            return i;
    }
    return -1;
}

bool ThemeSwatches::cellsAreLabelled() const
{
    // Cells share one size, so the first answers for the whole grid.
    const auto first = cellBounds (0);
    return first.getWidth() >= labelledMinimumWidth && first.getHeight() >= labelledMinimumHeight;
}

void ThemeSwatches::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ThemeSwatches::paint");
    const auto& active = activeLegacyColours();
    const auto current = catalogue.currentId ? catalogue.currentId() : juce::String();
    const bool labelled = cellsAreLabelled();
    const auto nameFont = uiFont (11.0f).boldened();

    for (int i = 0, n = entryCount(); i < n; ++i)
    {
        const auto entry = catalogue.entry (i);
        const auto cell = cellBounds (i);
        const bool selected = entry.id == current;

        g.setColour (active.shellElevated);
        g.fillRect (cell);
        g.setColour (active.shellBorder);
        g.drawRect (cell, selected ? 4.0f : 2.0f);

        // Leaves 4 pixels between the outline and the strip in both cases: 4 + 4 when selected, 2
        // + 4 otherwise.
        const auto t = selected ? 8.0f : 6.0f;
        const auto innerW = std::max (cell.getWidth() - 2.0f * t, 0.0f);
        const auto innerH = std::max (cell.getHeight() - 2.0f * t, 0.0f);
        const juce::Rectangle<float> strip (cell.getX() + t, cell.getY() + t, innerW,
                                            labelled ? std::min (innerH, 16.0f) : innerH);

        static const LegacyColourSet defaults;
        // Binds a reference without copying the colour set; the static default lives on after the
        // call.
        const auto& set = catalogue.coloursFor ? catalogue.coloursFor (entry.id) : defaults;
        const juce::Colour quarters[] { set.shellWindow, set.shellAccent, set.shellAccentScale, set.shellText };
        const auto quarter = strip.getWidth() / 4.0f;
        for (int q = 0; q < 4; ++q)
        {
            g.setColour (quarters[q]);
            g.fillRect (juce::Rectangle<float> (strip.getX() + quarter * static_cast<float> (q), strip.getY(), quarter,
                                                strip.getHeight()));
        }
        g.setColour (active.shellBorder);
        g.drawRect (strip, 1.0f);

        if (labelled)
        {
            g.setColour (active.shellText);
            g.setFont (nameFont);
            // Starts 20 below the strip's top: 16 for the strip and 4 of space. An unselected cell
            // 50 high leaves 18 for the name.
            g.drawText (entry.name,
                        juce::Rectangle<float> (cell.getX() + t, cell.getY() + t + 20.0f, innerW,
                                                std::max (innerH - 20.0f, 0.0f)),
                        juce::Justification::centredLeft, true);
        }
    }
}

void ThemeSwatches::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag selects nothing.
    if (! e.mouseWasClicked())
        return;
    const auto i = cellAt (e.position);
    if (i < 0)
        return;
    if (onSelect)
        onSelect (catalogue.entry (i));
    // Comes after the callback, so the heavier outline can follow a current theme changed there.
    repaint();
}

juce::String ThemeSwatches::getTooltip()
{
    // The tooltip call passes no position, so the mouse is asked for directly.
    const auto i = cellAt (getMouseXYRelative().toFloat());
    return i >= 0 ? catalogue.entry (i).name : juce::String();
}

} // namespace zem::ui
