#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::dsp
{

/** Static soft-knee curve shared by the master bus's compressors: the gain
    reduction in dB (0 or more) for a level, threshold and knee width in dB and a
    ratio of 1 or more. Pure; any thread. */
[[nodiscard]] inline float gainReductionDb (float levelDb, float thresholdDb, float ratio, float kneeDb) noexcept
{
    const float over = levelDb - thresholdDb;
    const float slope = 1.0f - 1.0f / ratio;
    if (2.0f * over <= -kneeDb)
        return 0.0f;
    if (kneeDb > 2.0f * std::fabs (over))
    {
        const float t = over + kneeDb * 0.5f;
        return slope * t * t / (2.0f * kneeDb);
    }
    return slope * over;
}

/** The glue's automatic release (s) at its longest, which a crest factor of
    0.91 or less selects (silence among them). */
constexpr float longestAutoRelease = 1.2f;

/** The automatic release one sample further toward the time the signal's crest
    selects, through its one-pole coefficient (the 800 ms pole). */
[[nodiscard]] inline float followAutoRelease (float current, float selected, float pole) noexcept
{
    return selected + (current - selected) * pole;
}

/** One-pole attack/release follower of a compressor's gain reduction (dB).
    Audio thread. */
struct CompressorEnvelope
{
    float gainReduction = 0.0f; // dB, 0 or more: the state
    float attackCoeff = 0.0f;   // share of the old state kept per sample while rising
    float releaseCoeff = 0.0f;  // ... while falling

    /** Below this the reduction snaps to 0, so the applied gain is exactly 1 again. */
    static constexpr float floorDb = 1.0e-5f;

    /** Attack and release in seconds at fs Hz; a time of one sample or less jumps. */
    void setTimes (float attackSeconds, float releaseSeconds, float sampleRate) noexcept
    {
        attackCoeff = coefficientFor (attackSeconds, sampleRate);
        releaseCoeff = coefficientFor (releaseSeconds, sampleRate);
    }

    /** Moves towards the target reduction t (dB) by one sample. */
    void step (float target) noexcept
    {
#if defined(__SSE2__)
        // The same choices as below without branches, which a signal that
        // rises and falls from one sample to the next keeps mispredicting.
        const __m128 t = _mm_set_ss (target), g = _mm_set_ss (gainReduction);
        const __m128 rising = _mm_cmpgt_ss (t, g);
        const __m128 c = _mm_or_ps (_mm_and_ps (rising, _mm_set_ss (attackCoeff)), _mm_andnot_ps (rising, _mm_set_ss (releaseCoeff)));
        const __m128 next = _mm_add_ss (t, _mm_mul_ss (_mm_sub_ss (g, t), c));
        gainReduction = _mm_cvtss_f32 (_mm_andnot_ps (_mm_cmplt_ss (next, _mm_set_ss (floorDb)), next));
#else
        const float c = target > gainReduction ? attackCoeff : releaseCoeff;
        gainReduction = target + (gainReduction - target) * c;
        if (gainReduction < floorDb)
            gainReduction = 0.0f;
#endif
    }

    /** exp(-1 / (T fs)) when T fs > 1, else 0. */
    [[nodiscard]] static float coefficientFor (float seconds, float sampleRate) noexcept
    {
        const float n = seconds * sampleRate;
        return n > 1.0f ? std::exp (-1.0f / n) : 0.0f;
    }
};

} // namespace zem::dsp
