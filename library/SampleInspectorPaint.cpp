// Painting of the sample inspector: header chips, zoom strip, wave area and
// handles. The two wave pictures are cached images in forward order, drawn
// mirrored while the region plays reversed.
#include "library/SampleInspector.h"

#include "library/SampleDrawing.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

namespace
{

// The ramps name what is seen on screen, not which fade they stand for: callers swap rampUp and
// rampDown while the region plays reversed.
enum class Icon
{
    rampUp,
    rampDown,
    upDown,
    span,
};

// Builds the glyph as one path touching the box edges and strokes it once, so callers leave some
// room around the box. The stroke grows with the box but never drops below 1.2: a 12 pixel box
// gets 12 / 9 = 1.33, a 7 pixel box gets 1.2.
void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    const float l = box.getX(), r = box.getRight(), t = box.getY(), b = box.getBottom();
    const float cx = box.getCentreX(), cy = box.getCentreY();
    const float stroke = std::max (1.2f, box.getWidth() / 9.0f);
    juce::Path path;
    switch (icon)
    {
        case Icon::rampUp:
            path.startNewSubPath (l, b);
            path.lineTo (r - box.getWidth() * 0.3f, t);
            path.lineTo (r, t);
            break;
        case Icon::rampDown:
            path.startNewSubPath (l, t);
            path.lineTo (l + box.getWidth() * 0.3f, t);
            path.lineTo (r, b);
            break;
        case Icon::upDown:
        {
            // Arrowheads are sized from the width, so a narrow box gets small heads whatever its
            // height.
            const float head = box.getWidth() * 0.28f;
            path.startNewSubPath (cx, t);
            path.lineTo (cx, b);
            path.startNewSubPath (cx - head, t + head);
            path.lineTo (cx, t);
            path.lineTo (cx + head, t + head);
            path.startNewSubPath (cx - head, b - head);
            path.lineTo (cx, b);
            path.lineTo (cx + head, b - head);
            break;
        }
        case Icon::span:
            path.startNewSubPath (l, t + box.getHeight() * 0.2f);
            path.lineTo (l, b - box.getHeight() * 0.2f);
            path.startNewSubPath (r, t + box.getHeight() * 0.2f);
            path.lineTo (r, b - box.getHeight() * 0.2f);
            path.startNewSubPath (l, cy);
            path.lineTo (r, cy);
            break;
    }
    g.strokePath (path, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillTriangle (juce::Graphics& g, juce::Rectangle<float> box, bool pointsRight)
{
    juce::Path triangle;
    if (pointsRight)
        triangle.addTriangle (box.getX(), box.getY(), box.getX(), box.getBottom(), box.getRight(), box.getCentreY());
    else
        triangle.addTriangle (box.getRight(), box.getY(), box.getRight(), box.getBottom(), box.getX(), box.getCentreY());
    g.fillPath (triangle);
}

// The shaft stops 1 pixel short of both tips so that its square ends do not show beyond the heads.
// A head is 0.45 of the box height wide and 0.9 of it tall: a 16 x 8 box gets heads of 3.6 x 7.2.
void drawTwoWayArrow (juce::Graphics& g, juce::Rectangle<float> box)
{
    const float cy = box.getCentreY(), head = box.getHeight() * 0.45f;
    juce::Path path;
    path.startNewSubPath (box.getX() + 1.0f, cy);
    path.lineTo (box.getRight() - 1.0f, cy);
    g.strokePath (path, juce::PathStrokeType (1.5f));
    fillTriangle (g, { box.getX(), cy - head, head, head * 2.0f }, false);
    fillTriangle (g, { box.getRight() - head, cy - head, head, head * 2.0f }, true);
}

void drawCircularArrow (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto c = box.getCentre();
    const float radius = std::min (box.getWidth(), box.getHeight()) * 0.4f;
    juce::Path arc;
    // Arc angles run clockwise from the top, in radians. From 0.5 to a full turn less 0.3 leaves a
    // gap of 0.8 across the top, where the arrowhead goes.
    arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
    g.strokePath (arc, juce::PathStrokeType (1.5f));
    // Arrowhead at the arc's open end, pointing along the turn.
    const juce::Point<float> tip (c.x + radius * std::sin (0.5f), c.y - radius * std::cos (0.5f));
    juce::Path head;
    head.addTriangle (tip.x - 3.5f, tip.y - 3.0f, tip.x - 3.5f, tip.y + 3.0f, tip.x + 1.5f, tip.y);
    g.fillPath (head);
}

// Zero or less reads "Off", while a very short fade such as 0.3 ms still reads "0 ms". From one
// second on the unit changes: 1500 gives "1.50 s".
juce::String fadeText (double ms)
{
    if (ms <= 0.0)
        return "Off";
    if (ms < 1000.0)
        return juce::String (juce::roundToInt (ms)) + " ms";
    return juce::String (ms / 1000.0, 2) + " s";
}

juce::String gainText (float db)
{
    // Negative zero compares equal to zero and is replaced by plain zero here, so it cannot print
    // as "-0.0". A positive gain gets an explicit sign: 3 gives "+3.0 dB".
    return (db > 0.0f ? "+" : "") + juce::String (db == 0.0f ? 0.0f : db, 1) + " dB";
}

// Dropping a decimal at ten seconds keeps the text about equally wide: 9.5 gives "9.500 s" and
// 12.5 gives "12.50 s".
juce::String lengthText (double seconds)
{
    return juce::String (seconds, seconds < 10.0 ? 3 : 2) + " s";
}

// Pixel measures of a chip. chipLayout sizes the boxes with naturalWidth and paintChips tests
// against it whether a text fits, so the two must go on using the same style for the same layout.
struct ChipStyle
{
    float margin, icon, gap, fontHeight;
    [[nodiscard]] float naturalWidth (const juce::String& text) const
    {
        return margin + icon + gap + uiFont (fontHeight).getStringWidthFloat (text) + margin;
    }
};

// Before any text is added, a wide chip takes 8 + 14 + 6 + 8 = 36 pixels and a compact one 5 + 11
// + 4 + 5 = 25.
constexpr ChipStyle wideChips { 8.0f, 14.0f, 6.0f, 12.0f };
constexpr ChipStyle compactChips { 5.0f, 11.0f, 4.0f, 10.5f };

} // namespace

// Fills the card below the header first and strokes its outline last, so the outline stays on top
// of the wave. The wave area lies 2 pixels inside this card on each side.
void SampleInspector::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SampleInspector::paint");
    const auto& colours = activeLegacyColours();
    const juce::Rectangle<float> mainArea (0.0f, 52.0f, (float) getWidth(), (float) std::max (getHeight() - 52, 0));
    g.setColour (colours.shellCard);
    g.fillRect (mainArea);

