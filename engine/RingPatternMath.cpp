/*
 * Computes, from its arguments alone, a ring's step levels, with the accent taken from how much
 * each hit step shares with n, and the value of its wave at a position in bars.
 */
#include "engine/RingPatternMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace zem::tovens::RingPatternMath
{

RingPattern evenPattern (int k, int n, int r, bool accent) noexcept
{
    RingPattern pattern;
    n = std::clamp (n, 1, 32);
    k = std::clamp (k, 0, n);
    pattern.count = n;

    std::array<int, 32> positions {};
    int largestGcd = 1;
    for (int i = 0; i < k; ++i)
    {
        // 64-bit so that a huge rotation cannot overflow the sum.
        const auto p = (int) (((((int64_t) i * n / k + r) % n) + n) % n);
        positions[(size_t) i] = p;
        largestGcd = std::max (largestGcd, std::gcd (p, n)); // gcd(0, n) = n
    }

    for (int i = 0; i < k; ++i)
    {
        const auto p = positions[(size_t) i];
        float c = 1.0f;
        // For n = 16 and hits 0, 4, 8, 12 the largest gcd is 16, so step 4 gets log2 4 / log2 16 =
        // 0.5 and a level of 0.38 + 0.31 = 0.69. A largest gcd of 1 would divide by log2 1 = 0, so
        // c then stays 1.
        if (largestGcd >= 2)
            c = std::log2 ((float) std::gcd (p, n)) / std::log2 ((float) largestGcd);
        pattern.levels[(size_t) p] = accent ? 0.38f + 0.62f * c : 0.82f;
    }
    return pattern;
}

float lfoShape (int shape, double x) noexcept
{
    x -= std::floor (x);
    switch (shape)
    {
        case 0: return (float) std::sin (2.0 * std::numbers::pi * x);
        case 1: return (float) (x < 0.25 ? 4.0 * x : x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
        case 2: return (float) (x < 0.5 ? 2.0 * x : 2.0 * x - 2.0);
        case 3: return x < 0.5 ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

float lfoValue (const RingLfo& lfo, double bars) noexcept
{
    const auto v = (double) lfo.cycles * bars * 16.0 / (double) std::max (lfo.length, 1) + (double) lfo.phase / 360.0;
    return lfoShape (lfo.shape, v - std::floor (v));
}

int cycleLength (const std::array<RingLfo, 4>& lfos) noexcept
{
    int result = 1;
    for (const auto& lfo : lfos)
        result = std::lcm (result, std::max (lfo.length, 1));
    return result;
}

int scaledStep (const RingLfo& lfo, int steps) noexcept
{
    // Integer division drops the part cycle: 4 cycles per 16 steps over 6 steps is 24 / 16 = 1.
    return steps * std::max (lfo.cycles, 1) / std::max (lfo.length, 1);
}

} // namespace zem::tovens::RingPatternMath
