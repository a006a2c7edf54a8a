#include "dsp/DriveStage.h"

#include "dsp/FastMath.h"
#include "dsp/FastMathBlock.h"
#include "dsp/LibmTanhf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zem::dsp
{
namespace
{
constexpr float curveShift = 0.2f;

constexpr float tanhOffset = 0.19737532f; // tanh (curveShift)

/** The overdrive curve from tanh (t + curveShift). */
float asymmetricOf (float shiftedTanh) noexcept
{
    return (shiftedTanh - tanhOffset) / (1.0f + tanhOffset);
}

/** Asymmetric overdrive curve: 0 at 0, towards -1 below and about 0.670 above.
    It rounds as the C library's tanh does: the DC blocker after it feeds float
    rounding back with a gain of 385, so any other rounding of the curve, even a
    more exact one, moves the output by about 1e-6. */
float asymmetric (float t) noexcept
{
    return asymmetricOf (libm::tanhf (t + curveShift));
}

constexpr int chunkSize = 64; // settled samples shaped together

constexpr float dcBlockerPole = 0.9974f; // fixed, whatever the rate
constexpr int maxFolds = 12;

/** Foldback of a pre-gained sample: at most maxFolds folds, then clipped. */
float fold (float u) noexcept
{
    float v = u;
    for (int i = 0; i < maxFolds && (v > 1.0f || v < -1.0f); ++i)
    {
        if (v > 1.0f)
            v = 2.0f - v;
        if (v < -1.0f)
            v = -2.0f - v;
    }
    return std::clamp (v, -1.0f, 1.0f); // still outside after 12 folds: clipped
}

#if defined(__SSE2__)
// Four samples at a time, each lane the one-sample form's operations.
inline __m128 finiteOrZero (__m128 x) noexcept
{
    return _mm_and_ps (x, _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps()));
}

/** (x + (s - x) wet) level. */
inline __m128 wetAndLevel (__m128 x, __m128 s, __m128 wet, __m128 level) noexcept
{
    return _mm_mul_ps (_mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (s, x), wet)), level);
}

/** std::clamp to -1..1 of a value that is not a NaN. */
inline __m128 clampToUnity (__m128 v) noexcept
{
    return _mm_min_ps (_mm_max_ps (v, _mm_set1_ps (-1.0f)), _mm_set1_ps (1.0f));
}

/** fold for four lanes: a lane that is already within -1..1 folds no more. */
inline __m128 fold4 (__m128 v) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f);
    for (int i = 0; i < maxFolds; ++i)
    {
        const __m128 outside = _mm_or_ps (_mm_cmpgt_ps (v, one), _mm_cmplt_ps (v, minusOne));
        if (_mm_movemask_ps (outside) == 0)
            break;
        const __m128 above = _mm_and_ps (outside, _mm_cmpgt_ps (v, one));
        v = _mm_or_ps (_mm_and_ps (above, _mm_sub_ps (_mm_set1_ps (2.0f), v)), _mm_andnot_ps (above, v));
        const __m128 below = _mm_and_ps (outside, _mm_cmplt_ps (v, minusOne));
        v = _mm_or_ps (_mm_and_ps (below, _mm_sub_ps (_mm_set1_ps (-2.0f), v)), _mm_andnot_ps (below, v));
    }
    return clampToUnity (v);
}
#endif
} // namespace

void DriveStage::prepare (float sampleRate) noexcept
{
    if (std::isfinite (sampleRate))
        rate = std::max (1.0f, sampleRate);
    smoothingCoefficient = 1.0f - std::exp (-1.0f / (0.003f * rate));
    crossfadeStep = 1.0f / (0.005f * rate);
    reset();
}

void DriveStage::reset() noexcept
{
    heldOutput = 0.0f;
    noiseState = noiseSeed;
    holdCounter = 0;
    previousInput = 0.0f;
    dcInput = dcOutput = 0.0f;
    toneState = 0.0f;
    driveOfToneCoefficient = -1.0f;
    drive = driveTargetValue;
    mix = mixTargetValue;
    level = levelTargetValue;
    running = false;
    activeStyle = style;
    crossfade = 0.0f;
}

void DriveStage::setDrive (float value) noexcept
{
    if (! std::isfinite (value))
        return;
    driveTargetValue = std::clamp (value, 0.0f, maxDrive);
    if (! running)
        drive = driveTargetValue;
}

void DriveStage::setMix (float value) noexcept
{
    if (! std::isfinite (value))
        return;
    mixTargetValue = std::clamp (value, 0.0f, 1.0f);
    if (! running)
        mix = mixTargetValue;
}

