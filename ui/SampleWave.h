#pragma once

#include <memory>
#include <vector>

namespace zem::ui
{

/** A picture-ready summary of a sample: its mono mix, the extremes of every
    256-frame block, the rate and the peak. Built once, then only read, and
    shared by the library, the inspector, the pad card and the pads. */
struct SampleWave
{
    static constexpr int blockSize = 256;

    std::vector<float> samples;  // mono mix, one value per frame
    std::vector<float> blockMin; // per block: lowest sample, or 0 when none is negative
    std::vector<float> blockMax; // per block: highest sample, or 0 when none is positive
    double sampleRate = 48000.0;
    float peak = 0.0f;

    /** Mixes the non-null channels at equal weight; bad arguments give an empty summary. */
    [[nodiscard]] static std::shared_ptr<SampleWave> fromChannels (const float* const* channels, int numChannels,
                                                                   int numFrames, double rate);
    [[nodiscard]] static std::shared_ptr<SampleWave> fromMono (const float* mono, int numFrames, double rate);

    /** Vertical drawing scale: 0.98 / peak clamped to 1..8, or 1 for a near-silent sample. */
    [[nodiscard]] float displayGain() const noexcept;
    /** Lowest (<= 0) and highest (>= 0) value over frames [first, end), clipped to the data. */
    void peakInRange (int first, int end, float& lowest, float& highest) const noexcept;
    [[nodiscard]] double sampleToSeconds (int frame) const noexcept { return (double) frame / sampleRate; }
};

} // namespace zem::ui
