// An engine whose effects block cannot be allocated runs dry and says so.
// The non-throwing aligned operator new (the form the effects block uses) is
// replaced in this test binary: on request it refuses large requests.

#include "engine/DrumEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>

namespace
{
    std::atomic<bool> refuseLarge { false };
    constexpr std::size_t large = 1u << 20;
}

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    if (refuseLarge.load (std::memory_order_relaxed) && size >= large)
        return nullptr;
    try
    {
        return ::operator new (size, a);   // pairs with the runtime's aligned delete
    }
    catch (...)
    {
        return nullptr;
    }
}

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::renderEngine;

TEST (EngineWithoutEffects, RunsDryAndIgnoresEffectCommands)
{
    refuseLarge.store (true);
    auto engine = std::make_unique<DrumEngine>();
    refuseLarge.store (false);
    engine->prepare (48000.0f);
    ASSERT_FALSE (engine->hasEffects());
    EXPECT_EQ (engine->core.masterBusProcessor(), nullptr);
    EXPECT_EQ (engine->core.reverbState(), nullptr);

    engine->setPadSample (0, constantSamples (48000, 0.25f), 48000.0f);
    engine->setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    engine->setPadSend (0, 0, 1.0f);
    engine->setPadSend (0, 1, 1.0f);
    MasterBusSettings bus;
    bus.on = true;
    engine->setMasterBus (bus);
    engine->setReverb ({});
    engine->setDelay ({});
    engine->triggerPad (0, 1.0f);
    engine->core.postStutterStart (0.01f, 0.0f, 0.0f, 0.5f);

    for (int block = 0; block < 8; ++block)
    {
        const auto out = renderEngine (*engine, 512);
        for (float v : out)
            ASSERT_EQ (v, 0.25f);   // no sends, no stutter, no master bus
    }
    EXPECT_FALSE (engine->core.sendEffectsLive());
    EXPECT_FALSE (engine->core.isMasterBusOn());
    EXPECT_FALSE (engine->core.stutterState().isBusy());

    // The stages held by value still work.
    engine->setPadFilterOn (0, true);
    engine->setMasterDriveOn (true);
    renderEngine (*engine, 512);
    EXPECT_FLOAT_EQ (engine->core.masterWetLevel(), 1.0f);
    EXPECT_FLOAT_EQ (engine->core.voice (0).padEffectWet, 1.0f);
}
