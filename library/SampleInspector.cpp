/*
 * Handles the state and mouse gestures of a waveform editor for trimming, fading, gain, direction
 * and zoom. Parameters and the zoom view are stored in forward frames; seenParams and seenView
 * turn them into left-to-right screen order, which differs when the sound is reversed. Gestures
 * edit that seen copy, and commitEdit or setZoomView converts it back, clamps it and repaints. Hit
 * testing and tooltips share handleLayout. The wave and range must be set before the parameters,
 * since clampParams forces parameters into the current range.
 */
#include "library/SampleInspector.h"

#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zem::ui
{

namespace
{

// hitTest takes handles strictly inside this radius; tooltipParts uses a square of twice this side
// length around the same centres.
constexpr float handleHitRadius = 11.0f;
constexpr float lineHitDistance = 6.0f;
constexpr float edgeHitDistance = 6.0f;

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

int frameCountOf (const std::shared_ptr<SampleWave>& wave) noexcept
{
    if (wave == nullptr)
        return 0;
    // Frame positions are int32_t, so a longer buffer is treated as ending at the largest one.
    return (int) std::min (wave->samples.size(), (size_t) std::numeric_limits<int32_t>::max());
}

} // namespace

SampleInspector::SampleInspector()
{
    // Hovering repaints through updateHover when the zone changes, not on each enter and exit.
    setRepaintsOnMouseActivity (false);
}

SampleInspector::~SampleInspector() = default;

double SampleInspector::rate() const noexcept
{
    // The fallback gives millisecond conversions a positive rate while no wave is set.
    return wave != nullptr && wave->sampleRate > 0.0 ? wave->sampleRate : 48000.0;
}

SampleInspector::Params SampleInspector::seenParams() const noexcept
{
    if (! params.reverse)
        return params;
    auto p = params;
    // Mirrors the region inside the range: with a range of 0..1000, a reversed 100..400 is seen as
    // 600..900. The ends swap roles, and the sum is taken in 64 bits because two int32_t values
    // could overflow. Clearing reverse marks the copy as already in screen order, which commitEdit
    // relies on.
    p.start = (int32_t) ((int64_t) rangeStart + rangeEnd - params.end);
    p.end = (int32_t) ((int64_t) rangeStart + rangeEnd - params.start);
    p.reverse = false;
    return p;
}

juce::Range<double> SampleInspector::seenView() const noexcept
{
    if (! isMirrored())
        return { viewStart, viewEnd };
    // The ends swap, because mirroring turns the later frame into the left one.
    return { mirrorFrame (viewEnd), mirrorFrame (viewStart) };
}

// Brings parameters into the current range: a region has at least one frame unless the range is
// empty, and the fades together fit inside it. An empty range collapses the region to nothing, so
// a trim set at that time is lost.
SampleInspector::Params SampleInspector::clampParams (Params p) const
{
    const int rs = rangeStart, re = rangeEnd;
    if (re == rs)
    {
        p.start = p.end = rs;
    }
    else
    {
        // An empty or inverted region runs to the end of the range, so start = end = 0 selects the
        // whole range. This must precede the limits below, which would otherwise leave a single
        // frame.
        if (p.start >= p.end)
            p.end = re;
        p.start = p.start < rs ? rs : std::min (p.start, re - 1);
        p.end = p.end <= p.start ? p.start + 1 : std::min (p.end, re);
    }

    p.gain = std::isfinite (p.gain) ? juce::jlimit (minGainDb, maxGainDb, p.gain) : 0.0f;

    const double regionMs = framesToMs ((double) p.end - p.start);
    const double attack = finiteOr (p.attack, 0.0);
    const double release = finiteOr (p.release, 0.0);
    p.attack = attack < 0.0 ? 0.0 : std::min (attack, std::min (regionMs, maxFadeMs));
    // The attack is served first and the release takes what is left: in a 100 ms region, an attack
    // of 80 cuts a release of 50 to 20, if maxFadeMs allows the 80.
    p.release = release < 0.0 ? 0.0 : std::min (release, std::max (std::min (regionMs - p.attack, maxFadeMs), 0.0));
    return p;
}

// Fade level at a forward frame, without the gain: the lower of the two ramps, and 0 outside the
// region. With a region of 0..1000 and an attack of 100 frames, frame 25 gives 0.25; reversed, the
// attack starts at the other end and frame 975 gives 0.25.
float SampleInspector::envelopeAt (double frame) const
{
    const auto& p = params;
    if (frame < p.start || frame >= p.end)
        return 0.0f;
    const double a = msToFrames (p.attack);
    const double r = msToFrames (p.release);
    double value = 1.0;
    if (a > 0.0)
    {
        const double in = p.reverse ? (p.end - frame) / a : (frame - p.start) / a;
        if (in < 1.0)
            value = in;
    }
    if (r > 0.0)
        value = std::min (value, p.reverse ? (frame - p.start) / r : (p.end - frame) / r);
    return (float) juce::jlimit (0.0, 1.0, value);
}

void SampleInspector::reclamp()
{
    params = clampParams (params);
}

// Takes parameters in screen order, as seenParams returns them, and stores them in forward frames.
// This is the path that calls onChange; setParams and reclamp change the parameters silently, so
// an owner can push values in without hearing them back.
void SampleInspector::commitEdit (Params edited)
{
    auto forward = edited;
    if (isMirrored())
    {
        forward.start = (int32_t) ((int64_t) rangeStart + rangeEnd - edited.end);
        forward.end = (int32_t) ((int64_t) rangeStart + rangeEnd - edited.start);
        // A seen copy has reverse false, so an untouched flag becomes true again and a toggled one
        // becomes false.
        forward.reverse = ! edited.reverse;
    }
    forward = clampParams (forward);
    // Compared after clamping, so dragging on past a limit sends no further callbacks.
    if (forward == params)
        return;
    params = forward;
    repaint();
    if (onChange)
        onChange (params);
}

void SampleInspector::setWave (std::shared_ptr<SampleWave> newWave)
{
    // Emptying the view makes the test below fail for a different wave, which forces a reset to
    // the full range even when both have the same length.
    if (newWave != wave)
        viewStart = viewEnd = 0.0;
    wave = std::move (newWave);
    const int length = frameCountOf (wave);
    // Setting the same wave again keeps the zoom if the range still covers it all. A narrower
    // range from setSampleRange is dropped, so that call has to follow this one.
    if (rangeStart != 0 || rangeEnd != length || ! (viewEnd > viewStart))
    {
        rangeStart = 0;
        rangeEnd = length;
        viewStart = 0.0;
        viewEnd = length;
    }
    // Must come after the range is updated, since clamping reads it.
    reclamp();
    waveImageDirty = stripImageDirty = true;
    repaint();
}

void SampleInspector::setSampleRange (int first, int end)
{
    const int length = frameCountOf (wave);
    // The start is kept on the wave as well, so that no region lies past its data.
    const int s = juce::jlimit (0, length, first);
    // An end before the start gives an empty range instead of a negative one.
    const int e = std::max (std::min (end, length), s);
    // An unchanged range keeps the user's zoom; a new one shows in full.
    if (s == rangeStart && e == rangeEnd && viewEnd > viewStart)
    {
        waveImageDirty = true;
    }
    else
    {
        rangeStart = s;
        rangeEnd = e;
        viewStart = s;
        viewEnd = e;
        waveImageDirty = stripImageDirty = true;
    }
    reclamp();
    repaint();
}

void SampleInspector::setParams (const Params& newParams)
{
    const auto clamped = clampParams (newParams);
    if (clamped == params)
        return;
    params = clamped;
    repaint();
}

void SampleInspector::setCaption (const juce::String& text)
{
    caption = text;
    repaint();
}

void SampleInspector::setPlayPosition (double frame)
{
    if (frame == playPosition)
        return;
    // Invalidates the old place before the position changes and the new place after it; without
    // the first call the old line would stay on screen. A negative position has no line to
    // invalidate.
    repaintPlayhead();
    playPosition = frame;
    repaintPlayhead();
}

void SampleInspector::repaintPlayhead()
{
    // The playhead is a line across the zoom strip and, inside the region, one
    // across the wave area (SampleInspectorPaint.cpp), each with a pixel of
    // antialiasing either side; nothing else changes as it moves.
    if (playPosition < 0.0 || ! hasContent())
        return;
    const double seen = isMirrored() ? mirrorFrame (playPosition) : playPosition;
    const float stripX = frameToStripX (seen);
    repaint (juce::Rectangle<float> (stripX - 0.75f, 29.5f, 1.5f, 15.0f).expanded (2.0f).getSmallestIntegerContainer());
    // The region test uses the forward position because params are in forward frames; only the x
    // values need the mirrored one.
    if (playPosition >= params.start && playPosition < params.end)
    {
        const float x = frameToX (seen);
        const auto area = waveArea();
        repaint (juce::Rectangle<float> (x - 1.0f, area.getY(), 2.0f, area.getHeight()).expanded (2.0f).getSmallestIntegerContainer());
    }
}

bool SampleInspector::isZoomedIn() const noexcept
{
    // Half a frame of tolerance keeps rounding in the view from counting as zoom.
    return viewStart > rangeStart + 0.5 || viewEnd < rangeEnd - 0.5;
}

// Coordinates -----------------------------------------------------------------

float SampleInspector::frameToX (double frame) const noexcept
{
    const auto view = seenView();
    if (! (view.getLength() > 0.0))
        return 2.0f;
    // The wave area begins 2 px in. With a view of 0..1000 over 500 px, frame 250 lands at 2 + 125
    // = 127. Frames outside the view give an x outside the area, so callers clamp where it
    // matters.
    return (float) (2.0 + (frame - view.getStart()) / view.getLength() * waveAreaWidth());
}

double SampleInspector::xToFrame (float x) const noexcept
{
    const auto view = seenView();
    const float width = waveAreaWidth();
    if (! (view.getLength() > 0.0) || width <= 0.0f)
        return view.getStart();
    return view.getStart() + (x - 2.0) / width * view.getLength();
}

float SampleInspector::frameToStripX (double frame) const noexcept
{
    if (rangeEnd <= rangeStart)
        return 1.5f;
    // The strip spans the whole range whatever the zoom. Frames are expected in screen order,
    // already mirrored.
    return (float) (1.5 + (frame - rangeStart) / (double) (rangeEnd - rangeStart) * stripInnerWidth());
}

double SampleInspector::stripXToFrame (float x) const noexcept
{
    const float width = stripInnerWidth();
    if (width <= 0.0f)
        return rangeStart;
    return rangeStart + (x - 1.5) / width * (double) (rangeEnd - rangeStart);
}

float SampleInspector::gainToY (float gainDb) const noexcept
{
    const float g = juce::jlimit (minGainDb, maxGainDb, gainDb);
    // The top gain lies at y 76, and 30 dB spread over the area's height less 46 px. At a height
    // of 106 that is 2 px per dB, so 6 dB below the top is y 88. The gain drag in applyDrag
    // inverts this and must use the same numbers.
    return 76.0f + (maxGainDb - g) / 30.0f * (waveAreaHeight() - 46.0f);
}

juce::Rectangle<float> SampleInspector::resetBox() const noexcept
{
    const float size = (float) std::min (getWidth(), 26);
    return { (float) getWidth() - size, 28.0f, size, 18.0f };
}

juce::Range<float> SampleInspector::zoomWindowX() const noexcept
{
    const auto view = seenView();
    float left = frameToStripX (view.getStart());
    float right = frameToStripX (view.getEnd());
    // A deep zoom would shrink the window to a sliver, so it is widened to 8 px about its middle:
    // 100..103 becomes 97.5..105.5. The middle stays 4 px from the strip's ends, which makes the
    // drawn edges differ from the true view.
    if (right - left < 8.0f)
    {
        const float mid = std::max (4.0f, std::min ((left + right) * 0.5f, stripWidth() - 4.0f));
        left = mid - 4.0f;
        right = mid + 4.0f;
    }
    return { left, right };
}

float SampleInspector::gripOffset() const noexcept
{
    // Below 24 px the edge grips move 5 px outwards, leaving the inside of the window free for
    // dragging it.
    return zoomWindowX().getLength() < 24.0f ? 5.0f : 0.0f;
}

bool SampleInspector::isOverStripBand (juce::Point<float> p) const noexcept
{
    return p.x >= 0.0f && p.x <= stripWidth() && p.y >= 28.0f && p.y <= 46.0f;
}

// Places the tabs and handles in screen order so that they stay apart and reachable on short
// regions. Positions may therefore differ from the values they stand for; mouseDown makes up for
// this with its grab offsets.
SampleInspector::HandleLayout SampleInspector::handleLayout() const
{
    HandleLayout layout;
    const auto p = seenParams();
    const float width = waveAreaWidth();
    const float waveRight = 2.0f + width;
    layout.startX = frameToX (p.start);
    layout.endX = frameToX (p.end);

    // Two 18 px tabs need 36 px, so under 38 they move outside the region's lines.
    const bool narrow = layout.endX - layout.startX < 38.0f;
    auto keepInside = [&] (float x) { return std::max (2.0f, std::min (x, waveRight - 18.0f)); };
    layout.startTab = { keepInside (narrow ? layout.startX - 18.0f : layout.startX), 54.0f, 18.0f, 16.0f };
    layout.endTab = { keepInside (narrow ? layout.endX : layout.endX - 18.0f), 54.0f, 18.0f, 16.0f };

    float ax = frameToX (p.start + msToFrames (p.attack));
    float rx = frameToX (p.end - msToFrames (p.release));
    if (ax > rx)
        std::swap (ax, rx);
    // The 9 px inset keeps the handle of a zero fade off the start or end line, where it would
    // hide the trim line's own target.
    const float lo = layout.startX + 9.0f;
    const float hi = std::max (layout.endX - 9.0f, lo);
    ax = juce::jlimit (lo, hi, ax);
    rx = juce::jlimit (lo, hi, rx);
    // Handles closer than 19 px are spread about their middle: 100 and 104 become 92.5 and 111.5.
    // The middle is first kept 18.5 px inside the wave area.
    if (rx - ax < 19.0f)
    {
        const float mid = std::max (2.0f + 18.5f, std::min ((ax + rx) * 0.5f, waveRight - 18.5f));
        ax = mid - 9.5f;
        rx = mid + 9.5f;
    }

    layout.gainLineY = gainToY (p.gain);
    layout.attack = { ax, layout.gainLineY };
    layout.release = { rx, layout.gainLineY };
    layout.gain = { (ax + rx) * 0.5f, layout.gainLineY };
    // With less than 19 px to either neighbour, the gain handle leaves the line, upwards unless
    // that passes y 84. A line at 110 puts it at 91; a line at 100 would give 81, so it goes to
    // 119.
    if (rx - ax < 38.0f)
        layout.gain.y = layout.gainLineY - 19.0f < 84.0f ? layout.gainLineY + 19.0f : layout.gainLineY - 19.0f;

    const float waveBottom = 54.0f + waveAreaHeight();
    layout.direction = juce::Rectangle<float> (18.0f, 14.0f).withCentre ({ layout.startX + 10.0f, waveBottom - 8.0f });
    return layout;
}

// Finds the zone under a point. The order settles overlaps: reset box, strip, round handles, tabs,
// then the trim lines. tooltipParts has to follow the same order.
int SampleInspector::hitTest (juce::Point<float> pos) const
{
    if (! hasContent())
        return none;

    if (resetBox().contains (pos))
        return resetZone;

    if (pos.x >= 0.0f && pos.x <= stripWidth() && pos.y >= 26.0f && pos.y <= 48.0f)
    {
        const auto window = zoomWindowX();
        const float d = gripOffset();
        const float left = window.getStart(), right = window.getEnd();
        const bool outside = pos.x < left || pos.x > right;
        const float toLeft = std::abs (pos.x - (left - d));
        const float toRight = std::abs (pos.x - (right + d));
        // With outset grips, points inside the window are not edges. For a window of 100..110 the
        // grips sit at 95 and 115: x 98 takes the left edge, while x 105 moves the window.
        if ((d == 0.0f || outside) && (toLeft <= edgeHitDistance || toRight <= edgeHitDistance))
            return toLeft < toRight ? windowLeftZone : windowRightZone;
        if (! (pos.x > left && pos.x < right))
            return stripZone;
        return windowZone;
    }

    if (pos.y < 52.0f)
        return none;

    const auto layout = handleLayout();
    const std::pair<int, juce::Point<float>> handles[] = { { attackZone, layout.attack },
                                                            { releaseZone, layout.release },
                                                            { gainZone, layout.gain },
                                                            { directionZone, layout.direction.getCentre() } };
    int best = none;
    float bestDistance = handleHitRadius;
    for (const auto& [zone, centre] : handles)
    {
        const float distance = pos.getDistanceFrom (centre);
        // The nearest handle wins where circles overlap; on equal distance the one listed first
        // stays.
        if (distance < bestDistance)
        {
            best = zone;
            bestDistance = distance;
        }
    }
    if (best != none)
        return best;

    // The target is 2 px larger than the 18 x 16 tab on all sides.
    if (layout.startTab.withSizeKeepingCentre (22.0f, 20.0f).contains (pos))
        return startZone;
    if (layout.endTab.withSizeKeepingCentre (22.0f, 20.0f).contains (pos))
        return endZone;

    const float toStart = std::abs (pos.x - layout.startX);
    const float toEnd = std::abs (pos.x - layout.endX);
    // The lines can be grabbed at any height below the strip; halfway between two close lines, the
    // start wins.
    if (std::min (toStart, toEnd) <= lineHitDistance)
        return toStart <= toEnd ? startZone : endZone;
    return none;
}

std::vector<PartTooltipClient::Part> SampleInspector::tooltipParts()
{
    // In hitTest's order, so the tip under the mouse is the gesture a press there starts.
    std::vector<Part> parts;
    if (! hasContent())
        return parts;
    const auto zoomed = isZoomedIn();
    parts.push_back ({ resetBox().getSmallestIntegerContainer(),
                       zoomed ? "Click: zoom out to the whole sound" : "The whole sound shows (the wheel over the strip zooms in)" });
    parts.push_back ({ juce::Rectangle<float> (0.0f, 26.0f, stripWidth(), 22.0f).getSmallestIntegerContainer(),
                       "Zoom strip: drag the window to scroll, its edges or the wheel to zoom; click beside it to jump there" });
    const auto layout = handleLayout();
    const auto around = [] (juce::Point<float> centre) {
        return juce::Rectangle<float> (2.0f * handleHitRadius, 2.0f * handleHitRadius).withCentre (centre).toNearestInt();
    };
    const auto chips = chipLayout();
    parts.push_back ({ around (layout.attack), "Drag: the fade-in (" + chips.texts[0] + "); double-click removes it" });
    parts.push_back ({ around (layout.release), "Drag: the fade-out (" + chips.texts[2] + "); double-click removes it" });
    parts.push_back ({ around (layout.gain), "Drag up or down: the pad's gain (" + chips.texts[1] + "); double-click for 0 dB" });
    parts.push_back ({ around (layout.direction.getCentre()), params.reverse ? "Click: play forward" : "Click: play in reverse" });
    parts.push_back ({ layout.startTab.withSizeKeepingCentre (22.0f, 20.0f).toNearestInt(),
                       "Drag: where the sound starts; double-click for the very start" });
    parts.push_back ({ layout.endTab.withSizeKeepingCentre (22.0f, 20.0f).toNearestInt(),
                       "Drag: where the sound ends; double-click for the very end" });
    const char* chipTips[] { "Fade-in", "Gain", "Fade-out", "Length of the part that plays" };
    // chipTips needs an entry for each chip box, in the same order.
    for (size_t i = 0; i < chips.boxes.size(); ++i)
        parts.push_back ({ chips.boxes[i].getSmallestIntegerContainer(), juce::String (chipTips[i]) + ": " + chips.texts[i] });
    // The catch-all for the wave area comes last because it covers the parts above it.
    parts.push_back ({ juce::Rectangle<float> (0.0f, 52.0f, (float) getWidth(), (float) std::max (getHeight() - 52, 0)).toNearestInt(),
                       "The pad's sound: drag the tabs or lines to trim it, the handles for fades and gain; Ctrl+wheel zooms" });
    return parts;
}

// Zoom ------------------------------------------------------------------------

void SampleInspector::setZoomView (double from, double to)
{
    if (! std::isfinite (from) || ! std::isfinite (to))
        return;
    const double length = (double) rangeEnd - rangeStart;
    double span = to - from;
    // A sound shorter than minZoomFrames uses its own length as the lower limit.
    span = std::max (span, std::min (minZoomFrames, length));
    span = std::min (span, length);
    double start = std::max ((double) rangeStart, std::min (from, rangeEnd - span));
    double end = start + span;
    if (isMirrored())
    {
        // Back to forward frames for storing; the new start is held aside because the old one is
        // still needed for the end.
        const double s = mirrorFrame (end);
        end = mirrorFrame (start);
        start = s;
    }
    if (start == viewStart && end == viewEnd)
        return;
    viewStart = start;
    viewEnd = end;
    // The strip's image stays valid, as it covers the whole range at any zoom.
    waveImageDirty = true;
    repaint();
}

void SampleInspector::zoomAbout (double frame, double factor)
{
    const auto view = seenView();
    const double d = view.getLength();
    // Keeps the frame at the same relative place: view 0..1000, frame 250 and factor 0.5 give
    // 125..625, with 250 still a quarter of the way in. Near the range's ends setZoomView may
    // shift the result.
    const double start = d > 0.0 ? frame - d * factor * (frame - view.getStart()) / d : frame - d * factor * 0.5;
    setZoomView (start, start + d * factor);
}

// Mouse -----------------------------------------------------------------------

void SampleInspector::updateHover (int zone)
{
    // Only a new zone repaints, but the cursor below is set on each call, since the zoom can
    // change while the mouse stays in one zone.
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
    const bool zoomed = isZoomedIn();
    switch (zone)
    {
        case startZone: case endZone: case attackZone: case releaseZone: case windowLeftZone: case windowRightZone:
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            break;
        case gainZone:
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
            break;
        case windowZone:
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            break;
        case directionZone: case stripZone:
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            break;
        case resetZone: // only does something while zoomed in
            setMouseCursor (zoomed ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
            break;
        default:
            setMouseCursor (juce::MouseCursor::NormalCursor);
            break;
    }
}

void SampleInspector::mouseMove (const juce::MouseEvent& e)
{
    updateHover (hitTest (e.position));
}

void SampleInspector::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone != none)
    {
        hoverZone = none;
        repaint();
    }
}

