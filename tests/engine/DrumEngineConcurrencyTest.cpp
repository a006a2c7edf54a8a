#include "engine/CommandRing.h"
#include "engine/DrumEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::expectMasterInSync;
using zem::tovens::testing::expectPadInSync;

// A producer thread pushes numbered commands (retrying while the ring is
// full) while the consumer drains: every command arrives once, in order.
TEST (CommandRingThreads, KeepsOrderAndLosesNothingAcrossThreads)
{
    auto ring = std::make_unique<CommandRing>();
    constexpr std::int32_t total = 200000;
    std::uint32_t posted = 0;

    std::thread producer ([&] {
        for (std::int32_t i = 0; i < total; ++i)
        {
            auto c = makeCommand (EngineCommandKind::stutterStop);
            c.args.stutterStop.offset = i;
            while (! ring->push (c, &posted))
                std::this_thread::yield();
        }
    });

    std::int32_t expected = 0;
    bool ordered = true;
    while (expected < total)
        ring->drain ([&] (const EngineCommand& c) {
            ordered = ordered && c.args.stutterStop.offset == expected;
            ++expected;
        });
    producer.join();

    EXPECT_TRUE (ordered);
    EXPECT_EQ (expected, total);
    EXPECT_EQ (posted, static_cast<std::uint32_t> (total));
    EXPECT_EQ (ring->pendingCount(), 0u);
}

// The message thread edits pads, replaces and clears samples, triggers and
// collects retired buffers while the audio thread renders and triggers
// sequencer hits. Run under TSan and ASan: no race, no read of freed sample
// memory; afterwards both sides hold the same pads.
TEST (DrumEngineThreads, MessageThreadEditsWhileAudioRenders)
{
    auto engine = std::make_unique<DrumEngine>();
    engine->prepare (48000.0f);
    // As the view does when it is built: the audio side's master defaults
    // differ from the record's until the section is posted once.
    engine->setMasterSection (engine->busSettings());
    std::atomic<bool> stopAudio { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::vector<float> left (128), right (128);
        float* channels[] = { left.data(), right.data() };
        std::uint32_t hit = 0;
        while (! stopAudio.load (std::memory_order_acquire))
        {
            engine->beginBlock();
            engine->triggerPadAt (static_cast<int> (hit % 16), 0.8f, static_cast<int> (hit % 128));
            engine->triggerPadAt (static_cast<int> ((hit * 7) % 16), 0.5f, 64);
            ++hit;
            engine->process (channels, 2, 128);
            blocks.fetch_add (1, std::memory_order_relaxed);
        }
    });

    // However the machine schedules the two threads, edits and blocks interleave:
    // every 64 edits the message side waits for at least one more block.
    auto awaitBlocksAfter = [&] (int seen) {
        while (blocks.load (std::memory_order_relaxed) <= seen)
            std::this_thread::yield();
        return blocks.load (std::memory_order_relaxed);
    };
    int blocksSeen = awaitBlocksAfter (0);

    std::mt19937 random (1234);
    auto pick = [&] (int n) { return static_cast<int> (random() % static_cast<unsigned> (n)); };
    int voicesSeen = 0;
    std::size_t mostRetired = 0;
    for (int step = 0; step < 4000; ++step)
    {
        const int pad = pick (16);
        switch (pick (8))
        {
            case 0: engine->setPadSample (pad, constantSamples (200 + pick (4000), 0.2f), 44100.0f); break;
            case 1: engine->clearPadSample (pad); break;
            case 2: engine->setPadGain (pad, 0.1f * static_cast<float> (pick (20))); break;
            case 3: engine->setPadPlayback (pad, pick (2) == 1, static_cast<std::uint8_t> (pick (3))); break;
            case 4: engine->setPadPolyphony (pad, 1 + pick (8)); break;
            case 5: engine->triggerPad (pad, 1.0f, 0.001 * pick (3)); break;
            case 6: engine->setPadMuteGroup (pad, static_cast<std::uint8_t> (pick (3))); break;
            default: engine->setMasterFilterCutoff (100.0f + static_cast<float> (pick (5000))); break;
        }
        voicesSeen = std::max (voicesSeen, engine->activeVoiceCount());
        mostRetired = std::max (mostRetired, engine->retiredSampleCount());
        (void) engine->padPlayhead (pad);
        (void) engine->isPadMuted (pad);
        if (step % 64 == 0)
        {
            engine->collectRetiredSamples();
            engine->resync();
            blocksSeen = awaitBlocksAfter (blocksSeen);
        }
    }

    // Let the audio side catch up, then stop it.
    while (! engine->resync())
        std::this_thread::yield();
    const int target = blocks.load (std::memory_order_relaxed) + 3;
    while (blocks.load (std::memory_order_relaxed) < target)
        std::this_thread::yield();
    stopAudio.store (true, std::memory_order_release);
    audio.join();

    engine->beginBlock();
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        expectPadInSync (*engine, pad);
    expectMasterInSync (*engine);
    EXPECT_GT (voicesSeen, 0);
    EXPECT_LE (voicesSeen, 32);

    // Buffers waited while read, and all go once nothing reads them.
    EXPECT_GT (mostRetired, 0u);
    engine->stop();
    engine->collectRetiredSamples();
    EXPECT_EQ (engine->retiredSampleCount(), 0u);
}
