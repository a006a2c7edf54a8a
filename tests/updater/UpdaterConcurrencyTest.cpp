// The updater's job thread against the message thread: results of a job that
// outlives its updater are dropped, and the progress is read while it moves.
#include "UpdaterFixture.h"

#include "updater/Updater.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

using UpdaterConcurrencyTest = UpdaterFixture;

TEST_F (UpdaterConcurrencyTest, DestroyingTheUpdaterDuringADownloadDropsItsResults)
{
    offer (installer);
    service.serve (setupUrl, installer);
    service.holdAfter (1000);
    {
        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return u->getState() == Updater::State::Downloading; }));
    }
    const int changesBefore = changes;
    service.release();
    // The job finishes on its own copies; its last message arrives and finds the updater gone.
    ASSERT_TRUE (pumpUntil ([&] { return service.streamClosed(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (changes, changesBefore);
    EXPECT_TRUE (downloads().getChildFile ("Setup 1.2.exe").existsAsFile());
}

TEST_F (UpdaterConcurrencyTest, StatusIsReadWhileTheJobDownloads)
{
    const auto big = someBytes (40 * 65536, 9);
    offer (big);
    service.serve (setupUrl, big);
    auto u = makeUpdater();
    u->checkNow();
    juce::StringArray seen;
    ASSERT_TRUE (pumpUntil ([&] {
        seen.addIfNotAlreadyThere (u->statusText().upToFirstOccurrenceOf (" ", false, false));
        return settled (*u);
    }));
    EXPECT_EQ (u->getState(), Updater::State::Ready);
    EXPECT_TRUE (seen.contains ("Restart"));
    for (const auto& s : seen)
        EXPECT_TRUE (s == "Checking" || s == "Downloading" || s == "Restart") << s;
}
