#include "dsp/PlateReverb.h"

#include "dsp/PhaseSteps.h"
#include "dsp/SendSilence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem::dsp
{

namespace
{
constexpr float twoPi = 6.28318530717959f;
constexpr float fadeSeconds = 0.03f;
constexpr float fastSeconds = 0.005f, slowSeconds = 0.12f;
constexpr float modulationHz = 0.8f;
constexpr float maxScaleStep = 0.000017965416f; // size-scale change per sample
constexpr float maxPreDelayStep = 0.08f;        // pre-delay samples per sample
constexpr float maxPreDelaySamples = 24002.0f;
constexpr float denormalFloor = 1.0e-20f;
constexpr float settleTolerance = 1.0e-6f;
constexpr float wetScale = 0.6f;
constexpr float halfTankLength = 10794.5f; // half the eight tank lengths at the reference rate

// Dattorro's lengths at 29,761 Hz, in segment order: four input diffusers,
// then left (modulated all-pass, delay 1, all-pass 2, delay 2) and right.
constexpr std::array<int, PlateReverb::numSegments> dattorroLengths { 142, 107, 379, 277, 672, 4453,
                                                                      1800, 3720, 908, 4217, 2656, 3163 };
enum Seg : int { diffuser1, diffuser2, diffuser3, diffuser4, leftModAp, leftDelay1, leftAp2, leftDelay2,
                 rightModAp, rightDelay1, rightAp2, rightDelay2 };

// Each segment holds its delay plus the modulation excursion at the largest scale.
constexpr int segmentSpan (int n)
{
    return (int) ((double) (n + 16) * 4.838547) + 4;
}

constexpr int totalMemory()
{
    int total = PlateReverb::preDelayLength;
    for (auto n : dattorroLengths)
        total += segmentSpan (n);
    return total;
}
static_assert (totalMemory() == PlateReverb::memoryLength);

struct Tap
{
    int segment;
    float length; // at the reference rate
    float sign;
};

constexpr std::array<Tap, 7> leftTaps { { { rightDelay1, 266.0f, 1.0f }, { rightDelay1, 2974.0f, 1.0f },
                                          { rightAp2, 1913.0f, -1.0f }, { rightDelay2, 1996.0f, 1.0f },
                                          { leftDelay1, 1990.0f, -1.0f }, { leftAp2, 187.0f, -1.0f },
                                          { leftDelay2, 1066.0f, -1.0f } } };
constexpr std::array<Tap, 7> rightTaps { { { leftDelay1, 353.0f, 1.0f }, { leftDelay1, 3627.0f, 1.0f },
                                           { leftAp2, 1228.0f, -1.0f }, { leftDelay2, 2673.0f, 1.0f },
                                           { rightDelay1, 2111.0f, -1.0f }, { rightAp2, 335.0f, -1.0f },
                                           { rightDelay2, 121.0f, -1.0f } } };

float flush (float v) noexcept
{
    return std::abs (v) < denormalFloor ? 0.0f : v;
}

void smoothFast (float& v, float target, float coefficient) noexcept
{
    v += (target - v) * coefficient;
    if (std::abs (target - v) < settleTolerance)
        v = target;
}

float slewedStep (float v, float target, float coefficient, float maxStep) noexcept
{
    v += std::clamp ((target - v) * coefficient, -maxStep, maxStep);
    return std::abs (target - v) < settleTolerance ? target : v;
}

void smoothSlewed (float& v, float target, float coefficient, float maxStep) noexcept
{
    v = slewedStep (v, target, coefficient, maxStep);
}
} // namespace

std::unique_ptr<PlateReverb> PlateReverb::create()
{
    return std::make_unique<PlateReverb>();
}

void PlateReverb::setEnabled (bool on) noexcept
{
    enabled = on;
}

void PlateReverb::setMix (float amount) noexcept
{
    if (std::isfinite (amount))
        mix = std::clamp (amount, 0.0f, 1.0f);
    dirty = true;
}

void PlateReverb::setDecay (float seconds) noexcept
{
    if (std::isfinite (seconds))
        decaySeconds = std::clamp (seconds, 0.3f, 20.0f);
    dirty = true;
}

void PlateReverb::setSize (float amount) noexcept
{
    if (std::isfinite (amount))
        size = std::clamp (amount, 0.0f, 1.0f);
    dirty = true;
}

void PlateReverb::setPreDelay (float ms) noexcept
{
    if (std::isfinite (ms))
        preDelayMs = std::clamp (ms, 0.0f, 250.0f);
    dirty = true;
}

void PlateReverb::setDamping (float hz) noexcept
{
    if (std::isfinite (hz))
        dampingHz = std::clamp (hz, 1000.0f, 20000.0f);
    dirty = true;
}

void PlateReverb::setLowCut (float hz) noexcept
{
    if (std::isfinite (hz))
        lowCutHz = std::clamp (hz, 20.0f, 1000.0f);
    dirty = true;
}

int PlateReverb::getSegmentLength (int segment) const noexcept
{
    return segment >= 0 && segment < numSegments ? segments[(size_t) segment].length : 0;
}

void PlateReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0f) ? newSampleRate : 48000.0f;
    preDelayLine = { 0, preDelayLength, 0 };
    int start = preDelayLength;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto length = segmentSpan (dattorroLengths[i]);
        segments[i] = { start, length, 0 };
        start += length;
    }
    fastCoefficient = 1.0f - std::exp (-1.0f / (fastSeconds * sampleRate));
    slowCoefficient = 1.0f - std::exp (-1.0f / (slowSeconds * sampleRate));
    enableStep = 1.0f / (fadeSeconds * sampleRate);
    modIncrement = twoPi * modulationHz / sampleRate;
    dirty = true;
    reset();
}

void PlateReverb::reset() noexcept
{
    clear();
    computeTargets();
    smoothed = targets;
    enableGain = enabled ? 1.0f : 0.0f;
    primed = true;
}

