#pragma once

// The master bus's compressor detectors, auto release and ceiling as its
// sample loop computed them one sample at a time before they were taken in
// phases (dsp/MasterBusPassStages.h), unchanged but for being free functions:
// the reference that the equivalence tests hold the phased forms to, bit for bit.

#include "dsp/MasterBusCompressors.h"
#include "dsp/MasterBusCrossovers.h"

#include <array>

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

} // namespace zem::dsp::reference
