/*
 * Paints the theme editor's tree rows, colour widgets and dialog parts, and turns clicks into
 * token, slot or shade choices. Widget setters store what they are given and ask for a repaint,
 * while tree rows look up ThemeManager as they paint. Choices travel outwards: a selected row
 * calls the editor, and the grid and the shade row call onPick. Neither of those two moves its own
 * mark, so the owner has to answer with setMarked or setSlot before a new choice shows. Painting
 * and hit testing rest on the same cell sizes and must be changed together.
 */
#include "theme/studio/ZemThemeStudioParts.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <algorithm>

namespace zem::ui
{

namespace
{
// The pitch holds a 20-pixel cell with 4 pixels free above and below it. That room and the 8-pixel
// gap between columns let paint draw a ring 2 pixels outside a cell without touching its
// neighbours.
constexpr int gridRowPitch = 28;
constexpr int gridCellGap = 8;
constexpr int gridContentHeight = gridRowPitch * paletteSize; // 448

// Looked up again in each paint, so a change of the active set shows with the next repaint and no
// widget has to be told about it.
const LegacyColourSet& legacy() { return activeLegacyColours(); }

// The line lies wholly inside area. Callers rely on this to nest rings: with thickness 2,
// box.expanded (2) gives a ring just outside the box and box.reduced (2) one just inside its
// 2-pixel border.
void outline (juce::Graphics& g, juce::Rectangle<int> area, int thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRect (area, thickness);
}

// Variants run 0 dark, 1 base, 2 light, the order in which they are drawn from left to right. A
// value outside 0 to 2 falls back to base.
juce::Colour shade (const PaletteSlot& slot, int variant)
{
    return variant == 0 ? slot.dark : variant == 2 ? slot.light : slot.base;
}

/** A selected row's text reads on "shell.controlActive", which the tree paints
    under it; the others on the panel's "shell.card". */
juce::Colour rowTextColour (const juce::TreeViewItem& item)
{
    const auto& c = legacy();
    return item.isSelected() ? studioTextOn (c.shellControlActive, ThemeManager::instance().colour ("text.onActive"))
                             : studioTextOn (c.shellCard, c.shellText);
}

void drawShadeSwatch (juce::Graphics& g, juce::Rectangle<int> box, juce::Colour colour)
{
    // An opaque colour would cover the checkerboard completely, so it is painted only where some
    // of it can show through.
    if (! colour.isOpaque())
        ZemThemeStudio::fillCheckerboard (g, box);
    g.setColour (colour);
    g.fillRect (box);
    outline (g, box, 2, legacy().shellBorder);
}
} // namespace

// The fill has to be the colour really painted under the text, since the choice between the
// preferred colour and a replacement depends on it. A caller that changes its background must
// change this argument too.
juce::Colour studioTextOn (juce::Colour fill, juce::Colour preferred)
{
    return legibleTextOn (fill, preferred, textContrast);
}

//==============================================================================
void ZemThemeStudio::fillCheckerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    // White goes down first and grey squares follow where row + column is even, so the top left
    // square is grey. Squares are cut to the area: a 16-pixel box has columns at 0, 6 and 12, and
    // the last is only 4 pixels wide. The graphics colour is left grey, so callers set their own
    // afterwards.
    constexpr int square = 6;
    g.setColour (juce::Colour (0xffffffff));
    g.fillRect (area);
    g.setColour (juce::Colour (0xffc8c8c8));
    for (int row = 0; row * square < area.getHeight(); ++row)
        for (int column = 0; column * square < area.getWidth(); ++column)
            if ((row + column) % 2 == 0)
                g.fillRect (juce::Rectangle<int> (area.getX() + column * square, area.getY() + row * square, square, square)
                                .getIntersection (area));
}

//==============================================================================
void ZemThemeStudio::GroupItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (studioTextOn (legacy().shellCard, legacy().shellText));
    g.setFont (uiFont (13.0f).boldened());
    g.drawFittedText (name, 2, 0, width - 4, height, juce::Justification::centredLeft, 1);
}