void PlateReverb::computeTargets() noexcept
{
    dirty = false;
    targets.dryGain = std::min (1.0f, 2.0f * (1.0f - mix));
    targets.wetGain = wetScale * std::min (1.0f, 2.0f * mix);
    const auto scale = std::min ((0.25f + 1.25f * size) * sampleRate / referenceRate, maxScale);
    targets.sizeScale = scale;
    const auto halfTankSeconds = halfTankLength * scale / sampleRate;
    targets.tankGain = std::min (0.99f, std::pow (10.0f, -1.5f * halfTankSeconds / decaySeconds));
    targets.preDelaySamples = std::min (maxPreDelaySamples, preDelayMs * 0.001f * sampleRate);
    targets.dampingCoefficient = std::exp (-twoPi * std::min (dampingHz, 0.45f * sampleRate) / sampleRate);
    targets.lowCutCoefficient = std::exp (-twoPi * lowCutHz / sampleRate);
}

void PlateReverb::clear() noexcept
{
    if (! silent)
        memory.fill (0.0f);
    for (auto& s : segments)
        s.position = 0;
    preDelayLine.position = 0;
    lowCutIn = lowCutOut = 0.0f;
    leftDamp = rightDamp = 0.0f;
    leftTankOut = rightTankOut = 0.0f;
    modPhase = 0.0f;
    silent = true;
    quietSamples = 0;
}

void PlateReverb::noticeSilence (int count) noexcept
{
    quietSamples += count;
    if (quietSamples < silence::scanInterval)
        return;
    const bool statesQuiet = silence::isBelowFloor (&lowCutIn, 1) && silence::isBelowFloor (&lowCutOut, 1)
                             && silence::isBelowFloor (&leftDamp, 1) && silence::isBelowFloor (&rightDamp, 1)
                             && silence::isBelowFloor (&leftTankOut, 1) && silence::isBelowFloor (&rightTankOut, 1);
    if (! statesQuiet)
        return; // still ringing: look again after the next quiet block
    quietSamples = 0;
    if (! silence::isBelowFloor (memory.data(), memory.size()))
        return;
    memory.fill (0.0f);
    lowCutIn = lowCutOut = 0.0f;
    leftDamp = rightDamp = 0.0f;
    leftTankOut = rightTankOut = 0.0f;
    silent = true;
}

void PlateReverb::idle (int count) noexcept
{
    // A smoothed value can settle a few ulps short of its target, where its
    // step rounds to nothing: once a step moves nothing, none will. Each
    // value follows its own target alone, so each steps until it stops (or
    // the block ends), which leaves every one as stepping them all together
    // until none moves does.
    const auto settle = [count] (float& value, auto step) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const float before = value;
            step (value);
            if (std::memcmp (&before, &value, sizeof (float)) == 0)
                break;
        }
    };
    const auto fast = [this, &settle] (float& value, float target) noexcept
    { settle (value, [target, c = fastCoefficient] (float& v) noexcept { smoothFast (v, target, c); }); };
    const auto slewed = [this, &settle] (float& value, float target, float maxStep) noexcept
    { settle (value, [target, maxStep, c = slowCoefficient] (float& v) noexcept { smoothSlewed (v, target, c, maxStep); }); };
    fast (smoothed.dryGain, targets.dryGain);
    fast (smoothed.wetGain, targets.wetGain);
    fast (smoothed.tankGain, targets.tankGain);
    fast (smoothed.dampingCoefficient, targets.dampingCoefficient);
    fast (smoothed.lowCutCoefficient, targets.lowCutCoefficient);
    slewed (smoothed.sizeScale, targets.sizeScale, maxScaleStep);
    slewed (smoothed.preDelaySamples, targets.preDelaySamples, maxPreDelayStep);

    const auto target = enabled ? 1.0f : 0.0f;
    for (int i = 0; i < count && enableGain != target; ++i)
        enableGain = std::abs (target - enableGain) <= enableStep ? target
                                                                 : enableGain + (target > enableGain ? enableStep : -enableStep);
    // The modulation goes on a step a sample, whole octaves of steps at once.
    modPhase = advancePhase (modPhase, modIncrement, twoPi, count);
    // Every line is written once per sample.
    preDelayLine.position = (preDelayLine.position + count) % preDelayLine.length;
    for (auto& segment : segments)
        segment.position = (segment.position + count) % segment.length;
}

inline void PlateReverb::write (Segment& s, float value) noexcept
{
    memory[(size_t) (s.start + s.position)] = value;
    if (++s.position >= s.length)
        s.position = 0;
}

PlateReverb::Reading PlateReverb::locate (const Segment& s, float delaySamples) noexcept
{
    // Written so that a delay that is not a number reads at 0.
    const auto limit = (float) (s.length - 3);
    const auto x = delaySamples > 0.0f ? (delaySamples < limit ? delaySamples : limit) : 0.0f;
    const auto whole = (int) x;
    return { whole, x - (float) whole };
}

inline float PlateReverb::read (const Segment& s, Reading at) const noexcept
{
    auto a = s.position - at.whole - 1;
    if (a < 0)
        a += s.length;
    auto b = a - 1;
    if (b < 0)
        b += s.length;
    const auto va = memory[(size_t) (s.start + a)];
    const auto vb = memory[(size_t) (s.start + b)];
    return va + (vb - va) * at.fraction;
}

inline float PlateReverb::allPass (Segment& s, float input, Reading at, float g) noexcept
{
    const auto z = read (s, at);
    const auto w = flush (input + g * z);
    write (s, w);
    return z - g * w;
}

namespace
{
// The reads that follow only the size: each line's segment and delay at the
// reference rate (an all-pass reads one sample short), then the output taps.
struct SizedRead
{
    int segment;
    float length;
    float less;
};
constexpr std::array<SizedRead, 10> sizedLines { { { diffuser1, 142.0f, 1.0f }, { diffuser2, 107.0f, 1.0f },
                                                   { diffuser3, 379.0f, 1.0f }, { diffuser4, 277.0f, 1.0f },
                                                   { leftDelay1, 4453.0f, 0.0f }, { leftAp2, 1800.0f, 1.0f },
                                                   { leftDelay2, 3720.0f, 0.0f }, { rightDelay1, 4217.0f, 0.0f },
                                                   { rightAp2, 2656.0f, 1.0f }, { rightDelay2, 3163.0f, 0.0f } } };
static_assert (sizedLines.size() + leftTaps.size() + rightTaps.size() == 24);
} // namespace

