#include "engine/TransportClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using zem::tovens::TransportClock;

// The MIDI input thread feeds pulses while the message thread checks for a
// lost clock and reads; under TSan this shows the fields are shared safely.
TEST (TransportClockThreads, PulsesAndTimerRunSideBySide)
{
    TransportClock clock;
    clock.setMode (TransportClock::midiIn);
    constexpr int pulseCount = 24 * 400;
    std::atomic<bool> done { false };

    std::thread midi ([&] {
        clock.onStart (0.0);
        for (int i = 0; i < pulseCount; ++i)
            clock.onClockTick (i / 48.0);
        done.store (true, std::memory_order_release);
    });

    double maxSeen = 0.0;
    while (! done.load (std::memory_order_acquire))
    {
        // Never later than the newest pulse: the clock is never lost here.
        clock.checkForLostClock (clock.getLastTickTime());
        maxSeen = std::max (maxSeen, clock.getPosition());
        (void) clock.getTempo();
        (void) clock.isRunning();
    }
    midi.join();

    EXPECT_NEAR (clock.getPosition(), pulseCount / 24.0, 1e-6);
    EXPECT_LE (maxSeen, pulseCount / 24.0 + 1e-6);
    EXPECT_NEAR (clock.getTempo(), 120.0, 1e-6);
    EXPECT_TRUE (clock.isRunning());
}
