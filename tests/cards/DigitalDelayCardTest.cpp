/*
 * Tests DigitalDelayCard's timing model, its draggable echo picture and its layout. One Time knob
 * serves two modes: synced, it holds an index into a table of note lengths whose duration depends
 * on the tempo; free, it holds milliseconds. Switching modes converts between the two and takes a
 * remembered millisecond value into account. Time and feedback then determine the echo taps, and a
 * press in the picture runs the other way, from a position back to both knobs. Tests send mouse
 * events straight to the handlers and count onChange calls.
 */
#include "cards/DigitalDelayCard.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/ZemLookAndFeel.h"

#include <cmath>

using namespace zem::ui;

namespace
{
struct DigitalDelayCardTest : zem::ui::test::WidgetTest
{
    DigitalDelayCard card;
    int changes = 0;

    DigitalDelayCardTest()
    {
        card.onChange = [this] { ++changes; };
    }

    // Goes through the knob itself, because a right click there is the user's way to toggle
    // between synced and free time.
    void rightClickTime()
    {
        card.timeKnob.mouseDown (mouse (card.timeKnob, { 10.0f, 10.0f }, right()));
    }

    // A complete gesture without movement: the press alone sets the values, and the release ends
    // the drag.
    void press (juce::Point<float> at)
    {
        card.mouseDown (mouse (card, at, left()));
        card.mouseUp (mouse (card, at, left()));
    }

    /** A point at time t seconds on the timeline and `above` pixels over the base line. */
    juce::Point<float> at (double t, float above) const
    {
        // Inverts the card's own mapping over a 3-second timeline, so t = 0.6 lies a fifth of the
        // way across. Reading the geometry on each call keeps points right after a resize.
        const auto g = card.geometry();
        return { g.timelineLeft + g.timelineWidth * static_cast<float> (t / 3.0), g.baseY - above };
    }

    void picture (const juce::String& name)
    {
        // The active colours are shared between tests, so they are reset first to keep the picture
        // independent of what ran before.
        resetActiveLegacyColours();
        ZemLookAndFeel lnf;
        juce::Component board;
        board.setSize (card.getWidth(), card.getHeight());
        board.addAndMakeVisible (card);
        board.setLookAndFeel (&lnf);
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (activeLegacyColours().shellWindow);
            board.paintEntireComponent (g, true);
        }
        savePicture (image, name);
        // The look and the board end with this call while the card goes on to the next picture, so
        // both are detached here.
        board.setLookAndFeel (nullptr);
        board.removeChildComponent (&card);
    }
};
} // namespace

TEST_F (DigitalDelayCardTest, StartsSyncedAtADottedEighth)
{
    EXPECT_EQ (card.getWidth(), 440);
    EXPECT_EQ (card.getHeight(), 332);
    EXPECT_TRUE (card.isSynced());
    EXPECT_FALSE (card.syncSwitch.isVisible());
    EXPECT_TRUE (card.pingPongSwitch.getToggleState());
    EXPECT_TRUE (card.timeKnob.isHighlighted());
    EXPECT_EQ (card.orderHandle.getOrderNumber(), 1);
    EXPECT_EQ (card.timeKnob.getValueText(), "1/8 D");
    // At 120 BPM a quarter lasts 0.5 s and an eighth 0.25 s, and the dot makes it 0.375 s.
    EXPECT_DOUBLE_EQ (card.getDelaySeconds(), 0.375);
    EXPECT_EQ (card.toneKnob.getValueText(), "5.0 kHz");
    EXPECT_EQ (card.feedbackKnob.getValueText(), "50%");
    EXPECT_EQ (card.formatTime (9.0), "1/2"); // clamped into the table
}

TEST_F (DigitalDelayCardTest, RightClickOnTimeSwitchesModesKeepingTheTime)
{
    rightClickTime();
    EXPECT_FALSE (card.isSynced());
    EXPECT_FALSE (card.timeKnob.isHighlighted());
    // The same knob now counts milliseconds: index 4 has become 375, and the second right click
    // turns it back into 4.
    EXPECT_DOUBLE_EQ (card.timeKnob.getValue(), 375.0);
    EXPECT_EQ (card.timeKnob.getValueText(), "375 ms");
    EXPECT_DOUBLE_EQ (card.timeKnob.getMaximum(), 1500.0);
    EXPECT_EQ (changes, 1);

    rightClickTime();
    EXPECT_TRUE (card.isSynced());
    EXPECT_DOUBLE_EQ (card.timeKnob.getValue(), 4.0);
    EXPECT_EQ (changes, 2);

    // Free 300 ms at 120 BPM lies nearest to a quarter triplet (333 ms) by ratio.
    card.setSync (false, false);
    card.timeKnob.setValue (300.0, true);
    EXPECT_DOUBLE_EQ (card.getLastMilliseconds(), 300.0);
    // 333 / 300 = 1.11, against 300 / 250 = 1.2 for the plain eighth and 375 / 300 = 1.25 for the
    // dotted one.
    card.setSync (true, false);
    EXPECT_EQ (card.timeKnob.getValueText(), "1/4 T");
}