#if defined(__SSE2__)
namespace
{
// The 24 sized reads as flat tables for four lanes at a time: delay at the
// reference rate, the sample an all-pass reads short (0 for the rest: x - 0
// is x, bit for bit) and locate's upper limit, length - 3 of its segment
// (the segments' lengths are the same at every rate).
struct SizedTables
{
    std::array<float, 24> length {}, less {}, limit {};
};
constexpr SizedTables sizedTables()
{
    SizedTables t;
    std::size_t k = 0;
    const auto add = [&t, &k] (int segment, float length, float less) {
        t.length[k] = length;
        t.less[k] = less;
        t.limit[k] = (float) (segmentSpan (dattorroLengths[(std::size_t) segment]) - 3);
        ++k;
    };
    for (const auto& line : sizedLines)
        add (line.segment, line.length, line.less);
    for (const auto& tap : leftTaps)
        add (tap.segment, tap.length, 0.0f);
    for (const auto& tap : rightTaps)
        add (tap.segment, tap.length, 0.0f);
    return t;
}
constexpr SizedTables sizedTable = sizedTables();
} // namespace
#endif

void PlateReverb::locateSizedReads (float s, int count) noexcept
{
#if defined(__SSE2__)
    // Four reads at a time, each lane locate's operations: the delay, its clamp
    // (a NaN gives 0), the whole samples truncated and the fraction left.
    static_assert (sizeof (Reading) == 2 * sizeof (float) && sizedReadCount % 4 == 0);
    const __m128 scale = _mm_set1_ps (s), zero = _mm_setzero_ps();
    auto* const out = reinterpret_cast<float*> (sizedReads.data());
    for (int k = 0; k < count; k += 4)
    {
        const __m128 delay = _mm_sub_ps (_mm_mul_ps (_mm_loadu_ps (sizedTable.length.data() + k), scale),
                                         _mm_loadu_ps (sizedTable.less.data() + k));
        const __m128 limit = _mm_loadu_ps (sizedTable.limit.data() + k);
        const __m128 below = _mm_cmplt_ps (delay, limit);
        const __m128 x = _mm_and_ps (_mm_cmpgt_ps (delay, zero),
                                     _mm_or_ps (_mm_and_ps (below, delay), _mm_andnot_ps (below, limit)));
        const __m128i whole = _mm_cvttps_epi32 (x);
        const __m128 wholeBits = _mm_castsi128_ps (whole);
        const __m128 fraction = _mm_sub_ps (x, _mm_cvtepi32_ps (whole));
        _mm_storeu_ps (out + 2 * k, _mm_unpacklo_ps (wholeBits, fraction));
        _mm_storeu_ps (out + 2 * k + 4, _mm_unpackhi_ps (wholeBits, fraction));
    }
#else
    size_t k = 0;
    for (const auto& line : sizedLines)
    {
        const auto& segment = segments[(size_t) line.segment];
        sizedReads[k++] = line.less != 0.0f ? locate (segment, line.length * s - line.less) : locate (segment, line.length * s);
    }
    if (count < sizedReadCount)
        return;
    for (const auto* taps : { &leftTaps, &rightTaps })
        for (const auto& tap : *taps)
            sizedReads[k++] = locate (segments[(size_t) tap.segment], tap.length * s);
#endif
}