    // The strip and wave painters dereference the wave without a check, so this early return is
    // what keeps them from running on a null wave or an empty range. Chips and strip are left out
    // too.
    if (! hasContent())
    {
        g.setColour (colours.shellTextDim);
        g.setFont (uiFont (15.0f));
        g.drawText ("No Slice", waveArea(), juce::Justification::centred, false);
        g.setColour (colours.shellBorder);
        g.drawRect (mainArea, 1.0f);
        return;
    }

    // A moving playhead repaints two thin lines: the rows it misses are left as they are.
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The tested rows reach a little past what is painted: chips fill 0 to 22 and are tested from
    // -1 to 24, the strip fills 28 to 46 and is tested from 26 to 48. Anything drawn further out
    // would be missed by partial repaints.
    if (g.clipRegionIntersects ({ 0, -1, getWidth(), 25 }))
        paintChips (g);
    if (g.clipRegionIntersects ({ 0, 26, getWidth(), 22 }))
        paintStrip (g, scale);
    if (g.clipRegionIntersects (waveArea().getSmallestIntegerContainer().expanded (1)))
        paintWave (g, scale);

    g.setColour (colours.shellBorder);
    drawOutline (g, mainArea, 1.0f);
}

// Works out texts first, then widths, then positions, in the fixed order fade-in, gain, fade-out,
// length. The texts come from the forward params, so the first chip shows the stored attack even
// while the display is mirrored.
SampleInspector::ChipLayout SampleInspector::chipLayout() const
{
    const auto& p = params;
    const float w = (float) getWidth();
    ChipLayout layout;
    layout.texts = { fadeText (p.attack), gainText (p.gain), fadeText (p.release),
                     lengthText (framesToMs ((double) p.end - p.start) / 1000.0) };
    const auto& texts = layout.texts;

    // The choice between wide and compact is made on fixed sample texts for fades and gain, so
    // dragging those values does not flip the layout back and forth. The length is measured on its
    // real text.
    const float fadeWidth = wideChips.naturalWidth ("0.00 s");
    const float gainWidth = wideChips.naturalWidth ("+0.0 dB");
    const float lengthWidth = wideChips.naturalWidth (texts[3]);

    float xs[4], widths[4];
    // The 18 pixels are three gaps of 6.
    if (w >= 2.0f * fadeWidth + gainWidth + lengthWidth + 18.0f)
    {
        // A fade text such as "999 ms" may be wider than the "0.00 s" it is measured on.
        widths[0] = std::max (fadeWidth, wideChips.naturalWidth (texts[0]));
        widths[1] = std::max (gainWidth, wideChips.naturalWidth (texts[1]));
        widths[2] = std::max (fadeWidth, wideChips.naturalWidth (texts[2]));
        widths[3] = lengthWidth;
        xs[0] = 0.0f;
        xs[1] = xs[0] + widths[0] + 6.0f;
        xs[2] = xs[1] + widths[1] + 6.0f;
        // Anchored to the right edge, so spare width opens up between the fade-out and length
        // chips.
        xs[3] = w - lengthWidth;
    }
    else
    {
        layout.compact = true;
        const auto& style = compactChips;
        float natural = 0.0f;
        // Stores each width and adds it to the sum in the same step; the next loop then adjusts
        // the stored widths.
        for (int i = 0; i < 4; ++i)
            natural += (widths[i] = style.naturalWidth (texts[i]));
        // The 12 pixels are three gaps of 4. Spare width is shared equally: 212 wide with 160
        // needed leaves 40, so each chip grows by 10. Without spare width the chips become equal,
        // at 100 wide (100 - 12) / 4 = 22, but never under 21, which is just the icon between its
        // two margins.
        const float spare = w - 12.0f - natural;
        for (int i = 0; i < 4; ++i)
            widths[i] = spare > 0.0f ? widths[i] + spare / 4.0f : std::max ((w - 12.0f) / 4.0f, 21.0f);
        xs[0] = 0.0f;
        for (int i = 1; i < 4; ++i)
            xs[i] = xs[i - 1] + widths[i - 1] + 4.0f;
    }
    for (size_t i = 0; i < 4; ++i)
        layout.boxes[i] = { xs[i], 0.0f, widths[i], 22.0f };
    return layout;
}

