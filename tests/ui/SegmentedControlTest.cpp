/*
 * Checks a row of exclusive segments that turns into a drop-down list when it is too narrow for
 * them. One selected index, -1 for none, is shared by both forms; the list uses index + 1 as its
 * item id and is kept in step. Clicks, arrow keys and list choices report through one callback,
 * while setting the index with false does not. Positions are taken from the control's own segment
 * rectangles, since text widths depend on the font.
 */
#include "ui/SegmentedControl.h"

#include "WidgetTestSupport.h"
#include "ui/TextWidth.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
// Starts with the first of three segments selected and collects the reported indices.
struct SegmentedControlTest : zem::ui::test::WidgetTest
{
    SegmentedControl control { { "Low Pass", "High Pass", "Band Pass" }, 0 };
    std::vector<int> changes;

    SegmentedControlTest()
    {
        control.onChange = [this] (int i) { changes.push_back (i); };
        // 40 pixels more than preferred keep the control in segment form, with spare width to
        // share out.
        control.setSize (control.getPreferredWidth() + 40, 28);
    }

    // A press alone is enough, as selection happens on mouse down.
    void click (juce::Point<float> at) { control.mouseDown (mouse (control, at, left())); }
};
} // namespace

TEST_F (SegmentedControlTest, SelectionFromConstructionAndItems)
{
    // Index 5 is out of range for three items and becomes -1 at construction, whereas setItems
    // moves the old index into the new range.
    SegmentedControl none ({ "Off", "Every 2nd", "All" }, 5);
    EXPECT_EQ (none.getSelectedIndex(), -1);
    none.setItems ({ "Off", "Every 2nd", "All" });
    EXPECT_EQ (none.getSelectedIndex(), 0); // none is clamped to 0
    none.setSelectedIndex (2, false);
    // Index 2 no longer exists with two items, so it drops to 1, which is id 2 in the list.
    none.setItems ({ "A", "B" });
    EXPECT_EQ (none.getSelectedIndex(), 1);
    EXPECT_EQ (none.fallbackList().getSelectedId(), 2);
    none.setItems ({});
    EXPECT_EQ (none.getSelectedIndex(), -1);
    EXPECT_EQ (none.fallbackList().getNumItems(), 0);
    EXPECT_TRUE (changes.empty());
}

TEST_F (SegmentedControlTest, SpareWidthIsSharedEqually)
{
    const auto f = uiFont (15.0f);
    float natural[3], sum = 0.0f;
    const juce::StringArray items { "Low Pass", "High Pass", "Band Pass" };
    for (int i = 0; i < 3; ++i)
        sum += natural[i] = textWidth (f, items[i]) + 28.0f;
    // The 8 pixels are two margins and two gaps of 2 each, and 12 more are left over, so each
    // segment grows by about 4.
    control.setSize (static_cast<int> (std::ceil (sum)) + 8 + 12, 30);
    const auto W = static_cast<float> (control.getWidth());
    const auto spare = (W - 8.0f - sum) / 3.0f;
    const auto& s = control.segmentRectangles();
    ASSERT_EQ (s.size(), 3u);
    EXPECT_FLOAT_EQ (s[0].getX(), 2.0f);
    EXPECT_FLOAT_EQ (s[0].getWidth(), natural[0] + spare);
    EXPECT_FLOAT_EQ (s[1].getX(), 2.0f + natural[0] + spare + 2.0f);
    EXPECT_FLOAT_EQ (s[1].getWidth(), natural[1] + spare);
    // Measured from the right edge, so rounding in the earlier widths cannot leave a gap at the
    // end.
    EXPECT_FLOAT_EQ (s[2].getRight(), W - 2.0f); // the last takes what remains
    EXPECT_FLOAT_EQ (s[2].getY(), 2.0f);
    EXPECT_FLOAT_EQ (s[2].getHeight(), 26.0f);
    EXPECT_EQ (control.getPreferredWidth(), static_cast<int> (std::ceil (2.0f + sum + 6.0f)));
}

