/*
 * Keeps tempo, beat position and running state from elapsed time or from MIDI pulses, whichever
 * the mode selects. In MIDI In, pulses feed a history that yields the tempo and, while running,
 * move both position and place; Start and Song Position Pointer open a new pass. Internally,
 * advance moves position by the tempo that setInternalTempo stored. place holds three values in
 * one atomic word, so a reader gets them from the same moment.
 */
#include "engine/TransportClock.h"

#include <algorithm>
#include <chrono>

namespace zem::tovens
{

// A failed swap reloads current, so the sum is redone from the value another thread just wrote
// instead of overwriting it.
void TransportClock::addToPosition (std::atomic<double>& target, double delta) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (! target.compare_exchange_weak (current, current + delta, std::memory_order_relaxed))
    {
    }
}

namespace
{
constexpr int pulseBits = 34, startBits = 16;
constexpr std::uint64_t pulseMask = (std::uint64_t { 1 } << pulseBits) - 1;
constexpr std::uint64_t startMask = (std::uint64_t { 1 } << startBits) - 1;

// Each field is masked to its width: pass 16384 wraps to 0, and no field spills into the next.
std::uint64_t pack (std::uint64_t pass, std::uint64_t start, std::uint64_t pulses) noexcept
{
    return ((pass & 0x3fffu) << (pulseBits + startBits)) | ((start & startMask) << pulseBits) | (pulses & pulseMask);
}
} // namespace

TransportClock::Place TransportClock::getPlace() const noexcept
{
    // Pairs with the release stores: position is written before place, so whoever sees a new place
    // sees a position at least as recent.
    const auto word = place.load (std::memory_order_acquire);
    Place p;
    p.pass = (std::uint32_t) (word >> (pulseBits + startBits));
    p.passStart = (std::int32_t) ((word >> pulseBits) & startMask);
    p.pulses = (std::int64_t) (word & pulseMask);
    return p;
}

void TransportClock::startPass (int sixteenth) noexcept
{
    const auto s = (std::uint64_t) (sixteenth & (int) startMask);
    const auto pass = (place.load (std::memory_order_relaxed) >> (pulseBits + startBits)) + 1;
    // Six pulses per sixteenth: sixteenth 16 gives 96 pulses, which is beat 4.
    place.store (pack (pass, s, s * (pulsesPerQuarter / 4)), std::memory_order_release);
}

// Empties the pulse history but leaves the tempo, which holds until two new pulses have arrived.
// The lost-clock wait counts from t, so it also runs after a Start or Continue.
void TransportClock::restartMeasurement (double t) noexcept
{
    tickCount = 0;
    tickWrite = 0;
    lastTickTime.store (t, std::memory_order_relaxed);
    // Sequentially consistent: the lost-clock check swaps the same flag.
    clockPresent.exchange (true);
}

void TransportClock::onClockTick (double t) noexcept
{
    if (! isMidiIn())
        return;

    const auto last = lastTickTime.load (std::memory_order_relaxed);
    if (! clockPresent.load (std::memory_order_relaxed) || last < 0.0)
    {
        restartMeasurement (t);
    }
    else
    {
        const auto expected = 60.0 / std::max (tempo.load (std::memory_order_relaxed), 1.0) / pulsesPerQuarter;
        // A gap of over four pulses, about 83 ms at tempo 120, would drag the average down, so
        // measuring begins afresh.
        if (tickCount >= 2 && t - last > 4.0 * expected)
            restartMeasurement (t);
    }

    tickTimes[(size_t) tickWrite] = t;
    tickWrite = (tickWrite + 1) % pulseHistory;
    tickCount = std::min (tickCount + 1, pulseHistory);
    lastTickTime.store (t, std::memory_order_relaxed);

    if (tickCount >= 2)
    {
        // With the history full this is the slot written next. Its 25 pulses span 24 intervals, so
        // 0.5 s from oldest to newest is 0.5 s per beat, tempo 120.
        const auto oldest = tickTimes[(size_t) ((tickWrite - tickCount + pulseHistory) % pulseHistory)];
        if (t - oldest > 0.0)
        {
            const auto secondsPerBeat = (t - oldest) * pulsesPerQuarter / (tickCount - 1);
            if (secondsPerBeat > 0.0)
                tempo.store (std::clamp (60.0 / secondsPerBeat, minTempo, maxTempo), std::memory_order_relaxed);
        }
    }

    if (running.load (std::memory_order_relaxed))
    {
        addToPosition (position, 1.0 / pulsesPerQuarter);
        // Only this thread writes the place, so a plain load and store will do.
        const auto word = place.load (std::memory_order_relaxed);
        // The count wraps inside its own bits, so no carry reaches the pass start.
        place.store ((word & ~pulseMask) | (((word & pulseMask) + 1) & pulseMask), std::memory_order_release);
    }
}

void TransportClock::onStart (double t) noexcept
{
    if (! isMidiIn())
        return;
    position.store (0.0, std::memory_order_relaxed);
    startPass (0);
    running.store (true, std::memory_order_relaxed);
    restartMeasurement (t);
}

void TransportClock::onContinue (double t) noexcept
{
    if (! isMidiIn())
        return;
    running.store (true, std::memory_order_relaxed);
    restartMeasurement (t);
}

void TransportClock::onStop (double) noexcept
{
    if (! isMidiIn())
        return;
    running.store (false, std::memory_order_relaxed);
}

void TransportClock::onSongPosition (int midiBeats) noexcept
{
    if (! isMidiIn())
        return;
    const int sixteenth = (uint16_t) midiBeats;
    position.store (sixteenth / 4.0, std::memory_order_relaxed);
    startPass (sixteenth);
}

void TransportClock::setInternalTempo (double bpm, bool run) noexcept
{
    // A NaN tempo would otherwise pass the clamp untouched.
    internalTempo = bpm == bpm ? std::clamp (bpm, minTempo, maxTempo) : internalTempo;
    if (isMidiIn())
        return;
    tempo.store (internalTempo, std::memory_order_relaxed);
    running.store (run, std::memory_order_relaxed);
}

void TransportClock::advance (double seconds) noexcept
{
    if (isMidiIn() || ! running.load (std::memory_order_relaxed))
        return;
    const auto delta = seconds * internalTempo / 60.0;
    if (delta > 0.0)
        addToPosition (position, delta);
}

void TransportClock::checkForLostClock (double now) noexcept
{
    if (! isMidiIn())
        return;
    const auto last = lastTickTime.load (std::memory_order_relaxed);
    if (last >= 0.0 && now - last > lostClockSeconds)
    {
        if (clockPresent.exchange (false))
            running.store (false, std::memory_order_relaxed);
        // Keeps later calls idle until a pulse, Start or Continue sets a time again. Pulses alone
        // bring back the tempo, not the running state.
        lastTickTime.store (-1.0, std::memory_order_relaxed);
    }
}

void TransportClock::setMode (int32_t newMode) noexcept
{
    mode.store (newMode == midiIn ? midiIn : internal, std::memory_order_relaxed);
    // Makes the next pulse restart the measurement, so no interval spans the time before the
    // change.
    clockPresent.store (false, std::memory_order_relaxed);
}

double TransportClock::nowSeconds() noexcept
{
    using namespace std::chrono;
    return duration<double> (steady_clock::now().time_since_epoch()).count();
}

} // namespace zem::tovens
