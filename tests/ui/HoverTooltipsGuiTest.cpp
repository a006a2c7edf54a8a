// The tips of a real window: they come once the pointer rests, follow it at
// once while one shows, go on a click, under a modal component and when the
// pointer leaves, and nothing runs while the pointer rests with no tip to come.
#include "ui/HoverTooltips.h"

#include <gtest/gtest.h>

#include <functional>

using zem::ui::HoverTooltips;

namespace
{
struct HoverTooltipsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component window, plain;
    juce::TextButton first { "First" }, second { "Second" };
    std::unique_ptr<HoverTooltips> tips;

    HoverTooltipsTest()
    {
        window.setBounds (120, 120, 420, 160);
        for (auto* c : std::initializer_list<juce::Component*> { &first, &second, &plain })
            window.addAndMakeVisible (c);
        first.setBounds (10, 10, 120, 40);
        second.setBounds (150, 10, 120, 40);
        plain.setBounds (10, 80, 260, 60);
        first.setTooltip ("The first tip");
        second.setTooltip ("The second tip");
        window.addToDesktop (0);
        window.setVisible (true);
        tips = std::make_unique<HoverTooltips> (nullptr, 300);
        tips->watch (window);
        juce::Desktop::setMousePosition ({ 1900, 1180 });
        EXPECT_TRUE (waitFor ([this] { return window.isShowing() && window.getPeer() != nullptr; }));
    }

    ~HoverTooltipsTest() override
    {
        tips.reset();
        window.removeFromDesktop();
    }

    static bool waitFor (const std::function<bool()>& condition, int ms = 3000)
    {
        for (int waited = 0; waited < ms && ! condition(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    static void runFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** The move the window receives for the pointer at the centre of `c`. The
        real pointer stays away from the window (the window manager's frame
        would shift where its own moves land). */
    void moveTo (juce::Component& c, juce::ModifierKeys buttons = {})
    {
        const auto local = window.getLocalPoint (&c, c.getLocalBounds().getCentre());
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(), buttons,
                                            juce::MouseInputSource::defaultPressure, 0.0f,
                                            juce::Time::currentTimeMillis());
    }
};
} // namespace

TEST_F (HoverTooltipsTest, ATipComesAfterThePointerRestsAndNothingRunsWithoutOne)
{
    moveTo (plain);
    EXPECT_FALSE (tips->isWaiting()) << "no tip under the pointer: nothing to wait for";

    moveTo (first);
    EXPECT_FALSE (tips->isVisible()) << "not before the delay";
    EXPECT_TRUE (tips->isWaiting());
    ASSERT_TRUE (waitFor ([this] { return tips->isVisible(); })) << "the tip comes with no further mouse event";
    EXPECT_EQ (tips->getTipShowing(), "The first tip");
    EXPECT_TRUE (tips->isOnDesktop());
    EXPECT_FALSE (tips->getScreenBounds().isEmpty());

    // While one shows the next control's tip comes at once.
    moveTo (second);
    EXPECT_TRUE (tips->isVisible());
    EXPECT_EQ (tips->getTipShowing(), "The second tip");

    // Onto a control without a tip: it goes, and once the half second in
    // which the next tip would come at once is over, nothing runs.
    moveTo (plain);
    EXPECT_FALSE (tips->isVisible());
    EXPECT_TRUE (tips->getTipShowing().isEmpty());
    EXPECT_TRUE (waitFor ([this] { return ! tips->isWaiting(); }, 1500));
    runFor (400);
    EXPECT_FALSE (tips->isVisible());
}

TEST_F (HoverTooltipsTest, AClickAModalComponentOrLeavingTheWindowPutsTheTipAway)
{
    moveTo (first);
    ASSERT_TRUE (waitFor ([this] { return tips->isVisible(); }));
    moveTo (first, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (tips->isVisible()) << "a press puts it away";
    moveTo (first);

    moveTo (second);
    ASSERT_TRUE (waitFor ([this] { return tips->isVisible(); }));
    juce::Component modal;
    modal.setBounds (0, 0, 10, 10);
    window.addAndMakeVisible (modal);
    modal.enterModalState (false);
    EXPECT_TRUE (waitFor ([this] { return ! tips->isVisible(); }, 1000)) << "a modal component over the window";
    modal.exitModalState (0);
    window.removeChildComponent (&modal);

    moveTo (first);
    ASSERT_TRUE (waitFor ([this] { return tips->isVisible(); }));
    // Out of the window: the peer reports the pointer outside it.
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -300.0f, -300.0f }, {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    EXPECT_TRUE (waitFor ([this] { return ! tips->isVisible(); }, 1000));
    EXPECT_TRUE (waitFor ([this] { return ! tips->isWaiting(); }, 1500));

    // A watched component that goes takes its tips with it.
    tips->unwatch (window);
    moveTo (first);
    runFor (500);
    EXPECT_FALSE (tips->isVisible());
    EXPECT_FALSE (tips->isWaiting());
}
