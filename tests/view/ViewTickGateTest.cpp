// The tick's gate: the view's window off screen holds every repaint back and
// leaves the tick only the transport; at rest the tick slows, and any repaint
// brings it back to 60 Hz at once.
#include "view/ViewPicture.h"
#include "view/ViewTickGate.h"

#include "RingViewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using zem::tovens::ViewTickGate;

namespace
{
struct GateFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component window, view;
    RepaintProbe* reaching = nullptr; // what reaches the window
    double now = 100.0;
    bool onScreen = true;
    int asks = 0;
    std::vector<int> restarts;

    std::unique_ptr<ViewTickGate> makeGate (bool plugIn)
    {
        window.setSize (200, 200);
        view.setSize (200, 200);
        window.addAndMakeVisible (view);
        reaching = &installRepaintProbe (window);
        auto gate = std::make_unique<ViewTickGate> (view, [this] (int ms) { restarts.push_back (ms); }, plugIn);
        gate->seconds = [this] { return now; };
        gate->windowShows = [this] (const juce::Component&) { ++asks; return onScreen; };
        view.setCachedComponentImage (gate->makePicture());
        reaching->clear();
        return gate;
    }

    static ViewTickGate::Activity quiet() { return {}; }
};
} // namespace

TEST_F (GateFixture, AtRestTheTickSlowsAndAnyRepaintBringsItBackAtOnce)
{
    struct Case { bool plugIn; int rest; };
    for (const auto c : { Case { false, ViewTickGate::restIntervalMs }, Case { true, ViewTickGate::hostRestIntervalMs } })
    {
        SCOPED_TRACE (c.plugIn ? "plug-in" : "stand-alone");
        auto gate = makeGate (c.plugIn);
        EXPECT_EQ (gate->pace (quiet()).intervalMs, ViewTickGate::activeIntervalMs);
        now += 0.9;
        EXPECT_EQ (gate->pace (quiet()).intervalMs, ViewTickGate::activeIntervalMs) << "quiet for under a second";
        now += 0.2;
        EXPECT_EQ (gate->pace (quiet()).intervalMs, c.rest);

        // What keeps it at 60 Hz.
        for (const auto busy : { ViewTickGate::Activity { true, false, false, false }, ViewTickGate::Activity { false, true, false, false },
                                 ViewTickGate::Activity { false, false, true, false } })
            EXPECT_EQ (gate->pace (busy).intervalMs, ViewTickGate::activeIntervalMs);
        EXPECT_EQ (gate->pace (quiet()).intervalMs, c.rest);

        // A repaint anywhere in the view restarts the timer at once, and for a second.
        restarts.clear();
        view.repaint (10, 10, 5, 5);
        EXPECT_EQ (restarts, std::vector<int> { ViewTickGate::activeIntervalMs });
        EXPECT_EQ (reaching->count(), 1) << "on screen, the repaint reaches the window";
        now += 0.5;
        EXPECT_EQ (gate->pace (quiet()).intervalMs, ViewTickGate::activeIntervalMs);
        now += 0.6;
        EXPECT_EQ (gate->pace (quiet()).intervalMs, c.rest);

    }
}

TEST_F (GateFixture, OffScreenNothingReachesTheWindowAndBackOnScreenWhatChangedDoes)
{
    auto gate = makeGate (false);
    (void) gate->pace (quiet());
    EXPECT_EQ (asks, 1);
    now += 0.1;
    (void) gate->pace (quiet());
    EXPECT_EQ (asks, 1) << "the window system is asked four times a second at most";

    onScreen = false;
    now += 0.1;
    EXPECT_TRUE (gate->pace (quiet()).shown) << "not asked yet";
    now += 0.1;
    const auto hidden = gate->pace (quiet());
    EXPECT_FALSE (hidden.shown);
    EXPECT_FALSE (gate->shows());
    EXPECT_EQ (hidden.intervalMs, ViewTickGate::hiddenIntervalMs);
    EXPECT_EQ (gate->pace ({ true, false, false, true }).intervalMs, ViewTickGate::activeIntervalMs) << "the stand-alone sequences on";
    EXPECT_EQ (gate->pace ({ true, false, false, false }).intervalMs, ViewTickGate::hiddenIntervalMs) << "a plug-in's host does";

    // Repaints are kept, not passed on, and wake nothing.
    restarts.clear();
    view.repaint (20, 20, 10, 10);
    view.repaint (150, 150, 10, 10);
    EXPECT_EQ (reaching->count(), 0);
    EXPECT_TRUE (restarts.empty());

    // Back on screen: once resumed, and the kept areas repaint.
    onScreen = true;
    now += 0.3;
    const auto back = gate->pace (quiet());
    EXPECT_TRUE (back.shown);
    EXPECT_TRUE (back.resumed);
    EXPECT_FALSE (gate->pace (quiet()).resumed) << "once";
    juce::RectangleList<int> reached;
    for (const auto& a : reaching->areas)
        reached.add (a);
    EXPECT_TRUE (reached.containsRectangle ({ 20, 20, 10, 10 }));
    EXPECT_TRUE (reached.containsRectangle ({ 150, 150, 10, 10 }));

    // Off screen again, the window paints the view (an uncovered window): the next tick asks at once.
    onScreen = false;
    now += 0.3;
    ASSERT_FALSE (gate->pace (quiet()).shown);
    const int asked = asks;
    juce::Image image (juce::Image::RGB, 200, 200, true);
    {
        juce::Graphics g (image);
        window.paintEntireComponent (g, true);
    }
    onScreen = true;
    now += 0.01;
    EXPECT_TRUE (gate->pace (quiet()).shown);
    EXPECT_EQ (asks, asked + 1);
}
