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

// A master that loops (Song Position back to 0 every bar) while the message
// thread reads the place: every reading is one consistent whole, so within a
// pass the pulses only grow and never lie before where the pass began.
TEST (TransportClockThreads, ThePlaceIsReadInOnePiece)
{
    TransportClock clock;
    clock.setMode (TransportClock::midiIn);
    std::atomic<bool> done { false }, reading { false };

    std::thread midi ([&] {
        while (! reading.load (std::memory_order_acquire))
            std::this_thread::yield();
        clock.onStart (0.0);
        double t = 0.0;
        for (int bar = 0; bar < 400; ++bar)
        {
            clock.onSongPosition ((bar % 4) * 16);
            for (int i = 0; i < 96; ++i)
                clock.onClockTick (t += 1.0 / 48.0);
        }
        done.store (true, std::memory_order_release);
    });

    std::uint32_t pass = 0;
    std::int64_t last = 0;
    bool consistent = true;
    reading.store (true, std::memory_order_release);
    while (! done.load (std::memory_order_acquire))
    {
        const auto place = clock.getPlace();
        consistent = consistent && place.pulses >= place.passStart * 6 && place.pulses <= place.passStart * 6 + 96;
        if (place.pass == pass)
            consistent = consistent && place.pulses >= last;
        pass = place.pass;
        last = place.pulses;
    }
    midi.join();
    EXPECT_TRUE (consistent);
    EXPECT_EQ (clock.getPlace().pass, 401u);
    EXPECT_EQ (clock.getPlace().pulses, 3 * 16 * 6 + 96);
}
