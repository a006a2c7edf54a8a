/*
 * Drives a SampleInspector with synthetic mouse and wheel events and checks the region, fades,
 * gain, direction and zoom that result. Most tests use the fixture: show() installs a wave and its
 * parameters, press, dragTo and releaseAt play a gesture, and onChange collects the reported
 * Params in changes. Edits through the handles add to that list, while setters and zooming must
 * leave it alone. Handle positions come from handleLayout(), which follows the region, zoom and
 * direction, so a position read before such a change may no longer hit its handle.
 */
#include "library/SampleInspector.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using zem::ui::SampleInspector;
using Params = SampleInspector::Params;

namespace
{

// A sine of about 126 frames a period whose level falls from 0.8 to about 0.11 at the end. Its
// length and rate set the scale for pixels and milliseconds: at 48 kHz, 1 ms is 48 frames.
std::shared_ptr<zem::ui::SampleWave> sineWave (int frames, double rate = 48000.0)
{
    std::vector<float> mono ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        mono[(size_t) i] = 0.8f * (float) std::sin (i * 0.05) * (float) std::exp (-i / (double) frames * 2.0);
    return zem::ui::SampleWave::fromMono (mono.data(), frames, rate);
}

// Params stores the gain before the fades. This helper takes the fades first and gives everything
// after the end a default, so a test names only what it needs.
Params region (int start, int end, double attack = 0.0, double release = 0.0, float gain = 0.0f, bool reverse = false,
               int playMode = 0)
{
    return { start, end, gain, attack, release, reverse, playMode };
}

/** A 600 x 260 inspector: wave area x 2..598, y 54..258; gain scale from y 76 (+6 dB) to 234 (-24 dB). */
class SampleInspectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        inspector.setSize (600, 260);
        inspector.onChange = [this] (const Params& p) { changes.push_back (p); };
    }

    void show (int frames, const Params& p)
    {
        // The wave goes first because it sets the range that a region is clamped to; in the other
        // order the region could be cut to the previous or an empty range.
        inspector.setWave (sineWave (frames));
        inspector.setParams (p);
    }

    void press (juce::Point<float> at)
    {
        // Kept because dragTo and releaseAt pass it on as the press point, so both need a press
        // before them.
        pressedAt = at;
        inspector.mouseDown (zem::test::mouseAt (inspector, at));
    }
    void dragTo (juce::Point<float> at) { inspector.mouseDrag (zem::test::mouseAt (inspector, at, {}, 1, pressedAt)); }
    void releaseAt (juce::Point<float> at) { inspector.mouseUp (zem::test::mouseAt (inspector, at, {}, 1, pressedAt)); }
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        dragTo (to);
        releaseAt (to);
    }
    void doubleClick (juce::Point<float> at)
    {
        // Only the double-click itself is sent; the presses and releases that a real mouse
        // delivers with it are left out.
        inspector.mouseDoubleClick (zem::test::mouseAt (inspector, at, {}, 2));
    }

    // Members are built in this order and destroyed in reverse, so JUCE's GUI is up before the
    // inspector exists and outlives it.
    juce::ScopedJuceInitialiser_GUI gui;
    SampleInspector inspector;
    std::vector<Params> changes;
    juce::Point<float> pressedAt;
};

} // namespace