TEST_F (SegmentedControlTest, ClicksGapsAndDisabledControl)
{
    // A copy, not a reference, so the positions stay the same while the control's state is changed
    // below.
    const auto s = control.segmentRectangles();
    click ({ s[1].getCentreX(), 10.0f });
    EXPECT_EQ (changes, std::vector<int> { 1 });
    click ({ s[1].getCentreX(), 10.0f }); // the selected segment again
    EXPECT_EQ (changes.size(), 1u);
    click ({ s[0].getRight() + 1.0f, 10.0f }); // in the gap: the left-hand segment
    EXPECT_EQ (control.getSelectedIndex(), 0);
    // A right press on another segment must not select it.
    control.mouseDown (mouse (control, { s[2].getCentreX(), 10.0f }, right()));
    EXPECT_EQ (control.getSelectedIndex(), 0);
    // With a height of 28, y = 28 is the first row outside.
    EXPECT_EQ (control.segmentAt ({ s[2].getCentreX(), 28.0f }), -1); // below the control

    control.setEnabled (false);
    click ({ s[2].getCentreX(), 10.0f });
    EXPECT_FALSE (control.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (control.getSelectedIndex(), 0);
    // While disabled, the selected segment has the same fill as the others.
    const auto image = render (control);
    EXPECT_PIXEL (image, static_cast<int> (s[0].getX()) + 2, 4, colours().chordCellFill);
    EXPECT_TRUE (containsColour (image, s[0].toNearestInt(), colours().shellTextDim));
    EXPECT_PIXEL (image, static_cast<int> (s[1].getX()) + 2, 4, colours().chordCellFill); // the background
    EXPECT_PIXEL (image, static_cast<int> (s[1].getX()) - 1, 0, colours().chordCellOutline); // divider
}

TEST_F (SegmentedControlTest, ArrowKeysWrapRound)
{
    // From the last segment, right goes round to index 0 and left goes back to 2. The up key is
    // not used by the control and is passed on.
    control.setSelectedIndex (2, false);
    EXPECT_TRUE (control.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (changes, std::vector<int> { 0 });
    EXPECT_TRUE (control.keyPressed (key (juce::KeyPress::leftKey)));
    EXPECT_EQ (control.getSelectedIndex(), 2);
    EXPECT_FALSE (control.keyPressed (key (juce::KeyPress::upKey)));

    // With nothing selected, left picks the last segment and right the first.
    control.setSelectedIndex (-1, false);
    EXPECT_TRUE (control.keyPressed (key (juce::KeyPress::leftKey)));
    EXPECT_EQ (control.getSelectedIndex(), 2);
    control.setSelectedIndex (-1, false);
    EXPECT_TRUE (control.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (control.getSelectedIndex(), 0);

    SegmentedControl single ({ "Only" }, 0);
    int calls = 0;
    single.onChange = [&] (int) { ++calls; };
    EXPECT_TRUE (single.keyPressed (key (juce::KeyPress::rightKey))); // used though nothing changed
    EXPECT_EQ (calls, 0);
    // Without any items there is nothing to move to, so the key is not consumed.
    EXPECT_FALSE (SegmentedControl().keyPressed (key (juce::KeyPress::rightKey)));
}

TEST_F (SegmentedControlTest, NarrowControlShowsTheDropDownList)
{
    EXPECT_FALSE (control.isShowingList());
    // One pixel below the preferred width is enough to switch, and exactly the preferred width,
    // set further down, switches back.
    control.setSize (control.getPreferredWidth() - 1, 28);
    EXPECT_TRUE (control.isShowingList());
    EXPECT_EQ (control.fallbackList().getBounds(), control.getLocalBounds());
    EXPECT_EQ (control.fallbackList().getNumItems(), 3);
    EXPECT_EQ (control.fallbackList().getItemId (2), 3);

    // A choice in the list is reported as an index: id 3 arrives as 2.
    control.fallbackList().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (changes, std::vector<int> { 2 });
    // The other direction updates the list without a callback, so the two cannot trigger each
    // other.
    control.setSelectedIndex (1, false);
    EXPECT_EQ (control.fallbackList().getSelectedId(), 2);
    EXPECT_EQ (changes.size(), 1u);

    control.setSize (control.getPreferredWidth(), 28);
    EXPECT_FALSE (control.isShowingList());

    SegmentedControl single ({ "Only one" }, 0);
    single.setSize (10, 28);
    EXPECT_FALSE (single.isShowingList()); // a single segment is squeezed instead
}

TEST_F (SegmentedControlTest, PaintsSelectedHoveredAndOutline)
{
    const auto& c = colours();
    const auto s = control.segmentRectangles();
    // Hovers a segment that is neither selected nor next to the selected one, so the three fills
    // can be told apart.
    control.mouseMove (mouse (control, { s[2].getCentreX(), 10.0f }));
    const auto image = render (control);
    EXPECT_PIXEL (image, static_cast<int> (s[0].getX()) + 1, 4, c.shellControlActive);
    EXPECT_TRUE (containsColour (image, s[0].toNearestInt(), onActive()));
    EXPECT_PIXEL (image, static_cast<int> (s[1].getX()) + 1, 4, c.shellControlInactive);
    EXPECT_TRUE (containsColour (image, s[1].toNearestInt(), c.shellText));
    EXPECT_PIXEL (image, static_cast<int> (s[2].getX()) + 1, 4, c.shellElevated);
    EXPECT_PIXEL (image, static_cast<int> (s[1].getX()) - 1, 14, c.shellControlBorder); // divider
    EXPECT_PIXEL (image, 0, 14, c.shellControlBorder);

    // Leaving must clear the hover, or the last segment would stay lit.
    control.mouseExit (mouse (control, { -5.0f, 10.0f }));
    const auto after = render (control);
    EXPECT_PIXEL (after, static_cast<int> (s[2].getX()) + 1, 4, c.shellControlInactive);
}

// The tip belongs to one index and is looked up by position, so the neighbours and points outside
// the control have to return an empty text.
TEST_F (SegmentedControlTest, ASegmentsTipShowsOverThatSegmentOnly)
{
    control.setSegmentTooltip (1, "Passes the highs");
    const auto& s = control.segmentRectangles();
    ASSERT_EQ (s.size(), 3u);
    EXPECT_EQ (control.tooltipAt (s[1].getCentre()), "Passes the highs");
    EXPECT_TRUE (control.tooltipAt (s[0].getCentre()).isEmpty());
    EXPECT_TRUE (control.tooltipAt (s[2].getCentre()).isEmpty());
    EXPECT_TRUE (control.tooltipAt ({ -5.0f, 5.0f }).isEmpty());

    // Too narrow: the drop-down list stands in and the segments have no tips.
    control.setSize (40, 28);
    ASSERT_TRUE (control.isShowingList());
    EXPECT_TRUE (control.tooltipAt ({ 20.0f, 14.0f }).isEmpty());
}
