#pragma once

#include "dsp/FastMath.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::dsp
{

/** fastmath::exp, fastmath::tanh and fastmath::atan over arrays of floats, two lanes at a
    time with SSE2 on x86_64, four where the processor has AVX2 (one at a time
    elsewhere). Each lane runs the same double-precision operations in the same
    order as the scalar functions, so every element is bit for bit what the
    scalar call gives (a test holds them to it). In place; count of any size;
    audio thread or any other. */
namespace fastmath
{
    /** v[i] := exp (v[i]) for i in 0..count-1. */
    void expBlock (float* v, int count) noexcept;
    /** v[i] := tanh (scale x v[i]) for i in 0..count-1. */
    void tanhBlock (float* v, int count, float scale) noexcept;
    /** v[i] := atan (v[i]). */
    void atanBlock (float* v, int count) noexcept;

#if defined(__SSE2__)
    namespace simd
    {
        /** For |y| < 700: e^r - 1 and 2^k with y = k ln 2 + r, as the scalar
            forms reduce and expand it. */
        [[nodiscard]] inline __m128d expReduced (__m128d y, __m128d& scale) noexcept
        {
            const __m128d shift = _mm_set1_pd (detail::roundingShift);
            const __m128d shifted = _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (detail::invLn2)), shift);
            const __m128d kd = _mm_sub_pd (shifted, shift);
            const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (kd, _mm_set1_pd (detail::ln2Hi))),
                                          _mm_mul_pd (kd, _mm_set1_pd (detail::ln2Lo)));
            const __m128d r2 = _mm_mul_pd (r, r);
            const __m128d r4 = _mm_mul_pd (r2, r2);
            const __m128d q01 = _mm_add_pd (_mm_set1_pd (1.0 / 2.0), _mm_mul_pd (r, _mm_set1_pd (1.0 / 6.0)));
            const __m128d q23 = _mm_add_pd (_mm_set1_pd (1.0 / 24.0), _mm_mul_pd (r, _mm_set1_pd (1.0 / 120.0)));
            const __m128d q45 = _mm_add_pd (_mm_set1_pd (1.0 / 720.0), _mm_mul_pd (r, _mm_set1_pd (1.0 / 5040.0)));
            const __m128d q67 = _mm_add_pd (_mm_set1_pd (1.0 / 40320.0), _mm_mul_pd (r, _mm_set1_pd (1.0 / 362880.0)));
            const __m128d q = _mm_add_pd (_mm_add_pd (q01, _mm_mul_pd (r2, q23)),
                                          _mm_mul_pd (r4, _mm_add_pd (q45, _mm_mul_pd (r2, q67))));
            // The low bits of the shifted value hold k: 2^k from (k + 1023) << 52.
            const __m128i k = _mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (shift));
            scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (k, _mm_set1_epi64x (1023)), 52));
            return _mm_add_pd (r, _mm_mul_pd (r2, q));
        }

        [[nodiscard]] inline __m128d expm1Positive (__m128d y) noexcept
        {
            // For 0 <= y < 40: e^y - 1 as fastmath::expm1 computes it. With k = 0
            // the scalar form returns p, and (2^0 - 1) + 2^0 p is p exactly.
            __m128d scale;
            const __m128d p = expReduced (y, scale);
            return _mm_add_pd (_mm_sub_pd (scale, _mm_set1_pd (1.0)), _mm_mul_pd (scale, p));
        }

        [[nodiscard]] inline __m128d select (__m128d mask, __m128d ifTrue, __m128d ifFalse) noexcept
        {
            return _mm_or_pd (_mm_and_pd (mask, ifTrue), _mm_andnot_pd (mask, ifFalse));
        }

        [[nodiscard]] inline __m128d tanh (__m128d x) noexcept
        {
            const __m128d signMask = _mm_set1_pd (-0.0);
            const __m128d sign = _mm_and_pd (x, signMask);
            const __m128d t = _mm_andnot_pd (signMask, x);
            const __m128d limit = _mm_set1_pd (19.1);
            const __m128d inRange = _mm_cmplt_pd (t, limit);           // false for NaN
            const __m128d m = expm1Positive (_mm_add_pd (_mm_min_pd (t, limit), _mm_min_pd (t, limit)));
            const __m128d inside = _mm_or_pd (_mm_div_pd (m, _mm_add_pd (m, _mm_set1_pd (2.0))), sign);
            const __m128d isNaN = _mm_cmpunord_pd (x, x);
            const __m128d outside = select (isNaN, x, _mm_or_pd (_mm_set1_pd (1.0), sign));
            return select (inRange, inside, outside);
        }

        [[nodiscard]] inline __m128d atan (__m128d x) noexcept
        {
            const __m128d signMask = _mm_set1_pd (-0.0);
            const __m128d sign = _mm_and_pd (x, signMask);
            const __m128d t = _mm_andnot_pd (signMask, x);
            const __m128d one = _mm_set1_pd (1.0);
            const __m128d far = _mm_cmpgt_pd (t, _mm_set1_pd (2.4142135623730951));
            const __m128d middle = _mm_andnot_pd (far, _mm_cmpgt_pd (t, _mm_set1_pd (0.41421356237309503)));
            // One division for every lane: -1 / t, (t - 1) / (t + 1) or t / 1.
            const __m128d num = select (far, _mm_set1_pd (-1.0), select (middle, _mm_sub_pd (t, one), t));
            const __m128d den = select (far, t, select (middle, _mm_add_pd (t, one), one));
            const __m128d u = _mm_div_pd (num, den);
            const __m128d base = select (far, _mm_set1_pd (1.5707963267948966),
                                         _mm_and_pd (middle, _mm_set1_pd (0.78539816339744831)));
            const __m128d z = _mm_mul_pd (u, u);
            const __m128d z2 = _mm_mul_pd (z, z);
            const __m128d z4 = _mm_mul_pd (z2, z2);
            const __m128d z8 = _mm_mul_pd (z4, z4);
            auto pair = [z] (double a, double b) { return _mm_sub_pd (_mm_set1_pd (a), _mm_mul_pd (z, _mm_set1_pd (b))); };
            const __m128d p01 = pair (1.0, 1.0 / 3.0);
            const __m128d p23 = pair (1.0 / 5.0, 1.0 / 7.0);
            const __m128d p45 = pair (1.0 / 9.0, 1.0 / 11.0);
            const __m128d p67 = pair (1.0 / 13.0, 1.0 / 15.0);
            const __m128d p89 = pair (1.0 / 17.0, 1.0 / 19.0);
            const __m128d p1011 = pair (1.0 / 21.0, 1.0 / 23.0);
            const __m128d p03 = _mm_add_pd (p01, _mm_mul_pd (z2, p23));
            const __m128d p47 = _mm_add_pd (p45, _mm_mul_pd (z2, p67));
            const __m128d p811 = _mm_add_pd (p89, _mm_mul_pd (z2, p1011));
            const __m128d p = _mm_add_pd (_mm_add_pd (p03, _mm_mul_pd (z4, p47)), _mm_mul_pd (z8, p811));
            const __m128d result = _mm_or_pd (_mm_andnot_pd (signMask, _mm_add_pd (base, _mm_mul_pd (u, p))), sign);
            return select (_mm_cmpunord_pd (x, x), x, result);
        }

        // Two floats in the low half of a register. A float buffer is only
        // four-byte aligned, so these go through memcpy (one unaligned move)
        // instead of treating the pair as a double in place.
        inline __m128 loadTwo (const float* p) noexcept
        {
            double d;
            std::memcpy (&d, p, sizeof d);
            return _mm_castpd_ps (_mm_set_sd (d));
        }

        inline void storeTwo (float* p, __m128 pair) noexcept
        {
            const double d = _mm_cvtsd_f64 (_mm_castps_pd (pair));
            std::memcpy (p, &d, sizeof d);
        }
    } // namespace simd

#endif
} // namespace fastmath

} // namespace zem::dsp
