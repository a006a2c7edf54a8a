/*
 * Mixes a sample to mono and records the extremes of each block, so that a drawing can ask for the
 * range of many frames without visiting them all. The block arrays and the peak are derived from
 * samples in fromChannels and not refreshed later, so peakInRange relies on the samples staying as
 * they were.
 */
#include "ui/SampleWave.h"

#include "ui/Profiling.h"

#include <algorithm>

namespace zem::ui
{

std::shared_ptr<SampleWave> SampleWave::fromChannels (const float* const* channels, int numChannels, int numFrames,
                                                      double rate)
{
    ZEM_PROFILE_ZONE ("SampleWave::fromChannels");
    auto wave = std::make_shared<SampleWave>();
    wave->sampleRate = rate > 0.0 ? rate : 48000.0;
    if (channels == nullptr || numChannels <= 0 || numFrames <= 0)
        return wave;

    int used = 0;
    for (int c = 0; c < numChannels; ++c)
        used += channels[c] != nullptr ? 1 : 0;
    // With no usable channel the weight below would divide by zero. Null channels are not counted,
    // so two good ones out of three weigh 0.5 each.
    if (used == 0)
        return wave;

    const auto frames = (size_t) numFrames;
    wave->samples.assign (frames, 0.0f);
    const float weight = 1.0f / (float) used;
    for (int c = 0; c < numChannels; ++c)
    {
        if (const auto* channel = channels[c])
            for (size_t i = 0; i < frames; ++i)
                wave->samples[i] += weight * channel[i];
    }

    // Rounded up for a short last block: 600 frames make 3 blocks, the last holding 88.
    const auto blocks = (frames + blockSize - 1) / blockSize;
    wave->blockMin.resize (blocks);
    wave->blockMax.resize (blocks);
    float peak = 0.0f;
    for (size_t k = 0; k < blocks; ++k)
    {
        const auto begin = wave->samples.begin() + (std::ptrdiff_t) (k * blockSize);
        const auto end = wave->samples.begin() + (std::ptrdiff_t) std::min (k * blockSize + blockSize, frames);
        const auto [lo, hi] = std::minmax_element (begin, end);
        // Zero is folded in, as in peakInRange, so a block summary and a frame scan agree.
        wave->blockMin[k] = std::min (*lo, 0.0f);
        wave->blockMax[k] = std::max (*hi, 0.0f);
        peak = std::max ({ peak, -*lo, *hi });
    }
    wave->peak = peak;
    return wave;
}

std::shared_ptr<SampleWave> SampleWave::fromMono (const float* mono, int numFrames, double rate)
{
    const float* channels[] = { mono };
    return fromChannels (channels, 1, numFrames, rate);
}

float SampleWave::displayGain() const noexcept
{
    return peak > 0.0001f ? std::clamp (0.98f / peak, 1.0f, 8.0f) : 1.0f;
}

void SampleWave::peakInRange (int first, int end, float& lowest, float& highest) const noexcept
{
    lowest = 0.0f;
    highest = 0.0f;
    first = std::max (first, 0);
    end = std::min (end, (int) samples.size());
    if (first >= end)
        return;

    auto fold = [&] (int from, int to) {
        for (int i = from; i < to; ++i)
        {
            lowest = std::min (lowest, samples[(size_t) i]);
            highest = std::max (highest, samples[(size_t) i]);
        }
    };

    // Only blocks lying wholly inside count: 100 to 1000 gives blocks 1 and 2, with frames 100 to
    // 256 and 768 to 1000 scanned singly. A range within one block can make kEnd smaller than
    // kFirst, as 10 to 20 gives 0 and 1, and must take the direct scan.
    const int kFirst = (first + blockSize - 1) / blockSize;
    const int kEnd = end / blockSize;
    if (kEnd - kFirst < 2)
    {
        fold (first, end);
        return;
    }
    fold (first, kFirst * blockSize);
    for (int k = kFirst; k < kEnd; ++k)
    {
        lowest = std::min (lowest, blockMin[(size_t) k]);
        highest = std::max (highest, blockMax[(size_t) k]);
    }
    fold (kEnd * blockSize, end);
}

} // namespace zem::ui
