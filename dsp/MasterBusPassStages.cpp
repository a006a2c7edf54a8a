#include "dsp/MasterBusPassStages.h"

#include "dsp/FastMathBlock.h"
#include "dsp/MasterBusLevels.h"
#include "dsp/MasterBusSaturation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::dsp::masterbus
{

namespace
{
#if defined(__SSE2__)
    /** For each 4-bit mask, the lanes set in it in order (then zeros) and their count. */
    struct LaneLists
    {
        alignas (16) int32_t lanes[16][4] {};
        int32_t count[16] {};

        constexpr LaneLists() noexcept
        {
            for (int mask = 0; mask < 16; ++mask)
                for (int lane = 0; lane < 4; ++lane)
                    if ((mask >> lane) & 1)
                        lanes[mask][count[mask]++] = lane;
        }
    };
    constexpr LaneLists laneLists;

    /** Appends k + the lanes set in mask to indices at m (four entries
        written, the set ones first); returns m past the set ones. m <= k,
        so the writes stay within the first k + 4 entries. */
    inline int appendLanes (int32_t* indices, int m, int k, int mask) noexcept
    {
        const __m128i at = _mm_add_epi32 (_mm_set1_epi32 (k), _mm_load_si128 (reinterpret_cast<const __m128i*> (laneLists.lanes[mask])));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (indices + m), at);
        return m + laneLists.count[mask];
    }
#endif
} // namespace

void kneeTargets (const float* peak, int count, float kneeStart, float thresholdDb, float ratio, float kneeDb,
                  float* t, int stride) noexcept
{
    // The samples above the knee start, in order; the comparison is false for a NaN.
    std::array<int32_t, stagePassLength> above;
    std::array<float, stagePassLength> level;
    int m = 0;
    int k = 0;
#if defined(__SSE2__)
    const __m128 start = _mm_set1_ps (kneeStart);
    for (; k + 4 <= count; k += 4)
        m = appendLanes (above.data(), m, k, _mm_movemask_ps (_mm_cmpgt_ps (_mm_loadu_ps (peak + k), start)));
#endif
    for (; k < count; ++k)
    {
        above[(size_t) m] = k;
        m += peak[k] > kneeStart ? 1 : 0;
    }
    for (int j = 0; j < m; ++j)
        level[(size_t) j] = levelDb (peak[above[(size_t) j]]);

    int j = 0;
#if defined(__SSE2__)
    // gainReductionDb's operations four at a time: below the knee 0, inside it
    // the quadratic, above it the slope, each case as the scalar form takes it.
    const float slope = 1.0f - 1.0f / ratio;
    const __m128 s = _mm_set1_ps (slope), threshold = _mm_set1_ps (thresholdDb), two = _mm_set1_ps (2.0f);
    const __m128 knee = _mm_set1_ps (kneeDb), minusKnee = _mm_set1_ps (-kneeDb), halfKnee = _mm_set1_ps (kneeDb * 0.5f);
    const __m128 twiceKnee = _mm_set1_ps (2.0f * kneeDb), signBit = _mm_set1_ps (-0.0f);
    for (; j + 4 <= m; j += 4)
    {
        const __m128 over = _mm_sub_ps (_mm_loadu_ps (level.data() + j), threshold);
        const __m128 belowKnee = _mm_cmple_ps (_mm_mul_ps (two, over), minusKnee);
        const __m128 insideKnee = _mm_cmpgt_ps (knee, _mm_mul_ps (two, _mm_andnot_ps (signBit, over)));
        const __m128 u = _mm_add_ps (over, halfKnee);
        const __m128 quadratic = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (s, u), u), twiceKnee);
        const __m128 linear = _mm_mul_ps (s, over);
        const __m128 curve = _mm_or_ps (_mm_and_ps (insideKnee, quadratic), _mm_andnot_ps (insideKnee, linear));
        alignas (16) float r[4];
        _mm_store_ps (r, _mm_andnot_ps (belowKnee, curve));
        for (int q = 0; q < 4; ++q)
            t[above[(size_t) (j + q)] * stride] = r[q];
    }
#endif
    for (; j < m; ++j)
        t[above[(size_t) j] * stride] = gainReductionDb (level[(size_t) j], thresholdDb, ratio, kneeDb);
}