void DriveStage::setLevel (float value) noexcept
{
    if (! std::isfinite (value))
        return;
    levelTargetValue = std::clamp (value, 0.0f, maxLevel);
    if (! running)
        level = levelTargetValue;
}

void DriveStage::updateToneCoefficient() noexcept
{
    if (std::abs (drive - driveOfToneCoefficient) > 0.01f)
    {
        driveOfToneCoefficient = drive;
        const float fc = std::min (0.45f * rate, 12000.0f - 1400.0f * drive);
        toneCoefficient = 1.0f - std::exp (-2.0f * std::numbers::pi_v<float> * fc / rate);
    }
}

float DriveStage::overdrive (float u) noexcept
{
    updateToneCoefficient();
    const float m = 0.5f * (u + previousInput);
    previousInput = u;
    const float y = 0.5f * (asymmetric (m) + asymmetric (u));
    const float z = y - dcInput + dcBlockerPole * dcOutput;
    dcInput = y;
    dcOutput = z;
    toneState += toneCoefficient * (z - toneState);

    // A pre-gain overflow (inputs near the float limit) must not lock the DC blocker
    // and tone filter on NaN: start them again from silence.
    if (! std::isfinite (toneState) || ! std::isfinite (dcOutput))
    {
        previousInput = dcInput = dcOutput = toneState = 0.0f;
        return 0.0f;
    }
    return toneState;
}

float DriveStage::bitcrush (float u) noexcept
{
    const int bits = std::clamp (16 - static_cast<int> (1.5f * drive), 2, 16);
    const float q = 2.0f / static_cast<float> (1 << (bits - 1));
    const float r = std::round (u / q) * q;
    holdCounter = (holdCounter + 1) % holdPeriod;
    if (holdCounter == 0)
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        heldOutput = r + (static_cast<float> (noiseState >> 8) / 16777216.0f - 0.5f) * q;
        if (! std::isfinite (heldOutput))
            heldOutput = 0.0f;
    }
    return heldOutput;
}

float DriveStage::shape (std::uint8_t shapeStyle, float x) noexcept
{
    const float u = shapeStyle == 2 ? x * (1.0f + 1.6f * drive * drive) : x * (1.0f + 4.0f * drive);
    switch (shapeStyle)
    {
        case 0: return fastmath::tanh (u);
        case 1: return std::clamp (u, -1.0f, 1.0f);
        case 2: return overdrive (u);
        case 3: return fold (u);
        case 4: return bitcrush (u);
        default: return u;
    }
}

bool DriveStage::isSettled() const noexcept
{
    // A smoothed value whose next step rounds to nothing stays where it is.
    return running && ! (crossfade > 0.0f) && style == activeStyle
           && drive + (driveTargetValue - drive) * smoothingCoefficient == drive
           && mix + (mixTargetValue - mix) * smoothingCoefficient == mix
           && level + (levelTargetValue - level) * smoothingCoefficient == level;
}

void DriveStage::overdriveSettled (float* samples, int count, float wet, float g) noexcept
{
    // The curve's arguments follow from the input alone, so a chunk's tanh values
    // are taken together first; the DC blocker and tone filter then run over them.
    updateToneCoefficient();
    const float preGain = 1.0f + 1.6f * drive * drive;
    std::array<float, chunkSize> dry;
    std::array<float, 2 * chunkSize> curve; // tanh at the half-sample averages, then at the inputs
    for (int start = 0; start < count;)
    {
        const int n = std::min (chunkSize, count - start);
        float* const chunk = samples + start;
        float previous = previousInput;
        int i = 0;
#if defined(__SSE2__)
        // Four at a time, each lane the scalar loop's operations; each lane's
        // previous pre-gained input is the lane before it, lane 0's the last
        // lane of the four before.
        const __m128 preGain4 = _mm_set1_ps (preGain), shift4 = _mm_set1_ps (curveShift), half4 = _mm_set1_ps (0.5f);
        __m128 before4 = _mm_set1_ps (previous);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 x = finiteOrZero (_mm_loadu_ps (chunk + i));
            const __m128 u = _mm_mul_ps (x, preGain4);
            const __m128 previous4 = _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (u), 4)),
                                                  _mm_shuffle_ps (before4, before4, _MM_SHUFFLE (3, 3, 3, 3)));
            _mm_storeu_ps (dry.data() + i, x);
            _mm_storeu_ps (curve.data() + i, _mm_add_ps (_mm_mul_ps (half4, _mm_add_ps (u, previous4)), shift4));
            _mm_storeu_ps (curve.data() + n + i, _mm_add_ps (u, shift4));
            before4 = u;
        }
        if (i > 0)
            previous = _mm_cvtss_f32 (_mm_shuffle_ps (before4, before4, _MM_SHUFFLE (3, 3, 3, 3)));
