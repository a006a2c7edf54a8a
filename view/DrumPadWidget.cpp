/*
 * Draws a 4 x 4 grid of drum pads and turns presses, pad drags and dropped files into callbacks.
 * Setters and mouse handlers change pads, selectedPad and hoverPad, then request a repaint; paint
 * reads that state back through padArea, padFill and paintPad. Drawing, hit tests and tips share
 * the rectangles that resized stores in padBounds, so no pad can be hit before a layout. Drags
 * from the library or the desktop end in dropOnPad, while a pad dragged onto another runs through
 * mouseDown, mouseDrag and mouseUp. Flashes start in startFlash and fade in timerCallback.
 */
#include "view/DrumPadWidget.h"

#include "library/SampleDrawing.h"
#include "library/SampleFiles.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr const char* libraryPrefix = "zem-sample:";
constexpr const char* ringTokens[DrumPadWidget::numRings] { "series.0", "series.1", "series.2", "series.3" };
constexpr const char* defaultPadNames[DrumPadWidget::numPads] {
    "Kick",  "Snare", "Clap",     "Closed Hat", "Open Hat", "Side Stick", "E-Snare", "Low Tom",
    "Hi Tom", "Lo Tom 2", "Mid Tom", "Crash",  "Ride",     "China",      "Splash",  "Crash 2",
};

// Looked up in the theme on every call rather than kept, so a repaint picks up a changed theme.
juce::Colour ringColour (int ring) { return zem::ui::ThemeManager::instance().colour (ringTokens[ring]); }

} // namespace

DrumPadWidget::DrumPadWidget()
{
    for (int p = 0; p < numPads; ++p)
        pads[(size_t) p].name = defaultPadNames[p];
    // An opaque component must cover all its pixels, since JUCE draws nothing behind it; paint
    // keeps this by filling the gaps and the area under any translucent pad.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    // With this and the line above, clicking a pad leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
}

DrumPadWidget::~DrumPadWidget()
{
    // Ends the ticks before the members that timerCallback uses are destroyed.
    stopTimer();
}

//==============================================================================
void DrumPadWidget::setPadName (int pad, const juce::String& name)
{
    if (! isValidPad (pad))
        return;
    pads[(size_t) pad].name = name;
    repaintPad (pad);
}

void DrumPadWidget::setPadLoaded (int pad, bool loaded)
{
    if (! isValidPad (pad))
        return;
    pads[(size_t) pad].loaded = loaded;
    repaintPad (pad);
}

void DrumPadWidget::setPadMuted (int pad, bool muted)
{
    if (! isValidPad (pad))
        return;
    pads[(size_t) pad].muted = muted;
    repaintPad (pad);
}

void DrumPadWidget::setPadSoloed (int pad, bool soloed)
{
    if (! isValidPad (pad))
        return;
    pads[(size_t) pad].soloed = soloed;
    repaintPad (pad);
}

void DrumPadWidget::setPadRouting (int pad, int ringMask, int invertMask)
{
    if (! isValidPad (pad))
        return;
    // Higher bits are dropped, so 0x13 is kept as 0x3. A ring set in both masks counts as on,
    // because painting, tips and clicks all test ringMask first.
    pads[(size_t) pad].ringMask = ringMask & 0xF;
    pads[(size_t) pad].invertMask = invertMask & 0xF;
    repaintPad (pad);
}

void DrumPadWidget::setSelectedPad (int pad)
{
    if (! isValidPad (pad) || pad == selectedPad)
        return;
    // Both the old and the new pad need a repaint, as the selection frame is part of a pad's own
    // drawing.
    repaintPad (selectedPad);
    selectedPad = pad;
    repaintPad (pad);
}

void DrumPadWidget::setDropsEnabled (bool enabled)
{
    dropsEnabled = enabled;
    if (! enabled && hoverPad != -1)
        setHoverPad (-1);
}

void DrumPadWidget::flashPad (int pad)
{
    if (isValidPad (pad))
        startFlash (pad, juce::Colours::transparentBlack);
}

void DrumPadWidget::flashPadWithColour (int pad, juce::Colour colour)
{
    if (isValidPad (pad))
        startFlash (pad, colour);
}

