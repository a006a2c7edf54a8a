/*
 * Drives a knob without a window: synthetic mouse and key events go straight to its handlers, and
 * the tests then look at its value, the reported changes, the value editor or the rendered pixels.
 * Value changes are snapped and limited to the range, and the callback hears of a change only if
 * the result differs and notification was asked for. The text editor is reached through a static
 * accessor, so the fixture has to close one that a test leaves open.
 */
#include "ui/RingKnob.h"

#include "WidgetTestSupport.h"
#include "ui/TextWidth.h"
#include "ui/ValueEntry.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::blended;

namespace
{
// Unless a test sets another range, the knob runs from 0 to 1 without a coarse step, which the
// drag and text entry numbers rely on.
struct RingKnobTest : zem::ui::test::WidgetTest
{
    RingKnob knob { "Cutoff" };
    std::vector<double> changes;

    RingKnobTest()
    {
        knob.setSize (72, 92); // a full 58-pixel ring: scale 1, centre (36, 29)
        knob.onChange = [this] (double v) { changes.push_back (v); };
    }

    // Runs before the knob member is destroyed, so an editor that is still its child is closed
    // first. Passing false drops the typed text.
    ~RingKnobTest() override
    {
        if (auto* e = ValueEntry::currentEditor())
            e->close (false);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = left()) { knob.mouseDown (mouse (knob, at, mods)); }
    // Takes the press point as well, because the knob works out the distance from there and not
    // from the previous drag event.
    void dragTo (juce::Point<float> from, juce::Point<float> to)
    {
        knob.mouseDrag (mouse (knob, to, left(), from, true));
    }
    // No button is held any more at release, hence the empty modifiers. The flag tells a finished
    // drag from a click.
    void release (juce::Point<float> from, juce::Point<float> to, bool dragged)
    {
        knob.mouseUp (mouse (knob, to, {}, from, dragged));
    }
};
} // namespace

// A maximum at or below the minimum is replaced by minimum + 1e-9, which keeps the span from being
// zero. Value and default are pulled into the new range, here from 3 up to 10 for the default.
TEST_F (RingKnobTest, RangeKeepsAMinimumSpanAndLogOnlyAboveZero)
{
    knob.defaultValue = 3.0;
    knob.setRange (10.0, 5.0, 0.0, false);
    EXPECT_EQ (knob.getMinimum(), 10.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 10.000000001);
    EXPECT_EQ (knob.getValue(), 10.0);
    EXPECT_EQ (knob.defaultValue, 10.0);

    // A logarithmic scale cannot start at 0, so the request is dropped and the knob stays linear.
    knob.setRange (0.0, 20000.0, 0.0, true);
    EXPECT_FALSE (knob.isLogarithmic());
    // A negative step counts as 0, meaning no snapping.
    knob.setRange (20.0, 20000.0, -1.0, true);
    EXPECT_TRUE (knob.isLogarithmic());
    EXPECT_EQ (knob.getStep(), 0.0);
    EXPECT_TRUE (changes.empty()); // setRange never notifies, even though the value moved
}

TEST_F (RingKnobTest, SetValueSnapsAndReportsOnlyChanges)
{
    knob.setRange (0.0, 5.0, 0.05, false);
    // 2.02 / 0.05 = 40.4 rounds to 40 steps, which is 2.0. The following 2.01 is 40.2 steps and
    // lands on the same value, so nothing is reported.
    knob.setValue (2.02, true);
    EXPECT_DOUBLE_EQ (knob.getValue(), 2.0);
    knob.setValue (2.01, true);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0], 2.0);
    // Without notification the value still moves, but the callback stays quiet.
    knob.setValue (4.0, false);
    EXPECT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (knob.snapValue (7.0), 5.0);
    EXPECT_DOUBLE_EQ (knob.snapValue (-1.0), 0.0);
    EXPECT_DOUBLE_EQ (knob.snapValue (0.025), 0.05); // halves away from zero
}