void SampleInspector::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SampleInspector::mouseDown");
    pressPosition = e.position;
    movedSincePress = false;
    dragZone = hitTest (e.position);

    const auto p = seenParams();
    switch (dragZone)
    {
        // The offsets are measured from the value's true position, not the drawn handle. The
        // handle of a zero attack is drawn 9 px or more past the start line, and the offset keeps
        // a press there from adding a fade.
        case startZone: grabOffsetX = e.position.x - frameToX (p.start); break;
        case endZone: grabOffsetX = e.position.x - frameToX (p.end); break;
        case attackZone: grabOffsetX = e.position.x - frameToX (p.start + msToFrames (p.attack)); break;
        case releaseZone: grabOffsetX = e.position.x - frameToX (p.end - msToFrames (p.release)); break;
        case gainZone: grabOffsetY = e.position.y - gainToY (p.gain); break;
        case stripZone:
        {
            // A press beside the window centres the view there, then continues as a window drag
            // without a second press.
            const double centre = stripXToFrame (e.position.x);
            const double span = seenView().getLength();
            setZoomView (centre - span * 0.5, centre + span * 0.5);
            dragZone = windowZone;
            break;
        }
        default: break;
    }

    // Read after any jump above. Window drags are worked out from this snapshot, so limiting at
    // the range's ends does not build up an error while the mouse moves.
    const auto view = seenView();
    pressViewStart = view.getStart();
    pressViewEnd = view.getEnd();
    pressStripFrame = stripXToFrame (e.position.x);
    repaint();
}