// A transparent colour stands for the accent, which padFill resolves while painting. The caller
// must pass a valid pad, since the index is not checked here.
void DrumPadWidget::startFlash (int pad, juce::Colour colour)
{
    auto& shown = pads[(size_t) pad];
    // Compared before the new values are stored; a pad already at full flash in the same colour
    // needs no new repaint.
    if (shown.flash != 1.0f || shown.flashColour != colour)
        repaintPad (pad);
    shown.flash = 1.0f;
    shown.flashColour = colour;
    // A running timer is left alone: starting it again would reset its countdown, and quick hits
    // could hold back the fade of every pad.
    if (! isTimerRunning())
        startTimer (flashIntervalMs);
}

//==============================================================================
bool DrumPadWidget::isSampleFile (const juce::File& file)
{
    return zem::ui::isSampleFile (file);
}

// Takes what follows the prefix as the path: "zem-sample:/kits/a.wav" gives /kits/a.wav, while
// "zem-sample:a.wav" gives an empty file. The prefix match is case sensitive.
juce::File DrumPadWidget::libraryFile (const juce::var& description)
{
    const auto text = description.toString();
    if (! text.startsWith (libraryPrefix))
        return {};
    const auto path = text.fromFirstOccurrenceOf (libraryPrefix, false, false);
    // juce::File would resolve a relative path against the working folder;
    // the library always sends a full path, so anything else names no file.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}

// A point in the gaps between pads or in the outer margin gives -1, which callers pass on as "no
// pad".
int DrumPadWidget::padAt (juce::Point<int> point) const
{
    for (int p = 0; p < numPads; ++p)
        if (padBounds[(size_t) p].contains (point))
            return p;
    return -1;
}

// Markers take 16% of the pad's width, held to 16..26 pixels, and the row of four is centred. A
// pad 120 wide at x = 0 gets size 19 and gap 3, so the row is 3 x 3 + 4 x 19 = 85 wide and starts
// at 60 - 42 = 18.
DrumPadWidget::MarkerLayout DrumPadWidget::markerLayout (juce::Rectangle<int> pad)
{
    MarkerLayout m;
    m.size = (int) (((std::int64_t) pad.getWidth() * 16) / 100);
    if (m.size <= 15)
        m.size = 16;
    m.size = std::min (m.size, 26);
    m.gap = m.size / 6;
    // Sizes 16 to 23 give a quotient of 2 or 3 and end up with gap 3; sizes 24 to 26 keep 4.
    if (m.gap < 4)
        m.gap = 3;
    m.left0 = pad.getX() + pad.getWidth() / 2 - (3 * m.gap + 4 * m.size) / 2;
    m.top = pad.getY() + 5;
    return m;
}

juce::Rectangle<int> DrumPadWidget::markerHitArea (juce::Rectangle<int> pad, int ring)
{
    // Hit zones reach half a gap either side, so the gaps between markers also count.
    const auto m = markerLayout (pad);
    const int start = m.left0 + ring * (m.size + m.gap);
    // An odd gap is split without overlap. With size 19, gap 3 and left0 18, ring 0 covers 16 up
    // to 38 and ring 1, starting at 40, takes over at 38: one pixel of the gap goes to the left
    // marker and two to the right one.
    const int left = start - (m.gap + 1) / 2;
    return { left, m.top, start + m.size + m.gap / 2 - left, m.size };
}

std::vector<zem::ui::PartTooltipClient::Part> DrumPadWidget::tooltipParts()
{
    std::vector<Part> parts;
    for (int p = 0; p < numPads; ++p)
    {
        const auto& pad = pads[(size_t) p];
        const auto bounds = padBounds[(size_t) p];
        const auto name = "pad " + juce::String (p + 1);
        for (int j = 0; j < numRings; ++j)
        {
            const auto ring = "ring " + juce::String (j + 1);
            // The tip names the state that the next click brings, so its order must match the
            // cycle in mouseDown: off, on, inverted, off.
            const auto tip = ((pad.ringMask >> j) & 1) ? "Ring " + juce::String (j + 1) + " plays " + name + " (click: inverted)"
                           : ((pad.invertMask >> j) & 1) ? juce::String ("Pad ") + juce::String (p + 1) + " sounds where " + ring + " is silent (click: off)"
                                                         : "Click to let " + ring + " play " + name;
            parts.push_back ({ markerHitArea (bounds, j), tip });
        }
        parts.push_back ({ muteCorner (bounds), (pad.muted ? "Unmute " : "Mute ") + name });
        parts.push_back ({ soloCorner (bounds), (pad.soloed ? "Unsolo " : "Solo ") + name });

        auto tip = "Pad " + juce::String (p + 1) + ": " + (pad.loaded && pad.name.isNotEmpty() ? pad.name : juce::String ("empty"));
        // An unbound padKeyText counts as no key, and an unbound clickPlaysPad below counts as
        // yes.
        if (const auto key = padKeyText ? padKeyText (p) : juce::String(); key.isNotEmpty())
            tip << " (key " << key << ")";
        const bool plays = pad.loaded && (! clickPlaysPad || clickPlaysPad());
        tip << (plays ? ". Click plays and selects it" : ". Click selects it");
        if (! pad.loaded)
            tip << "; drop a sound here to load it";
        if (padDragEnabled)
            tip << "; drag it onto another pad to swap them";
        // The body's rectangle contains the markers and corners of a normal sized pad, so it is
        // added after them, in the order in which mouseDown tests them.
        parts.push_back ({ bounds, tip });
    }
    return parts;
}

juce::Rectangle<int> DrumPadWidget::padArea (int pad) const
{
    if (! isValidPad (pad))
        return {};
    // A pad draws inside its rectangle while that holds its marker row, its
    // corners and its number line; a smaller one may spill into its neighbours.
    const auto bounds = padBounds[(size_t) pad];
    const auto m = markerLayout (bounds);
    // The 24 is the distance from the pad's bottom to the top of its corners and number line. With
    // the smallest markers, a pad must be at least 73 wide (4 x 16 + 3 x 3) and 45 high (5 + 16 +
    // 24) to pass.
    const bool holdsItsParts = bounds.getWidth() >= 40 && bounds.getHeight() >= 30 && m.left0 >= bounds.getX()
                               && m.left0 + 4 * m.size + 3 * m.gap <= bounds.getRight() && m.top + m.size <= bounds.getBottom() - 24;
    // The whole grid is the fallback because a pad that spills over must also be repainted where
    // it spills.
    return holdsItsParts ? bounds.expanded (1) : getLocalBounds();
}

void DrumPadWidget::repaintPad (int pad)
{
    if (isValidPad (pad))
        repaint (padArea (pad));
}

juce::Rectangle<int> DrumPadWidget::markerSquare (const MarkerLayout& m, int ring)
{
    // One pixel inside the marker's cell on all sides, so a cell of 19 draws a square of 17.
    return { m.left0 + ring * (m.size + m.gap) + 1, m.top + 1, m.size - 2, m.size - 2 };
}

juce::Rectangle<int> DrumPadWidget::muteCorner (juce::Rectangle<int> pad)
{
    return { pad.getX() + 6, pad.getBottom() - 24, 26, 18 };
}

juce::Rectangle<int> DrumPadWidget::soloCorner (juce::Rectangle<int> pad)
{
    return { pad.getRight() - 32, pad.getBottom() - 24, 26, 18 };
}

//==============================================================================
void DrumPadWidget::resized()
{
    ZEM_PROFILE_ZONE ("DrumPadWidget::resized");
    const auto area = getLocalBounds();
    const int x = area.getX(), y = area.getY();
    // Leaves a margin of 6 on each side; each pad then sits 3 inside its cell. For a grid of 412 x
    // 412, W and H are 400, cells are 100 and pads 94 wide, starting at 9, 109, 209 and 309.
    const int W = std::max (area.getWidth() - 12, 0);
    const int H = std::max (area.getHeight() - 12, 0);
    const int cellW = W / 4, cellH = H / 4;
    const int padW = std::max (cellW - 6, 0), padH = std::max (cellH - 6, 0);

    for (int p = 0; p < numPads; ++p)
    {
        const int c = p % 4, r = p / 4;
        const int left = x + 9 + c * cellW;
        if (r == 0)
        {
            // The bottom row ends 6 pixels above the edge and takes the rest of H / 4.
            const int top = std::min (y + 9 + 3 * cellH, y + 6 + H);
            padBounds[(size_t) p] = { left, top, padW, std::max (H - 3 * cellH - 3, 0) };
        }
        else
        {
            // Rows count from the bottom, so y is flipped: with cells of 100, row 1 starts at 209
            // and row 3 at 9.
            padBounds[(size_t) p] = { left, y + 9 + (3 - r) * cellH, padW, padH };
        }
    }
}

void DrumPadWidget::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("DrumPadWidget::paint");
    // The window's colour goes between the pads; a pad of an opaque colour
    // covers its own area, so it is not filled twice.
    juce::RectangleList<int> gaps (getLocalBounds());
    // A pad whose colour lets something through stays in the list, so the window's colour is laid
    // down beneath it first.
    for (int p = 0; p < numPads; ++p)
        if (padFill (p).isOpaque())
            gaps.subtract (padBounds[(size_t) p]);
    g.setColour (zem::ui::activeLegacyColours().shellWindow);
    g.fillRectList (gaps);
    // A flash repaints one pad; the others are left as they are. Each pad is
    // drawn under a clip of its own area: JUCE sizes a path's edge table to the
    // clip's bounding box, which a few flashing pads spread over the grid.
    // (Scaled, a clip's edge would blend into the pad's own edge: no clip then.)
    const bool unscaled = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    for (int p = 0; p < numPads; ++p)
    {
        const auto area = padArea (p);
        if (! g.clipRegionIntersects (area))
            continue;
        // Restores the clip after each pad. Without it the clips would intersect one another, and
        // later pads would be cut away.
        const juce::Graphics::ScopedSaveState saved (g);
        if (unscaled)
            g.reduceClipRegion (area);
        paintPad (g, p);
    }
}

