/*
 * Draws the four rings and the centre pulse in one of three styles, and works out how little to
 * repaint when something changes. setState, flashStep and decay change the stored state and flash
 * levels; in style 0 they compare the drawn look before and after and mark just the affected boxes
 * through repaintCell and repaintCentre. Those boxes also gather in pendingPieces, which
 * paintCells empties and turns into horizontal bands. The comparison helpers (ringBase,
 * haloColour, centreLook) repeat the formulas of the paint methods, so both sides must change
 * together. Geometry comes from static functions that scale one unit to the component's shorter
 * side.
 */
#include "view/TovenCircle.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zem::ui
{

namespace
{
    // In drawing units, innermost first. Neighbouring rings lie at least 8.75 units apart, which
    // leaves room for cells 2.635 units across and for waves that swing 1.2 units either way.
    constexpr float ringRadii[TovenCircle::ringCount] { 12.5f, 21.25f, 30.5f, 39.5f };
    // The first four belong to the rings, index 4 to the centre pulse.
    constexpr const char* seriesTokens[5] { "series.0", "series.1", "series.2", "series.3", "series.4" };
    constexpr int smallestDrawnSize = 7; // pixels; at or below, nothing is drawn

    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
    }

    // The line straddles the given diameter, so the outer edge lies at diameter + lineWidth and
    // the inner one at diameter - lineWidth. Callers choose the diameter with that in mind.
    void outlineCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float lineWidth)
    {
        g.drawEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter, lineWidth);
    }

    bool sameLfo (const zem::tovens::RingLfo& a, const zem::tovens::RingLfo& b) noexcept
    {
        return a.cycles == b.cycles && a.shape == b.shape && a.length == b.length && a.phase == b.phase;
    }

    /** Equal in everything but the playhead's step. */
    bool sameButStep (const TovenCircle::State& a, const TovenCircle::State& b)
    {
        // A field added to State has to be compared here as well: setState drops the new state
        // when this returns true and the step is the same, so a change in an uncompared field
        // would be lost.
        for (std::size_t r = 0; r < a.rings.size(); ++r)
            if (a.rings[r].levels != b.rings[r].levels || a.rings[r].audible != b.rings[r].audible
                || ! sameLfo (a.lfos[r], b.lfos[r]))
                return false;
        return a.centreAudible == b.centreAudible && a.style == b.style && a.beatPosition == b.beatPosition
               && a.caption == b.caption;
    }

    /** Style 0's sizes for an area, in pixels: the unit, the cell diameter and the stroke unit. */
    struct CellSizes
    {
        // A 430 pixel square gives u = 4.7, d = 12.4 and s = 1.504. Below about 429 pixels 0.32 u
        // falls under 1.5, and the stroke unit stays at 1.5 while the cells go on shrinking.
        explicit CellSizes (juce::Rectangle<float> area) noexcept
            : u (TovenCircle::unitFor (area)), d (2.635f * u), s (juce::jmax (0.32f * u, 1.5f))
        {
        }
        /** From a cell's centre to the farthest pixel it may touch: the playhead
            outline (d + 3.2 s across, the halo is d + 2.8 s) and its antialiased edge. */
        [[nodiscard]] float cellReach() const noexcept { return 0.5f * (d + 3.2f * s) + 2.0f; }
        /** The centre's glow, 4.2 units, holds the pulse (at most 1.9 units). */
        [[nodiscard]] float centreReach() const noexcept { return 4.2f * u + 2.0f; }
        // Keep u first: members are initialised in declaration order, and d and s are computed
        // from u.
        float u, d, s;
    };

    /** Rectangles that hold every point of `part` between two distances from
        a centre: the ring's left and right arcs across the part's rows, or one
        span where the rows pass inside the inner circle's reach. */
    std::array<juce::Rectangle<int>, 2> annulusSpans (juce::Rectangle<int> part, juce::Point<float> centre, float inner, float outer) noexcept
    {
        // Example: centre y 100, rows 120 to 130, inner 48, outer 50. The nearest row is 20 away
        // and the farthest 30, so the outer half-width is sqrt(2500 - 400) = 45.8 and the inner
        // one sqrt(2304 - 900) = 37.5. The arcs then lie between 37.5 and 45.8 pixels to either
        // side of the centre.
        const auto rows = part.toFloat();
        const auto nearDy = juce::jmax (rows.getY() - centre.y, 0.0f, centre.y - rows.getBottom());
        const auto farDy = juce::jmax (std::abs (rows.getY() - centre.y), std::abs (rows.getBottom() - centre.y));
        if (nearDy > outer)
            return {};
        // The nearest row gives the widest reach of the outer circle and the farthest row the
        // narrowest gap of the inner one, so the spans hold the ring in every row between. They
        // may be too large, never too small.
        const auto outerHalf = std::sqrt (outer * outer - nearDy * nearDy);
        const auto innerHalf = farDy < inner ? std::sqrt (inner * inner - farDy * farDy) : 0.0f;
        auto span = [&] (float left, float right) {
            return part.getIntersection (juce::Rectangle<float>::leftTopRightBottom (left - 1.0f, rows.getY(), right + 1.0f, rows.getBottom())
                                             .getSmallestIntegerContainer());
        };
        if (innerHalf <= 0.0f)
            return { span (centre.x - outerHalf, centre.x + outerHalf), {} };
        return { span (centre.x - outerHalf, centre.x - innerHalf), span (centre.x + innerHalf, centre.x + outerHalf) };
    }

    // Rounds outwards to whole pixels, so no partly covered edge pixel is left out of a repaint.
    juce::Rectangle<int> boxAround (juce::Point<float> p, float reach) noexcept
    {
        return juce::Rectangle<float> (p.x - reach, p.y - reach, 2.0f * reach, 2.0f * reach).getSmallestIntegerContainer();
    }
} // namespace