void SampleInspector::mouseDrag (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SampleInspector::mouseDrag");
    if (e.position != pressPosition)
        movedSincePress = true;
    applyDrag (e);
}

void SampleInspector::applyDrag (const juce::MouseEvent& e)
{
    if (! hasContent())
        return;

    const double g = stripXToFrame (e.position.x);
    switch (dragZone)
    {
        case windowZone:
            setZoomView (pressViewStart + (g - pressStripFrame), pressViewEnd + (g - pressStripFrame));
            return;
        case windowLeftZone:
            // The opposite edge stays where it was at the press; the limit stops the dragged edge
            // minZoomFrames short of it.
            setZoomView (std::min (pressViewEnd - minZoomFrames, g), pressViewEnd);
            return;
        case windowRightZone:
            setZoomView (pressViewStart, std::max (pressViewStart + minZoomFrames, g));
            return;
        default:
            break;
    }

    // Edits start from the seen region, so dragging the left line of a reversed sound moves its
    // forward end.
    auto p = seenParams();
    const double f = xToFrame (e.position.x - grabOffsetX);
    const double regionMs = framesToMs ((double) p.end - p.start);
    switch (dragZone)
    {
        case startZone:
        {
            // Limited before the cast, because converting a double outside int32_t's range is
            // undefined.
            const auto frame = (int32_t) juce::jlimit ((double) std::numeric_limits<int32_t>::min(),
                                                       (double) std::numeric_limits<int32_t>::max(), std::round (f));
            // The range's start is applied last, so it wins when the region cannot hold
            // minRegionFrames.
            p.start = std::max (rangeStart, std::min (frame, p.end - minRegionFrames));
            break;
        }
        case endZone:
        {
            const auto frame = (int32_t) juce::jlimit ((double) std::numeric_limits<int32_t>::min(),
                                                       (double) std::numeric_limits<int32_t>::max(), std::round (f));
            p.end = std::min (rangeEnd, std::max (frame, p.start + minRegionFrames));
            break;
        }
        case attackZone:
        {
            const double ms = framesToMs (f - p.start);
            // Under 1 ms means no fade; longer ones go in whole milliseconds. The other fade gives
            // way: in a 100 ms region with a release of 40, an attack of 80 leaves 20.
            p.attack = ms < 1.0 ? 0.0 : std::round (ms);
            p.release = std::min (p.release, std::max (regionMs - p.attack, 0.0));
            break;
        }
        case releaseZone:
        {
            const double ms = framesToMs (p.end - f);
            p.release = ms < 1.0 ? 0.0 : std::round (ms);
            // Needed because clampParams serves the attack first and would otherwise shorten the
            // release being dragged.
            p.attack = std::min (p.attack, std::max (regionMs - p.release, 0.0));
            break;
        }
        case gainZone:
        {
            const float scale = waveAreaHeight() - 46.0f;
            // The inverse of gainToY: with a scale of 60 px, 12 px below the top is 0.2, or 6 dB
            // under the maximum. An area with no height gives the maximum.
            const float fraction = scale > 0.0f ? juce::jlimit (0.0f, 1.0f, (e.position.y - grabOffsetY - 76.0f) / scale) : 0.0f;
            p.gain = std::round ((maxGainDb - 30.0f * fraction) * 2.0f) / 2.0f;
            break;
        }
        default:
            return;
    }
    commitEdit (p);
}