juce::Colour DrumPadWidget::padFill (int p) const
{
    const auto& c = zem::ui::activeLegacyColours();
    const auto& pad = pads[(size_t) p];
    auto fill = pad.loaded ? c.shellCard : c.shellElevated;
    if (pad.flash > 0.01f)
    {
        const auto towards = pad.flashColour.isTransparent() ? c.shellAccent : pad.flashColour;
        // Even a full flash keeps 15% of the resting colour; at flash 0.5 the mix is 42.5% towards
        // the flash colour.
        fill = fill.interpolatedWith (towards, pad.flash * 0.85f);
    }
    return fill;
}

void DrumPadWidget::drawPart (juce::Graphics& g, juce::Rectangle<int> area, const PartLook& look, bool fromPicture) const
{
    // Shared by both paths below: directly at the part's place in the grid, or at the origin of a
    // new picture.
    auto draw = [&look] (juce::Graphics& to, juce::Rectangle<int> where) {
        const auto a = where.toFloat();
        to.setColour (look.fill);
        to.fillRect (a);
        switch (look.kind)
        {
            case PartLook::corner:
                to.setColour (look.line);
                to.drawRect (a, 1.5f);
                to.setFont (look.font);
                to.setColour (look.text);
                to.drawText (look.letter, where, juce::Justification::centred, false);
                break;
            case PartLook::markerOn:
            case PartLook::markerInverted:
            {
                // Lit whole, or its lower right half for an inverted ring; outlined in the text colour.
                to.setColour (look.line);
                if (look.kind == PartLook::markerOn)
                {
                    to.fillRect (a);
                }
                else
                {
                    juce::Path half;
                    half.addTriangle (a.getBottomLeft(), a.getTopRight(), a.getBottomRight());
                    to.fillPath (half);
                }
                to.setColour (look.text);
                to.drawRect (a, 1.5f);
                break;
            }
            case PartLook::markerOff:
                to.setColour (look.line);
                to.drawRect (a, 1.5f);
                break;
        }
    };
    // A corner or a marker covers its square with its own colour first, so on
    // whole pixels its picture, drawn once per look, is the same pixels as
    // drawing it again.
    if (! fromPicture || ! look.fill.isOpaque() || area.isEmpty())
    {
        draw (g, area);
        return;
    }
    // The look holds the width and height as well as the colours, letter and font, so a part of
    // another size never gets a stretched picture.
    auto known = std::find_if (partPictures.begin(), partPictures.end(), [&look] (const PartPicture& p) { return p.look == look; });
    if (known == partPictures.end())
    {
        if (partPictures.size() >= 64)
            partPictures.clear(); // a theme or size change: the looks before it are gone
        // The image starts uncleared, which is fine because draw fills the whole square before
        // anything else.
        PartPicture made { look, juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false) };
        {
            // The inner scope ends the drawing context before the image is moved into the list.
            juce::Graphics to (made.image);
            draw (to, made.image.getBounds());
        }
        partPictures.push_back (std::move (made));
        // Taken again from the end, since clear and push_back may invalidate the earlier iterator.
        known = std::prev (partPictures.end());
    }
    // JUCE draws images with the opacity of the current colour, so an opaque one is set; a
    // translucent colour left from earlier drawing would fade the picture.
    g.setColour (juce::Colours::black);
    g.drawImageAt (known->image, area.getX(), area.getY());
}

