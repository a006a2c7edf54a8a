// Counts heap allocations while the audio thread's calls run: global operator
// new is replaced in this test binary only.

#include "engine/DrumEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<long> allocations { 0 };

    void* allocate (std::size_t size, std::size_t alignment = 0)
    {
        if (counting.load (std::memory_order_relaxed))
            allocations.fetch_add (1, std::memory_order_relaxed);
        if (size == 0)
            size = 1;
        void* p = nullptr;
        if (alignment > alignof (std::max_align_t))
        {
            const auto rounded = (size + alignment - 1) / alignment * alignment;
            p = std::aligned_alloc (alignment, rounded);
        }
        else
        {
            p = std::malloc (size);
        }
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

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
    long seen = 0;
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

        counting.store (true, std::memory_order_relaxed);
        engine->beginBlock();
        for (int hit = 0; hit < 40; ++hit)
            engine->triggerPadAt (hit % 16, 0.7f, hit * 3);
        engine->process (channels, 2, 64 << (round % 4));
        counting.store (false, std::memory_order_relaxed);

        seen = allocations.load();
        ASSERT_EQ (seen, 0) << "round " << round;
        engine->collectRetiredSamples();
    }
    counting.store (true, std::memory_order_relaxed);
    engine->stop();
    counting.store (false, std::memory_order_relaxed);
    EXPECT_EQ (allocations.load(), 0);
}
