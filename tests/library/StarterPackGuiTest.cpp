// The starter pack's real windows: the download's progress window and the
// offer's alert window, on a display.
#include "library/StarterPack.h"

#include "LibraryTestSupport.h"
#include "StarterPackSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace zem::tovens;

namespace
{
juce::AlertWindow* currentAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

juce::StringArray buttonTexts (juce::Component& window)
{
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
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

TEST (StarterPackDesktop, OfferWindowHasItsThreeAnswersAndShortcuts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    JucePackPrompt prompt;

    const std::pair<juce::KeyPress, int> keys[] = {
        { juce::KeyPress (juce::KeyPress::returnKey), packOfferInstall },
        { juce::KeyPress (juce::KeyPress::escapeKey), packOfferNotNow },
    };
    for (const auto& [key, expected] : keys)
    {
        std::optional<int> answer;
        EXPECT_TRUE (offerSamplePack (false, juce::File ("/music/ZEM/Sprigpack 1"), prompt,
                                      [&answer] (int r) { answer = r; }));
        auto* alert = currentAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "ZEM Sprigpack 1");
        EXPECT_EQ (buttonTexts (*alert), juce::StringArray ({ "Install", "Change Folder...", "Not Now" }));
        EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (key)); // public on Component
        ASSERT_TRUE (zem::test::pumpUntil ([&answer] { return answer.has_value(); }));
        EXPECT_EQ (*answer, expected);
        EXPECT_TRUE (zem::test::pumpUntil ([] { return currentAlert() == nullptr; })) << "deletes itself";
    }
}
