// The view's timer pushes and voids events while the device thread renders.

#include "view/DrumAudioPlayer.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::ClickRig;

TEST (DrumAudioPlayerConcurrency, EventsPushedAfterTheLastStopAllSoundOnceOnTheirSample)
{
    ClickRig rig;
    constexpr int rounds = 300;
    constexpr int eventsPerRound = 8;
    constexpr int blockSize = 256;

    std::vector<std::int64_t> pushed;          // producer only until joined
    std::vector<std::int64_t> lastRound;
    std::atomic<bool> producing { true };
    // The device renders no block past this sample, as a real device keeps
    // pace with the clock: so every event is queued before its block and
    // sounds on its own sample however the threads are scheduled.
    std::atomic<std::int64_t> horizon { 2 * blockSize };

    std::thread producer ([&] {
        std::int64_t t = 0;
        for (int r = 0; r < rounds; ++r)
        {
            // Next round once the device has caught up, so the ring never fills.
            while (rig.player.getSampleClock() + blockSize < horizon.load (std::memory_order_relaxed))
                std::this_thread::yield();
            // A Stop followed at once by a new start, as Play after Stop does.
            rig.player.invalidateQueuedEvents();
            const auto earliest = horizon.load (std::memory_order_relaxed) + blockSize;
            for (int j = 0; j < eventsPerRound; ++j)
            {
                // 16 samples apart: the engine starts at most 32 voices a block.
                t = std::max (t + 16, earliest);
                if (rig.hit (t))
                {
                    pushed.push_back (t);
                    if (r == rounds - 1)
                        lastRound.push_back (t);
                }
            }
            horizon.store (t + (r % 3) * blockSize, std::memory_order_release);
        }
        horizon.store (t + 2 * blockSize, std::memory_order_release);
        producing.store (false, std::memory_order_release);
    });

    std::vector<std::int64_t> clicks;
    std::thread device ([&] {
        const auto render = [&] {
            for (auto c : rig.block (blockSize))
                clicks.push_back (c);
        };
        while (producing.load (std::memory_order_acquire))
        {
            if (rig.player.getSampleClock() + blockSize <= horizon.load (std::memory_order_acquire))
                render();
            else
                std::this_thread::yield();
        }
        while (rig.player.getSampleClock() + blockSize <= horizon.load (std::memory_order_acquire))
            render();
    });

    producer.join();
    device.join();

    ASSERT_EQ (lastRound.size(), static_cast<std::size_t> (eventsPerRound));
    const std::set<std::int64_t> pushedSet (pushed.begin(), pushed.end());
    const std::set<std::int64_t> clickSet (clicks.begin(), clicks.end());
    EXPECT_EQ (clickSet.size(), clicks.size()) << "an event sounded twice";
    for (auto c : clicks)
        EXPECT_TRUE (pushedSet.count (c) == 1) << "a click at " << c << " that nobody queued";
    for (auto t : lastRound)
        EXPECT_TRUE (clickSet.count (t) == 1) << "the event at " << t << " after the last Stop was lost";
}

TEST (DrumAudioPlayerConcurrency, ReadoutsAreWholeValuesWhileTheDeviceRuns)
{
    ClickRig rig;
    std::atomic<bool> running { true };
    std::thread device ([&] {
        for (int i = 0; i < 2000; ++i)
            rig.block (64);
        running.store (false, std::memory_order_release);
    });
    std::int64_t previous = 0;
    while (running.load (std::memory_order_acquire))
    {
        const auto clock = rig.player.getSampleClock();
        EXPECT_EQ (clock % 64, 0);
        EXPECT_GE (clock, previous);
        previous = clock;
        (void) rig.player.isAlive (juce::Time::getMillisecondCounterHiRes());
        (void) rig.player.getCallbackCount();
    }
    device.join();
    EXPECT_EQ (rig.player.getSampleClock(), 2000 * 64);
}
