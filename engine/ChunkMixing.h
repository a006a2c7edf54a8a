#pragma once

// The engine's sums over one chunk of samples (internal to engine/): a voice
// into the main mix and its send ramps, and a processed chunk blended back
// over the dry one. Four samples at a time with SSE2, each lane the
// one-sample form's operations in its order, so every sample is the same
// bits (tests hold them to it); one at a time elsewhere. Audio thread.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::tovens::mixing
{
    /** out[k] += in[k]. */
    inline void addInto (float* out, const float* in, int count) noexcept
    {
        int k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= count; k += 4)
            _mm_storeu_ps (out + k, _mm_add_ps (_mm_loadu_ps (out + k), _mm_loadu_ps (in + k)));
#endif
        for (; k < count; ++k)
            out[k] += in[k];
    }

    /** One send's linear ramp over a chunk: bus[k] += x[k] x factor x (start + step k). */
    struct SendRamp
    {
        float* bus = nullptr; // null: the send is not fed
        float factor = 1.0f, start = 0.0f, step = 0.0f;
    };

    /** main[k] += x[k] and both sends' ramps. */
    inline void addWithSends (float* main, const float* x, const SendRamp& a, const SendRamp& b, int count) noexcept
    {
        int k = 0;
#if defined(__SSE2__)
        const __m128 factorA = _mm_set1_ps (a.factor), startA = _mm_set1_ps (a.start), stepA = _mm_set1_ps (a.step);
        const __m128 factorB = _mm_set1_ps (b.factor), startB = _mm_set1_ps (b.start), stepB = _mm_set1_ps (b.step);
        __m128 kf = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f); // sample numbers are exact in floats
        const __m128 four = _mm_set1_ps (4.0f);
        for (; k + 4 <= count; k += 4, kf = _mm_add_ps (kf, four))
        {
            const __m128 v = _mm_loadu_ps (x + k);
            _mm_storeu_ps (main + k, _mm_add_ps (_mm_loadu_ps (main + k), v));
            if (a.bus != nullptr)
            {
                const __m128 ramp = _mm_add_ps (startA, _mm_mul_ps (stepA, kf));
                _mm_storeu_ps (a.bus + k, _mm_add_ps (_mm_loadu_ps (a.bus + k), _mm_mul_ps (_mm_mul_ps (v, factorA), ramp)));
            }
            if (b.bus != nullptr)
            {
                const __m128 ramp = _mm_add_ps (startB, _mm_mul_ps (stepB, kf));
                _mm_storeu_ps (b.bus + k, _mm_add_ps (_mm_loadu_ps (b.bus + k), _mm_mul_ps (_mm_mul_ps (v, factorB), ramp)));
            }
        }
#endif
        for (; k < count; ++k)
        {
            const float kf1 = static_cast<float> (k);
            main[k] += x[k];
            if (a.bus != nullptr)
                a.bus[k] += x[k] * a.factor * (a.start + a.step * kf1);
            if (b.bus != nullptr)
                b.bus[k] += x[k] * b.factor * (b.start + b.step * kf1);
        }
    }

    /** dry[k] := dry[k] + (y - dry[k]) x wet with y the processed sample, or
        its blend processed x m + dry x (1 - m) when blending, at a wet level
        that holds through the chunk. */
    inline void blendSettled (float* dry, const float* processed, int count, bool blend, float m, float wet) noexcept
    {
        int k = 0;
#if defined(__SSE2__)
        const __m128 m4 = _mm_set1_ps (m), rest = _mm_set1_ps (1.0f - m), w = _mm_set1_ps (wet);
        for (; k + 4 <= count; k += 4)
        {
            const __m128 x = _mm_loadu_ps (dry + k);
            __m128 y = _mm_loadu_ps (processed + k);
            if (blend)
                y = _mm_add_ps (_mm_mul_ps (y, m4), _mm_mul_ps (x, rest));
            _mm_storeu_ps (dry + k, _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (y, x), w)));
        }
#endif
        for (; k < count; ++k)
        {
            const float x = dry[k];
            const float y = blend ? processed[k] * m + x * (1.0f - m) : processed[k];
            dry[k] = x + (y - x) * wet;
        }
    }
} // namespace zem::tovens::mixing