TEST (SampleInspectorParams, ClampsToTheRangeAndTheRegionLength)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SampleInspector inspector;
    inspector.setWave (sineWave (48000)); // 1 s at 48 kHz
    struct Case
    {
        const char* what;
        Params in, out;
    };
    // An end that is not past the start means the end of the range, and a start is held one frame
    // short of it, so 48000 becomes 47999. The fades share the region and the attack is served
    // first: after 300 of 1000 ms, a release of 5000 gets 700. An infinite release counts as 0,
    // not as a very long one.
    const Case cases[] = {
        { "default covers the whole range", region (0, 0), region (0, 48000) },
        { "start past end takes the range end", region (500, 100), region (500, 48000) },
        { "negative start", region (-20, 100), region (0, 100) },
        { "start at the range end", region (48000, 48000), region (47999, 48000) },
        { "end past the range", region (10, 90000), region (10, 48000) },
        { "gain limits", region (0, 100, 0, 0, 12.0f), region (0, 100, 0, 0, 6.0f) },
        { "gain floor", region (0, 100, 0, 0, -40.0f), region (0, 100, 0, 0, -24.0f) },
        { "attack of 3000 ms on 1 s", region (0, 48000, 3000.0, 500.0), region (0, 48000, 1000.0, 0.0) },
        { "release within what the attack leaves", region (0, 48000, 300.0, 5000.0), region (0, 48000, 300.0, 700.0) },
        { "negative fades", region (0, 48000, -5.0, -1.0), region (0, 48000) },
        { "non-finite values", region (0, 48000, std::nan (""), INFINITY, NAN), region (0, 48000, 0.0, 0.0, 0.0f) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (inspector.clampParams (c.in), c.out) << c.what;

    // An empty range leaves no room for anything: both ends collapse to 100, and the 10 ms attack
    // becomes 0 with the region's length.
    inspector.setSampleRange (100, 100);
    EXPECT_EQ (inspector.clampParams (region (5, 9000, 10.0)), region (100, 100)) << "empty range";
}

TEST_F (SampleInspectorTest, SettersNeverCallBack)
{
    show (48000, region (1000, 9000, 10.0, 20.0, -3.0f, true, 1));
    inspector.setParams (inspector.getParams());
    inspector.setSampleRange (0, 48000);
    inspector.setWave (inspector.getWave());
    inspector.setCaption ("Kick");
    inspector.setPlayPosition (1200.0);
    // The callback was attached before show(), so calls from its setters would be caught too.
    // Silence here lets a host answer onChange with setParams without starting a loop.
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (inspector.getParams(), region (1000, 9000, 10.0, 20.0, -3.0f, true, 1));
}

TEST_F (SampleInspectorTest, WaveAndRangeResetTheZoomOnlyWhenTheyChange)
{
    show (48000, region (0, 48000));
    inspector.setZoomView (1000, 5000);
    inspector.setSampleRange (0, 48000); // unchanged
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (1000, 5000));
    // Handing back the same wave counts as no change, so a host can refresh the inspector without
    // losing the user's zoom.
    inspector.setWave (inspector.getWave()); // same summary
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (1000, 5000));

    // The end is cut to the wave's 48000 frames. As the range really changes, the view resets to
    // it and the region's start is pushed from 0 up to 2000.
    inspector.setSampleRange (2000, 90000);
    EXPECT_EQ (inspector.getRangeStart(), 2000);
    EXPECT_EQ (inspector.getRangeEnd(), 48000);
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (2000, 48000));
    EXPECT_EQ (inspector.getParams().start, 2000);

    // The new wave also replaces the narrowed range, so the view starts at 0 again and the
    // region's end is cut to 24000.
    inspector.setWave (sineWave (24000)); // a new summary: the whole new wave
    EXPECT_EQ (inspector.getRangeEnd(), 24000);
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (0, 24000));
    EXPECT_EQ (inspector.getParams().end, 24000);

    inspector.setWave (nullptr);
    EXPECT_EQ (inspector.getRangeEnd(), 0);
    EXPECT_EQ (inspector.hitTest (juce::Point<float> (300.0f, 150.0f)), 0);
}