TovenCircle::TovenCircle()
{
    // The paint methods leave the area between the shapes untouched, so what lies behind has to be
    // drawn first.
    setOpaque (false);
}

TovenCircle::~TovenCircle() = default;

void TovenCircle::setState (const State& s)
{
    ZEM_PROFILE_ZONE ("TovenCircle::setState");
    // The copy is brought to 1..32 levels per ring before it is compared; otherwise an empty list
    // would differ from the stored single rest cell on every call. The paint methods rely on this
    // range: they divide by the cell count and index arrays of maxCells with it.
    auto next = s;
    for (auto& ring : next.rings)
    {
        if (ring.levels.empty())
            ring.levels.assign (1, 0.0f);
        else if (ring.levels.size() > static_cast<size_t> (maxCells))
            ring.levels.resize (static_cast<size_t> (maxCells));
    }
    // The view hands the state over on every tick; most ticks change nothing,
    // and a step mostly moves only the playheads.
    const bool onlyStepMoved = sameButStep (next, state);
    if (onlyStepMoved && next.currentStep == state.currentStep)
        return;
    if (onlyStepMoved && state.style == 0)
    {
        // Each ring reduces the step by its own length. From step 7 to 8 a ring of 8 cells moves
        // its playhead from 7 to 0, while a ring of one cell stays at 0 and repaints nothing.
        for (int r = 0; r < ringCount; ++r)
        {
            const auto n = static_cast<int> (state.rings[static_cast<size_t> (r)].levels.size());
            const int from = playheadCell (state.currentStep, n), to = playheadCell (next.currentStep, n);
            if (from != to)
            {
                repaintCell (r, from);
                repaintCell (r, to);
            }
        }
        state.currentStep = next.currentStep;
        return;
    }
    // Flash levels are kept apart from State, so a new state does not cut short flashes that are
    // still fading.
    state = std::move (next);
    repaint();
}