void runBandCompressors (const std::array<const float*, 3>& left, const std::array<const float*, 3>& right, int count,
                         const std::array<float, 3>& kneeStart, const std::array<float, 3>& thresholdDb,
                         const std::array<float, 3>& ratio, std::array<CompressorEnvelope, 3>& envelopes,
                         PassSmoother& multiband, BandTargets& targetStore, const std::array<float*, 3>& gains,
                         std::array<bool, 3>& reduced) noexcept
{
    // The targets of each band, interleaved: sample n's three at 4n .. 4n + 2
    // (zeros where a peak stays below its knee: the store's own).
    float* const targets = targetStore.values.data();
    std::array<float, stagePassLength> peak;
    for (size_t i = 0; i < 3; ++i)
    {
        const float* const l = left[i];
        const float* const r = right[i];
        int k = 0;
#if defined(__SSE2__)
        const __m128 signBit = _mm_set1_ps (-0.0f);
        for (; k + 4 <= count; k += 4)
        {
            // max (a, b) is a > b ? a : b: the right one only when strictly larger.
            const __m128 aL = _mm_andnot_ps (signBit, _mm_loadu_ps (l + k));
            const __m128 aR = _mm_andnot_ps (signBit, _mm_loadu_ps (r + k));
            _mm_storeu_ps (peak.data() + k, _mm_max_ps (aR, aL));
        }
#endif
        for (; k < count; ++k)
        {
            const float aL = std::fabs (l[k]), aR = std::fabs (r[k]);
            peak[(size_t) k] = aR > aL ? aR : aL;
        }
        kneeTargets (peak.data(), count, kneeStart[i], thresholdDb[i], ratio[i], 4.0f, targets + i, 4);
    }

#if defined(__SSE2__)
    // The three envelopes in lanes 0..2 (lane 3 idles at 0), each step
    // CompressorEnvelope::step's operations; each sample's targets cleared
    // once taken. A settled multiband switch gives its value to every sample.
    __m128 g = _mm_setr_ps (envelopes[0].gainReduction, envelopes[1].gainReduction, envelopes[2].gainReduction, 0.0f);
    const __m128 attack = _mm_setr_ps (envelopes[0].attackCoeff, envelopes[1].attackCoeff, envelopes[2].attackCoeff, 0.0f);
    const __m128 release = _mm_setr_ps (envelopes[0].releaseCoeff, envelopes[1].releaseCoeff, envelopes[2].releaseCoeff, 0.0f);
    const __m128 floor = _mm_set1_ps (CompressorEnvelope::floorDb), zero = _mm_setzero_ps();
    const __m128 factor = _mm_set1_ps (dbToGainFactor), signBit = _mm_set1_ps (-0.0f);
    __m128 any = zero;
    float* const g0 = gains[0];
    float* const g1 = gains[1];
    float* const g2 = gains[2];
    const auto envelopesOver = [&] (auto switchValue) noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            const __m128 mb = _mm_set1_ps (switchValue());
            const __m128 t = _mm_load_ps (targets + 4 * n);
            _mm_store_ps (targets + 4 * n, zero);
            const __m128 rising = _mm_cmpgt_ps (t, g);
            const __m128 c = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
            const __m128 next = _mm_add_ps (t, _mm_mul_ps (_mm_sub_ps (g, t), c));
            g = _mm_andnot_ps (_mm_cmplt_ps (next, floor), next);
            const __m128 w = _mm_mul_ps (g, mb);
            const __m128 reduces = _mm_cmpgt_ps (w, zero);
            const __m128 gain = _mm_and_ps (reduces, _mm_mul_ps (_mm_xor_ps (w, signBit), factor));
            any = _mm_or_ps (any, reduces);
            _mm_store_ss (g0 + n, gain);
            _mm_store_ss (g1 + n, _mm_shuffle_ps (gain, gain, _MM_SHUFFLE (1, 1, 1, 1)));
            _mm_store_ss (g2 + n, _mm_shuffle_ps (gain, gain, _MM_SHUFFLE (2, 2, 2, 2)));
        }
    };
    if (multiband.settled)
        envelopesOver ([value = multiband.value] () noexcept { return value; });
    else
        envelopesOver ([&multiband] () noexcept { return multiband.next(); });
    alignas (16) float state[4];
    _mm_store_ps (state, g);
    const int anyLane = _mm_movemask_ps (any);
    for (size_t i = 0; i < 3; ++i)
    {
        envelopes[i].gainReduction = state[i];
        reduced[i] = reduced[i] || ((anyLane >> i) & 1) != 0;
    }
