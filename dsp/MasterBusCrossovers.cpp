// The master bus's mono crossovers as a pipeline: see MasterBusCrossovers.h.
#include "dsp/MasterBusCrossovers.h"

#include "dsp/BiquadLanes.h"
#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zem::dsp::masterbus
{

namespace
{
    /** step (t, masked) for every step of a pass of count samples: the first
        steps fill the pipeline and the last drain it (masked: a section with
        no sample in the step stands still), the others are whole. */
    constexpr int pipelineDepth = 5; // steps from a sample's first section to its last

    template <typename Step>
    void runSteps (int count, Step&& step) noexcept
    {
        constexpr int depth = pipelineDepth;
        int t = 0;
        for (; t < std::min (depth, count + depth); ++t)
            step (t, std::true_type {});
        for (; t < count; ++t)
            step (t, std::false_type {});
        for (; t < count + depth; ++t)
            step (t, std::true_type {});
    }

#if defined(__SSE2__)
    /** Four sections of the pipeline below in one register: coefficients
        gathered from the sections, states kept in registers through the pass. */
    struct SectionVector
    {
        __m128 b0, b1, b2, a1, a2, z1, z2;

        explicit SectionVector (const std::array<Biquad*, 4>& lanes) noexcept
        {
            alignas (16) float c[7][4];
            for (std::size_t i = 0; i < 4; ++i)
            {
                const Biquad identity;
                const Biquad& q = lanes[i] != nullptr ? *lanes[i] : identity;
                c[0][i] = q.b0; c[1][i] = q.b1; c[2][i] = q.b2; c[3][i] = q.a1; c[4][i] = q.a2; c[5][i] = q.z1; c[6][i] = q.z2;
            }
            b0 = _mm_load_ps (c[0]); b1 = _mm_load_ps (c[1]); b2 = _mm_load_ps (c[2]);
            a1 = _mm_load_ps (c[3]); a2 = _mm_load_ps (c[4]); z1 = _mm_load_ps (c[5]); z2 = _mm_load_ps (c[6]);
        }

        /** Biquad::process's operations without its recovery; lanes outside
            `keep` (all ones in each lane that has a sample) keep their state. */
        template <bool masked>
        __m128 step (__m128 v, __m128 keep = _mm_setzero_ps()) noexcept
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0, v), z1);
            const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, v), _mm_mul_ps (a1, y)), z2);
            const __m128 n2 = _mm_sub_ps (_mm_mul_ps (b2, v), _mm_mul_ps (a2, y));
            if constexpr (masked)
            {
                z1 = _mm_or_ps (_mm_and_ps (keep, n1), _mm_andnot_ps (keep, z1));
                z2 = _mm_or_ps (_mm_and_ps (keep, n2), _mm_andnot_ps (keep, z2));
            }
            else
            {
                z1 = n1;
                z2 = n2;
            }
            return y;
        }

        [[nodiscard]] bool finite() const noexcept
        {
            const __m128 limit = _mm_set1_ps (INFINITY), sign = _mm_set1_ps (-0.0f);
            const __m128 ok = _mm_and_ps (_mm_cmplt_ps (_mm_andnot_ps (sign, z1), limit), _mm_cmplt_ps (_mm_andnot_ps (sign, z2), limit));
            return _mm_movemask_ps (ok) == 15;
        }

        void store (const std::array<Biquad*, 4>& lanes) const noexcept
        {
            alignas (16) float a[4], b[4];
            _mm_store_ps (a, z1);
            _mm_store_ps (b, z2);
            for (std::size_t i = 0; i < 4; ++i)
                if (lanes[i] != nullptr)
                {
                    lanes[i]->z1 = a[i];
                    lanes[i]->z2 = b[i];
                }
        }
    };

    /** A step's inputs: the first vector's (this sample twice, then bass
        mono's blend of the sample two steps back, in lanes 2 and 3) and the
        last two vectors' (the outputs of the step before, o2's low-split
        lanes and o3's high-split ones). Both channels' lows are the same here,
        so their mono sum is the low itself wherever doubling it stays finite,
        and the blend's lowL + (mono - lowL) x m is lowL + 0 (m is 0..1): the
        low plus 0, then the high, the same bits. A low past half the largest
        float (where the doubling overflows) is marked in `overflows`, and the
        pass is run again in full with the recovery. */
    struct StepInputs
    {
        __m128 in1, in3, in4;
    };

    inline __m128 linkedBlend (__m128 o2, __m128& overflows) noexcept
    {
        const __m128 signBit = _mm_set1_ps (-0.0f);
        const __m128 halfLargest = _mm_set1_ps (0.5f * std::numeric_limits<float>::max());
        overflows = _mm_or_ps (overflows, _mm_cmpgt_ss (_mm_andnot_ps (signBit, o2), halfLargest));
        const __m128 l = _mm_add_ss (_mm_add_ss (o2, _mm_setzero_ps()), _mm_shuffle_ps (o2, o2, _MM_SHUFFLE (1, 1, 1, 1)));
        return _mm_shuffle_ps (l, l, _MM_SHUFFLE (0, 0, 0, 0));
    }

    inline StepInputs stepInputs (float in, __m128 blended, __m128 o2, __m128 o3) noexcept
    {
        const __m128 lanes012 = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, -1, 0));
        const __m128 lanes01 = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
        return { _mm_movelh_ps (_mm_set1_ps (in), blended),
                 _mm_and_ps (_mm_shuffle_ps (o2, o2, _MM_SHUFFLE (0, 3, 3, 2)), lanes012),
                 _mm_and_ps (_mm_shuffle_ps (o3, o3, _MM_SHUFFLE (0, 0, 2, 1)), lanes01) };
    }

    /** The whole steps from..to of runLinkedCrossoversInRegisters (every
        section has its sample), with the states, the outputs of the step
        before and the coefficients copied into locals for the loop: held in
        the vectors the step lambda reaches by reference, they were stored
        and loaded again every step, which put a store's forwarding on every
        state's recurrence. The same operations in the same order. */
    void steadySteps (SectionVector& v1, SectionVector& v2, SectionVector& v3, SectionVector& v4, __m128& o1Io,
                      __m128& o2Io, __m128& o3Io, __m128& overflowsIo, const float* x, int from, int to,
                      PassSmoother& bassMono, float* band0, float* band1, float* band2) noexcept
    {
        const SectionVector c1 = v1, c2 = v2, c3 = v3, c4 = v4; // coefficients
        __m128 z11 = v1.z1, z12 = v1.z2, z21 = v2.z1, z22 = v2.z2, z31 = v3.z1, z32 = v3.z2, z41 = v4.z1, z42 = v4.z2;
        __m128 o1 = o1Io, o2 = o2Io, o3 = o3Io, overflows = overflowsIo;
        const bool glides = ! bassMono.settled;
        const auto section = [] (const SectionVector& c, __m128 v, __m128& z1, __m128& z2) noexcept
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (c.b0, v), z1);
            z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c.b1, v), _mm_mul_ps (c.a1, y)), z2);
            z2 = _mm_sub_ps (_mm_mul_ps (c.b2, v), _mm_mul_ps (c.a2, y));
            return y;
        };
        for (int t = from; t < to; ++t)
        {
            if (glides)
                bassMono.smoother.next();
            const auto [in1, in3, in4] = stepInputs (x[t], linkedBlend (o2, overflows), o2, o3);
            const __m128 n1 = section (c1, in1, z11, z12);
            const __m128 n2 = section (c2, o1, z21, z22);
            const __m128 n3 = section (c3, in3, z31, z32);
            const __m128 n4 = section (c4, in4, z41, z42);
            _mm_store_ss (band0 + t - 4, n3);
            _mm_store_ss (band1 + t - 5, n4);
            _mm_store_ss (band2 + t - 5, _mm_shuffle_ps (n4, n4, _MM_SHUFFLE (1, 1, 1, 1)));
            o1 = n1;
            o2 = n2;
            o3 = n3;
        }
        v1.z1 = z11; v1.z2 = z12; v2.z1 = z21; v2.z2 = z22;
        v3.z1 = z31; v3.z2 = z32; v4.z1 = z41; v4.z2 = z42;
        o1Io = o1;
        o2Io = o2;
        o3Io = o3;
        overflowsIo = overflows;
    }

    struct WideSections
    {
        __m256 b0, b1, b2, a1, a2;
    };

    __attribute__ ((target ("avx2"))) inline __m256 pair (__m128 low, __m128 high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    }

    /** SectionVector::step's operations on eight lanes. */
    __attribute__ ((target ("avx2"))) inline __m256 wideSection (const WideSections& c, __m256 v, __m256& z1, __m256& z2) noexcept
    {
        const __m256 y = _mm256_add_ps (_mm256_mul_ps (c.b0, v), z1);
        z1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (c.b1, v), _mm256_mul_ps (c.a1, y)), z2);
        z2 = _mm256_sub_ps (_mm256_mul_ps (c.b2, v), _mm256_mul_ps (c.a2, y));
        return y;
    }

    /** steadySteps with AVX: the first two vectors of sections side by side
        in one 256-bit register and the last two in another, each lane the
        same operations as in steadySteps, so the same bits. */
    __attribute__ ((target ("avx2"))) void steadyStepsWide (SectionVector& v1, SectionVector& v2, SectionVector& v3,
                                                             SectionVector& v4, __m128& o1Io, __m128& o2Io, __m128& o3Io,
                                                             __m128& overflowsIo, const float* x, int from, int to,
                                                             PassSmoother& bassMono, float* band0, float* band1,
                                                             float* band2) noexcept
    {
        const WideSections a { pair (v1.b0, v2.b0), pair (v1.b1, v2.b1), pair (v1.b2, v2.b2), pair (v1.a1, v2.a1), pair (v1.a2, v2.a2) };
        const WideSections b { pair (v3.b0, v4.b0), pair (v3.b1, v4.b1), pair (v3.b2, v4.b2), pair (v3.a1, v4.a1), pair (v3.a2, v4.a2) };
        __m256 za1 = pair (v1.z1, v2.z1), za2 = pair (v1.z2, v2.z2), zb1 = pair (v3.z1, v4.z1), zb2 = pair (v3.z2, v4.z2);
        __m128 o1 = o1Io, o2 = o2Io, o3 = o3Io, overflows = overflowsIo;
        const bool glides = ! bassMono.settled;
        for (int t = from; t < to; ++t)
        {
            if (glides)
                bassMono.smoother.next();
            const auto [in1, in3, in4] = stepInputs (x[t], linkedBlend (o2, overflows), o2, o3);
            const __m256 ya = wideSection (a, pair (in1, o1), za1, za2);
            const __m256 yb = wideSection (b, pair (in3, in4), zb1, zb2);
            const __m128 n3 = _mm256_castps256_ps128 (yb), n4 = _mm256_extractf128_ps (yb, 1);
            _mm_store_ss (band0 + t - 4, n3);
            _mm_store_ss (band1 + t - 5, n4);
            _mm_store_ss (band2 + t - 5, _mm_shuffle_ps (n4, n4, _MM_SHUFFLE (1, 1, 1, 1)));
            o1 = _mm256_castps256_ps128 (ya);
            o2 = _mm256_extractf128_ps (ya, 1);
            o3 = n3;
        }
        v1.z1 = _mm256_castps256_ps128 (za1); v2.z1 = _mm256_extractf128_ps (za1, 1);
        v1.z2 = _mm256_castps256_ps128 (za2); v2.z2 = _mm256_extractf128_ps (za2, 1);
        v3.z1 = _mm256_castps256_ps128 (zb1); v4.z1 = _mm256_extractf128_ps (zb1, 1);
        v3.z2 = _mm256_castps256_ps128 (zb2); v4.z2 = _mm256_extractf128_ps (zb2, 1);
        o1Io = o1;
        o2Io = o2;
        o3Io = o3;
        overflowsIo = overflows;
    }

    /** runLinkedCrossovers with every state and every step's output in
        registers, the same operations on the same lanes in the same order. */
    bool runLinkedCrossoversInRegisters (const LinkedCrossovers& s, const float* x, int count, PassSmoother& bassMono,
                                         float* band0, float* band1, float* band2) noexcept
    {
        const std::array<Biquad*, 4> lanes1 { s.bassLp1, s.bassHp1, s.lowLp1, s.lowHp1 };
        const std::array<Biquad*, 4> lanes2 { s.bassLp2, s.bassHp2, s.lowLp2, s.lowHp2 };
        const std::array<Biquad*, 4> lanes3 { s.highAllPass, s.highLp1, s.highHp1, nullptr };
        const std::array<Biquad*, 4> lanes4 { s.highLp2, s.highHp2, nullptr, nullptr };
        SectionVector v1 (lanes1), v2 (lanes2), v3 (lanes3), v4 (lanes4);
        __m128 o1 = _mm_setzero_ps(), o2 = o1, o3 = o1; // the step before: v1..v3's outputs
        const __m128 lanes01 = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
        const __m128 lanes23 = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, -1, -1));

        // Bass mono's blend of sample t - 2 from its second stages' outputs (stepInputs).
        const __m128 zero = _mm_setzero_ps();
        __m128 overflows = zero;
        const auto blend = [&] (__m128 bass) noexcept
        {
            bassMono.next();
            return linkedBlend (bass, overflows);
        };
        const auto within = [count] (int sample) { return sample >= 0 && sample < count; };

        // A step while the pipeline fills or drains: a section with no sample in it stands still.
        const auto maskedStep = [&] (int t) noexcept
        {
            const float in = t < count ? x[t] : 0.0f;
            const auto [in1, in3, in4] = stepInputs (in, within (t - 2) ? blend (o2) : zero, o2, o3);
            const auto lanes = [&] (bool low, bool high)
            { return _mm_or_ps (low ? lanes01 : _mm_setzero_ps(), high ? lanes23 : _mm_setzero_ps()); };
            const __m128 all = _mm_castsi128_ps (_mm_set1_epi32 (-1)), none = _mm_setzero_ps();
            const __m128 n1 = v1.step<true> (in1, lanes (within (t), within (t - 2)));
            const __m128 n2 = v2.step<true> (o1, lanes (within (t - 1), within (t - 3)));
            const __m128 n3 = v3.step<true> (in3, within (t - 4) ? all : none);
            const __m128 n4 = v4.step<true> (in4, within (t - 5) ? all : none);
            if (within (t - 4))
                _mm_store_ss (band0 + t - 4, n3);
            if (within (t - 5))
            {
                _mm_store_ss (band1 + t - 5, n4);
                _mm_store_ss (band2 + t - 5, _mm_shuffle_ps (n4, n4, _MM_SHUFFLE (1, 1, 1, 1)));
            }
            o1 = n1;
            o2 = n2;
            o3 = n3;
        };

        // The pipeline fills, runs whole, and drains.
        constexpr int depth = pipelineDepth;
        int t = 0;
        for (; t < depth; ++t)
            maskedStep (t);
        if (count > depth)
        {
            if (cpu::hasAvx2())
                steadyStepsWide (v1, v2, v3, v4, o1, o2, o3, overflows, x, depth, count, bassMono, band0, band1, band2);
            else
                steadySteps (v1, v2, v3, v4, o1, o2, o3, overflows, x, depth, count, bassMono, band0, band1, band2);
            t = count;
        }
        for (; t < count + depth; ++t)
            maskedStep (t);

        if (_mm_movemask_ps (overflows) != 0 || ! (v1.finite() && v2.finite() && v3.finite() && v4.finite()))
            return false;
        v1.store (lanes1);
        v2.store (lanes2);
        v3.store (lanes3);
        v4.store (lanes4);
        return true;
    }
