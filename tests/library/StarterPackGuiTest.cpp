// The download's real progress window on a display. (The offer's answers
// and texts are checked headless against a fake prompt.)
#include "library/StarterPack.h"

#include "LibraryTestSupport.h"
#include "StarterPackSupport.h"

#include <gtest/gtest.h>

using namespace zem::tovens;

namespace
{
juce::AlertWindow* currentAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}
} // namespace

TEST (StarterPackDesktop, ProgressWindowDownloadsAndCancelStopsIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::test::TempFolder temp;
    const auto target = temp.folder.getChildFile (packArchiveFileName);
    const auto body = zem::test::zipZeros ("x", 200000).data;

    zem::test::FakeHttpSource quick (200, body);
    auto done = downloadWithProgressWindow ("https://packs.test/p.zip", target, &quick);
    EXPECT_TRUE (done.succeeded) << done.error;
    EXPECT_EQ (target.getSize(), (juce::int64) body.getSize());
    EXPECT_EQ (quick.lastUrl, "https://packs.test/p.zip");

    // A slow server (about 1.3 s for the body); the window's title is checked and then it is dismissed,
    // as the Cancel button does.
    zem::test::FakeHttpSource slow (200, body);
    slow.onRead = [] { juce::Thread::sleep (100); };
    juce::String title;
    juce::Timer::callAfterDelay (150, [&title] {
        if (auto* alert = currentAlert())
        {
            title = alert->getName();
            alert->exitModalState (0);
        }
    });
    const auto cancelled = downloadWithProgressWindow ("https://packs.test/p.zip", target, &slow);
    EXPECT_EQ (title, "Downloading ZEM Sprigpack 1...");
    EXPECT_FALSE (cancelled.succeeded);
    EXPECT_TRUE (cancelled.cancelled);
    EXPECT_FALSE (target.exists());
}