// Laid out from the right edge. In a row 200 wide the swatch covers x 178 to 194 and the override
// mark 168 to 174. The label starts at 2 and ends at 160 when the mark is shown, or at 174 without
// it. The std::max keeps the label width from going negative in a very narrow tree.
void ZemThemeStudio::TokenItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto& themes = ThemeManager::instance();
    const bool overridden = themes.isOverridden (tokenId);

    g.setColour (rowTextColour (*this));
    g.setFont (uiFont (13.0f));
    g.drawFittedText (label, 2, 0, std::max (0, width - (overridden ? 42 : 28)), height,
                      juce::Justification::centredLeft, 1);

    const juce::Rectangle<int> box (width - 22, (height - 16) / 2, 16, 16);
    drawShadeSwatch (g, box, themes.colour (tokenId));

    if (overridden)
    {
        g.setColour (legacy().shellAccent);
        // The mark is 6 pixels high and starts 5 below the top of the 16-pixel swatch, which
        // centres it on the swatch.
        g.fillRect (width - 32, box.getY() + 5, 6, 6);
    }
}

void ZemThemeStudio::TokenItem::itemSelectionChanged (bool isNowSelected)
{
    // The tree also calls this when a row loses its selection. Ignoring that call means a move
    // from one row to another reaches the editor once, from the row that gained it.
    if (isNowSelected)
        editor->selectToken (tokenIndex);
}

void ZemThemeStudio::SlotItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto& entry = ThemeManager::instance().palette()[(size_t) slot];
    g.setColour (rowTextColour (*this));
    g.setFont (uiFont (13.0f));
    g.drawFittedText (entry.name, 2, 0, std::max (0, width - 74), height, juce::Justification::centredLeft, 1);

    // The swatches are 22 apart, so the third starts at width - 22, in line with the single swatch
    // of a token row. At width 200 they start at 134, 156 and 178, and the name ends at 128.
    for (int i = 0; i < 3; ++i)
        drawShadeSwatch (g, { width - 66 + 22 * i, (height - 16) / 2, 16, 16 }, shade (entry, i));
}

void ZemThemeStudio::SlotItem::itemSelectionChanged (bool isNowSelected)
{
    // As with tokens, only the row that gains the selection reports to the editor.
    if (isNowSelected)
        editor->selectSlot (slot);
}

//==============================================================================
void ZemThemeStudio::ColourSwatch::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void ZemThemeStudio::ColourSwatch::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::ColourSwatch::paint");
    // Returning here leaves out the border as well, so a swatch stays blank until setColour gives
    // it a colour with some alpha.
    if (getWidth() <= 0 || getHeight() <= 0 || colour.isTransparent())
        return;
    const auto bounds = getLocalBounds();
    fillCheckerboard (g, bounds);
    g.setColour (colour);
    g.fillRect (bounds);
    outline (g, bounds, 2, legacy().shellBorder);
}

//==============================================================================
ZemThemeStudio::PaletteSwatchGrid::PaletteSwatchGrid()
{
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    // False keeps ownership here: grid is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&grid, false);
    addAndMakeVisible (viewport);
    // The outer onPick is read at the time of the click, not copied, so the owner may set or
    // replace it after construction.
    grid.onPick = [this] (int slot, int variant) {
        if (onPick)
            onPick (slot, variant);
    };
}

void ZemThemeStudio::PaletteSwatchGrid::resized()
{
    // The viewport gets its bounds first because getMaximumVisibleWidth depends on them. The grid
    // always has its full height, and the viewport scrolls whatever doesn't fit.
    viewport.setBounds (getLocalBounds());
    grid.setSize (std::max (viewport.getMaximumVisibleWidth(), 140), gridContentHeight);
}

void ZemThemeStudio::PaletteSwatchGrid::Grid::setPalette (const Palette& newPalette)
{
    palette = newPalette;
    repaint();
}

// Only stores the position. The mark is drawn while marking is on, and it survives setMarking
// (false) to reappear later. Slot -1, the initial value, matches no cell.
void ZemThemeStudio::PaletteSwatchGrid::Grid::setMarked (int slot, int variant)
{
    markedSlot = slot;
    markedVariant = variant;
    repaint();
}

void ZemThemeStudio::PaletteSwatchGrid::Grid::setMarking (bool shouldMark)
{
    marking = shouldMark;
    repaint();
}

// While marking is on, cells with exactly this ARGB value get a faint ring, which shows where the
// same colour occurs elsewhere in the palette. The marked cell itself keeps its stronger mark.
void ZemThemeStudio::PaletteSwatchGrid::Grid::setHighlight (juce::Colour colour)
{
    highlight = colour;
    repaint();
}

int ZemThemeStudio::PaletteSwatchGrid::Grid::labelWidth() const noexcept
{
    return juce::jlimit (70, 120, getWidth() / 3);
}