TEST_F (SampleInspectorTest, EnvelopeFollowsTheFadesAndTheDirection)
{
    show (48000, region (0, 48000, 100.0, 200.0)); // 4800 and 9600 frames
    // The fades are linear: 2400 of 4800 attack frames give 0.5, and so do 4800 of 9600 release
    // frames. The end is exclusive, so frame 48000 itself gives 0, as does a frame before the
    // start.
    EXPECT_FLOAT_EQ (inspector.envelopeAt (2400.0), 0.5f);
    EXPECT_FLOAT_EQ (inspector.envelopeAt (24000.0), 1.0f);
    EXPECT_FLOAT_EQ (inspector.envelopeAt (48000.0 - 4800.0), 0.5f);
    EXPECT_EQ (inspector.envelopeAt (48000.0), 0.0f);
    EXPECT_EQ (inspector.envelopeAt (-1.0), 0.0f);

    // Reversing swaps the ends: the attack now covers frames 43200 to 48000 and the release frames
    // 0 to 9600, whose middle is 4800.
    inspector.setParams (region (0, 48000, 100.0, 200.0, 0.0f, true));
    EXPECT_FLOAT_EQ (inspector.envelopeAt (48000.0 - 2400.0), 0.5f); // the fade-in is at the forward end
    EXPECT_FLOAT_EQ (inspector.envelopeAt (4800.0), 0.5f);
}

TEST_F (SampleInspectorTest, EveryZoneAnswersItsPlaceAndTheHoverFollows)
{
    show (48000, region (12000, 36000, 100.0, 100.0));
    inspector.setZoomView (6000, 42000);
    // Read after both the region and the zoom are set, because the positions are those of the
    // current view.
    const auto layout = inspector.handleLayout();
    // Strip: inner width 565 from x 1.5, so the window spans x 72.1 .. 495.9 (wider than 24: no grip offset).
    const float left = 1.5f + 6000.0f / 48000.0f * 565.0f, right = 1.5f + 42000.0f / 48000.0f * 565.0f;
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int zone;
    };
    // Many points lie a few pixels off their handle's middle, so the grab area is tested and not
    // just the exact spot. A point 5 px left of the start line, for instance, still takes the
    // start.
    const Case cases[] = {
        { "header", { 300, 10 }, SampleInspector::none },
        { "reset box", { 587, 37 }, SampleInspector::resetZone },
        { "window left edge", { left + 2, 37 }, SampleInspector::windowLeftZone },
        { "window right edge", { right - 3, 30 }, SampleInspector::windowRightZone },
        { "window", { (left + right) / 2, 37 }, SampleInspector::windowZone },
        { "strip outside the window", { 20, 44 }, SampleInspector::stripZone },
        { "attack", layout.attack.translated (3, 2), SampleInspector::attackZone },
        { "release", layout.release.translated (-2, -3), SampleInspector::releaseZone },
        { "gain", layout.gain.translated (0, 6), SampleInspector::gainZone },
        { "direction", layout.direction.getCentre(), SampleInspector::directionZone },
        { "start tab", layout.startTab.getCentre().translated (-10, 0), SampleInspector::startZone },
        { "end tab", layout.endTab.getCentre().translated (0, 9), SampleInspector::endZone },
        { "near the start line", { layout.startX - 5, 180 }, SampleInspector::startZone },
        { "near the end line", { layout.endX + 5, 200 }, SampleInspector::endZone },
        { "inside the region", { 300, 200 }, SampleInspector::none },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (inspector.hitTest (c.at), c.zone) << c.what;
        inspector.mouseMove (zem::test::mouseAt (inspector, c.at));
        EXPECT_EQ (inspector.getHoverZone(), c.zone) << c.what;
    }
    inspector.mouseExit (zem::test::mouseAt (inspector, { 700, 10 }));
    EXPECT_EQ (inspector.getHoverZone(), 0);

    // Without a wave every point is zone 0 and a press starts nothing.
    SampleInspector empty;
    empty.setSize (600, 260);
    for (const auto& c : cases)
        EXPECT_EQ (empty.hitTest (c.at), 0) << c.what;
}

