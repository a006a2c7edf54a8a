/*
 * Checks how profiling zones register, collect statistics and write events. The state is global to
 * the process: a zone takes an entry in a shared table when it is constructed, and flags decide
 * whether statistics and events are recorded. Table entries and totals outlast a test, so the
 * tests use zones of their own and compare shared counters with a value read beforehand.
 */
#include "ui/Profiling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace prof = zem::profiling;

namespace
{
/** Turns the gate and statistics on for one test and back off after it. */
struct ProfilingOn : ::testing::Test
{
    ProfilingOn()
    {
        prof::enabled = true;
        prof::statisticsEnabled = true;
    }
    // Clears the buffer pointer as well as the flags, because the events test points it at a
    // vector local to its body. Zone entries, totals and nextEvent are not reset.
    ~ProfilingOn() override
    {
        prof::enabled = false;
        prof::statisticsEnabled = false;
        prof::eventsEnabled = false;
        prof::eventBuffer = nullptr;
        prof::eventCapacity = 0;
    }
    // Needs a registered zone: the index -1 of an unregistered one would turn into a huge size_t.
    static prof::ZoneStats& stats (const prof::Zone& z) { return prof::zoneTable[(size_t) z.index]; }
};

// The two calls in the gate test share the one zone at this spot, so they must add a single table
// entry.
void instrumented (int& calls)
{
    ZEM_PROFILE_ZONE ("ProfilingTest::instrumented");
    ++calls;
}
} // namespace

// Four buckets per doubling, starting at 64 ns: 64 to 79 is bucket 0, 80 is 64 * 1.25 and opens
// bucket 1, 128 opens bucket 4. 7 << 27 is 1.75 * 2^29, so (29 - 6) * 4 + 3 = 95, the last bucket,
// which also takes everything longer.
TEST (ProfilingZones, HistogramBucketsAreQuarterOctaves)
{
    struct Case { uint64_t ns; int bucket; };
    const Case cases[] = {
        { 0, 0 }, { 63, 0 }, { 64, 0 }, { 79, 0 }, { 80, 1 }, { 96, 2 }, { 127, 3 }, { 128, 4 },
        { 7ull << 27, 95 }, { 6ull << 27, 94 }, { 1'000'000'000ull, 95 }, { ~0ull, 95 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (prof::histogramBucket (c.ns), c.bucket) << c.ns;
}

TEST (ProfilingZones, WithTheGateOffAZoneOnlyRegisters)
{
    int calls = 0;
    // A new zone gets the old count as its index, so this value also finds the entry below. It
    // requires that instrumented() has not run earlier in the process.
    const auto before = prof::zoneCount.load();
    instrumented (calls);
    instrumented (calls);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (prof::zoneCount.load(), before + 1);
    const auto& entry = prof::zoneTable[(size_t) before];
    EXPECT_EQ (std::string (entry.name.load()), "ProfilingTest::instrumented");
    EXPECT_EQ (entry.count.load(), 0u);
    // The minimum starts at the largest value so that the first recorded duration replaces it.
    EXPECT_EQ (entry.minimum.load(), ~0ull);
    EXPECT_EQ (entry.maximum.load(), 0u);
}

TEST_F (ProfilingOn, NestedScopesCountButOnlyTheOuterIsTopLevel)
{
    static prof::Zone outer ("ProfilingTest::outer");
    static prof::Zone inner ("ProfilingTest::inner");
    const auto totalBefore = prof::topLevelTotal.load();
    {
        // The scopes close in reverse order, inner first. Only the outer time may reach the
        // top-level total, or nested time would be counted twice.
        prof::Scope a (outer);
        prof::Scope b (inner);
    }
    EXPECT_EQ (stats (outer).count.load(), 1u);
    EXPECT_EQ (stats (inner).count.load(), 1u);
    EXPECT_EQ (stats (inner).topLevel.load(), 0u);
    EXPECT_EQ (stats (outer).topLevel.load(), stats (outer).total.load());
    EXPECT_EQ (prof::topLevelTotal.load() - totalBefore, stats (outer).total.load());
}

TEST_F (ProfilingOn, RecordKeepsMinimumMaximumAndHistogram)
{
    static prof::Zone zone ("ProfilingTest::record");
    // Calling enterZone and record by hand, in place of a Scope, gives exact durations instead of
    // clock readings.
    prof::enterZone();
    zone.record (0, 500);
    EXPECT_EQ (stats (zone).minimum.load(), 500u);
    EXPECT_EQ (stats (zone).maximum.load(), 500u);
    prof::enterZone();
    zone.record (0, 80);
    prof::enterZone();
    zone.record (0, 9000);
    EXPECT_EQ (stats (zone).minimum.load(), 80u);
    EXPECT_EQ (stats (zone).maximum.load(), 9000u);
    EXPECT_EQ (stats (zone).count.load(), 3u);
    EXPECT_EQ (stats (zone).total.load(), 9580u);
    // Of 500, 80 and 9000 only 80 falls into bucket 1, which covers 80 to 95.
    EXPECT_EQ (stats (zone).histogram[1].load(), 1u);
}

TEST_F (ProfilingOn, EventsGoIntoTheBufferUntilItIsFull)
{
    static prof::Zone zone ("ProfilingTest::events");
    std::vector<prof::ZoneEvent> events (2);
    prof::eventBuffer = events.data();
    prof::eventCapacity = events.size();
    prof::nextEvent = 0;
    // Switched on last, when buffer, capacity and index are already set.
    prof::eventsEnabled = true;
    for (uint64_t i = 0; i < 3; ++i)
    {
        prof::enterZone();
        zone.record (100 + i, 7);
    }
    // Since the index can pass the capacity, code that reads the events has to limit it to the
    // buffer size.
    EXPECT_EQ (prof::nextEvent.load(), 3u); // the third was dropped, the index still moved
    EXPECT_EQ (events[1].start, 101u);
    EXPECT_EQ (events[1].duration, 7u);
    EXPECT_EQ (std::string (events[1].name), "ProfilingTest::events");
    EXPECT_EQ (events[0].zone, zone.index);
    EXPECT_GT (events[0].thread, 0);
}

// Equal names are not merged, so the fillers use up the table and the count stops at maxZones. The
// check of the last six holds if at most 1024 of the 1030 found a place.
TEST (ProfilingZones, AFullTableLeavesLaterZonesUnregistered)
{
    // Filling the table is for good, so it happens in a child process.
    EXPECT_EXIT (
        {
            std::vector<std::unique_ptr<prof::Zone>> zones;
            for (int i = 0; i < 1030; ++i)
                zones.push_back (std::make_unique<prof::Zone> ("ProfilingTest::filler"));
            bool ok = prof::zoneCount.load() == prof::maxZones;
            for (int i = 0; i < 6; ++i)
                ok = ok && zones[zones.size() - 1 - (size_t) i]->index == -1;
            prof::enabled = true;
            prof::statisticsEnabled = true;
            { prof::Scope s (*zones.back()); } // still opens and closes harmlessly
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
