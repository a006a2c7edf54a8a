/*
 * Drives a FilterCard without a window: the tests set its knobs and selectors or call its mouse
 * handlers directly, then read back geometry, dB values, knob values or rendered pixels. The graph
 * and the knobs are two views of one state. A press on the graph writes cutoff and resonance, and
 * the handle is then placed from the response those values give. Most tests pass false or
 * dontSendNotification to prepare this state quietly, so that the change counter holds only what
 * the step under test reported. Layout numbers assume the initial 400 x 326 size unless the test
 * resizes the card.
 */
#include "cards/FilterCard.h"

#include "dsp/StateVariableFilter.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
// GoogleTest builds a new fixture for each test, so no test inherits knob values or a
// half-finished drag from another. Points given to press, drag and release are in the card's own
// coordinates, and a drag also needs the point where the press began.
struct FilterCardTest : zem::ui::test::WidgetTest
{
    FilterCard card;
    int changes = 0;

    // Connected after the card is built, so nothing set up during construction is counted and each
    // test starts from 0.
    FilterCardTest() { card.onChange = [this] { ++changes; }; }

    void press (juce::Point<float> at) { card.mouseDown (mouse (card, at, left())); }
    void drag (juce::Point<float> at, juce::Point<float> from) { card.mouseDrag (mouse (card, at, left(), from, true)); }
    void release (juce::Point<float> at) { card.mouseUp (mouse (card, at, left())); }
};
} // namespace

TEST_F (FilterCardTest, BuiltCardHasItsControlsAndTheNormalLayout)
{
    EXPECT_EQ (card.getWidth(), 400);
    EXPECT_EQ (card.getHeight(), 326);
    EXPECT_TRUE (card.onSwitch.getToggleState());
    EXPECT_TRUE (card.keyTracking.getToggleState());
    EXPECT_EQ (card.getType(), 0);
    EXPECT_EQ (card.getStyle(), 1);
    EXPECT_DOUBLE_EQ (card.cutoffKnob.getValue(), 2000.0);
    EXPECT_NEAR (card.resonanceKnob.getValue(), 1.2, 1e-12);
    EXPECT_DOUBLE_EQ (card.mixKnob.getValue(), 100.0);
    EXPECT_TRUE (card.cutoffKnob.isLogarithmic() && card.resonanceKnob.isLogarithmic());
    EXPECT_EQ (card.cutoffKnob.getValueText(), "2.0 kHz");
    EXPECT_EQ (card.resonanceKnob.getValueText(), "1.20");
    EXPECT_EQ (card.orderHandle.getOrderNumber(), 2);

    EXPECT_FALSE (card.isCompactLayout());
    EXPECT_EQ (card.graphArea(), juce::Rectangle<int> (14, 54, 372, 94));
    EXPECT_EQ (card.captionArea(), juce::Rectangle<int> (14, 264, 372, 18));
    EXPECT_EQ (card.orderHandle.getBounds(), juce::Rectangle<int> (14, 18, 34, 22));
    EXPECT_EQ (card.onSwitch.getBounds(), juce::Rectangle<int> (58, 17, 34, 24));
    EXPECT_EQ (card.keyTracking.getRight(), 386);
    // The knobs fit three columns of 372 / 3 = 124 pixels with a 72-pixel knob centred in each: 14
    // + (124 - 72) / 2 = 40 for the first, and 14 + 248 + 26 = 288 for the third.
    EXPECT_EQ (card.cutoffKnob.getBounds(), juce::Rectangle<int> (40, 169, 72, 92));
    EXPECT_EQ (card.mixKnob.getBounds(), juce::Rectangle<int> (288, 169, 72, 92));
    EXPECT_EQ (card.styleBox.getBounds().getBottom(), 312);
    EXPECT_EQ (card.styleBox.getRight(), 386);
    EXPECT_EQ (card.typeSelector.getRight() + 8, card.styleBox.getX());
}

