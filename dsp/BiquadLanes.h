#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::dsp
{

/** Four float lanes. */
struct alignas (16) Lanes
{
    float v[4] { 0.0f, 0.0f, 0.0f, 0.0f };
};

/** {a.v[i0], a.v[i1], a.v[i2], a.v[i3]}, where an index of 4 or more gives 0.
    Shuffled in a register: lanes written one by one and read back as a whole
    would stall the read until the writes have left for the cache. */
template <int i0, int i1, int i2, int i3>
[[nodiscard]] inline Lanes pick (const Lanes& a) noexcept
{
    Lanes out;
#if defined(__SSE2__)
    const __m128 v = _mm_load_ps (a.v);
    const __m128 shuffled = _mm_shuffle_ps (v, v, _MM_SHUFFLE (i3 & 3, i2 & 3, i1 & 3, i0 & 3));
    const __m128 keep = _mm_castsi128_ps (_mm_setr_epi32 (i0 < 4 ? -1 : 0, i1 < 4 ? -1 : 0, i2 < 4 ? -1 : 0, i3 < 4 ? -1 : 0));
    _mm_store_ps (out.v, _mm_and_ps (shuffled, keep));
#else
    const int at[] { i0, i1, i2, i3 };
    for (std::size_t i = 0; i < 4; ++i)
        out.v[i] = at[i] < 4 ? a.v[at[i]] : 0.0f;
#endif
    return out;
}

/** Up to four Biquad sections side by side, one per lane: each lane runs the
    operations of Biquad::process in the same order, non-finite recovery
    included, so every lane's output and state are the bits the section alone
    would give. Gathers the sections' coefficients and states when built and
    writes the states back in store(); in between the sections themselves must
    not be run. SSE2 on x86_64, lane by lane elsewhere. Owner's thread. */
class BiquadLanes
{
public:
    /** Null entries are unused lanes (identity, zero state). */
    explicit BiquadLanes (const std::array<Biquad*, 4>& lanes) noexcept : sections (lanes)
    {
        for (std::size_t i = 0; i < 4; ++i)
        {
            const Biquad identity;
            const Biquad& s = sections[i] != nullptr ? *sections[i] : identity;
            b0.v[i] = s.b0;
            b1.v[i] = s.b1;
            b2.v[i] = s.b2;
            a1.v[i] = s.a1;
            a2.v[i] = s.a2;
            z1.v[i] = s.z1;
            z2.v[i] = s.z2;
        }
    }

    /** The states back into the sections. */
    void store() const noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            if (sections[i] != nullptr)
            {
                sections[i]->z1 = z1.v[i];
                sections[i]->z2 = z2.v[i];
            }
    }

    /** One sample through each lane's section. */
    [[nodiscard]] Lanes process (const Lanes& in) noexcept { return run<true> (in); }

    /** process without the non-finite recovery, for a run that checks
        allFinite() at its end and runs again with process when it fails: a
        state that goes non-finite stays so (every path from it multiplies or
        adds it in), so finite states at the end mean no sample of the run
        needed the recovery and each gave process's bits. */
    [[nodiscard]] Lanes processUnchecked (const Lanes& in) noexcept { return run<false> (in); }

    /** processUnchecked in the lanes whose bit (1 << lane) is set in active;
        the other lanes keep their state (a lane with no sample this step). */
    [[nodiscard]] Lanes processUncheckedIn (const Lanes& in, unsigned active) noexcept
    {
        const Lanes z1Before = z1, z2Before = z2;
        const Lanes out = run<false> (in);
        for (std::size_t i = 0; i < 4; ++i)
            if ((active & (1u << i)) == 0)
            {
                z1.v[i] = z1Before.v[i];
                z2.v[i] = z2Before.v[i];
            }
        return out;
    }

    /** True while every lane's state is finite. */
    [[nodiscard]] bool allFinite() const noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            if (! std::isfinite (z1.v[i]) || ! std::isfinite (z2.v[i]))
                return false;
        return true;
    }

private:
    template <bool recover>
    [[nodiscard]] Lanes run (const Lanes& in) noexcept
    {
        Lanes out;
#if defined(__SSE2__)
        const __m128 v = _mm_load_ps (in.v);
        const __m128 y = _mm_add_ps (_mm_mul_ps (load (b0), v), load (z1));
        const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (load (b1), v), _mm_mul_ps (load (a1), y)), load (z2));
        const __m128 n2 = _mm_sub_ps (_mm_mul_ps (load (b2), v), _mm_mul_ps (load (a2), y));
        if constexpr (recover)
        {
            // A lane whose state would go non-finite clears and yields 0.
            const __m128 sign = _mm_set1_ps (-0.0f), infinity = _mm_set1_ps (INFINITY);
            const __m128 finite = _mm_and_ps (_mm_cmplt_ps (_mm_andnot_ps (sign, n1), infinity),
                                              _mm_cmplt_ps (_mm_andnot_ps (sign, n2), infinity));
            _mm_store_ps (z1.v, _mm_and_ps (finite, n1));
            _mm_store_ps (z2.v, _mm_and_ps (finite, n2));
            _mm_store_ps (out.v, _mm_and_ps (finite, y));
        }
        else
        {
            _mm_store_ps (z1.v, n1);
            _mm_store_ps (z2.v, n2);
            _mm_store_ps (out.v, y);
        }
#else
        for (std::size_t i = 0; i < 4; ++i)
        {
            const float x = in.v[i];
            const float y = b0.v[i] * x + z1.v[i];
            const float n1 = b1.v[i] * x - a1.v[i] * y + z2.v[i];
            const float n2 = b2.v[i] * x - a2.v[i] * y;
            const bool finite = ! recover || (std::isfinite (n1) && std::isfinite (n2));
            z1.v[i] = finite ? n1 : 0.0f;
            z2.v[i] = finite ? n2 : 0.0f;
            out.v[i] = finite ? y : 0.0f;
        }
#endif
        return out;
    }

#if defined(__SSE2__)
    static __m128 load (const Lanes& l) noexcept { return _mm_load_ps (l.v); }
#endif

    std::array<Biquad*, 4> sections;
    Lanes b0, b1, b2, a1, a2, z1, z2;
};

} // namespace zem::dsp
