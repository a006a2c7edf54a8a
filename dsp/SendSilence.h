#pragma once

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::dsp
{

/** How the send effects (the digital delay and the plate reverb) tell that
    they have fallen silent (the master-bus processor uses the same floor and
    helpers for its signal states). Once their input has been exactly 0 and every
    value they hold has decayed below `floor`, they set it all to exact zeros
    and stop computing: with zeros in and zeros held, every line and filter
    computes zeros, so a silent block only moves what is not signal (the
    fades, smoothers, crossfades, write positions and the reverb's
    modulation), exactly as the full loop would, until input returns. What
    the zeros replace is below -200 dBFS and can come back at most a few
    times louder through the effect, far below -120 dBFS. Pure helpers; any
    thread. */
namespace silence
{
    /** -200 dBFS. */
    constexpr float floor = 1.0e-10f;
    /** Samples of quiet input between two looks through the whole memory. */
    constexpr int scanInterval = 8192;

    /** Every sample of a (and of b, when not null) is 0. */
    [[nodiscard]] inline bool isZero (const float* a, const float* b, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (a[i] != 0.0f || (b != nullptr && b[i] != 0.0f))
                return false;
        return true;
    }

    /** Largest magnitude among count values (a NaN counts as loud). */
    [[nodiscard]] inline bool isBelowFloor (const float* v, std::size_t count) noexcept
    {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128 sign = _mm_set1_ps (-0.0f);
        const __m128 limit = _mm_set1_ps (floor);
        for (; i + 16 <= count; i += 16)
        {
            // Not below: false for a NaN as for a loud value.
            __m128 quiet = _mm_cmplt_ps (_mm_andnot_ps (sign, _mm_loadu_ps (v + i)), limit);
            quiet = _mm_and_ps (quiet, _mm_cmplt_ps (_mm_andnot_ps (sign, _mm_loadu_ps (v + i + 4)), limit));
            quiet = _mm_and_ps (quiet, _mm_cmplt_ps (_mm_andnot_ps (sign, _mm_loadu_ps (v + i + 8)), limit));
            quiet = _mm_and_ps (quiet, _mm_cmplt_ps (_mm_andnot_ps (sign, _mm_loadu_ps (v + i + 12)), limit));
            if (_mm_movemask_ps (quiet) != 0xF)
                return false;
        }
#endif
        for (; i < count; ++i)
            if (! (std::fabs (v[i]) < floor))
                return false;
        return true;
    }
} // namespace silence

} // namespace zem::dsp