void TovenCircle::flashStep (int ring, int step)
{
    if (ring < 0)
    {
        // The look is taken before and after the change. A second hit while the flash still stands
        // at 1 leaves it equal, and style 0 then repaints nothing.
        const auto before = centreLook();
        centreFlash = 1.0f;
        flashesHeld = true;
        if (state.style != 0)
            repaint();
        else if (! (centreLook() == before))
            repaintCentre();
    }
    else if (ring < ringCount && step >= 0 && step < maxCells)
    {
        // A step beyond the ring's current cells, or on a rest, still stores its flash, but
        // haloColour is transparent both before and after, so style 0 has nothing to repaint.
        const auto base = ringBase (ring);
        const auto before = haloColour (base, ring, step);
        cellFlash[static_cast<size_t> (ring)][static_cast<size_t> (step)] = 1.0f;
        flashesHeld = true;
        if (state.style != 0)
            repaint();
        else if (haloColour (base, ring, step) != before)
            repaintCell (ring, step);
    }
}

void TovenCircle::decay (double dtSeconds)
{
    ZEM_PROFILE_ZONE ("TovenCircle::decay");
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // times.
    if (! (dtSeconds > 0.0) || ! flashesHeld)
        return;
    // Exponential factors multiply up, so the fall depends on the elapsed time and not on the tick
    // rate. For 0.016 s a cell keeps about 0.86 of its flash and the centre about 0.83.
    const auto cellFactor = static_cast<float> (std::exp (-dtSeconds / cellFlashSeconds));
    const auto centreFactor = static_cast<float> (std::exp (-dtSeconds / centreFlashSeconds));
    const bool cellsOnly = state.style == 0;
    bool visible = centreFlash > invisibleFlash;
    for (int r = 0; r < ringCount; ++r)
    {
        auto& flashes = cellFlash[static_cast<size_t> (r)];
        const auto base = ringBase (r);
        // All 32 slots are walked, not just the ring's present cells, so a flash stored past the
        // end fades too and does not appear at full strength if the ring grows later.
        for (int i = 0; i < maxCells; ++i)
        {
            auto& f = flashes[static_cast<size_t> (i)];
            if (f == 0.0f)
                continue;
            // Judged on the level before the fall: a flash going from 0.0031 to 0.0027 still
            // counts, which gives the other styles the one repaint that removes its last trace.
            visible = visible || f > invisibleFlash;
            // Colours hold 8 bits per channel, so a small fall often gives the same halo and costs
            // no repaint.
            const auto before = cellsOnly ? haloColour (base, r, i) : juce::Colour();
            f *= cellFactor;
            if (cellsOnly && haloColour (base, r, i) != before)
                repaintCell (r, i);
        }
    }
    const auto centreBefore = centreLook();
    centreFlash *= centreFactor;
    if (cellsOnly && ! (centreLook() == centreBefore))
        repaintCentre();
    // A flash decays to exactly 0 in the end; from then on there is nothing to do.
    flashesHeld = centreFlash != 0.0f;
    for (const auto& ring : cellFlash)
        for (const auto f : ring)
            flashesHeld = flashesHeld || f != 0.0f;
    // The other styles: once every flash has faded from sight the picture stays as it is.
    if (! cellsOnly && visible)
        repaint();
}

// A silent ring is both grey and dimmed. paintCellsIn builds its base colour by the same rule; if
// the two part, flashStep and decay judge changes by a colour that is not the one drawn.
juce::Colour TovenCircle::ringBase (int ring) const noexcept
{
    const bool audible = state.rings[static_cast<size_t> (ring)].audible;
    return ringColour (ring, audible).withMultipliedAlpha (audible ? 1.0f : 0.4f);
}

