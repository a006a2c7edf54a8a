#pragma once

// Sound files of every kind a drum folder may hold, written by the tests
// themselves: WAV in each sample encoding (also the ones JUCE cannot read,
// byte for byte), and AIFF, FLAC and Ogg Vorbis through JUCE's writers.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zem::test
{

/** Channel c, frame i of a fixture's sound. */
using SoundFill = std::function<float (int channel, int frame)>;

/** A short drum-like hit at `rateHz`: two partials under a fast decay, peak
    about 0.6, different in every channel (channel c is shifted in phase). */
inline SoundFill drumHit (double rateHz)
{
    return [rateHz] (int c, int i)
    {
        const auto t = i / rateHz;
        const auto body = std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t + 0.9 * c)
                          + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1310.0 * t + 0.4 + 1.7 * c);
        return static_cast<float> (0.4 * std::exp (-t / 0.06) * body);
    };
}

/** The same fill with every channel but `kept` silent. */
inline SoundFill onlyChannel (SoundFill fill, int kept)
{
    return [fill = std::move (fill), kept] (int c, int i) { return c == kept ? fill (c, i) : 0.0f; };
}

/** The mean of the fill's channels, frame by frame: what a mono pad must play. */
inline std::vector<float> monoMix (const SoundFill& fill, int channels, int frames)
{
    std::vector<float> mix (static_cast<std::size_t> (frames));
    for (int i = 0; i < frames; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            sum += fill (c, i);
        mix[static_cast<std::size_t> (i)] = static_cast<float> (sum / channels);
    }
    return mix;
}

/** The sample encodings of a WAV file: the ones JUCE reads, and three it does not. */
enum class WavEncoding
{
    pcm16, pcm24, pcm32, float32,
    extensiblePcm24,   // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format
    float64,           // IEEE float, 8 bytes a sample
    aLaw,              // G.711 A-law, 8 bits
    imaAdpcm           // IMA ADPCM, 4 bits (the data is silence)
};

/** Writes a RIFF WAVE file with the encoding, byte for byte. */
inline juce::File writeWav (const juce::File& file, WavEncoding encoding, int channels, int frames, double rateHz,
                            const SoundFill& fill)
{
    int tag = 1, bits = 16;
    switch (encoding)
    {
        case WavEncoding::pcm16:           break;
        case WavEncoding::pcm24:           bits = 24; break;
        case WavEncoding::pcm32:           bits = 32; break;
        case WavEncoding::float32:         tag = 3; bits = 32; break;
        case WavEncoding::extensiblePcm24: tag = 0xfffe; bits = 24; break;
        case WavEncoding::float64:         tag = 3; bits = 64; break;
        case WavEncoding::aLaw:            tag = 6; bits = 8; break;
        case WavEncoding::imaAdpcm:        tag = 0x11; bits = 4; break;
    }

    juce::MemoryOutputStream data;
    if (encoding == WavEncoding::imaAdpcm)
    {
        // Blocks of 505 frames (256 bytes a channel): a header of 4 bytes, then nibbles, all silent.
        const int blocks = (frames + 504) / 505;
        data.writeRepeatedByte (0, static_cast<size_t> (blocks * 256 * channels));
    }
    else
    {
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto v = juce::jlimit (-1.0f, 1.0f, fill (c, i));
                switch (encoding)
                {
                    case WavEncoding::pcm16: data.writeShort (static_cast<short> (std::lround (v * 32767.0f))); break;
                    case WavEncoding::pcm24:
                    case WavEncoding::extensiblePcm24:
                    {
                        const auto s = static_cast<std::int32_t> (std::lround (v * 8388607.0f));
                        data.writeByte (static_cast<char> (s & 0xff));
                        data.writeByte (static_cast<char> ((s >> 8) & 0xff));
                        data.writeByte (static_cast<char> ((s >> 16) & 0xff));
                        break;
                    }
                    case WavEncoding::pcm32: data.writeInt (static_cast<int> (std::llround (v * 2147483647.0))); break;
                    case WavEncoding::float32: data.writeFloat (v); break;
                    case WavEncoding::float64: data.writeDouble (v); break;
                    case WavEncoding::aLaw: data.writeByte (static_cast<char> (0xd5)); break; // A-law's zero
                    case WavEncoding::imaAdpcm: break;
                }
            }
    }

    const bool extensible = tag == 0xfffe;
    const bool adpcm = encoding == WavEncoding::imaAdpcm;
    const int blockAlign = adpcm ? 256 * channels : channels * bits / 8;
    juce::MemoryOutputStream fmt;
    fmt.writeShort (static_cast<short> (tag));
    fmt.writeShort (static_cast<short> (channels));
    fmt.writeInt (static_cast<int> (rateHz));
    fmt.writeInt (adpcm ? static_cast<int> (rateHz * 256.0 * channels / 505.0) : static_cast<int> (rateHz) * blockAlign);
    fmt.writeShort (static_cast<short> (blockAlign));
    fmt.writeShort (static_cast<short> (bits));
    if (extensible)
    {
        fmt.writeShort (22);
        fmt.writeShort (static_cast<short> (bits));                 // valid bits
        fmt.writeInt (channels == 1 ? 0x4 : 0x3);                  // centre, or front left and right
        const std::uint8_t pcmSubFormat[] { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        fmt.write (pcmSubFormat, sizeof (pcmSubFormat));
    }
    else if (adpcm)
    {
        fmt.writeShort (2);
        fmt.writeShort (505);                                      // frames a block
    }

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (4 + 8 + fmt.getDataSize() + 8 + data.getDataSize()));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (static_cast<int> (fmt.getDataSize()));
    out << fmt.getMemoryBlock();
    out.write ("data", 4);
    out.writeInt (static_cast<int> (data.getDataSize()));
    out << data.getMemoryBlock();

    file.getParentDirectory().createDirectory();
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** Writes the fill with one of JUCE's writers (AIFF, FLAC, Ogg Vorbis, ...) at
    the bit depth, and the writer's quality option for lossy formats. */
inline juce::File writeWithJuce (juce::AudioFormat& format, const juce::File& file, int channels, int frames,
                                 double rateHz, int bits, const SoundFill& fill, int qualityIndex = 0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rateHz, static_cast<unsigned int> (channels), bits, {}, qualityIndex));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, fill (c, i));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** Pearson correlation of the first `count` values of two signals (0 for a flat one). */
inline double correlation (const float* a, const float* b, int count)
{
    double ma = 0.0, mb = 0.0;
    for (int i = 0; i < count; ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= count;
    mb /= count;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < count; ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}

} // namespace zem::test
