// The analog delay card on screen: the wobble animation runs while Wobble is above 0.
#include "cards/AnalogDelayCard.h"

#include "tests/ui/WidgetTestSupport.h"

using namespace zem::ui;

namespace
{
struct AnalogDelayOnScreen : zem::ui::test::WidgetTest
{
    juce::Component window;
    AnalogDelayCard card;

    AnalogDelayOnScreen()
    {
        window.setBounds (60, 60, card.getWidth(), card.getHeight());
        window.addAndMakeVisible (card);
        window.addToDesktop (0);
        window.setVisible (true);
        EXPECT_TRUE (waitFor ([this] { return card.isShowing(); }));
        // The card looks at its own visibility: the owner shows it when its page opens.
        card.setVisible (false);
        card.setVisible (true);
        EXPECT_TRUE (card.isAnimating());
    }

    ~AnalogDelayOnScreen() override { window.removeFromDesktop(); }

    static bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 300 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }
};
} // namespace

TEST_F (AnalogDelayOnScreen, WobbleAnimatesUntilItIsZero)
{
    ASSERT_TRUE (waitFor ([this] { return card.getWobblePhase() > 0.2; }));
    card.wobbleKnob.setValue (0.0, true);
    EXPECT_FALSE (card.isAnimating());
    card.wobbleKnob.setValue (10.0, true);
    EXPECT_TRUE (card.isAnimating());
    card.setVisible (false);
    EXPECT_FALSE (card.isAnimating());
}
