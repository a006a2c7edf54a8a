/*
 * Drives the reverb card on the message thread without putting it on screen: default values and
 * texts, layout at several sizes, change reports, and drags in each of the three views. The
 * fixture counts calls to the card's change callback, which separates user edits from silent owner
 * writes. Mouse events are built by hand in card coordinates, so positions depend on the layout of
 * the picture and its plot. As the card is never showing, Room does not animate and a paint brings
 * the analysis up to date before it returns.
 */
#include "cards/ReverbCard.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

using namespace zem::ui;

namespace
{
struct ReverbCardTest : zem::ui::test::WidgetTest
{
    ReverbCard card;
    int changes = 0;

    ReverbCardTest()
    {
        card.onChange = [this] { ++changes; };
    }

    /** Presses (and drags to `to`) in card pixels, then releases. */
    void gesture (juce::Point<float> from, juce::Point<float> to)
    {
        // The button stays down after this helper, so a test can look at the state in mid-drag or
        // send more drags; release() ends the gesture.
        card.mouseDown (mouse (card, from, left()));
        card.mouseDrag (mouse (card, to, left(), from, true));
    }

    void release (juce::Point<float> at) { card.mouseUp (mouse (card, at, left())); }

    juce::Point<float> pictureCentre() const { return card.pictureBounds().getCentre().toFloat(); }
    // The plot is the picture less 14 pixels on each side. At the default width the picture covers
    // 14 to 806, so the plot runs from 28 to 792.
    float plotLeft() const { return (float) card.pictureBounds().getX() + 14.0f; }
    float plotRight() const { return (float) card.pictureBounds().getRight() - 14.0f; }
};
} // namespace

TEST_F (ReverbCardTest, StartsWithItsDefaultsAndTexts)
{
    EXPECT_EQ (card.getWidth(), 820);
    EXPECT_EQ (card.getHeight(), 336);
    EXPECT_TRUE (card.enableSwitch.getToggleState());
    EXPECT_EQ (card.viewSelector.getSelectedIndex(), 0);
    EXPECT_EQ (card.orderHandle.getOrderNumber(), 3);
    EXPECT_EQ (card.knobParams(), (ReverbCard::Params { 60.0, 2.5, 20.0, 7000.0, 120.0 }));
    EXPECT_DOUBLE_EQ (card.mixKnob.getValue(), 25.0);
    EXPECT_FLOAT_EQ (card.getRoomScale(), 1.0f);
    EXPECT_TRUE (card.isAnalysisDirty());
    EXPECT_FALSE (card.hasAnalysis());
    EXPECT_FALSE (card.isWorkerStarted());
    EXPECT_FALSE (card.isAnimating());
    EXPECT_TRUE (card.decayKnob.isLogarithmic());

    EXPECT_EQ (card.sizeKnob.getValueText(), "60%");
    EXPECT_EQ (card.decayKnob.getValueText(), "2.5 s");
    EXPECT_EQ (card.preDelayKnob.getValueText(), "20 ms");
    EXPECT_EQ (card.dampingKnob.getValueText(), "7.0 kHz");
    EXPECT_EQ (card.lowCutKnob.getValueText(), "120 Hz");
    EXPECT_EQ (ReverbCard::formatMilliseconds (999.4), "999 ms");
    EXPECT_EQ (ReverbCard::formatMilliseconds (1250.0), "1.25 s");
    EXPECT_EQ (ReverbCard::formatDecay (12.0), "12 s");
    // The choice of form goes by the value before rounding: 9.96 is below 10, so it keeps one
    // decimal and reads "10.0 s", while 12.0 reads "12 s".
    EXPECT_EQ (ReverbCard::formatDecay (9.96), "10.0 s");
    EXPECT_EQ (ReverbCard::formatDecay (12.345678), "12.3457 s"); // JUCE's default form from 10 s up
    EXPECT_EQ (ReverbCard::roomDimensionsText (60.0), "12 x 8 x 4.5 m");
    EXPECT_EQ (ReverbCard::roomDimensionsText (100.0), "18 x 12 x 5.5 m");
    // Width and depth are 12 and 8 m times a room scale of 0.25 + size / 80. Size 1 gives 0.2625,
    // hence 3.15 and 2.1 m. The heights fit 4.5 m times the square root of that scale, rounded to
    // one decimal: 5.51 becomes 5.5 at size 100.
    EXPECT_EQ (ReverbCard::roomDimensionsText (1.0), "3.15 x 2.1 x 2.3 m");
    EXPECT_EQ (ReverbCard::roomDimensionsText (7.0), "4.05 x 2.7 x 2.6 m");
}

