/*
 * Checks a switch, a numeric stepper and a toggle chip by sending them events and comparing
 * values, notifications and rendered pixels. The stepper tests follow a value along its routes,
 * namely keys, presses on the two ends and the text entry, and record what onChange reports. The
 * text entry is reached through one static current editor, so it is shared state that has to be
 * closed before the next test. Expected text colours that depend on contrast are computed with the
 * theme's own helpers instead of being written out.
 */
#include "ui/SwitchToggle.h"
#include "ui/ToggleChip.h"
#include "ui/ValueEntry.h"
#include "ui/ValueStepper.h"

#include "WidgetTestSupport.h"
#include "theme/ColourMath.h"
#include "ui/TextWidth.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::blended;
using zem::ui::test::containsColour;

namespace
{
struct SwitchTest : zem::ui::test::WidgetTest
{
    SwitchToggle toggle { "Freeze" };
    // The off thumb starts at x 5, 4 px inside the track, and moves 14 px to x 19 when on. The
    // probes in the tests below rely on these positions.
    SwitchTest() { toggle.setSize (120, 24); } // track (1, 3, 32, 18), thumb row from 7

    // Calls paintButton directly with the hover flag, so the hovered look needs no mouse events.
    // The background is filled first because the disabled track is translucent and its expected
    // colour is a blend with it.
    juce::Image draw (bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        g.fillAll (colours().shellWindow);
        toggle.paintButton (g, highlighted, false);
        return image;
    }
};
} // namespace

TEST_F (SwitchTest, PreferredWidth)
{
    EXPECT_EQ (SwitchToggle().getPreferredWidth(), 36);
    // The label's measured width is rounded up, so a fractional width does not cost the text its
    // last pixel.
    EXPECT_EQ (toggle.getPreferredWidth(), static_cast<int> (std::ceil (textWidth (uiFont (14.0f), "Freeze") + 42.0f)) + 2);
}

TEST_F (SwitchTest, TrackThumbAndBorderFollowTheState)
{
    const auto& c = colours();
    auto image = draw (false);
    EXPECT_PIXEL (image, 1, 10, c.shellControlBorder);
    EXPECT_PIXEL (image, 4, 5, c.shellControlInactive);
    // The expected thumb colour is derived from the fill beneath it, so it is computed anew for
    // the on state, where the fill is different.
    EXPECT_PIXEL (image, 6, 10, contrastingColour (c.shellCheckboxMark, c.shellControlInactive, 3.0f)); // thumb at x 5
    EXPECT_PIXEL (image, 20, 10, c.shellControlInactive);
    EXPECT_TRUE (containsColour (image, { 42, 0, 70, 24 }, c.shellText));

    // Hovering an off switch lights its border when the lit colour stands out.
    ASSERT_GE (contrastRatio (c.shellControlActive, c.shellControlInactive), 2.0f);
    // The contrast is asserted beforehand because the border lights only when it stands out; with
    // a closer pair of colours the next check would mean nothing.
    image = draw (true);
    EXPECT_PIXEL (image, 1, 10, c.shellControlActive);

    toggle.setToggleState (true, juce::dontSendNotification);
    image = draw (true);
    EXPECT_PIXEL (image, 1, 10, c.shellControlBorder); // never against its own fill
    EXPECT_PIXEL (image, 4, 5, c.shellControlActive);
    EXPECT_PIXEL (image, 20, 10, contrastingColour (c.shellCheckboxMark, c.shellControlActive, 3.0f)); // thumb at x 19
    EXPECT_PIXEL (image, 8, 10, c.shellControlActive);

    toggle.setEnabled (false);
    image = draw (false);
    // A disabled switch that is on keeps its active fill at 35 % opacity, here laid over the
    // window colour.
    EXPECT_PIXEL (image, 4, 5, blended (c.shellWindow, c.shellControlActive.withMultipliedAlpha (0.35f)));
    EXPECT_PIXEL (image, 1, 10, c.chordCellOutline);
    EXPECT_TRUE (containsColour (image, { 42, 0, 70, 24 }, c.shellTextDim));
}

//==============================================================================
namespace
{
struct StepperTest : zem::ui::test::WidgetTest
{
    // With false the ends show minus and plus signs; true gives chevrons.
    ValueStepper stepper { false };
    // Values reported by onChange, in order. Tests compare its size to prove that a step which
    // changes nothing stays silent.
    std::vector<int> changes;

