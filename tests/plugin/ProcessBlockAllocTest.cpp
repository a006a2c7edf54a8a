// processBlock must not touch the heap once warmed up: counted over every
// operator new (the shared counter) and, outside the sanitizer builds (which
// own malloc), every malloc of the process, host side included.
#include "PluginTestHost.h"

#include "engine/RingSequencer.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Only the thread that renders counts: JUCE's own threads may allocate meanwhile.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };

void count() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

constexpr bool countsMalloc =
#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
    true;
#else
    false;
#endif
} // namespace

#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size) { count(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { count(); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { count(); return __libc_realloc (p, size); }
void* memalign (std::size_t alignment, std::size_t size) { count(); return __libc_memalign (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { count(); return __libc_memalign (alignment, size); }
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    count();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
}
#endif

namespace
{
/** Heap calls of this thread while work runs: every malloc (operator new
    included) outside the sanitizer builds, else every operator new of the
    process (the shared counter). */
template <typename F>
long allocationsWhile (F&& work)
{
    const auto before = allocations.load();
    counting = true;
    const auto news = zem::test::allocationsDuring (work);
    counting = false;
    return countsMalloc ? allocations.load() - before : news;
}
} // namespace

TEST (ProcessBlockAlloc, TheProcessorAllocatesNothingPerBlock)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.2));
    ASSERT_GT (allocationsWhile ([] { std::vector<int> v (10); }), 0); // the counter counts
    if (countsMalloc)
    {
        ASSERT_GT (allocationsWhile ([] { std::free (std::malloc (16)); }), 0);
    }
    zem::tovens::ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int i = 0; i < 20; ++i)
        p.processBlock (buffer, midi);

    const auto used = allocationsWhile ([&]
    {
        for (int i = 0; i < 500; ++i)
        {
            midi.clear();
            if (i % 10 == 0)
                p.auditionPad (i % 16, 0.8f); // message side: queue only
            p.processBlock (buffer, midi);
        }
    });
    EXPECT_EQ (used, 0);
}

TEST (ProcessBlockAlloc, APlayingHostOnTheDensestStepsCostsNoAllocationAfterWarmUp)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.2));
    for (const int blockSize : { 64, 128 })
    {
        SCOPED_TRACE (blockSize);
        zem::tovens::ZemTovensAudioProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, blockSize);
        p.prepareToPlay (48000.0, blockSize);
        {
            const std::lock_guard lock (p.liveModelMutex());
            auto& m = p.getLiveModel();
            for (auto& r : m.rings)
            {
                r.pads = 0xFFFF;
                r.padInverts = 0xFFFF;
                r.sends = 0xFFC0;
            }
            m.centre.rate = zem::tovens::RingSequencer::centreRateCount - 1;
            m.centre.sends = 0xFFC0;
            m.heldStutterDivision = 2; // the stutter starts, repeats and is replayed to the view
        }
        p.publishSettings();
        zem::test::TestPlayHead head;
        p.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi; // the host's: it grows once, in the first block, to the worst case
        auto block = [&]
        {
            midi.clear();
            p.processBlock (buffer, midi);
            head.advance (blockSize, 48000.0);
        };
        for (int i = 0; i < 20; ++i)
            block();

        long events = 0;
        const auto used = allocationsWhile ([&]
        {
            for (int i = 0; i < 3000; ++i) // eight seconds: loops back at beat 8, stops at the end
            {
                if (i == 1500)
                    head.ppq = 0.0;
                if (i == 2900)
                    head.playing = false;
                if (i % 50 == 0)
                    p.auditionPad (i % 16, 0.8f);
                block();
                events += midi.getNumEvents();
            }
        });
        EXPECT_EQ (used, 0);
        EXPECT_GT (events, 10000); // busy (notes of one key at one sample are one note)
        p.setPlayHead (nullptr);
    }
}

TEST (ProcessBlockAlloc, NoBlockAllocatesFromTheFirstAfterStartThroughTempoAndLoopChanges)
{
    // Counted from the first block after prepareToPlay: the transport starts
    // there, the tempo jumps, then the host loops a stretch shorter than a
    // bar. The host's buffers are its own (no storage reserved), two of them
    // in turn, as some hosts keep.
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.2));
    for (const int blockSize : { 32, 64, 512, 1024 })
    {
        SCOPED_TRACE (blockSize);
        zem::tovens::ZemTovensAudioProcessor p;
        {
            const std::lock_guard lock (p.liveModelMutex());
            auto& m = p.getLiveModel();
            for (auto& r : m.rings)
            {
                r.pads = 0xFFFF;
                r.sends = 0xFFC0;
            }
            m.centre.rate = zem::tovens::RingSequencer::centreRateCount - 1;
        }
        p.publishSettings();
        zem::test::TestPlayHead head;
        p.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::array<juce::MidiBuffer, 2> hostBuffers;
        p.setRateAndBufferSizeDetails (48000.0, blockSize);
        p.prepareToPlay (48000.0, blockSize);

        const int blocks = 3 * 48000 / blockSize; // three seconds
        long events = 0;
        const auto used = allocationsWhile ([&]
        {
            for (int i = 0; i < blocks; ++i)
            {
                if (i == blocks / 3)
                    head.bpm = 300.0;
                if (i == 2 * blocks / 3)
                {
                    head.looping = true;
                    head.loopStart = std::floor (head.ppq);
                    head.loopEnd = head.loopStart + 1.75;
                }
                auto& midi = hostBuffers[static_cast<std::size_t> (i % 2)];
                midi.clear();
                p.processBlock (buffer, midi);
                events += midi.getNumEvents();
                head.advance (blockSize, 48000.0);
            }
        });
        EXPECT_EQ (used, 0);
        EXPECT_GT (events, 1000);
        p.setPlayHead (nullptr);
    }
}

TEST (ProcessBlockAlloc, TheHostedBundleAllocatesNothingPerBlock)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.2));
    if (! countsMalloc)
        GTEST_SKIP() << "needs this thread's own count (no malloc hook under a sanitizer)";
    auto plugin = zem::test::loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int i = 0; i < 50; ++i)
    {
        midi.clear();
        plugin->processBlock (buffer, midi);
    }
    const auto used = allocationsWhile ([&]
    {
        for (int i = 0; i < 500; ++i)
        {
            midi.clear();
            plugin->processBlock (buffer, midi);
        }
    });
    EXPECT_EQ (used, 0);
}