void DrumPadWidget::paintPad (juce::Graphics& g, int p) const
{
    const auto& c = zem::ui::activeLegacyColours();
    const auto& pad = pads[(size_t) p];
    const auto bounds = padBounds[(size_t) p];
    const auto R = bounds.toFloat();
    const float x = R.getX(), y = R.getY(), w = R.getWidth(), h = R.getHeight();

    const auto fill = padFill (p);
    // Chosen against the fill with its flash mixed in, so the name stays readable while the pad is
    // lit.
    const auto text = zem::ui::contrastingColour (c.shellText, fill, 4.5f);

    g.setColour (fill);
    g.fillRect (R);
    g.setColour (pad.loaded ? c.shellBorder : c.chordCellOutline);
    zem::ui::drawOutline (g, R, 2.0f);

    const bool onWholePixels = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    const auto m = markerLayout (bounds);
    for (int j = 0; j < numRings; ++j)
    {
        const auto square = markerSquare (m, j);
        if (! g.clipRegionIntersects (square))
            continue;
        const auto kind = ((pad.ringMask >> j) & 1) != 0 ? PartLook::markerOn
                        : ((pad.invertMask >> j) & 1) != 0 ? PartLook::markerInverted
                                                            : PartLook::markerOff;
        drawPart (g, square, { kind, c.shellCard, ringColour (j), c.shellText, {}, {}, square.getWidth(), square.getHeight() }, onWholePixels);
    }

    const auto ix = bounds.getX(), iy = bounds.getY(), iw = bounds.getWidth(), ih = bounds.getHeight();
    g.setFont (zem::ui::monoFont (11.0f));
    g.setColour (pad.loaded ? text.withMultipliedAlpha (0.7f) : c.shellTextDim);
    g.drawText (pad.caption.isNotEmpty() ? pad.caption : juce::String (p + 1), juce::Rectangle<int> (ix, iy + ih - 24, iw, 18),
                juce::Justification::centred, false);

    const float b = (float) m.size;
    // The name goes between the marker row and the number line. For a pad 94 high with markers of
    // 16 it starts at 28 and is 94 - 42 - 16 = 36 high, ending at 64, 6 above the number line at
    // 70. The nested maxima keep the height from going negative in a small pad.
    const juce::Rectangle<float> nameArea (x + 8.0f, y + 12.0f + b, std::max (w - 16.0f, 0.0f),
                                           std::max (std::max (std::max (h - 12.0f, 0.0f) - 6.0f - b, 0.0f) - 24.0f, 0.0f));
    g.setFont (zem::ui::uiFont (14.0f));
    g.setColour (pad.loaded ? text : c.shellTextDim);
    g.drawFittedText (pad.name, nameArea.toNearestInt(), juce::Justification::centred, 2, 0.8f);

    auto corner = [&] (juce::Rectangle<int> area, bool on, juce::Colour onColour, const char* letter) {
        if (! g.clipRegionIntersects (area))
            return;
        const PartLook look { PartLook::corner,
                              on ? onColour : c.shellCard,
                              on ? c.shellText : c.shellBorder.withMultipliedAlpha (pad.loaded ? 1.0f : 0.5f),
                              on ? zem::ui::legibleTextOn (onColour, c.shellText, zem::ui::textContrast) : c.shellTextDim,
                              zem::ui::uiFont (11.0f), letter, area.getWidth(), area.getHeight() };
        drawPart (g, area, look, onWholePixels);
    };
    corner (muteCorner (bounds), pad.muted, c.shellAccentAlert, "M");
    corner (soloCorner (bounds), pad.soloed, c.shellControlActive, "S");

    if (p == selectedPad)
    {
        g.setColour (c.shellAccent);
        g.drawRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f)), 3.5f);
    }
    // Drawn last, so the highlight tints the name, markers and corners and covers the selection
    // frame.
    if (p == hoverPad)
    {
        g.setColour (c.shellControlActive.withAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> (x + 2.0f, y + 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f)));
        g.setColour (c.shellText);
        g.drawRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f)), 4.0f);
    }
}

