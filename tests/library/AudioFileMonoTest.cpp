/*
 * Checks readAudioFileMono against files built on the spot: the mix to one channel, the limit in
 * seconds, refused input and the stop callback. Each test keeps its fixtures in its own
 * TempFolder, and some preset the outputs so that a cleared value can be told from an untouched
 * one. Success sets the rate even when the limit leaves no frames, while the refused and stopped
 * reads return false, leave samples empty and keep the caller's rate.
 */
#include "library/AudioFileMono.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zem::ui::readAudioFileMono;

namespace
{

float sampleOf (int channel, int frame)
{
    // The frame term runs from -3 to 3, so channel 0 stays within 0.1 and channel 4 within 0.5.
    // The factor per channel makes a dropped channel change the mean.
    return 0.1f * (float) (channel + 1) * (float) ((frame % 7) - 3) / 3.0f;
}

} // namespace

TEST (ReadAudioFileMono, MixesChannelsToTheirAverage)
{
    zem::test::TempFolder temp;
    for (int channels : { 1, 2, 5 })
    {
        SCOPED_TRACE (channels);
        const auto file = zem::test::writeWav (temp.folder.getChildFile ("mix.wav"), channels, 500, 8000.0, sampleOf);
        std::vector<float> samples;
        double rate = 0.0;
        ASSERT_TRUE (readAudioFileMono (file, samples, rate, 30.0));
        EXPECT_EQ (rate, 8000.0);
        ASSERT_EQ (samples.size(), 500u);
        for (int i = 0; i < 500; ++i)
        {
            // For two channels, frame 6 holds 0.1 and 0.2, so the mix must be 0.15.
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += sampleOf (c, i);
            const float expected = channels > 1 ? sum / (float) channels : sum;
            ASSERT_FLOAT_EQ (samples[(size_t) i], expected) << i;
        }
    }
}

TEST (ReadAudioFileMono, ReadsAtMostTheRequestedSeconds)
{
    zem::test::TempFolder temp;
    const auto file = zem::test::writeWav (temp.folder.getChildFile ("ten.wav"), 1, 10000, 1000.0,
                                           [] (int, int i) { return (float) (i % 100) / 100.0f; });
    struct Case
    {
        double maxSeconds;
        size_t frames;
    };
    // At 1000 Hz the limit times 1000 gives the frames: 2.5 s is 2500, and 0.0004 s is under one
    // frame and gives none. 30 s exceeds the 10 s file, and a negative limit counts as none.
    for (const auto& c : { Case { 30.0, 10000 }, Case { 2.5, 2500 }, Case { 0.0004, 0 }, Case { -3.0, 0 } })
    {
        SCOPED_TRACE (c.maxSeconds);
        // The stale sample shows that the call replaces the contents and does not append to them.
        std::vector<float> samples { 1.0f };
        double rate = 0.0;
        ASSERT_TRUE (readAudioFileMono (file, samples, rate, c.maxSeconds));
        EXPECT_EQ (rate, 1000.0);
        EXPECT_EQ (samples.size(), c.frames);
    }
}

TEST (ReadAudioFileMono, DamagedOrMissingFilesGiveNoSamples)
{
    zem::test::TempFolder temp;
    const auto junk = temp.folder.getChildFile ("junk.wav");
    // A fixed seed gives the same junk in each run.
    juce::Random random (7);
    juce::MemoryBlock bytes (4096);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    junk.replaceWithData (bytes.getData(), bytes.getSize());
    const auto empty = temp.folder.getChildFile ("empty.wav");
    empty.create();
    const auto headerOnly = zem::test::writeWav (temp.folder.getChildFile ("none.wav"), 1, 0, 44100.0,
                                                 [] (int, int) { return 0.0f; });

    // A pipe and a device named like sounds are refused before they are opened.
    const auto pipe = temp.folder.getChildFile ("pipe.wav");
    // Opening a pipe for reading can block until a writer appears, and /dev/zero never ends, so a
    // reader that tried either could hang this test.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = temp.folder.getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    for (const auto& file : { junk, empty, headerOnly, temp.folder.getChildFile ("missing.wav"), pipe, zero })
    {
        SCOPED_TRACE (file.getFileName());
        std::vector<float> samples { 1.0f, 2.0f };
        double rate = -1.0;
        EXPECT_FALSE (readAudioFileMono (file, samples, rate, 30.0));
        EXPECT_TRUE (samples.empty());
        EXPECT_EQ (rate, -1.0);
    }
}

TEST (ReadAudioFileMono, DataChunkClaimingMoreThanTheFileIsCutToTheFile)
{
    zem::test::TempFolder temp;
    const auto file = zem::test::writeWav (temp.folder.getChildFile ("cut.wav"), 2, 1000, 48000.0, sampleOf);
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<char*> (data.getData());
    int dataChunk = -1;
    // The search starts after the 12-byte RIFF header and stops while the id and its size field
    // still fit in the buffer. The last match is kept.
    for (int i = 12; i + 8 <= (int) data.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
            dataChunk = i;
    ASSERT_GT (dataChunk, 0);
    const juce::uint32 huge = 0x7ffffff0u; // about 2 GB of claimed audio in a file of 8 KB
    std::memcpy (bytes + dataChunk + 4, &huge, 4);
    file.replaceWithData (data.getData(), data.getSize());

    std::vector<float> samples;
    double rate = 0.0;
    // Refusing the file is as acceptable as cutting it. Two channels of 4-byte floats take 8 bytes
    // a frame, so the file size divided by 8 bounds the frames.
    if (readAudioFileMono (file, samples, rate, 600.0))
        EXPECT_LE (samples.size(), (size_t) file.getSize() / 8u);
    else
        EXPECT_TRUE (samples.empty());
}

TEST (ReadAudioFileMono, AStopRequestEndsTheDecodeWithNoSamples)
{
    zem::test::TempFolder temp;
    const auto file = zem::test::writeWav (temp.folder.getChildFile ("long.wav"), 1, 3 * zem::ui::decodeChunkFrames, 48000.0,
                                           sampleOf);
    int polls = 0;
    std::vector<float> samples;
    double rate = 0.0;
    // The callback asks to stop on its second poll, with three chunks to decode. A count of
    // exactly 2 shows that it is not polled again after saying stop.
    EXPECT_FALSE (readAudioFileMono (file, samples, rate, 60.0, [&] { return ++polls == 2; }));
    EXPECT_TRUE (samples.empty());
    EXPECT_EQ (polls, 2);
    EXPECT_EQ (rate, 0.0);
}