    StepperTest()
    {
        stepper.setSize (124, 26);
        stepper.onChange = [this] (int v) { changes.push_back (v); };
    }

    // Closes an editor that a failed assertion may have left open, before the stepper it belongs
    // to is destroyed. The false closes it without the commit that true stands for.
    ~StepperTest() override
    {
        if (auto* e = ValueEntry::currentEditor())
            e->close (false);
    }

    // Presses at mid height of the 26 px stepper, so x alone decides which part is hit.
    void pressAt (int x, bool shift = false)
    {
        stepper.mouseDown (mouse (stepper, { (float) x, 13.0f }, shift ? shiftLeft() : left()));
    }
};
} // namespace

TEST_F (StepperTest, StepsClampWrapAndLargeSteps)
{
    struct Case
    {
        int minimum, maximum, start, largeStep;
        bool wraps;
        int keyCode;
        bool shift;
        int expected;
        bool notifies;
    };
    // Wrapping counts in whole ranges: from 1 in 1..4 a step of 10 gives 11, which is 10 past the
    // minimum, and 10 % 4 = 2 leads to 3. In the last row 0 - 2147483647 lies -2147483642 from the
    // minimum; its remainder is -7, made positive as 4, so the result is -5 + 4 = -1. Without
    // wrapping, 20 + 12 = 32 is clamped to 24.
    const Case cases[] {
        { 0, 10, 10, 1, false, juce::KeyPress::upKey, false, 10, false },
        { 0, 10, 10, 1, true, juce::KeyPress::upKey, false, 0, true },
        { -24, 24, 20, 12, false, juce::KeyPress::upKey, true, 24, true },
        { -24, 24, -20, 12, false, juce::KeyPress::downKey, true, -24, true },
        { 1, 4, 4, 1, true, juce::KeyPress::rightKey, false, 1, true },
        { 1, 4, 1, 1, true, juce::KeyPress::leftKey, false, 4, true },
        { 1, 4, 1, 10, true, juce::KeyPress::upKey, true, 3, true },
        { 5, 5, 5, 1, true, juce::KeyPress::upKey, false, 5, false },
        { 0, 10, 0, 1, false, juce::KeyPress::downKey, false, 0, false },
        { 0, 10, 5, 2147483647, false, juce::KeyPress::upKey, true, 10, true }, // no overflow before the clamp
        { -5, 5, 0, 2147483647, true, juce::KeyPress::downKey, true, -5 + (int) ((-2147483642LL % 11 + 11) % 11), true },
    };
    for (const auto& c : cases)
    {
        // The range goes first so that the start value is judged against the new limits and not
        // those of the previous row. The list is cleared last, just before the key.
        stepper.setRange (c.minimum, c.maximum);
        stepper.setValue (c.start, false);
        stepper.largeStep = c.largeStep;
        stepper.wraps = c.wraps;
        changes.clear();
        // The key counts as handled even when the value cannot move, as at a clamped end.
        EXPECT_TRUE (stepper.keyPressed (key (c.keyCode, c.shift)));
        EXPECT_EQ (stepper.getValue(), c.expected) << c.minimum << ".." << c.maximum << " from " << c.start;
        EXPECT_EQ (changes.size(), c.notifies ? 1u : 0u) << c.minimum << ".." << c.maximum << " from " << c.start;
    }
    // A key that means nothing to the stepper is refused, so it can be passed on.
    EXPECT_FALSE (stepper.keyPressed (key ('x')));
}