TEST_F (SampleInspectorTest, NarrowWindowGetsGripsOutsideIt)
{
    show (48000, region (0, 48000));
    inspector.setZoomView (24000, 24100); // 1.2 px in the strip: drawn 8 px wide, grips 5 px outside
    // Drawn 8 px wide, the window has its edges 4 px from the middle and the grips 5 px further
    // out, hence 9. This leaves the middle free for moving the window.
    const float mid = 1.5f + 24050.0f / 48000.0f * 565.0f;
    EXPECT_EQ (inspector.hitTest (juce::Point<float> (mid - 9.0f, 37)), SampleInspector::windowLeftZone);
    EXPECT_EQ (inspector.hitTest (juce::Point<float> (mid + 9.0f, 37)), SampleInspector::windowRightZone);
    EXPECT_EQ (inspector.hitTest (juce::Point<float> (mid + 1.0f, 37)), SampleInspector::windowZone);
    EXPECT_EQ (inspector.hitTest (juce::Point<float> (mid + 30.0f, 37)), SampleInspector::stripZone);
}

TEST_F (SampleInspectorTest, StartStopsThirtyTwoFramesBeforeTheEnd)
{
    show (4800, region (1000, 1100));
    const auto tab = inspector.handleLayout().startTab.getCentre();
    ASSERT_EQ (inspector.hitTest (tab), SampleInspector::startZone);
    // At about 8 frames per pixel, x 500 asks for a frame near 4000, far past the end at 1100. The
    // start stops at 1100 - 32 = 1068.
    drag (tab, { 500, tab.y });
    ASSERT_FALSE (changes.empty());
    EXPECT_EQ (changes.back(), region (1068, 1100));

    const auto endTab = inspector.handleLayout().endTab.getCentre();
    drag (endTab, { 0, endTab.y });
    EXPECT_EQ (inspector.getParams(), region (1068, 1100)); // 32 frames is the least: nothing changed
    // A drag that leaves the values as they were is not reported. The single entry is from the
    // first drag, whose release added none.
    EXPECT_EQ (changes.size(), 1u);
}

TEST_F (SampleInspectorTest, FadeDragsSnapToWholeMillisecondsAndZeroBelowOne)
{
    show (48000, region (0, 48000, 300.0, 300.0));
    const auto attack = inspector.handleLayout().attack;
    ASSERT_EQ (inspector.hitTest (attack), SampleInspector::attackZone);
    press (attack);
    dragTo (attack.translated (59.6f, 0)); // 59.6 px = 100 ms at 596 px per second
    EXPECT_EQ (changes.back().attack, 400.0);
    // Drags are measured from the press point, not from the previous step. The handle began 178.8
    // px from the start, so moving back 178.5 px leaves 0.3 px, about half a millisecond, which
    // becomes 0.
    dragTo (attack.translated (-179.0f + 0.5f, 0)); // 0.8 ms after the start
    EXPECT_EQ (changes.back().attack, 0.0);
    dragTo ({ 700, attack.y }); // past the end: release gives way
    EXPECT_EQ (changes.back().attack, 1000.0);
    EXPECT_EQ (changes.back().release, 0.0);
    releaseAt ({ 700, attack.y });

    inspector.setParams (region (0, 48000, 700.0, 100.0));
    const auto release = inspector.handleLayout().release;
    ASSERT_EQ (inspector.hitTest (release), SampleInspector::releaseZone);
    // clampParams would hold the release to the 300 ms that the attack leaves. In a drag the fade
    // under the mouse wins instead, so the attack drops from 700 to 0.
    drag (release, { 0, release.y }); // release as long as the region: attack gives way
    EXPECT_EQ (changes.back().release, 1000.0);
    EXPECT_EQ (changes.back().attack, 0.0);
}

TEST_F (SampleInspectorTest, GainDragCoversTheScaleInHalfDecibels)
{
    show (48000, region (0, 48000));
    const auto handle = inspector.handleLayout().gain;
    ASSERT_EQ (inspector.hitTest (handle), SampleInspector::gainZone);
    press (handle);
    // Points above or below the scale are held to its ends, so y 0 gives the top value and y 400
    // the bottom one.
    dragTo ({ handle.x, 0 });
    EXPECT_EQ (changes.back().gain, 6.0f);
    dragTo ({ handle.x, 400 });
    EXPECT_EQ (changes.back().gain, -24.0f);
    // Steps of 3.3 px are about 0.63 dB, so the raw values mostly fall between half decibels.
    // Twice a snapped gain must be a whole number.
    for (float y = 76.0f; y <= 234.0f; y += 3.3f)
    {
        dragTo ({ handle.x, y });
        const float gain = inspector.getParams().gain;
        EXPECT_EQ (gain * 2.0f, std::round (gain * 2.0f)) << y;
    }
    // The scale spans 30 dB over 158 px, so 0 dB lies 6/30 of the way down, at y 107.6.
    dragTo ({ handle.x, 76.0f + 6.0f / 30.0f * 158.0f }); // the 0 dB line
    EXPECT_EQ (inspector.getParams().gain, 0.0f);
    releaseAt ({ handle.x, 0 });
}

