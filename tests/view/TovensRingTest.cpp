// The ring picture: cell geometry, playhead, flashes and their decay, the
// per-step level rule and the model-to-state step, checked on painted pixels.
#include "view/TovensRing.h"

#include "RingViewTestSupport.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "view/DrumUiHost.h"

#include <gtest/gtest.h>

#include "engine/RingPatternMath.h"
#include "ui/Profiling.h"

#include <cmath>
#include <set>
#include <string>

using zem::tovens::RingModel;
using zem::tovens::TovensRing;
using zem::tovens::ringStepLevels;
using zem::ui::TovenCircle;

namespace
{
constexpr int side = 430; // unit 4.7 px: cells of 12.4 px

struct RingFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TovenCircle circle;

    RingFixture() { circle.setSize (side, side); }

    static TovenCircle::State stateWith (int ring, std::vector<float> levels, int step = 0)
    {
        TovenCircle::State s;
        s.style = 0;
        s.currentStep = step;
        s.rings[static_cast<size_t> (ring)].levels = std::move (levels);
        return s;
    }

    juce::Point<float> cellPixel (int ring, int cell, int cells) const
    {
        return TovenCircle::cellCentre (circle.getLocalBounds().toFloat(), ring, cell, cells);
    }

    /** A pixel off the guide circle, halfway between cells `cell` and `cell + 1`. */
    juce::Point<float> gapPixel (int ring, int cell, int cells) const
    {
        const auto area = circle.getLocalBounds().toFloat();
        const auto angle = (cell + 0.5) * juce::MathConstants<double>::twoPi / cells;
        const auto radius = TovenCircle::ringRadius (ring, TovenCircle::unitFor (area)) + 4.0f;
        return juce::Point<double> (area.getCentreX() + std::sin (angle) * radius,
                                    area.getCentreY() - std::cos (angle) * radius).toFloat();
    }
};

/** The pixel whose square holds the point. */
juce::Colour at (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt (static_cast<int> (std::floor (p.x)), static_cast<int> (std::floor (p.y)));
}
} // namespace

TEST_F (RingFixture, CellsSitClockwiseFromTwelveWithOneFilledCirclePerStep)
{
    // The four sizes of the audio side's cell numbering, one per ring, plus the two extremes.
    struct Case { int ring, cells; };
    for (const auto c : { Case { 0, 8 }, Case { 1, 12 }, Case { 2, 16 }, Case { 3, 24 }, Case { 0, 2 }, Case { 3, 32 } })
    {
        SCOPED_TRACE (testing::Message() << "ring " << c.ring << " of " << c.cells);
        circle.setState (stateWith (c.ring, std::vector<float> (static_cast<size_t> (c.cells), 1.0f), -100000));
        const auto image = paintToImage (circle);
        const auto series = TovenCircle::ringColour (c.ring, true);
        for (int i = 0; i < c.cells; ++i)
        {
            EXPECT_TRUE (near (at (image, cellPixel (c.ring, i, c.cells)), series, 4)) << "cell " << i;
            EXPECT_EQ (at (image, gapPixel (c.ring, i, c.cells)).getAlpha(), 0) << "gap after cell " << i;
        }
    }
    const auto area = juce::Rectangle<float> (0, 0, side, side);
    const auto u = side * 0.47f / 43.0f;
    EXPECT_NEAR (TovenCircle::cellCentre (area, 0, 0, 2).x, side / 2.0f, 1e-3f);        // twelve o'clock
    EXPECT_NEAR (TovenCircle::cellCentre (area, 0, 0, 2).y, side / 2.0f - 12.5f * u, 1e-3f);
    EXPECT_NEAR (TovenCircle::cellCentre (area, 0, 1, 2).y, side / 2.0f + 12.5f * u, 1e-3f); // six o'clock
    EXPECT_NEAR (TovenCircle::cellCentre (area, 3, 6, 24).x, side / 2.0f + 39.5f * u, 1e-3f); // three o'clock
}

TEST_F (RingFixture, LevelListsAreCutToThirtyTwoAndAnEmptyOneIsOneRestCell)
{
    circle.setState (stateWith (2, std::vector<float> (40, 0.5f)));
    EXPECT_EQ (circle.getState().rings[2].levels.size(), 32u);
    circle.setState (stateWith (1, {}));
    ASSERT_EQ (circle.getState().rings[1].levels.size(), 1u);
    EXPECT_EQ (circle.getState().rings[1].levels[0], 0.0f);
    circle.setState (stateWith (1, { 0.0f, 0.7f, 0.0f }));
    EXPECT_EQ (circle.getState().rings[1].levels.size(), 3u);

    // The one rest cell: card colour inside, at twelve o'clock.
    circle.setState (stateWith (1, {}, 5));
    const auto image = paintToImage (circle);
    EXPECT_TRUE (near (at (image, cellPixel (1, 0, 1)), zem::ui::activeLegacyColours().shellCard));
}

