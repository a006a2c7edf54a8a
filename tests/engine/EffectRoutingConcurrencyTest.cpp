// The message thread edits every effect, auditions previews and reads the
// master-bus meters while the audio thread renders the whole chain.

#include "engine/DrumEngine.h"

#include "dsp/MasterBusProcessor.h"
#include "dsp/PlateReverb.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::expectMasterInSync;
using zem::tovens::testing::expectPadInSync;

// Ownership is split by thread: the audio thread alone runs beginBlock, triggers and process,
// while this one posts edits and reads meters. The core's state is compared only after the audio
// thread has been joined.
TEST (EffectRoutingThreads, EffectEditsPreviewsAndMeterReadsWhileAudioRenders)
{
    auto engine = std::make_unique<DrumEngine>();
    engine->prepare (48000.0f);
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        engine->setPadSample (pad, constantSamples (3000, 0.1f), 44100.0f);
    // Posts the stored master settings once, since the processor's own defaults differ from them.
    engine->setMasterSection (engine->busSettings());

    std::atomic<bool> stopAudio { false };
    // The audio thread only records a bad sample here; the verdict is given after the join.
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        std::vector<float> left (256), right (256);
        float* channels[] = { left.data(), right.data() };
        std::uint32_t n = 0;
        while (! stopAudio.load (std::memory_order_acquire))
        {
            engine->beginBlock();
            // The start offset stays below 200 and so inside the 256-frame block.
            engine->triggerPadAt (static_cast<int> (n % 16), 0.9f, static_cast<int> (n % 200));
            // Starts a stutter every 37 blocks and stops it 20 blocks later. Every second one, at
            // n = 0, 74 and so on, has no auto-stop and relies on that stop or on a posted
            // stutter.
            if (n % 37 == 0)
                engine->core.startStutter (0.03f, 17, n % 74 == 0 ? 0.0f : 0.2f, 0.5f);
            if (n % 37 == 20)
                engine->core.stopStutter (3);
            ++n;
            engine->process (channels, 2, 256);
            for (float v : left)
                if (! std::isfinite (v))
                    finite.store (false, std::memory_order_relaxed);
            blocks.fetch_add (1, std::memory_order_relaxed);
        }
    });

    // A fixed seed repeats the same edits on each run; how the two threads interleave still
    // varies.
    std::mt19937 random (99);
    auto pick = [&] (int n) { return static_cast<int> (random() % static_cast<unsigned> (n)); };
    std::vector<float> scope (4096);
    int seen = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const int pad = pick (16);
        switch (pick (10))
        {
            case 0: engine->setPadFilterOn (pad, pick (2) == 1); break;
            case 1: engine->setPadDriveOn (pad, pick (2) == 1); break;
            case 2: engine->setPadSend (pad, pick (2), 0.1f * static_cast<float> (pick (11))); break;
            case 3: engine->setSendPreFader (pick (2), pick (2) == 1); break;
            case 4:
            {
                ReverbSettings r;
                r.enabled = pick (3) != 0;
                // Gives 0.5 to 9.5 s, below the 20 s limit, so the stored decay and the one in use
                // can be compared at the end.
                r.decaySec = 0.5f + static_cast<float> (pick (10));
                engine->setReverb (r);
                break;
            }
            case 5:
            {
                DelaySettings d;
                d.enabled = pick (4) != 0;
                d.model = static_cast<std::uint8_t> (pick (2));
                engine->setDelay (d);
                break;
            }
            case 6:
            {
                MasterBusSettings b;
                b.on = pick (3) != 0;
                b.multiband = pick (2) == 1;
                b.glueOn = pick (2) == 1;
                engine->setMasterBus (b);
                break;
            }
            case 7:
                engine->setMasterFilterOn (pick (2) == 1);
                engine->setMasterDriveOn (pick (2) == 1);
                engine->setMasterFilterCutoff (100.0f + static_cast<float> (pick (8000)));
                break;
            case 8:
                // Starts a preview of 100 to 3099 frames or stops one, so buffers are often
                // replaced while they may still be playing.
                if (pick (2) == 0)
                    engine->previewSample (constantSamples (100 + pick (3000), 0.2f), 44100.0f);
                else
                    engine->stopPreview();
                break;
            default:
                engine->core.postStutterStart (0.02f, 0.001f * static_cast<float> (pick (5)), 0.05f, 0.5f);
                break;
        }
        (void) engine->previewPosition();
        (void) engine->core.masterBusProcessor()->meterSnapshot();
        engine->core.masterBusProcessor()->readScopeHistory (scope.data(), 4096);
        if (step % 50 == 0)
        {
            // Every 50 steps, posts what did not fit and waits for at least one more block.
            // Without the wait the edits could run far ahead of the audio and mostly meet a full
            // ring.
            engine->resync();
            while (blocks.load (std::memory_order_relaxed) <= seen)
                std::this_thread::yield();
            seen = blocks.load (std::memory_order_relaxed);
        }
    }

    // The audio thread must still be running here: its blocks free the slots that resync needs,
    // and without them this loop would not end.
    while (! engine->resync())
        std::this_thread::yield();
    // A block may already have been under way when the last command was posted. Three more make
    // sure that a complete one has followed.
    const int target = blocks.load (std::memory_order_relaxed) + 3;
    while (blocks.load (std::memory_order_relaxed) < target)
        std::this_thread::yield();
    stopAudio.store (true, std::memory_order_release);
    // After the join this thread may call beginBlock and read the core itself without a race.
    audio.join();

    EXPECT_TRUE (finite.load());
    engine->beginBlock();
    expectMasterInSync (*engine);
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        expectPadInSync (*engine, pad);
    // The sync helpers are followed by a direct look at the reverb: its switch and decay must
    // match the last edit stored.
    EXPECT_EQ (engine->core.reverbState()->isEnabled(), engine->busSettings().reverb.enabled);
    EXPECT_FLOAT_EQ (engine->core.reverbState()->getDecay(), engine->busSettings().reverb.decaySec);
}