TEST_F (FilterCardTest, TypeAndStyleMapToTheFilter)
{
    card.setType (1, juce::dontSendNotification);
    // Selector positions are not type numbers: type 1 sits at index 2 and type 2 at index 1, so
    // both directions of the mapping have to swap them.
    EXPECT_EQ (card.typeSelector.getSelectedIndex(), 2);
    EXPECT_EQ (card.getType(), 1);
    // An out-of-range type is ignored altogether: the old type stays and no change is reported,
    // even though notification was asked for.
    card.setType (7, juce::sendNotification);
    EXPECT_EQ (card.getType(), 1);
    EXPECT_EQ (changes, 0);
    card.setType (2, juce::sendNotification);
    EXPECT_EQ (card.typeSelector.getSelectedIndex(), 1);
    EXPECT_EQ (changes, 1);

    card.setStyle (3, juce::dontSendNotification);
    EXPECT_EQ (card.styleBox.getText(), "Smooth");
    EXPECT_EQ (card.getStyle(), 3);
    // Id 0 means no selection in a JUCE ComboBox, and getStyle() falls back to 0 for it.
    card.styleBox.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (card.getStyle(), 0);
    // getStyle() already gives 0 here, but the box has nothing selected, so choosing style 0 is
    // still a change and is reported.
    card.setStyle (0, juce::sendNotificationSync);
    EXPECT_EQ (changes, 2);
}

TEST_F (FilterCardTest, ResponseIsTheFiltersMagnitudeMixedWithTheDrySignal)
{
    card.cutoffKnob.setValue (1000.0, false);
    card.resonanceKnob.setValue (0.71, false);
    // At the cutoff the analog prototype's magnitude is Q; two-stage styles square it.
    EXPECT_NEAR (card.responseDb (1000.0f), 20.0f * std::log10 (0.71f), 0.05f);
    // With Q at 0.71 the single-stage style gives about -2.97 dB at the cutoff. Style 0 has two
    // stages and gives twice that, about -5.95 dB.
    card.setStyle (0, juce::dontSendNotification);
    EXPECT_NEAR (card.responseDb (1000.0f), 40.0f * std::log10 (0.71f), 0.05f);

    // A separate filter with the same settings supplies the expected value, so the drawn curve is
    // tied to the DSP code instead of a copied formula. The comparison is at 48 kHz.
    zem::dsp::StateVariableFilter reference;
    reference.prepare (48000.0f);
    reference.type = 2;
    reference.style = 3;
    reference.setCutoff (5000.0f);
    reference.setResonance (4.0f);
    card.setType (2, juce::dontSendNotification);
    card.setStyle (3, juce::dontSendNotification);
    card.cutoffKnob.setValue (5000.0, false);
    card.resonanceKnob.setValue (4.0, false);
    card.mixKnob.setValue (50.0, false);
    // Wet and dry are mixed as linear magnitudes before the conversion to dB. At 50 % the dry half
    // alone keeps the result at or above 0.5, about -6 dB.
    const auto m = reference.magnitudeAt (2000.0f) * 0.5f + 0.5f;
    EXPECT_NEAR (card.responseDb (2000.0f), 20.0f * std::log10 (m), 1e-3f);
    // Deep stop band and a sharp peak are held to the drawn range.
    card.mixKnob.setValue (100.0, false);
    card.resonanceKnob.setValue (10.0, false);
    // 20 Hz is about eight octaves below the 5 kHz cutoff of this high-pass, far under the plot's
    // floor, so the exact floor value comes back.
    EXPECT_FLOAT_EQ (card.responseDb (20.0f), -36.0f);
    // Only an upper bound, so this holds whether or not the peak reaches the 18 dB limit.
    EXPECT_LE (card.responseDb (5000.0f), 18.0f);
}

TEST_F (FilterCardTest, MixZeroIsFlatWhateverTheType)
{
    card.mixKnob.setValue (0.0, false);
    // The strong resonance at the default 2000 Hz cutoff, which is also one of the probed
    // frequencies, would show up clearly if any wet signal leaked into the result.
    card.resonanceKnob.setValue (10.0, false);
    for (const int type : { 0, 1, 2 })
    {
        card.setType (type, juce::dontSendNotification);
        for (const float hz : { 20.0f, 700.0f, 2000.0f, 19000.0f })
            EXPECT_FLOAT_EQ (card.responseDb (hz), 0.0f) << type << " " << hz;
    }
}