TEST_F (SampleInspectorTest, DoubleClickResetsTheHandleUnderTheMouse)
{
    show (48000, region (6000, 30000, 50.0, 60.0, -6.0f));
    const auto layout = inspector.handleLayout();
    doubleClick (layout.attack);
    EXPECT_EQ (inspector.getParams().attack, 0.0);
    // The layout is read again before each further double-click, because a reset can move the
    // remaining handles.
    doubleClick (inspector.handleLayout().release);
    EXPECT_EQ (inspector.getParams().release, 0.0);
    doubleClick (inspector.handleLayout().gain);
    EXPECT_EQ (inspector.getParams().gain, 0.0f);
    doubleClick (inspector.handleLayout().startTab.getCentre());
    EXPECT_EQ (inspector.getParams().start, 0);
    doubleClick (inspector.handleLayout().endTab.getCentre());
    EXPECT_EQ (inspector.getParams(), region (0, 48000));
    // Each of the five resets is reported exactly once.
    EXPECT_EQ (changes.size(), 5u);
}

TEST_F (SampleInspectorTest, ReversedRegionIsEditedInPlayingOrder)
{
    show (48000, region (6000, 18000, 0.0, 0.0, 0.0f, true));
    // Drawn mirrored: the forward end (18000) is the left line, at frame 30000 as drawn.
    const auto layout = inspector.handleLayout();
    EXPECT_NEAR (layout.startX, 2.0f + 30000.0f / 48000.0f * 596.0f, 0.01f);
    press (layout.startTab.getCentre());
    dragTo (layout.startTab.getCentre().translated (-59.6f, 0)); // 4800 frames to the left
    releaseAt (layout.startTab.getCentre().translated (-59.6f, 0));
    ASSERT_EQ (changes.size(), 1u);
    // 59.6 px are 4800 frames. The left line is the forward end here, so moving it left raises the
    // end from 18000 to 22800, while the forward start stays at 6000.
    EXPECT_EQ (changes.back(), region (6000, 22800, 0.0, 0.0, 0.0f, true));

    // The attack handle drawn at the left fades in from the forward end.
    inspector.setParams (region (6000, 30000, 0.0, 0.0, 0.0f, true));
    const auto attack = inspector.handleLayout().attack;
    press (attack);
    dragTo (attack.translated (59.6f, 0));
    releaseAt (attack.translated (59.6f, 0));
    EXPECT_EQ (inspector.getParams().attack, 100.0);
    // Playback begins at frame 30000 and runs backwards, so the middle of the 4800-frame attack
    // lies 2400 frames below that.
    EXPECT_FLOAT_EQ (inspector.envelopeAt (30000.0 - 2400.0), 0.5f);
}

TEST_F (SampleInspectorTest, DirectionMarkTogglesOnlyOnAClickWithoutMoving)
{
    show (48000, region (6000, 18000));
    const auto mark = inspector.handleLayout().direction.getCentre();
    press (mark);
    // A move of only 3 px already cancels the click: nothing may be reported during the drag or on
    // the release.
    dragTo (mark.translated (3, 0));
    releaseAt (mark.translated (3, 0));
    EXPECT_TRUE (changes.empty());

    press (mark);
    releaseAt (mark);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes.back(), region (6000, 18000, 0.0, 0.0, 0.0f, true));

    const auto mirroredMark = inspector.handleLayout().direction.getCentre(); // now at the mirrored left edge
    // Reversed, the region's end at 18000 is drawn at 48000 - 18000 = 30000, and the centre of the
    // mark sits 10 px to the right of that line.
    EXPECT_NEAR (mirroredMark.x, 2.0f + 30000.0f / 48000.0f * 596.0f + 10.0f, 0.01f);
    press (mirroredMark);
    releaseAt (mirroredMark);
    EXPECT_EQ (changes.back(), region (6000, 18000));
}

