// The master-bus processor's sample loop. It runs in passes of up to 256
// samples: the crossovers over the pass, then the band and glue compressors
// over it, each sample by sample but for their gains, which are taken over the
// whole pass two at a time as the one-sample form computes them; then the
// oversampled saturation over the whole pass (while its drive and amount have
// settled, its filters run across four samples at once and its curve two at a
// time, each output summed in the order of the one-sample form, so every
// value comes out to the bit as that form gives it); then auto gain, output,
// ceiling and metering sample by sample. No section feeds an earlier one, so
// the passes compute what one pass per sample computes.
#include "dsp/MasterBusProcessor.h"

#include "dsp/BiquadLanes.h"
#include "dsp/MasterBusPassStages.h"
#include "dsp/CpuFeatures.h"
#include "dsp/MasterBusCrossovers.h"
#include "dsp/FastMathBlock.h"
#include "dsp/MasterBusLevels.h"
#include "dsp/MasterBusSaturation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zem::dsp
{

namespace
{
    using masterbus::clampSetting;
    using masterbus::LinkedCrossovers;
    using masterbus::PassSmoother;
    using masterbus::runLinkedCrossovers;
    using masterbus::larger;

    /** y[k] := first[k] + sum over j of taps[j] x[k - j] for j = 0..15, x read at
        x[k] for j = 0, each sum taken in order of j as the oversampler does. */
#if defined(__SSE2__)
    /** halfBandSums eight outputs at a time (AVX2); returns where it stopped. */
    __attribute__ ((target ("avx2"))) int halfBandEights (const float* x, float* y, const float* first, float firstScale,
                                                          const std::array<float, 16>& taps, int count) noexcept
    {
        int k = 0;
        for (; k + 8 <= count; k += 8)
        {
            __m256 acc = first != nullptr ? _mm256_mul_ps (_mm256_set1_ps (firstScale), _mm256_loadu_ps (first + k)) : _mm256_setzero_ps();
#pragma GCC unroll 16
            for (std::size_t j = 0; j < 16; ++j)
                acc = _mm256_add_ps (acc, _mm256_mul_ps (_mm256_set1_ps (taps[j]), _mm256_loadu_ps (x + k - static_cast<int> (j))));
            _mm256_storeu_ps (y + k, acc);
        }
        return k;
    }
#endif

    void halfBandSums (const float* x, float* y, const float* first, float firstScale, const std::array<float, 16>& taps,
                       int count) noexcept
    {
        int k = 0;
#if defined(__SSE2__)
        if (cpu::hasAvx2())
            k = halfBandEights (x, y, first, firstScale, taps, count);
        for (; k + 4 <= count; k += 4)
        {
            __m128 acc = first != nullptr ? _mm_mul_ps (_mm_set1_ps (firstScale), _mm_loadu_ps (first + k)) : _mm_setzero_ps();
#pragma GCC unroll 16
            for (std::size_t j = 0; j < 16; ++j)
                acc = _mm_add_ps (acc, _mm_mul_ps (_mm_set1_ps (taps[j]), _mm_loadu_ps (x + k - static_cast<int> (j))));
            _mm_storeu_ps (y + k, acc);
        }
#endif
        for (; k < count; ++k)
        {
            float acc = first != nullptr ? firstScale * first[k] : 0.0f;
            for (std::size_t j = 0; j < 16; ++j)
                acc += taps[j] * x[k - static_cast<int> (j)];
            y[k] = acc;
        }
    }
} // namespace

template <bool linked>
void MasterBusProcessor::processSamples (float* left, float* right, int count, const BlockConstants& block) noexcept
{
    for (int done = 0; done < count; done += passLength)
    {
        const int n = std::min (passLength, count - done);
        runToGlue<linked> (left + done, right != nullptr ? right + done : nullptr, n, block);
        saturatePass<linked> (n, block.model);
        finishSamples<linked> (left + done, right != nullptr ? right + done : nullptr, n);
    }
}

template void MasterBusProcessor::processSamples<true> (float*, float*, int, const BlockConstants&) noexcept;
template void MasterBusProcessor::processSamples<false> (float*, float*, int, const BlockConstants&) noexcept;

//==============================================================================
template <bool linked>
void MasterBusProcessor::runToGlue (const float* left, const float* right, int count, const BlockConstants& block) noexcept
{
    const bool stereo = right != nullptr;
    PassSmoother bassMono (bassMonoSwitch), multiband (multibandSwitch), wetGlue (glueWet), dryGlue (glueDry);
    PassSmoother bandGain[] { PassSmoother (bandGains[0]), PassSmoother (bandGains[1]), PassSmoother (bandGains[2]) };

    // The crossover sections side by side, in the order the signal meets them:
    // lanes low-pass and high-pass (left, then right), the high split's all-pass
    // beside its sections when mono.
    constexpr std::size_t R = linked ? 0 : 1;
    auto lanes = [] (Biquad* a, Biquad* b, Biquad* c, Biquad* d) { return BiquadLanes ({ a, b, c, d }); };
    auto* const none = static_cast<Biquad*> (nullptr);
    auto bass1 = lanes (&bassLp1[0], &bassHp1[0], linked ? none : &bassLp1[R], linked ? none : &bassHp1[R]);
    auto bass2 = lanes (&bassLp2[0], &bassHp2[0], linked ? none : &bassLp2[R], linked ? none : &bassHp2[R]);
    auto split1 = lanes (&lowLp1[0], &lowHp1[0], linked ? none : &lowLp1[R], linked ? none : &lowHp1[R]);
    auto split2 = lanes (&lowLp2[0], &lowHp2[0], linked ? none : &lowLp2[R], linked ? none : &lowHp2[R]);
    auto high1 = linked ? lanes (&highAllPass[0], &highLp1[0], &highHp1[0], none)
                        : lanes (&highLp1[0], &highHp1[0], &highLp1[R], &highHp1[R]);
    auto high2 = lanes (&highLp2[0], &highHp2[0], linked ? none : &highLp2[R], linked ? none : &highHp2[R]);
    auto allPass = lanes (linked ? none : &highAllPass[0], linked ? none : &highAllPass[R], none, none);

    // The crossovers without their non-finite recovery first, then once more
    // with it from the same start should any state have gone non-finite.
    const auto crossovers = [&] (auto checked) noexcept
    {
        constexpr bool recover = decltype (checked)::value;
        const auto run = [] (BiquadLanes& sections, const Lanes& in) noexcept
        { return recover ? sections.process (in) : sections.processUnchecked (in); };
        for (int n = 0; n < count; ++n)
        {
            float l = left[n];
            float r = stereo ? right[n] : l;

            inputMeanSquare = inputMeanSquare * levelPole + (1.0f - levelPole) * 0.5f * (l * l + r * r);
            passInputMeanSquare[(size_t) n] = inputMeanSquare;

            // Bass mono: the sections run whether it is on or off, so switching glides.
            {
                const float m = bassMono.next();
                const auto bass = run (bass2, run (bass1, { { l, l, r, r } }));
                float lowL = bass.v[0];
                float lowR = linked ? lowL : bass.v[2];
                const float highL = bass.v[1];
                const float highR = linked ? highL : bass.v[3];
                const float mono = 0.5f * (lowL + lowR);
                lowL = lowL + (mono - lowL) * m;
                lowR = lowR + (mono - lowR) * m;
                l = lowL + highL;
                r = lowR + highR;
            }

            // Three Linkwitz-Riley bands; the all-pass gives the low band the high
            // split's phase so the bands sum flat.
            {
                const auto split = run (split2, run (split1, { { l, l, r, r } }));
                if constexpr (linked)
                {
                    const auto high = run (high1, pick<0, 1, 1, 4> (split));
                    const auto bands = run (high2, pick<1, 2, 4, 4> (high));
                    passBands[0][(size_t) n] = high.v[0];
                    passBands[1][(size_t) n] = bands.v[0];
                    passBands[2][(size_t) n] = bands.v[1];
                }
                else
                {
                    const auto low = run (allPass, pick<0, 2, 4, 4> (split));
                    const auto bands = run (high2, run (high1, pick<1, 1, 3, 3> (split)));
                    passBands[0][(size_t) n] = low.v[0];
                    passBands[1][(size_t) n] = bands.v[0];
                    passBands[2][(size_t) n] = bands.v[1];
                    passBands[3][(size_t) n] = low.v[1];
                    passBands[4][(size_t) n] = bands.v[2];
                    passBands[5][(size_t) n] = bands.v[3];
                }
            }
        }
    };
    const auto crossoverSections = std::array { &bass1, &bass2, &split1, &split2, &high1, &high2, &allPass };
    const auto startSections = std::array { bass1, bass2, split1, split2, high1, high2, allPass };
    const float startMeanSquare = inputMeanSquare;
    const ParamSmoother startBassMono = bassMonoSwitch;
    bool storeSections = true;
    bool crossed = false;
    if constexpr (linked)
    {
        // The input's mean square is taken beside the glue's recurrences below.
        const LinkedCrossovers sections { &bassLp1[0], &bassHp1[0], &bassLp2[0], &bassHp2[0], &lowLp1[0], &lowHp1[0],
                                          &lowLp2[0], &lowHp2[0], &highAllPass[0], &highLp1[0], &highHp1[0],
                                          &highLp2[0], &highHp2[0] };
        crossed = runLinkedCrossovers (sections, left, count, bassMono, passBands[0].data(), passBands[1].data(),
                                       passBands[2].data());
        storeSections = ! crossed; // stored by the pipeline; else the run below from the same start
    }
    else
    {
        crossovers (std::false_type {});
        crossed = std::all_of (crossoverSections.begin(), crossoverSections.end(), [] (const BiquadLanes* b) { return b->allFinite(); });
    }
    if (! crossed)
    {
        for (std::size_t i = 0; i < crossoverSections.size(); ++i)
            *crossoverSections[i] = startSections[i];
        inputMeanSquare = startMeanSquare;
        bassMonoSwitch = startBassMono;
        crossovers (std::true_type {});
    }

    // The band compressors' envelopes, then their gains over the whole pass
    // (a band that reduced nothing in it keeps a gain of exactly 1).
    // The recurrences of the loops below are copied into locals for the pass:
    // the compiler may then keep them in registers, where stores into the
    // pass's arrays could otherwise be writing them.
    const auto band = [this] (std::size_t i, int n) noexcept { return passBands[i][(size_t) n]; };
    static_assert (passLength <= masterbus::stagePassLength);
    std::array<bool, 3> reduced {};
    {
        constexpr std::size_t right0 = linked ? 0 : 3;
        masterbus::runBandCompressors ({ passBands[0].data(), passBands[1].data(), passBands[2].data() },
                                       { passBands[right0].data(), passBands[right0 + 1].data(), passBands[right0 + 2].data() },
                                       count, block.bandKnee, settings.bandThresholdDb, settings.bandRatio, bandEnvelopes,
                                       multiband, bandTargets, { passBandGains[0].data(), passBandGains[1].data(), passBandGains[2].data() },
                                       reduced);
    }
    for (size_t i = 0; i < 3; ++i)
        if (reduced[i])
            fastmath::expBlock (passBandGains[i].data(), count);

    // The bands summed, the scope, and the glue's detector; its gain after.
    // In phases, each the one-sample loop's operations in its order: the sums
    // (four samples at a time while the band gains hold), the detector's peaks,
    // then the detector's, the automatic release's and the glue's recurrences.
    float* const sumL = passSignal[0].data();
    float* const sumR = linked ? sumL : passSignal[1].data();
    int m = 0;
#if defined(__SSE2__)
    if (bandGain[0].settled && bandGain[1].settled && bandGain[2].settled) // the band gains hold
    {
        // A band that reduced nothing reads a gain of 1 from a row of ones.
        alignas (16) static constexpr auto ones = [] { std::array<float, passLength> v {}; v.fill (1.0f); return v; }();
        __m128 q[3];
        const float* g[3];
        for (size_t i = 0; i < 3; ++i)
        {
            q[i] = _mm_set1_ps (bandGain[i].value);
            g[i] = reduced[i] ? passBandGains[i].data() : ones.data();
        }
        for (; m + 4 <= count; m += 4)
        {
            __m128 l = _mm_setzero_ps(), r = _mm_setzero_ps();
#pragma GCC unroll 3
            for (size_t i = 0; i < 3; ++i)
            {
                const __m128 gain = _mm_mul_ps (q[i], _mm_loadu_ps (g[i] + m));
                l = _mm_add_ps (l, _mm_mul_ps (_mm_loadu_ps (passBands[i].data() + m), gain));
                if constexpr (! linked)
                    r = _mm_add_ps (r, _mm_mul_ps (_mm_loadu_ps (passBands[i + 3].data() + m), gain));
            }
            _mm_storeu_ps (sumL + m, l);
            if constexpr (! linked)
                _mm_storeu_ps (sumR + m, r);
        }
    }
#endif
    for (; m < count; ++m)
    {
        const auto at = (size_t) m;
        float l = 0.0f, r = 0.0f;
        for (size_t i = 0; i < 3; ++i)
        {
            const float g = reduced[i] ? passBandGains[i][at] : 1.0f;
            const float q = bandGain[i].next() * g;
            l += band (i, m) * q;
            r += band (linked ? i : i + 3, m) * q;
        }
        sumL[m] = l;
        if constexpr (! linked)
            sumR[m] = r;
    }

    if (metering)
    {
        for (int k = 0; k < count; ++k)
        {
            const int32_t i = scopePosition.load (std::memory_order_relaxed);
            scopeRing[(size_t) i].store (0.5f * (sumL[k] + sumR[k]), std::memory_order_relaxed);
            // release: the sample above is complete before readers see the position
            scopePosition.store ((i + 1) % historySize, std::memory_order_release);
        }
    }

    // The glue's detector: the larger magnitude of each sample.
    float* const gluePeak = passGluePeak.data();
    for (int k = 0; k < count; ++k)
    {
        const float aL = std::fabs (sumL[k]), aR = std::fabs (sumR[k]);
        gluePeak[k] = aR > aL ? aR : aL;
    }

    // The detector's mean square and decaying peak, the release their crest
    // selects, the automatic release and the glue's envelope: recurrences
    // side by side in one loop, each in registers (in loops of their own each
    // would wait on its own latency); the targets through the glue's knee
    // first, while it is on.
    bool glueMixes = false;
    {
        float level = glueLevel, peakHold = gluePeakHold;
        CompressorEnvelope glue = glueEnvelope;
        const bool glueOn = settings.glue;
        const float makeup = settings.glueMakeupDb;
        const float levelPoleGlue = glueLevelPole; // the stores below may not touch it
        // The input's mean square when mono, unless the run with the recovery took it.
        const bool takeInputLevel = linked && crossed;
        float inputSquare = inputMeanSquare;
        const float inputPole = levelPole;
        float* const targets = passGlueTarget.data();
        if (glueOn)
        {
            std::fill (targets, targets + count, 0.0f);
            masterbus::kneeTargets (gluePeak, count, block.glueKnee, settings.glueThresholdDb, settings.glueRatio, 2.0f,
                                    targets, 1);
        }
        // The detector's recurrences and the input's (short loops, whose
        // samples the processor overlaps), the crests' releases four at a
        // time, then the glue's recurrences. The automatic release follows
        // the releases in finishSamples, beside the auto gain's recurrences:
        // nothing reads it before the next block.
        float* const selected = passGlueSelected.data();
        float* const holds = passGlueHold.data();
        const auto detect = [&] (auto withInputLevel) noexcept
        {
            for (int k = 0; k < count; ++k)
            {
                if constexpr (decltype (withInputLevel)::value)
                {
                    const float x = left[k];
                    inputSquare = inputSquare * inputPole + (1.0f - inputPole) * 0.5f * (x * x + x * x);
                    passInputMeanSquare[(size_t) k] = inputSquare;
                }
                const float l = sumL[k], r = sumR[k];
                level = level * levelPoleGlue + (1.0f - levelPoleGlue) * 0.5f * (l * l + r * r);
                peakHold = larger (peakHold * levelPoleGlue, gluePeak[k]);
                selected[k] = level;
                holds[k] = peakHold;
            }
        };
        if (takeInputLevel)
            detect (std::true_type {});
        else
            detect (std::false_type {});
        masterbus::selectAutoReleases (selected, holds, count);
        // Off, with no reduction left and its wet at 0 and dry at 1 for the
        // whole pass, the glue's loop below would write gains that nothing
        // reads (glueMixes stays false) and leave its envelope as it is.
        const bool glueRests = ! glueOn && glue.gainReduction == 0.0f && wetGlue.settled && dryGlue.settled
                               && ! (wetGlue.value > 0.0f) && ! (dryGlue.value < 1.0f);
        for (int k = 0; k < (glueRests ? 0 : count); ++k)
        {
            const auto at = (size_t) k;
            const float wet = wetGlue.next();
            const float dry = dryGlue.next();
            // Off, the glue's target is 0: a reduction of 0 stays 0 (its step is 0 + 0 x c).
            if (glueOn || glue.gainReduction != 0.0f)
                glue.step (glueOn ? targets[k] : 0.0f);
            passGlueWet[at] = wet;
            passGlueDry[at] = dry;
            passGlueGain[at] = (makeup - glue.gainReduction) * masterbus::dbToGainFactor;
            glueMixes = glueMixes || wet > 0.0f || dry < 1.0f;
        }
        if (takeInputLevel)
            inputMeanSquare = inputSquare;
        glueLevel = level;
        gluePeakHold = peakHold;
        glueEnvelope = glue;
    }

    if (glueMixes)
    {
        fastmath::expBlock (passGlueGain.data(), count);
        for (int n = 0; n < count; ++n)
        {
            const auto at = (size_t) n;
            const float wet = passGlueWet[at], dry = passGlueDry[at];
            if (wet > 0.0f || dry < 1.0f)
            {
                const float g = passGlueGain[at];
                float& l = passSignal[0][at];
                l = l * dry + l * g * wet;
                if constexpr (! linked)
                {
                    float& r = passSignal[1][at];
                    r = r * dry + r * g * wet;
                }
            }
        }
    }

    if (storeSections)
        for (const auto* sections : { &bass1, &bass2, &split1, &split2, &high1, &high2, &allPass })
            sections->store();
}

//==============================================================================
template <bool linked>
void MasterBusProcessor::saturatePass (int count, uint8_t model) noexcept
{
    // Saturation at twice the rate, against a dry path of equal latency. The
    // auto gain's mean square of the result (finishSamples's first step)
    // rides along, a chain of its own beside the tone filter's.
    PassSmoother amount (saturationAmount), drive (driveGain);
    float* const l = passSignal[0].data();
    float* const r = linked ? l : passSignal[1].data();
    float meanSquare = autoGainMeanSquare;
    const float pole = levelPole;
    float* const meanSquares = passOutputMeanSquare.data();
    const auto measure = [&] (int n) noexcept
    {
        meanSquare = meanSquare * pole + (1.0f - pole) * 0.5f * (l[n] * l[n] + r[n] * r[n]);
        meanSquares[n] = meanSquare;
    };

    if (! (amount.settled && drive.settled))
    {
        // Gliding: the normaliser follows the drive sample by sample.
        for (int n = 0; n < count; ++n)
        {
            const float a = amount.next();
            const float d = drive.next();
            passSaturationPeak[(size_t) n] = larger (std::fabs (l[n]), std::fabs (r[n]));
            const float sl = toneLowPass[0].process (saturateOversampled (0, l[n], model, d));
            const float sr = linked ? sl : toneLowPass[1].process (saturateOversampled (1, r[n], model, d));
            mixDry<linked> (l[n], r[n], sl, sr, a);
            measure (n);
        }
        autoGainMeanSquare = meanSquare;
        return;
    }

    const float d = drive.value, a = amount.value;
    if (d != cachedDrive || model != cachedModel)
    {
        saturationNormaliser = masterbus::saturationNormaliser (model, d);
        tubeOffset = fastmath::tanh (0.28f * d);
        cachedDrive = d;
        cachedModel = model;
    }
    for (int n = 0; n < count; ++n)
        passSaturationPeak[(size_t) n] = larger (std::fabs (l[n]), std::fabs (r[n]));

    float* const wetL = passWet[0].data();
    float* const wetR = linked ? wetL : passWet[1].data();
    oversampleSettled (0, l, wetL, count, model, d);
    if constexpr (! linked)
        oversampleSettled (1, r, wetR, count, model, d);
    // The dry path as mixDry takes it, over the pass: each sample meets the
    // one the ring took 15 samples before, read from a linear copy (the ring's
    // 15 newest, oldest first, then the pass's own input); the ring then
    // holds the pass's last 16 inputs, as 16 steps of mixDry leave it.
    constexpr int past = dryDelaySize - 1;
    float* const dryL = passHistory.data();
    float* const dryR = passEven.data(); // free until the next pass's oversampler
    const int start = dryIndex;
    for (int m = 1; m <= past; ++m)
    {
        const auto at = (size_t) ((start - m) & (dryDelaySize - 1));
        dryL[past - m] = dryRing[0][at];
        if constexpr (! linked)
            dryR[past - m] = dryRing[1][at];
    }
    std::copy (l, l + count, dryL + past);
    if constexpr (! linked)
        std::copy (r, r + count, dryR + past);
    for (int k = std::max (0, count - dryDelaySize); k < count; ++k)
    {
        const auto at = (size_t) ((start + k) & (dryDelaySize - 1));
        dryRing[0][at] = l[k];
        if constexpr (! linked)
            dryRing[1][at] = r[k];
    }
    dryIndex = (start + count) & (dryDelaySize - 1);
    static_assert ((dryDelaySize & (dryDelaySize - 1)) == 0);

    // The tone filter without its per-sample recovery first: a state that
    // goes non-finite stays non-finite (a non-finite output reaches both
    // states in the next step), so finite states at the end mean that no
    // sample needed it and every value is what Biquad::process gives;
    // otherwise the pass runs again with it from the same start (the loop
    // writes l, r and the mean squares and reads neither).
    const float startMeanSquare = meanSquare;
    Biquad toneL = toneLowPass[0], toneR = toneLowPass[1]; // in registers: the stores below may not touch them
    const auto mix = [&] (auto checked) noexcept
    {
        constexpr bool recover = decltype (checked)::value;
        const auto tone = [] (Biquad& q, float v) noexcept
        {
            if constexpr (recover)
                return q.process (v);
            return q.processUnchecked (v);
        };
        for (int n = 0; n < count; ++n)
        {
            const float sl = tone (toneL, wetL[n]);
            const float sr = linked ? sl : tone (toneR, wetR[n]);
            const float dl = dryL[n];
            const float vl = dl + (sl - dl) * a;
            float vr = vl;
            if constexpr (! linked)
            {
                const float dr = dryR[n];
                vr = dr + (sr - dr) * a;
                r[n] = vr;
            }
            l[n] = vl;
            meanSquare = meanSquare * pole + (1.0f - pole) * 0.5f * (vl * vl + vr * vr);
            meanSquares[n] = meanSquare;
        }
    };
    mix (std::false_type {});
    const auto finite = [] (const Biquad& q) { return std::isfinite (q.z1) && std::isfinite (q.z2); };
    if (! (finite (toneL) && (linked || finite (toneR))))
    {
        toneL = toneLowPass[0];
        toneR = toneLowPass[1];
        meanSquare = startMeanSquare;
        mix (std::true_type {});
    }
    autoGainMeanSquare = meanSquare;
    toneLowPass[0] = toneL;
    if constexpr (! linked)
        toneLowPass[1] = toneR;
}

template <bool linked>
void MasterBusProcessor::mixDry (float& l, float& r, float sl, float sr, float amount) noexcept
{
    dryRing[0][(size_t) dryIndex] = l;
    if constexpr (! linked)
        dryRing[1][(size_t) dryIndex] = r;
    dryIndex = (dryIndex + 1) % dryDelaySize;
    const float dl = dryRing[0][(size_t) dryIndex];
    const float dr = linked ? dl : dryRing[1][(size_t) dryIndex];
    l = dl + (sl - dl) * amount;
    if constexpr (! linked)
        r = dr + (sr - dr) * amount;
}

void MasterBusProcessor::oversampleSettled (int channel, const float* input, float* output, int count, uint8_t model,
                                            float drive) noexcept
{
    // Linear copies of the rings: the 15 values before the pass, then the pass's.
    auto& o = oversamplers[(size_t) channel];
    constexpr int past = 15;
    float* const x = passHistory.data() + past;
    float* const ev = passEven.data() + past;
    float* const od = passOdd.data() + past;
    const int start = o.index;
    for (int m = 1; m <= past; ++m)
    {
        const auto at = (size_t) ((start - m) & 15);
        x[-m] = o.in[at];
        ev[-m] = o.ev[at];
        od[-m] = o.od[at];
    }
    for (int k = 0; k < count; ++k)
        x[k] = std::isfinite (input[k]) ? input[k] : 0.0f;

    // Up: the even phase is the filtered input, the odd phase the centre tap's;
    // each value goes on into the curve's first step as it is made.
    halfBandSums (x, ev, nullptr, 0.0f, halfBand.even, count);
    const float centreTwice = 2.0f * halfBand.centre;
    const auto up = [&] (auto shape) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            ev[k] = shape (ev[k] * 2.0f); // the doubling restores the level lost by zero-stuffing
            od[k] = shape (centreTwice * x[k - 7]);
        }
    };
    // The curve's last step on both phases, times the normaliser in the same
    // loop; a non-finite value enters as 0.
    const float gain = saturationNormaliser;
    const auto finish = [&] (auto shape) noexcept
    {
        for (float* const v : { ev, od })
            for (int k = 0; k < count; ++k)
            {
                const float g = shape (v[k]) * gain;
                v[k] = std::isfinite (g) ? g : 0.0f;
            }
    };
    const auto same = [] (float v) noexcept { return v; };
    switch (model)
    {
        case masterbus::tape:
        {
            const float c1 = 1.1f * drive, c2 = 0.08f * drive;
            up ([c1, c2] (float v) noexcept { return c1 * v + c2 * v * v; });
            fastmath::atanBlock (ev, count);
            fastmath::atanBlock (od, count);
            finish ([] (float v) noexcept { return v * 0.63661975f; });
            break;
        }
        case masterbus::tube:
            up ([] (float v) noexcept { return v + 0.28f; });
            fastmath::tanhBlock (ev, count, drive);
            fastmath::tanhBlock (od, count, drive);
            finish ([offset = tubeOffset] (float v) noexcept { return v - offset; });
            break;
        default:
            up (same);
            fastmath::tanhBlock (ev, count, drive);
            fastmath::tanhBlock (od, count, drive);
            finish (same);
            break;
    }

    // Down: the centre tap on the even phase first, then the odd phase's taps.
    halfBandSums (od, output, ev - 7, halfBand.centre, halfBand.even, count);

    // The rings as the one-sample form leaves them.
    for (int k = std::max (0, count - 16); k < count; ++k)
    {
        const auto at = (size_t) ((start + k) & 15);
        o.in[at] = o.in[at + 16] = x[k];
        o.ev[at] = o.ev[at + 16] = ev[k];
        o.od[at] = o.od[at + 16] = od[k];
    }
    o.index = (start + count) & 15;
}