// Boxes, texts, icons and lit flags are parallel lists in chipLayout's order, so a change of order
// has to be made in all of them.
void SampleInspector::paintChips (juce::Graphics& g)
{
    const auto& colours = activeLegacyColours();
    const auto& p = params;
    const auto layout = chipLayout();
    const auto& texts = layout.texts;
    // While reversed the stored fade-in is seen at the right of the region, falling, so its chip
    // takes the falling ramp and the fade-out chip the rising one.
    const Icon icons[] = { p.reverse ? Icon::rampDown : Icon::rampUp, Icon::upDown,
                           p.reverse ? Icon::rampUp : Icon::rampDown, Icon::span };
    // A chip lights up with the handle that edits its value. The length depends on both region
    // edges, so its chip answers to either tab.
    const bool lit[] = { dragZone == attackZone || hoverZone == attackZone, dragZone == gainZone || hoverZone == gainZone,
                         dragZone == releaseZone || hoverZone == releaseZone,
                         dragZone == startZone || dragZone == endZone || hoverZone == startZone || hoverZone == endZone };
    const ChipStyle style = layout.compact ? compactChips : wideChips;

    g.setFont (uiFont (style.fontHeight));
    for (int i = 0; i < 4; ++i)
    {
        const auto chip = layout.boxes[(size_t) i];
        // The outline is stroked along the middle of this edge, so half a pixel inwards keeps its
        // full width inside the chip.
        const juce::Rectangle<float> box = chip.reduced (0.5f);
        g.setColour (lit[i] ? colours.shellAccent : colours.shellCard);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (colours.shellBorder);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);

        // A text that does not fit is left out whole rather than cut off. The icon then takes the
        // full text colour, being all that the chip still shows.
        const bool fits = chip.getWidth() >= style.naturalWidth (texts[(size_t) i]);
        // 11 is the middle of the 22 pixel chip height.
        const juce::Rectangle<float> iconBox (chip.getX() + style.margin, 11.0f - style.icon / 2.0f, style.icon, style.icon);
        drawIcon (g, icons[i], iconBox.reduced (1.0f), (! lit[i] && fits) ? colours.shellTextDim : colours.shellText);
        if (fits)
        {
            g.setColour (colours.shellText);
            g.drawText (texts[(size_t) i],
                        juce::Rectangle<float> (iconBox.getRight() + style.gap, 0.0f,
                                                chip.getRight() - iconBox.getRight() - style.gap, 22.0f),
                        juce::Justification::centredLeft, false);
        }
    }
}