// An arrow key moves by 2 percent of the range, or 10 percent with shift, but by no less than one
// step. With 0 to 100 and step 10, the 2 percent would be 2, so the knob goes from 50 to 60;
// without a step it goes to 52.
TEST_F (RingKnobTest, ArrowKeysMoveAtLeastOneStep)
{
    struct Case
    {
        double minimum, maximum, step;
        bool log;
        double start;
        int keyCode;
        bool shift;
        double expected;
    };
    // In the logarithmic row the percentage applies to the position on the scale: 2000 lies at
    // log(100) / log(1000) = 2/3 of the way, and the key adds 0.02 to that.
    const Case cases[] {
        { 0, 100, 10, false, 50, juce::KeyPress::upKey, false, 60 },
        { 0, 100, 10, false, 50, juce::KeyPress::upKey, true, 60 },
        { 0, 100, 10, false, 50, juce::KeyPress::leftKey, false, 40 },
        { 0, 100, 0, false, 50, juce::KeyPress::rightKey, false, 52 },
        { 0, 100, 0, false, 50, juce::KeyPress::downKey, true, 40 },
        { 20, 20000, 0, true, 2000, juce::KeyPress::upKey, false, 20.0 * std::pow (1000.0, 2.0 / 3.0 + 0.02) },
    };
    for (const auto& c : cases)
    {
        knob.setRange (c.minimum, c.maximum, c.step, c.log);
        knob.setValue (c.start, false);
        EXPECT_TRUE (knob.keyPressed (key (c.keyCode, c.shift)));
        EXPECT_NEAR (knob.getValue(), c.expected, 1e-6 * c.expected) << c.start << " key " << c.keyCode;
    }
    // Relies on the logarithmic row being the last one in the table: 2000 * 1000^0.02 is about
    // 2296.3.
    EXPECT_NEAR (knob.getValue(), 2296.3, 0.05);

    knob.setRange (0, 100, 10, false);
    knob.setValue (100, false);
    changes.clear();
    EXPECT_TRUE (knob.keyPressed (key (juce::KeyPress::upKey))); // consumed silently at the end
    EXPECT_TRUE (changes.empty());
    // An unknown key is left unconsumed so that other components can still use it.
    EXPECT_FALSE (knob.keyPressed (key ('a')));
}

TEST_F (RingKnobTest, VerticalDragSweepsTheRangeIn160Pixels)
{
    knob.setValue (0.5, false);
    const juce::Point<float> ring (36.0f, 29.0f);
    press (ring);
    // 80 of 160 pixels upwards add half the range: 0.5 + 0.5 = 1.0.
    dragTo (ring, ring.translated (25.0f, -80.0f)); // horizontal movement does nothing
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
    ASSERT_EQ (changes.size(), 1u);
    // Going past the end changes nothing and is not saved up. The next position, 40 pixels below
    // the press point, gives 0.5 - 40 / 160 = 0.25 at once.
    dragTo (ring, ring.translated (0.0f, -120.0f));
    EXPECT_EQ (changes.size(), 1u);
    dragTo (ring, ring.translated (0.0f, 40.0f));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
    release (ring, ring.translated (0.0f, 40.0f), true);
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
}