void DrumPadWidget::paintOverChildren (juce::Graphics& g)
{
    if (! isValidPad (dragSourcePad))
        return;
    // The grid holds no waveform, so the chip gets an empty list of peaks.
    static const std::vector<float> noPeaks;
    const auto source = padBounds[(size_t) dragSourcePad];
    const float side = 0.8f * (float) std::min (source.getWidth(), source.getHeight());
    const auto chip = juce::Rectangle<float> (side, side).withCentre (dragPosition.toFloat());
    const auto& name = pads[(size_t) dragSourcePad].name;
    zem::ui::drawSampleChip (g, name.isNotEmpty() ? name : juce::String (dragSourcePad + 1), noPeaks, chip);
}

//==============================================================================
void DrumPadWidget::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("DrumPadWidget::mouseDown");
    // Cleared first, so a press on a marker, a corner or a gap can neither start a pad drag nor
    // send a release.
    pressedPad = -1;
    const auto pos = e.getPosition();
    const int p = padAt (pos);
    if (p < 0)
        return;

    auto& pad = pads[(size_t) p];
    const auto bounds = padBounds[(size_t) p];
    for (int j = 0; j < numRings; ++j)
    {
        if (markerHitArea (bounds, j).contains (pos))
        {
            // The state cycles 0, 1, 2, 0. The masks are not changed here: the marker looks the
            // same until the owner answers with setPadRouting.
            const int state = ((pad.ringMask >> j) & 1) ? 1 : ((pad.invertMask >> j) & 1) ? 2 : 0;
            if (onRingMarkerChanged)
                onRingMarkerChanged (p, j, (state + 1) % 3);
            return;
        }
    }

    if (muteCorner (bounds).contains (pos))
    {
        // Unlike the ring markers, mute and solo flip here at once, and the callback carries the
        // new value.
        pad.muted = ! pad.muted;
        repaintPad (p);
        if (onPadMuteChanged)
            onPadMuteChanged (p, pad.muted);
        return;
    }
    if (soloCorner (bounds).contains (pos))
    {
        pad.soloed = ! pad.soloed;
        repaintPad (p);
        if (onPadSoloChanged)
            onPadSoloChanged (p, pad.soloed);
        return;
    }

    pressedPad = p;
    startFlash (p, juce::Colours::transparentBlack);
    // A new selection is reported before the press, so in onPadPressed the owner already knows the
    // selected pad. The press is reported for an empty pad too.
    if (p != selectedPad)
    {
        repaintPad (selectedPad);
        selectedPad = p;
        repaintPad (p);
        if (onPadSelected)
            onPadSelected (p);
    }
    if (onPadPressed)
        onPadPressed (p);
}

void DrumPadWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! padDragEnabled || pressedPad < 0)
        return;
    if (dragSourcePad == -1)
    {
        // Up to 5 pixels of movement still counts as a click. Once a drag has begun, this test is
        // skipped, so moving back does not cancel it.
        if (e.getDistanceFromDragStart() < padDragThresholdPixels)
            return;
        dragSourcePad = pressedPad;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    dragPosition = e.getPosition();
    int target = padAt (dragPosition);
    // The source pad is no target, so letting go over it swaps nothing.
    if (target == dragSourcePad)
        target = -1;
    setHoverPad (target);
    // The whole grid is repainted because the chip follows the mouse across pads, and its old
    // place must be cleared.
    repaint();
}

void DrumPadWidget::mouseUp (const juce::MouseEvent&)
{
    // Copied before the reset, so the release reaches the pad that was pressed even if the mouse
    // has left it.
    const int released = pressedPad;
    pressedPad = -1;
    if (released >= 0 && onPadReleased)
        onPadReleased (released);

    if (dragSourcePad < 0)
        return;
    const int source = dragSourcePad;
    // The target is the pad highlighted by the last mouseDrag; it must be read before setHoverPad
    // clears it. The drag state is fully reset before onPadSwap runs, so the owner finds the grid
    // idle.
    const int target = hoverPad;
    dragSourcePad = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    setHoverPad (-1);
    repaint();
    if (target >= 0 && target != source && onPadSwap)
        onPadSwap (source, target);
}