// The 22 covers the two gaps of 8 between three cells and 6 pixels at the right edge. At width 320
// the labels take 106, so a cell is (320 - 106 - 22) / 3 = 64 wide.
int ZemThemeStudio::PaletteSwatchGrid::Grid::cellWidth() const noexcept
{
    return juce::jlimit (20, 96, (getWidth() - labelWidth() - 22) / 3);
}

// At width 320, slot 2 with variant 1 gives x = 106 + 72 = 178 and y = 56 + 4 = 60, in a cell of
// 64 by 20.
juce::Rectangle<int> ZemThemeStudio::PaletteSwatchGrid::Grid::cellBounds (int slot, int variant) const noexcept
{
    const int c = cellWidth();
    return { labelWidth() + (c + gridCellGap) * variant, gridRowPitch * slot + 4, c, 20 };
}

void ZemThemeStudio::PaletteSwatchGrid::Grid::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::PaletteGrid::paint");
    const auto& c = legacy();
    const int l = labelWidth();
    for (int i = 0; i < paletteSize; ++i)
    {
        const auto& slot = palette[(size_t) i];
        g.setColour (studioTextOn (c.shellCard, c.shellText));
        g.setFont (uiFont (12.0f));
        g.drawFittedText (slot.name, 2, gridRowPitch * i, l - 6, gridRowPitch, juce::Justification::centredLeft, 1);

        for (int j = 0; j < 3; ++j)
        {
            const auto cell = cellBounds (i, j);
            const auto colour = shade (slot, j);
            g.setColour (colour);
            g.fillRect (cell);
            outline (g, cell, 2, c.shellBorder);

            if (marking && i == markedSlot && j == markedVariant)
            {
                // The accent ring sits inside the cell's normal border, and a second border ring
                // surrounds that, so the mark doesn't depend on the accent standing out from the
                // cell colour alone.
                outline (g, cell.expanded (2), 2, c.shellBorder);
                outline (g, cell.reduced (2), 2, c.shellAccent);
            }
            else if (marking && colour.getARGB() == highlight.getARGB())
            {
                outline (g, cell.expanded (2), 1, c.shellBorder.withAlpha (0.5f));
            }
        }
    }
}

void ZemThemeStudio::PaletteSwatchGrid::Grid::mouseDown (const juce::MouseEvent& e)
{
    const int l = labelWidth();
    // The label test must come before the division. Integer division rounds towards zero, so a
    // click just left of the cells would otherwise count as column 0.
    if (e.x < l || ! onPick)
        return;
    // A gap belongs to the cell on its left: at width 320 the pitch is 72, so x = 175 gives 69 /
    // 72 = 0. Once cells reach their limit of 96, a wide grid has free space on the right, where
    // the column comes out as 3 or more and the click is dropped.
    const int column = (e.x - l) / (cellWidth() + gridCellGap);
    if (column > 2)
        return;
    // The margins above and below a cell count as part of its row. The clamp keeps the index
    // inside the palette even for y = 448, which would give 16.
    const int row = juce::jlimit (0, paletteSize - 1, std::max (0, e.y) / gridRowPitch);
    onPick (row, column);
}

//==============================================================================
void ZemThemeStudio::VariantRow::setSlot (const PaletteSlot& newSlot, int selected)
{
    slot = newSlot;
    selectedVariant = selected;
    repaint();
}

int ZemThemeStudio::VariantRow::variantAt (int x) const noexcept
{
    const int cell = (getWidth() - 20) / 3;
    // Must equal the pitch in paint, which raises the cell to at least 1 before adding 10. Cells
    // of 0 or 1 therefore both give 11, and the divisor can't reach zero. At width 320 the pitch
    // is 110, so x = 105 picks 0 and x = 110 picks 1; positions outside the row go to the nearest
    // shade.
    const int pitch = cell < 2 ? 11 : cell + 10;
    return juce::jlimit (0, 2, std::max (0, x) / pitch);
}