TEST_F (SampleInspectorTest, CloseFadeHandlesAreSpreadAndTheGainHandleStepsOff)
{
    show (48000, region (24000, 24480)); // 6 px wide
    const auto layout = inspector.handleLayout();
    // With no fades the two handles would sit on the region's edges, 6 px apart, and cover each
    // other. They are spread to 19 px, and the gain handle leaves its line by the same distance,
    // up or down.
    EXPECT_FLOAT_EQ (layout.release.x - layout.attack.x, 19.0f);
    EXPECT_FLOAT_EQ (layout.attack.y, layout.gainLineY);
    EXPECT_FLOAT_EQ (std::abs (layout.gain.y - layout.gainLineY), 19.0f);
    EXPECT_FLOAT_EQ (layout.startTab.getRight(), layout.startX); // narrow: tabs outside the lines
    EXPECT_FLOAT_EQ (layout.endTab.getX(), layout.endX);

    inspector.setParams (region (24000, 24480, 0.0, 0.0, 6.0f)); // line at y 76: the handle goes below
    EXPECT_FLOAT_EQ (inspector.handleLayout().gain.y, 76.0f + 19.0f);

    inspector.setParams (region (0, 48000, 100.0, 100.0));
    // With room enough nothing is displaced: the gain handle lies on its line, the start tab sits
    // inside the region, and the attack handle is 100 ms, or 59.6 px, from the left edge.
    const auto wide = inspector.handleLayout();
    EXPECT_FLOAT_EQ (wide.gain.y, wide.gainLineY);
    EXPECT_FLOAT_EQ (wide.startTab.getX(), wide.startX);
    EXPECT_FLOAT_EQ (wide.attack.x, 2.0f + 59.6f);
}

TEST_F (SampleInspectorTest, ZoomViewKeepsAtLeastSixtyFourFramesInsideTheRange)
{
    show (48000, region (0, 48000));
    struct Case
    {
        double from, to, start, end;
    };
    // A span that is too short grows at its end, so 1000 to 1010 becomes 1000 to 1064. One that
    // sticks out is shifted with its length kept, so -500 to 300 becomes 0 to 800. One longer than
    // the range becomes the whole range.
    for (const auto& c : { Case { 1000, 1010, 1000, 1064 }, Case { -500, 300, 0, 800 }, Case { 47000, 49000, 46000, 48000 },
                           Case { -10, 90000, 0, 48000 } })
    {
        inspector.setZoomView (c.from, c.to);
        EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (c.start, c.end)) << c.from;
    }
    EXPECT_TRUE (inspector.isZoomedIn() == false);

    inspector.setSampleRange (100, 140); // shorter than 64 frames: always the whole range
    inspector.setZoomView (110, 115);
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (100, 140));
    EXPECT_FALSE (inspector.isZoomedIn());
    EXPECT_TRUE (changes.empty());
}

TEST_F (SampleInspectorTest, DoubleClickOnTheWindowFramesTheRegion)
{
    show (48000, region (5000, 6000));
    inspector.setZoomView (0, 24000);
    const float mid = 1.5f + 12000.0f / 48000.0f * 565.0f;
    doubleClick ({ mid, 37 });
    // The 1000-frame region gets 158 spare frames on each side, so it fills about 76 percent of
    // the view.
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (4842, 6158));

    inspector.setParams (region (0, 1000));
    // The previous double-click left the window at 4842 to 6158, so its middle to aim at is now
    // frame 5500. The new view would begin at -158 and is shifted to 0 with its length of 1316
    // kept.
    doubleClick ({ 1.5f + 5500.0f / 48000.0f * 565.0f, 37 });
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (0, 1316)); // limited to the range
    EXPECT_TRUE (changes.empty());
}