TEST_F (StepperTest, RangeTextWidthAndParts)
{
    stepper.setValue (7, false);
    // Limits given in the wrong order are swapped.
    stepper.setRange (10, 0);
    EXPECT_EQ (stepper.getMinimum(), 0);
    EXPECT_EQ (stepper.getMaximum(), 10);
    // Narrowing the range pulls the value down to the new maximum without calling onChange.
    stepper.setRange (0, 5);
    EXPECT_EQ (stepper.getValue(), 5);
    EXPECT_TRUE (changes.empty());
    stepper.setTextWidth (10);
    EXPECT_EQ (stepper.getPreferredWidth(), 92);

    // The ends are 34 px wide each and the text has the 56 px between them: 34 + 56 + 34 = 124.
    // Part 0 also stands for a point outside, such as y 26, one past the last row.
    EXPECT_EQ (stepper.partAt ({ 0, 0 }), 1);
    EXPECT_EQ (stepper.partAt ({ 33, 25 }), 1);
    EXPECT_EQ (stepper.partAt ({ 34, 10 }), 0);
    EXPECT_EQ (stepper.partAt ({ 89, 10 }), 0);
    EXPECT_EQ (stepper.partAt ({ 90, 10 }), 2);
    EXPECT_EQ (stepper.partAt ({ 123, 10 }), 2);
    EXPECT_EQ (stepper.partAt ({ 10, 26 }), 0);
}

TEST_F (StepperTest, PressesActAtOnceAndTextClicksOpenTheEntry)
{
    stepper.setRange (0, 10);
    stepper.setValue (5, false);
    // The value changes on the press itself: 5 becomes 4 before any release.
    pressAt (10);
    EXPECT_EQ (changes, std::vector<int> { 4 });
    stepper.largeStep = 3;
    // Shift uses the large step, 4 + 3 = 7.
    pressAt (110, true);
    EXPECT_EQ (stepper.getValue(), 7);
    // The release after a press on an end must not open the entry, which is reserved for clicks on
    // the text.
    stepper.mouseUp (mouse (stepper, { 110.0f, 13.0f }));
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);

    stepper.mouseDown (mouse (stepper, { 60.0f, 13.0f }, left()));
    stepper.mouseUp (mouse (stepper, { 60.0f, 13.0f }));
    auto* editor = ValueEntry::currentEditor();
    ASSERT_NE (editor, nullptr);
    // The text part, x 34 to 89 and 26 px high, less 1 px on each side.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (35, 1, 54, 24));
    EXPECT_EQ (editor->getText(), "7");
    editor->setText ("3");
    editor->close (true);
    EXPECT_EQ (stepper.getValue(), 3);
    EXPECT_EQ (changes.back(), 3);

    // A typed value between two integers goes through the display and is rounded.
    stepper.setValueFormatter ([] (int v) { return juce::String (v) + " st"; });
    // The entry starts with the formatted text, but a bare number is accepted too; 6.6 becomes 7.
    stepper.openValueEntry();
    ASSERT_NE (ValueEntry::currentEditor(), nullptr);
    EXPECT_EQ (ValueEntry::currentEditor()->getText(), "3 st");
    ValueEntry::currentEditor()->setText ("6.6");
    ValueEntry::currentEditor()->close (true);
    EXPECT_EQ (stepper.getValue(), 7);

    stepper.setEnabled (false);
    // Presses, text clicks and keys must all leave this count as it is while the stepper is
    // disabled.
    const auto before = changes.size();
    pressAt (10);
    stepper.mouseDown (mouse (stepper, { 60.0f, 13.0f }, left()));
    stepper.mouseUp (mouse (stepper, { 60.0f, 13.0f }));
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
    EXPECT_FALSE (stepper.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_EQ (changes.size(), before);
}

TEST_F (StepperTest, UnavailableEndIsDimAndNeverFilled)
{
    const auto& c = colours();
    stepper.setRange (0, 10);
    stepper.setValue (10, false);
    // The mouse rests on the plus end while the value is at its maximum, so hovering alone must
    // not light it.
    stepper.mouseMove (mouse (stepper, { 110.0f, 13.0f }));
    auto image = render (stepper);
    EXPECT_PIXEL (image, 96, 5, c.shellControlInactive); // plus area not filled
    EXPECT_TRUE (containsColour (image, { 92, 2, 30, 22 }, c.shellTextDim));
    EXPECT_PIXEL (image, 33, 13, c.shellControlBorder); // dividers
    EXPECT_PIXEL (image, 90, 13, c.shellControlBorder);
    EXPECT_PIXEL (image, 0, 0, c.shellControlBorder);
    EXPECT_TRUE (containsColour (image, { 38, 0, 48, 26 }, c.shellText)); // the value text

    stepper.mouseMove (mouse (stepper, { 10.0f, 13.0f }));
    image = render (stepper);
    EXPECT_PIXEL (image, 4, 5, c.shellControlActive);
    // The minus end is 34 px wide and 26 px high, so its sign is centred at (17, 13).
    EXPECT_PIXEL (image, 17, 13, onActive()); // the minus sign's middle

    // With wrapping, plus leads from 10 back to 0, so the end is available again and lights up
    // under the mouse.
    stepper.wraps = true;
    stepper.mouseMove (mouse (stepper, { 110.0f, 13.0f }));
    image = render (stepper);
    EXPECT_PIXEL (image, 96, 5, c.shellControlActive);
}