// Press and release on the value text count as a click as long as the pointer stays within the
// threshold. Once it moves further, the gesture is an ordinary drag and the release must not open
// the editor.
TEST_F (RingKnobTest, ClickOnTheValueTextOpensTheEntryAndADragDoesNot)
{
    const auto text = knob.valueTextArea().getCentre();
    // The text lies 2 pixels below the 58-pixel ring and takes the full width.
    EXPECT_EQ (knob.valueTextArea(), juce::Rectangle<float> (0.0f, 60.0f, 72.0f, 16.0f));

    press (text);
    dragTo (text, text.translated (0.0f, -2.0f)); // under 3 pixels: still a possible click
    EXPECT_TRUE (changes.empty());
    release (text, text, false);
    auto* editor = ValueEntry::currentEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getParentComponent(), &knob);
    // The editor is the text area narrowed by 4 pixels on both sides and made 2 pixels taller
    // above and below.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 58, 64, 20));
    EXPECT_EQ (editor->getText(), "0.00");
    editor->setText ("0.7");
    // Passing true takes over the typed text, which arrives as one reported change.
    editor->close (true);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0], 0.7);

    changes.clear();
    press (text);
    dragTo (text, text.translated (0.0f, -16.0f));
    // The drag starts from the 0.7 just typed: 16 / 160 adds 0.1.
    EXPECT_NEAR (knob.getValue(), 0.8, 1e-12);
    release (text, text.translated (0.0f, -16.0f), true);
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);

    press ({ 36.0f, 29.0f }); // a press on the ring never opens the entry
    release ({ 36.0f, 29.0f }, { 36.0f, 29.0f }, false);
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
}

TEST_F (RingKnobTest, RightClickDoubleClickAndDisabledKnob)
{
    int rightClicks = 0;
    knob.onRightClick = [&] { ++rightClicks; };
    knob.setValue (0.3, false);
    // A right press goes to the callback and does not begin a drag or alter the value.
    press ({ 36.0f, 29.0f }, right());
    EXPECT_EQ (rightClicks, 1);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);

    knob.defaultValue = 0.6;
    knob.mouseDoubleClick (mouse (knob, { 36.0f, 29.0f }, left()));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.6);
    knob.mouseDoubleClick (mouse (knob, { 36.0f, 29.0f }, left()));
    EXPECT_EQ (changes.size(), 1u); // already at the default

    // The handlers are called directly, so the knob itself has to refuse them all while disabled,
    // including openValueEntry called from code.
    knob.setEnabled (false);
    press ({ 36.0f, 29.0f }, right());
    EXPECT_EQ (rightClicks, 1);
    press ({ 36.0f, 29.0f });
    dragTo ({ 36.0f, 29.0f }, { 36.0f, 0.0f });
    knob.mouseDoubleClick (mouse (knob, { 36.0f, 29.0f }, left()));
    EXPECT_FALSE (knob.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_FALSE (knob.keyPressed (key (juce::KeyPress::returnKey)));
    knob.openValueEntry();
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.6);
    EXPECT_EQ (changes.size(), 1u);
}

// Without a formatter the step chooses the decimals: none for a step of 1, two for 0.5. A
// formatter replaces both. Rounding for display differs from snapValue, which rounds halves away
// from zero.
TEST_F (RingKnobTest, ValueTextsAndPreferredWidth)
{
    knob.setRange (0.0, 10.0, 1.0, false);
    EXPECT_EQ (knob.formatValue (2.6), "3");
    EXPECT_EQ (knob.formatValue (2.5), "2"); // halves to even
    knob.setRange (0.0, 10.0, 0.5, false);
    EXPECT_EQ (knob.formatValue (2.5), "2.50");
    EXPECT_EQ (knob.formatValue (0.714), "0.71");
    knob.setValueFormatter ([] (double v) { return juce::String (v * 100.0, 0) + "%"; });
    EXPECT_EQ (knob.formatValue (0.5), "50%");

    EXPECT_EQ (knob.getPreferredWidth(), 72);
    knob.setCompact (true);
    knob.setValue (5.0, false);
    // The compact width follows the wider of the label and the text of the current value, 5.0
    // shown as "500%". The 44 pixels on top leave room for the ring and the gap beside it.
    const auto widest = std::max (textWidth (uiFont (11.0f), "Cutoff"), textWidth (monoFont (13.0f), "500%"));
    EXPECT_EQ (knob.getPreferredWidth(), static_cast<int> (std::ceil (widest)) + 44);
}