// Pictures the whole editable range in forward order, so neither zooming nor reversing makes it
// stale. The range, wave, width and theme do, and paintStrip compares just the scale, so such
// changes must set stripImageDirty.
void SampleInspector::rebuildZoomImage (float scale)
{
    ZEM_PROFILE_ZONE ("SampleInspector::rebuildZoomImage");
    // The 35 is the 32 pixels kept free beside the strip plus its 1.5 pixel inset on both sides,
    // as in paintStrip's inner area; the two must stay equal or the picture is stretched. At least
    // one pixel is kept so that the image stays valid at zero width.
    const int iw = std::max (1, juce::roundToInt (scale * (float) std::max (getWidth() - 35, 0)));
    const int ih = std::max (1, juce::roundToInt (scale * 15.0f));
    stripImage = juce::Image (juce::Image::ARGB, iw, ih, true);
    juce::Graphics ig (stripImage);
    drawWaveColumns (ig, *wave, rangeStart, rangeEnd, { 0.0f, 0.0f, (float) iw, (float) ih },
                     activeLegacyColours().shellText.withAlpha (0.45f), {});
    stripImageDirty = false;
    stripImageScale = scale;
}

// Pictures just the zoom view, in forward order and without fades, as the pale wave behind the
// region. A change of view, size, wave or theme has to set waveImageDirty, because paintWave
// itself compares only the scale. Reversing needs no rebuild, since mirroring happens on drawing.
void SampleInspector::rebuildWaveImage (float scale)
{
    ZEM_PROFILE_ZONE ("SampleInspector::rebuildWaveImage");
    const int iw = std::max (1, juce::roundToInt (scale * waveAreaWidth()));
    const int ih = std::max (1, juce::roundToInt (scale * waveAreaHeight()));
    waveImage = juce::Image (juce::Image::ARGB, iw, ih, true);
    juce::Graphics ig (waveImage);
    drawWaveColumns (ig, *wave, viewStart, viewEnd, { 0.0f, 0.0f, (float) iw, (float) ih },
                     activeLegacyColours().shellText.withAlpha (0.22f), {});
    waveImageDirty = false;
    waveImageScale = scale;
}

namespace
{

/** Draws an image stretched into an area, flipped left to right when asked.
    A picture the size of its whole-pixel area is copied only where the clip
    reaches (the same pixels: each is copied as it is either way). */
void drawImageInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, bool mirrored)
{
    // Also keeps the divisions below away from an image without width or height.
    if (! image.isValid() || area.isEmpty())
        return;
    const auto whole = area.toNearestInt();
    // The plain copy is right only if one image pixel lands on exactly one screen pixel: no
    // mirroring, a whole-pixel area, equal sizes and a scale of 1. Otherwise the transform below
    // is needed.
    if (! mirrored && whole.toFloat() == area && image.getBounds() == whole.withZeroOrigin()
        && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        // The clip is in component coordinates and the image starts at 0, hence the subtraction.
        // With the area at (2, 54), a clip starting at (10, 54) reads the image from (8, 0) and
        // draws it at (10, 54).
        const auto reached = g.getClipBounds().getIntersection (whole);
        if (! reached.isEmpty())
            g.drawImageAt (image.getClippedImage (reached - whole.getPosition()), reached.getX(), reached.getY());
        return;
    }
    const float sx = area.getWidth() / (float) image.getWidth();
    const float sy = area.getHeight() / (float) image.getHeight();
    // The negative scale turns the image to the left of the origin, so it is moved to the area's
    // right edge. For an area from 2 to 202 and an image 400 wide, column 0 lands at 202 and
    // column 400 at 2.
    const auto transform = mirrored ? juce::AffineTransform::scale (-sx, sy).translated (area.getRight(), area.getY())
                                    : juce::AffineTransform::scale (sx, sy).translated (area.getX(), area.getY());
    g.drawImageTransformed (image, transform);
}

} // namespace