//==============================================================================
void DrumPadWidget::setHoverPad (int pad)
{
    if (hoverPad == pad)
        return;
    // Either pad may be -1 here, which repaintPad ignores, so entering and leaving the grid need
    // no case of their own.
    repaintPad (hoverPad);
    hoverPad = pad;
    repaintPad (pad);
}

void DrumPadWidget::dropOnPad (int pad, const juce::File& file)
{
    // Cleared before the checks, so a refused drop leaves no highlight behind.
    setHoverPad (-1);
    if (pad < 0 || ! dropsEnabled || ! isSampleFile (file))
        return;
    if (onSampleDropped)
        onSampleDropped (pad, file);
}

bool DrumPadWidget::isInterestedInDragSource (const SourceDetails& details)
{
    // Asks just for a full path with the prefix; whether the file counts as a sound is tested in
    // dropOnPad.
    return dropsEnabled && libraryFile (details.description) != juce::File();
}

void DrumPadWidget::itemDragEnter (const SourceDetails& details)
{
    setHoverPad (padAt (details.localPosition));
}

void DrumPadWidget::itemDragMove (const SourceDetails& details)
{
    itemDragEnter (details);
}

void DrumPadWidget::itemDragExit (const SourceDetails&)
{
    setHoverPad (-1);
}

void DrumPadWidget::itemDropped (const SourceDetails& details)
{
    ZEM_PROFILE_ZONE ("DrumPadWidget::itemDropped");
    dropOnPad (padAt (details.localPosition), libraryFile (details.description));
}

namespace
{
// Desktop drops name full paths; anything else is no file rather than one
// resolved against the working folder.
juce::File droppedFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

bool DrumPadWidget::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! dropsEnabled)
        return false;
    // One sound among the files is enough to accept the drag; filesDropped then picks it out.
    return std::any_of (files.begin(), files.end(), [] (const juce::String& f) { return isSampleFile (droppedFile (f)); });
}

void DrumPadWidget::fileDragEnter (const juce::StringArray&, int x, int y)
{
    setHoverPad (padAt ({ x, y }));
}

void DrumPadWidget::fileDragMove (const juce::StringArray& files, int x, int y)
{
    fileDragEnter (files, x, y);
}

void DrumPadWidget::fileDragExit (const juce::StringArray&)
{
    setHoverPad (-1);
}

void DrumPadWidget::filesDropped (const juce::StringArray& files, int x, int y)
{
    ZEM_PROFILE_ZONE ("DrumPadWidget::filesDropped");
    // The first file that counts as a sound is taken and the rest are ignored. If none does, the
    // file stays empty.
    juce::File chosen;
    for (const auto& f : files)
    {
        const auto file = droppedFile (f);
        if (isSampleFile (file))
        {
            chosen = file;
            break;
        }
    }
    dropOnPad (padAt ({ x, y }), chosen);
}

//==============================================================================
void DrumPadWidget::timerCallback()
{
    ZEM_PROFILE_ZONE ("DrumPadWidget::timerCallback");
    bool anyLeft = false;
    for (int p = 0; p < numPads; ++p)
    {
        auto& pad = pads[(size_t) p];
        if (pad.flash > 0.0f)
        {
            // From 1.0, seven ticks leave about 0.02 and the eighth is held at 0, so a flash lasts
            // about 8 x 33 = 264 ms. The repaint on that last tick brings back the resting colour.
            pad.flash = std::max (pad.flash - flashDecayPerTick, 0.0f);
            repaintPad (p);
            anyLeft = anyLeft || pad.flash > 0.0f;
        }
    }
    // Stops once every flash has reached 0; startFlash starts the timer again at the next hit.
    if (! anyLeft)
        stopTimer();
}
