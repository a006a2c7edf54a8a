// The double-precision block forms of fastmath: SSE2's two lanes, and four
// where the processor has AVX2 (the same operations per lane, so the same
// bits; FastMathBlock.h's test holds both to the scalar functions).
#include "dsp/FastMathBlock.h"

#include "dsp/CpuFeatures.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zem::dsp::fastmath
{
#if defined(__SSE2__)
namespace
{
    namespace avx2
    {
        // The comparisons of the SSE2 forms (ordered: false for a NaN).
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d less4 (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OS); }
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d greater4 (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OS); }
        // True where either operand is NaN, so comparing x with itself picks out the NaN lanes.
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d unordered4 (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_UNORD_Q); }
        /** a - z b, the atan series' pairs of terms. */
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d pair4 (__m256d z, double a, double b) noexcept
        {
            return _mm256_sub_pd (_mm256_set1_pd (a), _mm256_mul_pd (z, _mm256_set1_pd (b)));
        }

        // Writes each y as k ln 2 + r, sets scale to 2^k and returns e^r - 1. Callers keep |y|
        // below 700, which holds k within 1010 of zero and 2^k a normal double. For y = 1, k is 1
        // and r is 0.3069; the return is 0.3591, and 2 x 1.3591 gives 2.718.
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d expReduced4 (__m256d y, __m256d& scale) noexcept
        {
            const __m256d shift = _mm256_set1_pd (detail::roundingShift);
            // The sum is so large that its last mantissa bit counts whole units, so the addition
            // itself rounds y / ln 2 to an integer, and taking shift off again leaves that integer
            // in kd. Reassociating the two steps would cancel the rounding.
            const __m256d shifted = _mm256_add_pd (_mm256_mul_pd (y, _mm256_set1_pd (detail::invLn2)), shift);
            const __m256d kd = _mm256_sub_pd (shifted, shift);
            // ln 2 comes off in two parts, the high one first, so that r keeps digits which one
            // rounded product would lose.
            const __m256d r = _mm256_sub_pd (_mm256_sub_pd (y, _mm256_mul_pd (kd, _mm256_set1_pd (detail::ln2Hi))),
                                          _mm256_mul_pd (kd, _mm256_set1_pd (detail::ln2Lo)));
            const __m256d r2 = _mm256_mul_pd (r, r);
            const __m256d r4 = _mm256_mul_pd (r2, r2);
            // e^r - 1 is r + r^2 q, with q running from 1/2! to 1/9!. The pairs are joined through
            // r2 and r4; this grouping fixes how the sums round, so regrouping them or fusing a
            // multiply with an add could change the last bits.
            const __m256d q01 = _mm256_add_pd (_mm256_set1_pd (1.0 / 2.0), _mm256_mul_pd (r, _mm256_set1_pd (1.0 / 6.0)));
            const __m256d q23 = _mm256_add_pd (_mm256_set1_pd (1.0 / 24.0), _mm256_mul_pd (r, _mm256_set1_pd (1.0 / 120.0)));
            const __m256d q45 = _mm256_add_pd (_mm256_set1_pd (1.0 / 720.0), _mm256_mul_pd (r, _mm256_set1_pd (1.0 / 5040.0)));
            const __m256d q67 = _mm256_add_pd (_mm256_set1_pd (1.0 / 40320.0), _mm256_mul_pd (r, _mm256_set1_pd (1.0 / 362880.0)));
            const __m256d q = _mm256_add_pd (_mm256_add_pd (q01, _mm256_mul_pd (r2, q23)),
                                          _mm256_mul_pd (r4, _mm256_add_pd (q45, _mm256_mul_pd (r2, q67))));
            // The low bits of the shifted value hold k: 2^k from (k + 1023) << 52.
            const __m256i k = _mm256_sub_epi64 (_mm256_castpd_si256 (shifted), _mm256_castpd_si256 (shift));
            scale = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_add_epi64 (k, _mm256_set1_epi64x (1023)), 52));
            return _mm256_add_pd (r, _mm256_mul_pd (r2, q));
        }

        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d expm1Positive4 (__m256d y) noexcept
        {
            // For 0 <= y < 40: e^y - 1 as fastmath::expm1 computes it. With k = 0
            // the scalar form returns p, and (2^0 - 1) + 2^0 p is p exactly.
            __m256d scale;
            const __m256d p = expReduced4 (y, scale);
            // For y = 2, k is 3, scale 8 and p -0.0764, so this is 7 - 0.611 = 6.389.
            return _mm256_add_pd (_mm256_sub_pd (scale, _mm256_set1_pd (1.0)), _mm256_mul_pd (scale, p));
        }

        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d select4 (__m256d mask, __m256d ifTrue, __m256d ifFalse) noexcept
        {
            // Works bit by bit, so each lane of mask must be all ones or all zeros, as the
            // comparisons give it.
            return _mm256_or_pd (_mm256_and_pd (mask, ifTrue), _mm256_andnot_pd (mask, ifFalse));
        }

        // With m = e^(2t) - 1 and t = |x|, tanh t is m / (m + 2); for x = 1 that is 6.389 / 8.389
        // = 0.7616. Both results are computed for each lane and the masks choose between them. The
        // sign is put back as a bit, which also keeps -0 as -0.
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d tanh4 (__m256d x) noexcept
        {
            const __m256d signMask = _mm256_set1_pd (-0.0);
            const __m256d sign = _mm256_and_pd (x, signMask);
            const __m256d t = _mm256_andnot_pd (signMask, x);
            // At 19.1 tanh is about 5e-17 short of 1, less than half the gap between 1 and the
            // double below it, so from here on the answer is 1 with the sign of x.
            const __m256d limit = _mm256_set1_pd (19.1);
            const __m256d inRange = less4 (t, limit);           // false for NaN
            // min_pd returns its second operand when one is NaN, so limit has to come second: a
            // NaN lane then computes with 19.1, and 2t never passes 38.2, inside the range
            // expm1Positive4 asks for.
            const __m256d m = expm1Positive4 (_mm256_add_pd (_mm256_min_pd (t, limit), _mm256_min_pd (t, limit)));
            const __m256d inside = _mm256_or_pd (_mm256_div_pd (m, _mm256_add_pd (m, _mm256_set1_pd (2.0))), sign);
            const __m256d isNaN = unordered4 (x, x);
            const __m256d outside = select4 (isNaN, x, _mm256_or_pd (_mm256_set1_pd (1.0), sign));
            return select4 (inRange, inside, outside);
        }

        // Reduces |x| to a u of at most 0.4142 in size, sums the arctangent series there and adds
        // back the angle taken off. For x = 3, u is -1/3 and the result 1.5708 - 0.3217 = 1.2490;
        // for x = 1, u is 0 and base alone gives pi / 4.
        [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256d atan4 (__m256d x) noexcept
        {
            const __m256d signMask = _mm256_set1_pd (-0.0);
            const __m256d sign = _mm256_and_pd (x, signMask);
            const __m256d t = _mm256_andnot_pd (signMask, x);
            const __m256d one = _mm256_set1_pd (1.0);
            // The bounds are tan (3 pi / 8) and tan (pi / 8). Testing far first and masking it out
            // of middle leaves each lane in exactly one case; a NaN fails both tests and passes
            // through as t / 1.
            const __m256d far = greater4 (t, _mm256_set1_pd (2.4142135623730951));
            const __m256d middle = _mm256_andnot_pd (far, greater4 (t, _mm256_set1_pd (0.41421356237309503)));
            // One division for every lane: -1 / t, (t - 1) / (t + 1) or t / 1.
            const __m256d num = select4 (far, _mm256_set1_pd (-1.0), select4 (middle, _mm256_sub_pd (t, one), t));
            const __m256d den = select4 (far, t, select4 (middle, _mm256_add_pd (t, one), one));
            const __m256d u = _mm256_div_pd (num, den);
            const __m256d base = select4 (far, _mm256_set1_pd (1.5707963267948966),
                                         _mm256_and_pd (middle, _mm256_set1_pd (0.78539816339744831)));
            const __m256d z = _mm256_mul_pd (u, u);
            const __m256d z2 = _mm256_mul_pd (z, z);
            const __m256d z4 = _mm256_mul_pd (z2, z2);
            const __m256d z8 = _mm256_mul_pd (z4, z4);
            // Twelve terms of 1 - z/3 + z^2/5 - ..., up to z^11/23. With z at most 0.1716 the
            // first term left out is below 3e-11, far under the precision of the floats the block
            // functions store.
            const __m256d p01 = pair4 (z, 1.0, 1.0 / 3.0);
            const __m256d p23 = pair4 (z, 1.0 / 5.0, 1.0 / 7.0);
            const __m256d p45 = pair4 (z, 1.0 / 9.0, 1.0 / 11.0);
            const __m256d p67 = pair4 (z, 1.0 / 13.0, 1.0 / 15.0);
            const __m256d p89 = pair4 (z, 1.0 / 17.0, 1.0 / 19.0);
            const __m256d p1011 = pair4 (z, 1.0 / 21.0, 1.0 / 23.0);
            const __m256d p03 = _mm256_add_pd (p01, _mm256_mul_pd (z2, p23));
            const __m256d p47 = _mm256_add_pd (p45, _mm256_mul_pd (z2, p67));
            const __m256d p811 = _mm256_add_pd (p89, _mm256_mul_pd (z2, p1011));
            const __m256d p = _mm256_add_pd (_mm256_add_pd (p03, _mm256_mul_pd (z4, p47)), _mm256_mul_pd (z8, p811));
            const __m256d result = _mm256_or_pd (_mm256_andnot_pd (signMask, _mm256_add_pd (base, _mm256_mul_pd (u, p))), sign);
            return select4 (unordered4 (x, x), x, result);
        }


        // Returns how many elements are done, the largest multiple of four within count, so the
        // caller can carry on from there. tanhFours and atanFours do the same.
        __attribute__ ((target ("avx2"))) int expFours (float* v, int count) noexcept
        {
            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                const __m256d x = _mm256_cvtps_pd (_mm_loadu_ps (v + i));
                const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), x);
                // All four lanes must pass, hence 15. One large, infinite or NaN lane sends the
                // whole group to the scalar exp, because expReduced4 could not build a valid 2^k
                // for it.
                if (_mm256_movemask_pd (less4 (magnitude, _mm256_set1_pd (700.0))) != 15)
                {
                    for (int lane = i; lane < i + 4; ++lane)
                        v[lane] = exp (v[lane]); // the C library's range (or a NaN)
                    continue;
                }
                __m256d scale;
                const __m256d p = expReduced4 (x, scale);
                // Narrowing to float settles the float range: above about 88.7 the result becomes
                // infinity, and below about -104 it becomes 0.
                _mm_storeu_ps (v + i, _mm256_cvtpd_ps (_mm256_mul_pd (scale, _mm256_add_pd (_mm256_set1_pd (1.0), p))));
            }
            return i;
        }

        __attribute__ ((target ("avx2"))) int tanhFours (float* v, int count, float scale) noexcept
        {
            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                // The product is rounded to float before it is widened, as v[i] * scale is in the
                // scalar loop; multiplying in double would keep extra bits and give other results.
                const __m128 scaled = _mm_mul_ps (_mm_loadu_ps (v + i), _mm_set1_ps (scale));
                _mm_storeu_ps (v + i, _mm256_cvtpd_ps (tanh4 (_mm256_cvtps_pd (scaled))));
            }
            return i;
        }

        // Needs no range test: for an infinity u is a zero and base alone gives pi / 2, and atan4
        // hands a NaN back.
        __attribute__ ((target ("avx2"))) int atanFours (float* v, int count) noexcept
        {
            int i = 0;
            for (; i + 4 <= count; i += 4)
                _mm_storeu_ps (v + i, _mm256_cvtpd_ps (atan4 (_mm256_cvtps_pd (_mm_loadu_ps (v + i)))));
            return i;
        }
    } // namespace avx2
} // namespace

