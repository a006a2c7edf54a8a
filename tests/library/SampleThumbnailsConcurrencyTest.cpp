// The thumbnail worker against its owner's destruction: results that are
// decoded or already posted when the owner goes must land nowhere, and the
// worker must end without being killed. Run under ASan and TSan.
#include "library/SampleThumbnails.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

using zem::ui::SampleThumbnails;

TEST (SampleThumbnailsConcurrency, DestroyingTheOwnerWhileThumbnailsAreInFlight)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::test::TempFolder temp;
    std::vector<juce::File> files;
    for (int i = 0; i < 12; ++i)
    {
        // Mostly short sounds, with a few long enough that a decode is in hand at destruction.
        const int frames = i % 4 == 0 ? 48000 * 20 : 2000 + i * 100;
        files.push_back (zem::test::writeWav (temp.folder.getChildFile ("s" + juce::String (i) + ".wav"), 2, frames,
                                              48000.0, [i] (int c, int f) { return (float) ((f + c + i) % 50) / 50.0f; }));
    }

    std::atomic<int> storedWhileAlive { 0 };
    std::atomic<int> storedAfterDeath { 0 };
    for (int round = 0; round < 16; ++round)
    {
        SCOPED_TRACE (round);
        std::atomic<bool> alive { true };
        auto thumbnails = std::make_unique<SampleThumbnails>();
        thumbnails->onThumbStored = [&] (const juce::String&) {
            (alive.load() ? storedWhileAlive : storedAfterDeath).fetch_add (1);
        };
        for (size_t i = 0; i < files.size(); ++i)
            thumbnails->request (files[i], files[i].getFullPathName() + juce::String (round));

        // Let some results be posted (and some delivered) before the owner goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (round % 4 * 3);
        thumbnails.reset();
        alive.store (false);
        // Results posted before the stop are still in the queue: delivering them must do nothing.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    EXPECT_EQ (storedAfterDeath.load(), 0);
    EXPECT_GT (storedWhileAlive.load(), 0);
}

TEST (SampleThumbnailsConcurrency, RequestsFromTheMessageThreadWhileTheWorkerDrainsThem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::test::TempFolder temp;
    const auto file = zem::test::writeWav (temp.folder.getChildFile ("tick.wav"), 1, 64, 8000.0,
                                           [] (int, int f) { return f == 3 ? 1.0f : 0.0f; });
    SampleThumbnails thumbnails;
    int stored = 0;
    thumbnails.onThumbStored = [&] (const juce::String&) { ++stored; };
    constexpr int count = 300;
    for (int i = 0; i < count; ++i)
    {
        thumbnails.request (file, "tick " + juce::String (i));
        if (i % 50 == 0)
            thumbnails.clearRequests(); // a rescan drops what is still queued
    }
    const auto lastPath = "tick " + juce::String (count - 1);
    ASSERT_TRUE (zem::test::pumpUntil ([&] { return thumbnails.find (lastPath) != nullptr; }));
    const auto* last = thumbnails.find (lastPath);
    EXPECT_GT (stored, 0);
    EXPECT_EQ (last->peaks.size(), 120u);
}