void SampleInspector::drawFrames (juce::Graphics& g, double from, double to, juce::Rectangle<float> area,
                                  juce::Colour colour, bool shaped) const
{
    // Stays empty for an unshaped drawing. Otherwise it maps t, 0 at from and 1 at to, onto a
    // forward frame and returns the height factor there.
    std::function<float (float)> gainAt;
    if (shaped)
        gainAt = [this, from, to] (float t) {
            // Just inside the region, so that its exclusive end does not read as silence.
            const double frame = juce::jlimit ((double) params.start, params.end - 0.5, from + t * (to - from));
            // Keeps 15 percent of the height where the envelope is zero, so faded parts stay
            // visible: an envelope of 0 gives 0.15, 0.5 gives 0.575 and 1 gives 1.
            return envelopeAt (frame) * 0.85f + 0.15f;
        };
    // Restores the context on return, so the mirroring does not reach what the caller draws next.
    // The flip maps x to left + right - x: for an area from 10 to 110, 10 becomes 110.
    const juce::Graphics::ScopedSaveState saved (g);
    if (isMirrored())
        g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (area.getX() + area.getRight(), 0.0f));
    drawWaveColumns (g, *wave, from, to, area, colour, gainAt);
}

// Layers from back to front: the wave picture, the region tint, the shade outside the zoom window,
// the playhead, the frames, the grips and the reset box. Positions are on frames as drawn, so
// forward frames are mirrored before they become x.
void SampleInspector::paintStrip (juce::Graphics& g, float scale)
{
    const auto& colours = activeLegacyColours();
    // The scale is compared as well as the flag, because it can change without any edit, for
    // instance on a display with another pixel density.
    if (stripImageDirty || stripImageScale != scale)
        rebuildZoomImage (scale);

    const juce::Rectangle<float> strip (0.0f, 28.0f, stripWidth(), 18.0f);
    const juce::Rectangle<float> inner (1.5f, 29.5f, (float) std::max (getWidth() - 35, 0), 15.0f);
    g.setColour (colours.shellCard);
    g.fillRect (strip);
    drawImageInto (g, stripImage, inner, isMirrored());

    // Seen params keep start at the left of end while reversed. With a range of 0 to 1000, a
    // forward region from 100 to 300 is seen from 700 to 900.
    const auto p = seenParams();
    const float regionLeft = frameToStripX (p.start);
    // At least 2 pixels wide, so a short region in a long sample can still be found.
    const float regionWidth = std::max (frameToStripX (p.end) - regionLeft, 2.0f);
    g.setColour (colours.shellAccent.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (regionLeft, inner.getY(), regionWidth, inner.getHeight()));

    const auto window = zoomWindowX();
    const bool zoomed = isZoomedIn();
    if (zoomed)
    {
        g.setColour (colours.shellText.withAlpha (0.18f));
        // The window may reach past the inner area, so both shades are limited to its edges;
        // otherwise their width could turn negative.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (inner.getX(), inner.getY(), std::max (inner.getX(), window.getStart()),
                                                                inner.getBottom()));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (window.getEnd(), inner.getRight()), inner.getY(),
                                                                inner.getRight(), inner.getBottom()));
    }

    // Shown for any position that is not negative, even outside the region, whereas paintWave
    // shows the playhead only inside it.
    if (playPosition >= 0.0)
    {
        const float x = frameToStripX (isMirrored() ? mirrorFrame (playPosition) : playPosition);
        g.setColour (colours.shellAccentAlert);
        g.fillRect (juce::Rectangle<float> (x - 0.75f, inner.getY(), 1.5f, inner.getHeight()));
    }

    g.setColour (colours.shellBorder);
    g.drawRect (strip, 1.0f);
    const bool windowLit = hoverZone == windowZone || dragZone == windowZone;
    g.drawRect (juce::Rectangle<float> (window.getStart(), 28.0f, window.getLength(), 18.0f), windowLit ? 2.5f : 1.5f);

    // The grips stand this far outside the window edges, centred at 37, the middle of the strip's
    // 18 pixel height.
    const float d = gripOffset();
    const bool leftLit = hoverZone == windowLeftZone || dragZone == windowLeftZone;
    const bool rightLit = hoverZone == windowRightZone || dragZone == windowRightZone;
    g.setColour (leftLit ? colours.shellAccent : colours.shellControlActive);
    g.fillRect (juce::Rectangle<float> (5.0f, 12.0f).withCentre ({ window.getStart() - d, 37.0f }));
    g.setColour (rightLit ? colours.shellAccent : colours.shellControlActive);
    g.fillRect (juce::Rectangle<float> (5.0f, 12.0f).withCentre ({ window.getEnd() + d, 37.0f }));

    const auto reset = resetBox();
    // With nothing to reset, the box does not light up under the mouse and is drawn faded.
    const bool resetLit = zoomed && (hoverZone == resetZone || dragZone == resetZone);
    g.setColour (resetLit ? colours.shellAccent : colours.shellCard);
    g.fillRect (reset);
    g.setColour (zoomed ? colours.shellBorder : colours.shellBorder.withAlpha (0.4f));
    g.drawRect (reset, 1.0f);
    // paintWave sets this same pair of colours before it draws its picture, so a change here has
    // to be made there too.
    g.setColour (zoomed ? colours.shellText : colours.shellTextDim.withAlpha (0.6f));
    drawTwoWayArrow (g, reset.reduced (6.0f, 5.0f));
}