float MasterBusProcessor::saturateOversampled (int channel, float v, uint8_t model, float drive) noexcept
{
    if (drive != cachedDrive || model != cachedModel)
    {
        saturationNormaliser = masterbus::saturationNormaliser (model, drive);
        tubeOffset = fastmath::tanh (0.28f * drive);
        cachedDrive = drive;
        cachedModel = model;
    }
    auto& oversampler = oversamplers[(size_t) channel];
    // The same curves as masterbus::saturationCurve, with the tube's constant
    // offset taken from the cache instead of a tanh per phase.
    switch (model)
    {
        case masterbus::tape:
            return oversampler.process (v, halfBand, [drive] (float x) noexcept
                                        { return masterbus::saturationCurve (masterbus::tape, x, drive); },
                                        saturationNormaliser);
        case masterbus::tube:
            return oversampler.process (v, halfBand, [drive, offset = tubeOffset] (float x) noexcept
                                        { return fastmath::tanh (drive * (x + 0.28f)) - offset; },
                                        saturationNormaliser);
        default:
            return oversampler.process (v, halfBand, [drive] (float x) noexcept { return fastmath::tanh (drive * x); },
                                        saturationNormaliser);
    }
}

//==============================================================================
template <bool linked>
void MasterBusProcessor::finishSamples (float* left, float* right, int count) noexcept
{
    // In phases, each value the one-sample loop's operations in its order:
    // the auto gain's target and its smoother with the automatic release (the
    // auto gain's mean square came with the saturation's tone filter), then
    // mid and side with the other smoothers and the saturation's input peak,
    // the ceiling over the pass, the stores and the meters.
    const bool stereo = right != nullptr;
    PassSmoother output (outputGain), width (widthSmoother), ceiling (ceilingGain);
    const float* const l0 = passSignal[0].data();
    const float* const r0 = linked ? l0 : passSignal[1].data();
    float* const outL = passOutput[0].data();
    float* const outR = linked ? outL : passOutput[1].data();
    float* const ceilings = passCeiling.data();

    const float targetPole = autoGainPole; // the stores below may not touch it
    const float* const meanSquares = passOutputMeanSquare.data(); // saturatePass took them
    float* const gains = passOutputGain.data();
    {
        const bool autoGainOn = settings.autoGain;
        // The level each sample's auto gain glides toward, and whether it
        // moves at all (both levels above 1e-6), taken ahead of the
        // recurrences: four at a time, the same division, root and clamp.
        // Off, its target is 1 and neither is read.
        std::array<float, passLength> levels;
        std::array<int32_t, passLength> moves;
        int k = 0;
#if defined(__SSE2__)
        const __m128 floor = _mm_set1_ps (1.0e-6f), lo = _mm_set1_ps (0.25f), hi = _mm_set1_ps (4.0f);
        for (; k + 4 <= (autoGainOn ? count : 0); k += 4)
        {
            const __m128 meanSquare = _mm_loadu_ps (meanSquares + k);
            const __m128 inputSquare = _mm_loadu_ps (passInputMeanSquare.data() + k);
            const __m128 move = _mm_and_ps (_mm_cmpgt_ps (meanSquare, floor), _mm_cmpgt_ps (inputSquare, floor));
            const __m128 v = _mm_sqrt_ps (_mm_div_ps (inputSquare, meanSquare));
            // clampSetting: the lower bound first, then the upper against the unclamped value.
            const __m128 below = _mm_cmplt_ps (v, lo), above = _mm_cmpgt_ps (v, hi);
            __m128 g = _mm_or_ps (_mm_and_ps (below, lo), _mm_andnot_ps (below, v));
            g = _mm_or_ps (_mm_and_ps (above, hi), _mm_andnot_ps (above, g));
            _mm_storeu_ps (levels.data() + k, g);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (moves.data() + k), _mm_castps_si128 (move));
        }
#endif
        for (; k < (autoGainOn ? count : 0); ++k)
        {
            const float meanSquare = meanSquares[k], inputSquare = passInputMeanSquare[(size_t) k];
            moves[(size_t) k] = meanSquare > 1.0e-6f && inputSquare > 1.0e-6f ? -1 : 0;
            levels[(size_t) k] = clampSetting (std::sqrt (inputSquare / meanSquare), 0.25f, 4.0f);
        }
        // The automatic release's recurrence (the glue's, in runToGlue's
        // order of samples) rides along: a chain of its own beside the
        // smoother's.
        masterbus::autoGainPass (autoGainSmoother, autoGainOn, levels.data(), moves.data(), targetPole, autoRelease,
                                 passGlueSelected.data(), autoReleasePole, gains, count);
        if (output.settled)
            for (int n = 0; n < count; ++n)
                gains[n] = gains[n] * output.value;
        else
            for (int n = 0; n < count; ++n)
                gains[n] = gains[n] * output.next();
    }
    float inputPeak = saturationInputPeak;
    int done = 0;
