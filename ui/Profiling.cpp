/*
 * Keeps the shared timing table and fills it from any thread. A Zone takes a slot once, and each
 * timed Scope then raises the thread's depth through enterZone and hands its time to record, which
 * updates the statistics, the event buffer, both or neither. Counters are relaxed atomics updated
 * one by one, so a reader may catch a zone's count ahead of its total.
 */
#include "ui/Profiling.h"

#include <bit>
#include <chrono>

namespace zem::profiling
{

std::array<ZoneStats, maxZones> zoneTable;
std::atomic<int32_t> zoneCount { 0 };
std::atomic<bool> enabled { false };
std::atomic<bool> statisticsEnabled { false };
std::atomic<bool> eventsEnabled { false };
std::atomic<uint64_t> topLevelTotal { 0 };
// The pointer and the capacity are not atomic, so set them while no thread is recording events.
ZoneEvent* eventBuffer = nullptr;
uint64_t eventCapacity = 0;
std::atomic<uint64_t> nextEvent { 0 };
std::atomic<int32_t> threadCounter { 1 };

namespace
{
thread_local int32_t nestingDepth = 0;
// 0 means not numbered yet, which is why threadCounter starts at 1.
thread_local int32_t threadNumber = 0;

void lowerTo (std::atomic<uint64_t>& target, uint64_t value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    // A failed exchange reloads current, so the loop also ends once another thread has stored a
    // value at least as low.
    while (value < current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

void raiseTo (std::atomic<uint64_t>& target, uint64_t value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}
} // namespace

uint64_t now() noexcept
{
    using namespace std::chrono;
    return (uint64_t) duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
}

void enterZone() noexcept
{
    ++nestingDepth;
}

int histogramBucket (uint64_t x) noexcept
{
    // Also keeps the shift by t - 2 below from going negative.
    if (x < 64)
        return 0;
    const int t = 63 - std::countl_zero (x);
    // Four buckets for each doubling from 64 ns: 100 has t = 6 and quarter 2, so bucket 2; 1000
    // has t = 9 and quarter 3, so bucket 15.
    const int bucket = 4 * (t - 6) + (int) ((x >> (t - 2)) & 3u);
    return bucket < 0 ? 0 : bucket > histogramBuckets - 1 ? histogramBuckets - 1 : bucket;
}

Zone::Zone (const char* zoneName) noexcept : name (zoneName)
{
    const auto old = zoneCount.fetch_add (1, std::memory_order_relaxed);
    if (old >= maxZones)
    {
        // Undoes the increment, though a reader may briefly see a count above maxZones.
        zoneCount.store (maxZones, std::memory_order_relaxed);
        return;
    }
    index = old;
    zoneTable[(size_t) old].name.store (zoneName, std::memory_order_release);
}

void Zone::record (uint64_t start, uint64_t elapsed) noexcept
{
    bool isTopLevel = false;
    // Lowered before the index check, so that a zone without a slot still balances its enterZone.
    if (--nestingDepth <= 0)
    {
        nestingDepth = 0;
        isTopLevel = true;
    }
    if (index < 0)
        return;

    if (statisticsEnabled.load (std::memory_order_relaxed))
    {
        auto& stats = zoneTable[(size_t) index];
        if (isTopLevel)
        {
            topLevelTotal.fetch_add (elapsed, std::memory_order_relaxed);
            stats.topLevel.fetch_add (elapsed, std::memory_order_relaxed);
        }
        stats.count.fetch_add (1, std::memory_order_relaxed);
        stats.total.fetch_add (elapsed, std::memory_order_relaxed);
        lowerTo (stats.minimum, elapsed);
        raiseTo (stats.maximum, elapsed);
        stats.histogram[(size_t) histogramBucket (elapsed)].fetch_add (1, std::memory_order_relaxed);
    }

    if (eventsEnabled.load (std::memory_order_relaxed))
    {
        if (threadNumber == 0)
            threadNumber = threadCounter.fetch_add (1, std::memory_order_relaxed);
        const auto slot = nextEvent.fetch_add (1, std::memory_order_relaxed);
        // nextEvent keeps counting when the buffer is full and later events are dropped: 1200
        // against a capacity of 1000 means 200 were lost.
        if (eventBuffer != nullptr && slot < eventCapacity)
            eventBuffer[slot] = { start, elapsed, name, threadNumber, index };
    }
}

} // namespace zem::profiling