juce::Colour TovenCircle::haloColour (juce::Colour base, int ring, int cell) const noexcept
{
    const auto& rs = state.rings[static_cast<size_t> (ring)];
    const auto f = cellFlash[static_cast<size_t> (ring)][static_cast<size_t> (cell)];
    // A rest, a slot past the ring's end and a flash that is not above 0 have no halo. For an
    // opaque base, a full flash gives alpha 0.35, or 89 of 255, and half a flash 45.
    if (cell >= static_cast<int> (rs.levels.size()) || rs.levels[static_cast<size_t> (cell)] <= 0.0f || ! (f > 0.0f))
        return {};
    return base.withMultipliedAlpha (0.35f * f);
}

// Mirrors paintCentre's formulas. At rest the pulse has alpha 0.3 and is 2.8 units across; at a
// full flash it has alpha 1 and is 3.8 units across.
TovenCircle::CentreLook TovenCircle::centreLook() const noexcept
{
    const auto c = ringColour (4, state.centreAudible);
    const auto l = juce::jmin (0.3f + 0.7f * centreFlash, 1.0f);
    const auto u = unitFor (getLocalBounds().toFloat());
    return { c.withMultipliedAlpha (0.35f * l).getARGB(), c.withMultipliedAlpha (l).getARGB(), 2.0f * (1.4f + 0.5f * centreFlash) * u };
}

juce::Rectangle<int> TovenCircle::cellArea (int ring, int cell, int cells) const noexcept
{
    const auto area = getLocalBounds().toFloat();
    // The box has the same reach as the test in paintCellsIn, so a cell marked for repaint is also
    // found by the drawing.
    return boxAround (cellCentre (area, ring, cell, cells), CellSizes (area).cellReach());
}

juce::Rectangle<int> TovenCircle::centreArea() const noexcept
{
    const auto area = getLocalBounds().toFloat();
    return boxAround (area.getCentre(), CellSizes (area).centreReach());
}

void TovenCircle::repaintCell (int ring, int cell)
{
    // The cell count comes from the stored state. setState may call this before it stores the new
    // step because the counts are equal in both states by then.
    const auto area = cellArea (ring, cell, static_cast<int> (state.rings[static_cast<size_t> (ring)].levels.size()));
    // The box is noted as well as invalidated: paintCells cuts its bands from these pieces, since
    // the clip it is given can also cover other areas.
    pendingPieces.add (area);
    repaint (area);
}

void TovenCircle::repaintCentre()
{
    const auto area = centreArea();
    pendingPieces.add (area);
    repaint (area);
}

float TovenCircle::getCellFlash (int ring, int step) const noexcept
{
    // The range is that of the stored slots, so a step past the ring's current length returns its
    // stored flash rather than 0.
    if (ring < 0 || ring >= ringCount || step < 0 || step >= maxCells)
        return 0.0f;
    return cellFlash[static_cast<size_t> (ring)][static_cast<size_t> (step)];
}

float TovenCircle::unitFor (juce::Rectangle<float> area) noexcept
{
    // 43 units fill 0.47 of the shorter side, a little less than half, so a margin remains. At 430
    // pixels the outermost ring's radius is 39.5 x 4.7 = 185.7 pixels.
    return juce::jmin (area.getWidth(), area.getHeight()) * 0.47f / 43.0f;
}

float TovenCircle::ringRadius (int ring, float unit) noexcept
{
    return unit * ringRadii[juce::jlimit (0, ringCount - 1, ring)];
}

juce::Point<float> TovenCircle::cellCentre (juce::Rectangle<float> area, int ring, int cell, int cells) noexcept
{
    const auto radius = ringRadius (ring, unitFor (area));
    // Sine for x and minus cosine for y put angle 0 at the top and run clockwise, as y grows
    // downwards. Cell 1 of 4 has a quarter turn and lies straight to the right of the centre. A
    // count below 1 is taken as 1 to avoid dividing by zero.
    const auto angle = static_cast<double> (cell) * juce::MathConstants<double>::twoPi / static_cast<double> (juce::jmax (cells, 1));
    const auto centre = area.getCentre();
    return { centre.x + static_cast<float> (std::sin (angle)) * radius,
             centre.y - static_cast<float> (std::cos (angle)) * radius };
}

