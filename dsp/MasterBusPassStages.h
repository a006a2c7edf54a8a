#pragma once

// Stages of the master bus's sample loop over one pass, in phases: the
// compressors' detectors and the output's auto gain and ceiling (internal to
// dsp/; MasterBusSampleLoop.cpp runs them). Audio thread.

#include "dsp/MasterBusCompressors.h"
#include "dsp/MasterBusCrossovers.h"

#include <array>
#include <cstdint>

namespace zem::dsp::masterbus
{

/** The longest pass these take, in samples. */
constexpr int stagePassLength = 256;

/** The static curve's targets for a pass of peak magnitudes: t[k x stride] :=
    gainReductionDb (levelDb (peak[k]), threshold, ratio, kneeDb) where
    peak[k] > kneeStart; the other entries, the caller's zeros, stay. The same values as the one-sample test
    (peaks above the knee start gathered first, their logarithms taken in a
    row and the curve four at a time, its three cases chosen without
    branches), so a signal that crosses the knee at random costs no missed
    branch. count at most stagePassLength; stride 1 or more. */
void kneeTargets (const float* peak, int count, float kneeStart, float thresholdDb, float ratio, float kneeDb,
                  float* t, int stride) noexcept;

/** The band compressors' targets over a pass, interleaved: sample n's three
    at 4n .. 4n + 2. Zeros between passes: kneeTargets writes the samples
    above a knee, and the envelopes' loop clears each sample's four as it
    takes them, so no pass has to clear the whole array first. */
struct BandTargets
{
    alignas (16) std::array<float, 4 * stagePassLength> values {};
};

/** The three band compressors' gains over a pass: for each sample, the
    multiband switch's next value mb; for each band i, its peak (the larger
    of |left| and |right|, the left one when equal; right may be left), its
    target through the knee, the envelope step, and gains[i][n] := -W x
    ln(10) / 20 with W = gain reduction x mb where W > 0 (the exponent of the
    gain, taken later), else 0; reduced[i] is raised where W > 0. The same
    bits as the one-sample loop: the targets first (kneeTargets, into
    targets, all zeros on entry and again on return), then the three
    envelopes side by side in the lanes of one register. count at most
    stagePassLength. */
void runBandCompressors (const std::array<const float*, 3>& left, const std::array<const float*, 3>& right, int count,
                         const std::array<float, 3>& kneeStart, const std::array<float, 3>& thresholdDb,
                         const std::array<float, 3>& ratio, std::array<CompressorEnvelope, 3>& envelopes,
                         PassSmoother& multiband, BandTargets& targets, const std::array<float*, 3>& gains,
                         std::array<bool, 3>& reduced) noexcept;

/** The release (s) each sample's crest selects, in place of its level: with
    the glue's mean square level[k] and decaying peak hold[k], level[k] :=
    1.4 - 0.22 x hold[k] / max (sqrt (level[k]), 1e-6), held to 0.1..1.2;
    four at a time, the same operations as one sample at a time. */
void selectAutoReleases (float* level, const float* hold, int count) noexcept;

/** The auto gain's smoother over a pass, the automatic release's recurrence
    riding beside it: for each sample n, release := followAutoRelease
    (release, selected[n], releasePole); the smoother's target := 1 when off,
    else level[n] + (target - level[n]) x targetPole where moves[n] is set;
    then value[n] := smoother.next(). The same bits as that loop: the targets
    first (they wait on nothing of the smoother's); then, while the smoother
    sits on its target and each step lands on the next target again (it
    snaps, as it does on every sample while the level holds), the targets
    themselves, that test taken four samples at a time; every other step
    through next(). count at most stagePassLength. */
void autoGainPass (ParamSmoother& smoother, bool on, const float* level, const int32_t* moves, float targetPole,
                   float& release, const float* selected, float releasePole, float* value, int count) noexcept;

/** v[n] := ceilingSoftClip (v[n], c[n]) over a pass: the samples above the
    knee gathered first, their tanh taken together (fastmath::tanhBlock, the
    same bits as fastmath::tanh), so a signal that crosses the knee at random
    costs no missed branch. count at most stagePassLength. */
void ceilingSoftClipPass (float* v, const float* c, int count) noexcept;

} // namespace zem::dsp::masterbus
