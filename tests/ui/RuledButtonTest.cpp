/*
 * Checks the colours and sizes of the ruled button, the select box and the popup menu rows. Button
 * and menu states are passed straight to the look and feel, so that hover and press need no real
 * mouse; the select box is rendered as a whole component. Expected colours come from the active
 * theme, and sample points are placed clear of text and edges so that antialiasing does not
 * disturb an exact comparison.
 */
#include "ui/RuledButton.h"
#include "ui/SelectBox.h"

#include "WidgetTestSupport.h"
#include "ui/TextWidth.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::blended;
using zem::ui::test::containsColour;

using RuledButtonTest = zem::ui::test::WidgetTest;

namespace
{
// Draws background and then text, as the text lies on top. The cast is unchecked, so only a
// juce::TextButton or a class derived from it may be passed.
juce::Image drawButton (juce::Button& b, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    auto& look = b.getLookAndFeel();
    look.drawButtonBackground (g, b, {}, highlighted, down);
    look.drawButtonText (g, static_cast<juce::TextButton&> (b), highlighted, down);
    return image;
}
} // namespace

TEST_F (RuledButtonTest, FillOutlineAndTextFollowTheState)
{
    const auto& c = colours();
    RuledButton button ("Load");
    button.setSize (80, 28);
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    // Hover and press are arguments of the draw calls, while the first three flags are set on the
    // button itself.
    struct Case
    {
        const char* what;
        bool active, toggled, enabled, highlighted, down;
        juce::Colour fill, outline;
    };
    const auto activeFill = c.shellControlActive;
    // Latched and toggled look the same. An inactive button changes to another fill on hover,
    // whereas an active one keeps its fill under a veil of text colour, 8 percent for hover and 16
    // for press. Disabled wins over all of these, even when both latched and toggled.
    const Case cases[] {
        { "idle", false, false, true, false, false, c.shellControlInactive, c.shellControlBorder },
        { "hovered", false, false, true, true, false, c.shellElevated, c.shellControlBorder },
        { "pressed", false, false, true, true, true, c.shellControlActive.darker (0.2f), c.shellControlBorder },
        { "latched", true, false, true, false, false, activeFill, c.shellControlBorder },
        { "toggled", false, true, true, false, false, activeFill, c.shellControlBorder },
        { "latched hovered", true, false, true, true, false, blended (activeFill, c.shellText.withAlpha (0.08f)), c.shellControlBorder },
        { "latched pressed", true, false, true, true, true, blended (activeFill, c.shellText.withAlpha (0.16f)), c.shellControlBorder },
        { "disabled latched", true, true, false, false, false, c.chordCellFill, c.chordCellOutline },
    };
    for (const auto& k : cases)
    {
        button.setActive (k.active);
        button.setToggleState (k.toggled, juce::dontSendNotification);
        button.setEnabled (k.enabled);
        const auto image = drawButton (button, k.highlighted, k.down);
        // x = 3 lies inside the outline and left of the text, x = 1 on the outline. (79, 27) is
        // the last pixel of the 80 x 28 button, so the corner has to be square.
        EXPECT_PIXEL (image, 3, 14, k.fill) << k.what;
        EXPECT_PIXEL (image, 1, 14, k.outline) << k.what;
        EXPECT_PIXEL (image, 79, 27, k.outline) << k.what;
    }
}

TEST_F (RuledButtonTest, TextColourAndPreferredWidth)
{
    // Wide capitals have strokes thick enough to contain pixels of the pure text colour; thin
    // letters might consist of blended edges only.
    RuledButton button ("MMMMMMMM");
    button.setSize (120, 28);
    const juce::Rectangle<int> textArea (10, 6, 100, 16);
    const auto& c = colours();
    auto image = drawButton (button, false, false);
    EXPECT_TRUE (containsColour (image, textArea, c.shellText));
    button.setActive (true);
    image = drawButton (button, false, false);
    EXPECT_TRUE (containsColour (image, textArea, onActive()));
    EXPECT_FALSE (containsColour (image, textArea, c.shellText));
    // The button is still active here, so this also shows that the dim text of a disabled button
    // wins over the active text colour.
    button.setEnabled (false);
    image = drawButton (button, false, false);
    EXPECT_TRUE (containsColour (image, textArea, c.shellTextDim));

    // An empty label leaves just the padding of 28 pixels, which is added to the rounded-up text
    // width below.
    EXPECT_EQ (RuledButton ({}).getPreferredWidth(), 28);
    EXPECT_EQ (button.getPreferredWidth(), static_cast<int> (std::ceil (textWidth (uiFont (13.0f), "MMMMMMMM"))) + 28);
}

