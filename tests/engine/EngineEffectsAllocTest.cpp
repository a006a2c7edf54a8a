// The whole effect chain on the audio thread allocates nothing: the counting
// allocator of tests/support replaces the global operators in this binary.

#include "engine/DrumEngine.h"

#include "EngineTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::renderEngine;

namespace
{
    /** Every pad loaded and sent, pad filter and drive on, both delays and the
        reverb, master filter and drive, every master-bus section. */
    void switchEverythingOn (DrumEngine& engine)
    {
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        {
            // The levels step from 0.01 to 0.05, so the pads feed the chain unequal signals, and
            // the 44100 Hz source differs from the 48000 Hz the engine is prepared for.
            engine.setPadSample (pad, constantSamples (20000, 0.01f * static_cast<float> (pad % 5 + 1)), 44100.0f);
            engine.setPadPlayback (pad, pad % 3 == 1, static_cast<std::uint8_t> (pad % 3));
            engine.setPadFilterOn (pad, true);
            engine.setPadFilterType (pad, static_cast<std::uint8_t> (pad % 3));
            engine.setPadDriveOn (pad, pad % 2 == 0);
            engine.setPadDriveStyle (pad, static_cast<std::uint8_t> (pad % 5));
            engine.setPadFilterFirst (pad, pad % 4 == 0);
            engine.setPadSend (pad, 0, 1.0f);
            engine.setPadSend (pad, 1, 1.0f);
            // Pad 3 has gain 0 but both sends at full. With send 1 made pre-fader below, a silent
            // dry path meets a send taken ahead of the gain.
            engine.setPadGain (pad, pad == 3 ? 0.0f : 0.8f);
        }
        engine.setSendPreFader (1, true);
        engine.setMasterFilterOn (true);
        engine.setMasterDriveOn (true);
        MasterBusSettings bus;
        bus.on = true;
        bus.bassMono = true;
        bus.multiband = true;
        bus.glueOn = true;
        bus.saturationOn = true;
        bus.saturationModel = 2;
        bus.autoGain = true;
        engine.setMasterBus (bus);
        zem::dsp::stutter::Settings shape;
        shape.pitch = 3.0f;
        shape.filter = 0.5f;
        shape.reverse = 1;
        engine.postStutterSettings (shape);
    }
}

TEST (EngineEffectsAlloc, FullEffectChainNeverAllocates)
{
    auto engine = std::make_unique<DrumEngine>();
    engine->prepare (48000.0f);
    // An engine without its effects block runs dry, and a count of zero would then say nothing
    // about the chain.
    ASSERT_TRUE (engine->core.hasEffects());
    switchEverythingOn (*engine);
    engine->previewSample (constantSamples (96000, 0.1f), 44100.0f);

    std::vector<float> left (1024), right (1024);
    float* channels[] = { left.data(), right.data() };
    long seen = 0;
    for (int round = 0; round < 60; ++round)
    {
        // Message-thread edits of every effect kind between blocks.
        engine->setMasterFilterCutoff (300.0f + 50.0f * static_cast<float> (round));
        engine->setMasterDrive (1.0f + 0.05f * static_cast<float> (round));
        engine->setPadFilterCutoff (round % 16, 500.0f + 10.0f * static_cast<float> (round));
        engine->setPadSend (round % 16, round % 2, 0.5f + 0.5f * static_cast<float> (round % 2));
        // Rounds 3, 13, 23 and so on alternate the delay model: 13 / 10 is 1, giving model 1, and
        // 23 / 10 is 2, giving model 0.
        if (round % 10 == 3)
        {
            DelaySettings d;
            d.model = static_cast<std::uint8_t> ((round / 10) % 2);
            engine->setDelay (d);
        }
        if (round % 15 == 7)
            engine->setPadFilterOn (round % 16, round % 30 != 7);
        // Panic is posted in rounds 19, 39 and 59; the first two fall between a stutter start (12,
        // 36) and its stop (21, 45).
        if (round % 20 == 19)
            engine->core.postPanic();

        // The counted lambda holds just the audio-side calls; the edits above may allocate, and so
        // may the assertions below.
        seen = zem::test::allocationsDuring ([&]
        {
            engine->beginBlock();
            if (round % 12 == 0)
                engine->core.startStutter (0.06f, 10, round % 24 == 0 ? 0.0f : 0.3f, 0.5f);
            if (round % 12 == 9)
                engine->core.stopStutter (5);
            // The 24 hits wrap over 16 pads, so pads 0 to 7 are struck twice. In a 64-frame block
            // the hits from 13 on (13 * 5 = 65) lie past its end.
            for (int hit = 0; hit < 24; ++hit)
                engine->triggerPadAt (hit % 16, 0.8f, hit * 5);
            // Block lengths run 64, 128, 256, 512, 1024; the last fills the buffers exactly.
            engine->process (channels, 2, 64 << (round % 5));
        });
        ASSERT_EQ (seen, 0) << "round " << round;
        for (float v : left)
            ASSERT_TRUE (std::isfinite (v));
    }
    EXPECT_EQ (zem::test::allocationsDuring ([&] { engine->stop(); }), 0);
}