TEST_F (RingFixture, PlayheadReducesAnyStepIntoTheRing)
{
    struct Case { int step, cells, cell; };
    for (const auto c : { Case { -1, 12, 11 }, Case { 37, 12, 1 }, Case { 0, 12, 0 }, Case { -25, 12, 11 }, Case { 24, 24, 0 } })
        EXPECT_EQ (TovenCircle::playheadCell (c.step, c.cells), c.cell) << c.step << " of " << c.cells;

    // Drawn in the text colour just outside the playing cell, not around the others.
    circle.setState (stateWith (1, std::vector<float> (12, 0.0f), -1));
    const auto image = paintToImage (circle);
    const auto ring = [&] (int cell) { return cellPixel (1, cell, 12) + juce::Point<float> (0, -7.4f); };
    EXPECT_TRUE (near (at (image, ring (11)), zem::ui::activeLegacyColours().shellText, 40))
        << at (image, ring (11)).toDisplayString (true) << " " << zem::ui::activeLegacyColours().shellText.toDisplayString (true);
    EXPECT_EQ (at (image, ring (10)).getAlpha(), 0);
}

TEST_F (RingFixture, FlashesSetOnlyValidCellsAndRepaintOnlyWhatTheyChange)
{
    circle.setState (stateWith (2, std::vector<float> (32, 1.0f)));
    auto& probe = installRepaintProbe (circle);
    circle.flashStep (-1, 99);
    EXPECT_EQ (circle.getCentreFlash(), 1.0f);
    circle.flashStep (2, 31);
    EXPECT_EQ (circle.getCellFlash (2, 31), 1.0f);
    ASSERT_EQ (probe.areas.size(), 2u);
    EXPECT_EQ (probe.areas[0], circle.centreArea());
    EXPECT_EQ (probe.areas[1], circle.cellArea (2, 31, 32));

    // Nothing that shows changes: no repaint. A flash held at 1, a cell
    // that is not drawn or a rest cell (whose flash is never drawn), pairs out of range.
    probe.clear();
    circle.flashStep (2, 31);
    circle.flashStep (-1, 0);
    circle.flashStep (1, 20); // ring 1 draws 8 cells
    circle.flashStep (1, 3);  // a rest
    circle.flashStep (2, 32);
    circle.flashStep (4, 0);
    circle.flashStep (0, -1);
    EXPECT_EQ (probe.count(), 0);
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ (circle.getCellFlash (r, s), ((r == 2 && s == 31) || (r == 1 && (s == 20 || s == 3))) ? 1.0f : 0.0f);

    // Another style draws every flash its own way: the whole circle.
    TovenCircle other;
    other.setSize (side, side);
    auto& whole = installRepaintProbe (other);
    other.flashStep (0, 1);
    EXPECT_EQ (whole.whole, 1);
}

TEST_F (RingFixture, FlashesDecayByTheirTimeConstantsAndNotForNonPositiveTime)
{
    circle.flashStep (-1, 0);
    circle.flashStep (0, 3);
    auto& probe = installRepaintProbe (circle);
    circle.decay (0.0);
    circle.decay (-0.5);
    EXPECT_EQ (probe.count(), 0);
    EXPECT_EQ (circle.getCellFlash (0, 3), 1.0f);
    EXPECT_EQ (circle.getCentreFlash(), 1.0f);

    circle.decay (0.11);
    EXPECT_EQ (probe.count(), 1);
    EXPECT_NEAR (circle.getCellFlash (0, 3), std::exp (-1.0), 1e-6);
    EXPECT_NEAR (circle.getCentreFlash(), std::exp (-0.11 / 0.085), 1e-6);

    // 60 Hz ticks: under 1 % after about half a second (cells) and 0.39 s (centre).
    TovenCircle fresh;
    fresh.flashStep (-1, 0);
    fresh.flashStep (1, 0);
    int cellTicks = 0, centreTicks = 0;
    for (int tick = 1; tick <= 60; ++tick)
    {
        fresh.decay (1.0 / 60.0);
        if (cellTicks == 0 && fresh.getCellFlash (1, 0) < 0.01f) cellTicks = tick;
        if (centreTicks == 0 && fresh.getCentreFlash() < 0.01f) centreTicks = tick;
    }
    EXPECT_EQ (cellTicks, 31);   // 0.517 s
    EXPECT_EQ (centreTicks, 24); // 0.4 s
}