int TovenCircle::playheadCell (int currentStep, int cells) noexcept
{
    if (cells < 1)
        return 0;
    // The remainder keeps the sign of the step, hence the added count and second reduction: with 8
    // cells, -1 gives 8 - 1 = 7, -8 gives 8 and then 0, and 9 gives 1.
    return (cells + currentStep % cells) % cells;
}

juce::Colour TovenCircle::ringColour (int index, bool audible) noexcept
{
    // Looked up from the theme on each call and not cached here, so the next paint after a theme
    // change uses the new colours.
    const auto colour = ThemeManager::instance().colour (seriesTokens[juce::jlimit (0, 4, index)]);
    return audible ? colour : colour.withSaturation (0.0f);
}

void TovenCircle::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("TovenCircle::paint");
    if (getWidth() <= smallestDrawnSize || getHeight() <= smallestDrawnSize)
        return;
    switch (state.style)
    {
        case 1: paintWedges (g); break;
        case 2: paintWaves (g); break;
        // A number such as 7 also ends up here, but setState, flashStep and decay test for 0
        // itself and repaint the whole circle for it.
        default: paintCells (g); break;
    }
}

float TovenCircle::waveRadius (int ring, const zem::tovens::RingLfo& lfo, int cells, double t, float unit) noexcept
{
    // t of the way round is t x cells steps of the ring; the wave is in [-1, 1].
    const auto steps = t * static_cast<double> (std::max (cells, 1));
    // With 16 cells, 1 cycle over 16 steps and phase 0, a quarter of the way round is step 4 and x
    // = 0.25; a phase of 90 moves it to 0.5. Cycles and length count as at least 1, and taking off
    // the floor brings negative phases into 0..1 as well.
    const auto x = steps * std::max (lfo.cycles, 1) / std::max (lfo.length, 1) + lfo.phase / 360.0;
    const auto wave = zem::tovens::RingPatternMath::lfoShape (lfo.shape, x - std::floor (x));
    return ringRadius (ring, unit) + 1.2f * unit * wave;
}

double TovenCircle::handFraction (const State& s) noexcept
{
    // Four steps make a beat, so a common cycle of 32 steps lasts 8 beats: beat 10 gives 1.25 and
    // the hand stands at 0.25. The floor also wraps positions before 0, so beat -2 gives 0.75. The
    // cycle length must not be 0.
    const auto cycleBeats = zem::tovens::RingPatternMath::cycleLength (s.lfos) / 4.0;
    const auto t = s.beatPosition / cycleBeats;
    return t - std::floor (t);
}

void TovenCircle::paintWedges (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    const auto u = unitFor (area);
    for (int r = 0; r < ringCount; ++r)
    {
        const auto& ring = state.rings[static_cast<size_t> (r)];
        const auto n = static_cast<int> (ring.levels.size());
        const auto own = ringColour (r, ring.audible);
        const auto base = own.withMultipliedAlpha (ring.audible ? 1.0f : 0.4f);
        const auto radius = ringRadius (r, u);
        const auto stepAngle = juce::MathConstants<float>::twoPi / static_cast<float> (n);
        const auto playing = playheadCell (state.currentStep, n);
        for (int i = 0; i < n; ++i)
        {
            // Each wedge takes 0.8 of its step, centred on the cell's angle with a gap of 0.1 at
            // either end. In a ring of 8, cell 0 runs from -18 to 18 degrees.
            const auto start = static_cast<float> (i) * stepAngle - 0.5f * stepAngle + 0.1f * stepAngle;
            juce::Path wedge;
            wedge.addCentredArc (centre.x, centre.y, radius + u, radius + u, 0.0f, start, start + 0.8f * stepAngle, true);
            // The inner arc runs backwards and continues the same sub-path, so the two arcs
            // enclose a band 2 units wide instead of crossing.
            wedge.addCentredArc (centre.x, centre.y, radius - u, radius - u, 0.0f, start + 0.8f * stepAngle, start, false);
            wedge.closeSubPath();
            const auto level = ring.levels[static_cast<size_t> (i)];
            const auto f = cellFlash[static_cast<size_t> (r)][static_cast<size_t> (i)];
            // The floor of 0.35 keeps the quietest hit apart from a rest at 0.15. A level of 0.2
            // draws at 0.35 and rises to 0.7 at a full flash; 0.8 with a full flash is held at 1.
            g.setColour (level > 0.0f ? base.withMultipliedAlpha (juce::jlimit (0.35f, 1.0f, level + 0.5f * f))
                                      : base.withMultipliedAlpha (0.15f));
            g.fillPath (wedge);
            if (i == playing)
            {
                // A silent ring's playhead is grey but not dimmed, so it stands out from the
                // wedges at 40 %.
                g.setColour (ring.audible ? activeLegacyColours().shellText : own);
                g.strokePath (wedge, juce::PathStrokeType (juce::jmax (0.3f * u, 1.0f)));
            }
        }
    }
    paintCentre (g);
}