// Handle positions and x values are on frames as drawn, while the cached picture, drawFrames and
// envelopeAt take forward frames. Each crossing between the two goes through mirrorFrame while
// reversed.
void SampleInspector::paintWave (juce::Graphics& g, float scale)
{
    const auto& colours = activeLegacyColours();
    const auto area = waveArea();
    const auto p = seenParams();
    const auto layout = handleLayout();
    const float startX = layout.startX, endX = layout.endX;
    // Zooming can push the region lines out of view; these are the visible ends of the region,
    // used for the wave, the envelope and the text-free marks below.
    const float regionLeft = std::max (startX, area.getX());
    const float regionRight = std::min (endX, area.getRight());

    if (waveImageDirty || waveImageScale != scale)
        rebuildWaveImage (scale);

    {
        // Clips to the wave area until the end of this block, so handles and marks near the edges
        // cannot spill onto the strip or the card's border.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.toNearestInt());
        // The wave picture has always been drawn at the opacity of the colour
        // the zoom strip's reset arrow leaves behind; it is set here so that a
        // repaint missing the strip draws it the same.
        g.setColour (isZoomedIn() ? colours.shellText : colours.shellTextDim.withAlpha (0.6f));
        drawImageInto (g, waveImage, area, isMirrored());

        g.setColour (colours.shellText.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), std::max (area.getX(), startX),
                                                                area.getBottom()));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (endX, area.getRight()), area.getY(), area.getRight(),
                                                                area.getBottom()));

        // False when the zoom view lies wholly outside the region. Wave, envelope and loop marks
        // are then skipped, which also spares paintLoopMarks an empty bar.
        if (regionRight > regionLeft)
        {
            // Mirroring swaps the ends, because the right edge shows the earlier forward frame.
            // With a range of 0 to 1000, seen edges 700 and 900 become from = 100 and to = 300.
            const double a = xToFrame (regionLeft), b = xToFrame (regionRight);
            const double from = isMirrored() ? mirrorFrame (b) : a;
            const double to = isMirrored() ? mirrorFrame (a) : b;
            drawFrames (g, from, to, { regionLeft, area.getY(), regionRight - regionLeft, area.getHeight() },
                        colours.shellText, true);

            const float base = area.getBottom() - 24.0f;
            const float top = layout.gainLineY;
            // About one point per 3 pixels: a width of 300 gives 101 points, 3 pixels apart. The
            // minimum of 3 keeps the division by points - 1 valid.
            const int points = std::max (3, (int) ((regionRight - regionLeft) / 3.0f) + 1);
            juce::Path envelope;
            envelope.startNewSubPath (regionLeft, base);
            for (int i = 0; i < points; ++i)
            {
                const float x = regionLeft + (regionRight - regionLeft) * (float) i / (float) (points - 1);
                const double seen = xToFrame (x);
                // Limited to the region as in drawFrames, so the last point reads a frame inside
                // the exclusive end.
                const double forward = juce::jlimit ((double) params.start, params.end - 0.5,
                                                     isMirrored() ? mirrorFrame (seen) : seen);
                // An envelope of 1 reaches the gain line and 0 stays on the base line, so the gain
                // sets the height of the shape and the fades its slopes.
                envelope.lineTo (x, base - envelopeAt (forward) * (base - top));
            }
            envelope.lineTo (regionRight, base);
            envelope.closeSubPath();
            g.setColour (colours.shellAccent.withAlpha (0.14f));
            g.fillPath (envelope);
            // The outline as Graphics::strokePath makes it, kept while the envelope stays.
            const auto strokeAccuracy = g.getInternalContext().getPhysicalPixelScaleFactor();
            // Comparing the path itself catches changes of size, zoom, fades and gain without a
            // dirty flag. The scale is compared too, since the outline's curves are worked out to
            // suit it.
            if (envelope != envelopeShape || strokeAccuracy != envelopeStrokeAccuracy)
            {
                envelopeShape = envelope;
                envelopeStrokeAccuracy = strokeAccuracy;
                envelopeStroke.clear();
                juce::PathStrokeType (1.5f).createStrokedPath (envelopeStroke, envelope, {}, strokeAccuracy);
            }
            g.setColour (colours.shellAccent);
            g.fillPath (envelopeStroke);

            if (p.playMode != 0)
                paintLoopMarks (g);
        }

        // Direction mark.
        if (g.clipRegionIntersects (layout.direction.getSmallestIntegerContainer().expanded (1)))
        {
            g.setColour (hoverZone == directionZone || dragZone == directionZone ? colours.shellAccent : colours.shellCard);
            g.fillRect (layout.direction);
            g.setColour (colours.shellBorder);
            g.drawRect (layout.direction, 1.0f);
            g.setColour (colours.shellText);
            // Points right for forward play and left for reverse, although the picture itself is
            // always laid out in playing order.
            fillTriangle (g, layout.direction.reduced (5.0f, 3.0f), ! params.reverse);
        }

        // Drawn after the wave and envelope so that the handles stay visible on top of them.
        paintHandles (g, layout);

        if (caption.isNotEmpty())
        {
            g.setColour (colours.shellText);
            g.setFont (uiFont (13.0f));
            g.drawText (caption, juce::Rectangle<float> (area.getX() + 6.0f, area.getY() + 2.0f, area.getWidth() - 12.0f, 16.0f),
                        juce::Justification::centredLeft, true);
        }

        // Compared in forward frames, with the end excluded, and mirrored only to find x. Being
        // last, the line crosses the handles and the caption.
        if (playPosition >= params.start && playPosition < params.end)
        {
            const float x = frameToX (isMirrored() ? mirrorFrame (playPosition) : playPosition);
            g.setColour (colours.shellAccentAlert);
            g.fillRect (juce::Rectangle<float> (x - 1.0f, area.getY(), 2.0f, area.getHeight()));
        }
    }
}