TEST_F (RingFixture, AtRestTheRingViewDoesNotRepaint)
{
    // The view hands over the state and lets the flashes decay on every tick:
    // only a changed picture repaints, a step only the playheads' old and new
    // cells, and a flash stops repainting once its halo can no longer be seen.
    auto& probe = installRepaintProbe (circle);
    const auto s = stateWith (1, { 1.0f, 0.0f, 0.5f }, 2);
    circle.setState (s);
    EXPECT_EQ (probe.whole, 1);
    circle.setState (s);
    circle.decay (1.0 / 60.0);
    EXPECT_EQ (probe.count(), 1);
    probe.clear();
    circle.setState (stateWith (1, { 1.0f, 0.0f, 0.5f }, 3)); // ring 1 from cell 2 to 0, the three rings of 8 from 2 to 3
    EXPECT_EQ (probe.whole, 0);
    EXPECT_EQ (probe.areas, (std::vector<juce::Rectangle<int>> { circle.cellArea (0, 2, 8), circle.cellArea (0, 3, 8),
                                                                  circle.cellArea (1, 2, 3), circle.cellArea (1, 0, 3),
                                                                  circle.cellArea (2, 2, 8), circle.cellArea (2, 3, 8),
                                                                  circle.cellArea (3, 2, 8), circle.cellArea (3, 3, 8) }));

    probe.clear();
    circle.flashStep (1, 0);
    EXPECT_EQ (probe.count(), 1);
    // The halo's alpha falls a level every few ticks: the last tick that repaints.
    int lastRepaint = 0;
    for (int tick = 1; tick <= 600; ++tick)
    {
        const int before = probe.count();
        circle.decay (1.0 / 60.0);
        if (probe.count() != before)
            lastRepaint = tick;
    }
    // Gone from sight (the halo's alpha rounds to 0) after about 0.58 s of 60 Hz ticks, and quiet from then on.
    EXPECT_GT (lastRepaint, 30);
    EXPECT_LT (lastRepaint, 45);
    TovenCircle unflashed;
    unflashed.setSize (side, side);
    unflashed.setState (stateWith (1, { 1.0f, 0.0f, 0.5f }, 3));
    EXPECT_EQ (differingPixels (paintToImage (circle), paintToImage (unflashed)), 0);
}

namespace
{
/** Playing frames on a circle: the playheads step, hits flash cells and the
    centre, and every frame decays them. `afterEach` sees every frame. */
template <typename Check>
void playFrames (TovenCircle& c, TovenCircle::State state, Check&& afterEach)
{
    for (int frame = 0; frame < 96; ++frame)
    {
        if (frame % 8 == 0)
        {
            state.currentStep = frame / 8;
            c.setState (state);
            c.flashStep (frame % 16 == 0 ? -1 : 3, state.currentStep % 32);
            c.flashStep (0, state.currentStep % 32);
            c.flashStep (2, state.currentStep % 16);
        }
        c.decay (1.0 / 60.0);
        afterEach (frame);
    }
}

/** Rings of every kind: rests and hits, a silent ring, 32 cells outside, and
    (crowded) 32 cells on the innermost ring, whose cells overlap. */
std::vector<TovenCircle::State> playingStates()
{
    TovenCircle::State s;
    s.style = 0;
    s.rings[0].levels = { 1.0f, 0.0f, 0.6f, 0.0f };
    s.rings[1].levels = std::vector<float> (12, 0.0f);
    s.rings[1].levels[3] = 0.8f;
    s.rings[2].levels = std::vector<float> (16, 0.7f);
    s.rings[2].audible = false;
    s.rings[3].levels = std::vector<float> (32, 0.0f);
    for (int i = 0; i < 32; i += 3)
        s.rings[3].levels[static_cast<size_t> (i)] = 1.0f;
    auto crowded = s;
    crowded.rings[0].levels = std::vector<float> (32, 1.0f);
    return { s, crowded };
}
} // namespace

TEST_F (RingFixture, RepaintingWhatChangedShowsWhatAWholePaintShows)
{
    // After each frame only the repainted areas are painted over the last
    // picture, as a window does. JUCE clamps the edges of a path that runs
    // past the right end of the clip's bounds into its last column, so a
    // guide circle crossing a repainted area's right edge is a level off
    // there (in premultiplied channels); a part not repainted would be off by
    // tens of levels.
    for (const auto& start : playingStates())
    {
        TovenCircle c;
        c.setSize (side, side);
        c.setState (start);
        auto picture = paintToImage (c);
        auto& probe = installRepaintProbe (c);
        playFrames (c, start, [&] (int frame) {
            repaintRecorded (c, picture, probe);
            ASSERT_LE (largestDifference (picture, paintToImage (c)), 2) << "frame " << frame;
        });
    }
}

