/*
 * Computes compressor gains, release times, smoothed auto gain and a three-band split with plain
 * scalar loops, finishing one sample before starting the next. Filter memories, envelopes,
 * smoothers and the release belong to the caller and are advanced in place, so consecutive calls
 * continue one signal. A comparison therefore needs equal starting state on both sides, and the
 * order of the floating-point operations is part of the result.
 */
#include "tests/dsp/reference/ReferenceMasterBusStages.h"

#include "dsp/MasterBusLevels.h"

#include <cmath>

namespace zem::dsp::reference
{

void bandCompressorsOneSampleAtATime (const std::array<const float*, 3>& left, const std::array<const float*, 3>& right,
                                      int count, const std::array<float, 3>& kneeStart,
                                      const std::array<float, 3>& thresholdDb, const std::array<float, 3>& ratio,
                                      std::array<CompressorEnvelope, 3>& envelopes, masterbus::PassSmoother& multiband,
                                      const std::array<float*, 3>& gains, std::array<bool, 3>& reduced) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        // Advances once per sample, outside the band loop, so the three bands share one value.
        const float mb = multiband.next();
        for (size_t i = 0; i < 3; ++i)
        {
            const float aL = std::fabs (left[i][n]), aR = std::fabs (right[i][n]);
            // The louder channel drives the detector, giving both channels one common gain per
            // band.
            const float p = aR > aL ? aR : aL;
            float t = 0.0f;
            if (p > kneeStart[i])
                t = gainReductionDb (masterbus::levelDb (p), thresholdDb[i], ratio[i], 4.0f);
            // Steps even when the target is 0, so the envelope also moves on while the signal is
            // below the knee.
            envelopes[i].step (t);
            const float w = envelopes[i].gainReduction * mb;
            const bool reduces = w > 0.0f;
            gains[i][n] = reduces ? -w * masterbus::dbToGainFactor : 0.0f;
            // Only ever switched on here; a flag already true on entry stays true, so the caller
            // clears it.
            reduced[i] = reduced[i] || reduces;
        }
    }
}

float kneeTarget (float peak, float kneeStart, float thresholdDb, float ratio, float kneeDb) noexcept
{
    float t = 0.0f;
    if (peak > kneeStart)
        t = gainReductionDb (masterbus::levelDb (peak), thresholdDb, ratio, kneeDb);
    return t;
}

float autoReleaseFor (float level, float hold) noexcept
{
    // The floor keeps the division finite on silence. With level 0.25 and hold 1, rms is 0.5 and
    // crest 2, giving 1.4 - 0.44 = 0.96 before the clamp; peakier signals get shorter releases.
    const float rms = masterbus::larger (1.0e-6f, std::sqrt (level));
    const float crest = hold / rms;
    return masterbus::clampSetting (1.4f - 0.22f * crest, 0.1f, longestAutoRelease);
}

void autoGainOneSampleAtATime (ParamSmoother& smoother, bool on, const float* level, const int32_t* moves,
                               float targetPole, float& release, const float* selected, float releasePole,
                               float* value, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        // Follows its selection whether or not auto gain is on.
        release = followAutoRelease (release, selected[n], releasePole);
        if (! on)
            smoother.target = 1.0f;
        else if (moves[n] != 0)
        {
            // One-pole step towards the level: target 1, level 0.5 and pole 0.9 give 0.95. A zero
            // in moves leaves the target where it was.
            const float g = level[n];
            smoother.target = g + (smoother.target - g) * targetPole;
        }
        value[n] = smoother.next();
    }
}

void linkedCrossoversOneSampleAtATime (const masterbus::LinkedCrossovers& s, const float* x, int count,
                                       masterbus::PassSmoother& bassMono, float* band0, float* band1,
                                       float* band2) noexcept
{
    const auto section = [] (Biquad& q, float v) noexcept
    {
        // Transposed direct form II: z1 must be updated before z2, because it needs the previous
        // sample's z2.
        const float y = q.b0 * v + q.z1;
        q.z1 = q.b1 * v - q.a1 * y + q.z2;
        q.z2 = q.b2 * v - q.a2 * y;
        return y;
    };
    for (int n = 0; n < count; ++n)
    {
        const float m = bassMono.next();
        float lowL = section (*s.bassLp2, section (*s.bassLp1, x[n]));
        const float highL = section (*s.bassHp2, section (*s.bassHp1, x[n]));
        // With equal channels the mono blend leaves finite lows unchanged in value, yet the
        // smoother above still advances as it would for stereo.
        const float lowR = lowL;
        const float mono = 0.5f * (lowL + lowR);
        lowL = lowL + (mono - lowL) * m;
        const float l = lowL + highL;
        const float low = section (*s.lowLp2, section (*s.lowLp1, l));
        const float high = section (*s.lowHp2, section (*s.lowHp1, l));
        // The low band skips the upper split, so the all-pass gives it the matching phase shift
        // and the three bands sum without cancelling around that crossover.
        band0[n] = section (*s.highAllPass, low);
        band1[n] = section (*s.highLp2, section (*s.highLp1, high));
        band2[n] = section (*s.highHp2, section (*s.highHp1, high));
    }
}

} // namespace zem::dsp::reference
