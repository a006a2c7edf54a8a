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
        const float mb = multiband.next();
        for (size_t i = 0; i < 3; ++i)
        {
            const float aL = std::fabs (left[i][n]), aR = std::fabs (right[i][n]);
            const float p = aR > aL ? aR : aL;
            float t = 0.0f;
            if (p > kneeStart[i])
                t = gainReductionDb (masterbus::levelDb (p), thresholdDb[i], ratio[i], 4.0f);
            envelopes[i].step (t);
            const float w = envelopes[i].gainReduction * mb;
            const bool reduces = w > 0.0f;
            gains[i][n] = reduces ? -w * masterbus::dbToGainFactor : 0.0f;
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
    const float rms = masterbus::larger (1.0e-6f, std::sqrt (level));
    const float crest = hold / rms;
    return masterbus::clampSetting (1.4f - 0.22f * crest, 0.1f, longestAutoRelease);
}

} // namespace zem::dsp::reference
