/*
 * Replaces each float of an array by its tanh, in place, eight lanes at a time with AVX2, four
 * with SSE2 and one at a time for the rest. tanhfBlock lets tanhfEights go first where the
 * processor allows it, continues from the index it returns with tanhf4, and ends with the scalar
 * tanhf. The vector kernels have no branches: they work out the cases of expm1f for all lanes and
 * pick one per lane by mask. Groups holding a tiny, infinite or NaN value go to the scalar
 * function whole. tanhf4 and tanhf8 must stay the same step for step, or results would depend on
 * the processor.
 */
#include "dsp/LibmTanhf.h"

#include "dsp/CpuFeatures.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zem::dsp::libm
{
#if defined(__SSE2__)
namespace
{
    // Takes a where mask is set and b elsewhere, bit by bit, so a lane of mask must be all ones or
    // all zeros.
    [[nodiscard]] inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    [[nodiscard]] inline __m128i select (__m128i mask, __m128i a, __m128i b) noexcept
    {
        return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
    }

    // asFloats and asBits reinterpret the register without converting any value.
    [[nodiscard]] inline __m128 asFloats (__m128i v) noexcept { return _mm_castsi128_ps (v); }
    [[nodiscard]] inline __m128i asBits (__m128 v) noexcept { return _mm_castps_si128 (v); }

    /** tanhf for four lanes with 2^-26 <= |x| < infinity. Below that and for
        infinities and NaN the scalar form answers. In tanhf's use expm1f sees
        2|x| >= 2 (k >= 3) or -2|x| > -2 (k = 0, -1, -2 or -3), so its k = 1
        branch and its overflow tests never apply. */
    [[nodiscard]] __m128 tanhf4 (__m128 x) noexcept
    {
        const __m128i signBit = _mm_set1_epi32 (static_cast<int> (0x80000000u));
        // With the sign bit cleared, floats sort in the same order as their bits read as signed
        // integers, so the range tests below are integer compares. 0x3f7fffff is the last float
        // before 1, which makes "greater than" mean |x| >= 1.
        const __m128i ix = _mm_andnot_si128 (signBit, asBits (x));
        const __m128 big = asFloats (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x3f7fffff)));      // |x| >= 1
        const __m128 saturated = asFloats (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x41afffff))); // |x| >= 22

        // expm1f (a), a = 2|x| or -2|x|.
        const __m128 twice = _mm_mul_ps (_mm_set1_ps (2.0f), asFloats (ix));
        // Lanes below 1 work with -2|x| and the others with 2|x|, matching the two quotients at
        // the end; the sign of x itself waits until the return.
        const __m128 negativeSign = _mm_andnot_ps (big, asFloats (signBit));
        const __m128 a = _mm_xor_ps (twice, negativeSign);
        const __m128i ha = asBits (twice);
        // Up to about 0.3466, half of ln 2, a needs no reduction and k stays 0. Below about
        // 1.0397, one and a half times ln 2, k is fixed without a multiplication.
        const __m128i reduce = _mm_cmpgt_epi32 (ha, _mm_set1_epi32 (0x3eb17218));
        const __m128i near = _mm_cmplt_epi32 (ha, _mm_set1_epi32 (0x3F851592));
        const __m128 half = _mm_or_ps (_mm_set1_ps (0.5f), negativeSign);
        // The conversion cuts towards zero, so a half with the sign of a makes it round to
        // nearest. For x = 0.6, a is -1.2 and -1.731 - 0.5 = -2.231 gives k = -2; for x = 1, 2.885
        // + 0.5 gives 3. For a huge |x| the conversion overflows and the lane holds nonsense until
        // saturated replaces it.
        const __m128i kFar = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.4426950216e+00f), a), half));
        const __m128i kNear = select (asBits (big), _mm_set1_epi32 (1), _mm_set1_epi32 (-1));
        const __m128i k = _mm_and_si128 (reduce, select (near, kNear, kFar));
        // k = +-1 gives hi = a -+ ln2Hi and lo = +-ln2Lo exactly as the near branch
        // writes them; k = 0 leaves a whole with no correction.
        const __m128 kf = _mm_cvtepi32_ps (k);
        const __m128 hi = _mm_sub_ps (a, _mm_mul_ps (kf, _mm_set1_ps (6.9313812256e-01f)));
        const __m128 lo = _mm_mul_ps (kf, _mm_set1_ps (9.0580006145e-06f));
        const __m128 r = _mm_sub_ps (hi, lo);
        // What rounding lost in hi - lo. It is fed back through ec, so the order of these
        // subtractions must not be simplified: algebraically c is zero.
        const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, r), lo);

        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 hfx = _mm_mul_ps (_mm_set1_ps (0.5f), r);
        const __m128 hxs = _mm_mul_ps (r, hfx);
        // Horner's scheme in hxs = r^2 / 2, from the highest coefficient down. Each step rounds,
        // so neither the order nor a separate multiply and add may change without changing bits.
        __m128 poly = _mm_mul_ps (hxs, _mm_set1_ps (-2.0109921195e-07f));
        poly = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (4.0082177293e-06f), poly));
        poly = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (-7.9365076090e-05f), poly));
        poly = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (1.5873016091e-03f), poly));
        poly = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (-3.3333335072e-02f), poly));
        const __m128 r1 = _mm_add_ps (one, poly);
        const __m128 t = _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (r1, hfx));
        const __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, t), _mm_sub_ps (_mm_set1_ps (6.0f), _mm_mul_ps (r, t))));

        // From here each case of k gets its own candidate for e^a - 1. Candidates are computed in
        // lanes they do not fit too, where their value means nothing, and the selects below drop
        // them.
        const __m128 atZero = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), hxs));
        const __m128 ec = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, c)), c), hxs);
        // For x = 0.5, a is -1, k is -1 and r is -0.3069; r - ec is -0.2642, so this gives -0.1321
        // - 0.5 = -0.6321, which is e^-1 - 1.
        const __m128 atMinusOne = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (0.5f), _mm_sub_ps (r, ec)), _mm_set1_ps (0.5f));
        // k moved to the exponent field. Adding it to a float's bits multiplies by 2^k as long as
        // the exponent stays in range, and a negative k works through two's complement wraparound.
        const __m128i exponentStep = _mm_slli_epi32 (k, 23);
        const auto addToExponent = [exponentStep] (__m128 v) { return asFloats (_mm_add_epi32 (asBits (v), exponentStep)); };
        const __m128 power = asFloats (_mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (0x7f), k), 23)); // 2^-k
        const __m128 ecMinusR = _mm_sub_ps (ec, r);
        const __m128 outer = _mm_sub_ps (addToExponent (_mm_sub_ps (one, ecMinusR)), one);           // k <= -2 or k > 56
        const __m128 low = addToExponent (_mm_sub_ps (_mm_sub_ps (one, power), ecMinusR));            // 1 - 2^-k exact for k < 23
        const __m128 high = addToExponent (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (ec, power)), one)); // 23 <= k <= 56

        // The order of the selects matters, as later ones override earlier ones: k = 0 and k = -1
        // also pass the test for below 23 and start out as low, then get their own results in the
        // last two lines.
        __m128 em1 = select (asFloats (_mm_cmplt_epi32 (k, _mm_set1_epi32 (23))), low, high);
        em1 = select (asFloats (_mm_or_si128 (_mm_cmplt_epi32 (k, _mm_set1_epi32 (-1)), _mm_cmpgt_epi32 (k, _mm_set1_epi32 (56)))), outer, em1);
        em1 = select (asFloats (_mm_cmpeq_epi32 (k, _mm_set1_epi32 (-1))), atMinusOne, em1);
        em1 = select (asFloats (_mm_cmpeq_epi32 (k, _mm_setzero_si128())), atZero, em1);

        // tanhf: 1 - 2 / (t + 2) from 1 on, -t / (t + 2) below.
        const __m128 two = _mm_set1_ps (2.0f);
        // Flipping the sign bit negates em1. For x = 0.5 the quotient is 0.6321 / 1.3679 = 0.4621;
        // for x = 1 it is 2 / 8.389, and 1 minus that is 0.7616.
        const __m128 q = _mm_div_ps (select (big, two, _mm_xor_ps (em1, asFloats (signBit))), _mm_add_ps (em1, two));
        __m128 z = select (big, _mm_sub_ps (one, q), q);
        // 1.0e-30 is far too small to change 1, so the constant is exactly 1. This also overwrites
        // whatever an overflowing k left in the lane.
        z = select (saturated, _mm_set1_ps (1.0f - 1.0e-30f), z);
        // z is positive at this point, so the exclusive or simply gives it the sign of x.
        return _mm_xor_ps (z, _mm_and_ps (x, asFloats (signBit)));
    }

    // The same for eight lanes (AVX2), where the processor has it: each lane
    // the same float operations, so the same bits.
    [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256 select8 (__m256 mask, __m256 a, __m256 b) noexcept
    {
        return _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b));
    }

    [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256i select8 (__m256i mask, __m256i a, __m256i b) noexcept
    {
        return _mm256_or_si256 (_mm256_and_si256 (mask, a), _mm256_andnot_si256 (mask, b));
    }

    [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256 asFloats8 (__m256i v) noexcept { return _mm256_castsi256_ps (v); }
    [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256i asBits8 (__m256 v) noexcept { return _mm256_castps_si256 (v); }

    // Multiplies each lane by 2^k, where step is k shifted into the exponent field, as the lambda
    // in tanhf4 does.
    [[nodiscard]] __attribute__ ((target ("avx2"))) inline __m256 addToExponent8 (__m256i step, __m256 v) noexcept
    {
        return asFloats8 (_mm256_add_epi32 (asBits8 (v), step));
    }

    // Same input range as tanhf4, which tanhfEights checks before the call. A change to a
    // constant, a threshold or the order of operations in one of the two has to be made in the
    // other.
    [[nodiscard]] __attribute__ ((target ("avx2"))) __m256 tanhf8 (__m256 x) noexcept
    {
        const __m256i signBit = _mm256_set1_epi32 (static_cast<int> (0x80000000u));
        const __m256i ix = _mm256_andnot_si256 (signBit, asBits8 (x));
        const __m256 big = asFloats8 (_mm256_cmpgt_epi32 (ix, _mm256_set1_epi32 (0x3f7fffff)));      // |x| >= 1
        const __m256 saturated = asFloats8 (_mm256_cmpgt_epi32 (ix, _mm256_set1_epi32 (0x41afffff))); // |x| >= 22

        // expm1f (a), a = 2|x| or -2|x|.
        const __m256 twice = _mm256_mul_ps (_mm256_set1_ps (2.0f), asFloats8 (ix));
        const __m256 negativeSign = _mm256_andnot_ps (big, asFloats8 (signBit));
        const __m256 a = _mm256_xor_ps (twice, negativeSign);
        const __m256i ha = asBits8 (twice);
        const __m256i reduce = _mm256_cmpgt_epi32 (ha, _mm256_set1_epi32 (0x3eb17218));
        // AVX2 compares integers only for equal and greater, so "ha below the bound" is written
        // with its operands swapped, here and in the tests on k below.
        const __m256i near = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (0x3F851592), ha);
        const __m256 half = _mm256_or_ps (_mm256_set1_ps (0.5f), negativeSign);
        const __m256i kFar = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (1.4426950216e+00f), a), half));
        const __m256i kNear = select8 (asBits8 (big), _mm256_set1_epi32 (1), _mm256_set1_epi32 (-1));
        // Clearing k by mask is what selects the unreduced case: for x = 0.1, a is -0.2, k is 0,
        // and atZero gives -0.1813, so the result is 0.1813 / 1.8187 = 0.0997.
        const __m256i k = _mm256_and_si256 (reduce, select8 (near, kNear, kFar));
        // k = +-1 gives hi = a -+ ln2Hi and lo = +-ln2Lo exactly as the near branch
        // writes them; k = 0 leaves a whole with no correction.
        const __m256 kf = _mm256_cvtepi32_ps (k);
        const __m256 hi = _mm256_sub_ps (a, _mm256_mul_ps (kf, _mm256_set1_ps (6.9313812256e-01f)));
        const __m256 lo = _mm256_mul_ps (kf, _mm256_set1_ps (9.0580006145e-06f));
        const __m256 r = _mm256_sub_ps (hi, lo);
        const __m256 c = _mm256_sub_ps (_mm256_sub_ps (hi, r), lo);

        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 hfx = _mm256_mul_ps (_mm256_set1_ps (0.5f), r);
        const __m256 hxs = _mm256_mul_ps (r, hfx);
        __m256 poly = _mm256_mul_ps (hxs, _mm256_set1_ps (-2.0109921195e-07f));
        poly = _mm256_mul_ps (hxs, _mm256_add_ps (_mm256_set1_ps (4.0082177293e-06f), poly));
        poly = _mm256_mul_ps (hxs, _mm256_add_ps (_mm256_set1_ps (-7.9365076090e-05f), poly));
        poly = _mm256_mul_ps (hxs, _mm256_add_ps (_mm256_set1_ps (1.5873016091e-03f), poly));
        poly = _mm256_mul_ps (hxs, _mm256_add_ps (_mm256_set1_ps (-3.3333335072e-02f), poly));
        const __m256 r1 = _mm256_add_ps (one, poly);
        const __m256 t = _mm256_sub_ps (_mm256_set1_ps (3.0f), _mm256_mul_ps (r1, hfx));
        const __m256 e = _mm256_mul_ps (hxs, _mm256_div_ps (_mm256_sub_ps (r1, t), _mm256_sub_ps (_mm256_set1_ps (6.0f), _mm256_mul_ps (r, t))));

        const __m256 atZero = _mm256_sub_ps (r, _mm256_sub_ps (_mm256_mul_ps (r, e), hxs));
        const __m256 ec = _mm256_sub_ps (_mm256_sub_ps (_mm256_mul_ps (r, _mm256_sub_ps (e, c)), c), hxs);
        const __m256 atMinusOne = _mm256_sub_ps (_mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_sub_ps (r, ec)), _mm256_set1_ps (0.5f));
        const __m256i exponentStep = _mm256_slli_epi32 (k, 23);
        
        const __m256 power = asFloats8 (_mm256_slli_epi32 (_mm256_sub_epi32 (_mm256_set1_epi32 (0x7f), k), 23)); // 2^-k
        const __m256 ecMinusR = _mm256_sub_ps (ec, r);
        const __m256 outer = _mm256_sub_ps (addToExponent8 (exponentStep, _mm256_sub_ps (one, ecMinusR)), one);           // k <= -2 or k > 56
        const __m256 low = addToExponent8 (exponentStep, _mm256_sub_ps (_mm256_sub_ps (one, power), ecMinusR));            // 1 - 2^-k exact for k < 23
        const __m256 high = addToExponent8 (exponentStep, _mm256_add_ps (_mm256_sub_ps (r, _mm256_add_ps (ec, power)), one)); // 23 <= k <= 56

        // For x = 10, a is 20 and k is 29, so high is taken; k passes 56 only from |x| of about
        // 19.6, where outer takes over until saturation at 22.
        __m256 em1 = select8 (asFloats8 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (23), k)), low, high);
        em1 = select8 (asFloats8 (_mm256_or_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (-1), k), _mm256_cmpgt_epi32 (k, _mm256_set1_epi32 (56)))), outer, em1);
        em1 = select8 (asFloats8 (_mm256_cmpeq_epi32 (k, _mm256_set1_epi32 (-1))), atMinusOne, em1);
        em1 = select8 (asFloats8 (_mm256_cmpeq_epi32 (k, _mm256_setzero_si256())), atZero, em1);

        // tanhf: 1 - 2 / (t + 2) from 1 on, -t / (t + 2) below.
        const __m256 two = _mm256_set1_ps (2.0f);
        const __m256 q = _mm256_div_ps (select8 (big, two, _mm256_xor_ps (em1, asFloats8 (signBit))), _mm256_add_ps (em1, two));
        __m256 z = select8 (big, _mm256_sub_ps (one, q), q);
        z = select8 (saturated, _mm256_set1_ps (1.0f - 1.0e-30f), z);
        return _mm256_xor_ps (z, _mm256_and_ps (x, asFloats8 (signBit)));
    }
} // namespace
#endif