void SampleInspector::mouseUp (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SampleInspector::mouseUp");
    if (e.position != pressPosition)
        movedSincePress = true;
    // Direction and reset act on release, and only if the mouse has not moved; returning to the
    // press point does not make it a click again.
    if (! movedSincePress && hasContent())
    {
        if (dragZone == directionZone)
        {
            auto p = seenParams();
            // In the seen copy this sets reverse to true in both directions; commitEdit turns that
            // into the opposite of the stored flag and keeps the same forward frames.
            p.reverse = ! p.reverse;
            commitEdit (p);
        }
        else if (dragZone == resetZone && resetBox().contains (e.position))
        {
            setZoomView (rangeStart, rangeEnd);
        }
    }
    dragZone = none;
    repaint();
}

void SampleInspector::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! hasContent())
        return;
    const int zone = hitTest (e.position);
    auto p = seenParams();
    switch (zone)
    {
        case windowZone: case windowLeftZone: case windowRightZone: case stripZone:
        {
            // Fits the region with some room around it: 200..1200 has a margin of 150 + 8 and
            // shows 42..1358, as far as the range reaches.
            const double margin = 0.15 * ((double) p.end - p.start) + 8.0;
            setZoomView (p.start - margin, p.end + margin);
            return;
        }
        // The left edge as seen, so for a reversed sound commitEdit stores this as the forward
        // end.
        case startZone: p.start = rangeStart; break;
        case endZone: p.end = rangeEnd; break;
        case attackZone: p.attack = 0.0; break;
        case gainZone: p.gain = 0.0f; break;
        case releaseZone: p.release = 0.0; break;
        default: return;
    }
    commitEdit (p);
}

