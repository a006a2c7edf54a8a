/*
 * Tests the rack's ordering logic by calling the order handles' mouse methods directly. The rack
 * is never on the desktop, so cards jump to their slots at once and no message loop is needed. A
 * drag goes from the handle to the rack, which moves the held card, swaps the order when that card
 * passes the middle, and reports once on release if the order differs from the one at the press.
 * Every drag therefore needs a press, then moves, then a release.
 */
#include "cards/FxPairRack.h"

#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

using namespace zem::ui;

namespace
{
struct FxPairRackTest : zem::ui::test::WidgetTest
{
    FxPairRack rack;
    std::vector<bool> reports;
    int moves = 0;

    // The bounds are set before the callbacks, so the first layout is not counted in moves.
    FxPairRackTest()
    {
        rack.setBounds (0, 0, 808, 326);
        rack.onOrderChanged = [this] (bool filterFirst) { reports.push_back (filterFirst); };
        rack.onCardMoved = [this] { ++moves; };
    }

    OrderHandle& handleOf (juce::Component& card)
    {
        // Cards are told apart by address; anything other than the filter card gives the
        // distortion card's handle.
        return &card == &rack.filterCard ? rack.filterCard.orderHandle : rack.distortionCard.orderHandle;
    }

    /** A handle event with the mouse at a rack x (and the handle's own y). */
    juce::MouseEvent at (OrderHandle& handle, int rackX)
    {
        // Converted anew for every event, because the handle moves with its card and the same rack
        // x is a different local x after each step.
        const auto local = handle.getLocalPoint (&rack, juce::Point<int> (rackX, 0)).toFloat();
        return mouse (handle, { local.x, 10.0f }, left(), pressPoint, true);
    }

    /** Presses the card's handle 5 px into it. */
    void press (juce::Component& card) { handleOf (card).mouseDown (mouse (handleOf (card), pressPoint, left())); }
    /** Moves the held mouse so that the card's left edge would land at `leftEdge`. */
    void moveTo (juce::Component& card, int leftEdge)
    {
        auto& handle = handleOf (card);
        // Adds the handle's offset in the card and the grip's offset in the handle. For the filter
        // card, whose handle is at 14, a left edge of 204 means a mouse x of 204 + 14 + 5 = 223.
        handle.mouseDrag (at (handle, leftEdge + handle.getX() + (int) pressPoint.x));
    }
    // The position is relative to the handle, which has moved along with the card, so the release
    // happens wherever the card now is.
    void release (juce::Component& card) { handleOf (card).mouseUp (mouse (handleOf (card), pressPoint, left())); }

    const juce::Point<float> pressPoint { 5.0f, 10.0f };
};
} // namespace

TEST_F (FxPairRackTest, NewRackPutsTheDistortionFirst)
{
    EXPECT_FALSE (rack.isFilterFirst());
    EXPECT_EQ (rack.distortionCard.getBounds(), juce::Rectangle<int> (0, 0, 400, 326));
    EXPECT_EQ (rack.filterCard.getBounds(), juce::Rectangle<int> (408, 0, 400, 326));
    EXPECT_EQ (rack.distortionCard.orderHandle.getOrderNumber(), 1);
    EXPECT_EQ (rack.filterCard.orderHandle.getOrderNumber(), 2);
}

TEST_F (FxPairRackTest, SlotsShareTheWidthWithAnEightPixelGap)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> left, right;
    };
    // Each card gets (width - 8) / 2, rounded down and never below 0, and the right slot ends at
    // the rack's right edge. For 809 that is 801 / 2 = 400 and a right slot at 809 - 400 = 409.
    const Case cases[] = {
        { 808, { 0, 0, 400, 326 }, { 408, 0, 400, 326 } },
        { 809, { 0, 0, 400, 326 }, { 409, 0, 400, 326 } }, // odd: a 9-pixel gap
        { 6, { 0, 0, 0, 326 }, { 6, 0, 0, 326 } },
        { 0, { 0, 0, 0, 326 }, { 0, 0, 0, 326 } },
    };
    for (const auto& c : cases)
    {
        rack.setSize (c.width, 326);
        EXPECT_EQ (rack.leftSlot(), c.left) << c.width;
        EXPECT_EQ (rack.rightSlot(), c.right) << c.width;
    }
}

TEST_F (FxPairRackTest, SetFilterFirstRenumbersAndNeverReports)
{
    rack.setFilterFirst (true, false);
    EXPECT_EQ (rack.filterCard.getX(), 0);
    EXPECT_EQ (rack.distortionCard.getX(), 408);
    EXPECT_EQ (rack.filterCard.orderHandle.getOrderNumber(), 1);
    EXPECT_EQ (rack.distortionCard.orderHandle.getOrderNumber(), 2);

    // Pushes the card out of its slot behind the rack's back, to show that setting the current
    // order again still restores the layout.
    rack.filterCard.setTopLeftPosition (100, 0);
    rack.setFilterFirst (true, true); // the same order: laid out again (not showing, so at once)
    EXPECT_EQ (rack.filterCard.getX(), 0);
    EXPECT_TRUE (reports.empty());
}

