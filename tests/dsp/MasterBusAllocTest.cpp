// The master bus's audio-thread and reader paths never touch the heap: global
// operator new is counted around them.
#include "dsp/MasterBusProcessor.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>


TEST (MasterBusAlloc, PrepareSettersProcessAndReadersNeverAllocate)
{
    // Construction and the buffers do allocate, so they must come before the first count is taken.
    auto p = std::make_unique<zem::dsp::MasterBusProcessor>();
    std::vector<float> l (512), r (512), scope (4096), hl (4096), hr (4096);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.8f * (float) std::sin (0.05 * (double) i);

    const auto before = zem::test::allocationCount();
    p->prepare (44100.0f);
    // Processing is in place, so each round feeds the previous round's output back in. Every
    // fourth round runs mono, and round 20, where the NaN goes in, is one of them.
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
    // reset() is still inside the counted stretch, just as prepare() is. Only the difference of
    // the two counts matters, since the counter also holds what was allocated earlier.
    p->reset();
    EXPECT_EQ (zem::test::allocationCount() - before, 0);
}
