/*
 * Filters samples with a state-variable filter whose cutoff and resonance glide, with an optional
 * second stage fed by the first one's low-pass, a shaper on the band output and a soft limit last.
 * processSample does the full work: it steps the smoothing, refreshes cached coefficients, fades
 * between types and styles, and resets on a non-finite value. processBlock uses it until
 * isSettled() finds nothing left to move, then runs a processSettled template with constant
 * coefficients that must give the same results. processBlockPair puts two settled filters of equal
 * type and style into the two lanes of SSE2 registers. The running flag ties these together: reset
 * clears it, which sends the next sample back through processSample.
 */
#include "dsp/StateVariableFilter.h"

#include "dsp/FastMath.h"
#include "dsp/FastMathBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zem::dsp
{
namespace
{
constexpr float softLimitKnee = 0.85f;

// Symmetric saturation for the band output, so that a resonant peak stays bounded. Styles 0 and 1
// bend from zero on, style 2 clips hard at 1.2, and the rest are linear up to 1 and approach 2
// above it: 2.0 becomes 1 + tanh (1), about 1.76.
double shapeBand (std::uint8_t style, double v) noexcept
{
    switch (style)
    {
        case 0: return fastmath::tanh (v);
        // The slope near zero is 1.5 x 0.85 = 1.275 while the ceiling drops to 0.85: quiet bands
        // come out louder, loud ones lower than in style 0.
        case 1: return 0.85 * fastmath::tanh (1.5 * v);
        case 2: return std::clamp (v, -1.2, 1.2);
        default:
        {
            const double a = std::abs (v);
            return a <= 1.0 ? v : std::copysign (1.0 + fastmath::tanh (a - 1.0), v);
        }
    }
}

/** Above 0.85 the output bends toward 1.85. */
float softLimit (float y) noexcept
{
    // tanh has slope 1 at zero, so the curve leaves the straight part without a corner. An input
    // of 1.85 gives 0.85 + tanh (1), about 1.61.
    const float a = std::abs (y);
    return a > softLimitKnee ? std::copysign (softLimitKnee + fastmath::tanh (a - softLimitKnee), y) : y;
}

/** out[i] := shapeBand (style, bands[i]) x gain, two at a time where SSE2 is there. */
template <std::uint8_t style>
void shapeBands (const double* bands, float* out, int count, float gain) noexcept
{
    // Shared by both loops: the scalar one goes on where the pairs stop, taking an odd last value,
    // or the whole run for style 2 or without SSE2.
    int i = 0;
#if defined(__SSE2__)
    if constexpr (style != 2)
    {
        namespace simd = fastmath::simd;
        const __m128 gains = _mm_set1_ps (gain);
        for (; i + 2 <= count; i += 2)
        {
            const __m128d v = _mm_loadu_pd (bands + i);
            __m128d shaped;
            if constexpr (style == 0)
            {
                shaped = simd::tanh (v);
            }
            else if constexpr (style == 1)
            {
                shaped = _mm_mul_pd (_mm_set1_pd (0.85), simd::tanh (_mm_mul_pd (_mm_set1_pd (1.5), v)));
            }
            else
            {
                // -0.0 has just the sign bit set, so andnot strips the sign and the OR puts it
                // back. The OR works as a copysign because 1 + tanh (a - 1) is positive even for a
                // = 0.
                const __m128d signMask = _mm_set1_pd (-0.0);
                const __m128d a = _mm_andnot_pd (signMask, v);
                const __m128d one = _mm_set1_pd (1.0);
                const __m128d bent = _mm_or_pd (_mm_add_pd (one, simd::tanh (_mm_sub_pd (a, one))), _mm_and_pd (v, signMask));
                shaped = simd::select (_mm_cmple_pd (a, one), v, bent);
            }
            // Rounds to float before the gain, in the scalar loop's order; multiplying as double
            // first could change the last bit.
            simd::storeTwo (out + i, _mm_mul_ps (_mm_cvtpd_ps (shaped), gains));
        }
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<float> (shapeBand (style, bands[i])) * gain;
}

// Level correction that follows the smoothed resonance. At a resonance of 2, style 2 gets 1.6 and
// style 3 gets sqrt (1.3), about 1.14.
float outputGain (std::uint8_t style, float resonance) noexcept
{
    switch (style)
    {
        case 2: return 1.0f + 0.3f * resonance;
        case 3: return std::sqrt (1.0f + 0.15f * resonance);
        default: return 1.0f;
    }
}
} // namespace

// A non-finite rate keeps the previous one, and the floor of 1 Hz keeps the divisions below
// finite. Ends in reset, so it cuts off whatever was sounding.
void StateVariableFilter::prepare (float sampleRate) noexcept
{
    if (std::isfinite (sampleRate))
        rate = std::max (1.0f, sampleRate);
    // A linear 5 ms fade: 240 samples at 48 kHz, each taking 1/240 off the old sound's weight.
    crossfadeStep = 1.0f / (0.005f * rate);
    // One-pole smoothing with a 1.5 ms time constant: 72 samples at 48 kHz, so each sample covers
    // about 1.4 % of the remaining distance.
    resonanceCoefficient = 1.0f - std::exp (-1.0f / (0.0015f * rate));
    const float glideMs = std::max (0.0f, cutoffGlideMs);
    // A glide of 1.5 ms or less, including a negative setting, falls back to the resonance's time
    // constant, so the cutoff is smoothed in any case.
    cutoffCoefficient = glideMs > 1.5f ? 1.0f - std::exp (-1.0f / (glideMs * 0.001f * rate)) : resonanceCoefficient;
    reset();
}

// Drops the signal states and any running fade but keeps the cutoff, the resonance and their
// targets. With running cleared, the next setter call jumps instead of gliding and the next sample
// takes over type and style without a fade.
void StateVariableFilter::reset() noexcept
{
    low = band = high = 0.0;
    s1a = s2a = s1b = s2b = 0.0;
    cachedG = 0.0;
    cachedK = 0.0;
    // -1 lies outside the valid cutoffs and resonances, so the next processSample finds both
    // caches stale and recomputes stageCoefficients, which are not cleared here.
    cutoffOfCachedG = -1.0f;
    resonanceOfCachedK = -1.0f;
    activeType = type;
    activeStyle = style;
    crossfade = 0.0f;
    running = false;
}

void StateVariableFilter::setCutoff (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    // The limits depend on the type and rate held at the time of the call; at 48 kHz the upper one
    // is 21600, 19200 for type 1 and 16800 for type 2. Below about 44 Hz of rate hi falls under
    // lo, which std::clamp does not allow, hence the min and max below.
    float lo = 20.0f, hi = 0.45f * rate;
    if (type == 1)
    {
        lo = 40.0f;
        hi = 0.4f * rate;
    }
    else if (type == 2)
    {
        lo = 60.0f;
        hi = 0.35f * rate;
    }
    // At very low rates the upper bound wins, keeping the cutoff below Nyquist.
    cutoffTargetHz = std::min (std::max (hz, lo), hi);
    // With no sample processed since the reset there is nothing to click, so the value is taken at
    // once rather than glided to.
    if (! running)
        cutoffHz = cutoffTargetHz;
}

void StateVariableFilter::setResonance (float q) noexcept
{
    if (! std::isfinite (q))
        return;
    // Only the target moves while running; processSample brings resonanceQ after it.
    resonanceTargetQ = std::clamp (q, minResonance, maxResonance);
    if (! running)
        resonanceQ = resonanceTargetQ;
}

// The output for one type and style from stages that have already run. Two-stage styles read the
// members low, band and high, one-stage styles the first stage passed in, so during a fade both
// the old and the new pair can be served by a single run of the stages.
float StateVariableFilter::pairOutput (std::uint8_t pairType, std::uint8_t pairStyle, double x, const StageOut& one) const noexcept
{
    const StageOut out = isTwoStage (pairStyle) ? StageOut { low, band, high } : one;
    // Starting from x makes any type above 2 pass the input through, still with the style's gain.
    double v = x;
    switch (pairType)
    {
        case 0: v = out.low; break;
        case 1: v = shapeBand (pairStyle, out.band); break;
        case 2: v = out.high; break;
        default: break;
    }
    return static_cast<float> (v) * outputGain (pairStyle, resonanceQ);
}

// The smoothing steps before the input is checked, so a non-finite sample still advances cutoff
// and resonance; it then resets the filter and returns 0.
float StateVariableFilter::processSample (float x) noexcept
{
    // Must be read before running is set: it decides below whether a new type or style is adopted
    // directly or faded to.
    const bool first = ! running;
    running = true;

    bool coefficientsMoved = false;
    cutoffHz += (cutoffTargetHz - cutoffHz) * cutoffCoefficient;
    // Skips the tangent for tiny moves. The tolerance is relative: at 1000 Hz the cutoff must be
    // 0.01 Hz away from the cached one.
    if (std::abs (cutoffHz - cutoffOfCachedG) > 1.0e-5f * cutoffHz)
    {
        // Caps the angle below pi/2, where the tangent would blow up and then change sign,
        // whatever cutoff is held for the current rate.
        const double normalised = std::min (static_cast<double> (cutoffHz) / static_cast<double> (rate), 0.49);
        cachedG = std::tan (std::numbers::pi * normalised);
        cutoffOfCachedG = cutoffHz;
        coefficientsMoved = true;
    }
    resonanceQ += (resonanceTargetQ - resonanceQ) * resonanceCoefficient;
    if (std::abs (resonanceQ - resonanceOfCachedK) > 0.01f)
    {
        // The damping is the inverse of the resonance: 2 gives 0.5. The floor keeps the division
        // finite.
        cachedK = 1.0 / std::max (static_cast<double> (resonanceQ), 0.001);
        resonanceOfCachedK = resonanceQ;
        coefficientsMoved = true;
    }
    if (coefficientsMoved)
    {
        // The stage gains depend on g and k only, so a settled filter skips the division too.
        const double g = cachedG, k = cachedK;
        // Closed solution of the stage's feedback loop, so no unit delay is needed in it. With g =
        // 1 and k = 0.5: a1 = 1 / (1 + 1.5) = 0.4, and a2 and the last coefficient are 0.4 too.
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        stageCoefficients = { g, k, a1, a2, g * a2 };
    }

    // A NaN or infinite input would poison the integrators: start again from silence.
    if (! std::isfinite (x))
    {
        reset();
        return 0.0f;
    }

    if (first)
    {
        activeType = type;
        activeStyle = style;
        crossfade = 0.0f;
    }
    else if (type != activeType || style != activeStyle)
    {
        // Entering a two-stage style from a settled one-stage one: start stage 2 where
        // stage 1 is, so the cascade does not swell up from zero.
        if (isTwoStage (style) && ! isTwoStage (activeStyle) && crossfade <= 0.0f)
        {
            s1b = s1a;
            s2b = s2a;
        }
        // A change in the middle of a fade starts a new one from the pair that was fading in; the
        // older pair is dropped.
        previousType = activeType;
        previousStyle = activeStyle;
        activeType = type;
        activeStyle = style;
        crossfade = 1.0f;
    }

    // Stage 1 runs for every style, since both stage counts and both sides of a fade build on it.
    const StageOut one = runStage (static_cast<double> (x), stageCoefficients, s1a, s2a);

    if (isTwoStage (activeStyle) || (crossfade > 0.0f && isTwoStage (previousStyle)))
    {
        // The second stage always filters the first stage's low-pass output.
        const StageOut two = runStage (static_cast<double> (static_cast<float> (one.low)), stageCoefficients, s1b, s2b);
        low = two.low;
        band = two.band;
        high = two.high;
    }
    else
    {
        // Keeps the members equal to the last stage that ran, which processSettled also relies on
        // when it writes its results back.
        low = one.low;
        band = one.band;
        high = one.high;
    }

    const double in = static_cast<double> (x);
    float y = pairOutput (activeType, activeStyle, in, one);
    if (crossfade > 0.0f)
    {
        const float previous = pairOutput (previousType, previousStyle, in, one);
        // The weight starts at 1, so the first sample after a change is still entirely the old
        // pair and the step between them is spread over the fade.
        y += (previous - y) * crossfade;
        crossfade = std::max (0.0f, crossfade - crossfadeStep);
    }

    // A finite output can hide an overflowed integrator (the band-pass shapers saturate),
    // so the states are checked as well.
    if (! std::isfinite (y) || ! std::isfinite (s1a + s2a + s1b + s2b))
    {
        // One sum tests four states: a single infinity or NaN makes it non-finite, and opposite
        // infinities add to NaN.
        reset();
        return 0.0f;
    }

    return softLimit (y);
}

// Repeats processSample's update expressions, so change both together. It compares the next step
// with the present value, not with the target, because a float one-pole can stall just short of
// its target and would otherwise never count as settled.
bool StateVariableFilter::isSettled() const noexcept
{
    // A smoothed value whose next step rounds to nothing stays where it is, and
    // the coefficients cached for it stay current: every later sample of the
    // block is the same sum with the same coefficients.
    return running && ! (crossfade > 0.0f) && type == activeType && style == activeStyle
           && cutoffHz + (cutoffTargetHz - cutoffHz) * cutoffCoefficient == cutoffHz
           && ! (std::abs (cutoffHz - cutoffOfCachedG) > 1.0e-5f * cutoffHz)
           && resonanceQ + (resonanceTargetQ - resonanceQ) * resonanceCoefficient == resonanceQ
           && ! (std::abs (resonanceQ - resonanceOfCachedK) > 0.01f);
}

// Needs isSettled() to hold. Works in place and returns how many samples it consumed: count, or
// fewer when a sample broke the filter, that sample included. For a positive count this is at
// least 1, so callers' loops advance.
template <std::uint8_t settledType, std::uint8_t settledStyle>
int StateVariableFilter::processSettled (float* samples, int count) noexcept
{
    constexpr bool twoStage = isTwoStage (settledStyle);
    const StageCoefficients c = stageCoefficients;
    const float gain = outputGain (settledStyle, resonanceQ);
    double s1 = s1a, s2 = s2a, t1 = s1b, t2 = s2b;
    // Starts from the members so that a count of 0 writes back what was there.
    StageOut last { low, band, high };
    bool broken = false;
    int i = 0;
    while (i < count && ! broken)
    {
        // A chunk at a time: first the integrators, sample after sample, then
        // the shaping of what they gave, which no later sample depends on.
        constexpr int chunk = 64;
        // Bounds the run to the size of the bands array.
        const int n = std::min (chunk, count - i);
        float* const out = samples + i;
        double bands[chunk];
        // Lives outside the loop because its final value is the number of good samples; sample j,
        // if any, is the one that broke.
        int j = 0;
        for (; j < n; ++j)
        {
            const float x = out[j];
            if (! std::isfinite (x))
                break;
            const StageOut one = runStage (static_cast<double> (x), c, s1, s2);
            last = one;
            if constexpr (twoStage)
                last = runStage (static_cast<double> (static_cast<float> (one.low)), c, t1, t2);

            if constexpr (settledType == 1)
            {
                // The band shapers give a bounded value for anything but a NaN.
                if (std::isnan (last.band) || ! std::isfinite (s1 + s2 + t1 + t2))
                    break;
                // Stays a double until shaped, as in pairOutput, so the rounding is the same.
                bands[j] = last.band;
            }
            else
            {
                double v = static_cast<double> (x);
                if constexpr (settledType == 0)
                    v = last.low;
                else if constexpr (settledType == 2)
                    v = last.high;
                // Casts before the gain, in pairOutput's order, to give the same bits as
                // processSample.
                const float y = static_cast<float> (v) * gain;
                if (! std::isfinite (y) || ! std::isfinite (s1 + s2 + t1 + t2))
                    break;
                out[j] = y;
            }
        }
        if constexpr (settledType == 1)
            shapeBands<settledStyle> (bands, out, j, gain);
        // Covers the good samples only; the one that broke is overwritten with 0 after the loop.
        for (int k = 0; k < j; ++k)
            out[k] = softLimit (out[k]);
        i += j;
        broken = j < n;
    }
    // Comes before the reset below, which would otherwise be undone by these values.
    s1a = s1;
    s2a = s2;
    s1b = t1;
    s2b = t2;
    low = last.low;
    band = last.band;
    high = last.high;
    if (broken)
    {
        // A non-finite input or result resets the filter and yields 0, as
        // processSample does.
        reset();
        samples[i] = 0.0f;
        ++i;
    }
    return i;
}

// Turns the run-time type and style into template arguments. isSettled() guarantees that they
// equal the active pair, so the plain members can be read here.
int StateVariableFilter::processSettledAnyStyle (float* samples, int count) noexcept
{
    // Styles above 3 sound as style 3 but for their gain of 1 and one stage.
    const int s = std::min<int> (style, 4);
    // Five styles per type: type 1 with style 2 gives 1 x 5 + 2 = 7.
    switch (std::min<int> (type, 3) * 5 + s)
    {
        case 0:  return processSettled<0, 0> (samples, count);
        case 1:  return processSettled<0, 1> (samples, count);
        case 2:  return processSettled<0, 2> (samples, count);
        case 3:  return processSettled<0, 3> (samples, count);
        case 4:  return processSettled<0, 4> (samples, count);
        case 5:  return processSettled<1, 0> (samples, count);
        case 6:  return processSettled<1, 1> (samples, count);
        case 7:  return processSettled<1, 2> (samples, count);
        case 8:  return processSettled<1, 3> (samples, count);
        case 9:  return processSettled<1, 4> (samples, count);
        case 10: return processSettled<2, 0> (samples, count);
        case 11: return processSettled<2, 1> (samples, count);
        case 12: return processSettled<2, 2> (samples, count);
        case 13: return processSettled<2, 3> (samples, count);
        case 14: return processSettled<2, 4> (samples, count);
        case 15: return processSettled<3, 0> (samples, count);
        case 16: return processSettled<3, 1> (samples, count);
        case 17: return processSettled<3, 2> (samples, count);
        case 18: return processSettled<3, 3> (samples, count);
        default: return processSettled<3, 4> (samples, count); // any type above 2 passes through
    }
}

// isSettled() is asked again after each single sample, so the fast path starts as soon as the
// glides end. When a settled run breaks, its reset clears running and the next sample goes through
// processSample.
void StateVariableFilter::processBlock (float* samples, int count) noexcept
{
    int i = 0;
    while (i < count)
    {
        if (isSettled())
        {
            i += processSettledAnyStyle (samples + i, count - i);
        }
        else
        {
            samples[i] = processSample (samples[i]);
            ++i;
        }
    }
}

#if defined(__SSE2__)
// Needs two different filters with separate buffers, both settled and equal in type and style.
// Both advance by the returned number of samples, even when just one of them breaks.
template <std::uint8_t settledType, std::uint8_t settledStyle>
int StateVariableFilter::processSettledPair (StateVariableFilter& a, float* aSamples, StateVariableFilter& b,
                                            float* bSamples, int count) noexcept
{
    // Lane 0 is a, lane 1 is b: each lane runs processSettled's operations on
    // its own filter's coefficients and states, so each gets its own bits.
    constexpr bool twoStage = isTwoStage (settledStyle);
    const float gains[2] { outputGain (settledStyle, a.resonanceQ), outputGain (settledStyle, b.resonanceQ) };
    const __m128 gains4 = _mm_setr_ps (gains[0], gains[1], 0.0f, 0.0f);
    // _mm_set_pd takes the high lane first, hence the swapped order.
    const auto both = [] (double forA, double forB) { return _mm_set_pd (forB, forA); };
    const __m128d a1 = both (a.stageCoefficients.a1, b.stageCoefficients.a1);
    const __m128d a2 = both (a.stageCoefficients.a2, b.stageCoefficients.a2);
    const __m128d a3 = both (a.stageCoefficients.a3, b.stageCoefficients.a3);
    const __m128d k = both (a.stageCoefficients.k, b.stageCoefficients.k);
    const __m128d two = _mm_set1_pd (2.0);
    __m128d s1 = both (a.s1a, b.s1a), s2 = both (a.s2a, b.s2a), t1 = both (a.s1b, b.s1b), t2 = both (a.s2b, b.s2b);
    __m128d lastLow = both (a.low, b.low), lastBand = both (a.band, b.band), lastHigh = both (a.high, b.high);

    struct Out { __m128d low, band, high; };
    // One stage in both lanes; p and q are its integrator states, updated in place. With p = q =
    // 0, an input of 1, a1 = a2 = a3 = 0.4 and k = 0.5, band and low are 0.4, high is 1 - 0.2 -
    // 0.4 = 0.4, and both states become 0.8. Regrouping the sums could change the rounding.
    const auto stage = [&] (__m128d u, __m128d& p, __m128d& q) noexcept
    {
        const __m128d d = _mm_sub_pd (u, q);
        const __m128d bandOut = _mm_add_pd (_mm_mul_pd (a1, p), _mm_mul_pd (a2, d));
        const __m128d lowOut = _mm_add_pd (_mm_add_pd (q, _mm_mul_pd (a2, p)), _mm_mul_pd (a3, d));
        p = _mm_sub_pd (_mm_mul_pd (two, bandOut), p);
        q = _mm_sub_pd (_mm_mul_pd (two, lowOut), q);
        return Out { lowOut, bandOut, _mm_sub_pd (_mm_sub_pd (u, _mm_mul_pd (k, bandOut)), lowOut) };
    };

    StateVariableFilter* const filters[2] { &a, &b };
    float* const samples[2] { aSamples, bSamples };
    bool broken[2] { false, false };
    int brokenSample = 0; // where a filter broke: both have taken it
    int i = 0;
    while (i < count && ! broken[0] && ! broken[1])
    {
        constexpr int chunk = 64;
        const int n = std::min (chunk, count - i);
        double bands[2][chunk];
        int done[2] { n, n }; // samples of the chunk each finished as usual
        const __m128d zero = _mm_setzero_pd();
        // v - v is 0 for a finite value and NaN for an infinity or NaN, which compares unequal to
        // 0.
        const auto finite = [zero] (__m128d v) { return _mm_cmpeq_pd (_mm_sub_pd (v, v), zero); };
        for (int j = 0; j < n; ++j)
        {
            const __m128d u = both (static_cast<double> (samples[0][i + j]), static_cast<double> (samples[1][i + j]));
            Out last = stage (u, s1, s2);
            if constexpr (twoStage)
                last = stage (_mm_cvtps_pd (_mm_cvtpd_ps (last.low)), t1, t2);
            lastLow = last.low;
            lastBand = last.band;
            lastHigh = last.high;

            // A lane is fine with a finite input and finite states and, for the
            // band, a value that is not a NaN (the shapers bound the rest), for
            // the others a finite output.
            const __m128d value = settledType == 0 ? last.low : settledType == 1 ? last.band : settledType == 2 ? last.high : u;
            const __m128d states = _mm_add_pd (_mm_add_pd (_mm_add_pd (s1, s2), t1), t2);
            int fine = _mm_movemask_pd (_mm_and_pd (finite (u), finite (states)));
            if constexpr (settledType == 1)
            {
                // A value compares as ordered with itself unless it is a NaN; an infinite band is
                // let through, since the shapers bound it.
                fine &= _mm_movemask_pd (_mm_cmpord_pd (value, value));
                _mm_storel_pd (&bands[0][j], value);
                _mm_storeh_pd (&bands[1][j], value);
            }
            else
            {
                const __m128 y = _mm_mul_ps (_mm_cvtpd_ps (value), gains4);
                // The two upper lanes are 0 and pass the test; the AND with the two-bit mask drops
                // them.
                fine &= _mm_movemask_ps (_mm_cmpeq_ps (_mm_sub_ps (y, y), _mm_setzero_ps()));
                // Also stores the output of a lane that has just broken; that slot is set to 0 at
                // the end.
                _mm_store_ss (&samples[0][i + j], y);
                _mm_store_ss (&samples[1][i + j], _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
            }
            if ((fine & 3) != 3)
            {
                // The one that broke stops before this sample; the other has
                // finished it as usual and stops with it.
                for (int f = 0; f < 2; ++f)
                {
                    // If filter a breaks at j = 5 and b does not, done becomes 5 and 6; if both
                    // break, 5 and 5.
                    broken[f] = (fine & (1 << f)) == 0;
                    done[f] = broken[f] ? j : j + 1;
                }
                break;
            }
        }
        for (int f = 0; f < 2; ++f)
        {
            float* const out = samples[f] + i;
            if constexpr (settledType == 1)
                shapeBands<settledStyle> (bands[f], out, done[f], gains[f]);
            for (int j = 0; j < done[f]; ++j)
                out[j] = softLimit (out[j]);
        }
        // The smaller count is the index of the bad sample, as a broken filter stops right before
        // it: with i = 64 and counts 5 and 6 it is 69.
        if (broken[0] || broken[1])
            brokenSample = i + std::min (done[0], done[1]);
        i += std::max (done[0], done[1]);
    }

    // _mm_store_pd needs a 16-byte aligned address.
    alignas (16) double v[2];
    const auto lanesInto = [&v] (__m128d lanes, double& forA, double& forB)
    {
        _mm_store_pd (v, lanes);
        forA = v[0];
        forB = v[1];
    };
    // Written back for both filters first; a broken one is then cleared by its reset, while the
    // other keeps its states.
    lanesInto (s1, a.s1a, b.s1a);
    lanesInto (s2, a.s2a, b.s2a);
    lanesInto (t1, a.s1b, b.s1b);
    lanesInto (t2, a.s2b, b.s2b);
    lanesInto (lastLow, a.low, b.low);
    lanesInto (lastBand, a.band, b.band);
    lanesInto (lastHigh, a.high, b.high);
    if (broken[0] || broken[1])
    {
        // The sample that broke a filter resets it and yields 0, as processSample
        // does; the other one has taken that sample already.
        for (int f = 0; f < 2; ++f)
            if (broken[f])
            {
                filters[f]->reset();
                samples[f][brokenSample] = 0.0f;
            }
        // When both broke, i stopped at the bad sample itself, when one did, just after it; this
        // gives the same position in either case.
        i = brokenSample + 1;
    }
    return i;
}

int StateVariableFilter::processSettledPairAnyStyle (StateVariableFilter& a, float* aSamples, StateVariableFilter& b,
                                                    float* bSamples, int count) noexcept
{
    // Reads a's type and style alone, as processBlockPair has checked that b's are equal.
    const int s = std::min<int> (a.style, 4);
    switch (std::min<int> (a.type, 3) * 5 + s)
    {
        case 0:  return processSettledPair<0, 0> (a, aSamples, b, bSamples, count);
        case 1:  return processSettledPair<0, 1> (a, aSamples, b, bSamples, count);
        case 2:  return processSettledPair<0, 2> (a, aSamples, b, bSamples, count);
        case 3:  return processSettledPair<0, 3> (a, aSamples, b, bSamples, count);
        case 4:  return processSettledPair<0, 4> (a, aSamples, b, bSamples, count);
        case 5:  return processSettledPair<1, 0> (a, aSamples, b, bSamples, count);
        case 6:  return processSettledPair<1, 1> (a, aSamples, b, bSamples, count);
        case 7:  return processSettledPair<1, 2> (a, aSamples, b, bSamples, count);
        case 8:  return processSettledPair<1, 3> (a, aSamples, b, bSamples, count);
        case 9:  return processSettledPair<1, 4> (a, aSamples, b, bSamples, count);
        case 10: return processSettledPair<2, 0> (a, aSamples, b, bSamples, count);
        case 11: return processSettledPair<2, 1> (a, aSamples, b, bSamples, count);
        case 12: return processSettledPair<2, 2> (a, aSamples, b, bSamples, count);
        case 13: return processSettledPair<2, 3> (a, aSamples, b, bSamples, count);
        case 14: return processSettledPair<2, 4> (a, aSamples, b, bSamples, count);
        case 15: return processSettledPair<3, 0> (a, aSamples, b, bSamples, count);
        case 16: return processSettledPair<3, 1> (a, aSamples, b, bSamples, count);
        case 17: return processSettledPair<3, 2> (a, aSamples, b, bSamples, count);
        case 18: return processSettledPair<3, 3> (a, aSamples, b, bSamples, count);
        default: return processSettledPair<3, 4> (a, aSamples, b, bSamples, count);
    }
}
#endif

void StateVariableFilter::processBlockPair (StateVariableFilter& a, float* aSamples, StateVariableFilter& b,
                                            float* bSamples, int count) noexcept
{
#if defined(__SSE2__)
    int i = 0;
    // Not entered again in this call once left: a filter still gliding at the start, or reset on
    // the way, sends the rest of both through processBlock, where each can still reach its own
    // settled path. After a full run the remaining counts are 0.
    while (i < count && a.isSettled() && b.isSettled() && a.type == b.type && a.style == b.style)
        i += processSettledPairAnyStyle (a, aSamples + i, b, bSamples + i, count - i);
    a.processBlock (aSamples + i, count - i);
    b.processBlock (bSamples + i, count - i);
#else
    a.processBlock (aSamples, count);
    b.processBlock (bSamples, count);
#endif
}

// Magnitude of the analogue prototype at hz, computed from the targets, so it shows where the
// filter is heading rather than the present glide. Shaping, style gain and soft limit are left
// out.
float StateVariableFilter::magnitudeAt (float hz) const noexcept
{
    constexpr double pi = static_cast<double> (std::numbers::pi_v<float>);
    const double w = 2.0 * pi * static_cast<double> (hz);
    const double wc = 2.0 * pi * static_cast<double> (cutoffTargetHz);
    const double q = std::max (static_cast<double> (resonanceTargetQ), 0.01);
    // At hz equal to the cutoff the squared difference in den vanishes and a alone remains: a
    // one-stage low-pass then gives exactly q, for instance 2 at a resonance of 2, and the
    // band-pass 1.
    const double a = w * wc / q;
    const double den = (wc * wc - w * w) * (wc * wc - w * w) + a * a;
    if (den < 1.0e-12)
        return 0.0f;

    double num = 0.0;
    switch (type)
    {
        case 0: num = wc * wc * wc * wc; break;
        case 1: num = a * a; break;
        case 2: num = w * w * w * w; break;
        default: break;
    }
    double m = std::sqrt (num / den);
    if (isTwoStage (style))
        m *= m;
    return static_cast<float> (m);
}

} // namespace zem::dsp