#endif
} // namespace

bool runLinkedCrossovers (const LinkedCrossovers& s, const float* x, int count, PassSmoother& bassMono,
                          float* band0, float* band1, float* band2) noexcept
{
#if defined(__SSE2__)
    return runLinkedCrossoversInRegisters (s, x, count, bassMono, band0, band1, band2);
#else
    BiquadLanes v1 ({ s.bassLp1, s.bassHp1, s.lowLp1, s.lowHp1 });
    BiquadLanes v2 ({ s.bassLp2, s.bassHp2, s.lowLp2, s.lowHp2 });
    BiquadLanes v3 ({ s.highAllPass, s.highLp1, s.highHp1, nullptr });
    BiquadLanes v4 ({ s.highLp2, s.highHp2, nullptr, nullptr });
    Lanes o1, o2, o3, o4; // the step before: v1..v4's outputs

    // Bass mono's blend of sample t - 2 from its second stages' outputs.
    const auto blend = [&bassMono] (const Lanes& bass) noexcept
    {
        const float m = bassMono.next();
        float lowL = bass.v[0];
        const float lowR = lowL;
        const float highL = bass.v[1];
        const float mono = 0.5f * (lowL + lowR);
        lowL = lowL + (mono - lowL) * m;
        return lowL + highL;
    };
    const auto within = [count] (int sample) { return sample >= 0 && sample < count; };

    const auto step = [&] (int t, auto maskedSteps) noexcept
    {
        constexpr bool whole = ! decltype (maskedSteps)::value;
        const float in = t < count ? x[t] : 0.0f;
        const float l = within (t - 2) ? blend (o2) : 0.0f;
        const Lanes in1 { { in, in, l, l } };
        const Lanes in3 = pick<2, 3, 3, 4> (o2);
        const Lanes in4 = pick<1, 2, 4, 4> (o3);
        Lanes n1, n2, n3, n4;
        if (whole)
        {
            n1 = v1.processUnchecked (in1);
            n2 = v2.processUnchecked (o1);
            n3 = v3.processUnchecked (in3);
            n4 = v4.processUnchecked (in4);
        }
        else
        {
            // Filling or draining the pipeline: a section with no sample in this step stands still.
            const auto lanes = [] (bool low, bool high) { return (low ? 3u : 0u) | (high ? 12u : 0u); };
            n1 = v1.processUncheckedIn (in1, lanes (within (t), within (t - 2)));
            n2 = v2.processUncheckedIn (o1, lanes (within (t - 1), within (t - 3)));
            n3 = v3.processUncheckedIn (in3, within (t - 4) ? 15u : 0u);
            n4 = v4.processUncheckedIn (in4, within (t - 5) ? 15u : 0u);
        }
        if (within (t - 4))
            band0[t - 4] = n3.v[0];
        if (within (t - 5))
        {
            band1[t - 5] = n4.v[0];
            band2[t - 5] = n4.v[1];
        }
        o1 = n1;
        o2 = n2;
        o3 = n3;
        o4 = n4;
    };

    runSteps (count, step);

    if (! (v1.allFinite() && v2.allFinite() && v3.allFinite() && v4.allFinite()))
        return false;
    for (const auto* v : { &v1, &v2, &v3, &v4 })
        v->store();
    return true;
#endif
}

} // namespace zem::dsp::masterbus
