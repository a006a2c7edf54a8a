/*
 * Checks how samples are reduced to 120 peaks scaled to the loudest one, and how SampleThumbnails
 * decodes requested files on a worker and hands the results back on the message thread. The
 * fixture supplies a message manager and a scratch folder. The tests that wait for results set
 * onThumbStored before the first request, because the callback is their only sign that a result
 * has been stored. After that, find returns the stored thumbnail by its path.
 */
#include "library/SampleThumbnails.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

using zem::ui::SampleThumbnails;
using zem::ui::Thumb;

TEST (Thumb, CondensesToOneHundredTwentyNormalisedPeaks)
{
    std::vector<float> samples (1200, 0.0f);
    samples[5] = -0.5f;   // slice 0
    samples[600] = 0.25f; // slice 60
    // 1200 samples over 120 peaks makes slices of 10, so index 600 falls in slice 60. The loudest
    // value, 0.5, is scaled to 1, which turns 0.25 into 0.5. At 1200 samples a second the length
    // is one second.
    const auto thumb = Thumb::fromSamples (samples, 1200.0);
    ASSERT_EQ (thumb.peaks.size(), 120u);
    EXPECT_FLOAT_EQ (thumb.peaks[0], 1.0f);
    EXPECT_FLOAT_EQ (thumb.peaks[60], 0.5f);
    EXPECT_FLOAT_EQ (thumb.peaks[1], 0.0f);
    EXPECT_DOUBLE_EQ (thumb.seconds, 1.0);
}

TEST (Thumb, SilenceStaysZeroAndShortSoundsStillGiveEveryPeak)
{
    // With a loudest peak of zero there is nothing to scale by; the peaks must come out as plain
    // zeros, not NaN.
    const auto silent = Thumb::fromSamples (std::vector<float> (5000, 0.0f), 48000.0);
    ASSERT_EQ (silent.peaks.size(), 120u);
    for (float p : silent.peaks)
        EXPECT_EQ (p, 0.0f);

    // Ten samples: the slices overlap, each reading at least one sample.
    std::vector<float> shortSound { 0.1f, -0.2f, 0.3f, -0.4f, 0.5f, -0.6f, 0.7f, -0.8f, 0.9f, -1.0f };
    const auto thumb = Thumb::fromSamples (shortSound, 0.0);
    ASSERT_EQ (thumb.peaks.size(), 120u);
    // Each sample fills 12 peaks: i = 11 still reads sample 0, i = 12 reads sample 1 and i = 119
    // reads sample 9. The loudest sample is 1.0, so scaling changes nothing.
    for (int i = 0; i < 120; ++i)
        EXPECT_FLOAT_EQ (thumb.peaks[(size_t) i], std::abs (shortSound[(size_t) (i * 10 / 120)])) << i;
    EXPECT_EQ (thumb.seconds, 0.0); // no rate, no length
    EXPECT_TRUE (Thumb::fromSamples ({}, 48000.0).peaks.empty());
}

class SampleThumbnailsTest : public ::testing::Test
{
protected:
    // Declared first, so the message manager exists before anything else and is destroyed last.
    juce::ScopedJuceInitialiser_GUI gui;
    zem::test::TempFolder temp;
};

TEST_F (SampleThumbnailsTest, ResultsArriveOnTheMessageThreadAndAreKept)
{
    // 90 s at a low rate: the thumbnail covers the first 60 s only.
    const auto longFile = zem::test::writeWav (temp.folder.getChildFile ("ninety.wav"), 1, 90 * 400, 400.0,
                                               [] (int, int i) { return i < 60 * 400 ? 0.5f : 1.0f; });
    const auto broken = temp.folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF but nothing else");

    SampleThumbnails thumbnails;
    juce::StringArray stored;
    thumbnails.onThumbStored = [&] (const juce::String& path) {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        stored.add (path);
    };
    const auto longPath = longFile.getFullPathName();
    const auto brokenPath = broken.getFullPathName();
    thumbnails.request (longFile, longPath);
    thumbnails.request (broken, brokenPath);
    ASSERT_TRUE (zem::test::pumpUntil ([&] { return stored.size() == 2; }));

    const auto* thumb = thumbnails.find (longPath);
    ASSERT_NE (thumb, nullptr);
    EXPECT_DOUBLE_EQ (thumb->seconds, 60.0);
    ASSERT_EQ (thumb->peaks.size(), 120u);
    EXPECT_FLOAT_EQ (thumb->peaks.back(), 1.0f); // 0.5 everywhere, normalised: the 1.0 tail was not read

    // An unreadable file is stored too, as a thumbnail without peaks, so a non-null result means
    // "tried", not "has something to draw".
    const auto* empty = thumbnails.find (brokenPath);
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (empty->peaks.empty());
    EXPECT_EQ (empty->seconds, 0.0);

    // Kept for good: asking again queues nothing, even after a rescan.
    thumbnails.clearRequests();
    // clearRequests has forgotten both paths, so only the stored thumbnails can keep them out of
    // the queue now.
    thumbnails.request (broken, brokenPath);
    thumbnails.request (longFile, longPath);
    EXPECT_FALSE (thumbnails.isRequested (brokenPath));
    EXPECT_EQ (thumbnails.worker().pendingRequests(), 0u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (stored.size(), 2);
}

TEST_F (SampleThumbnailsTest, APathIsQueuedOnceUntilARescan)
{
    SampleThumbnails thumbnails;
    const auto missing = temp.folder.getChildFile ("gone.wav");
    thumbnails.request (missing, "a");
    EXPECT_TRUE (thumbnails.isRequested ("a"));
    thumbnails.clearRequests();
    EXPECT_FALSE (thumbnails.isRequested ("a"));
    EXPECT_EQ (thumbnails.worker().pendingRequests(), 0u);
}

TEST_F (SampleThumbnailsTest, TheNewestRequestIsServedFirst)
{
    // 20 seconds of stereo, 960000 frames, keep the worker occupied while the three tiny files are
    // requested.
    const auto busy = zem::test::writeWav (temp.folder.getChildFile ("busy.wav"), 2, 48000 * 20, 48000.0,
                                           [] (int, int f) { return (float) (f % 9) / 9.0f; });
    juce::Array<juce::File> rows;
    for (const char* name : { "a.wav", "b.wav", "c.wav" })
        rows.add (zem::test::writeWav (temp.folder.getChildFile (name), 1, 100, 8000.0, [] (int, int) { return 0.5f; }));

    SampleThumbnails thumbnails;
    juce::StringArray order;
    thumbnails.onThumbStored = [&] (const juce::String& path) { order.add (juce::File (path).getFileName()); };
    thumbnails.request (busy, busy.getFullPathName());
    // Once the worker holds the long decode, the rows painted meanwhile queue up behind it.
    ASSERT_TRUE (zem::test::pumpUntil ([&] { return thumbnails.worker().pendingRequests() == 0; }));
    for (const auto& row : rows)
        thumbnails.request (row, row.getFullPathName());
    ASSERT_TRUE (zem::test::pumpUntil ([&] { return order.size() == 4; }));
    EXPECT_EQ (order.joinIntoString (" "), "busy.wav c.wav b.wav a.wav");
}
