// A playing view on a real window: while the window is unmapped (as a plug-in
// host leaves a closed editor) or minimised, nothing is painted and the tick
// leaves the display alone; the stand-alone's transport plays on, and back on
// screen the view shows where it stands.

#include "PlayingViewSupport.h"
#include "WindowTestSupport.h"
#include "tests/app/XdoTool.h"

#include "ui/Profiling.h"

#include <string_view>

using namespace zem::tovens;
using namespace zem::tovens::test;
using Probe = zem::tovens::DrumWindowPaintProbe;

namespace
{
/** Runs of a named profiling zone so far. */
std::uint64_t zoneRuns (std::string_view zone)
{
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load(); name != nullptr && std::string_view (name) == zone)
            return zem::profiling::zoneTable[(size_t) i].count.load();
    return 0;
}

/** Paints of the view's picture so far. */
std::uint64_t viewPaints()
{
    return zoneRuns ("ViewPicture::paint");
}

/** xdotool on the view's X window, waiting until the X server did it. */
bool xdotool (const juce::String& command, const juce::Component& c)
{
    const auto window = juce::String ((juce::pointer_sized_uint) c.getPeer()->getNativeHandle()); // the frame's
    return zem::tovens::test::xdotool ({ command, "--sync", window });
}

class DrumWindowHiddenGuiTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        zem::profiling::statisticsEnabled = true;
        zem::profiling::enabled = true;
    }

    void TearDown() override
    {
        zem::profiling::enabled = false;
        zem::profiling::statisticsEnabled = false;
        WindowTest::TearDown();
    }

    /** The view in a window on the desktop, as the stand-alone's and the editor's hold it, drawn once. */
    std::unique_ptr<DrumWindow> windowOnScreen (FakeHost& h)
    {
        auto w = makeWindow (h);
        frame.setSize (w->getWidth(), w->getHeight());
        frame.addAndMakeVisible (*w);
        frame.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        frame.setVisible (true);
        const auto before = viewPaints();
        EXPECT_TRUE (pumpUntil ([&] { return viewPaints() > before; }, 5000));
        return w;
    }

    juce::Component frame;
};
} // namespace

TEST_F (DrumWindowHiddenGuiTest, AnUnmappedOrMinimisedWindowPaintsNothingWhileTheTransportPlays)
{
    FakeHost h (true);
    auto w = windowOnScreen (h);
    Probe::togglePlay (*w);
    const auto playing = viewPaints();
    pumpFor (500);
    ASSERT_GT (viewPaints(), playing) << "a playing view on screen repaints";

    struct Case
    {
        const char* hide;
        const char* show;
    };
    for (const auto c : { Case { "windowunmap", "windowmap" }, Case { "windowminimize", "windowmap" } })
    {
        SCOPED_TRACE (c.hide);
        ASSERT_TRUE (xdotool (c.hide, *w));
        pumpFor (400); // the view asks the window system four times a second
        const auto paintsHidden = viewPaints();
        const auto ringStep = Probe::rings (*w).getState().currentStep;
        const auto step = w->displayStep();
        pumpFor (1000);
        EXPECT_EQ (viewPaints(), paintsHidden) << "nothing is painted off screen";
        EXPECT_EQ (Probe::rings (*w).getState().currentStep, ringStep) << "the tick leaves the display alone";
        EXPECT_NE (w->displayStep(), step) << "the sequencer plays on";
        EXPECT_EQ (Probe::timerInterval (*w), ViewTickGate::activeIntervalMs) << "at 60 Hz for the sequencer";

        ASSERT_TRUE (xdotool (c.show, *w));
        EXPECT_TRUE (pumpUntil ([&] { return viewPaints() > paintsHidden + 5; }, 5000)) << "back on screen it repaints";
        pumpFor (200);
        EXPECT_NE (Probe::rings (*w).getState().currentStep, ringStep) << "and shows where the transport stands";
    }
}

TEST_F (DrumWindowHiddenGuiTest, AClosedEditorPaintsNothingTicksSlowlyAndDropsTheHitsItMissed)
{
    FakeHost h (false);
    h.hostSynced = true;
    auto w = windowOnScreen (h);
    ASSERT_TRUE (xdotool ("windowunmap", *w));
    pumpFor (400);
    EXPECT_EQ (Probe::timerInterval (*w), ViewTickGate::hiddenIntervalMs);
    const auto paintsHidden = viewPaints();
    for (int i = 0; i < 40; ++i)
    {
        h.pendingPadHits.push_back ({ i % 16, 0, 1.0f });
        h.pendingRingHits.push_back (1 + i % 8);
    }
    h.hostStep = 5;
    pumpFor (800);
    EXPECT_EQ (viewPaints(), paintsHidden);
    EXPECT_EQ (h.pendingPadHits.size(), 40u) << "the queues wait";

    ASSERT_TRUE (xdotool ("windowmap", *w));
    EXPECT_TRUE (pumpUntil ([&] { return h.pendingPadHits.empty() && h.pendingRingHits.empty(); }, 5000));
    pumpFor (100);
    EXPECT_EQ (Probe::timerInterval (*w), ViewTickGate::activeIntervalMs);
    for (const auto& pad : Probe::pads (*w).pads)
        EXPECT_EQ (pad.flash, 0.0f) << "the hits queued off screen are dropped, not flashed at once";
    EXPECT_EQ (Probe::rings (*w).getState().currentStep, 5);
}

TEST_F (DrumWindowHiddenGuiTest, TheMasterCardsAnimateOnlyWhileTheirPageShows)
{
    FakeHost h (true);
    auto w = windowOnScreen (h);
    const auto runs = [] { return zoneRuns ("CompSaturationCard::timerCallback") + zoneRuns ("CompOutputCard::timerCallback"); };
    pumpFor (300);
    const auto onSampler = runs();
    pumpFor (600);
    EXPECT_EQ (runs(), onSampler) << "off their page the cards' timers are stopped";

    w->showPage (Page::mainOut);
    EXPECT_TRUE (pumpUntil ([&] { return runs() > onSampler + 10; }, 5000)) << "shown, the tape and the meters move";

    w->showPage (Page::sampler);
    pumpFor (300);
    const auto hiddenAgain = runs();
    pumpFor (600);
    EXPECT_EQ (runs(), hiddenAgain);
}