#if defined(__SSE2__)
    if (width.settled && ceiling.settled)
    {
        // Four at a time: the same operations in the same order; the peak's
        // larger() per lane (_mm_max_ps (p, a) is p > a ? p : a), whose lanes
        // meet at the end in any order, since the peaks are magnitudes (no
        // -0, and a NaN is never taken).
        const __m128 half = _mm_set1_ps (0.5f), w = _mm_set1_ps (width.value), c = _mm_set1_ps (ceiling.value);
        __m128 peaks = _mm_set1_ps (inputPeak);
        for (; done + 4 <= count; done += 4)
        {
            const __m128 l = _mm_loadu_ps (l0 + done), r = _mm_loadu_ps (r0 + done), gain = _mm_loadu_ps (gains + done);
            const __m128 mid = _mm_mul_ps (_mm_mul_ps (half, _mm_add_ps (l, r)), gain);
            const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (half, _mm_sub_ps (l, r)), gain), w);
            _mm_storeu_ps (ceilings + done, c);
            _mm_storeu_ps (outL + done, _mm_add_ps (mid, side));
            if constexpr (! linked)
                _mm_storeu_ps (outR + done, _mm_sub_ps (mid, side));
            if (! metering)
                peaks = _mm_max_ps (_mm_loadu_ps (passSaturationPeak.data() + done), peaks);
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, peaks);
        for (const float p : lanes)
            inputPeak = larger (inputPeak, p);
    }
