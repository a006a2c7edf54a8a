#include "view/TovenCircle.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
    constexpr float ringRadii[TovenCircle::ringCount] { 12.5f, 21.25f, 30.5f, 39.5f };
    constexpr const char* seriesTokens[5] { "series.0", "series.1", "series.2", "series.3", "series.4" };
    constexpr int smallestDrawnSize = 7; // pixels; at or below, nothing is drawn

    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
    }

    void outlineCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float lineWidth)
    {
        g.drawEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter, lineWidth);
    }

    bool sameLfo (const zem::tovens::RingLfo& a, const zem::tovens::RingLfo& b) noexcept
    {
        return a.cycles == b.cycles && a.shape == b.shape && a.length == b.length && a.phase == b.phase;
    }

    bool sameState (const TovenCircle::State& a, const TovenCircle::State& b)
    {
        for (std::size_t r = 0; r < a.rings.size(); ++r)
            if (a.rings[r].levels != b.rings[r].levels || a.rings[r].audible != b.rings[r].audible
                || ! sameLfo (a.lfos[r], b.lfos[r]))
                return false;
        return a.currentStep == b.currentStep && a.centreAudible == b.centreAudible && a.style == b.style
               && a.beatPosition == b.beatPosition && a.caption == b.caption;
    }
} // namespace

TovenCircle::TovenCircle()
{
    setOpaque (false);
}

TovenCircle::~TovenCircle() = default;

void TovenCircle::setState (const State& s)
{
    ZEM_PROFILE_ZONE ("TovenCircle::setState");
    auto next = s;
    for (auto& ring : next.rings)
    {
        if (ring.levels.empty())
            ring.levels.assign (1, 0.0f);
        else if (ring.levels.size() > static_cast<size_t> (maxCells))
            ring.levels.resize (static_cast<size_t> (maxCells));
    }
    // The view hands the state over on every tick; most ticks change nothing.
    if (sameState (next, state))
        return;
    state = std::move (next);
    repaint();
}

void TovenCircle::flashStep (int ring, int step)
{
    flashesHeld = true;
    if (ring < 0)
        centreFlash = 1.0f;
    else if (ring < ringCount && step >= 0 && step < maxCells)
        cellFlash[static_cast<size_t> (ring)][static_cast<size_t> (step)] = 1.0f;
    repaint();
}

void TovenCircle::decay (double dtSeconds)
{
    ZEM_PROFILE_ZONE ("TovenCircle::decay");
    if (! (dtSeconds > 0.0) || ! flashesHeld)
        return;
    const auto cellFactor = static_cast<float> (std::exp (-dtSeconds / cellFlashSeconds));
    const auto centreFactor = static_cast<float> (std::exp (-dtSeconds / centreFlashSeconds));
    bool visible = centreFlash > invisibleFlash;
    for (auto& ring : cellFlash)
        for (auto& f : ring)
        {
            visible = visible || f > invisibleFlash;
            f *= cellFactor;
        }
    centreFlash *= centreFactor;
    // A flash decays to exactly 0 in the end; from then on there is nothing to do.
    flashesHeld = centreFlash != 0.0f;
    for (const auto& ring : cellFlash)
        for (const auto f : ring)
            flashesHeld = flashesHeld || f != 0.0f;
    // Once every flash has faded from sight the picture stays as it is.
    if (visible)
        repaint();
}

float TovenCircle::getCellFlash (int ring, int step) const noexcept
{
    if (ring < 0 || ring >= ringCount || step < 0 || step >= maxCells)
        return 0.0f;
    return cellFlash[static_cast<size_t> (ring)][static_cast<size_t> (step)];
}

float TovenCircle::unitFor (juce::Rectangle<float> area) noexcept
{
    return juce::jmin (area.getWidth(), area.getHeight()) * 0.47f / 43.0f;
}

float TovenCircle::ringRadius (int ring, float unit) noexcept
{
    return unit * ringRadii[juce::jlimit (0, ringCount - 1, ring)];
}

juce::Point<float> TovenCircle::cellCentre (juce::Rectangle<float> area, int ring, int cell, int cells) noexcept
{
    const auto radius = ringRadius (ring, unitFor (area));
    const auto angle = static_cast<double> (cell) * juce::MathConstants<double>::twoPi / static_cast<double> (juce::jmax (cells, 1));
    const auto centre = area.getCentre();
    return { centre.x + static_cast<float> (std::sin (angle)) * radius,
             centre.y - static_cast<float> (std::cos (angle)) * radius };
}

int TovenCircle::playheadCell (int currentStep, int cells) noexcept
{
    if (cells < 1)
        return 0;
    return (cells + currentStep % cells) % cells;
}

juce::Colour TovenCircle::ringColour (int index, bool audible) noexcept
{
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
        default: paintCells (g); break;
    }
}