TEST_F (FilterCardTest, GraphAxesAndHandle)
{
    // 372 wide from x 14: 20 Hz at 14 + 0.06 x 372, 20 kHz 0.88 x 372 further.
    EXPECT_FLOAT_EQ (card.frequencyX (20.0f), 14.0f + 0.06f * 372.0f);
    EXPECT_NEAR (card.frequencyX (20000.0f), 14.0f + 0.94f * 372.0f, 1e-3f);
    // 94 high: p = 58; 18 dB at 66, 0 dB a third down, -36 dB at the bottom.
    EXPECT_FLOAT_EQ (card.levelY (18.0f), 66.0f);
    EXPECT_FLOAT_EQ (card.levelY (0.0f), 66.0f + 58.0f / 3.0f);
    // The plot starts 12 pixels below the graph's top (54 + 12 = 66) and is 94 - 36 = 58 high,
    // which leaves 24 pixels free beneath it.
    EXPECT_FLOAT_EQ (card.levelY (-36.0f), 124.0f);
    const auto h = card.handlePosition();
    EXPECT_FLOAT_EQ (h.x, card.frequencyX (2000.0f));
    // The handle rides on the response curve at the cutoff, so type, style and mix move it as well
    // as resonance.
    EXPECT_FLOAT_EQ (h.y, card.levelY (card.responseDb (2000.0f)));
}

TEST_F (FilterCardTest, ChipsAvoidTheHandleAndStayInsideTheGraph)
{
    // The chips must keep 4 pixels from the graph's edges: 18 to 382 across and 58 to 144 down.
    const auto inner = card.graphArea().toFloat().reduced (4.0f);
    for (const double cutoff : { 20.0, 150.0, 2000.0, 20000.0 })
        for (const double q : { 0.1, 1.0, 10.0 })
        {
            card.cutoffKnob.setValue (cutoff, false);
            card.resonanceKnob.setValue (q, false);
            const auto [a, b] = card.chipAreas();
            // Nine pixels each way from the handle's centre. The chips' normal distance is 12, so
            // a correctly placed pair clears this square by 3.
            const auto keepOut = juce::Rectangle<float> (18.0f, 18.0f).withCentre (card.handlePosition());
            EXPECT_TRUE (inner.contains (a.getUnion (b))) << cutoff << " " << q;
            EXPECT_FLOAT_EQ (b.getX(), a.getRight() + 4.0f);
            EXPECT_FLOAT_EQ (a.getHeight(), 20.0f);
            // Overlap is tolerated only when the pair has been pushed fully against the left or
            // right limit, where staying inside the graph takes priority over avoiding the handle.
            const bool inCorner = a.getX() == inner.getX() || b.getRight() == inner.getRight();
            EXPECT_TRUE (! a.getUnion (b).intersects (keepOut) || inCorner) << cutoff << " " << q;
        }
    // A handle at the left edge on the 0 dB line: no room above, so the pair goes
    // below it, centred on it and shifted inside.
    card.cutoffKnob.setValue (20.0, false);
    card.resonanceKnob.setValue (0.71, false);
    card.mixKnob.setValue (0.0, false);
    const auto [a, b] = card.chipAreas();
    // The handle is at y 85.33. Above it the 20-pixel chips would start at 85.33 - 12 - 20 =
    // 53.33, over the limit of 58. Below it they span 97.33 to 117.33, which fits.
    EXPECT_FLOAT_EQ (a.getY(), card.handlePosition().y + 12.0f);
    EXPECT_FLOAT_EQ (a.getX(), inner.getX());
    // With the handle low in the graph the pair sits above it.
    card.mixKnob.setValue (100.0, false);
    // Several settings are passed through on the way, but chipAreas() is read only after the last
    // one: type 0, style 0, 1000 Hz, Q 0.1, full mix.
    card.cutoffKnob.setValue (2000.0, false);
    card.setType (2, juce::dontSendNotification);
    card.cutoffKnob.setValue (20000.0, false);
    card.setType (0, juce::dontSendNotification);
    card.cutoffKnob.setValue (1000.0, false);
    card.setStyle (0, juce::dontSendNotification);
    card.resonanceKnob.setValue (0.1, false); // -40 dB at the cutoff: the bottom of the plot
    // The response is held to -36 dB, which puts the handle at y 124 and the chips between 92 and
    // 112.
    const auto [c, d] = card.chipAreas();
    EXPECT_FLOAT_EQ (c.getBottom(), card.handlePosition().y - 12.0f);
    // The left side reduces to (c.getX() + d.getRight()) / 2, the centre of the whole pair. The
    // handle is far enough from the sides that no shift is needed.
    EXPECT_FLOAT_EQ (c.getCentreX() + (d.getRight() - c.getRight()) / 2.0f, card.handlePosition().x);
}

