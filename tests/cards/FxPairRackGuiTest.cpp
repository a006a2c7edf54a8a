// The rack's slides need a showing window: the animator only runs there.
#include "cards/FxPairRack.h"

#include "tests/ui/WidgetTestSupport.h"

#include <functional>

using namespace zem::ui;

namespace
{
// Puts the rack in a real desktop window and feeds it events through the window's peer, so hit
// testing and the animator take part as they do in use.
struct FxPairRackGuiTest : zem::ui::test::WidgetTest
{
    FxPairRack rack;
    std::vector<bool> reports;
    int moves = 0;

    FxPairRackGuiTest()
    {
        rack.setBounds (100, 100, 808, 326);
        rack.onOrderChanged = [this] (bool filterFirst) { reports.push_back (filterFirst); };
        rack.onCardMoved = [this] { ++moves; };
        rack.addToDesktop (0);
        rack.setVisible (true);
        // mouseAt() uses the peer without checking it, so the window has to be up before a test
        // starts. This is an EXPECT because GoogleTest's ASSERT macros cannot be used in a
        // constructor.
        EXPECT_TRUE (waitFor ([this] { return rack.isShowing() && rack.getPeer() != nullptr; }));
    }

    // Takes the window down while the members its callbacks write to still exist.
    ~FxPairRackGuiTest() override { rack.removeFromDesktop(); }

    static bool waitFor (const std::function<bool()>& condition)
    {
        // At most 200 rounds of 10 ms, about two seconds. The message loop has to run here because
        // both window events and animation steps arrive through it.
        for (int i = 0; i < 200 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    static bool animating (juce::Component& c) { return juce::Desktop::getInstance().getAnimator().isAnimating (&c); }

    /** A real mouse event through the window's peer, at a point of the rack. */
    void mouseAt (juce::Point<int> rackPoint, bool down, juce::int64 time)
    {
        rack.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, rackPoint.toFloat(),
                                          down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                               : juce::ModifierKeys(),
                                          juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
};
} // namespace

TEST_F (FxPairRackGuiTest, DraggingPastTheOtherCardSlidesItAndReportsOnRelease)
{
    auto& d = rack.distortionCard;
    // Taken in rack coordinates before anything moves. The handle travels with its card, so a
    // point relative to the handle would shift during the drag.
    const auto grip = rack.getLocalPoint (&d.orderHandle, juce::Point<int> (5, 10));
    auto t = juce::Time::currentTimeMillis();
    // A move without the button first, so the pointer is already over the handle when the press
    // arrives.
    mouseAt (grip, false, t);
    mouseAt (grip, true, t += 20);
    ASSERT_TRUE (rack.isDragging());
    const int before = moves;
    // Fifteen steps of 20 pixels. The card's centre ends at 300 + 200 = 500, past the middle at
    // 404, so the order swaps on the way.
    for (int dx = 20; dx <= 300; dx += 20)
        mouseAt (grip.translated (dx, 0), true, t += 20);
    EXPECT_EQ (d.getX(), 300);
    EXPECT_TRUE (rack.isFilterFirst());
    // The filter card slides to the left slot rather than jumping there.
    EXPECT_TRUE (animating (rack.filterCard));
    // No message loop has run since the swap, so the slide from 408 cannot have finished.
    EXPECT_GT (rack.filterCard.getX(), 0);
    EXPECT_TRUE (reports.empty());

    // Released at once: with the button held, a pointer event from another window on
    // the shared display would end the drag while the message loop runs.
    mouseAt (grip.translated (300, 0), false, t += 20);
    EXPECT_FALSE (rack.isDragging());
    EXPECT_TRUE (animating (d));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_TRUE (reports[0]);

    const int dragMoves = moves - before;
    EXPECT_TRUE (waitFor ([this, &d] { return ! animating (d) && ! animating (rack.filterCard); }));
    EXPECT_EQ (rack.filterCard.getBounds(), juce::Rectangle<int> (0, 0, 400, 326));
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (408, 0, 400, 326));
    // Two cards jumping straight to their slots would add only two moves, so more than two shows
    // that intermediate steps were reported.
    EXPECT_GT (moves - before, dragMoves + 2); // the slides' steps are reported too
    EXPECT_FLOAT_EQ (d.getAlpha(), 1.0f);
}

TEST_F (FxPairRackGuiTest, OrderSetWithoutAnimationStopsARunningSlide)
{
    rack.setFilterFirst (true, true);
    EXPECT_TRUE (animating (rack.filterCard) && animating (rack.distortionCard));
    rack.setFilterFirst (false, false);
    // Checked before the message loop runs again: the call itself must cancel both slides, not
    // leave them to run out.
    EXPECT_FALSE (animating (rack.filterCard) || animating (rack.distortionCard));
    EXPECT_EQ (rack.distortionCard.getX(), 0);
    EXPECT_EQ (rack.filterCard.getX(), 408);
    // Nothing left running moves them afterwards.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (rack.distortionCard.getX(), 0);
    EXPECT_EQ (rack.filterCard.getX(), 408);
    EXPECT_TRUE (reports.empty());
}

TEST_F (FxPairRackGuiTest, AnimatedOrderEndsInTheSlotsWithinTheSlideTime)
{
    const auto start = juce::Time::getMillisecondCounter();
    rack.setFilterFirst (true, true);
    ASSERT_TRUE (waitFor ([this] { return ! animating (rack.filterCard) && ! animating (rack.distortionCard); }));
    // Unsigned subtraction stays correct if the millisecond counter wraps. The 20 ms allow for
    // timer granularity; the upper limit is the two seconds of waitFor().
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, (juce::uint32) FxPairRack::slideMilliseconds - 20);
    EXPECT_EQ (rack.filterCard.getX(), 0);
    EXPECT_EQ (rack.distortionCard.getX(), 408);
    EXPECT_TRUE (reports.empty());
}