TEST_F (RingKnobTest, CompactGeometry)
{
    knob.setCompact (true);
    knob.setSize (120, 40);
    // The 34-pixel ring is centred in the height, (40 - 34) / 2 = 3, and the text column starts 6
    // pixels to its right.
    EXPECT_EQ (knob.ringBox(), juce::Rectangle<float> (0.0f, 3.0f, 34.0f, 34.0f));
    EXPECT_EQ (knob.valueTextArea(), juce::Rectangle<float> (40.0f, 4.0f, 80.0f, 16.0f));
    knob.openValueEntry(); // used unchanged in compact mode
    ASSERT_NE (ValueEntry::currentEditor(), nullptr);
    // Again 2 pixels taller above and below than the text, but without the side inset of the
    // normal layout.
    EXPECT_EQ (ValueEntry::currentEditor()->getBounds(), juce::Rectangle<int> (40, 2, 80, 20));
}

// Samples single pixels around the ring centre (36, 29). They are chosen to miss the other parts:
// x = 30 is just left of the pointer, where the arc of a half-way value still runs, while (56, 36)
// lies beyond its end and shows the bare track.
TEST_F (RingKnobTest, PaintsTrackArcBodyAndPointer)
{
    const auto& c = colours();
    knob.setValue (0.5, false); // pointer straight up
    auto image = render (knob);
    EXPECT_PIXEL (image, 30, 8, c.shellAccent);                               // arc at twelve o'clock, radius 22
    EXPECT_PIXEL (image, 56, 36, blended (c.shellWindow, c.shellTextDim.withAlpha (0.2f))); // track, lower right
    EXPECT_PIXEL (image, 36, 51, c.shellWindow);                              // the gap at the bottom
    EXPECT_PIXEL (image, 36, 21, c.shellText);                                // pointer, radius 8
    EXPECT_PIXEL (image, 31, 34, c.shellCard);                                // body
    EXPECT_PIXEL (image, 36, 43, c.shellText);                                // body outline, radius 14

    // A highlighted body is tinted with the arc colour at 55 percent over the card colour. The
    // colour comes from the source function, which takes priority over the default accent.
    knob.setHighlighted (true);
    knob.setArcColourSource ([] { return juce::Colour (0xff0000ff); });
    image = render (knob);
    EXPECT_PIXEL (image, 30, 8, juce::Colour (0xff0000ff));
    EXPECT_PIXEL (image, 31, 34, blended (c.shellCard, juce::Colour (0xff0000ff).withMultipliedAlpha (0.55f)));

    // An empty source hands the choice back to the fixed arc colour set below.
    knob.setArcColourSource ({});
    knob.setHighlighted (false);
    knob.setArcColour (juce::Colour (0xffff0000));
    knob.setEnabled (false);
    image = render (knob);
    // The disabled arc is translucent, so the track under it shows through and the expected colour
    // needs two blends, first track over window and then arc over track.
    const auto faded = juce::Colour (0xffff0000).withMultipliedSaturation (0.2f).withMultipliedAlpha (0.6f);
    EXPECT_PIXEL (image, 30, 8, blended (blended (c.shellWindow, c.shellTextDim.withAlpha (0.2f)), faded)); // over the track
    EXPECT_PIXEL (image, 36, 21, c.shellTextDim);
}

TEST_F (RingKnobTest, ShortKnobDrawsOnlyItsTexts)
{
    knob.setSize (72, 38);
    // The texts keep their 34 pixels (92 - 58 at full size), so a height of 38 leaves 4 for the
    // ring, too little to draw it.
    EXPECT_EQ (knob.ringBox().getWidth(), 4.0f);
    const auto image = render (knob);
    int painted = 0;
    // The value text starts at 4 + 2 = 6, so rows 0 to 5 must keep the plain background.
    for (int y = 0; y < 6; ++y) // the value text starts at s + 2
        for (int x = 0; x < 72; ++x)
            painted += image.getPixelAt (x, y) != colours().shellWindow ? 1 : 0;
    EXPECT_EQ (painted, 0);
}
