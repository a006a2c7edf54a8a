// The reverb card's analysis worker against the message thread: start, replaced
// requests, results through posted messages, and shutdown with the worker idle,
// busy, or never started. Also run under ThreadSanitizer (and AddressSanitizer).
#include "cards/ReverbCard.h"

#include "tests/ui/WidgetTestSupport.h"

#include <chrono>
#include <thread>

using namespace zem::ui;

namespace
{
struct ReverbWorkerTest : zem::ui::test::WidgetTest
{
    /** Short settings (1.5 s analysed, 38,048 samples rendered) keep each analysis quick. */
    static void quick (ReverbCard& card)
    {
        card.decayKnob.setValue (0.3, false);
        card.preDelayKnob.setValue (0.0, false);
    }

    /** Runs the message loop until the card has no request outstanding (at most a minute). */
    static bool settle (ReverbCard& card)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (card.isRequestOutstanding() && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return ! card.isRequestOutstanding();
    }
};
} // namespace

TEST_F (ReverbWorkerTest, WorkerStartsOnceAndDeliversTheNewestSettings)
{
    ReverbCard card;
    quick (card);
    card.analyseNow();
    ASSERT_TRUE (card.hasAnalysis());

    // Quick knob turns while the worker is busy: each request overwrites the one not yet taken.
    constexpr int turns = 12;
    for (int i = 1; i <= turns; ++i)
    {
        card.sizeKnob.setValue (i * 5.0, true);
        card.requestAnalysis();
        EXPECT_TRUE (card.isWorkerStarted());
    }
    ASSERT_TRUE (settle (card));
    const auto analysed = card.workerAnalysisCount();
    EXPECT_GE (analysed, 1);
    EXPECT_LT (analysed, turns);
    EXPECT_EQ (card.getAnalysis().params, card.knobParams());
    EXPECT_EQ (card.getAnalysis().params.size, turns * 5.0);
    EXPECT_FALSE (card.isAnalysisDirty());
}

TEST_F (ReverbWorkerTest, UnchangedSettingsPostNothingMore)
{
    ReverbCard card;
    quick (card);
    card.analyseNow();
    card.dampingKnob.setValue (2000.0, true);
    card.requestAnalysis();
    card.requestAnalysis(); // the same settings: that result is already on its way
    card.requestAnalysis();
    ASSERT_TRUE (settle (card));
    EXPECT_EQ (card.workerAnalysisCount(), 1);
    EXPECT_EQ (card.getAnalysis().params.damping, 2000.0);

    // A second round reuses the sleeping worker.
    card.dampingKnob.setValue (9000.0, true);
    card.requestAnalysis();
    ASSERT_TRUE (settle (card));
    EXPECT_EQ (card.workerAnalysisCount(), 2);
    EXPECT_EQ (card.getAnalysis().params.damping, 9000.0);
}

TEST_F (ReverbWorkerTest, AResultForOlderSettingsIsShownButLeavesTheCardDirty)
{
    ReverbCard card;
    quick (card);
    card.analyseNow();
    card.sizeKnob.setValue (10.0, true);
    card.requestAnalysis();
    card.sizeKnob.setValue (90.0, false); // written by the owner, not yet requested
    ASSERT_TRUE (settle (card));
    EXPECT_EQ (card.getAnalysis().params.size, 10.0);
    EXPECT_TRUE (card.isAnalysisDirty());
}

TEST_F (ReverbWorkerTest, DestroyingTheCardDuringAnAnalysisWaitsAndDropsTheResult)
{
    for (int round = 0; round < 3; ++round)
    {
        auto card = std::make_unique<ReverbCard>();
        card->decayKnob.setValue (4.0, false); // a longer analysis, so the worker is still busy
        card->analyseNow();
        card->sizeKnob.setValue (20.0 + round, true);
        card->requestAnalysis();
        while (card->isRequestPending()) // until the worker has taken the request
            std::this_thread::yield();
        card.reset(); // joins the worker after its analysis
        drainMessages(); // its message finds the card gone
    }
}

TEST_F (ReverbWorkerTest, ShutdownWithAPendingRequestIdleWorkerOrNoWorker)
{
    {
        ReverbCard card; // never started
    }
    {
        ReverbCard card;
        quick (card);
        card.analyseNow();
        card.sizeKnob.setValue (30.0, true);
        card.requestAnalysis();
        ASSERT_TRUE (settle (card)); // the worker now sleeps on its condition variable
    }
    {
        ReverbCard card;
        quick (card);
        card.analyseNow();
        card.sizeKnob.setValue (40.0, true);
        card.requestAnalysis(); // destroyed at once, perhaps before the worker took it
    }
    drainMessages();
}
