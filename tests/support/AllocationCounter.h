#pragma once

#include <atomic>

// Counting replacements of the global allocation functions, linked into every
// *AllocTest executable (one per file, since the replacement is process-wide).
namespace zem::test
{

/** Calls of any global operator new so far, on every thread. */
[[nodiscard]] long allocationCount() noexcept;

/** The allocations made while f runs. */
template <typename F>
long allocationsDuring (F&& f)
{
    const auto before = allocationCount();
    f();
    return allocationCount() - before;
}

} // namespace zem::test
