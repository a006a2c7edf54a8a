// The reverb card on screen: the worker path of its analysis and the Room animation.
#include "cards/ReverbCard.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/ZemLookAndFeel.h"

using namespace zem::ui;

namespace
{
// A real desktop window holds the card, because Room animates only while the card is showing, and
// because on screen the paints after the first leave the analysis to the worker.
struct ReverbCardOnScreen : zem::ui::test::WidgetTest
{
    juce::Component window;
    ReverbCard card;
    ZemLookAndFeel lnf;

    ReverbCardOnScreen()
    {
        resetActiveLegacyColours();
        window.setBounds (60, 60, card.getWidth(), card.getHeight());
        window.addAndMakeVisible (card);
        window.setLookAndFeel (&lnf);
        window.addToDesktop (0);
        window.setVisible (true);
        EXPECT_TRUE (waitFor ([this] { return card.isShowing() && window.getPeer() != nullptr; }));
    }

    ~ReverbCardOnScreen() override
    {
        window.removeFromDesktop();
        // Members are destroyed in reverse order, so lnf goes before card and window. The window
        // has to let go of it here, while it still exists.
        window.setLookAndFeel (nullptr);
    }

    /** Runs the message loop until the condition holds or ten seconds pass. */
    static bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }
};
} // namespace

TEST_F (ReverbCardOnScreen, FirstPaintAnalysesAtOnceThenTheWorkerFollowsTheKnobs)
{
    ASSERT_TRUE (waitFor ([this] { return card.hasAnalysis(); })); // the window's first paint
    EXPECT_FALSE (card.isWorkerStarted());

    card.decayKnob.setValue (1.0, true);
    // Both conditions are needed: until the card has reacted to the knob there is no request
    // outstanding either, so that test alone could pass too early.
    ASSERT_TRUE (waitFor ([this] { return card.isWorkerStarted() && ! card.isRequestOutstanding(); }));
    ASSERT_TRUE (waitFor ([this] { return card.getAnalysis().params == card.knobParams(); }));
    EXPECT_GE (card.workerAnalysisCount(), 1);
    EXPECT_FALSE (card.isAnalysisDirty());
}

TEST_F (ReverbCardOnScreen, RoomAnimatesOnlyWhileShown)
{
    EXPECT_FALSE (card.isAnimating());
    card.viewSelector.setSelectedIndex (2, true);
    EXPECT_TRUE (card.isAnimating());

    card.sizeKnob.setValue (100.0, true);
    // On screen the room scale takes time to move from 1.0 (size 60) towards 1.5 (size 100), so
    // the test waits for it to pass 1.4.
    ASSERT_TRUE (waitFor ([this] { return card.getAnimationPhase() > 0.5 && card.getRoomScale() > 1.4f; }));
    EXPECT_LT (card.getAnimationPhase(), 3.0); // wraps at clamp(1.2 x 2.5, 2.2, 6) s
    savePicture (card.createComponentSnapshot (card.getLocalBounds()), "reverb_room_rings");

    card.viewSelector.setSelectedIndex (1, true);
    EXPECT_FALSE (card.isAnimating());
    card.viewSelector.setSelectedIndex (2, true);
    EXPECT_TRUE (card.isAnimating());
    // Room is still the selected view here, so hiding the card has to stop the animation by
    // itself.
    card.setVisible (false);
    EXPECT_FALSE (card.isAnimating());
}