#if defined(__SSE2__)
namespace
{
    /** Eight at a time; returns where it stopped (a lane outside tanhf8's range
        is left to the four-lane and scalar forms). */
    __attribute__ ((target ("avx2"))) int tanhfEights (float* v, int count) noexcept
    {
        const __m256i magnitude = _mm256_set1_epi32 (0x7fffffff);
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m256 x = _mm256_loadu_ps (v + i);
            const __m256i ix = _mm256_and_si256 (_mm256_castps_si256 (x), magnitude);
            // Marks lanes below 2^-26, zeros among them, and those above the largest finite float,
            // which are the infinities and NaNs. Both are integer compares on bits without the
            // sign.
            const __m256i elsewhere = _mm256_or_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (0x32800000), ix),
                                                       _mm256_cmpgt_epi32 (ix, _mm256_set1_epi32 (0x7f7fffff)));
            // One marked lane is enough to send all eight through the scalar tanhf right here. i
            // still moves on by eight, so the return value is the largest multiple of eight within
            // count, whatever the data.
            if (_mm256_movemask_epi8 (elsewhere) != 0)
            {
                for (int lane = i; lane < i + 8; ++lane)
                    v[lane] = tanhf (v[lane]);
                continue;
            }
            _mm256_storeu_ps (v + i, tanhf8 (x));
        }
        return i;
    }
} // namespace
#endif