TEST_F (DigitalDelayCardTest, FarFromTheRememberedTimeTheConvertedTimeIsUsed)
{
    card.setTempo (60.0);
    card.timeKnob.setValue (7.0, false); // "1/2" at 60 BPM: 2 s
    // The half note lasts 2 s, beyond the free range, so the conversion stops at the 1500 ms
    // maximum, and that becomes the remembered time.
    card.setSync (false, true);
    EXPECT_DOUBLE_EQ (card.timeKnob.getValue(), 1500.0);
    EXPECT_DOUBLE_EQ (card.getLastMilliseconds(), 1500.0);
    EXPECT_DOUBLE_EQ (card.getDelaySeconds(), 1.5);

    card.setSync (true, false); // 1.5 s at 60 BPM is "1/4 D"
    EXPECT_EQ (card.timeKnob.getValueText(), "1/4 D");
    EXPECT_EQ (changes, 1);
}

TEST_F (DigitalDelayCardTest, TempoIsClampedAndMovesASyncedTime)
{
    card.setTempo (10.0);
    EXPECT_DOUBLE_EQ (card.getTempo(), 20.0);
    card.setTempo (1000.0);
    EXPECT_DOUBLE_EQ (card.getTempo(), 400.0);
    // NaN cannot be clamped by comparing, so it is ignored and the last good tempo stays.
    card.setTempo (std::nan (""));
    EXPECT_DOUBLE_EQ (card.getTempo(), 400.0);
    card.setTempo (90.0);
    // A tempo change keeps the note and moves the seconds: the dotted eighth at 90 BPM is 0.75 x
    // 60 / 90 = 0.5 s.
    EXPECT_DOUBLE_EQ (card.timeKnob.getValue(), 4.0);
    EXPECT_DOUBLE_EQ (card.getDelaySeconds(), 0.5);
}

TEST_F (DigitalDelayCardTest, DragSetsTimeAcrossAndFeedbackUp)
{
    card.setSync (false, false);
    const auto g = card.geometry();
    // The height above the base line at which feedback reaches its 95% maximum.
    const auto span = (g.laneHeight - 4.0f) * 0.92f;

    struct Case
    {
        double t;
        float above;
        double ms, feedback;
    };
    // Time is held within 20 to 1500 ms and feedback within 0 to 95, rounded to whole percent.
    // Half the span gives 95 / 2 = 47.5, which becomes 48.
    for (const auto& k : { Case { 0.0, 0.0f, 20.0, 0.0 }, Case { 2.5, span, 1500.0, 95.0 }, Case { 0.6, span / 2.0f, 600.0, 48.0 },
                           Case { 1.0, -40.0f, 1000.0, 0.0 }, Case { 1.2, span + 5.0f, 1200.0, 95.0 } })
    {
        press (at (k.t, k.above));
        EXPECT_NEAR (card.timeKnob.getValue(), k.ms, 1e-3) << k.t;
        EXPECT_DOUBLE_EQ (card.feedbackKnob.getValue(), k.feedback) << k.above;
        EXPECT_FALSE (card.isDragging());
    }
    EXPECT_NEAR (card.getLastMilliseconds(), 1200.0, 1e-3);

    // Synced at 120 BPM, the time snaps to the nearest division in seconds: 0.43 s is nearer
    // 0.375 (1/8 D) than 0.5, and 0.3 s nearer 0.333 (1/4 T) than 0.25.
    card.setSync (true, false);
    press (at (0.43, 0.0f));
    EXPECT_EQ (card.timeKnob.getValueText(), "1/8 D");
    press (at (0.3, 0.0f));
    EXPECT_EQ (card.timeKnob.getValueText(), "1/4 T");
    press (at (2.9, 0.0f)); // capped at 1.5 s, nearest the half note (1 s)
    EXPECT_EQ (card.timeKnob.getValueText(), "1/2");

    // A press outside the picture changes nothing.
    const auto before = changes;
    press ({ 200.0f, 10.0f });
    EXPECT_EQ (changes, before);
}

