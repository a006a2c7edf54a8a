/*
 * Exercises StutterGraph through the bars and labels it computes, the pixels it paints and the
 * edits it reports. Settings and division determine the bars: a captured slice followed by repeats
 * that together fill two beats, which the tests check in beats and in pixels. Drags, arrow keys,
 * the wheel and double clicks alter the settings and reach onChange only when a value really
 * changes, whereas setSettings sanitises without reporting. Expected coordinates assume the built
 * size of 420 by 180 unless a test resizes the graph.
 */
#include "cards/StutterGraph.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::containsColour;
namespace stutter = zem::dsp::stutter;

namespace
{
// Collects the settings the graph reports, so a test can check both their content and how many
// reports an edit caused.
struct StutterGraphTest : zem::ui::test::WidgetTest
{
    StutterGraph graph;
    std::vector<stutter::Settings> changes;

    StutterGraphTest()
    {
        graph.onChange = [this] (const stutter::Settings& s) { changes.push_back (s); };
    }

    // Fills in the five fields that these tests vary; the remaining ones keep the defaults of
    // Settings.
    static stutter::Settings shape (float gate, float decay, float pitch, float ramp, std::uint8_t reverse = 0)
    {
        stutter::Settings s;
        s.gate = gate;
        s.decay = decay;
        s.pitch = pitch;
        s.ramp = ramp;
        s.reverse = reverse;
        return s;
    }

    void wheel (float dx, float dy, bool reversed = false)
    {
        // The braces zero the fields that are not set below, so no leftover value can influence
        // the step.
        juce::MouseWheelDetails w {};
        w.deltaX = dx;
        w.deltaY = dy;
        w.isReversed = reversed;
        graph.mouseWheelMove (mouse (graph, { 100.0f, 100.0f }), w);
    }
};
} // namespace

TEST_F (StutterGraphTest, PlotLeavesTheBeatLabelBandAndSpansTwoBeats)
{
    EXPECT_EQ (graph.getWidth(), 420);
    EXPECT_EQ (graph.getHeight(), 180);
    // The margins are 10 at the sides, 28 above and 12 below: 420 - 20 = 400 and 180 - 28 - 12 =
    // 140. Many expected values below are fractions of these two lengths.
    EXPECT_EQ (graph.plotArea(), juce::Rectangle<float> (10.0f, 28.0f, 400.0f, 140.0f));
    EXPECT_FALSE (graph.isOpaque());
    EXPECT_TRUE (graph.getWantsKeyboardFocus());
    // The graph accepts keyboard focus, but clicking it must not take the focus away from another
    // component.
    EXPECT_FALSE (graph.getMouseClickGrabsKeyboardFocus());
}

TEST_F (StutterGraphTest, DefaultShapeDrawsEightEqualFullHeightBarsAQuarterBeatApart)
{
    const auto bars = graph.bars();
    ASSERT_EQ (bars.size(), 8u);
    for (size_t i = 0; i < bars.size(); ++i)
    {
        // 400 px for two beats: 50 px per quarter beat, 1 px in from each side.
        EXPECT_FLOAT_EQ (bars[i].area.getX(), 11.0f + 50.0f * (float) i);
        EXPECT_FLOAT_EQ (bars[i].area.getWidth(), 48.0f);
        EXPECT_FLOAT_EQ (bars[i].area.getHeight(), 140.0f);
        EXPECT_FLOAT_EQ (bars[i].area.getBottom(), 168.0f);
        // The first bar is the captured slice and has its own colour; the repeats follow in the
        // alert accent.
        EXPECT_EQ (bars[i].fill, i == 0 ? colours().shellText : colours().shellAccentAlert);
    }
    const auto image = render (graph);
    // Both probes sit mid-bar, since 10 + 25 = 35 and one 50-pixel step further is 85.
    EXPECT_PIXEL (image, 35, 100, colours().shellText);
    EXPECT_PIXEL (image, 85, 100, colours().shellAccentAlert);
}

TEST_F (StutterGraphTest, GateNarrowsEveryRepeatButTheCapturedSliceDownToAFloor)
{
    graph.setSettings (shape (0.1f, 0.0f, 0.0f, 0.0f));
    auto bars = graph.bars();
    ASSERT_EQ (bars.size(), 8u);
    // The captured slice ignores the gate and keeps its full width of 50 - 2.
    EXPECT_FLOAT_EQ (bars[0].area.getWidth(), 48.0f);
    EXPECT_FLOAT_EQ (bars[1].area.getWidth(), 3.0f); // 50 x 0.1 - 2

    graph.setSize (100, 180); // 10 px per quarter beat: 1 - 2 would be negative
    bars = graph.bars();
    EXPECT_FLOAT_EQ (bars[1].area.getWidth(), 1.5f);
}