TEST_F (RingFixture, AWholePaintIsTheSameWhateverIsWaitingToRepaint)
{
    // The cells waiting to repaint split the picture into bands; a whole
    // paint through the bands is the one pass's (nothing waiting), to the bit.
    for (const auto& start : playingStates())
    {
        TovenCircle c;
        c.setSize (side, side);
        c.setState (start);
        playFrames (c, start, [&] (int frame) {
            if (frame % 8 != 0 && frame % 8 != 5)
                return;
            const auto throughBands = paintToImage (c);
            EXPECT_EQ (differingPixels (throughBands, paintToImage (c)), 0) << "frame " << frame;
        });
    }
}

TEST_F (RingFixture, AFlashedHitDrawsAHaloThatFadesWithTheFlash)
{
    circle.setState (stateWith (3, std::vector<float> (24, 1.0f), 12));
    const auto halo = cellPixel (3, 0, 24) + juce::Point<float> (0.5f, -7.2f); // outside the cell, inside the halo
    EXPECT_EQ (at (paintToImage (circle), halo).getAlpha(), 0);
    circle.flashStep (3, 0);
    EXPECT_NEAR (at (paintToImage (circle), halo).getAlpha(), 0.35 * 255, 6);
    circle.decay (0.11);
    EXPECT_NEAR (at (paintToImage (circle), halo).getAlpha(), 0.35 * std::exp (-1.0) * 255, 6);
}

TEST_F (RingFixture, SilentRingsAreGreyAtFortyPercentWithAFullGreyPlayhead)
{
    auto s = stateWith (2, std::vector<float> (16, 1.0f), 8);
    s.rings[2].audible = false;
    circle.setState (s);
    const auto image = paintToImage (circle);
    const auto cell = at (image, cellPixel (2, 4, 16) + juce::Point<float> (3, 0)); // inside the cell, off the guide circle
    const auto grey = TovenCircle::ringColour (2, true).withSaturation (0.0f);
    EXPECT_NEAR (cell.getAlpha(), 0.4 * 255, 3);
    EXPECT_TRUE (near (cell.withAlpha (1.0f), grey, 3));
    const auto playhead = at (image, cellPixel (2, 8, 16) + juce::Point<float> (0, -7.4f));
    EXPECT_GT (playhead.getAlpha(), 200);
    EXPECT_EQ (playhead.getRed(), playhead.getGreen());
    EXPECT_EQ (playhead.getGreen(), playhead.getBlue());
}

TEST_F (RingFixture, NothingIsDrawnAtSevenPixelsOrLess)
{
    circle.setSize (7, 100);
    const auto image = paintToImage (circle);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    circle.setSize (8, 8);
    EXPECT_GT (paintToImage (circle).getPixelAt (4, 4).getAlpha(), 0);
}

TEST (TovenCircleWave, TheWaveOfEachRingFollowsItsLfoOverTheRingsSteps)
{
    // Style 2: t of the way round a ring of n cells is t x n steps, i.e. t x n / 16 bars of the wave.
    const float u = 5.0f;
    struct Case { int ring, cells; zem::tovens::RingLfo lfo; };
    for (const auto c : { Case { 0, 8, {} }, Case { 1, 12, { 3, 1, 12, 90 } }, Case { 2, 16, { 2, 2, 16, 0 } }, Case { 3, 24, { 5, 3, 24, 45 } } })
        for (const double t : { 0.0, 0.1, 0.25, 0.6, 0.9 })
        {
            const auto bars = t * c.cells / 16.0;
            const auto expected = TovenCircle::ringRadius (c.ring, u) + 1.2f * u * zem::tovens::RingPatternMath::lfoValue (c.lfo, bars);
            EXPECT_NEAR (TovenCircle::waveRadius (c.ring, c.lfo, c.cells, t, u), expected, 1e-3f) << c.cells << " at " << t;
        }

    TovenCircle::State s; // four waves of 16 steps: one cycle is 4 beats
    s.beatPosition = 2.0;
    EXPECT_DOUBLE_EQ (TovenCircle::handFraction (s), 0.5);
    s.lfos[3].length = 24; // lcm 48 steps = 12 beats
    s.beatPosition = 15.0;
    EXPECT_DOUBLE_EQ (TovenCircle::handFraction (s), 0.25);
}

