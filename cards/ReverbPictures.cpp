// The reverb card's three pictures: Waterfall (spectra at 24 moments as slices
// in depth), Bloom (energy over time per side, coloured by brightness, with the
// pre-delay and decay markers) and Room (a perspective room with wave rings).
// Waterfall and Bloom draw the precomputed analysis only. Message thread.
#include "cards/ReverbCard.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace zem::ui
{

namespace
{
constexpr float pi = 3.14159265358979f;

/** The Room picture's room: half width, half depth and height in metres for a room scale. */
struct RoomSize
{
    // W and D are halves while Z is the full height, so scale 1 gives a room of 12 by 8 by 4.5
    // metres. Height follows the square root of the scale, so a growing room spreads more than it
    // rises: scale 1.5 gives 18 by 12 metres but only about 5.5 metres of height.
    explicit RoomSize (float s) : W (6.0f * s), D (4.0f * s), Z (4.5f * std::sqrt (s)) {}
    float W, D, Z;
};

/** The Room picture's perspective: metres (x across, y in depth, z up) to card pixels in the picture area `a`. */
struct RoomProjection
{
    // Turns the floor by yaw, tilts it by pitch and divides by depth, so that far points draw
    // together. The floor's centre (0, 0, 0) has depth 34 and lands at mid-width, 66 % down the
    // area. The division needs a positive depth: at scale 1.5 the nearest corner (-W, -D, Z) still
    // has about 22.6.
    juce::Point<float> operator() (float x, float y, float z) const
    {
        constexpr float yaw = 0.6f, pitch = 0.42f;
        // Both the height and the width limit the magnification. An area of 500 by 200 px gives
        // min (560, 450) = 450, which is about 13 px per metre at the floor's centre (450 / 34).
        const auto focal = std::min (a.getHeight() * 2.8f, a.getWidth() * 0.9f);
        // How far back the point lies after the turn. It grows with x as well as y, so the wall at
        // y = D is behind the one at y = -D and the corner (-W, -D) is nearest to the viewer.
        const auto r = std::sin (yaw) * x + std::cos (yaw) * y;
        const auto depth = std::cos (pitch) * r - std::sin (pitch) * z + 34.0f;
        return { a.getX() + a.getWidth() / 2.0f + (std::cos (yaw) * x - std::sin (yaw) * y) * focal / depth,
                 a.getY() + 0.66f * a.getHeight() - (std::sin (pitch) * r + std::cos (pitch) * z) * focal / depth };
    }

    juce::Rectangle<float> a;
};

// Shared by paintRoom, which draws the dots, and roomLabels, which keeps the labels clear of them;
// separate sizes would let a label touch its dot.
constexpr float sourceDiameter = 12.0f, listenerDiameter = 10.0f;
constexpr float labelHeight = 12.0f, labelGap = 3.0f;

/** Whether a label box stays clear of every edge and taken box and inside the area. */
bool labelFits (juce::Rectangle<float> box, juce::Rectangle<float> area, const std::vector<juce::Line<float>>& edges,
                std::initializer_list<juce::Rectangle<float>> taken)
{
    if (! area.contains (box))
        return false;
    // The extra pixel on each side also rejects a box that would merely touch a line or another
    // label.
    const auto margin = box.expanded (1.0f);
    for (const auto& edge : edges)
        if (margin.intersects (edge))
            return false;
    // An empty taken box blocks nothing, so a caller can pass one for an item that takes no room.
    for (const auto& t : taken)
        if (! t.isEmpty() && margin.intersects (t))
            return false;
    return true;
}

/** A marker's label box: right of the marker, left of it, above or below it,
    the first that fits; else beside the room's outline (left or right, as
    asked) at the marker's height, kept inside the area. `led` tells the caller
    to join it to its marker. */
juce::Rectangle<float> placeLabel (juce::Point<float> marker, float markerRadius, float width, juce::Rectangle<float> area,
                                   juce::Rectangle<float> outline, bool outsideLeft, const std::vector<juce::Line<float>>& edges,
                                   std::initializer_list<juce::Rectangle<float>> taken, bool& led)
{
    const auto y = marker.y - labelHeight / 2.0f;
    // The order is the preference: right, left, above, below. Each box already clears its own
    // marker by the radius plus labelGap, so the caller need not list that marker among the taken
    // boxes.
    const juce::Rectangle<float> beside[] {
        { marker.x + markerRadius + labelGap, y, width, labelHeight },
        { marker.x - markerRadius - labelGap - width, y, width, labelHeight },
        { marker.x - width / 2.0f, marker.y - markerRadius - labelGap - labelHeight, width, labelHeight },
        { marker.x - width / 2.0f, marker.y + markerRadius + labelGap, width, labelHeight },
    };
    led = false;
    for (const auto& box : beside)
        if (labelFits (box, area, edges, taken))
            return box;
    // No place next to the marker was free. The box may now lie well away from it, so the caller
    // has to draw the joining line.
    led = true;
    const auto x = outsideLeft ? outline.getX() - 8.0f - width : outline.getRight() + 8.0f;
    // The fallback box does not go through labelFits; it is only moved back inside the area, which
    // can bring it nearer to the outline than the 8 px chosen above.
    return juce::Rectangle<float> (x, y, width, labelHeight).constrainedWithin (area);
}
} // namespace

juce::String ReverbCard::roomDimensionsText (double sizePercent)
{
    // The target room, not the smoothed scale the drawing eases towards.
    const auto e = sizePercent / 100.0 * 1.25 + 0.25;
    // Uses the same proportions as RoomSize, with width and depth doubled from halves to full
    // lengths, so the two must change together. At 60 % the scale is 0.6 * 1.25 + 0.25 = 1, a room
    // of 12 by 8 by 4.5 metres.
    return juce::String (12.0 * e, 0) + " x " + juce::String (8.0 * e, 0) + " x " + juce::String (4.5 * std::sqrt (e), 1) + " m";
}

void ReverbCard::paintWaterfall (juce::Graphics& g, juce::Rectangle<float> a)
{
    ZEM_PROFILE_ZONE ("ReverbCard::paintWaterfall");
    ensureAnalysis();
    // Without slices the whole picture stays blank, axis labels and decay text included.
    if (current.spectra.empty())
        return;

    const auto& c = activeLegacyColours();
    // dx and dy are the shift from the front slice to the rearmost one. dy is also the height of a
    // full-level band, so the peaks of the rear slice can reach 2 * dy above the front base line.
    const auto dx = 0.16f * a.getWidth(), dy = 0.42f * a.getHeight();
    const auto left = a.getX() + 30.0f, base = a.getY() + a.getHeight() - 22.0f;
    // Takes off the 30 px left margin and 24 px at the right, so the rearmost slice, shifted by
    // dx, ends 24 px short of the area's right edge.
    const auto sliceWidth = a.getWidth() - dx - 54.0f;
    const auto back = c.shellReverbCurve.brighter (0.9f), front = c.shellReverbCurve.darker (0.9f);
    const auto rowCount = static_cast<int> (current.spectra.size());

    // Row 0 is the rearmost slice and has to be painted first, because each later slice is filled
    // over the ones behind it.
    for (int i = 0; i < rowCount; ++i)
    {
        const auto& row = current.spectra[(size_t) i];
        // Depth from 0 at the back to 1 at the front. A lone row counts as the front one, which
        // also avoids dividing by zero.
        const auto t = rowCount > 1 ? static_cast<float> (i) / static_cast<float> (rowCount - 1) : 1.0f;
        const auto x0 = left + (1.0f - t) * dx, y0 = base - (1.0f - t) * dy;
        juce::Path slice;
        slice.startNewSubPath (x0, y0);
        const auto bandTotal = static_cast<int> (row.size());
        for (int k = 0; k < bandTotal; ++k)
        {
            // Maps -70 and below to no height and 0 and above to full height; -35 gives half of
            // dy.
            const auto height = std::clamp (row[(size_t) k] / 70.0f + 1.0f, 0.0f, 1.0f) * dy;
            // The spacing comes from bandCount, not from the row's own length, so a band keeps its
            // x in every slice and stays in line with the frequency labels.
            slice.lineTo (x0 + static_cast<float> (k) * sliceWidth / static_cast<float> (bandCount - 1), y0 - height);
        }
        slice.lineTo (x0 + sliceWidth, y0);
        slice.closeSubPath();
        g.setColour (back.interpolatedWith (front, t));
        g.fillPath (slice);
        g.setColour (c.shellElevated.withAlpha (0.7f));
        g.strokePath (slice, juce::PathStrokeType (1.2f));
    }

    g.setColour (c.shellTextDim);
    g.setFont (uiFont (11.0f));
    for (const double f : { 100.0, 1000.0, 10000.0 })
    {
        // A logarithmic axis from 40 Hz at the left end to 40 * 250 = 10 kHz at the right. 100 Hz
        // falls at about 0.17 of the slice width and 1 kHz at about 0.58. The last 20 px centre
        // the 40 px label box on that point.
        const auto x = left + static_cast<float> (std::log (f / 40.0) / std::log (250.0)) * sliceWidth - 20.0f;
        const auto text = f < 1000.0 ? juce::String (static_cast<int> (f)) : juce::String (static_cast<int> (f / 1000.0)) + "k";
        g.drawText (text, juce::Rectangle<float> (x, base + 4.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    }
    for (const int s : { 0, 1, 20 })
    {
        // Places a time on the depth axis, logarithmic with 0.1 s as its unit: 0 s gives 0 (the
        // back), 1 s gives log 11 / log 201, about 0.45, and 20 s gives 1 (the front). u then
        // shifts the label just as t shifts a slice.
        const auto u = static_cast<float> (std::log (s / 0.1 + 1.0) / std::log (201.0));
        g.drawText (juce::String (s) + " s",
                    juce::Rectangle<float> (left + (1.0f - u) * dx + sliceWidth + 4.0f, base - (1.0f - u) * dy - 7.0f, 50.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (c.shellText);
    g.setFont (monoFont (12.0f).boldened());
    g.drawText ("Decay " + decayKnob.getValueText(), juce::Rectangle<float> (a.getX() + 10.0f, a.getY() + 6.0f, 140.0f, 16.0f),
                juce::Justification::centredLeft, false);
}

void ReverbCard::paintBloom (juce::Graphics& g, juce::Rectangle<float> b)
{
    ZEM_PROFILE_ZONE ("ReverbCard::paintBloom");
    const auto T = analysisSeconds();
    ensureAnalysis();

    const auto& c = activeLegacyColours();
    // The grid and the decay marker span the whole picture, while the energy columns and the
    // pre-delay line keep to b.
    const auto top = static_cast<float> (picture.getY()), height = static_cast<float> (picture.getHeight());

    // Time grid: half seconds up to 6 s, whole seconds beyond; only whole seconds are labelled.
    const auto step = T > 6.0f ? 1.0f : 0.5f;
    g.setFont (uiFont (11.0f));
    // Each time is computed from the integer k, so no rounding error builds up along the axis. A
    // line exactly at T is left out: T = 3 gives lines at 0.5 to 2.5 s, with labels at 1 and 2.
    for (int k = 1; static_cast<float> (k) * step < T; ++k)
    {
        const auto t = static_cast<float> (k) * step;
        const auto x = timeToX (t);
        g.setColour (c.shellTextDim.withAlpha (0.35f));
        g.drawLine (x, top + 4.0f, x, top + height - 4.0f, 1.5f);
        if (std::abs (t - std::round (t)) < 0.001f)
        {
            g.setColour (c.shellTextDim);
            g.drawText (juce::String (static_cast<int> (std::round (t))) + " s",
                        juce::Rectangle<float> (x + 4.0f, top + height - 18.0f, 40.0f, 14.0f),
                        juce::Justification::centredLeft, false);
        }
    }

    const auto middle = b.getY() + b.getHeight() / 2.0f;
    const auto half = b.getHeight() / 2.0f - 2.0f;
    // The loop indexes all three arrays up to columnCount, and the column width divides by T. If
    // any of this does not hold, the grid, centre line and markers are still drawn.
    if (current.leftDb.size() == (size_t) columnCount && current.rightDb.size() == (size_t) columnCount
        && current.brightness.size() == (size_t) columnCount && T > 0.0f)
    {
        const auto dark = c.shellReverbCurve.darker (0.9f), light = c.shellReverbCurve.brighter (0.9f);
        // The starting values are the opposite ends of the 0 to 1 range, so for brightness within
        // it hi and lo end up as the true extremes.
        float hi = 0.0f, lo = 1.0f;
        for (const auto v : current.brightness)
        {
            hi = std::max (hi, v);
            lo = std::min (lo, v);
        }
        // The columns cover current.seconds on an axis of T seconds, so they stay on the right
        // times even when the two differ: 4 s of data on an 8 s axis fills half the width.
        const auto w = b.getWidth() * current.seconds / T / static_cast<float> (columnCount);
        juce::Path upper, lower;
        for (int i = 0; i < columnCount; ++i)
        {
            // Stretches the brightness found in this tail over the whole dark to light ramp; with
            // extremes 0.2 and 0.6, a value of 0.5 gives 0.75. The tiny addend makes a tail of
            // even brightness come out dark instead of dividing zero by zero.
            const auto ramp = std::clamp ((current.brightness[(size_t) i] - lo) / (hi - lo + 1e-9f), 0.0f, 1.0f);
            const auto x = b.getX() + static_cast<float> (i) * w;
            // Left energy rises from the middle and right energy falls from it. -60 or less has no
            // height, -30 has half of it.
            const auto up = std::clamp (current.leftDb[(size_t) i] / 60.0f + 1.0f, 0.0f, 1.0f) * half;
            const auto down = std::clamp (current.rightDb[(size_t) i] / 60.0f + 1.0f, 0.0f, 1.0f) * half;
            g.setColour (dark.interpolatedWith (light, ramp));
            // The extra 0.6 px overlaps the next column, so that no seam shows between neighbours
            // at fractional positions.
            g.fillRect (x, middle - up, w + 0.6f, up + down);
            if (i == 0)
            {
                upper.startNewSubPath (x, middle - up);
                lower.startNewSubPath (x, middle + down);
            }
            else
            {
                upper.lineTo (x, middle - up);
                lower.lineTo (x, middle + down);
            }
        }
        // Stroked after the loop, so that no column covers the outline.
        g.setColour (c.shellText);
        g.strokePath (upper, juce::PathStrokeType (2.0f));
        g.strokePath (lower, juce::PathStrokeType (2.0f));
    }

    const float middleDashes[] = { 3.0f, 4.0f };
    g.setColour (c.shellTextDim.withMultipliedAlpha (0.6f));
    g.drawDashedLine (juce::Line<float> (b.getX(), middle, b.getRight(), middle), middleDashes, 2, 1.0f);

    const auto preDelayMs = static_cast<float> (preDelayKnob.getValue());
    // A pre-delay under 40 ms gets no marker of its own, but still shifts the decay marker below.
    if (preDelayMs >= 40.0f)
    {
        g.setColour (c.shellTextDim);
        g.setFont (uiFont (11.0f));
        g.drawText ("Pre " + preDelayKnob.getValueText(), juce::Rectangle<float> (b.getX() + 2.0f, b.getY(), 90.0f, 12.0f),
                    juce::Justification::centredLeft, false);
        const auto x = timeToX (preDelayMs / 1000.0f);
        g.setColour (c.shellTextDim.withAlpha (0.6f));
        g.drawLine (x, b.getY() + 14.0f, x, b.getBottom(), 1.0f);
    }

    // The decay counts from the end of the pre-delay: 50 ms and a decay of 2 s put the marker at
    // 2.05 s.
    const auto xd = timeToX (preDelayMs / 1000.0f + static_cast<float> (decayKnob.getValue()));
    const float markerDashes[] = { 4.0f, 4.0f };
    g.setColour (c.shellText);
    g.drawDashedLine (juce::Line<float> (xd, top + 4.0f, xd, top + height - 4.0f), markerDashes, 2, 1.5f);

    const auto handle = juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ xd, middle });
    g.setColour (c.shellCard);
    g.fillEllipse (handle);
    g.setColour (dragging ? c.shellAccent : c.shellText);
    g.drawEllipse (handle, 2.5f);

    g.setColour (c.shellText);
    g.setFont (monoFont (12.0f).boldened());
    // The value moves to the marker's left when it would come too close to the right border. With
    // the picture's right edge at 400, that happens once xd passes 330.
    if (xd + 70.0f > static_cast<float> (picture.getRight()))
        g.drawText (decayKnob.getValueText(), juce::Rectangle<float> (xd - 74.0f, b.getY(), 66.0f, 16.0f),
                    juce::Justification::centredRight, false);
    else
        g.drawText (decayKnob.getValueText(), juce::Rectangle<float> (xd + 8.0f, b.getY(), 66.0f, 16.0f),
                    juce::Justification::centredLeft, false);
}

void ReverbCard::paintRoom (juce::Graphics& g, juce::Rectangle<float> a)
{
    ZEM_PROFILE_ZONE ("ReverbCard::paintRoom");
    const auto& c = activeLegacyColours();
    const auto sizePercent = sizeKnob.getValue();
    const auto decay = static_cast<float> (decayKnob.getValue());
    // With no timer running nothing eases the scale, so it jumps to the knob's target. This must
    // come before RoomSize is built and before roomLabels is called, as both work from roomScale.
    if (! isTimerRunning())
        roomScale = static_cast<float> (sizePercent / 100.0 * 1.25 + 0.25);

    const RoomSize room (roomScale);
    const auto W = room.W, D = room.D, Z = room.Z; // metres
    const RoomProjection project { a };
    // The corners must be given in order around the face; any other order makes the outline cross
    // itself.
    const auto quad = [&] (std::initializer_list<std::array<float, 3>> corners) {
        juce::Path p;
        bool first = true;
        for (const auto& k : corners)
        {
            const auto q = project (k[0], k[1], k[2]);
            if (first)
                p.startNewSubPath (q);
            else
                p.lineTo (q);
            first = false;
        }
        p.closeSubPath();
        return p;
    };
    const auto line = [&] (float x1, float y1, float z1, float x2, float y2, float z2, float thickness) {
        g.drawLine (juce::Line<float> (project (x1, y1, z1), project (x2, y2, z2)), thickness);
    };

    // A longer decay tints the surfaces more strongly: 5 s gives 0.15 + 0.06 = 0.21, and from
    // about 14.7 s the cap of 0.5 holds. The wall at y = D takes all of it, the wall at x = -W 0.7
    // and the floor 0.45; the other faces stay open to show the inside.
    const auto a0 = std::min (0.5f, decay / 20.0f * 0.6f + 0.06f);
    g.setColour (c.shellReverbCurve.withAlpha (a0));
    g.fillPath (quad ({ { -W, D, 0 }, { W, D, 0 }, { W, D, Z }, { -W, D, Z } }));
    g.setColour (c.shellReverbCurve.withAlpha (0.7f * a0));
    g.fillPath (quad ({ { -W, -D, 0 }, { -W, D, 0 }, { -W, D, Z }, { -W, -D, Z } }));
    g.setColour (c.shellReverbCurve.withAlpha (0.45f * a0));
    g.fillPath (quad ({ { -W, -D, 0 }, { W, -D, 0 }, { W, D, 0 }, { -W, D, 0 } }));

    g.setColour (c.shellReverbCurve.darker (0.6f).withAlpha (0.35f));
    // Starting at a whole metre keeps the lines symmetrical about the centre: W = 4.5 gives lines
    // from -4 to 4. Whole steps are exact in float, so the last line is not lost to rounding.
    for (auto x = -std::floor (W); x <= W; x += 1.0f)
    {
        line (x, -D, 0, x, D, 0, 1.0f);
        line (x, D, 0, x, D, Z, 1.0f);
    }
    for (auto y = -std::floor (D); y <= D; y += 1.0f)
    {
        line (-W, y, 0, W, y, 0, 1.0f);
        line (-W, y, 0, -W, y, Z, 1.0f);
    }
    // Starts above the floor and stops below the ceiling, where the box edges are drawn anyway.
    for (auto z = 1.0f; z < Z; z += 1.0f)
    {
        line (-W, D, z, W, D, z, 1.0f);
        line (-W, -D, z, -W, D, z, 1.0f);
    }

    const float cornersX[] = { -W, W, W, -W }, cornersY[] = { -D, -D, D, D };
    g.setColour (c.shellText);
    // Each pass draws one floor edge, one ceiling edge and one upright, twelve in all. The modulo
    // joins the last corner to the first.
    for (int j = 0; j < 4; ++j)
    {
        const int n = (j + 1) % 4;
        line (cornersX[j], cornersY[j], 0, cornersX[n], cornersY[n], 0, 2.2f);
        line (cornersX[j], cornersY[j], Z, cornersX[n], cornersY[n], Z, 2.2f);
        line (cornersX[j], cornersY[j], 0, cornersX[j], cornersY[j], Z, 2.2f);
    }

    // The rings spread from here, so these factors must equal those roomLabels uses for the source
    // dot.
    const auto sourceX = -0.45f * W, sourceY = -0.2f * D;
    // Pre-delay holds the rings back by 0.008 per millisecond: at 100 ms they appear once phase
    // passes 0.8.
    const auto tau = static_cast<float> (phase - preDelayKnob.getValue() * 0.008);
    if (tau > 0.0f && enableSwitch.getToggleState())
    {
        const auto radius = tau * 343.0f / 40.0f;
        // The rings are gone when tau reaches 1.1 times the decay; with a decay of 2, tau = 1.1
        // leaves half their strength.
        const auto fade = std::max (0.0f, 1.0f - tau / (decay * 1.1f));
        for (int k = 0; k < 3; ++k)
        {
            // The second and third rings trail the first by 0.9 and 1.8 metres, so they start
            // later; a radius of zero or less is skipped.
            const auto r = radius - 0.9f * static_cast<float> (k);
            if (r <= 0.0f)
                continue;
            juce::Path ring;
            bool open = false;
            // Steps of 5 degrees. Point 72 repeats point 0, which closes a full ring without
            // closeSubPath; closing the path would draw a chord across a ring cut by the walls.
            for (int l = 0; l <= 72; ++l)
            {
                const auto angle = static_cast<float> (l) * 2.0f * pi / 72.0f;
                const auto x = sourceX + r * std::cos (angle), y = sourceY + r * std::sin (angle);
                // A point beyond the walls ends the current arc, and the next one inside starts a
                // new sub-path, so no line is drawn along the part cut away.
                if (std::abs (x) > W || std::abs (y) > D)
                {
                    open = false;
                    continue;
                }
                const auto q = project (x, y, 0.02f);
                if (open)
                    ring.lineTo (q);
                else
                    ring.startNewSubPath (q);
                open = true;
            }
            g.setColour (c.shellReverbCurve.withAlpha ((1.0f - 0.3f * static_cast<float> (k)) * fade));
            g.strokePath (ring, juce::PathStrokeType (2.5f));
        }
    }

    // Dots, labels and rings agree because roomLabels reads the same roomScale and gets the same
    // area.
    const auto labels = roomLabels (a);
    g.setColour (c.shellReverbCurve);
    g.fillEllipse (juce::Rectangle<float> (sourceDiameter, sourceDiameter).withCentre (labels.source));
    g.setColour (c.shellText);
    g.fillEllipse (juce::Rectangle<float> (listenerDiameter, listenerDiameter).withCentre (labels.listener));

    g.setFont (monoFont (13.0f).boldened());
    // Position, font and text must match the dimensions box in roomLabels, which keeps the marker
    // labels off this line.
    g.drawText (roomDimensionsText (sizePercent), juce::Rectangle<float> (a.getX() + 10.0f, a.getY() + 6.0f, 200.0f, 16.0f),
                juce::Justification::centredLeft, false);

    g.setColour (c.shellTextDim);
    g.setFont (uiFont (11.0f));
    const auto drawLabel = [&g] (const juce::String& text, juce::Rectangle<float> box, bool led, juce::Point<float> marker,
                                 float markerRadius) {
        g.drawText (text, box, juce::Justification::centredLeft, false);
        if (! led)
            return;
        // From the label's near side to the marker's rim.
        const auto from = juce::Point<float> (marker.x < box.getCentreX() ? box.getX() - 2.0f : box.getRight() + 2.0f, box.getCentreY());
        const auto leader = juce::Line<float> (from, marker);
        // Stops 2 px outside the marker's rim. The limit keeps a very short line from being cut by
        // more than its own length.
        g.drawLine (leader.withShortenedEnd (std::min (markerRadius + 2.0f, leader.getLength())), 1.0f);
    };
    drawLabel ("Source", labels.sourceLabel, labels.sourceLed, labels.source, sourceDiameter / 2.0f);
    drawLabel ("You", labels.youLabel, labels.youLed, labels.listener, listenerDiameter / 2.0f);
}

ReverbCard::RoomLabels ReverbCard::roomLabels (juce::Rectangle<float> a) const
{
    const RoomSize room (roomScale);
    const auto W = room.W, D = room.D, Z = room.Z;
    const RoomProjection project { a };
    RoomLabels out;
    const float cornersX[] = { -W, W, W, -W }, cornersY[] = { -D, -D, D, D };
    // Collects the same twelve edges that paintRoom strokes, as obstacles for the labels and as
    // the source of the outline.
    for (int j = 0; j < 4; ++j)
    {
        const int n = (j + 1) % 4;
        for (const float z : { 0.0f, Z })
            out.edges.emplace_back (project (cornersX[j], cornersY[j], z), project (cornersX[n], cornersY[n], z));
        out.edges.emplace_back (project (cornersX[j], cornersY[j], 0.0f), project (cornersX[j], cornersY[j], Z));
    }
    // Starts from a point on the first edge, not from a default rectangle at the origin, so that
    // the union covers the drawn room alone.
    auto outline = juce::Rectangle<float> (out.edges.front().getStart(), out.edges.front().getStart());
    for (const auto& edge : out.edges)
        outline = outline.getUnion ({ edge.getStart(), edge.getEnd() });

    out.source = project (-0.45f * W, -0.2f * D, 0.0f);
    out.listener = project (0.35f * W, 0.15f * D, 0.0f);
    // Measured from the knob's value, as the painted text is, and not from the eased scale.
    out.dimensions = { a.getX() + 10.0f, a.getY() + 6.0f, textWidth (monoFont (13.0f).boldened(), roomDimensionsText (sizeKnob.getValue())), 16.0f };

    // Must be the font paintRoom draws the two labels with, or the measured boxes would not fit
    // their text.
    const auto font = uiFont (11.0f);
    const auto sourceDot = juce::Rectangle<float> (sourceDiameter, sourceDiameter).withCentre (out.source);
    const auto listenerDot = juce::Rectangle<float> (listenerDiameter, listenerDiameter).withCentre (out.listener);
    // The source label is placed first and avoids the listener's dot; the listener's label then
    // also avoids the finished source label. If no near place is free, the source label goes to
    // the left of the room and the other to its right.
    out.sourceLabel = placeLabel (out.source, sourceDiameter / 2.0f, textWidth (font, "Source"), a, outline, true, out.edges,
                                  { out.dimensions, listenerDot }, out.sourceLed);
    out.youLabel = placeLabel (out.listener, listenerDiameter / 2.0f, textWidth (font, "You"), a, outline, false, out.edges,
                               { out.dimensions, sourceDot, out.sourceLabel }, out.youLed);
    return out;
}

} // namespace zem::ui
