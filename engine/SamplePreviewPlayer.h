#pragma once

#include "dsp/ParamSmoother.h"

#include <atomic>
#include <vector>

namespace zem::tovens
{

/** One mono sample handed over for audition; freed on the message thread. */
struct PreviewBuffer
{
    std::vector<float> samples;
    float sampleRate = 48000.0f;    // Hz; a rate not above 0 is stored as 48000
};

/** Audition player beside the pads, rendered on top of the engine output, so
    neither the engine's clamp nor its master gain touches it.

    Buffers travel through two atomic slots: `pending` (message thread in,
    audio thread out) and `retired` (audio thread in, message thread out).
    Every buffer has one owner at a time; the audio thread never allocates
    or frees, the message thread frees what comes back at its next play or
    stop. A new preview fades the playing one out over 4 ms and itself in
    over 4 ms; a stop fades out over 4 ms; a sample that reaches its end
    stops at its last frame pair. */
class SamplePreviewPlayer
{
public:
    SamplePreviewPlayer() noexcept;
    /** Frees the pending, retired and playing buffers; audio has stopped. */
    ~SamplePreviewPlayer();
    SamplePreviewPlayer (const SamplePreviewPlayer&) = delete;
    SamplePreviewPlayer& operator= (const SamplePreviewPlayer&) = delete;

    // message thread -------------------------------------------------------------
    /** Takes the mono buffer (moved in) at its rate in Hz; replaces a preview
        that has not started yet, fades out one that plays. */
    void play (std::vector<float>&& samples, float rate);
    /** Fades the playing preview out and drops one not yet started. */
    void stop();
    /** Linear gain, clamped 0..2 (non-finite counts as 1); glides over 8 ms. */
    void setGain (float newGain) noexcept;
    [[nodiscard]] float getGain() const noexcept { return gain.load (std::memory_order_relaxed); }
    /** Frees the buffer the audio thread handed back, if any. */
    void collectRetired();
    /** Position 0..1 while a preview plays, else -1. Any thread. */
    [[nodiscard]] float getPosition() const noexcept;
    [[nodiscard]] bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }

    // device thread, while no block runs ----------------------------------------------
    /** Output rate in Hz (not above 0 counts as 48000). */
    void prepare (float rate) noexcept;

    // audio thread ------------------------------------------------------------------------
    /** Adds the preview into every channel. */
    void render (float* const* channels, int channelCount, int sampleCount) noexcept;

private:
    /** Takes the pending buffer as the one to play; false when there was none. */
    bool takePending() noexcept;
    /** Hands the playing buffer back when the slot is free; false when it is not. */
    bool retireCurrent() noexcept;
    void goIdleUnlessPending() noexcept;

    std::atomic<PreviewBuffer*> pending { nullptr };
    std::atomic<PreviewBuffer*> retired { nullptr };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> playing { false };
    std::atomic<float> gain { 1.0f };
    std::atomic<float> position { 0.0f };

    // audio thread (and prepare)
    PreviewBuffer* current = nullptr;
    double readPos = 0.0;           // frames of current
    double step = 1.0;              // frames of current per output sample
    float engineRate = 48000.0f;
    float fade = 0.0f;              // 0..1
    float fadeStep = 0.0f;          // per sample: 4 ms
    bool fadingOut = false;
    zem::dsp::ParamSmoother gainSmoother { 1.0f, 1.0f, 1.0f, 1.0f };
};

} // namespace zem::tovens