TEST_F (StepperTest, ChevronsPointOutwards)
{
    ValueStepper arrows (true);
    arrows.setSize (124, 26);
    arrows.setRange (0, 10);
    arrows.setValue (5, false);
    const auto image = render (arrows);
    // Minus area centre (17, 13), m = 22, d = 3.96: the tip points left, the arms to the right.
    EXPECT_TRUE (containsColour (image, { 14, 12, 3, 3 }, colours().shellText, 40));
    EXPECT_FALSE (containsColour (image, { 19, 12, 2, 3 }, colours().shellText, 40));
    // The plus end mirrors the minus end across the 124 px width: 124 - 14 - 3 = 107 for the tip
    // and 124 - 19 - 2 = 103 for the empty space between the arms.
    EXPECT_TRUE (containsColour (image, { 107, 12, 3, 3 }, colours().shellText, 40));
    EXPECT_FALSE (containsColour (image, { 103, 12, 2, 3 }, colours().shellText, 40));
}

//==============================================================================
using ChipTest = zem::ui::test::WidgetTest;

TEST_F (ChipTest, OnStateFillAndContrastingText)
{
    const auto& c = colours();
    // The number picks the fill used in the on state: 0 gives the alert accent and 1 the normal
    // accent.
    ToggleChip mute ("M", 0), solo ("S", 1);
    EXPECT_TRUE (mute.getClickingTogglesState());
    for (auto* chip : { &mute, &solo })
        chip->setSize (22, 18);

    auto image = render (mute);
    EXPECT_PIXEL (image, 4, 4, c.shellCard);
    EXPECT_PIXEL (image, 1, 9, c.shellBorder);
    mute.setToggleState (true, juce::dontSendNotification);
    solo.setToggleState (true, juce::dontSendNotification);
    image = render (mute);
    EXPECT_PIXEL (image, 4, 4, c.shellAccentAlert);
    EXPECT_PIXEL (image, 1, 9, c.shellText);
    EXPECT_TRUE (containsColour (image, { 5, 3, 12, 12 }, legibleTextOn (c.shellAccentAlert, c.shellText, textContrast)));
    image = render (solo);
    EXPECT_PIXEL (image, 4, 4, c.shellAccent);

    // "shell.text" too close to the fill: the text switches to a legible colour.
    auto set = zem::ui::test::distinctColours();
    set.shellAccentAlert = juce::Colour (0xffe8e8e8);
    // The chips paint with the active set, so from here on the expectations read from set and no
    // longer from c.
    LegacyColourSet::makeActive (set);
    image = render (mute);
    const auto expected = legibleTextOn (set.shellAccentAlert, set.shellText, textContrast);
    // Guards the setup: if the theme's text were still legible on this fill, the check below could
    // not show that the colour was replaced.
    EXPECT_NE (expected, set.shellText);
    EXPECT_GE (contrastRatio (expected, set.shellAccentAlert), textContrast);
    EXPECT_TRUE (containsColour (image, { 5, 3, 12, 12 }, expected));

    mute.setEnabled (false);
    image = render (mute);
    EXPECT_PIXEL (image, 4, 4, set.shellAccentAlert.withMultipliedSaturation (0.2f));
}

TEST_F (ChipTest, TextIsNeverShortened)
{
    // Laid out whole and centred, the two bars of this text land outside the
    // chip; a text cut to the chip's width would show the first bar.
    ToggleChip chip ("I" + juce::String::repeatedString (" ", 30) + "I", 1);
    chip.setSize (22, 18);
    // The area leaves out a 2 px rim on each side, so the border cannot be mistaken for text.
    EXPECT_FALSE (containsColour (render (chip), { 2, 2, 18, 14 }, colours().shellText, 60));
}