TEST_F (SampleInspectorTest, StripDragsMoveAndResizeTheWindow)
{
    show (48000, region (0, 48000));
    inspector.setZoomView (12000, 24000);
    const float perFrame = 565.0f / 48000.0f;
    const float left = 1.5f + 12000 * perFrame, right = 1.5f + 24000 * perFrame;

    // Dragging the middle by the width of 4800 frames moves both edges: the start goes from 12000
    // to 16800 and the length stays.
    drag ({ (left + right) / 2, 37 }, { (left + right) / 2 + 4800 * perFrame, 37 });
    EXPECT_NEAR (inspector.getZoomView().getStart(), 16800.0, 1.0);
    EXPECT_NEAR (inspector.getZoomView().getLength(), 12000.0, 1e-6);

    inspector.setZoomView (12000, 24000);
    // An edge drag moves that edge alone. The next drag continues from the window this one leaves,
    // with its left edge at 6000.
    drag ({ left, 37 }, { left - 6000 * perFrame, 37 });
    EXPECT_NEAR (inspector.getZoomView().getStart(), 6000.0, 1.0);
    EXPECT_NEAR (inspector.getZoomView().getEnd(), 24000.0, 1e-6);
    drag ({ 1.5f + 6000 * perFrame, 37 }, { 1.5f + 30000 * perFrame, 37 }); // the left edge past the right one
    // An edge cannot cross the other one: it stops at the least span of 64 frames before it.
    EXPECT_NEAR (inspector.getZoomView().getStart(), 24000.0 - 64.0, 1e-6);

    inspector.setZoomView (12000, 24000);
    drag ({ right, 37 }, { right + 12000 * perFrame, 37 });
    EXPECT_NEAR (inspector.getZoomView().getEnd(), 36000.0, 1.0);

    // A press outside the window centres it there and drags it on.
    inspector.setZoomView (0, 4800);
    press ({ 1.5f + 30000 * perFrame, 37 });
    EXPECT_EQ (inspector.getDragZone(), SampleInspector::windowZone);
    // Half of the 4800-frame span is 2400, so centring on 30000 starts the view at 27600. The same
    // gesture then carries the window on by 10000 frames.
    EXPECT_NEAR (inspector.getZoomView().getStart(), 27600.0, 1.0);
    dragTo ({ 1.5f + 40000 * perFrame, 37 });
    EXPECT_NEAR (inspector.getZoomView().getStart(), 37600.0, 1.0);
    releaseAt ({ 1.5f + 40000 * perFrame, 37 });
    EXPECT_EQ (inspector.getDragZone(), 0);

    // The reset box restores the whole range on a click that stays inside it.
    press ({ 587, 37 });
    // Releasing outside the box cancels the reset, so the view stays zoomed in.
    releaseAt ({ 620, 37 });
    EXPECT_TRUE (inspector.isZoomedIn());
    press ({ 587, 37 });
    releaseAt ({ 588, 38 });
    EXPECT_TRUE (inspector.isZoomedIn()); // it moved
    press ({ 587, 37 });
    releaseAt ({ 587, 37 });
    EXPECT_FALSE (inspector.isZoomedIn());
    EXPECT_TRUE (changes.empty());
}