TEST_F (StutterGraphTest, SetSettingsSanitisesAndNeverReports)
{
    // Each value is out of range in its own way. NaN needs separate handling because comparisons
    // with it are false, so an ordinary clamp would let it through; it becomes 0.
    graph.setSettings (shape (0.05f, 2.0f, 40.0f, std::nanf ("")));
    EXPECT_FLOAT_EQ (graph.getSettings().gate, 0.1f);
    EXPECT_FLOAT_EQ (graph.getSettings().decay, 1.0f);
    EXPECT_FLOAT_EQ (graph.getSettings().pitch, 12.0f);
    EXPECT_FLOAT_EQ (graph.getSettings().ramp, 0.0f);
    EXPECT_TRUE (changes.empty());
}

TEST_F (StutterGraphTest, FullRampHalvesEachRepeatDownToAThirtySecondBeat)
{
    graph.setDivision (0); // one beat
    graph.setSettings (shape (1.0f, 0.0f, 0.0f, 1.0f));
    const auto bars = graph.bars();
    ASSERT_GE (bars.size(), 6u);
    // Lengths halve from 1 to 1/2, 1/4, 1/8 and 1/16, and each start is the sum of the lengths
    // before it. All are sums of powers of two, so the doubles are exact.
    const double expected[] = { 0.0, 1.0, 1.5, 1.75, 1.875 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ (bars[i].event.time, expected[i]);
    EXPECT_DOUBLE_EQ (bars[5].event.length, 1.0 / 32.0);
    // Bar 5 starts at 1.9375 and lasts 1/32, which leaves room for one more bar of the same
    // length. It must not halve again.
    EXPECT_DOUBLE_EQ (bars.back().event.length, 1.0 / 32.0);

    graph.setDivision (7); // a sixteenth: already at most 1/32 after the first repeat
    const auto fine = graph.bars();
    EXPECT_EQ (fine.size(), 63u); // 1/16 + 62 x 1/32 fill the two beats
    // The cap on events has to admit this densest case, or the bars would stop before the second
    // beat ends.
    EXPECT_LE (fine.size(), (size_t) StutterGraph::maxEvents);
}

TEST_F (StutterGraphTest, DivisionOutsideTheTableDrawsQuarterBeats)
{
    graph.setDivision (42);
    EXPECT_EQ (graph.bars().size(), 8u);
    graph.setDivision (1);
    // Index 1 is half a beat, hence four bars in two beats. This also shows that a valid index
    // still takes effect after an invalid one.
    EXPECT_EQ (graph.bars().size(), 4u);
}

TEST_F (StutterGraphTest, DecayLowersLaterBarsAndPitchTintsThem)
{
    graph.setSettings (shape (1.0f, 1.0f, 0.0f, 0.0f));
    auto bars = graph.bars();
    EXPECT_FLOAT_EQ (bars[0].area.getHeight(), 140.0f);
    // At full decay the first repeat is already down to 15 percent of the plot height, 21 of 140
    // pixels, so it remains visible.
    EXPECT_NEAR (bars[1].area.getHeight(), 140.0f * 0.15f, 1e-3f);

    graph.setSettings (shape (1.0f, 0.0f, -6.0f, 0.0f));
    bars = graph.bars();
    const auto& c = colours();
    // A pitch of -6 counts as a quarter of the tint range, giving a blend of 0.25 x 0.65 + 0.35 =
    // 0.5125 towards the bass accent. Unpitched repeats get no tint at all, as the default test
    // shows.
    EXPECT_EQ (bars[1].fill, c.shellAccentAlert.interpolatedWith (c.shellAccentBass, 0.25f * 0.65f + 0.35f));
    // Pitch grows per repeat up to the shared bound: by repeat 7 the tint is at its end.
    EXPECT_EQ (bars[7].fill, c.shellAccentAlert.interpolatedWith (c.shellAccentBass, 1.0f));
}

TEST_F (StutterGraphTest, PlayheadWrapsAtTwoBeatsAndNegativeRemovesIt)
{
    graph.setPlayhead (2.5);
    // The position is stored as given and wrapped only for drawing, so 2.5 reads back unchanged
    // but appears at beat 0.5.
    EXPECT_DOUBLE_EQ (graph.getPlayhead(), 2.5);
    auto image = render (graph);
    // The 0.5-beat position is x = 10 + 100; the 3-pixel line reaches 4 px above the plot.
    EXPECT_PIXEL (image, 110, 26, colours().shellText);
    graph.setPlayhead (-0.3);
    EXPECT_DOUBLE_EQ (graph.getPlayhead(), -1.0);
    image = render (graph);
    // The strip lies just above the plot's top at 28, where the captured slice, which shares the
    // playhead's colour, cannot be mistaken for it.
    EXPECT_FALSE (containsColour (image, { 108, 25, 5, 2 }, colours().shellText));
}

TEST_F (StutterGraphTest, PitchLabelsReadTheRepeatsPitchAndNeverCrowd)
{
    EXPECT_EQ (StutterGraph::pitchText (1.5f), "+1.5");
    EXPECT_EQ (StutterGraph::pitchText (3.0f), "+3");
    EXPECT_EQ (StutterGraph::pitchText (-2.0f), "-2");
    EXPECT_TRUE (graph.pitchLabels().empty());

    graph.setSettings (shape (1.0f, 0.0f, 1.5f, 0.0f));
    auto labels = graph.pitchLabels();
    ASSERT_GE (labels.size(), 2u);
    // Labels start at the first repeat, as the captured slice has none, and show the accumulated
    // pitch: 1.5, then 3.
    EXPECT_EQ (labels[0].text, "+1.5");
    EXPECT_EQ (labels[1].text, "+3");

    // Sixteenth repeats are 25 px apart: their labels would touch, so some go.
    graph.setDivision (7);
    graph.setSettings (shape (1.0f, 0.0f, -12.0f, 0.0f));
    labels = graph.pitchLabels();
    // Division 7 gives 32 bars in two beats, so 31 repeats could carry a label. Fewer than that
    // proves some were dropped.
    EXPECT_LT (labels.size(), 31u);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_GE (labels[i].area.getX(), 2.0f);
        EXPECT_LE (labels[i].area.getRight(), 418.0f);
        // Comparing with all earlier labels, not just the previous one, catches overlaps between
        // distant entries too. Widening one side by 3 pixels demands a gap of at least that size.
        for (size_t k = 0; k < i; ++k)
            EXPECT_FALSE (labels[i].area.expanded (3.0f, 0.0f).intersects (labels[k].area));
    }
}