namespace
{
// The smoothed values in the order of moving's bits.
enum SmoothedBit : std::uint8_t { dryBit = 1, wetBit = 2, tankBit = 4, dampingBit = 8, lowCutBit = 16, sizeBit = 32,
                                  preDelayBit = 64 };
bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

void PlateReverb::findMoving() noexcept
{
    // Each value follows its own target alone: one whose step leaves its bits
    // as they are (at its target, or a few ulps short where the step rounds
    // to nothing) stays so through the block, and only the others need
    // stepping.
    const auto fast = [c = fastCoefficient] (float v, float target, std::uint8_t b) noexcept {
        const auto before = v;
        smoothFast (v, target, c);
        return sameBits (before, v) ? 0 : b;
    };
    const auto slewed = [c = slowCoefficient] (float v, float target, float maxStep, std::uint8_t b) noexcept {
        return sameBits (slewedStep (v, target, c, maxStep), v) ? 0 : b;
    };
    moving = (std::uint8_t) (fast (smoothed.dryGain, targets.dryGain, dryBit) | fast (smoothed.wetGain, targets.wetGain, wetBit)
                             | fast (smoothed.tankGain, targets.tankGain, tankBit)
                             | fast (smoothed.dampingCoefficient, targets.dampingCoefficient, dampingBit)
                             | fast (smoothed.lowCutCoefficient, targets.lowCutCoefficient, lowCutBit)
                             | slewed (smoothed.sizeScale, targets.sizeScale, maxScaleStep, sizeBit)
                             | slewed (smoothed.preDelaySamples, targets.preDelaySamples, maxPreDelayStep, preDelayBit));
}

void PlateReverb::smooth() noexcept
{
    if (moving == 0)
        return;
    if ((moving & dryBit) != 0)
        smoothFast (smoothed.dryGain, targets.dryGain, fastCoefficient);
    if ((moving & wetBit) != 0)
        smoothFast (smoothed.wetGain, targets.wetGain, fastCoefficient);
    if ((moving & tankBit) != 0)
        smoothFast (smoothed.tankGain, targets.tankGain, fastCoefficient);
    if ((moving & dampingBit) != 0)
        smoothFast (smoothed.dampingCoefficient, targets.dampingCoefficient, fastCoefficient);
    if ((moving & lowCutBit) != 0)
        smoothFast (smoothed.lowCutCoefficient, targets.lowCutCoefficient, fastCoefficient);
    if ((moving & sizeBit) != 0)
        smoothSlewed (smoothed.sizeScale, targets.sizeScale, slowCoefficient, maxScaleStep);
    if ((moving & preDelayBit) != 0)
        smoothSlewed (smoothed.preDelaySamples, targets.preDelaySamples, slowCoefficient, maxPreDelayStep);
}

void PlateReverb::tankStep (float x, float& outLeft, float& outRight) noexcept
{
    if (! sizeFixed)
        locateSizedReads (smoothed.sizeScale, sizedReadCount);
    tankCore (x);
    const auto& at = sizedReads;
    size_t k = sizedLines.size();
    outLeft = 0.0f;
    for (const auto& tap : leftTaps)
        outLeft += tap.sign * read (segments[(size_t) tap.segment], at[k++]);
    outRight = 0.0f;
    for (const auto& tap : rightTaps)
        outRight += tap.sign * read (segments[(size_t) tap.segment], at[k++]);
}

void PlateReverb::tankCore (float x) noexcept
{
    const auto s = smoothed.sizeScale;
    const auto g = smoothed.tankGain;
    const auto p = smoothed.dampingCoefficient;
    const auto& at = sizedReads;

    lowCutOut = flush (smoothed.lowCutCoefficient * (lowCutOut + x - lowCutIn));
    lowCutIn = x;

    write (preDelayLine, lowCutOut);
    auto v = read (preDelayLine, smoothed.preDelaySamples);

    v = allPass (segments[diffuser1], v, at[0], 0.75f);
    v = allPass (segments[diffuser2], v, at[1], 0.75f);
    v = allPass (segments[diffuser3], v, at[2], 0.625f);
    v = allPass (segments[diffuser4], v, at[3], 0.625f);

    modPhase += modIncrement;
    if (modPhase >= twoPi)
        modPhase -= twoPi;
    const auto excursion = 16.0f * s;
    const auto diffusion2 = std::clamp (g + 0.15f, 0.25f, 0.5f);

    auto u = v + rightTankOut;
    u = allPass (segments[leftModAp], u, locate (segments[leftModAp], 672.0f * s + excursion * (1.0f + std::sin (modPhase)) - 1.0f), -0.7f);
    write (segments[leftDelay1], u);
    leftDamp = flush ((1.0f - p) * read (segments[leftDelay1], at[4]) + p * leftDamp);
    u = allPass (segments[leftAp2], leftDamp * g, at[5], diffusion2);
    write (segments[leftDelay2], u);
    const auto newLeft = flush (read (segments[leftDelay2], at[6]) * g);

    u = v + leftTankOut;
    u = allPass (segments[rightModAp], u, locate (segments[rightModAp], 908.0f * s + excursion * (1.0f + std::cos (modPhase)) - 1.0f), -0.7f);
    write (segments[rightDelay1], u);
    rightDamp = flush ((1.0f - p) * read (segments[rightDelay1], at[7]) + p * rightDamp);
    u = allPass (segments[rightAp2], rightDamp * g, at[8], diffusion2);
    write (segments[rightDelay2], u);
    const auto newRight = flush (read (segments[rightDelay2], at[9]) * g);

    leftTankOut = newLeft;
    rightTankOut = newRight;
}

bool PlateReverb::tapsCanWait (int count) const noexcept
{
    // A tap's two slots are written again only a segment length after the
    // sample that reads them: more than a chunk later for every tap at every
    // size, which this looks at all the same.
    size_t k = sizedLines.size();
    for (const auto* taps : { &leftTaps, &rightTaps })
        for (const auto& tap : *taps)
            if (segments[(size_t) tap.segment].length - sizedReads[k++].whole - 2 < count)
                return false;
    return true;
}

void PlateReverb::readTaps (const std::array<int32_t, numSegments>& positions, int count, float* outLeft,
                            float* outRight) const noexcept
{
    // The output taps of count samples, after their tank steps: sample j read
    // each tap at the position its segment had after j's write, the chunk's
    // first position plus j + 1, the same two slots as read() then.
    size_t k = sizedLines.size();
    for (int side = 0; side < 2; ++side)
    {
        float* const out = side == 0 ? outLeft : outRight;
        std::fill_n (out, count, 0.0f);
        for (const auto& tap : side == 0 ? leftTaps : rightTaps)
        {
            const auto& seg = segments[(size_t) tap.segment];
            const auto at = sizedReads[k++];
            const float* const m = memory.data() + seg.start;
            // Slot a of sample j: the first position + j + 1 - whole - 1, once wrapped.
            int32_t a = positions[(size_t) tap.segment] - at.whole;
            if (a < 0)
                a += seg.length;
            int j = 0;
            while (j < count)
            {
                // A run in which neither slot wraps: a from 1 to length - 1.
                const int run = a >= 1 ? std::min (count - j, seg.length - a) : 0;
#if defined(__SSE2__)
                const __m128 f = _mm_set1_ps (at.fraction), sign = _mm_set1_ps (tap.sign);
                int r = 0;
                for (; r + 4 <= run; r += 4)
                {
                    const __m128 va = _mm_loadu_ps (m + a + r), vb = _mm_loadu_ps (m + a + r - 1);
                    const __m128 value = _mm_add_ps (va, _mm_mul_ps (_mm_sub_ps (vb, va), f));
                    _mm_storeu_ps (out + j + r, _mm_add_ps (_mm_loadu_ps (out + j + r), _mm_mul_ps (sign, value)));
                }
#else
                int r = 0;
#endif
                for (; r < run; ++r)
                {
                    const float va = m[a + r], vb = m[a + r - 1];
                    out[j + r] += tap.sign * (va + (vb - va) * at.fraction);
                }
                j += run;
                a += run;
                if (j < count && run == 0)
                {
                    // a is 0: slot b wraps to the segment's end.
                    const float va = m[a], vb = m[seg.length - 1];
                    out[j] += tap.sign * (va + (vb - va) * at.fraction);
                    ++j;
                    ++a;
                }
                if (a >= seg.length)
                    a -= seg.length;
            }
        }
    }
}

namespace
{
// A tap reads whole samples back, at most its length at the largest scale:
// its two slots are written again a chunk or more after its read at every
// size, so the taps of a chunk gliding in size can wait for its tank steps.
constexpr bool tapsWaitAtEverySize (int chunk)
{
    for (const auto* taps : { &leftTaps, &rightTaps })
        for (const auto& tap : *taps)
            if (segmentSpan (dattorroLengths[(std::size_t) tap.segment]) - ((int) ((double) tap.length * 4.838547) + 1) - 2
                < chunk)
                return false;
    return true;
}
} // namespace

void PlateReverb::readGlidingTaps (const std::array<int32_t, numSegments>& positions, const float* scales, int count,
                                   float* outLeft, float* outRight) const noexcept
{
    // The output taps of count samples after their tank steps, sample j's at
    // its own size scale scales[j], located as locate() does and read from
    // the slots read() took then: the chunk's first position + j + 1 - whole
    // - 1 and the one before, once wrapped.
    static_assert (tapsWaitAtEverySize (tapChunk));
    for (int side = 0; side < 2; ++side)
    {
        float* const out = side == 0 ? outLeft : outRight;
        std::fill_n (out, count, 0.0f);
        for (const auto& tap : side == 0 ? leftTaps : rightTaps)
        {
            const auto& seg = segments[(size_t) tap.segment];
            const float* const m = memory.data() + seg.start;
            const int32_t first = positions[(size_t) tap.segment], length = seg.length;
            int j = 0;
#if defined(__SSE2__)
            const __m128 tapLength = _mm_set1_ps (tap.length), sign = _mm_set1_ps (tap.sign), zero = _mm_setzero_ps();
            const __m128 limit = _mm_set1_ps ((float) (length - 3));
            const __m128i lengths = _mm_set1_epi32 (length), last = _mm_set1_epi32 (length - 1), one = _mm_set1_epi32 (1);
            const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3);
            alignas (16) int32_t as[4], bs[4];
            for (; j + 4 <= count; j += 4)
            {
                const __m128 delay = _mm_mul_ps (tapLength, _mm_loadu_ps (scales + j));
                const __m128 below = _mm_cmplt_ps (delay, limit);
                const __m128 x = _mm_and_ps (_mm_cmpgt_ps (delay, zero),
                                             _mm_or_ps (_mm_and_ps (below, delay), _mm_andnot_ps (below, limit)));
                const __m128i whole = _mm_cvttps_epi32 (x);
                const __m128 fraction = _mm_sub_ps (x, _mm_cvtepi32_ps (whole));
                // The whole samples change seldom as the size glides: four
                // samples with the same whole and no wrap read two runs of
                // consecutive slots.
                int32_t a0 = first + j - _mm_cvtsi128_si32 (whole);
                if (a0 < 0)
                    a0 += length;
                if (a0 >= length)
                    a0 -= length;
                if (a0 >= 1 && a0 + 3 < length
                    && _mm_movemask_epi8 (_mm_cmpeq_epi32 (whole, _mm_shuffle_epi32 (whole, 0))) == 0xffff)
                {
                    const __m128 va = _mm_loadu_ps (m + a0), vb = _mm_loadu_ps (m + a0 - 1);
                    const __m128 value = _mm_add_ps (va, _mm_mul_ps (_mm_sub_ps (vb, va), fraction));
                    _mm_storeu_ps (out + j, _mm_add_ps (_mm_loadu_ps (out + j), _mm_mul_ps (sign, value)));
                    continue;
                }
                __m128i a = _mm_sub_epi32 (_mm_add_epi32 (_mm_set1_epi32 (first + j), lanes), whole);
                a = _mm_add_epi32 (a, _mm_and_si128 (_mm_cmplt_epi32 (a, _mm_setzero_si128()), lengths));
                a = _mm_sub_epi32 (a, _mm_and_si128 (_mm_cmpgt_epi32 (a, last), lengths));
                __m128i b = _mm_sub_epi32 (a, one);
                b = _mm_add_epi32 (b, _mm_and_si128 (_mm_cmplt_epi32 (b, _mm_setzero_si128()), lengths));
                _mm_store_si128 (reinterpret_cast<__m128i*> (as), a);
                _mm_store_si128 (reinterpret_cast<__m128i*> (bs), b);
                const __m128 va = _mm_setr_ps (m[as[0]], m[as[1]], m[as[2]], m[as[3]]);
                const __m128 vb = _mm_setr_ps (m[bs[0]], m[bs[1]], m[bs[2]], m[bs[3]]);
                const __m128 value = _mm_add_ps (va, _mm_mul_ps (_mm_sub_ps (vb, va), fraction));
                _mm_storeu_ps (out + j, _mm_add_ps (_mm_loadu_ps (out + j), _mm_mul_ps (sign, value)));
            }
#endif
            for (; j < count; ++j)
            {
                const auto at = locate (seg, tap.length * scales[j]);
                int32_t a = first + j - at.whole;
                if (a < 0)
                    a += length;
                if (a >= length)
                    a -= length;
                const int32_t b = a > 0 ? a - 1 : length - 1;
                const float va = m[a], vb = m[b];
                out[j] += tap.sign * (va + (vb - va) * at.fraction);
            }
        }
    }
}