TEST_F (SampleInspectorTest, WheelAndPinchZoomAboutTheFrameUnderTheMouse)
{
    show (48000, region (0, 48000));
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const juce::Point<float> at { 2.0f + 0.25f * 596.0f, 150.0f }; // frame 12000

    inspector.mouseWheelMove (zem::test::mouseAt (inspector, at, ctrl), zem::test::wheel (0, 0.5f)); // x 1/2
    // Half a unit of wheel halves the span to 24000. Frame 12000 has to stay a quarter of the way
    // across, so the view starts 6000 frames before it.
    EXPECT_NEAR (inspector.getZoomView().getStart(), 6000.0, 1e-6);
    EXPECT_NEAR (inspector.getZoomView().getEnd(), 30000.0, 1e-6);

    // Horizontal wheel while zoomed in: positive dx moves toward earlier frames by half a span per unit.
    inspector.mouseWheelMove (zem::test::mouseAt (inspector, at), zem::test::wheel (0.25f, 0));
    // Half of the 24000-frame span times 0.25 is 3000, which is taken off the start at 6000.
    EXPECT_NEAR (inspector.getZoomView().getStart(), 3000.0, 1e-6);

    // Over the strip no modifier is needed; the strip maps the mouse.
    const float stripAt12000 = 1.5f + 0.25f * 565.0f;
    inspector.mouseWheelMove (zem::test::mouseAt (inspector, { stripAt12000, 37 }), zem::test::wheel (0, -0.5f));
    // Half a unit the other way doubles the span from 24000 to 48000, which is the whole range.
    EXPECT_NEAR (inspector.getZoomView().getLength(), 48000.0, 1e-6);

    inspector.mouseMagnify (zem::test::mouseAt (inspector, at), 4.0f);
    // Magnifying by 4 leaves 12000 frames. A quarter of them lies before frame 12000, so the view
    // starts at 9000.
    EXPECT_NEAR (inspector.getZoomView().getStart(), 9000.0, 1e-6);
    EXPECT_NEAR (inspector.getZoomView().getEnd(), 21000.0, 1e-6);
    // A factor of 0 has no usable span, as dividing by it would not give a finite one, so the view
    // must stay as it was.
    inspector.mouseMagnify (zem::test::mouseAt (inspector, at), 0.0f); // ignored
    EXPECT_NEAR (inspector.getZoomView().getLength(), 12000.0, 1e-6);
    EXPECT_TRUE (changes.empty());
}

TEST_F (SampleInspectorTest, ReversedZoomIsMirroredToo)
{
    show (48000, region (0, 48000, 0.0, 0.0, 0.0f, true));
    // setZoomView takes frames as drawn, while getZoomView answers in forward frames: 0 to 12000
    // of the mirrored wave is 36000 to 48000 of the sample.
    inspector.setZoomView (0, 12000); // as drawn: the first quarter of the reversed sample
    EXPECT_EQ (inspector.getZoomView(), juce::Range<double> (36000, 48000));
    inspector.setPlayPosition (40000.0);
    EXPECT_TRUE (changes.empty());
}

TEST (SampleInspectorWheel, WheelMovesItCannotUseGoToTheParent)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Plays the part of an enclosing scrolling view by counting the wheel moves that reach it from
    // its child.
    struct Panel : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } panel;
    // Declared after the panel, so it is destroyed first and leaves its parent while that still
    // exists.
    SampleInspector inspector;
    panel.addAndMakeVisible (inspector);
    panel.setSize (600, 260);
    inspector.setSize (600, 260);

    const juce::Point<float> overWave { 300, 150 };
    inspector.mouseWheelMove (zem::test::mouseAt (inspector, overWave, juce::ModifierKeys::ctrlModifier),
                              zem::test::wheel (0, 0.5f)); // no wave: nothing to zoom
    inspector.mouseMagnify (zem::test::mouseAt (inspector, overWave), 2.0f);
    // Panel handles only the wheel, so the pinch adds nothing to the count.
    EXPECT_EQ (panel.wheels, 1);

    inspector.setWave (sineWave (48000));
    inspector.mouseWheelMove (zem::test::mouseAt (inspector, overWave), zem::test::wheel (0, 0.5f)); // plain scroll
    inspector.mouseWheelMove (zem::test::mouseAt (inspector, overWave), zem::test::wheel (0.5f, 0)); // not zoomed in
    // Both moves are passed on, which takes the count from 1 to 3: a plain vertical scroll over
    // the wave does not zoom, and a sideways one has nothing to move while the whole range is
    // shown.
    EXPECT_EQ (panel.wheels, 3);
    EXPECT_FALSE (inspector.isZoomedIn());
}
