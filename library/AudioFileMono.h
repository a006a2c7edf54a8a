#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace zem::ui
{

/** Limits that keep a damaged header from asking for absurd amounts of memory. */
constexpr int maxDecodeChannels = 64;
constexpr double maxDecodeSampleRateHz = 1'536'000.0;
/** About 46 minutes at 48 kHz; beyond it a request is cut short. */
constexpr juce::int64 maxDecodeFrames = juce::int64 { 1 } << 27;
/** Frames decoded per read; between reads a long decode checks for cancellation. */
constexpr int decodeChunkFrames = 1 << 16;

/** Decodes the start of an audio file (at most maxSeconds) into one mono
    buffer, the channels averaged. False when no reader opens the file, its
    rate is not positive, it holds no frame, its header is implausible or a
    read fails; `samples` is then empty and `sampleRate` untouched. True with
    no samples when maxSeconds x rate is below one frame. Any thread: each call
    has its own format manager. */
bool readAudioFileMono (const juce::File& file, std::vector<float>& samples, double& sampleRate, double maxSeconds);

/** The same, polling `shouldStop` between chunks; a stop gives false and no
    samples. Used by background decoders so that their thread can end promptly. */
bool readAudioFileMono (const juce::File& file, std::vector<float>& samples, double& sampleRate, double maxSeconds,
                        const std::function<bool()>& shouldStop);

} // namespace zem::ui
