// The send effects run on the audio thread: setters and process must never
// allocate. This executable counts every global operator new.
#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/PlateReverb.h"
#include "dsp/StutterProcessor.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>


namespace
{
using zem::test::allocationsDuring;

constexpr int block = 128;
// The pointer itself is volatile, so the store must happen and the compiler cannot drop the new
// expression as unused.
int* volatile probe = nullptr;
} // namespace

// Without this check, the zero counts below would also pass with a counter that sees nothing.
TEST (SendEffectsAlloc, CounterSeesAnAllocation)
{
    EXPECT_EQ (allocationsDuring ([] { probe = new int[4]; }), 1);
    delete[] probe;
}

TEST (SendEffectsAlloc, DelaysNeverAllocateWhileProcessing)
{
    // Construction, prepare() and the buffers may allocate, so they stay outside the counted
    // lambda.
    auto digital = std::make_unique<zem::dsp::DigitalDelay>();
    auto analog = std::make_unique<zem::dsp::AnalogDelay>();
    digital->prepare (48000.0f);
    analog->prepare (48000.0f);
    std::vector<float> l (block, 0.3f), r (block, -0.3f);

    const auto count = allocationsDuring ([&] {
        digital->setEnabled (true);
        analog->setEnabled (true);
        for (int b = 0; b < 1000; ++b)
        {
            // The digital time jumps every 40 blocks and is otherwise set to its current value,
            // while the analog time moves on every block, from 0.04 up to about 0.94.
            digital->setTime (b % 40 == 0 ? 0.1f + 0.001f * (float) b : digital->getTime());
            digital->setFeedback (0.9f);
            digital->setPingPong (b % 2 == 0);
            analog->setTime (0.04f + 0.0009f * (float) b);
            analog->setFreeze (b > 600);
            analog->setWobble (1.0f);
            // Switching off at block 900 leaves 100 blocks, about 267 ms, to cover processing
            // after the switch.
            if (b == 900)
            {
                digital->setEnabled (false);
                analog->setEnabled (false);
            }
            // Both delays work in place on the same buffers, so the analog one receives the
            // digital one's output. Every third block is mono.
            digital->process (l.data(), b % 3 == 0 ? nullptr : r.data(), block);
            analog->process (l.data(), b % 3 == 0 ? nullptr : r.data(), block);
        }
        digital->reset();
        analog->reset();
    });
    EXPECT_EQ (count, 0);
}

TEST (SendEffectsAlloc, ReverbNeverAllocatesWhileProcessingOrRendering)
{
    auto reverb = zem::dsp::PlateReverb::create();
    reverb->prepare (48000.0f);
    std::vector<float> l (block, 0.3f), r (block, -0.3f), il (4800), ir (4800);

    const auto count = allocationsDuring ([&] {
        reverb->setEnabled (true);
        for (int b = 0; b < 1000; ++b)
        {
            // Size and pre-delay change on every block, so any buffer resizing they caused would
            // show up in the count.
            reverb->setSize ((float) (b % 10) / 10.0f);
            reverb->setPreDelay ((float) (b % 250));
            reverb->setDecay (20.0f);
            if (b == 900)
                reverb->setEnabled (false);
            reverb->process (l.data(), b % 3 == 0 ? nullptr : r.data(), block);
        }
        // The impulse buffers already exist, so a count here could only come from the render
        // itself.
        reverb->renderImpulse (il.data(), ir.data(), (int) il.size());
    });
    EXPECT_EQ (count, 0);
}

TEST (SendEffectsAlloc, StutterNeverAllocatesWhileProcessing)
{
    // The stutter works in memory supplied by the caller; declared first, it is destroyed after
    // the object that was given its pointer.
    std::vector<float> memory ((size_t) zem::dsp::StutterProcessor::memorySize);
    zem::dsp::StutterProcessor stutter (memory.data());
    stutter.prepare (48000.0f);
    std::vector<float> a (block, 0.3f), b (block, 0.2f), c (block, 0.1f);
    float* channels[] = { a.data(), b.data(), c.data() };

    // Non-default settings make the counted blocks run with pitch, filter, reverse and ramp all in
    // use.
    zem::dsp::stutter::Settings shape;
    shape.pitch = 12.0f;
    shape.filter = -0.7f;
    shape.reverse = 1;
    shape.ramp = 0.5f;

    const auto count = allocationsDuring ([&] {
        stutter.setSettings (shape);
        for (int n = 0; n < 1000; ++n)
        {
            // Starts come every 12800 samples, and the one at block 500 passes a nonzero third
            // argument. The stop at 950 follows the last start by 50 blocks and leaves 50 more to
            // run.
            if (n % 100 == 0)
                stutter.start (3000, 17, n == 500 ? 20000 : 0, 24000);
            if (n == 950)
                stutter.stop (0);
            stutter.process (channels, 3, block);
        }
        stutter.reset();
    });
    EXPECT_EQ (count, 0);
}