using SelectBoxTest = zem::ui::test::WidgetTest;

TEST_F (SelectBoxTest, BoxDividerArrowAndOutline)
{
    const auto& c = colours();
    SelectBox box;
    box.addItem ("Clean", 1);
    box.addItem ("Warm", 2);
    box.setSize (160, 26);
    auto image = render (box);
    EXPECT_PIXEL (image, 2, 2, c.shellControlInactive);
    // 160 - 26 = 134. The divider is 2 pixels wide, so 134 and 135 have its colour and 136 is box
    // fill again.
    EXPECT_PIXEL (image, 134, 13, c.shellControlBorder); // divider at width - 26
    EXPECT_PIXEL (image, 135, 13, c.shellControlBorder);
    EXPECT_PIXEL (image, 136, 2, c.shellControlInactive);
    // With this size the point is (160 - 13, 13 + 2) = (147, 15).
    EXPECT_PIXEL (image, 147, 15, c.shellText); // the bottom of the "v" at (width - 13, height / 2 + 2)
    EXPECT_PIXEL (image, 0, 0, c.shellControlBorder);

    // Fill, lines and arrow all have to switch to their disabled colours.
    box.setEnabled (false);
    image = render (box);
    EXPECT_PIXEL (image, 2, 2, c.chordCellFill);
    EXPECT_PIXEL (image, 134, 13, c.chordCellOutline);
    EXPECT_PIXEL (image, 147, 15, c.shellTextDim);
}

TEST_F (SelectBoxTest, NothingSelectedTextIsDimAndLabelIsPlaced)
{
    SelectBox box;
    box.addItem ("Clean", 1);
    box.setTextWhenNothingSelected ("MMMM");
    box.setSize (160, 26);
    const auto image = render (box);
    // Looking for both colours proves that the placeholder is drawn dim and not merely drawn
    // somewhere.
    EXPECT_TRUE (containsColour (image, { 8, 3, 60, 20 }, colours().shellTextDim));
    EXPECT_FALSE (containsColour (image, { 8, 3, 60, 20 }, colours().shellText));

    // The text of a juce::ComboBox is drawn by a child label. The checked cast stops the test here
    // if the first child is something else.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The width is 160 - 32 = 128, so the label ends at 132, 2 pixels before the divider. At a box
    // width of 30 the same sum is -2, hence the test for zero or less.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 1, 128, 24));
    box.setSize (30, 26); // narrow: the label has no width
    EXPECT_LE (label->getWidth(), 0);
}

TEST_F (SelectBoxTest, PopupItemsShowTheTickedItemByItsFill)
{
    const auto& c = colours();
    SelectBox box;
    auto& look = box.getLookAndFeel();
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        // Black shows where a row painted nothing and gives the translucent separator a known
        // colour to blend with.
        g.fillAll (juce::Colours::black);
        // The flags after the area are separator, active, highlighted, ticked and submenu. The
        // rows are 24 pixels high, so y = 12, 36 and 60 are the middles of the first three.
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "Ticked", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 24, 200, 24 }, false, true, true, false, false, "Hover", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 48, 200, 24 }, false, false, true, false, false, "Off", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 72, 200, 24 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    EXPECT_PIXEL (image, 1, 12, juce::Colours::black); // 2-pixel inset
    EXPECT_PIXEL (image, 3, 12, c.shellControlActive);
    EXPECT_PIXEL (image, 3, 36, c.shellElevated);
    EXPECT_PIXEL (image, 3, 60, juce::Colours::black); // a disabled item is never highlighted
    EXPECT_PIXEL (image, 100, 83, blended (juce::Colours::black, c.shellControlBorder.withAlpha (0.4f))); // separator row
    EXPECT_PIXEL (image, 100, 84, juce::Colours::black);
    // The separator line does not reach the left edge: x = 5 in the same row is still background.
    EXPECT_PIXEL (image, 5, 83, juce::Colours::black);
    EXPECT_EQ (look.getPopupMenuFont().getHeight(), uiFont (13.0f).getHeight());
}