#endif
    for (int n = done; n < count; ++n)
    {
        const auto at = (size_t) n;
        const float l = l0[n], r = r0[n], gain = gains[n];
        const float w = width.next();
        const float mid = 0.5f * (l + r) * gain;
        const float side = 0.5f * (l - r) * gain * w;
        ceilings[at] = ceiling.next();
        outL[at] = mid + side;
        if constexpr (! linked)
            outR[at] = mid - side;
        if (! metering)
            inputPeak = larger (inputPeak, passSaturationPeak[at]);
    }
    saturationInputPeak = inputPeak;

    masterbus::ceilingSoftClipPass (outL, ceilings, count);
    if constexpr (! linked)
        masterbus::ceilingSoftClipPass (outR, ceilings, count);

    std::copy (outL, outL + count, left);
    if (stereo)
        std::copy (outR, outR + count, right);
    if (metering)
        for (int n = 0; n < count; ++n)
        {
            saturationInputPeak = larger (saturationInputPeak, passSaturationPeak[(size_t) n]);
            meterSample<linked> (outL[n], outR[n]);
        }
}

template <bool linked>
void MasterBusProcessor::meterSample (float l, float r) noexcept
{
    const float lp = levelPole, cp = correlationPole;
    outputMeanSquare = outputMeanSquare * lp + (1.0f - lp) * 0.5f * (l * l + r * r);
    leftMeanSquare = leftMeanSquare * lp + (1.0f - lp) * l * l;
    rightMeanSquare = rightMeanSquare * lp + (1.0f - lp) * r * r;
    lrProduct = lrProduct * cp + (1.0f - cp) * l * r;
    leftSquared = leftSquared * cp + (1.0f - cp) * l * l;
    rightSquared = rightSquared * cp + (1.0f - cp) * r * r;

    leftPeak = larger (leftPeak, std::fabs (l));
    rightPeak = larger (rightPeak, std::fabs (r));
    if (++sampleCounter >= publishInterval)
        publishPeaks();

    const int32_t i = stereoPosition.load (std::memory_order_relaxed);
    leftRing[(size_t) i].store (l, std::memory_order_relaxed);
    rightRing[(size_t) i].store (r, std::memory_order_relaxed);
    // release: both samples are complete before readers see the position
    stereoPosition.store ((i + 1) % historySize, std::memory_order_release);

    const float kl = kHighPass[0].process (kShelf[0].process (l));
    const float kr = linked ? kl : kHighPass[1].process (kShelf[1].process (r));
    loudness.addSample (kl, kr);
}

} // namespace zem::dsp