TEST_F (FxPairRackTest, DraggingToTheMiddleBreaksTiesForTheDraggedCard)
{
    // The middle: the card's centre at 404, equally far from both slot centres.
    press (rack.filterCard);
    // 204 + 200 = 404, which is 204 from both slot centres, 200 and 608. The tie puts the dragged
    // card first.
    moveTo (rack.filterCard, 204);
    release (rack.filterCard);
    EXPECT_TRUE (rack.isFilterFirst());
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_TRUE (reports[0]);
    EXPECT_EQ (rack.filterCard.getX(), 0); // released: back in its slot

    rack.setFilterFirst (false, false);
    reports.clear();
    press (rack.distortionCard);
    // The same tie with the distortion card. It was first already, so the order is unchanged and
    // the release has nothing to report.
    moveTo (rack.distortionCard, 204);
    release (rack.distortionCard);
    EXPECT_FALSE (rack.isFilterFirst());
    EXPECT_TRUE (reports.empty());
}

TEST_F (FxPairRackTest, DraggingPastAndBackReportsNothing)
{
    auto& d = rack.distortionCard;
    press (d);
    EXPECT_TRUE (rack.isDragging());
    // Passing the middle swaps at once and moves the other card; back again swaps back.
    moveTo (d, 300);
    EXPECT_TRUE (rack.isFilterFirst());
    EXPECT_EQ (rack.filterCard.getX(), 0);
    // The swap moves only the other card; the dragged one stays under the mouse until it is
    // released.
    EXPECT_EQ (d.getX(), 300);
    EXPECT_EQ (d.orderHandle.getOrderNumber(), 2);
    EXPECT_EQ (rack.filterCard.orderHandle.getOrderNumber(), 1);
    // The centre is now 250, left of the middle again, so the order returns to what it was at the
    // press.
    moveTo (d, 50);
    EXPECT_FALSE (rack.isFilterFirst());
    EXPECT_EQ (rack.filterCard.getX(), 408);
    EXPECT_TRUE (reports.empty());
    release (d);
    EXPECT_FALSE (rack.isDragging());
    EXPECT_EQ (d.getX(), 0);
    EXPECT_TRUE (reports.empty());
}

TEST_F (FxPairRackTest, DraggedCardStaysInsideTheRack)
{
    auto& f = rack.filterCard;
    press (f);
    moveTo (f, 2000);
    // Held to the right slot's position, 808 - 400 = 408, however far the mouse goes.
    EXPECT_EQ (f.getX(), 408);
    moveTo (f, -2000);
    EXPECT_EQ (f.getX(), 0);
    EXPECT_EQ (f.getY(), 0);
    release (f);
    // One report for the whole drag, made on release.
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_TRUE (reports[0]);
}

TEST_F (FxPairRackTest, ResizingDuringADragMovesOnlyTheOtherCard)
{
    auto& d = rack.distortionCard;
    press (d);
    moveTo (d, 150);
    const auto held = d.getBounds();
    rack.setSize (1008, 326);
    // The held card keeps even its old width of 400. Resizing it now would pull it away from the
    // mouse, so it takes the new slot's size, (1008 - 8) / 2 = 500, only when released.
    EXPECT_EQ (d.getBounds(), held);
    EXPECT_EQ (rack.filterCard.getBounds(), juce::Rectangle<int> (508, 0, 500, 326));
    release (d);
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (0, 0, 500, 326));
}

TEST_F (FxPairRackTest, CardMovesAreReported)
{
    const int before = moves;
    rack.setFilterFirst (true, false);
    // Both cards change place, so at least two moves are due; the exact number is left open.
    EXPECT_GE (moves, before + 2);
}

TEST_F (FxPairRackTest, Picture)
{
    LegacyColourSet::makeActive (LegacyColourSet::defaults());
    ZemLookAndFeel look;
    rack.setLookAndFeel (&look);
    savePicture (render (rack), "fx_pair_rack_default");
    auto& d = rack.distortionCard;
    d.orderHandle.mouseEnter (mouse (d.orderHandle, { 5.0f, 5.0f }));
    press (d);
    // The centre is at 460, past the middle, so the picture shows the filter card already in the
    // left slot.
    moveTo (d, 260);
    savePicture (render (rack), "fx_pair_rack_dragging");
    release (d);
    // The look is local and the rack outlives it, so it has to be detached before the test
    // returns.
    rack.setLookAndFeel (nullptr);
}