// The stages share one index, so each element is replaced exactly once; a second pass would take
// the tanh of a tanh. With AVX2 a count of 15 is done as 0 to 7, 8 to 11 and then 12 to 14 singly.
void tanhfBlock (float* v, int count) noexcept
{
    // Declared outside the SSE2 section so that without SSE2 the last loop runs over the whole
    // array from 0.
    int i = 0;
#if defined(__SSE2__)
    // The test guards against illegal instructions; without AVX2 i stays 0 and the four-lane loop
    // starts at the beginning.
    if (cpu::hasAvx2())
        i = tanhfEights (v, count);
    const __m128i magnitude = _mm_set1_epi32 (0x7fffffff);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (v + i);
        const __m128i ix = _mm_and_si128 (_mm_castps_si128 (x), magnitude);
        const __m128i elsewhere = _mm_or_si128 (_mm_cmplt_epi32 (ix, _mm_set1_epi32 (0x32800000)),  // |x| < 2^-26
                                                _mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x7f7fffff))); // infinite, NaN
        // As with eight lanes, any marked lane moves its whole group to the scalar function, so
        // tanhf4 never sees a value outside its range.
        if (_mm_movemask_epi8 (elsewhere) != 0)
        {
            for (int lane = i; lane < i + 4; ++lane)
                v[lane] = tanhf (v[lane]);
            continue;
        }
        _mm_storeu_ps (v + i, tanhf4 (x));
    }
#endif
    for (; i < count; ++i)
        v[i] = tanhf (v[i]);
}

} // namespace zem::dsp::libm