#endif
        for (; i < n; ++i)
        {
            const float x = std::isfinite (chunk[i]) ? chunk[i] : 0.0f;
            const float u = x * preGain;
            dry[static_cast<std::size_t> (i)] = x;
            curve[static_cast<std::size_t> (i)] = 0.5f * (u + previous) + curveShift;
            curve[static_cast<std::size_t> (n + i)] = u + curveShift;
            previous = u;
        }
        libm::tanhfBlock (curve.data(), 2 * n);

        // The curve's values, which the recurrences below do not feed, into
        // curve[0..n), four at a time where SSE2 is there.
        i = 0;
#if defined(__SSE2__)
        {
            const __m128 offset4 = _mm_set1_ps (tanhOffset), scale4 = _mm_set1_ps (1.0f + tanhOffset);
            const auto asymmetric4 = [&] (__m128 t) { return _mm_div_ps (_mm_sub_ps (t, offset4), scale4); };
            for (; i + 4 <= n; i += 4)
                _mm_storeu_ps (curve.data() + i, _mm_mul_ps (half4, _mm_add_ps (asymmetric4 (_mm_loadu_ps (curve.data() + i)),
                                                                                asymmetric4 (_mm_loadu_ps (curve.data() + n + i)))));
        }
#endif
        for (; i < n; ++i)
            curve[static_cast<std::size_t> (i)] = 0.5f * (asymmetricOf (curve[static_cast<std::size_t> (i)])
                                                          + asymmetricOf (curve[static_cast<std::size_t> (n + i)]));

        int done = 0;
        for (; done < n; ++done)
        {
            const auto k = static_cast<std::size_t> (done);
            const float y = curve[k];
            const float z = y - dcInput + dcBlockerPole * dcOutput;
            dcInput = y;
            dcOutput = z;
            toneState += toneCoefficient * (z - toneState);
            if (! std::isfinite (toneState) || ! std::isfinite (dcOutput))
                break;
            const float x = dry[k];
            chunk[k] = (x + (toneState - x) * wet) * g;
        }
        if (done < n)
        {
            // As overdrive() does: start again from silence. The rest of the chunk
            // then goes sample by sample, its half-sample averages seeing that 0.
            previousInput = dcInput = dcOutput = toneState = 0.0f;
            for (int k = done; k < n; ++k)
            {
                const float x = dry[static_cast<std::size_t> (k)];
                const float s = k == done ? 0.0f : overdrive (x * preGain);
                chunk[k] = (x + (s - x) * wet) * g;
            }
        }
        else
        {
            previousInput = previous;
        }
        start += n;
    }
}