TEST_F (DigitalDelayCardTest, GesturesOnADegeneratePictureAreIgnored)
{
    card.setSize (60, 332); // a 32-pixel picture: no timeline between its insets
    // With no width, turning a position into a time would divide by zero or run backwards, so the
    // press must leave both knobs alone.
    ASSERT_LE (card.geometry().timelineWidth, 0.0f);
    const auto c = card.pictureBounds().getCentre().toFloat();
    press (c);
    EXPECT_EQ (changes, 0);
    EXPECT_DOUBLE_EQ (card.timeKnob.getValue(), 4.0);
    EXPECT_DOUBLE_EQ (card.feedbackKnob.getValue(), 50.0);

    card.setSize (440, 150); // wide, but lanes too low for the feedback axis
    card.setSync (false, false);
    // At 4 pixels or less the feedback span, (laneHeight - 4) x 0.92, is no longer positive, so a
    // height cannot be turned into a percentage.
    if (card.geometry().laneHeight <= 4.0f)
    {
        press (card.pictureBounds().getCentre().toFloat());
        EXPECT_EQ (changes, 0);
    }
    (void) render (card);
}

TEST_F (DigitalDelayCardTest, TapsFillTheTimelineWhileAudible)
{
    card.feedbackKnob.setValue (0.0, false);
    // The first echo sounds at full level whatever the feedback; feedback scales the ones after
    // it.
    EXPECT_EQ (card.echoTaps().size(), 1u);

    card.setSync (false, false);
    card.timeKnob.setValue (1500.0, false);
    card.feedbackKnob.setValue (95.0, false);
    // Taps fall at 1.5 s and 3.0 s, so one exactly at the end of the timeline still counts.
    EXPECT_EQ (card.echoTaps().size(), 2u);

    // Neither time nor loudness ends this series, since the last level is about 0.04 at 1.26 s;
    // the tap count itself stops at 63.
    card.timeKnob.setValue (20.0, false); // 0.02 s x 63 = 1.26 s, 0.95^62 > 0.015
    const auto taps = card.echoTaps();
    ASSERT_EQ (taps.size(), 63u);
    for (size_t i = 0; i < taps.size(); ++i)
    {
        EXPECT_NEAR (taps[i].time, 0.02f * (float) (i + 1), 1e-5f);
        EXPECT_NEAR (taps[i].level, std::pow (0.95f, (float) i), 1e-4f);
        EXPECT_EQ (taps[i].side, i % 2 == 0 ? 0 : 1); // odd taps left, even taps right
    }

    card.pingPongSwitch.setToggleState (false, juce::dontSendNotification);
    for (const auto& tap : card.echoTaps())
        EXPECT_EQ (tap.side, 0);

    // The seventh tap has level 0.5^6 = 0.0156 and stays; the eighth, at 0.0078, is dropped.
    card.feedbackKnob.setValue (50.0, false); // 1, 0.5, ... 0.0156 then below 0.015
    EXPECT_EQ (card.echoTaps().size(), 7u);
}

TEST_F (DigitalDelayCardTest, SwitchesMoveBelowTheHeaderWhenItIsNarrow)
{
    const auto headerRowY = card.pingPongSwitch.getY();
    EXPECT_EQ (card.pingPongSwitch.getRight(), 440 - 14);
    card.setSize (260, 332);
    EXPECT_GT (card.pingPongSwitch.getY(), headerRowY + 20);
    EXPECT_EQ (card.pingPongSwitch.getRight(), 260 - 14);

    card.pingPongSwitch.setVisible (false);
    card.orderHandle.setVisible (false);
    card.mixKnob.setVisible (false);
    // Hiding children does not change the card's size, so the layout has to be asked for.
    card.resized();
    // Three knobs share 260 - 28 = 232 pixels in slots of 77, and Feedback is centred in the
    // second.
    EXPECT_EQ (card.feedbackKnob.getBounds().getCentreX(), 14 + 77 + 38);
}

TEST_F (DigitalDelayCardTest, SwitchAndKnobClicksReport)
{
    card.pingPongSwitch.triggerClick();
    card.enableSwitch.triggerClick();
    drainMessages();
    EXPECT_EQ (changes, 2);
    card.toneKnob.setValue (2000.0, true);
    EXPECT_EQ (changes, 3);
}

TEST_F (DigitalDelayCardTest, Pictures)
{
    picture ("digital_delay_default");
    card.setSync (false, false);
    card.timeKnob.setValue (260.0, false);
    card.feedbackKnob.setValue (80.0, false);
    card.toneKnob.setValue (1500.0, false);
    card.pingPongSwitch.setToggleState (false, juce::dontSendNotification);
    picture ("digital_delay_free_mono");
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    // The helper sizes its board from the card, so a resize between pictures is enough.
    card.setSize (300, 260);
    picture ("digital_delay_off_narrow");
}