void TovenCircle::paintWaves (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    const auto u = unitFor (area);
    constexpr int pointsPerRing = 192;
    for (int r = 0; r < ringCount; ++r)
    {
        const auto& ring = state.rings[static_cast<size_t> (r)];
        const auto n = static_cast<int> (ring.levels.size());
        const auto& lfo = state.lfos[static_cast<size_t> (r)];
        juce::Path wave;
        // The last point is at t = 1, a full turn, so the curve comes all the way round before it
        // is closed. With 16 cells each step gets 12 points.
        for (int k = 0; k <= pointsPerRing; ++k)
        {
            const auto t = static_cast<double> (k) / pointsPerRing;
            const auto radius = waveRadius (r, lfo, n, t, u);
            const auto angle = t * juce::MathConstants<double>::twoPi;
            const juce::Point<float> p (centre.x + static_cast<float> (std::sin (angle)) * radius,
                                        centre.y - static_cast<float> (std::cos (angle)) * radius);
            if (k == 0)
                wave.startNewSubPath (p);
            else
                wave.lineTo (p);
        }
        // When the wave's length does not divide evenly into the ring, its ends can have different
        // radii: 16 cells with 1 cycle over 12 steps end a third into a cycle. Closing joins them
        // with a straight line.
        wave.closeSubPath();
        const auto base = ringColour (r, ring.audible).withMultipliedAlpha (ring.audible ? 1.0f : 0.4f);
        g.setColour (base);
        g.strokePath (wave, juce::PathStrokeType (juce::jmax (0.3f * u, 1.0f)));
        // Hits only, placed by the same waveRadius as the curve. Cell flashes and currentStep do
        // not show in this style; the hand marks the time instead.
        for (int i = 0; i < n; ++i)
            if (ring.levels[static_cast<size_t> (i)] > 0.0f)
            {
                const auto t = static_cast<double> (i) / n;
                const auto radius = waveRadius (r, lfo, n, t, u);
                const auto angle = t * juce::MathConstants<double>::twoPi;
                fillCircle (g, { centre.x + static_cast<float> (std::sin (angle)) * radius,
                                 centre.y - static_cast<float> (std::cos (angle)) * radius }, 1.6f * u);
            }
    }
    const auto hand = handFraction (state) * juce::MathConstants<double>::twoPi;
    // 41.5 units, as far as a dot on the outermost wave's crest reaches: 39.5 + 1.2 + 0.8.
    const auto reach = ringRadius (3, u) + 2.0f * u;
    g.setColour (activeLegacyColours().shellText.withMultipliedAlpha (0.7f));
    g.drawLine (centre.x, centre.y, centre.x + static_cast<float> (std::sin (hand)) * reach,
                centre.y - static_cast<float> (std::cos (hand)) * reach, juce::jmax (0.25f * u, 1.0f));
    paintCentre (g);
}

