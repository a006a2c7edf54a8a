#pragma once

#include <vector>

namespace zem::tovens
{

/** Audition player beside the pads, rendered on top of the engine output.
    This is the empty player: it takes and drops what it is handed, plays
    nothing and reports no position, so DrumEngine's preview API is usable
    before the playing one replaces it. */
class SamplePreviewPlayer
{
public:
    // message thread
    /** Takes the mono buffer; the empty player frees it at once. */
    void play (std::vector<float>&& samples, float rate);
    void stop() noexcept {}
    /** Preview gain, clamped 0..2. */
    void setGain (float newGain) noexcept;
    [[nodiscard]] float getGain() const noexcept { return gain; }
    /** Position 0..1 while a preview plays, else -1. */
    [[nodiscard]] float getPosition() const noexcept { return -1.0f; }

    // device thread, while no block runs
    void prepare (float rate) noexcept { engineRate = rate > 0.0f ? rate : 48000.0f; }

    // audio thread
    /** Adds the preview into every channel. */
    void render (float* const* channels, int channelCount, int sampleCount) noexcept
    {
        (void) channels; (void) channelCount; (void) sampleCount;
    }

private:
    float gain = 1.0f;
    float engineRate = 48000.0f;
};

} // namespace zem::tovens