void SampleInspector::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (hasContent())
    {
        const bool overStrip = isOverStripBand (e.position);
        if (e.mods.isCtrlDown() || overStrip)
        {
            if (wheel.deltaY != 0.0f)
            {
                const double frame = overStrip ? stripXToFrame (e.position.x) : xToFrame (e.position.x);
                // A deltaY of 0.5 gives 2^-1 and halves the span; -0.5 doubles it.
                zoomAbout (frame, std::pow (2.0, -2.0 * wheel.deltaY));
                return;
            }
        }
        else if (wheel.deltaX != 0.0f && isZoomedIn())
        {
            const auto view = seenView();
            // Scrolls in proportion to the zoom: a deltaX of 0.2 over a view of 1000 frames moves
            // it by -100.
            const double shift = -view.getLength() * wheel.deltaX * 0.5;
            setZoomView (view.getStart() + shift, view.getEnd() + shift);
            return;
        }
    }
    // A plain vertical wheel over the wave goes on to the base class, which passes it to the
    // parent, so an enclosing list can still scroll.
    juce::Component::mouseWheelMove (e, wheel);
}

void SampleInspector::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // A zero scale would divide by zero below. Spreading to a scale of 2 halves the visible span.
    if (scaleFactor > 0.0f && hasContent())
    {
        zoomAbout (xToFrame (e.position.x), 1.0 / scaleFactor);
        return;
    }
    juce::Component::mouseMagnify (e, scaleFactor);
}

void SampleInspector::lookAndFeelChanged()
{
    // Both images are redrawn because the colours may have changed.
    waveImageDirty = stripImageDirty = true;
    repaint();
}

void SampleInspector::resized()
{
    ZEM_PROFILE_ZONE ("SampleInspector::resized");
    // No repaint call is needed, since JUCE repaints a component whose size changes.
    waveImageDirty = stripImageDirty = true;
}

} // namespace zem::ui