void TovenCircle::paintCells (juce::Graphics& g)
{
    // JUCE's renderer sizes the edge table of every path to the clip's
    // bounding box and cuts it by each rectangle of the clip, so a repaint of
    // a few cells around the ring would make every circle cost the whole ring.
    // At one pixel per unit the picture is drawn in bands of whole rows
    // instead: the rows of the cells and the centre asked to repaint since the
    // last paint, then the other rows; each band the clip reaches gets, in
    // their order, the shapes that reach into it. A band spans the full width,
    // so no shape runs past its right end (where JUCE would clamp the shape's
    // edges into the last column): each pixel sees the same drawing as in one
    // pass. Scaled, it is one pass.
    const auto bounds = getLocalBounds();
    const auto area = bounds.toFloat();
    // Computed once per paint and shared by all bands, so the sines and cosines are not repeated
    // for each one.
    CellCentres centres {};
    for (int r = 0; r < ringCount; ++r)
    {
        const auto n = static_cast<int> (state.rings[static_cast<size_t> (r)].levels.size());
        for (int i = 0; i < n; ++i)
            centres[static_cast<size_t> (r)][static_cast<size_t> (i)] = cellCentre (area, r, i, n);
    }
    // Emptied before the scale test, so a scaled paint also starts the next round with an empty
    // list.
    const auto pieces = std::exchange (pendingPieces, {});
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        paintCellsIn (g, bounds, centres);
        return;
    }

    // The rows the pieces cover, merged, then the rows between them.
    std::vector<juce::Range<int>> rows;
    // Pieces are cut to the component's height, and one that lies wholly outside becomes empty and
    // is dropped.
    for (const auto& piece : pieces)
        if (const auto r = juce::Range<int> (piece.getY(), piece.getBottom()).getIntersectionWith ({ 0, bounds.getHeight() }); ! r.isEmpty())
            rows.push_back (r);
    // The merge below compares with the last band only, so the rows must come in order of their
    // start.
    std::sort (rows.begin(), rows.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    std::vector<juce::Range<int>> bands;
    int next = 0;
    // Example for a height of 200 and pieces on rows 40-60, 50-70 and 100-110: the first two
    // merge, and the bands become 0-40, 40-70, 70-100, 100-110 and 110-200. Without pieces there
    // is a single band of the full height.
    for (const auto& r : rows)
    {
        if (! bands.empty() && r.getStart() <= bands.back().getEnd())
        {
            bands.back() = bands.back().getUnionWith (r);
        }
        else
        {
            if (r.getStart() > next)
                bands.push_back ({ next, r.getStart() });
            bands.push_back (r);
        }
        next = bands.back().getEnd();
    }
    if (next < bounds.getHeight())
        bands.push_back ({ next, bounds.getHeight() });

    // The bands cover each row exactly once. An overlap would blend translucent shapes twice
    // there, and a gap would leave rows undrawn.
    for (const auto& rowsOfBand : bands)
    {
        const juce::Rectangle<int> band (0, rowsOfBand.getStart(), bounds.getWidth(), rowsOfBand.getLength());
        if (! g.clipRegionIntersects (band))
            continue;
        // Restores the clip after each band; without it the next band would be cut by this one and
        // come out empty.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        paintCellsIn (g, band.getIntersection (g.getClipBounds()), centres);
    }
}