TEST_F (StutterGraphTest, DragEditsDecayDownwardsAndRampRightwards)
{
    graph.setSettings (shape (0.5f, 0.3f, 2.0f, 0.0f));
    graph.mouseDown (mouse (graph, { 100.0f, 50.0f }, left()));
    EXPECT_TRUE (graph.isDragging());
    graph.mouseDrag (mouse (graph, { 100.0f, 120.0f }, left(), { 100.0f, 50.0f }, true)); // half of 140
    ASSERT_EQ (changes.size(), 1u);
    // Moving down 70 of 140 pixels adds 0.5 to the starting decay of 0.3. Gate and pitch are not
    // part of the drag and must survive it.
    EXPECT_FLOAT_EQ (changes.back().decay, 0.8f);
    EXPECT_FLOAT_EQ (changes.back().gate, 0.5f);
    EXPECT_FLOAT_EQ (changes.back().pitch, 2.0f);

    graph.mouseDrag (mouse (graph, { 200.0f, 900.0f }, left(), { 100.0f, 50.0f }, true));
    // The pointer is far below the graph, so the decay stops at 1 while the ramp still follows the
    // horizontal distance.
    EXPECT_FLOAT_EQ (graph.getSettings().decay, 1.0f);
    EXPECT_FLOAT_EQ (graph.getSettings().ramp, 0.25f); // 100 px of 400
    graph.mouseUp (mouse (graph, { 200.0f, 900.0f }, left()));
    EXPECT_FALSE (graph.isDragging());
}

