// Counts heap allocations while the audio thread's calls run: global operator
// new is replaced in this test binary only.

#include "engine/DrumEngine.h"

#include "EngineTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;

TEST (EngineProcessAlloc, RenderingDrainingAndTriggeringNeverAllocate)
{
    auto engine = std::make_unique<DrumEngine>();
    engine->prepare (48000.0f);
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
    {
        engine->setPadSample (pad, constantSamples (20000, 0.01f), 44100.0f);
        engine->setPadPlayback (pad, pad % 3 == 1, static_cast<std::uint8_t> (pad % 3));
        engine->setPadMuteGroup (pad, static_cast<std::uint8_t> (pad % 4));
        engine->setPadTune (pad, static_cast<float> (pad - 8));
    }
    std::vector<float> left (512), right (512);
    float* channels[] = { left.data(), right.data() };

    // Everything the audio side does in a block: drain commands of every kind
    // (samples, settings, triggers, panic), sequencer hits, voice stealing,
    // renders of every playback mode and every block length.
    auto replacement = constantSamples (30000, 0.02f);
    for (int round = 0; round < 50; ++round)
    {
        engine->setPadSample (round % 16, std::vector<float> (replacement), 48000.0f);
        engine->triggerPad (round % 16, 1.0f, 0.002);
        engine->setPadGain (round % 16, 0.5f);
        engine->setMasterFilterCutoff (200.0f + round);
        engine->setPadMuted ((round + 3) % 16, round % 7 == 0);
        if (round % 10 == 9)
            engine->core.postPanic();
        if (round % 10 == 4)
            engine->core.postFinishLoops();

        const auto before = zem::test::allocationCount();
        engine->beginBlock();
        for (int hit = 0; hit < 40; ++hit)
            engine->triggerPadAt (hit % 16, 0.7f, hit * 3);
        engine->process (channels, 2, 64 << (round % 4));
        ASSERT_EQ (zem::test::allocationCount() - before, 0) << "round " << round;
        engine->collectRetiredSamples();
    }
    EXPECT_EQ (zem::test::allocationsDuring ([&] { engine->stop(); }), 0);
}