//==============================================================================
// The tank stage by stage. Stepped one sample at a time, each sample goes
// through the low cut and the pre-delay, the four diffusers, then each tank
// half. Run instead one stage over all the chunk's samples before the next,
// every sample still sees the same memory: an all-pass stage reads its own
// segment three or more samples back, so four samples at a time read only
// what samples before them wrote (or the chunk before); the damping's and the
// tank outputs' delays (which read after their sample's write) reach further
// back than the chunk is long, so read before the chunk's writes they find
// what those writes leave untouched. Each half's input takes the other's
// output of the sample before, which the output delay's reach gives ahead.

struct PlateReverb::Chunk
{
    std::array<float, tapChunk> input, scale, tankGain, damping, lowCut, preDelay, diffusion2;
};

namespace
{
// The smallest whole samples back of an all-pass's read, four samples at a time.
constexpr int32_t allPassReach = 3;

#if defined(__SSE2__)
struct Located
{
    __m128i whole;
    __m128 fraction;
};

/** locate()'s operations in each lane. */
inline Located locateFour (__m128 delay, __m128 limit) noexcept
{
    const __m128 below = _mm_cmplt_ps (delay, limit);
    const __m128 x = _mm_and_ps (_mm_cmpgt_ps (delay, _mm_setzero_ps()),
                                 _mm_or_ps (_mm_and_ps (below, delay), _mm_andnot_ps (below, limit)));
    const __m128i whole = _mm_cvttps_epi32 (x);
    return { whole, _mm_sub_ps (x, _mm_cvtepi32_ps (whole)) };
}

/** read() at the positions at, at + 1, at + 2, at + 3 of a segment (at up to
    its length): lane i's slots at + i - whole - 1 and the one before, wrapped. */
inline __m128 readFour (const float* m, int32_t length, int32_t at, Located l) noexcept
{
    int32_t a0 = at - _mm_cvtsi128_si32 (l.whole) - 1;
    if (a0 < 0)
        a0 += length;
    if (a0 >= length)
        a0 -= length;
    __m128 va, vb;
    if (a0 >= 1 && a0 + 3 < length && _mm_movemask_epi8 (_mm_cmpeq_epi32 (l.whole, _mm_shuffle_epi32 (l.whole, 0))) == 0xffff)
    {
        // One whole for all four and no wrap: two runs of consecutive slots.
        va = _mm_loadu_ps (m + a0);
        vb = _mm_loadu_ps (m + a0 - 1);
    }
    else
    {
        const __m128i lengths = _mm_set1_epi32 (length), zero = _mm_setzero_si128();
        __m128i a = _mm_sub_epi32 (_mm_add_epi32 (_mm_set1_epi32 (at - 1), _mm_setr_epi32 (0, 1, 2, 3)), l.whole);
        a = _mm_add_epi32 (a, _mm_and_si128 (_mm_cmplt_epi32 (a, zero), lengths));
        a = _mm_sub_epi32 (a, _mm_and_si128 (_mm_cmpgt_epi32 (a, _mm_set1_epi32 (length - 1)), lengths));
        __m128i b = _mm_sub_epi32 (a, _mm_set1_epi32 (1));
        b = _mm_add_epi32 (b, _mm_and_si128 (_mm_cmplt_epi32 (b, zero), lengths));
        alignas (16) int32_t as[4], bs[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (as), a);
        _mm_store_si128 (reinterpret_cast<__m128i*> (bs), b);
        va = _mm_setr_ps (m[as[0]], m[as[1]], m[as[2]], m[as[3]]);
        vb = _mm_setr_ps (m[bs[0]], m[bs[1]], m[bs[2]], m[bs[3]]);
    }
    return _mm_add_ps (va, _mm_mul_ps (_mm_sub_ps (vb, va), l.fraction));
}

/** flush() in each lane: below the floor (a NaN is not) becomes +0. */
inline __m128 flushFour (__m128 v) noexcept
{
    const __m128 magnitude = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    return _mm_andnot_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (denormalFloor)), v);
}
#endif
} // namespace