#else
    for (int n = 0; n < count; ++n)
    {
        const float mb = multiband.next();
        for (size_t i = 0; i < 3; ++i)
        {
            float& t = targets[(size_t) (4 * n) + i];
            envelopes[i].step (t);
            t = 0.0f;
            const float w = envelopes[i].gainReduction * mb;
            gains[i][n] = w > 0.0f ? -w * dbToGainFactor : 0.0f;
            reduced[i] = reduced[i] || w > 0.0f;
        }
    }
#endif
}

void selectAutoReleases (float* level, const float* hold, int count) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    const __m128 floorRms = _mm_set1_ps (1.0e-6f), lo = _mm_set1_ps (0.1f), hi = _mm_set1_ps (longestAutoRelease);
    for (; k + 4 <= count; k += 4)
    {
        // max (a, b) is a > b ? a : b, as larger (1e-6, a) takes it.
        const __m128 rms = _mm_max_ps (_mm_sqrt_ps (_mm_loadu_ps (level + k)), floorRms);
        const __m128 crest = _mm_div_ps (_mm_loadu_ps (hold + k), rms);
        const __m128 v = _mm_sub_ps (_mm_set1_ps (1.4f), _mm_mul_ps (_mm_set1_ps (0.22f), crest));
        // clampSetting: the lower bound first, then the upper against the unclamped value.
        const __m128 below = _mm_cmplt_ps (v, lo), above = _mm_cmpgt_ps (v, hi);
        __m128 a = _mm_or_ps (_mm_and_ps (below, lo), _mm_andnot_ps (below, v));
        a = _mm_or_ps (_mm_and_ps (above, hi), _mm_andnot_ps (above, a));
        _mm_storeu_ps (level + k, a);
    }
#endif
    for (; k < count; ++k)
    {
        const float rms = larger (1.0e-6f, std::sqrt (level[k]));
        level[k] = clampSetting (1.4f - 0.22f * (hold[k] / rms), 0.1f, longestAutoRelease);
    }
}

void autoGainPass (ParamSmoother& smoother, bool on, const float* level, const int32_t* moves, float targetPole,
                   float& release, const float* selected, float releasePole, float* value, int count) noexcept
{
    float r = release;
    // The targets first: their recurrence waits on nothing of the smoother's.
    // targets[n + 1] is sample n's, targets[0] the one before the pass.
    std::array<float, stagePassLength + 1> targets;
    float t = smoother.target;
    targets[0] = t;
    const auto follow = [&] (auto following) noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            r = followAutoRelease (r, selected[n], releasePole);
            if constexpr (decltype (following)::value)
                t = moves[n] != 0 ? level[n] + (t - level[n]) * targetPole : t;
            else
                t = 1.0f;
            targets[(size_t) n + 1] = t;
        }
    };
    if (on)
        follow (std::true_type {});
    else
        follow (std::false_type {});
    release = r;

    // A smoother that sits on its target (both stages its very bits) and
    // whose next step lands on the new target again (the snap, or a settled
    // test on a target of the same bits) hands out each sample's target:
    // while the level holds, next() snaps on every sample. Those runs are
    // found four samples at a time; every other step is next() itself.
    const float c = smoother.coefficient;
    const auto bits = [] (float v) noexcept { uint32_t b; std::memcpy (&b, &v, sizeof b); return b; };
    const auto landsOnTarget = [c, &bits] (float p, float tn) noexcept
    {
        if (p == tn)
            return bits (p) == bits (tn);
        const float s = p + (tn - p) * c;
        const float o = p + (s - p) * c;
        const float eps = 1.0e-6f * (1.0f + std::abs (tn));
        return (std::abs (tn - s) < eps && std::abs (tn - o) < eps) || (s == p && o == p);
    };
