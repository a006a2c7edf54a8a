/*
 * Encodes one second of a mono sine into memory for each extension, decodes it again and compares
 * length and peak, without touching the disk.
 */
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

// Debian's JUCE links FLAC and Vorbis from the system: a round trip through
// each format proves the codecs are really there.
TEST (JuceLink, EveryBuiltInFormatRoundTripsASine)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const char* ext : { ".wav", ".flac", ".ogg" })
    {
        auto* format = formats.findFormatForFileExtension (ext);
        ASSERT_NE (format, nullptr) << ext;

        juce::AudioBuffer<float> buffer (1, 44100);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.06f * (float) i));

        juce::MemoryBlock encoded;
        {
            // The writer owns the stream and completes the file in its destructor, so this scope
            // must close before encoded is measured or read.
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                new juce::MemoryOutputStream (encoded, false), 44100.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr) << ext;
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
        }
        ASSERT_GT (encoded.getSize(), 100u) << ext;

        std::unique_ptr<juce::AudioFormatReader> reader (
            format->createReaderFor (new juce::MemoryInputStream (encoded, false), true));
        ASSERT_NE (reader, nullptr) << ext;
        EXPECT_EQ (reader->numChannels, 1u) << ext;
        // Block-based coding may shift the length a little, so 2048 samples either way are
        // accepted.
        EXPECT_NEAR ((double) reader->lengthInSamples, 44100.0, 2048.0) << ext;
        juce::AudioBuffer<float> back (1, 2000);
        reader->read (&back, 0, 2000, 0, true, false);
        // Vorbis is lossy, so the peak is compared and not the samples. At 0.06 rad a sample, 2000
        // samples hold about 19 periods.
        EXPECT_NEAR (back.getMagnitude (0, 0, 2000), 0.5f, 0.05f) << ext;
    }
}
