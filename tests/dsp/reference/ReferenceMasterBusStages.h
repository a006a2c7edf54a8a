#pragma once

// The master bus's compressor detectors, auto release and ceiling as its
// sample loop computed them one sample at a time before they were taken in
// phases (dsp/MasterBusPassStages.h), unchanged but for being free functions:
// the reference that the equivalence tests hold the phased forms to, bit for bit.

#include "dsp/MasterBusCompressors.h"
#include "dsp/MasterBusCrossovers.h"

#include <array>
#include <cstdint>

namespace zem::dsp::reference
{

/** The band compressors over a pass, sample after sample, band after band. */
void bandCompressorsOneSampleAtATime (const std::array<const float*, 3>& left, const std::array<const float*, 3>& right,
                                      int count, const std::array<float, 3>& kneeStart,
                                      const std::array<float, 3>& thresholdDb, const std::array<float, 3>& ratio,
                                      std::array<CompressorEnvelope, 3>& envelopes, masterbus::PassSmoother& multiband,
                                      const std::array<float*, 3>& gains, std::array<bool, 3>& reduced) noexcept;

/** One sample's target through a knee (0 at or below its start). */
[[nodiscard]] float kneeTarget (float peak, float kneeStart, float thresholdDb, float ratio, float kneeDb) noexcept;

/** The release one sample's crest selects. */
[[nodiscard]] float autoReleaseFor (float level, float hold) noexcept;

/** The auto gain's smoother and the automatic release one sample at a time,
    as the output stage ran them: the release's step, the target's, next(). */
void autoGainOneSampleAtATime (ParamSmoother& smoother, bool on, const float* level, const int32_t* moves,
                               float targetPole, float& release, const float* selected, float releasePole,
                               float* value, int count) noexcept;

/** The mono crossovers one sample at a time through every section in the
    signal's order, bass mono's blend of both (equal) channels in full, as the
    sample loop ran them before their pipeline; no recovery (finite input). */
void linkedCrossoversOneSampleAtATime (const masterbus::LinkedCrossovers& s, const float* x, int count,
                                       masterbus::PassSmoother& bassMono, float* band0, float* band1,
                                       float* band2) noexcept;

} // namespace zem::dsp::reference