TEST_F (ReverbCardTest, LaysOutOneKnobRowOrTwoCompactRows)
{
    // 820 wide: the picture spans the content width above a 92-pixel knob row.
    EXPECT_EQ (card.pictureBounds(), juce::Rectangle<int> (14, 54, 792, 164));
    EXPECT_FALSE (card.sizeKnob.isCompact());
    EXPECT_EQ (card.sizeKnob.getY(), 230);
    // Six knobs share 792 pixels, 132 each, so the sixth column starts 660 pixels in and its
    // centre is 66 further.
    EXPECT_EQ (card.mixKnob.getBounds().getCentreX(), 14 + 5 * 132 + 66);

    // The owner hides Mix: five knobs share the row.
    card.mixKnob.setVisible (false);
    // Hiding a child does not make JUCE call the parent's resized(), so the new layout has to be
    // asked for. 792 / 5 is cut to 158 pixels per knob.
    card.resized();
    EXPECT_EQ (card.lowCutKnob.getBounds().getCentreX(), 14 + 4 * 158 + 79);

    card.setSize (440, 336);
    EXPECT_TRUE (card.sizeKnob.isCompact());
    // Taken off the height are two 14-pixel margins, 40 for the header and its gap, 76 for the
    // knobs (two 34-pixel rows with 8 between) and 12 above them, which leaves 180.
    EXPECT_EQ (card.pictureBounds().getHeight(), 336 - 28 - 40 - 76 - 12);
    EXPECT_EQ (card.dampingKnob.getY() - card.sizeKnob.getY(), 42);
    EXPECT_EQ (card.sizeKnob.getHeight(), 34);
    // Each compact row has three columns, so the fifth knob stands under the second.
    EXPECT_EQ (card.lowCutKnob.getBounds().getCentreX(), card.decayKnob.getBounds().getCentreX());
}

TEST_F (ReverbCardTest, KnobChangesMarkTheAnalysisDirtyBeforeReporting)
{
    card.analyseNow();
    ASSERT_FALSE (card.isAnalysisDirty());
    bool dirtyWhenReported = false;
    // The callback reads the flag at the moment of the report. An owner that repaints or asks for
    // an analysis from its callback relies on the card being dirty by then.
    card.onChange = [&] { dirtyWhenReported = card.isAnalysisDirty(); ++changes; };
    card.dampingKnob.setValue (3000.0, true);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (dirtyWhenReported);

    // Owner writes do not report, yet the next paint follows them.
    card.sizeKnob.setValue (20.0, false);
    EXPECT_EQ (changes, 1);
    (void) render (card);
    // One paint picks up both edits, the reported damping and the silent size, because the
    // analysis is made from the knobs' current values.
    EXPECT_EQ (card.getAnalysis().params.size, 20.0);
    EXPECT_EQ (card.getAnalysis().params.damping, 3000.0);
}

TEST_F (ReverbCardTest, SwitchAndViewChangesReport)
{
    card.enableSwitch.triggerClick();
    // triggerClick() only posts a message, so the switch has not changed until the queue is
    // drained.
    drainMessages();
    EXPECT_FALSE (card.enableSwitch.getToggleState());
    EXPECT_EQ (changes, 1);
    card.viewSelector.setSelectedIndex (2, true);
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (card.isAnimating()); // not showing: no Room animation
}

TEST_F (ReverbCardTest, PressOutsideThePictureStartsNoGesture)
{
    // The press decides: y = 20 is in the header and y = 300 in the knob row, while the picture
    // covers 54 to 218. Dragging into the picture afterwards must not start a gesture.
    gesture ({ 400.0f, 20.0f }, { 600.0f, 100.0f });
    EXPECT_FALSE (card.isDraggingPicture());
    gesture ({ 400.0f, 300.0f }, { 600.0f, 100.0f });
    EXPECT_EQ (changes, 0);
    EXPECT_DOUBLE_EQ (card.decayKnob.getValue(), 2.5);
}

TEST_F (ReverbCardTest, WaterfallDragScalesDecayByOctavesOf150Pixels)
{
    const auto c = pictureCentre();
    struct Case
    {
        float dx;
        double decay;
    };
    // The decay becomes its value at the press times 2^(dx / 150), so 150 pixels double 2.5 to
    // 5.0. At 1000 pixels the result would be about 254 s and at -1000 about 0.025 s, which the
    // knob's range limits to 20 and 0.3.
    for (const auto& k : { Case { 150.0f, 5.0 }, Case { -150.0f, 1.25 }, Case { 1000.0f, 20.0 }, Case { -1000.0f, 0.3 } })
    {
        // Each case starts from 2.5 again, since the drag scales whatever decay it finds at the
        // press.
        card.decayKnob.setValue (2.5, false);
        gesture (c, c + juce::Point<float> (k.dx, 0.0f));
        EXPECT_NEAR (card.decayKnob.getValue(), k.decay, 1e-6) << k.dx;
        release (c);
    }
    EXPECT_TRUE (card.isAnalysisDirty());
    EXPECT_FALSE (card.isDraggingPicture());
}