TEST_F (FilterCardTest, DraggingOnTheGraphSetsCutoffAndResonanceAndKeepsGoingOutside)
{
    const auto g = card.graphArea().toFloat();
    const juce::Point<float> start (card.frequencyX (1000.0f), card.levelY (0.0f));
    press (start);
    EXPECT_TRUE (card.isDragging());
    EXPECT_NEAR (card.cutoffKnob.getValue(), 1000.0, 1.0);
    const auto p = 58.0f;
    // Resonance follows the height within the plot, not the dB value: at 0 dB the pointer is (124
    // - 85.33) / 58 = 2/3 of the way up, so the knob goes to 2/3 of its travel.
    EXPECT_NEAR (card.resonanceKnob.getNormalisedValue(), (g.getY() + 12.0f + p - start.y) / p, 1e-6);
    // One press moves two knobs and each may report, so only a minimum is required.
    EXPECT_GE (changes, 2);

    // The drag began on the graph, so it keeps control outside it, and both values stop at the
    // ends of their knobs' ranges.
    drag ({ -500.0f, 1000.0f }, start);
    EXPECT_DOUBLE_EQ (card.cutoffKnob.getValue(), 20.0);
    EXPECT_NEAR (card.resonanceKnob.getValue(), 0.1, 1e-9);
    drag ({ 5000.0f, -1000.0f }, start);
    EXPECT_NEAR (card.cutoffKnob.getValue(), 20000.0, 1e-6);
    EXPECT_NEAR (card.resonanceKnob.getValue(), 10.0, 1e-9);
    release ({ 5000.0f, -1000.0f });
    EXPECT_FALSE (card.isDragging());

    const auto cutoff = card.cutoffKnob.getValue(), q = card.resonanceKnob.getValue();
    const int before = changes;
    press ({ 200.0f, 200.0f }); // among the knobs, not on the graph
    // This point is over the graph, but what matters is where the press happened: a drag that
    // started elsewhere must not take hold on entering it.
    drag ({ 100.0f, 80.0f }, { 200.0f, 200.0f });
    EXPECT_FALSE (card.isDragging());
    EXPECT_EQ (card.cutoffKnob.getValue(), cutoff);
    EXPECT_EQ (card.resonanceKnob.getValue(), q);
    EXPECT_EQ (changes, before);
}

TEST_F (FilterCardTest, DragOnAGraphWithoutHeightLeavesTheResonanceFinite)
{
    card.keyTracking.setVisible (false);
    card.setSize (400, 100);
    // The plot is the graph's height less 36, so at 36 or lower it has no height to divide by. The
    // next check makes sure there is still a graph to press on.
    ASSERT_LE (card.graphArea().getHeight(), 36);
    ASSERT_GT (card.graphArea().getHeight(), 0);
    press (card.graphArea().getCentre().toFloat());
    EXPECT_TRUE (std::isfinite (card.resonanceKnob.getValue()));
    // With no usable height the resonance keeps its initial value.
    EXPECT_NEAR (card.resonanceKnob.getValue(), 1.2, 1e-12);
}

TEST_F (FilterCardTest, DoubleClickedResonanceGoesToItsDefault)
{
    card.resonanceKnob.mouseDoubleClick (mouse (card.resonanceKnob, { 36.0f, 30.0f }, left(), {}, false, 2));
    // The default is 0.71, not the 1.2 a new card starts with, so the double click is a real
    // change.
    EXPECT_NEAR (card.resonanceKnob.getValue(), 0.71, 1e-12);
    EXPECT_EQ (changes, 1);
}

TEST_F (FilterCardTest, SwitchesAndNotifyingKnobsReachTheOwner)
{
    card.onSwitch.setToggleState (false, juce::sendNotification);
    card.keyTracking.setToggleState (false, juce::sendNotification);
    card.mixKnob.setValue (40.0, true);
    // Changes the value without notifying, so the total stays at two switches plus one knob.
    card.mixKnob.setValue (30.0, false);
    EXPECT_EQ (changes, 3);
}

