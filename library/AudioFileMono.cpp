/*
 * Decodes the start of a sound into one channel by summing the source's channels chunk by chunk
 * and dividing at the end. The shorter overload forwards to the cancellable one with an empty
 * callback. Header values are checked before the buffer is sized from them, and the result is
 * built in a local vector, so a stop or a failed read leaves the caller with no partial data.
 */
#include "library/AudioFileMono.h"

#include "documents/RegularFiles.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{

/** For uncompressed formats the frames a file of this size can really hold, so
    that a data chunk claiming more than the file is not read as silence. */
juce::int64 framesTheFileCanHold (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto& format = reader.getFormatName();
    if (format != "WAV file" && format != "AIFF file")
        return maxDecodeFrames;
    // Both maxima keep the divisor at one or more. A 16-bit stereo file has 2 x 2 = 4 bytes a
    // frame, so 4000 bytes allow at most 1000 frames; header bytes are counted too, which makes
    // this an upper bound.
    const auto bytesPerFrame = (juce::int64) std::max (1u, reader.numChannels) * std::max (1u, reader.bitsPerSample / 8u);
    return file.getSize() / bytesPerFrame;
}

} // namespace

bool readAudioFileMono (const juce::File& file, std::vector<float>& samples, double& sampleRate, double maxSeconds)
{
    return readAudioFileMono (file, samples, sampleRate, maxSeconds, {});
}

bool readAudioFileMono (const juce::File& file, std::vector<float>& samples, double& sampleRate, double maxSeconds,
                        const std::function<bool()>& shouldStop)
{
    samples.clear();

    // Only a regular file: a pipe named like a sound would block the reading thread.
    const auto reader = zem::tovens::openAudioFile (file);
    if (reader == nullptr)
        return false;

    const double rate = reader->sampleRate;
    // The negated comparison also rejects a NaN rate.
    if (! (rate > 0.0) || ! std::isfinite (rate) || rate > maxDecodeSampleRateHz || reader->lengthInSamples < 1
        || reader->numChannels > (unsigned int) maxDecodeChannels)
        return false;

    const int channels = std::max (1, (int) reader->numChannels);
    const double wanted = std::isfinite (maxSeconds) ? std::max (0.0, maxSeconds) * rate : 0.0;
    // Limited while still a double, because casting an oversized product to an integer would be
    // undefined.
    const auto requested = (juce::int64) std::min (wanted, (double) maxDecodeFrames);
    const auto frames = std::min ({ reader->lengthInSamples, requested, framesTheFileCanHold (file, *reader) });
    if (frames <= 0)
    {
        sampleRate = rate;
        return true;
    }

    std::vector<float> mono ((size_t) frames, 0.0f);
    juce::AudioBuffer<float> chunk (channels, (int) std::min<juce::int64> (frames, decodeChunkFrames));
    for (juce::int64 done = 0; done < frames;)
    {
        if (shouldStop && shouldStop())
            return false;
        // 100000 frames take two reads, 65536 and then 34464.
        const int count = (int) std::min<juce::int64> (frames - done, decodeChunkFrames);
        if (! reader->read (chunk.getArrayOfWritePointers(), channels, done, count))
            return false;
        auto* out = mono.data() + done;
        for (int c = 0; c < channels; ++c)
        {
            const float* in = chunk.getReadPointer (c);
            for (int i = 0; i < count; ++i)
                out[i] += in[i];
        }
        done += count;
    }
    if (channels > 1)
    {
        const auto divisor = (float) channels;
        for (auto& s : mono)
            s /= divisor;
    }

    samples = std::move (mono);
    sampleRate = rate;
    return true;
}

} // namespace zem::ui