void ZemThemeStudio::VariantRow::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::VariantRow::paint");
    const auto& c = legacy();
    const int cell = std::max ((getWidth() - 20) / 3, 1);
    const int pitch = cell + 10;
    const int height = std::max (getHeight(), 1);
    // The label takes its 18 pixels first and the swatch gets the rest. At a height of 18 or less
    // only the label remains.
    const int labelHeight = std::min (height, 18);
    const int swatchHeight = height - labelHeight;

    for (int i = 0; i < 3; ++i)
    {
        // The box is 2 pixels smaller than its cell on each side, so the outer ring of a selected
        // shade still fits. With a cell of 100 the box spans 2 to 98 and the ring 0 to 100. The
        // two conditions stop small sizes from giving a negative width or height.
        const juce::Rectangle<int> box (pitch * i + 2, 2, cell < 5 ? 0 : cell - 4, swatchHeight <= 4 ? 0 : swatchHeight - 4);
        g.setColour (shade (slot, i));
        g.fillRect (box);
        outline (g, box, 2, c.shellBorder);
        const bool selected = i == selectedVariant;
        if (selected)
        {
            outline (g, box.expanded (2), 2, c.shellBorder);
            outline (g, box.reduced (2), 2, c.shellAccent);
        }

        g.setFont (selected ? uiFont (12.0f).boldened() : uiFont (12.0f));
        g.setColour (studioTextOn (c.shellCard, selected ? c.shellText : c.shellTextDim));
        g.drawText (variantTitle (i), pitch * i, swatchHeight, cell, labelHeight, juce::Justification::centred);
    }
}

void ZemThemeStudio::VariantRow::mouseDown (const juce::MouseEvent& e)
{
    if (onPick)
        onPick (variantAt (e.x));
}

//==============================================================================
void ZemThemeStudio::ContrastList::setRows (const juce::String& newHeading, std::vector<TextPairContrast> newRows)
{
    // The component isn't resized here. wantedHeight follows the number of rows, so the owner has
    // to read it again after this call and lay out anew.
    heading = newHeading;
    rows = std::move (newRows);
    repaint();
}

int ZemThemeStudio::ContrastList::wantedHeight() const noexcept
{
    return rows.empty() ? 0 : rowHeight * (1 + (int) rows.size());
}

int ZemThemeStudio::ContrastList::warningCount() const noexcept
{
    return (int) std::count_if (rows.begin(), rows.end(), [] (const TextPairContrast& r) { return ! r.isLegible(); });
}

void ZemThemeStudio::ContrastList::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::ContrastList::paint");
    if (rows.empty() || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto& c = legacy();
    const auto text = studioTextOn (c.shellCard, c.shellText);
    const auto dim = studioTextOn (c.shellCard, c.shellTextDim);
    const auto warning = studioTextOn (c.shellCard, c.shellAccentAlert);
    const int w = getWidth();

    g.setColour (dim);
    g.setFont (uiFont (12.0f).boldened());
    g.drawFittedText (heading, 0, 0, w, rowHeight, juce::Justification::centredLeft, 1);

    constexpr int sampleWidth = 44, ratioWidth = 56, warningWidth = 96;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const int y = rowHeight * (int) (i + 1);
        // Only whole rows are drawn. With a height of 70, the rows at 20 and 40 fit, but the one
        // at 60 would need 80 and is left out.
        if (y + rowHeight > getHeight())
            break;
        const juce::Rectangle<int> sample (0, y + 2, sampleWidth, rowHeight - 4);
        g.setColour (row.background);
        g.fillRect (sample);
        outline (g, sample, 1, c.shellBorder);
        g.setColour (row.text);
        g.setFont (uiFont (12.0f).boldened());
        g.drawText ("Aa", sample, juce::Justification::centred, false);

        const bool legible = row.isLegible();
        // The fixed columns are cut from the right and the name gets what remains. At width 300
        // the area runs from 52 to 300: the ratio takes 244 to 300, a warning 148 to 244, and the
        // name ends at 148, or at 244 when the pair is legible.
        auto area = juce::Rectangle<int> (sampleWidth + 8, y, std::max (0, w - sampleWidth - 8), rowHeight);
        g.setColour (legible ? text : warning);
        g.setFont (monoFont (12.0f));
        g.drawText (contrastText (row.ratio), area.removeFromRight (ratioWidth), juce::Justification::centredRight, false);
        if (! legible)
        {
            g.setFont (uiFont (12.0f).boldened());
            g.drawText ("below 4.5:1", area.removeFromRight (warningWidth), juce::Justification::centredRight, false);
        }
        g.setColour (text);
        g.setFont (uiFont (12.0f));
        // The length is passed along with the pointer, so the label need not end in a null
        // character.
        g.drawFittedText (juce::String (row.pair.label.data(), row.pair.label.size()), area,
                          juce::Justification::centredLeft, 1);
    }
}

//==============================================================================
void ZemThemeStudio::StudioLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                int height, bool isScrollbarVertical, int thumbStartPosition,
                                                int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // No thumb means nothing is painted at all, as there is no separate track.
    if (thumbSize <= 0)
        return;
    // Pressed is tested before hovered, since a pressed bar usually has the mouse over it too.
    g.setColour (legacy().shellBorder.withAlpha (isMouseDown ? 0.8f : isMouseOver ? 0.6f : 0.4f));
    if (isScrollbarVertical)
        g.fillRect (x + 2, thumbStartPosition, width - 4, thumbSize);
    else
        g.fillRect (thumbStartPosition, y + 2, thumbSize, height - 4);
}