TEST_F (StutterGraphTest, ArrowKeysStepRampAndDecayAndAreAlwaysHandled)
{
    // Decay is already 0, so nothing changes and nothing is reported, but the key still counts as
    // handled and does not travel on to a parent.
    EXPECT_TRUE (graph.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_TRUE (changes.empty());

    EXPECT_TRUE (graph.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_FLOAT_EQ (graph.getSettings().decay, 0.05f);
    // The flag selects the large step of 0.2 in place of 0.05.
    EXPECT_TRUE (graph.keyPressed (key (juce::KeyPress::rightKey, true)));
    EXPECT_FLOAT_EQ (graph.getSettings().ramp, 0.2f);
    EXPECT_TRUE (graph.keyPressed (key (juce::KeyPress::leftKey)));
    EXPECT_FLOAT_EQ (graph.getSettings().ramp, 0.15f);
    EXPECT_EQ (changes.size(), 3u);
    EXPECT_FALSE (graph.keyPressed (key ('a')));
    EXPECT_FALSE (graph.keyPressed (key (juce::KeyPress::returnKey)));
}

TEST_F (StutterGraphTest, WheelStepsTheGateWhateverTheDeltaSize)
{
    // Only the direction counts: a delta of -0.01 moves the gate by the same 0.05 as one of -3.
    wheel (0.0f, -0.01f);
    EXPECT_FLOAT_EQ (graph.getSettings().gate, 0.95f);
    wheel (-3.0f, 0.0f); // horizontal only
    EXPECT_FLOAT_EQ (graph.getSettings().gate, 0.9f);
    wheel (0.0f, -1.0f, true); // reversed wheel: up
    EXPECT_FLOAT_EQ (graph.getSettings().gate, 0.95f);
    // With no movement on either axis there is no direction to follow, so the count stays at
    // three.
    wheel (0.0f, 0.0f);
    EXPECT_EQ (changes.size(), 3u);
    wheel (0.0f, 1.0f);
    wheel (0.0f, 1.0f); // already at 1
    EXPECT_FLOAT_EQ (graph.getSettings().gate, 1.0f);
    EXPECT_EQ (changes.size(), 4u);
}

TEST_F (StutterGraphTest, DoubleClickRestoresFullGateAndNoRampKeepingDecay)
{
    graph.setSettings (shape (0.4f, 0.6f, 1.0f, 0.7f, 2));
    graph.mouseDoubleClick (mouse (graph, { 50.0f, 50.0f }, left(), {}, false, 2));
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_FLOAT_EQ (changes[0].gate, 1.0f);
    EXPECT_FLOAT_EQ (changes[0].ramp, 0.0f);
    EXPECT_FLOAT_EQ (changes[0].decay, 0.6f);
    EXPECT_EQ (changes[0].reverse, 2);
    // The values are already restored, so a second double click must stay silent.
    graph.mouseDoubleClick (mouse (graph, { 50.0f, 50.0f }, left(), {}, false, 2));
    EXPECT_EQ (changes.size(), 1u);
}

TEST_F (StutterGraphTest, TooSmallGraphShowsOnlyBackgroundAndBorder)
{
    // Each size misses one of the limits, 40 wide and 60 high, by a single pixel while the other
    // dimension is ample.
    for (const auto size : { juce::Point<int> (39, 180), juce::Point<int> (420, 59) })
    {
        graph.setSize (size.x, size.y);
        const auto image = render (graph);
        EXPECT_FALSE (containsColour (image, image.getBounds(), colours().shellText, 0)) << size.toString();
        EXPECT_FALSE (containsColour (image, image.getBounds(), colours().shellAccentAlert, 0)) << size.toString();
    }
    graph.setSize (40, 60); // a 20 x 20 plot: the bars appear
    const auto image = render (graph);
    int drawn = 0;
    // The scanned area stays clear of the border, so pixels that differ from the background must
    // come from the plot's content. Needing more than 50 of them rules out a few stray edge
    // pixels.
    for (int y = 20; y < 40; ++y)
        for (int x = 12; x < 28; ++x)
            drawn += image.getPixelAt (x, y) != colours().shellElevated ? 1 : 0;
    EXPECT_GT (drawn, 50);
}

TEST_F (StutterGraphTest, HoverShowsTheReadout)
{
    // Percentages are rounded, so a ramp of 0.125 reads 13%. The separator is not ASCII, hence
    // fromUTF8.
    EXPECT_EQ (StutterGraph::readoutText (shape (0.55f, 0.3f, 0.0f, 0.125f)),
               juce::String::fromUTF8 ("Gate 55% \xc2\xb7 Decay 30% \xc2\xb7 Ramp 13%"));
    graph.mouseEnter (mouse (graph, { 10.0f, 10.0f }));
    EXPECT_TRUE (graph.isHovered());
    // The readout chip sits 10 px inside the right edge, its top at 8.
    EXPECT_PIXEL (render (graph), 408, 9, colours().shellText);
    graph.mouseExit (mouse (graph, { 10.0f, 10.0f }));
    EXPECT_FALSE (graph.isHovered());
}

TEST_F (StutterGraphTest, Pictures)
{
    LegacyColourSet::makeActive (LegacyColourSet::defaults());
    savePicture (render (graph), "stutter_graph_default");

    graph.setSettings (shape (0.6f, 0.35f, 2.5f, 0.45f, 1));
    graph.setDivision (3);
    graph.setPlayhead (0.8);
    graph.mouseEnter (mouse (graph, { 10.0f, 10.0f }));
    savePicture (render (graph), "stutter_graph_shaped");

    // Hover, settings, division and playhead persist between pictures, so each one from the
    // previous picture is replaced or switched off here.
    graph.mouseExit (mouse (graph, { 10.0f, 10.0f }));
    graph.setSettings (shape (0.3f, 0.1f, -3.0f, 0.0f, 2));
    graph.setDivision (5);
    graph.setPlayhead (-1.0);
    savePicture (render (graph), "stutter_graph_reverse_down");
}
