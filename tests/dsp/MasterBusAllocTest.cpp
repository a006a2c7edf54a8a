// The master bus's audio-thread and reader paths never touch the heap: global
// operator new counts while a flag is raised.
#include "dsp/MasterBusProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
} // namespace

#if defined(__GNUC__) && ! defined(__clang__)
// GCC pairs the inlined malloc with the sized delete below and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (MasterBusAlloc, PrepareSettersProcessAndReadersNeverAllocate)
{
    auto p = std::make_unique<zem::dsp::MasterBusProcessor>();
    std::vector<float> l (512), r (512), scope (4096), hl (4096), hr (4096);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.8f * (float) std::sin (0.05 * (double) i);

    counting.store (true, std::memory_order_relaxed);
    p->prepare (44100.0f);
    for (int round = 0; round < 40; ++round)
    {
        p->setCrossovers (100.0f + (float) round, 3000.0f);
        p->setBassMonoFrequency (80.0f + (float) round);
        p->setBandSolo (round % 3, round % 2 == 0);
        p->setSaturationModel ((uint8_t) (round % 3));
        p->setSaturationDrive ((float) (round % 18));
        p->setSaturationTone (4000.0f + 100.0f * (float) round);
        p->setGlueMix ((float) (round % 10) / 10.0f);
        p->setAutoGain (round % 2 == 1);
        if (round == 20)
            l[7] = std::nanf (""); // the repair path as well
        p->process (l.data(), round % 4 == 0 ? nullptr : r.data(), (int) l.size());
        auto snapshot = p->meterSnapshot();
        (void) snapshot;
        p->readScopeHistory (scope.data(), 4096);
        p->readStereoHistory (hl.data(), hr.data(), 4096);
    }
    p->reset();
    counting.store (false, std::memory_order_relaxed);
    EXPECT_EQ (allocations.load(), 0);
}