#if defined(__SSE2__)
    const __m128 signBit = _mm_set1_ps (-0.0f), one = _mm_set1_ps (1.0f), hair = _mm_set1_ps (1.0e-6f);
    const __m128 cv = _mm_set1_ps (c);
#endif
    int n = 0;
    while (n < count)
    {
        const float p = smoother.target;
        if (! (bits (smoother.stage) == bits (p) && bits (smoother.output) == bits (p)))
        {
            smoother.target = targets[(size_t) n + 1];
            value[n] = smoother.next();
            ++n;
            continue;
        }
        int m = n;
#if defined(__SSE2__)
        for (; m + 4 <= count; m += 4)
        {
            const __m128 pv = _mm_loadu_ps (targets.data() + m), tv = _mm_loadu_ps (targets.data() + m + 1);
            const __m128 equal = _mm_cmpeq_ps (pv, tv);
            const __m128 sameBits = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (pv), _mm_castps_si128 (tv)));
            const __m128 sv = _mm_add_ps (pv, _mm_mul_ps (_mm_sub_ps (tv, pv), cv));
            const __m128 ov = _mm_add_ps (pv, _mm_mul_ps (_mm_sub_ps (sv, pv), cv));
            const __m128 eps = _mm_mul_ps (hair, _mm_add_ps (one, _mm_andnot_ps (signBit, tv)));
            const __m128 near = _mm_and_ps (_mm_cmplt_ps (_mm_andnot_ps (signBit, _mm_sub_ps (tv, sv)), eps),
                                            _mm_cmplt_ps (_mm_andnot_ps (signBit, _mm_sub_ps (tv, ov)), eps));
            const __m128 still = _mm_and_ps (_mm_cmpeq_ps (sv, pv), _mm_cmpeq_ps (ov, pv));
            const __m128 lands = _mm_or_ps (_mm_and_ps (equal, sameBits), _mm_andnot_ps (equal, _mm_or_ps (near, still)));
            const int mask = _mm_movemask_ps (lands);
            if (mask != 15)
            {
                const int glides = m + __builtin_ctz ((unsigned) ~mask);
                for (; m < glides; ++m)
                    value[m] = targets[(size_t) m + 1];
                break;
            }
            _mm_storeu_ps (value + m, tv);
        }
        if (m + 4 > count)
#endif
            for (; m < count && landsOnTarget (targets[(size_t) m], targets[(size_t) m + 1]); ++m)
                value[m] = targets[(size_t) m + 1];
        if (m > n)
        {
            const float last = targets[(size_t) m];
            smoother.target = smoother.stage = smoother.output = last;
        }
        if (m < count)
        {
            smoother.target = targets[(size_t) m + 1];
            value[m] = smoother.next();
            ++m;
        }
        n = m;
    }
}

void ceilingSoftClipPass (float* v, const float* c, int count) noexcept
{
    // The samples outside the knee (a magnitude above 0.7 c, or a NaN, which
    // ceilingSoftClip sends through the tanh as well), in order.
    std::array<int32_t, stagePassLength> above;
    std::array<float, stagePassLength> x;
    int m = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128 signBit = _mm_set1_ps (-0.0f), share = _mm_set1_ps (0.7f);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 magnitude = _mm_andnot_ps (signBit, _mm_loadu_ps (v + i));
        const __m128 knee = _mm_mul_ps (share, _mm_loadu_ps (c + i));
        m = appendLanes (above.data(), m, i, _mm_movemask_ps (_mm_cmpnle_ps (magnitude, knee)));
    }
#endif
    for (; i < count; ++i)
    {
        above[(size_t) m] = i;
        m += std::fabs (v[i]) <= 0.7f * c[i] ? 0 : 1;
    }
    for (int j = 0; j < m; ++j)
    {
        const int n = above[(size_t) j];
        const float k = 0.7f * c[n];
        x[(size_t) j] = (std::fabs (v[n]) - k) / (c[n] - k);
    }
    fastmath::tanhBlock (x.data(), m, 1.0f);
    for (int j = 0; j < m; ++j)
    {
        const int n = above[(size_t) j];
        const float k = 0.7f * c[n];
        const float y = k + (c[n] - k) * x[(size_t) j];
        v[n] = v[n] < 0.0f ? -y : y;
    }
}

} // namespace zem::dsp::masterbus