// Marks the region's visible part as repeating. Relies on paintWave having found that part to be
// wider than zero.
void SampleInspector::paintLoopMarks (juce::Graphics& g)
{
    const auto& colours = activeLegacyColours();
    const auto area = waveArea();
    const auto layout = handleLayout();
    const float left = std::max (layout.startX, area.getX());
    const float right = std::min (layout.endX, area.getRight());
    const float barTop = area.getBottom() - 12.0f;
    const juce::Rectangle<float> bar (left, barTop, right - left, 8.0f);
    g.setColour (colours.shellAccent.withAlpha (0.55f));
    g.fillRect (bar);

    g.setColour (colours.shellText);
    // On a bar narrower than 16 pixels the heads shrink to half its width: 10 pixels give heads of
    // 5.
    const float head = std::min (8.0f, bar.getWidth() / 2.0f);
    // The head at the right end points back to the left, where playing turns or jumps back.
    // Ping-pong also turns at the left end and so gets a second head there, pointing right.
    fillTriangle (g, { bar.getRight() - head - 1.0f, barTop, head, 8.0f }, false);
    if (params.playMode == 2)
        fillTriangle (g, { bar.getX() + 1.0f, barTop, head, 8.0f }, true);

    // The centre lies 10 pixels above the bar's top; with a height of 16 the badge ends 2 pixels
    // above the bar.
    const auto badge = juce::Rectangle<float> (26.0f, 16.0f).withCentre ({ (left + right) * 0.5f, barTop - 18.0f + 8.0f });
    g.setColour (colours.shellAccent);
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (colours.shellText);
    if (params.playMode == 2)
        drawTwoWayArrow (g, badge.reduced (5.0f, 4.0f));
    else
        drawCircularArrow (g, badge.reduced (6.0f, 2.0f));
}