template <std::uint8_t settledStyle>
void DriveStage::processSettled (float* samples, int count) noexcept
{
    const float wet = mix * std::min (1.0f, 20.0f * drive);
    const float g = level;
    if constexpr (settledStyle == 0)
    {
        const float preGain = 1.0f + 4.0f * drive;
        std::array<float, chunkSize> dry, shaped;
        for (int start = 0; start < count; start += chunkSize)
        {
            const int n = std::min (chunkSize, count - start);
            float* const chunk = samples + start;
            int k = 0;
#if defined(__SSE2__)
            for (; k + 4 <= n; k += 4)
            {
                const __m128 x = finiteOrZero (_mm_loadu_ps (chunk + k));
                _mm_storeu_ps (dry.data() + k, x);
                _mm_storeu_ps (shaped.data() + k, x);
            }
#endif
            for (; k < n; ++k)
                shaped[static_cast<std::size_t> (k)] = dry[static_cast<std::size_t> (k)] = std::isfinite (chunk[k]) ? chunk[k] : 0.0f;
            fastmath::tanhBlock (shaped.data(), n, preGain);
            k = 0;
#if defined(__SSE2__)
            const __m128 wet4 = _mm_set1_ps (wet), g4 = _mm_set1_ps (g);
            for (; k + 4 <= n; k += 4)
                _mm_storeu_ps (chunk + k, wetAndLevel (_mm_loadu_ps (dry.data() + k), _mm_loadu_ps (shaped.data() + k), wet4, g4));
#endif
            for (; k < n; ++k)
            {
                const float x = dry[static_cast<std::size_t> (k)], s = shaped[static_cast<std::size_t> (k)];
                chunk[k] = (x + (s - x) * wet) * g;
            }
        }
    }
    else if constexpr (settledStyle == 1 || settledStyle == 3)
    {
        // Hard clip or foldback of the pre-gained input.
        const float preGain = 1.0f + 4.0f * drive;
        int i = 0;
#if defined(__SSE2__)
        const __m128 pre = _mm_set1_ps (preGain), wet4 = _mm_set1_ps (wet), g4 = _mm_set1_ps (g);
        for (; i + 4 <= count; i += 4)
        {
            const __m128 x = finiteOrZero (_mm_loadu_ps (samples + i));
            const __m128 u = _mm_mul_ps (x, pre);
            const __m128 s = settledStyle == 1 ? clampToUnity (u) : fold4 (u);
            _mm_storeu_ps (samples + i, wetAndLevel (x, s, wet4, g4));
        }
#endif
        for (; i < count; ++i)
        {
            const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
            const float s = settledStyle == 1 ? std::clamp (x * preGain, -1.0f, 1.0f) : fold (x * preGain);
            samples[i] = (x + (s - x) * wet) * g;
        }
    }
    else if constexpr (settledStyle == 2)
    {
        overdriveSettled (samples, count, wet, g);
    }
    else if constexpr (settledStyle == 4)
    {
        // bitcrush's steps with the settled drive's step size taken once, the
        // hold's count kept in a register (its modulo only where it wraps)
        // and the rounding taken only for the samples the hold takes: the
        // same values.
        const float preGain = 1.0f + 4.0f * drive;
        const int bits = std::clamp (16 - static_cast<int> (1.5f * drive), 2, 16);
        const float q = 2.0f / static_cast<float> (1 << (bits - 1));
        const std::int32_t period = holdPeriod;
        std::int32_t counter = holdCounter;
        std::uint32_t noise = noiseState;
        float held = heldOutput;
        for (int i = 0; i < count; ++i)
        {
            const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
            ++counter;
            if (counter >= period)
                counter %= period;
            if (counter == 0)
            {
                const float r = std::round ((x * preGain) / q) * q;
                noise = noise * 1664525u + 1013904223u;
                held = r + (static_cast<float> (noise >> 8) / 16777216.0f - 0.5f) * q;
                if (! std::isfinite (held))
                    held = 0.0f;
            }
            samples[i] = (x + (held - x) * wet) * g;
        }
        holdCounter = counter;
        noiseState = noise;
        heldOutput = held;
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
            const float s = shape (settledStyle, x);
            samples[i] = (x + (s - x) * wet) * g;
        }
    }
}

void DriveStage::processBlock (float* samples, int count) noexcept
{
    int i = 0;
    // The first samples of a block may still glide or crossfade.
    while (i < count && ! isSettled())
    {
        samples[i] = processSample (samples[i]);
        ++i;
    }
    if (i == count)
        return;
    float* const rest = samples + i;
    const int n = count - i;
    if (drive <= 0.0f || mix <= 0.0f)
    {
        // No shaper runs and no shaper state moves.
        for (int k = 0; k < n; ++k)
            rest[k] = (std::isfinite (rest[k]) ? rest[k] : 0.0f) * level;
        return;
    }
    switch (activeStyle)
    {
        case 0:  processSettled<0> (rest, n); break;
        case 1:  processSettled<1> (rest, n); break;
        case 2:  processSettled<2> (rest, n); break;
        case 3:  processSettled<3> (rest, n); break;
        case 4:  processSettled<4> (rest, n); break;
        default: processSettled<5> (rest, n); break; // unshaped: the pre-gained input
    }
}

float DriveStage::processSample (float x) noexcept
{
    if (! std::isfinite (x))
        x = 0.0f;

    const bool first = ! running;
    running = true;

    drive += (driveTargetValue - drive) * smoothingCoefficient;
    mix += (mixTargetValue - mix) * smoothingCoefficient;
    level += (levelTargetValue - level) * smoothingCoefficient;

    if (first)
    {
        activeStyle = style;
        crossfade = 0.0f;
    }
    else if (style != activeStyle)
    {
        previousStyle = activeStyle;
        activeStyle = style;
        crossfade = 1.0f;
        if (style == 2)
        {
            // Seed the overdrive's half-sample average so it does not start with a jump.
            previousInput = x * (1.0f + 1.6f * drive * drive);
            dcInput = dcOutput = toneState = 0.0f;
        }
    }

    if (drive <= 0.0f || mix <= 0.0f)
    {
        crossfade = 0.0f;
        return x * level;
    }

    const float wet = mix * std::min (1.0f, 20.0f * drive); // fades in over drives 0..0.05

    float s = shape (activeStyle, x);
    if (crossfade > 0.0f)
    {
        s += (shape (previousStyle, x) - s) * crossfade;
        crossfade = std::max (0.0f, crossfade - crossfadeStep);
    }
    return (x + (s - x) * wet) * level;
}

} // namespace zem::dsp
