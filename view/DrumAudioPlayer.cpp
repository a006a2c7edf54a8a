#include "view/DrumAudioPlayer.h"

#include "engine/DrumEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zem::tovens
{

namespace
{
constexpr std::uint32_t slotMask = static_cast<std::uint32_t> (DrumAudioPlayer::queueSize - 1);

/** Whether generation a was issued after b (wrap-around safe). */
constexpr bool isNewer (std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) - static_cast<std::uint32_t> (b)) > 0;
}
} // namespace

DrumAudioPlayer::DrumAudioPlayer (DrumEngine& engineToPlay) noexcept
    : engine (&engineToPlay)
{
}

// message thread ---------------------------------------------------------------------------

bool DrumAudioPlayer::pushEvent (PlayerEvent event) noexcept
{
    const auto write = writeIndex.load (std::memory_order_relaxed);   // only this thread writes it
    // Acquire: the audio thread has finished reading every slot before readIndex.
    const auto read = readIndex.load (std::memory_order_acquire);
    if (write - read >= static_cast<std::uint32_t> (queueSize))
        return false;

    event.generation = generation.load (std::memory_order_relaxed);
    events[write & slotMask] = event;
    // Release: the slot is complete before the audio thread can see it.
    writeIndex.store (write + 1, std::memory_order_release);
    return true;
}

void DrumAudioPlayer::invalidateQueuedEvents() noexcept
{
    generation.fetch_add (1, std::memory_order_relaxed);
}

std::int64_t DrumAudioPlayer::toSampleTime (double seconds, double rate) noexcept
{
    const auto stamp = seconds * rate;
    if (! std::isfinite (stamp))
        return 0;
    constexpr auto limit = static_cast<double> (std::numeric_limits<std::int64_t>::max() / 2);
    return static_cast<std::int64_t> (std::round (std::clamp (stamp, -limit, limit)));   // halves away from zero
}

// readouts -----------------------------------------------------------------------------------

double DrumAudioPlayer::getClockSeconds() const noexcept
{
    const auto rate = getDeviceSampleRate();
    return rate > 0.0 ? static_cast<double> (getSampleClock()) / rate : 0.0;
}

double DrumAudioPlayer::getBlockSeconds() const noexcept
{
    const auto rate = getDeviceSampleRate();
    return rate > 0.0 ? static_cast<double> (getBufferSize()) / rate : 0.0;
}

bool DrumAudioPlayer::isAlive (double nowMs) const noexcept
{
    const auto last = getLastCallbackMs();
    return last > 0.0 && getDeviceSampleRate() > 0.0 && nowMs - last < aliveWindowMs;
}

// device thread ------------------------------------------------------------------------------

void DrumAudioPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const auto rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const auto block = device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
    sampleRate.store (static_cast<float> (rate), std::memory_order_relaxed);
    bufferSize.store (block, std::memory_order_relaxed);
    deviceSampleRate.store (rate, std::memory_order_relaxed);
    engine->prepare (static_cast<float> (rate));   // the engine takes 48 kHz for a rate not above 0
}

void DrumAudioPlayer::audioDeviceStopped()
{
    lastCallbackMs.store (0.0, std::memory_order_relaxed);
    engine->stop();
}

// audio thread -------------------------------------------------------------------------------

void DrumAudioPlayer::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                        float* const* outputChannelData, int numOutputChannels,
                                                        int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Commands first, so a setting posted before an event was queued is in force when it plays.
    engine->beginBlock();
    drainEvents (numSamples);
    engine->process (outputChannelData, numOutputChannels, numSamples);
    callbackCount.fetch_add (1, std::memory_order_relaxed);
    lastCallbackMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
}

void DrumAudioPlayer::drainEvents (int numSamples) noexcept
{
    const auto n = std::max (numSamples, 0);
    const auto blockStart = sampleClock.load (std::memory_order_relaxed);   // only this thread writes it
    const auto blockEnd = blockStart + n;
    const auto gen = generation.load (std::memory_order_relaxed);

    if (gen != pendingGeneration)
    {
        pendingGeneration = gen;
        pendingCount = 0;
    }

    // Acquire: every slot before writeIndex is completely written.
    const auto write = writeIndex.load (std::memory_order_acquire);
    auto read = readIndex.load (std::memory_order_relaxed);
    while (read != write && pendingCount < queueSize)
    {
        const auto& event = events[read & slotMask];
        // An event pushed under a generation newer than the one read above
        // (a Stop raced this block) belongs to the next block: leave it queued.
        if (isNewer (event.generation, gen))
            break;
        if (event.generation == gen)
            pending[static_cast<std::size_t> (pendingCount++)] = event;
        ++read;
    }
    // Release: the slots are read before the producer may overwrite them.
    readIndex.store (read, std::memory_order_release);

    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < pendingCount; ++i)
    {
        const auto& event = pending[static_cast<std::size_t> (i)];
        if (n <= 0 || event.sampleTime >= blockEnd)
        {
            if (kept != i)
                pending[static_cast<std::size_t> (kept)] = event;
            ++kept;
            continue;
        }
        // Late events play at the start of the block.
        const auto offset = std::clamp<std::int64_t> (event.sampleTime - blockStart, 0, n - 1);
        play (event, static_cast<int> (offset));
    }
    pendingCount = kept;
    // Release: a reader of the clock also sees the block's readouts before it.
    sampleClock.store (blockEnd, std::memory_order_release);
}

void DrumAudioPlayer::play (const PlayerEvent& event, int offset) noexcept
{
    switch (event.kind)
    {
        case PlayerEvent::padTrigger:
            engine->triggerPadAt (event.pad, event.velocity, offset);
            break;
        case PlayerEvent::stutterStart:
            engine->core.startStutter (event.sliceSeconds, offset, event.autoStopSeconds, event.beatSeconds);
            break;
        case PlayerEvent::stutterStop:
            engine->core.stopStutter (offset);
            break;
        default:
            break;   // unknown kinds are dropped
    }
}

} // namespace zem::tovens