// Each stage continues at the index where the one before stopped. With AVX2 a count of 7 takes
// elements 0 to 3, then the pair 4 and 5, then 6 alone; a count of zero or less touches nothing.
void expBlock (float* v, int count) noexcept
{
// The avx2 functions may run only behind this test, since their instructions are illegal on a
// processor without AVX2.
int i = cpu::hasAvx2() ? avx2::expFours (v, count) : 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128d x = _mm_cvtps_pd (simd::loadTwo (v + i));
        const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
        // Both lanes must be below 700 in size, hence 3; a NaN fails the comparison and takes the
        // scalar path too.
        if (_mm_movemask_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (700.0))) != 3)
        {
            v[i] = exp (v[i]); // the C library's range (or a NaN)
            v[i + 1] = exp (v[i + 1]);
            continue;
        }
        __m128d scale;
        const __m128d p = simd::expReduced (x, scale);
        simd::storeTwo (v + i, _mm_cvtpd_ps (_mm_mul_pd (scale, _mm_add_pd (_mm_set1_pd (1.0), p))));
    }
    for (; i < count; ++i)
        v[i] = exp (v[i]);
}

// simd::tanh takes any input, so unlike expBlock this has no scalar detour inside the pair loop.
void tanhBlock (float* v, int count, float scale) noexcept
{
int i = cpu::hasAvx2() ? avx2::tanhFours (v, count, scale) : 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128 pair = simd::loadTwo (v + i);
        const __m128 scaled = _mm_mul_ps (pair, _mm_set1_ps (scale));
        const __m128d y = simd::tanh (_mm_cvtps_pd (scaled));
        simd::storeTwo (v + i, _mm_cvtpd_ps (y));
    }
    for (; i < count; ++i)
        v[i] = tanh (v[i] * scale);
}

void atanBlock (float* v, int count) noexcept
{
int i = cpu::hasAvx2() ? avx2::atanFours (v, count) : 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128 pair = simd::loadTwo (v + i);
        const __m128d y = simd::atan (_mm_cvtps_pd (pair));
        simd::storeTwo (v + i, _mm_cvtpd_ps (y));
    }
    // At most one element is left here, since the loop above takes pairs.
    for (; i < count; ++i)
        v[i] = atan (v[i]);
}
#else
// Without SSE2 the three block functions are plain loops over the scalar forms that also finish
// the odd elements above.
void expBlock (float* v, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        v[i] = exp (v[i]);
}

void tanhBlock (float* v, int count, float scale) noexcept
{
    for (int i = 0; i < count; ++i)
        v[i] = tanh (v[i] * scale);
}

void atanBlock (float* v, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        v[i] = atan (v[i]);
}
#endif

} // namespace zem::dsp::fastmath
