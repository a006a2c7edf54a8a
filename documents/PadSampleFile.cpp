#include "documents/PadSampleFile.h"

#include "documents/RegularFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace zem::tovens
{
namespace
{
    /** Frames decoded per read: all channels of one chunk are held at once, never of the whole file. */
    constexpr int mixdownChunkFrames = 1 << 16;

    PadSampleRead refused (juce::String why)
    {
        PadSampleRead read;
        read.problem = std::move (why);
        return read;
    }

    juce::String memoryText (std::size_t bytes)
    {
        const auto gigabytes = static_cast<double> (bytes) / (1 << 30);
        return gigabytes >= 1.0 ? juce::String (gigabytes, gigabytes == std::floor (gigabytes) ? 0 : 1) + " GB"
                                : juce::String (juce::roundToInt (gigabytes * 1024.0)) + " MB";
    }
} // namespace

PadSampleRead readPadSample (const juce::File& file, DrumEngine& engine, int pad)
{
    // Devices and pipes named by a document or a host could block or never end.
    juce::String problem;
    const auto reader = openAudioFile (file, &problem);
    if (reader == nullptr)
        return refused (problem);

    const auto frames64 = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    const auto channels = static_cast<int> (reader->numChannels);

    if (frames64 <= 0 || channels < 1)
        return refused ("it holds no audio");
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return refused ("its sample rate is not valid");
    if (static_cast<double> (frames64) > maxPadSampleSeconds * std::min (rate, maxPadSampleRateHz))
        return refused ("it is longer than " + juce::String (juce::roundToInt (maxPadSampleSeconds / 60.0)) + " minutes");

    // Uncompressed files hold every frame: a header claiming more than the
    // file's bytes would make us allocate for samples that are not there.
    if (const auto format = reader->getFormatName(); format == "WAV file" || format == "AIFF file")
    {
        const auto bytesPerFrame = static_cast<juce::int64> (channels) * std::max (1, static_cast<int> (reader->bitsPerSample) / 8);
        if (frames64 > file.getSize() / std::max<juce::int64> (1, bytesPerFrame))
            return refused ("it is shorter than its header says");
    }

    // All pads together stay within the engine's memory for samples.
    if (static_cast<std::uint64_t> (frames64) > engine.sampleFramesAvailable (pad))
        return refused ("the samples of all pads together may take at most " + memoryText (engine.sampleMemoryBudget())
                        + " of memory");

    const auto frames = static_cast<int> (frames64);
    PadSampleRead read;
    try
    {
        read.mono.assign (static_cast<std::size_t> (frames), 0.0f);
        juce::AudioBuffer<float> chunk (channels, std::min (frames, mixdownChunkFrames));
        for (int done = 0; done < frames;)
        {
            const int count = std::min (frames - done, mixdownChunkFrames);
            if (! reader->read (chunk.getArrayOfWritePointers(), channels, done, count))
                return refused ("reading it failed");
            auto* out = read.mono.data() + done;
            for (int c = 0; c < channels; ++c)
            {
                const auto* in = chunk.getReadPointer (c);
                for (int i = 0; i < count; ++i)
                    out[i] += in[i];
            }
            done += count;
        }
    }
    catch (const std::bad_alloc&)
    {
        return refused ("there is not enough memory to decode it");
    }

    const auto scale = 1.0f / static_cast<float> (channels);
    for (auto& s : read.mono)
        s = std::isfinite (s) ? s * scale : 0.0f;
    read.rateHz = rate;
    return read;
}

} // namespace zem::tovens
