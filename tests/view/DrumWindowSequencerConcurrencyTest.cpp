// The stand-alone sequencer against a real audio thread: the view's timer
// (this thread, the message thread) schedules steps into the player while a
// device thread renders blocks. The device thread keeps pace with a horizon
// that the message thread moves one tick (800 samples) at a time, so the
// schedule is the same however the threads are run; every step must sound on
// its own sample.

#include "WindowTestSupport.h"

#include "view/DrumWindow.h"
#include "tests/support/StandInDevice.h"

#include <atomic>
#include <thread>
#include <vector>

namespace zem::tovens
{
// The view befriends this name; this executable has its own, smaller one.
struct DrumWindowTransportProbe
{
    static void tick (DrumWindow& w) { w.tick(); }
    static void togglePlay (DrumWindow& w) { w.togglePlay(); }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;


class DrumWindowSequencerConcurrencyTest : public WindowTest
{
};

TEST_F (DrumWindowSequencerConcurrencyTest, StepsScheduledOnTheMessageThreadSoundOnTheirSamples)
{
    FakeHost host (true);
    auto window = makeWindow (host);
    for (auto& ring : host.ringModel.rings)
        ring.pads = ring.padInverts = 0;
    host.ringModel.centre.pad = 0;
    host.ringModel.centre.rate = 7; // one pulse per step

    host.engine.setMasterBus (MasterBusSettings {});
    host.engine.setMasterFilterOn (false);
    host.engine.setMasterDriveOn (false);
    host.engine.setPadSample (0, std::vector<float> { 0.5f }, 48000.0f);
    host.engine.setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    host.engine.setMasterGain (1.0f);

    zem::test::StandInDevice device (48000.0, 256);
    host.player.audioDeviceAboutToStart (&device);

    constexpr std::int64_t tickSamples = 800;
    constexpr int ticks = 60;
    std::atomic<std::int64_t> horizon { 256 };
    std::atomic<bool> done { false };
    std::vector<std::int64_t> clicks;
    clicks.reserve (1024);

    std::thread audio ([&]
    {
        std::vector<float> left (256), right (256);
        float* out[] = { left.data(), right.data() };
        while (! done.load (std::memory_order_acquire))
        {
            const auto clock = host.player.getSampleClock();
            const auto room = horizon.load (std::memory_order_acquire) - clock;
            if (room <= 0)
            {
                std::this_thread::yield();
                continue;
            }
            const int n = (int) std::min<std::int64_t> (room, 256);
            host.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, n, {});
            for (int i = 0; i < n; ++i)
                if (std::abs (left[(size_t) i]) > 1.0e-6f)
                    clicks.push_back (clock + i);
        }
    });

    auto waitForHorizon = [&]
    {
        while (host.player.getSampleClock() < horizon.load (std::memory_order_relaxed))
            std::this_thread::yield();
    };

    waitForHorizon();
    // The clock moves before the block has finished; the player counts as
    // alive only once its first block is complete.
    while (host.player.getLastCallbackMs() <= 0.0)
        std::this_thread::yield();
    DrumWindowTransportProbe::togglePlay (*window);
    for (int t = 0; t < ticks; ++t)
    {
        DrumWindowTransportProbe::tick (*window);
        horizon.fetch_add (tickSamples, std::memory_order_release);
        waitForHorizon();
    }
    done.store (true, std::memory_order_release);
    audio.join();

    // 120 BPM: a step every 6000 samples from the start at 256.
    std::vector<std::int64_t> expected;
    for (std::int64_t s = 256; s < 256 + ticks * tickSamples; s += 6000)
        expected.push_back (s);
    EXPECT_EQ (clicks, expected);
}