// Takes the layout paintWave has already worked out, with mirrored positions included, and draws
// the later parts over the earlier: region lines, tabs, the gain stem, then the round handles.
void SampleInspector::paintHandles (juce::Graphics& g, const HandleLayout& layout)
{
    const auto& colours = activeLegacyColours();
    const auto area = waveArea();

    g.setColour (colours.shellBorder);
    g.fillRect (juce::Rectangle<float> (layout.startX - 1.5f, area.getY(), 3.0f, area.getHeight()));
    g.fillRect (juce::Rectangle<float> (layout.endX - 1.5f, area.getY(), 3.0f, area.getHeight()));

    // The bracket's ticks point into the region, to the right on the start tab and to the left on
    // the end tab. Tabs out of reach of the clip are skipped, which keeps playhead repaints cheap.
    auto drawTab = [&] (juce::Rectangle<float> tab, int zone, bool opensRight) {
        if (! g.clipRegionIntersects (tab.getSmallestIntegerContainer().expanded (2)))
            return;
        g.setColour (hoverZone == zone || dragZone == zone ? colours.shellAccent : colours.shellControlActive);
        g.fillRect (tab);
        g.setColour (colours.shellText);
        const float x = opensRight ? tab.getX() + 6.0f : tab.getRight() - 6.0f;
        const float tick = opensRight ? 5.0f : -5.0f;
        juce::Path bracket;
        bracket.startNewSubPath (x + tick, tab.getY() + 3.0f);
        bracket.lineTo (x, tab.getY() + 3.0f);
        bracket.lineTo (x, tab.getBottom() - 3.0f);
        bracket.lineTo (x + tick, tab.getBottom() - 3.0f);
        g.strokePath (bracket, juce::PathStrokeType (1.5f));
    };
    drawTab (layout.startTab, startZone, true);
    drawTab (layout.endTab, endZone, false);

    // When the gain handle stands off its line, a stem joins the two; at equal heights there is
    // nothing to join.
    if (layout.gain.y != layout.gainLineY)
    {
        g.setColour (colours.shellAccent);
        g.drawLine (layout.gain.x, layout.gainLineY, layout.gain.x, layout.gain.y, 2.0f);
    }

    auto drawHandle = [&] (juce::Point<float> centre, int zone, Icon icon) {
        const auto circle = juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre);
        if (! g.clipRegionIntersects (circle.getSmallestIntegerContainer().expanded (3)))
            return;
        // Hovering just thickens the outline, while a drag also fills the circle. The clip test's
        // margin of 3 leaves room for the thicker outline, which reaches 1.25 pixels beyond the
        // circle.
        const bool lit = hoverZone == zone || dragZone == zone;
        g.setColour (dragZone == zone ? colours.shellAccent : colours.shellCard);
        g.fillEllipse (circle);
        g.setColour (colours.shellBorder);
        g.drawEllipse (circle, lit ? 2.5f : 1.5f);
        drawIcon (g, icon, circle.reduced (4.5f), colours.shellText);
    };
    drawHandle (layout.attack, attackZone, params.reverse ? Icon::rampDown : Icon::rampUp);
    drawHandle (layout.release, releaseZone, params.reverse ? Icon::rampUp : Icon::rampDown);
    // Drawn last, so the gain handle stays on top where it meets a fade handle.
    drawHandle (layout.gain, gainZone, Icon::upDown);
}

} // namespace zem::ui
