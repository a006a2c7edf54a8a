/*
 * Replaces the global operator new and delete of the program it is linked into, so that a test can
 * count allocations. Each replaced new goes through one of two helpers, which raise a shared
 * atomic counter before asking malloc or aligned_alloc for the memory. A throwing form turns a
 * null result into std::bad_alloc, a nothrow form hands the null on. The counter is never reset,
 * so a caller takes the difference of two readings.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so an allocation made by another file's static initialiser already finds
// it ready.
std::atomic<long> count { 0 };

void* counted (std::size_t size)
{
    // Relaxed order is enough: the number orders no other data. A request that then fails is
    // counted too.
    count.fetch_add (1, std::memory_order_relaxed);
    // malloc (0) may return null, which the throwing forms would report as out of memory.
    return std::malloc (size == 0 ? 1 : size);
}

void* countedAligned (std::size_t size, std::align_val_t alignment)
{
    count.fetch_add (1, std::memory_order_relaxed);
    const auto a = (std::size_t) alignment;
    // Rounds the size up to a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16 * 16
    // = 32.
    return std::aligned_alloc (a, (size + a - 1) / a * a);
}
} // namespace

long zem::test::allocationCount() noexcept
{
    return count.load (std::memory_order_relaxed);
}

#if defined(__GNUC__) && ! defined(__clang__)
// GCC pairs an inlined malloc with the sized delete below and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

[[gnu::noinline]] void* operator new (std::size_t size)
{
    if (void* p = counted (size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[] (std::size_t size)
{
    if (void* p = counted (size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return counted (size); }
[[gnu::noinline]] void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return counted (size); }
[[gnu::noinline]] void* operator new (std::size_t size, std::align_val_t a)
{
    if (void* p = countedAligned (size, a))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[] (std::size_t size, std::align_val_t a)
{
    if (void* p = countedAligned (size, a))
        return p;
    throw std::bad_alloc();
}
// The nothrow aligned forms too: left to the runtime, their memory would
// reach the aligned deletes below through std::free (a mismatch under ASan).
[[gnu::noinline]] void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAligned (size, a); }
[[gnu::noinline]] void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAligned (size, a); }
// Memory from aligned_alloc is also released with free, so the forms below can ignore size and
// alignment.
[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
