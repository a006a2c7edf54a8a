#pragma once

// The stand-alone program's audio device callback. The view's step sequencer
// (message thread) stamps each hit with a time on this player's own clock,
// the count of samples rendered so far, and pushes it here ahead of time;
// each block the callback plays the events that fall into it at their exact
// sample offsets. So scheduling and playing share one time base:
// seconds = sampleClock / deviceSampleRate.
//
// The event queue is a single-producer (message thread), single-consumer
// (audio thread) ring of 2048 slots with free-running indices, so all 2048
// slots are usable. A generation counter lets a Stop void every event queued
// before it, including those the audio side has already taken off the ring.
// Nothing here locks or allocates after construction.

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace zem::tovens
{

class DrumEngine;

/** One time-stamped sequencer event; fields a kind does not use stay zero. */
struct PlayerEvent
{
    enum Kind : std::uint8_t { padTrigger = 0, stutterStart = 1, stutterStop = 2 };

    std::int64_t sampleTime = 0;     // when to act, on the player's sample clock
    std::int32_t generation = 0;     // set by pushEvent
    std::uint8_t kind = padTrigger;
    std::int32_t pad = 0;            // padTrigger: 0..15 (others are ignored by the engine)
    float velocity = 0.0f;           // padTrigger: 0..1
    float sliceSeconds = 0.0f;       // stutterStart: length of the repeated slice
    float autoStopSeconds = 0.0f;    // stutterStart: total length, not above 0 = until stopped
    float beatSeconds = 0.0f;        // stutterStart: seconds per beat when the event was made
};

class DrumAudioPlayer final : public juce::AudioIODeviceCallback
{
public:
    static constexpr int queueSize = 2048;      // power of two: slot = index & (queueSize - 1)
    static constexpr float fallbackRate = 48000.0f;

    /** Bound to the host's engine for its whole life (never null). */
    explicit DrumAudioPlayer (DrumEngine& engineToPlay) noexcept;
    ~DrumAudioPlayer() override = default;

    // audio thread ----------------------------------------------------------------------
    /** Applies the engine's pending commands, plays the events due in this
        block, renders the engine into every output channel (inputs ignored)
        and advances the sample clock by numSamples. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    // device thread -----------------------------------------------------------------------
    /** Takes the device's rate and buffer size and prepares the engine (48 kHz
        when the rate is not positive). The sample clock keeps counting. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    /** Marks the player as not alive and resets the engine. */
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override {}

    // message thread (the view is the only producer) -------------------------------------
    /** Queues an event under the current generation. False when the ring
        already holds queueSize events: the event is dropped, earlier ones stay. */
    bool pushEvent (PlayerEvent event) noexcept;
    /** Voids every event queued so far (Stop, stop-and-cut, clock source change). */
    void invalidateQueuedEvents() noexcept;

    /** Seconds on the player clock as a sample stamp at the given rate,
        rounded to the nearest sample with halves away from zero. */
    [[nodiscard]] static std::int64_t toSampleTime (double seconds, double rate) noexcept;

    // any thread: readouts ------------------------------------------------------------------
    [[nodiscard]] std::int64_t getSampleClock() const noexcept { return sampleClock.load (std::memory_order_acquire); }
    /** The device's rate at its last start, 0 before: the clock's divisor. */
    [[nodiscard]] double getDeviceSampleRate() const noexcept { return deviceSampleRate.load (std::memory_order_relaxed); }
    /** The player clock in seconds; 0 while no device has started. */
    [[nodiscard]] double getClockSeconds() const noexcept;
    /** Buffer size / device rate: the look-ahead of one block (0 before a start). */
    [[nodiscard]] double getBlockSeconds() const noexcept;
    /** Millisecond counter at the end of the last block; 0 before the first and after a stop. */
    [[nodiscard]] double getLastCallbackMs() const noexcept { return lastCallbackMs.load (std::memory_order_relaxed); }
    /** Whether blocks are arriving: a block ended less than 250 ms before nowMs
        at a known device rate. */
    [[nodiscard]] bool isAlive (double nowMs) const noexcept;
    [[nodiscard]] std::int32_t getGeneration() const noexcept { return generation.load (std::memory_order_relaxed); }

    // diagnostics
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    [[nodiscard]] std::int32_t getBufferSize() const noexcept { return bufferSize.load (std::memory_order_relaxed); }
    [[nodiscard]] std::int32_t getCallbackCount() const noexcept { return callbackCount.load (std::memory_order_relaxed); }

    static constexpr double aliveWindowMs = 250.0;

private:
    /** Takes events off the ring and plays those due before blockEnd. */
    void drainEvents (int numSamples) noexcept;
    void play (const PlayerEvent& event, int offset) noexcept;

    std::atomic<float> sampleRate { 0.0f };         // device rate at the last start
    std::atomic<std::int32_t> bufferSize { 0 };     // device block size at the last start
    std::atomic<std::int32_t> callbackCount { 0 };  // blocks since construction
    DrumEngine* engine;

    // The ring: slots written by the message thread, read by the audio thread.
    std::array<PlayerEvent, queueSize> events {};
    std::atomic<std::uint32_t> writeIndex { 0 };    // free-running; published after the slot is written
    std::atomic<std::uint32_t> readIndex { 0 };     // free-running; published after the slot is read
    std::atomic<std::int32_t> generation { 0 };

    std::atomic<std::int64_t> sampleClock { 0 };    // samples rendered = start of the next block

    // Audio thread only: events taken off the ring that are not due yet, in arrival order.
    std::array<PlayerEvent, queueSize> pending {};
    std::int32_t pendingCount = 0;
    std::int32_t pendingGeneration = 0;

    std::atomic<double> deviceSampleRate { 0.0 };
    std::atomic<double> lastCallbackMs { 0.0 };

    static_assert ((queueSize & (queueSize - 1)) == 0);
    static_assert (std::atomic<std::int64_t>::is_always_lock_free && std::atomic<double>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE (DrumAudioPlayer)
};

} // namespace zem::tovens
