#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zem::dsp::libm
{

/** The C library's float tanh (and the expm1 it is built on), inline: the same
    float operations in the same order as the classic Sun implementation that
    glibc ships, so it gives the library's result bit for bit on every input
    (a test compares the two). For the one caller that must not move by an
    ulp, the overdrive, whose DC blocker feeds float rounding back with a gain
    of 385; every other caller takes the more exact fastmath::tanh. Pure; any
    thread. */
namespace detail
{
    [[nodiscard]] inline float expm1f (float x) noexcept
    {
        constexpr float one = 1.0f, huge = 1.0e30f, tiny = 1.0e-30f;
        constexpr float overflowThreshold = 8.8721679688e+01f;
        constexpr float ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f, invLn2 = 1.4426950216e+00f;
        constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f,
                        q4 = 4.0082177293e-06f, q5 = -2.0109921195e-07f;
        float hi = 0.0f, lo = 0.0f, c = 0.0f, t = 0.0f;
        std::int32_t k = 0;
        std::uint32_t hx = std::bit_cast<std::uint32_t> (x);
        const bool negative = (hx & 0x80000000u) != 0;
        hx &= 0x7fffffffu;

        if (hx >= 0x4195b844u) // |x| >= 27 ln 2
        {
            if (hx >= 0x42b17218u)
            {
                if (hx > 0x7f800000u)
                    return x + x; // NaN
                if (hx == 0x7f800000u)
                    return negative ? -1.0f : x;
                if (x > overflowThreshold)
                    return huge * huge;
            }
            if (negative)
                return tiny - one;
        }

        if (hx > 0x3eb17218u) // |x| > ln 2 / 2: reduce
        {
            if (hx < 0x3F851592u) // and < 1.5 ln 2
            {
                hi = negative ? x + ln2Hi : x - ln2Hi;
                lo = negative ? -ln2Lo : ln2Lo;
                k = negative ? -1 : 1;
            }
            else
            {
                k = static_cast<std::int32_t> (invLn2 * x + (negative ? -0.5f : 0.5f));
                t = static_cast<float> (k);
                hi = x - t * ln2Hi;
                lo = t * ln2Lo;
            }
            x = hi - lo;
            c = (hi - x) - lo;
        }
        else if (hx < 0x33000000u) // |x| < 2^-25
        {
            return x;
        }

        const float hfx = 0.5f * x;
        const float hxs = x * hfx;
        const float r1 = one + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
        t = 3.0f - r1 * hfx;
        float e = hxs * ((r1 - t) / (6.0f - x * t));
        if (k == 0)
            return x - (x * e - hxs);
        e = x * (e - c) - c;
        e -= hxs;
        if (k == -1)
            return 0.5f * (x - e) - 0.5f;
        if (k == 1)
            return x < -0.25f ? -2.0f * (e - (x + 0.5f)) : one + 2.0f * (x - e);

        const auto addToExponent = [k] (float v) { return std::bit_cast<float> (std::bit_cast<std::int32_t> (v) + (k << 23)); };
        if (k <= -2 || k > 56)
            return addToExponent (one - (e - x)) - one;
        if (k < 23)
        {
            t = std::bit_cast<float> (static_cast<std::int32_t> (0x3f800000 - (0x1000000 >> k))); // 1 - 2^-k
            return addToExponent (t - (e - x));
        }
        t = std::bit_cast<float> (static_cast<std::int32_t> ((0x7f - k) << 23)); // 2^-k
        float y = x - (e + t);
        y += one;
        return addToExponent (y);
    }
} // namespace detail

[[nodiscard]] inline float tanhf (float x) noexcept
{
    constexpr float one = 1.0f, two = 2.0f, tiny = 1.0e-30f;
    const auto jx = std::bit_cast<std::int32_t> (x);
    const std::int32_t ix = jx & 0x7fffffff;
    if (ix >= 0x7f800000)
        return jx >= 0 ? one / x + one : one / x - one; // +-1 for +-inf, NaN stays
    float z = one - tiny;                               // |x| >= 22: +-1
    if (ix < 0x41b00000)
    {
        if (ix == 0)
            return x;
        if (ix < 0x24000000)
            return x * (one + x);
        if (ix >= 0x3f800000)
        {
            const float t = detail::expm1f (two * std::fabs (x));
            z = one - two / (t + two);
        }
        else
        {
            const float t = detail::expm1f (-two * std::fabs (x));
            z = -t / (t + two);
        }
    }
    return jx >= 0 ? z : -z;
}

/** v[i] := tanhf (v[i]) for i in 0..count-1, four lanes at a time with SSE2 (one
    at a time elsewhere): each lane runs tanhf's own float operations, its
    ranges chosen by masks, so every element is bit for bit what tanhf gives.
    In place; count of any size; audio thread or any other. */
void tanhfBlock (float* v, int count) noexcept;

} // namespace zem::dsp::libm