bool PlateReverb::stagesFit (float smallestScale, int count) const noexcept
{
    // The reads' delays grow with the scale, the modulated ones' by at least
    // their lines' part: at the chunk's smallest scale, every all-pass reads
    // allPassReach or more samples back and the damping's and outputs' delays
    // a chunk or more. A scale that is not a number fits nothing.
    if (! (smallestScale > 0.0f))
        return false;
    for (std::size_t k = 0; k < sizedLines.size(); ++k)
    {
        const auto& line = sizedLines[k];
        const auto whole = locate (segments[(size_t) line.segment], line.length * smallestScale - line.less).whole;
        if (whole < (line.less != 0.0f ? allPassReach : count))
            return false;
    }
    return locate (segments[leftModAp], 672.0f * smallestScale - 1.0f).whole >= allPassReach
           && locate (segments[rightModAp], 908.0f * smallestScale - 1.0f).whole >= allPassReach;
}

void PlateReverb::allPassStage (Segment& s, const float* in, const float* delays, const float* g, bool gPerSample, int count,
                                float* out) noexcept
{
    float* const m = memory.data() + s.start;
    int j = 0;
#if defined(__SSE2__)
    const __m128 limit = _mm_set1_ps ((float) (s.length - 3));
    for (; j + 4 <= count; j += 4)
    {
        const __m128 coefficient = gPerSample ? _mm_loadu_ps (g + j) : _mm_set1_ps (*g);
        const __m128 z = readFour (m, s.length, s.position, locateFour (_mm_loadu_ps (delays + j), limit));
        const __m128 w = flushFour (_mm_add_ps (_mm_loadu_ps (in + j), _mm_mul_ps (coefficient, z)));
        if (s.position + 3 < s.length)
        {
            _mm_storeu_ps (m + s.position, w);
            s.position += 4;
            if (s.position >= s.length)
                s.position = 0;
        }
        else
        {
            alignas (16) float ws[4];
            _mm_store_ps (ws, w);
            for (const float v : ws)
                write (s, v);
        }
        _mm_storeu_ps (out + j, _mm_sub_ps (z, _mm_mul_ps (coefficient, w)));
    }
#endif
    for (; j < count; ++j)
        out[j] = allPass (s, in[j], locate (s, delays[j]), gPerSample ? g[j] : *g);
}

void PlateReverb::readStage (const Segment& s, const float* delays, int count, float* out) const noexcept
{
    const float* const m = memory.data() + s.start;
    // Sample j's read follows its write: at the position + j + 1.
    int32_t at = s.position + 1;
    int j = 0;
#if defined(__SSE2__)
    const __m128 limit = _mm_set1_ps ((float) (s.length - 3));
    for (; j + 4 <= count; j += 4)
    {
        _mm_storeu_ps (out + j, readFour (m, s.length, at, locateFour (_mm_loadu_ps (delays + j), limit)));
        at += 4;
        if (at > s.length)
            at -= s.length;
    }
#endif
    for (; j < count; ++j)
    {
        out[j] = read (Segment { s.start, s.length, at == s.length ? 0 : at }, locate (s, delays[j]));
        if (++at > s.length)
            at -= s.length;
    }
}

