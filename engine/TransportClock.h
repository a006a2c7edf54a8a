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

    /** Where the external clock is, read in one piece by the sequencer: the
        pass (counted up by every Start and Song Position Pointer), the
        sixteenth that pass began at, and the pulses from position 0. Steps
        play once per pass, so a master that jumps back is heard again. */
    struct Place
    {
        std::uint32_t pass = 0;      // 14 bits, wraps
        std::int32_t passStart = 0;  // sixteenths, 0..65535
        std::int64_t pulses = 0;     // 24 per beat

        [[nodiscard]] double beat() const noexcept { return (double) pulses / pulsesPerQuarter; }
        [[nodiscard]] double passStartBeat() const noexcept { return passStart / 4.0; }
    };
    [[nodiscard]] Place getPlace() const noexcept;

    std::atomic<int32_t> mode { internal };
    std::atomic<double> position { 0.0 };
    std::atomic<double> tempo { 120.0 };
    std::atomic<bool> running { false };
    std::atomic<bool> clockPresent { false };
    std::atomic<double> lastTickTime { -1.0 };
    /** Place packed as pass (14 bits), pass start (16) and pulses (34); written by the MIDI thread. */
    std::atomic<std::uint64_t> place { 0 };

private:
    [[nodiscard]] bool isMidiIn() const noexcept { return getMode() == midiIn; }
    void restartMeasurement (double t) noexcept;
    static void addToPosition (std::atomic<double>& target, double delta) noexcept;
    /** A new pass starting at the sixteenth (Start: 0; Song Position Pointer). */
    void startPass (int sixteenth) noexcept;

    // Written by the MIDI input thread only.
    std::array<double, pulseHistory> tickTimes {};
    int32_t tickCount = 0;
    int32_t tickWrite = 0;
    // Written by the message thread only.
    double internalTempo = 120.0;
};

} // namespace zem::tovens
