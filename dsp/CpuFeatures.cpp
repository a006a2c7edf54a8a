#include "dsp/CpuFeatures.h"

#include <atomic>

namespace zem::dsp::cpu
{
namespace
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Dynamic initialisation, before main: the audio thread only reads it.
    const bool avx2 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
#else
    constexpr bool avx2 = false;
#endif
    std::atomic<bool> allowed { true };
} // namespace

bool hasAvx2() noexcept
{
    return avx2 && allowed.load (std::memory_order_relaxed);
}

void allowAvx2 (bool on) noexcept
{
    allowed.store (on, std::memory_order_relaxed);
}

} // namespace zem::dsp::cpu