float TovenCircle::waveRadius (int ring, const zem::tovens::RingLfo& lfo, int cells, double t, float unit) noexcept
{
    // t of the way round is t x cells steps of the ring; the wave is in [-1, 1].
    const auto steps = t * static_cast<double> (std::max (cells, 1));
    const auto x = steps * std::max (lfo.cycles, 1) / std::max (lfo.length, 1) + lfo.phase / 360.0;
    const auto wave = zem::tovens::RingPatternMath::lfoShape (lfo.shape, x - std::floor (x));
    return ringRadius (ring, unit) + 1.2f * unit * wave;
}

double TovenCircle::handFraction (const State& s) noexcept
{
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
            const auto start = static_cast<float> (i) * stepAngle - 0.5f * stepAngle + 0.1f * stepAngle;
            juce::Path wedge;
            wedge.addCentredArc (centre.x, centre.y, radius + u, radius + u, 0.0f, start, start + 0.8f * stepAngle, true);
            wedge.addCentredArc (centre.x, centre.y, radius - u, radius - u, 0.0f, start + 0.8f * stepAngle, start, false);
            wedge.closeSubPath();
            const auto level = ring.levels[static_cast<size_t> (i)];
            const auto f = cellFlash[static_cast<size_t> (r)][static_cast<size_t> (i)];
            g.setColour (level > 0.0f ? base.withMultipliedAlpha (juce::jlimit (0.35f, 1.0f, level + 0.5f * f))
                                      : base.withMultipliedAlpha (0.15f));
            g.fillPath (wedge);
            if (i == playing)
            {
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
        wave.closeSubPath();
        const auto base = ringColour (r, ring.audible).withMultipliedAlpha (ring.audible ? 1.0f : 0.4f);
        g.setColour (base);
        g.strokePath (wave, juce::PathStrokeType (juce::jmax (0.3f * u, 1.0f)));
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
    const auto reach = ringRadius (3, u) + 2.0f * u;
    g.setColour (activeLegacyColours().shellText.withMultipliedAlpha (0.7f));
    g.drawLine (centre.x, centre.y, centre.x + static_cast<float> (std::sin (hand)) * reach,
                centre.y - static_cast<float> (std::cos (hand)) * reach, juce::jmax (0.25f * u, 1.0f));
    paintCentre (g);
}

void TovenCircle::paintCells (juce::Graphics& g)
{
    const auto& legacy = activeLegacyColours();
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    const auto u = unitFor (area);
    const auto d = 2.635f * u;
    const auto s = juce::jmax (0.32f * u, 1.5f);

    for (int r = 0; r < ringCount; ++r)
    {
        const auto& ring = state.rings[static_cast<size_t> (r)];
        const auto n = static_cast<int> (ring.levels.size());
        const auto own = ringColour (r, ring.audible);
        const auto base = own.withMultipliedAlpha (ring.audible ? 1.0f : 0.4f);
        const auto radius = ringRadius (r, u);

        g.setColour (base);
        outlineCircle (g, centre, 2.0f * radius, juce::jmax (0.22f * u, 1.0f));

        for (int i = 0; i < n; ++i)
        {
            const auto p = cellCentre (area, r, i, n);
            if (ring.levels[static_cast<size_t> (i)] <= 0.0f)
            {
                g.setColour (legacy.shellCard);
                fillCircle (g, p, d);
                g.setColour (base);
                outlineCircle (g, p, juce::jmax (d - 0.8f * s, 0.0f), 0.8f * s);
            }
            else
            {
                const auto f = cellFlash[static_cast<size_t> (r)][static_cast<size_t> (i)];
                if (f > 0.0f)
                {
                    g.setColour (base.withMultipliedAlpha (0.35f * f));
                    fillCircle (g, p, juce::jmax (d + 2.8f * s, 0.0f));
                }
                g.setColour (base);
                fillCircle (g, p, d);
            }
        }

        if (n > 0)
        {
            const auto p = cellCentre (area, r, playheadCell (state.currentStep, n), n);
            g.setColour (ring.audible ? legacy.shellText : own);
            outlineCircle (g, p, juce::jmax (d + 1.6f * s, 0.0f), 1.6f * s);
        }
    }
    paintCentre (g);
}

void TovenCircle::paintCentre (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    const auto u = unitFor (area);
    const auto a = centreFlash;
    const auto c = ringColour (4, state.centreAudible);
    const auto l = juce::jmin (0.3f + 0.7f * a, 1.0f);
    const auto glowRadius = 4.2f * u;
    g.setGradientFill (juce::ColourGradient (c.withMultipliedAlpha (0.35f * l), centre,
                                             c.withAlpha (0.0f), { centre.x + glowRadius, centre.y }, true));
    fillCircle (g, centre, 2.0f * glowRadius);
    g.setColour (c.withMultipliedAlpha (l));
    fillCircle (g, centre, 2.0f * (1.4f + 0.5f * a) * u);
}

} // namespace zem::ui