namespace
{
bool isPrimary (const juce::Button& button)
{
    // A button without this property yields an empty var, which converts to false, so buttons are
    // ordinary unless marked.
    return static_cast<bool> (button.getProperties()["zemPrimary"]);
}

/** Each of red, green and blue divided by 1.2 (JUCE's darker (0.2)). */
juce::Colour pressedFill (juce::Colour c) { return c.darker (0.2f); }
} // namespace

void ZemThemeStudio::StudioLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                       bool isMouseOverButton, bool isButtonDown)
{
    const auto& c = legacy();
    const auto bounds = button.getLocalBounds();
    const bool primary = isPrimary (button);

    // Primary is tested first, so its fill stays the same in every state; hover and press appear
    // as a thin layer of text colour over it. drawButtonText repeats this choice to find a legible
    // text colour, so the two must stay in step.
    juce::Colour fill = primary ? c.shellControlActive
                      : isButtonDown ? pressedFill (c.shellControlActive)
                      : isMouseOverButton ? c.shellElevated
                                          : c.shellControlInactive;
    g.setColour (fill);
    g.fillRect (bounds);
    if (primary && (isButtonDown || isMouseOverButton))
    {
        g.setColour (c.shellText.withAlpha (isButtonDown ? 0.16f : 0.08f));
        g.fillRect (bounds);
    }
    outline (g, bounds, 2, button.hasKeyboardFocus (false) ? c.shellAccent : c.shellControlBorder);
}

void ZemThemeStudio::StudioLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down)
{
    const auto& c = legacy();
    const bool primary = isPrimary (button);
    const auto fill = primary ? c.shellControlActive
                    : down ? pressedFill (c.shellControlActive)
                    : over ? c.shellElevated
                           : c.shellControlInactive;
    g.setColour (studioTextOn (fill, primary ? ThemeManager::instance().colour ("text.onActive") : c.shellText));
    g.setFont (uiFont (13.0f).boldened());
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (4, 0), juce::Justification::centred, false);
}

void ZemThemeStudio::StudioLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (legacy().shellElevated);
    g.fillRect (0, 0, width, height);
}

void ZemThemeStudio::StudioLook::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                        juce::TextEditor& editor)
{
    const auto& c = legacy();
    // True also counts focus held by a child component of the editor.
    outline (g, { 0, 0, width, height }, 2, editor.hasKeyboardFocus (true) ? c.shellAccent : c.shellBorder);
}

void ZemThemeStudio::StudioLook::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                           juce::Colour, bool isOpen, bool)
{
    // The chevron is 7 pixels along its long side and 3.5 along the short one, centred in the
    // area. It points down for an open row and right for a closed one.
    const auto centre = area.getCentre();
    const float cx = centre.x, cy = centre.y;
    juce::Path chevron;
    if (isOpen)
    {
        chevron.startNewSubPath (cx - 3.5f, cy - 1.75f);
        chevron.lineTo (cx, cy + 1.75f);
        chevron.lineTo (cx + 3.5f, cy - 1.75f);
    }
    else
    {
        chevron.startNewSubPath (cx - 1.75f, cy - 3.5f);
        chevron.lineTo (cx + 1.75f, cy);
        chevron.lineTo (cx - 1.75f, cy + 3.5f);
    }
    // Measured against largeTextContrast, not the textContrast that studioTextOn uses for words.
    g.setColour (legibleTextOn (legacy().shellCard, legacy().shellText, largeTextContrast));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

void ZemThemeStudio::StudioLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& dialog,
                                               const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const auto& c = legacy();
    const auto bounds = dialog.getLocalBounds();
    g.setColour (c.shellCard);
    g.fillRect (bounds);
    outline (g, bounds, 2, c.shellBorder);
    // Only the message is drawn here, in the area the dialog worked out; no icon is painted.
    layout.draw (g, textArea.toFloat());
}

juce::Font ZemThemeStudio::StudioLook::getAlertWindowTitleFont() { return uiFont (18.0f).boldened(); }
juce::Font ZemThemeStudio::StudioLook::getAlertWindowMessageFont() { return uiFont (13.0f); }
juce::Font ZemThemeStudio::StudioLook::getAlertWindowFont() { return uiFont (13.0f); }

} // namespace zem::ui