TEST_F (ReverbCardTest, BloomDragPutsTheDecayUnderThePointer)
{
    card.viewSelector.setSelectedIndex (1, false);
    const auto y = pictureCentre().y;
    const auto T = card.analysisSeconds(); // 0.02 + 1.25 x 2.5
    gesture ({ plotLeft(), y }, { plotLeft(), y });
    // The left edge is time zero, which would mean a decay of -0.02 s after the pre-delay; the
    // knob's minimum of 0.3 applies.
    EXPECT_DOUBLE_EQ (card.decayKnob.getValue(), 0.3);
    // The duration stays frozen while dragging, so the far edge is T - pre-delay.
    card.mouseDrag (mouse (card, { plotRight(), y }, left(), { plotLeft(), y }, true));
    // T is 3.145 s. If it followed the decay during the drag, the scale under the pointer would
    // shift with every move and the handle would run away from it.
    EXPECT_FLOAT_EQ (card.analysisSeconds(), T);
    EXPECT_NEAR (card.decayKnob.getValue(), T - 0.02, 1e-5);
    release ({ plotRight(), y });
    // Release lets the duration follow the new decay: 3.125 s gives 0.02 + 3.90625, about 3.93 s,
    // well below the cap of 14.
    EXPECT_FLOAT_EQ (card.analysisSeconds(), (float) std::min (14.0, 0.02 + 1.25 * card.decayKnob.getValue()));
}

TEST_F (ReverbCardTest, RoomDragSetsSizeAcrossThePlot)
{
    card.viewSelector.setSelectedIndex (2, false);
    const auto y = pictureCentre().y;
    gesture ({ plotLeft(), y }, { plotLeft(), y });
    EXPECT_DOUBLE_EQ (card.sizeKnob.getValue(), 0.0);
    card.mouseDrag (mouse (card, { plotRight(), y }, left(), { plotLeft(), y }, true));
    EXPECT_DOUBLE_EQ (card.sizeKnob.getValue(), 100.0);
    card.mouseDrag (mouse (card, { (plotLeft() + plotRight()) / 2.0f, y }, left(), { plotLeft(), y }, true));
    EXPECT_DOUBLE_EQ (card.sizeKnob.getValue(), 50.0);
    // The first gesture presses and drags at the same spot, which changes the size only once, from
    // 60 to 0. The two further drags make it three reports.
    EXPECT_EQ (changes, 3);
}

TEST_F (ReverbCardTest, GesturesOnAPictureWithoutAPlotChangeNothing)
{
    // 50 pixels wide: a 22-pixel picture leaves no plot between its 14-pixel insets.
    card.setSize (50, 336);
    ASSERT_EQ (card.pictureBounds().getWidth(), 22);
    const auto c = pictureCentre();
    // Views 1 and 2 turn a pointer position into a value by way of the plot width, here 22 - 28 =
    // -6. The waterfall is left out because its drag counts pixels and needs no plot.
    for (const int view : { 1, 2 })
    {
        card.viewSelector.setSelectedIndex (view, false);
        gesture (c, c + juce::Point<float> (5.0f, 0.0f));
        EXPECT_TRUE (card.isDraggingPicture());
        release (c);
    }
    EXPECT_EQ (changes, 0);
    EXPECT_DOUBLE_EQ (card.decayKnob.getValue(), 2.5);
    EXPECT_DOUBLE_EQ (card.sizeKnob.getValue(), 60.0);
    (void) render (card); // and every view still paints
    card.viewSelector.setSelectedIndex (0, false);
    (void) render (card);
}

TEST_F (ReverbCardTest, SwitchedOffPictureIsFadedButTheHeaderIsNot)
{
    card.viewSelector.setSelectedIndex (2, false);
    const auto on = render (card);
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    const auto off = render (card);
    // Three pixels are trimmed on each side so that the frame does not count, and every second
    // pixel in both directions is compared.
    const auto p = card.pictureBounds().reduced (3);
    int differing = 0;
    for (int y = p.getY(); y < p.getBottom(); y += 2)
        for (int x = p.getX(); x < p.getRight(); x += 2)
            differing += on.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100);
    for (int x = 102; x < 200; ++x)
        EXPECT_EQ (on.getPixelAt (x, 28), off.getPixelAt (x, 28)) << x; // the title
}

TEST_F (ReverbCardTest, TinySizesLayOutAndPaint)
{
    // Margins alone take 28 pixels each way, so the smallest sizes leave nothing for the content.
    // The test passes if layout and painting in all three views get through without a failure.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (30, 60),
                              juce::Point<int> (479, 120) })
    {
        card.setSize (size.x, size.y);
        for (int view = 0; view < 3; ++view)
        {
            card.viewSelector.setSelectedIndex (view, false);
            (void) render (card);
        }
    }
}
