#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Named timing zones for paint, layout, timer and other costly methods.

    A method opens a scope on its function-local zone as its first statement
    (ZEM_PROFILE_ZONE). Timing is built in but off: with the gate false a scope
    costs one flag read, and a zone only registers its name in the table the
    first time its method runs. Any thread; no locks, no allocation. */
namespace zem::profiling
{

constexpr int32_t maxZones = 1024;
constexpr int histogramBuckets = 96;

struct ZoneStats
{
    std::atomic<const char*> name { nullptr };
    std::atomic<uint64_t> count { 0 };
    std::atomic<uint64_t> total { 0 };    // ns
    std::atomic<uint64_t> topLevel { 0 }; // ns of scopes not nested on their thread
    std::atomic<uint64_t> minimum { ~uint64_t {} };
    std::atomic<uint64_t> maximum { 0 };
    std::array<std::atomic<uint32_t>, histogramBuckets> histogram {};
};

struct ZoneEvent
{
    uint64_t start = 0;    // ns
    uint64_t duration = 0; // ns
    const char* name = nullptr;
    int32_t thread = 0;
    int32_t zone = -1;
};

/** The process-wide table; slots are taken in first-run order and never given back. */
extern std::array<ZoneStats, maxZones> zoneTable;
extern std::atomic<int32_t> zoneCount;

/** The gate (read when a scope opens) and what a closing scope records. All false. */
extern std::atomic<bool> enabled;
extern std::atomic<bool> statisticsEnabled;
extern std::atomic<bool> eventsEnabled;

extern std::atomic<uint64_t> topLevelTotal;

/** Optional event capture: a caller-owned buffer of `eventCapacity` records. */
extern ZoneEvent* eventBuffer;
extern uint64_t eventCapacity;
extern std::atomic<uint64_t> nextEvent;
extern std::atomic<int32_t> threadCounter;

/** Monotonic steady clock, ns. */
[[nodiscard]] uint64_t now() noexcept;
/** Raises the calling thread's nesting depth. */
void enterZone() noexcept;
/** Quarter-octave bucket of an elapsed time: 0 below 128 ns' first quarter, up to 95. */
[[nodiscard]] int histogramBucket (uint64_t elapsedNs) noexcept;

class Zone
{
public:
    /** Registers the zone; the text is kept, not copied. */
    explicit Zone (const char* zoneName) noexcept;
    /** Adds one measurement (start and elapsed in ns). */
    void record (uint64_t start, uint64_t elapsed) noexcept;

    const char* const name;
    int32_t index = -1; // -1 when the table was full
};

class Scope
{
public:
    explicit Scope (Zone& z) noexcept
    {
        if (enabled.load (std::memory_order_relaxed))
        {
            zone = &z;
            start = now();
            enterZone();
        }
    }

    ~Scope()
    {
        if (zone != nullptr)
            zone->record (start, now() - start);
    }

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

private:
    Zone* zone = nullptr;
    uint64_t start = 0;
};

} // namespace zem::profiling

#define ZEM_PROFILE_CONCAT_INNER(a, b) a##b
#define ZEM_PROFILE_CONCAT(a, b) ZEM_PROFILE_CONCAT_INNER (a, b)
/** Opens a scope on a function-local zone named `text` ("Class::method"). */
#define ZEM_PROFILE_ZONE(text)                                                             \
    static ::zem::profiling::Zone ZEM_PROFILE_CONCAT (zemProfileZone_, __LINE__) { text }; \
    const ::zem::profiling::Scope ZEM_PROFILE_CONCAT (zemProfileScope_, __LINE__) { ZEM_PROFILE_CONCAT (zemProfileZone_, __LINE__) }