void TovenCircle::paintCellsIn (juce::Graphics& g, juce::Rectangle<int> part, const CellCentres& centres)
{
    const auto& legacy = activeLegacyColours();
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    const CellSizes sizes (area);
    const auto u = sizes.u;
    const auto d = sizes.d;
    const auto s = sizes.s;
    const auto reach = sizes.cellReach();
    // A shape is drawn when it reaches into the part and the clip there.
    auto reaches = [&g, part] (juce::Rectangle<int> r) { return part.intersects (r) && g.clipRegionIntersects (r); };

    for (int r = 0; r < ringCount; ++r)
    {
        const auto& ring = state.rings[static_cast<size_t> (r)];
        const auto& points = centres[static_cast<size_t> (r)];
        const auto n = static_cast<int> (ring.levels.size());
        const auto own = ringColour (r, ring.audible);
        const auto base = own.withMultipliedAlpha (ring.audible ? 1.0f : 0.4f);
        const auto radius = ringRadius (r, u);

        const auto guideWidth = juce::jmax (0.22f * u, 1.0f);
        // Half the line width plus one pixel on both sides covers the guide's antialiased edge.
        // The spans follow the arcs, so a part inside the ring does not draw the whole circle for
        // nothing.
        const auto spans = annulusSpans (part, centre, radius - 0.5f * guideWidth - 1.0f, radius + 0.5f * guideWidth + 1.0f);
        if (reaches (spans[0]) || reaches (spans[1]))
        {
            g.setColour (base);
            outlineCircle (g, centre, 2.0f * radius, guideWidth);
        }

        for (int i = 0; i < n; ++i)
        {
            const auto p = points[static_cast<size_t> (i)];
            if (! reaches (boxAround (p, reach)))
                continue;
            if (ring.levels[static_cast<size_t> (i)] <= 0.0f)
            {
                g.setColour (legacy.shellCard);
                fillCircle (g, p, d);
                g.setColour (base);
                // The outline is centred 0.4 s inside the edge, so its outer rim falls on d and
                // rests are as large as hits.
                outlineCircle (g, p, juce::jmax (d - 0.8f * s, 0.0f), 0.8f * s);
            }
            else
            {
                const auto f = cellFlash[static_cast<size_t> (r)][static_cast<size_t> (i)];
                if (f > 0.0f)
                {
                    // Same colour as haloColour. The halo goes down before the cell and shows as a
                    // rim of 1.4 s around it.
                    g.setColour (base.withMultipliedAlpha (0.35f * f));
                    fillCircle (g, p, juce::jmax (d + 2.8f * s, 0.0f));
                }
                g.setColour (base);
                fillCircle (g, p, d);
            }
        }

        // Drawn after all of the ring's cells, so no neighbour covers it. With a width of 1.6 s
        // its inner rim lies on d and its outer one on d + 3.2 s, the size cellReach allows for.
        if (n > 0)
        {
            const auto p = points[static_cast<size_t> (playheadCell (state.currentStep, n))];
            if (reaches (boxAround (p, reach)))
            {
                g.setColour (ring.audible ? legacy.shellText : own);
                outlineCircle (g, p, juce::jmax (d + 1.6f * s, 0.0f), 1.6f * s);
            }
        }
    }
    if (reaches (centreArea()))
        paintCentre (g);
}

// Shared by all three styles, hence its own clip test. The glow keeps its radius of 4.2 units and
// only brightens, so centreArea holds the pulse at any flash level and one box covers both its old
// and new size.
void TovenCircle::paintCentre (juce::Graphics& g)
{
    if (! g.clipRegionIntersects (centreArea()))
        return;
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    const auto u = unitFor (area);
    const auto a = centreFlash;
    const auto c = ringColour (4, state.centreAudible);
    const auto l = juce::jmin (0.3f + 0.7f * a, 1.0f);
    const auto glowRadius = 4.2f * u;
    // The outer colour is the same one at alpha 0, so the glow fades out without changing hue and
    // ends exactly at the rim of the filled circle.
    g.setGradientFill (juce::ColourGradient (c.withMultipliedAlpha (0.35f * l), centre,
                                             c.withAlpha (0.0f), { centre.x + glowRadius, centre.y }, true));
    fillCircle (g, centre, 2.0f * glowRadius);
    g.setColour (c.withMultipliedAlpha (l));
    fillCircle (g, centre, 2.0f * (1.4f + 0.5f * a) * u);
}

} // namespace zem::ui