TEST_F (FilterCardTest, CompactLayoutWhenKeyTrackingIsHiddenOnALowCard)
{
    card.keyTracking.setVisible (false);
    card.setSize (400, 326);
    // Hiding key tracking is not enough by itself; the card must also be low.
    EXPECT_FALSE (card.isCompactLayout()); // tall enough for the normal layout

    card.setSize (400, 200);
    EXPECT_TRUE (card.isCompactLayout());
    EXPECT_TRUE (card.captionArea().isEmpty());
    // Right of the on switch (92..386): min(294 - 64, 240) = 230; the box (230 - 6) / 2.
    EXPECT_EQ (card.styleBox.getBounds(), juce::Rectangle<int> (274, 14, 112, 30));
    EXPECT_EQ (card.typeSelector.getBounds(), juce::Rectangle<int> (156, 14, 112, 30));
    // Rest below the heading: 200 - 28 - 40 = 132 < 143, so a 40-pixel graph.
    EXPECT_EQ (card.graphArea(), juce::Rectangle<int> (14, 54, 372, 40));
    EXPECT_TRUE (card.cutoffKnob.isCompact());
    EXPECT_EQ (card.cutoffKnob.getHeight(), 34);
    // The knobs get what is left under the graph, from 54 + 40 + 10 = 104 to 186, and are centred
    // in those 82 pixels.
    EXPECT_EQ (card.cutoffKnob.getY(), 104 + (82 - 34) / 2);

    card.orderHandle.setVisible (false); // the handle lays the card out again
    // The switch takes over the hidden handle's place at the inner edge instead of leaving a gap
    // of 34 + 10 pixels.
    EXPECT_EQ (card.onSwitch.getX(), 14);
}

TEST_F (FilterCardTest, LowGraphIsAnEmptyPanel)
{
    card.keyTracking.setVisible (false);
    card.setSize (400, 100);
    ASSERT_LT (card.graphArea().getHeight(), 40);
    const auto image = render (card);
    // Inset by 2 so that the panel's edge does not take part in the search.
    EXPECT_FALSE (containsColour (image, card.graphArea().reduced (2), colours().shellFilterCurve.withAlpha (1.0f), 40));
    // Proves that the panel was painted, since the check for a missing curve would also pass on a
    // blank image.
    EXPECT_PIXEL (image, card.graphArea().getCentreX(), card.graphArea().getCentreY(), colours().shellElevated);
}

TEST_F (FilterCardTest, Pictures)
{
    LegacyColourSet::makeActive (LegacyColourSet::defaults());
    juce::Component parent;
    ZemLookAndFeel look;
    parent.setSize (card.getWidth(), card.getHeight());
    parent.addAndMakeVisible (card);
    // Set on the parent only; the card finds it through its parent.
    parent.setLookAndFeel (&look);
    savePicture (render (parent), "filter_card_default");

    card.setStyle (0, juce::dontSendNotification);
    card.cutoffKnob.setValue (700.0, false);
    card.resonanceKnob.setValue (6.0, false);
    // The press also sets the resonance from its height: 10 dB is 46/54, or 0.85, of the way up
    // the plot, so the picture shows that value and not exactly 6.0.
    press ({ card.frequencyX (700.0f), card.levelY (10.0f) });
    savePicture (render (parent), "filter_card_dragging");
    // Ends the drag so that the remaining pictures show the card at rest.
    release ({ 0.0f, 0.0f });

    card.setType (2, juce::dontSendNotification);
    card.onSwitch.setToggleState (false, juce::dontSendNotification);
    card.mixKnob.setValue (70.0, false);
    savePicture (render (parent), "filter_card_highpass_off");

    card.keyTracking.setVisible (false);
    card.setType (1, juce::dontSendNotification);
    card.onSwitch.setToggleState (true, juce::dontSendNotification);
    card.setSize (400, 230);
    parent.setSize (400, 230);
    savePicture (render (parent), "filter_card_compact");
    // The look is declared after the parent and so is destroyed before it. It must be detached
    // first.
    parent.setLookAndFeel (nullptr);
}