TEST (TovenCircleZones, PaintStateAndDecayOpenTheirNamedZones)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TovenCircle circle;
    circle.setSize (100, 100);
    circle.setState ({});
    circle.decay (0.01);
    (void) paintToImage (circle);
    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* n = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (n);
    for (const char* zone : { "TovenCircle::paint", "TovenCircle::setState", "TovenCircle::decay" })
        EXPECT_EQ (names.count (zone), 1u) << zone;
}

TEST (RingStepLevels, HitsAreWeightedByTheirDivisorOfTheRing)
{
    RingModel model;
    model.rings[2].n = 16;
    model.rings[2].k = 4;
    auto levels = ringStepLevels (model, 2);
    ASSERT_EQ (levels.size(), 16u);
    const float expected[16] { 1.0f, 0, 0, 0, 0.69f, 0, 0, 0, 0.845f, 0, 0, 0, 0.69f, 0, 0, 0 };
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (levels[static_cast<size_t> (i)], expected[i], 1e-5f) << "step " << i;

    model.accentOn = false;
    levels = ringStepLevels (model, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (levels[static_cast<size_t> (i)], i % 4 == 0 ? 0.82f : 0.0f);

    // Every hit prime to n: no accent spread, full level.
    model.accentOn = true;
    model.rings[1].n = 7;
    model.rings[1].k = 3;
    model.rings[1].rotate = 1;
    levels = ringStepLevels (model, 1);
    ASSERT_EQ (levels.size(), 7u);
    const float prime[7] { 0, 1, 0, 1, 0, 1, 0 };
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (levels[static_cast<size_t> (i)], prime[i]);
}

TEST (TovensRing, UpdateFromModelShowsTheModelsRingsStepAndAudibility)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TovensRing ring;
    EXPECT_EQ (ring.getState().style, 1);
    EXPECT_EQ (ring.getState().rings[0].levels.size(), 8u);

    RingModel model;
    model.rings[3].n = 24;
    model.rings[3].k = 7;
    model.rings[0].mute = true;
    model.rings[2].solo = true;
    model.setConfigName ("mine");
    auto before = ring.getState();
    before.beatPosition = 3.5;
    before.caption = "kept";
    ring.setState (before);

    ring.updateFromModel (model, 37);
    const auto& s = ring.getState();
    EXPECT_EQ (s.style, 0);
    EXPECT_EQ (s.currentStep, 37);
    EXPECT_EQ (s.rings[3].levels, ringStepLevels (model, 3));
    EXPECT_EQ (s.rings[3].levels.size(), 24u);
    EXPECT_FALSE (s.rings[0].audible); // muted
    EXPECT_FALSE (s.rings[1].audible); // another ring soloed
    EXPECT_TRUE (s.rings[2].audible);
    EXPECT_FALSE (s.centreAudible);
    EXPECT_EQ (s.beatPosition, 3.5);
    EXPECT_EQ (s.caption, "kept");
    EXPECT_EQ (ring.model, model);
}

TEST (TovensRingPicture, DefaultModelAndAWiderRhythm)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
    TovensRing ring;
    ring.setSize (360, 360);
    RingModel model;
    const int steps[4] { 8, 12, 16, 24 };
    const int hits[4] { 3, 5, 4, 7 };
    for (int r = 0; r < 4; ++r)
    {
        model.rings[static_cast<size_t> (r)].n = steps[r];
        model.rings[static_cast<size_t> (r)].k = hits[r];
    }
    model.rings[1].mute = true;
    ring.updateFromModel (model, 5);
    ring.flashStep (3, 0);
    ring.flashStep (2, 4);
    ring.flashStep (-1, 0);
    ring.decay (0.03);

    juce::Image board (juce::Image::ARGB, 740, 740, true);
    {
        juce::Graphics g (board);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        ring.paint (g);
        g.setOrigin (380, 0);
        TovensRing plain;
        plain.setSize (360, 360);
        plain.updateFromModel (RingModel {}, 0);
        plain.paint (g);

        // Styles 1 (the state before the first update) and 2.
        TovenCircle wedges;
        wedges.setSize (360, 360);
        auto s = ring.getState();
        s.style = 1;
        wedges.setState (s);
        g.setOrigin (-380, 380);
        wedges.paint (g);
        s.style = 2;
        s.beatPosition = 1.0;
        wedges.setState (s);
        g.setOrigin (380, 0);
        wedges.paint (g);
    }
    EXPECT_TRUE (writePng (board, "ring_view.png"));
}
