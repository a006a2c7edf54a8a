// Counts heap allocations in the audio callback: global operator new is
// replaced in this test binary only.

#include "view/DrumAudioPlayer.h"

#include "PlayerTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace zem::tovens;
using zem::tovens::testing::ClickRig;

TEST (DrumAudioPlayerAlloc, TheCallbackNeverAllocates)
{
    ClickRig rig;
    float* out[] = { rig.left.data(), rig.right.data() };

    for (int round = 0; round < 60; ++round)
    {
        // Hits due now, later and already late; stutter starts and stops; a
        // Stop now and then; settings that the block's command drain applies.
        const auto now = rig.player.getSampleClock();
        for (int i = 0; i < 40; ++i)
            rig.hit (now + (i - 5) * 37, i % 16, 0.8f);
        PlayerEvent stutter;
        stutter.kind = (round % 2 == 0) ? PlayerEvent::stutterStart : PlayerEvent::stutterStop;
        stutter.sampleTime = now + 100;
        stutter.sliceSeconds = 0.05f;
        stutter.beatSeconds = 0.5f;
        rig.player.pushEvent (stutter);
        if (round % 7 == 6)
            rig.player.invalidateQueuedEvents();
        rig.engine->setPadGain (round % 16, 0.5f);

        const auto n = 32 << (round % 5);
        const auto allocations = zem::test::allocationsDuring ([&] {
            rig.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, n, {});
        });
        ASSERT_EQ (allocations, 0) << "round " << round;
    }
    // A full ring and a full pending list cost nothing either.
    rig.player.invalidateQueuedEvents();
    rig.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, 256, {});
    const auto later = rig.player.getSampleClock() + 100000;
    const auto fill = [&] {
        for (int i = 0; i < DrumAudioPlayer::queueSize; ++i)
            rig.hit (later + i);
    };
    fill();
    EXPECT_EQ (zem::test::allocationsDuring ([&] { rig.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, 256, {}); }), 0);
    fill();
    EXPECT_EQ (zem::test::allocationsDuring ([&] {
                   rig.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, 256, {});
                   rig.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, 0, {});
               }),
               0);
    EXPECT_FALSE (rig.hit (0));
    rig.player.invalidateQueuedEvents();
    EXPECT_EQ (zem::test::allocationsDuring ([&] { rig.player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, 256, {}); }), 0);
}
