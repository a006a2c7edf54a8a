#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zem::tovens
{

/** The stand-alone program's musical clock: tempo, beat position and running
    state, kept internally or followed from an external MIDI clock (24 pulses
    per quarter note, Start, Continue, Stop, Song Position Pointer).

    Two threads share it: the MIDI input thread calls the on... handlers, the
    message thread's timer calls setInternalTempo/advance or checkForLostClock
    and reads the readouts. No locks: every shared field is an atomic. All
    times are seconds of one monotonic counter that both threads use. */
class TransportClock
{
public:
    static constexpr int pulsesPerQuarter = 24;
    static constexpr int pulseHistory = 25;
    static constexpr double minTempo = 1.0;
    static constexpr double maxTempo = 999.0;
    static constexpr double lostClockSeconds = 0.5;

    enum Mode : int32_t { internal = 0, midiIn = 1 };

    // MIDI input thread; each does nothing unless the mode is MIDI In.
    /** A Timing Clock pulse arrived at time t. */
    void onClockTick (double t) noexcept;
    /** A Start message: position 0, running, measurement restarts. */
    void onStart (double t) noexcept;
    /** A Continue message: running from the current position. */
    void onContinue (double t) noexcept;
    /** A Stop message. */
    void onStop (double t) noexcept;
    /** A Song Position Pointer, in MIDI beats (sixteenth notes). */
    void onSongPosition (int midiBeats) noexcept;

    // message thread
    /** Mirrors the model's tempo (clamped 1..999) and play state while internal. */
    void setInternalTempo (double bpm, bool run) noexcept;
    /** Moves the internal position by the elapsed seconds while running. */
    void advance (double seconds) noexcept;
    /** MIDI In only: no pulse for more than half a second stops the transport. */
    void checkForLostClock (double now) noexcept;

    /** The clock-source box: 0 internal, 1 MIDI In; clears the clock-present flag. */
    void setMode (int32_t newMode) noexcept;

    // any thread
    [[nodiscard]] int32_t getMode() const noexcept       { return mode.load (std::memory_order_relaxed); }
    [[nodiscard]] double getPosition() const noexcept    { return position.load (std::memory_order_relaxed); }
    [[nodiscard]] double getTempo() const noexcept       { return tempo.load (std::memory_order_relaxed); }
    [[nodiscard]] bool isRunning() const noexcept        { return running.load (std::memory_order_relaxed); }
    [[nodiscard]] bool isClockPresent() const noexcept   { return clockPresent.load (std::memory_order_relaxed); }
    [[nodiscard]] double getLastTickTime() const noexcept { return lastTickTime.load (std::memory_order_relaxed); }
    /** The tempo last given to setInternalTempo, clamped (message thread). */
    [[nodiscard]] double getInternalTempo() const noexcept { return internalTempo; }

    /** Seconds on the monotonic high-resolution counter both threads share. */
    [[nodiscard]] static double nowSeconds() noexcept;

    std::atomic<int32_t> mode { internal };
    std::atomic<double> position { 0.0 };
    std::atomic<double> tempo { 120.0 };
    std::atomic<bool> running { false };
    std::atomic<bool> clockPresent { false };
    std::atomic<double> lastTickTime { -1.0 };

private:
    [[nodiscard]] bool isMidiIn() const noexcept { return getMode() == midiIn; }
    void restartMeasurement (double t) noexcept;
    static void addToPosition (std::atomic<double>& target, double delta) noexcept;

    // Written by the MIDI input thread only.
    std::array<double, pulseHistory> tickTimes {};
    int32_t tickCount = 0;
    int32_t tickWrite = 0;
    // Written by the message thread only.
    double internalTempo = 120.0;
};

} // namespace zem::tovens