void PlateReverb::writeStage (Segment& s, const float* values, int count) noexcept
{
    float* const m = memory.data() + s.start;
    for (int j = 0; j < count;)
    {
        const int run = std::min (count - j, s.length - s.position);
        std::copy_n (values + j, run, m + s.position);
        j += run;
        s.position += run;
        if (s.position >= s.length)
            s.position = 0;
    }
}

void PlateReverb::runStages (const Chunk& c, int count) noexcept
{
    std::array<float, tapChunk> v, delays, leftOut, rightOut, inLeft, inRight, u, r;
    const auto fill = [&delays, &c, count] (float length, float less) noexcept {
        for (int j = 0; j < count; ++j)
            delays[(size_t) j] = length * c.scale[(size_t) j] - less;
    };

    // Low cut and pre-delay, sample by sample.
    for (int j = 0; j < count; ++j)
    {
        const auto x = c.input[(size_t) j];
        lowCutOut = flush (c.lowCut[(size_t) j] * (lowCutOut + x - lowCutIn));
        lowCutIn = x;
        write (preDelayLine, lowCutOut);
        v[(size_t) j] = read (preDelayLine, c.preDelay[(size_t) j]);
    }
    // The diffusers.
    static constexpr std::array<float, 4> diffusion { 0.75f, 0.75f, 0.625f, 0.625f };
    for (int d = 0; d < 4; ++d)
    {
        fill (sizedLines[(size_t) d].length, 1.0f);
        allPassStage (segments[(size_t) (diffuser1 + d)], v.data(), delays.data(), &diffusion[(size_t) d], false, count, v.data());
    }

    // Each half's outputs, then its input: the other half's output of the sample before.
    const auto tankOut = [&] (int segment, float length, float* out) noexcept {
        fill (length, 0.0f);
        readStage (segments[(size_t) segment], delays.data(), count, out);
        for (int j = 0; j < count; ++j)
            out[j] = flush (out[j] * c.tankGain[(size_t) j]);
    };
    tankOut (leftDelay2, 3720.0f, leftOut.data());
    tankOut (rightDelay2, 3163.0f, rightOut.data());
    for (int j = 0; j < count; ++j)
    {
        inLeft[(size_t) j] = v[(size_t) j] + (j == 0 ? rightTankOut : rightOut[(size_t) j - 1]);
        inRight[(size_t) j] = v[(size_t) j] + (j == 0 ? leftTankOut : leftOut[(size_t) j - 1]);
    }

    // The modulation, a step a sample; sine and cosine each in a loop of its own.
    std::array<float, tapChunk> sine, cosine;
    for (int j = 0; j < count; ++j)
    {
        modPhase += modIncrement;
        if (modPhase >= twoPi)
            modPhase -= twoPi;
        cosine[(size_t) j] = modPhase;
    }
    for (int j = 0; j < count; ++j)
        sine[(size_t) j] = std::sin (cosine[(size_t) j]);
    for (int j = 0; j < count; ++j)
        cosine[(size_t) j] = std::cos (cosine[(size_t) j]);

    const auto half = [&] (const float* in, const float* wave, float modLength, int first, float delay1, float ap2,
                           float& damp) noexcept {
        static constexpr float modCoefficient = -0.7f;
        for (int j = 0; j < count; ++j)
        {
            const auto s = c.scale[(size_t) j];
            const auto excursion = 16.0f * s;
            delays[(size_t) j] = modLength * s + excursion * (1.0f + wave[j]) - 1.0f;
        }
        allPassStage (segments[(size_t) first], in, delays.data(), &modCoefficient, false, count, u.data());
        fill (delay1, 0.0f);
        readStage (segments[(size_t) first + 1], delays.data(), count, r.data());
        writeStage (segments[(size_t) first + 1], u.data(), count);
        for (int j = 0; j < count; ++j)
        {
            const auto p = c.damping[(size_t) j];
            damp = flush ((1.0f - p) * r[(size_t) j] + p * damp);
            r[(size_t) j] = damp * c.tankGain[(size_t) j];
        }
        fill (ap2, 1.0f);
        allPassStage (segments[(size_t) first + 2], r.data(), delays.data(), c.diffusion2.data(), true, count, u.data());
        writeStage (segments[(size_t) first + 3], u.data(), count);
    };
    half (inLeft.data(), sine.data(), 672.0f, leftModAp, 4453.0f, 1800.0f, leftDamp);
    half (inRight.data(), cosine.data(), 908.0f, rightModAp, 4217.0f, 2656.0f, rightDamp);

    leftTankOut = leftOut[(size_t) count - 1];
    rightTankOut = rightOut[(size_t) count - 1];
}

void PlateReverb::beginBlock() noexcept
{
    if (dirty)
        computeTargets();
    if (! primed)
    {
        smoothed = targets;
        primed = true;
    }
}

void PlateReverb::processSilence (int count) noexcept
{
    if (! silent || count <= 0 || (! enabled && enableGain <= 0.0f))
        return;
    beginBlock();
    idle (count);
    if (! enabled && enableGain <= 0.0f)
        clear();
}

void PlateReverb::process (float* left, float* right, int count) noexcept
{
    if (left == nullptr || (! enabled && enableGain <= 0.0f))
        return;

    const bool quietInput = silence::isZero (left, right, count);
    if (silent && quietInput)
    {
        processSilence (count); // zeros in, zeros out
        return;
    }
    beginBlock();
    findMoving();
    silent = false;

    // A size scale whose next step leaves it where it is (at its target, or
    // so close that the step rounds to nothing) stays there through the
    // block, and so do the reads that follow it.
    sizeFixed = slewedStep (smoothed.sizeScale, targets.sizeScale, slowCoefficient, maxScaleStep) == smoothed.sizeScale;
    if (sizeFixed)
        locateSizedReads (smoothed.sizeScale, sizedReadCount);

    const auto output = [left, right] (int i, float inL, float inR, float tankL, float tankR, float dryG, float wetG) noexcept
    {
        if (right != nullptr)
        {
            left[i] = inL * dryG + tankL * wetG;
            right[i] = inR * dryG + tankR * wetG;
        }
        else
        {
            left[i] = inL * dryG + 0.5f * (tankL + tankR) * wetG;
        }
    };
    const auto stepGains = [this] () noexcept
    {
        smooth();
        const auto target = enabled ? 1.0f : 0.0f;
        enableGain = std::abs (target - enableGain) <= enableStep ? target
                                                                 : enableGain + (target > enableGain ? enableStep : -enableStep);
    };

    if (! sizeFixed || tapsCanWait (tapChunk))
    {
        // The smoothing and the tank of a chunk first (its stages one after
        // another where they fit, else sample by sample), then its output
        // taps together: no step reads what a tap gives, so each sample is
        // the same sum. While the size glides each sample's taps follow its
        // own size scale.
        std::array<float, tapChunk> dryGains, wetGains, tankLeft, tankRight;
        Chunk chunk;
        for (int done = 0; done < count; done += tapChunk)
        {
            const int n = std::min (tapChunk, count - done);
            float smallestScale = smoothed.sizeScale;
            for (int j = 0; j < n; ++j)
            {
                stepGains();
                const auto inL = left[done + j];
                const auto inR = right != nullptr ? right[done + j] : inL;
                const auto at = (size_t) j;
                chunk.input[at] = 0.5f * (inL + inR) * enableGain;
                chunk.scale[at] = smoothed.sizeScale;
                chunk.tankGain[at] = smoothed.tankGain;
                chunk.damping[at] = smoothed.dampingCoefficient;
                chunk.lowCut[at] = smoothed.lowCutCoefficient;
                chunk.preDelay[at] = smoothed.preDelaySamples;
                chunk.diffusion2[at] = std::clamp (smoothed.tankGain + 0.15f, 0.25f, 0.5f);
                smallestScale = std::min (smallestScale, smoothed.sizeScale);
                dryGains[at] = 1.0f + (smoothed.dryGain - 1.0f) * enableGain;
                wetGains[at] = smoothed.wetGain * enableGain;
            }
            tankChunk (chunk, n, stagesFit (smallestScale, n), tankLeft.data(), tankRight.data());
            for (int j = 0; j < n; ++j)
            {
                const auto inL = left[done + j];
                const auto inR = right != nullptr ? right[done + j] : inL;
                output (done + j, inL, inR, tankLeft[(size_t) j], tankRight[(size_t) j], dryGains[(size_t) j], wetGains[(size_t) j]);
            }
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            stepGains();
            const auto inL = left[i];
            const auto inR = right != nullptr ? right[i] : inL;
            float tankL, tankR;
            tankStep (0.5f * (inL + inR) * enableGain, tankL, tankR);
            const auto dryG = 1.0f + (smoothed.dryGain - 1.0f) * enableGain;
            const auto wetG = smoothed.wetGain * enableGain;
            output (i, inL, inR, tankL, tankR, dryG, wetG);
        }
    }

    sizeFixed = false;

    if (! std::isfinite (leftTankOut + rightTankOut + leftDamp + rightDamp + lowCutOut))
        clear();
    if (! enabled && enableGain <= 0.0f)
        clear();
    if (! silent)
    {
        if (quietInput)
            noticeSilence (count);
        else
            quietSamples = 0;
    }
}

void PlateReverb::tankChunk (const Chunk& c, int count, bool staged, float* outLeft, float* outRight) noexcept
{
    std::array<int32_t, numSegments> positions;
    for (std::size_t seg = 0; seg < segments.size(); ++seg)
        positions[seg] = segments[seg].position;
    if (staged)
    {
        runStages (c, count);
    }
    else
    {
        // Sample by sample, each with the values it was stepped to; the last
        // are where the smoothing stands.
        for (int j = 0; j < count; ++j)
        {
            const auto at = (size_t) j;
            smoothed.sizeScale = c.scale[at];
            smoothed.tankGain = c.tankGain[at];
            smoothed.dampingCoefficient = c.damping[at];
            smoothed.lowCutCoefficient = c.lowCut[at];
            smoothed.preDelaySamples = c.preDelay[at];
            if (! sizeFixed)
                locateSizedReads (smoothed.sizeScale, lineReadCount);
            tankCore (c.input[at]);
        }
    }
    if (sizeFixed)
        readTaps (positions, count, outLeft, outRight);
    else
        readGlidingTaps (positions, c.scale.data(), count, outLeft, outRight);
}

void PlateReverb::renderImpulse (float* left, float* right, int count) noexcept
{
    if (left == nullptr || right == nullptr || count <= 0)
        return;
    const auto wasEnabled = enabled;
    enabled = true;
    reset();
    silent = false;
    // Nothing smooths here: the values and the sized reads hold throughout,
    // so the tank and the taps go a chunk at a time as process() takes them.
    sizeFixed = true;
    locateSizedReads (smoothed.sizeScale, sizedReadCount);
    Chunk chunk;
    chunk.input.fill (0.0f);
    chunk.scale.fill (smoothed.sizeScale);
    chunk.tankGain.fill (smoothed.tankGain);
    chunk.damping.fill (smoothed.dampingCoefficient);
    chunk.lowCut.fill (smoothed.lowCutCoefficient);
    chunk.preDelay.fill (smoothed.preDelaySamples);
    chunk.diffusion2.fill (std::clamp (smoothed.tankGain + 0.15f, 0.25f, 0.5f));
    const bool tapsWait = tapsCanWait (tapChunk), staged = stagesFit (smoothed.sizeScale, tapChunk);
    std::array<float, tapChunk> tankLeft, tankRight;
    for (int done = 0; done < count; done += tapChunk)
    {
        const int n = std::min (tapChunk, count - done);
        chunk.input[0] = done == 0 ? 1.0f : 0.0f;
        if (tapsWait)
            tankChunk (chunk, n, staged, tankLeft.data(), tankRight.data());
        else
            for (int j = 0; j < n; ++j)
                tankStep (chunk.input[(size_t) j], tankLeft[(size_t) j], tankRight[(size_t) j]);
        for (int j = 0; j < n; ++j)
        {
            left[done + j] = wetScale * tankLeft[(size_t) j];
            right[done + j] = wetScale * tankRight[(size_t) j];
        }
    }
    sizeFixed = false;
    enabled = wasEnabled;
    reset();
}

} // namespace zem::dsp
