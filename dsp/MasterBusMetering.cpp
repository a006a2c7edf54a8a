// The master-bus processor's readouts, histories and the once-per-block repair
// of non-finite state. The per-sample metering lives beside process().
#include "dsp/MasterBusProcessor.h"

#include "dsp/MasterBusLevels.h"

#include <cmath>

namespace zem::dsp
{

namespace
{
    // The input is already a square, hence the factor 10: a mean square of 0.01 reads -20 dB, as
    // levelDb gives for a magnitude of 0.1. The floor is levelDb's squared, so both bottom out at
    // -120 dB. A NaN fails the comparison and reads -120 too, so a bad mean square can't be told
    // from silence in the readout.
    inline float powerDb (float meanSquare) noexcept
    {
        return meanSquare > 1.0e-12f ? 10.0f * std::log10 (meanSquare) : -120.0f;
    }

    // Looks at the two delay states of both channels' sections, not at their coefficients.
    inline bool allFinite (const std::array<Biquad, 2>& pair) noexcept
    {
        return std::isfinite (pair[0].z1) && std::isfinite (pair[0].z2)
            && std::isfinite (pair[1].z1) && std::isfinite (pair[1].z2);
    }

    // A single pair resolves to the plain overload above, which wins over a template on an exact
    // match; that is what ends the expansion.
    template <typename... Pairs>
    bool allFinite (const Pairs&... pairs) noexcept { return (allFinite (pairs) && ...); }

    template <typename... Pairs>
    void clearAll (Pairs&... pairs) noexcept { (..., (pairs[0].clear(), pairs[1].clear())); }

    inline bool finite (std::initializer_list<float> values) noexcept
    {
        for (float v : values)
            if (! std::isfinite (v))
                return false;
        return true;
    }

    // Walks back from the slot before position, the newest. Adding historySize keeps the index
    // from going negative: position 0 with j = 1 lands on historySize - 1. This holds for a count
    // up to historySize.
    void scrubNewest (std::array<std::atomic<float>, MasterBusProcessor::historySize>& ring, int32_t position, int count) noexcept
    {
        for (int j = 1; j <= count; ++j)
        {
            auto& slot = ring[(size_t) ((position - j + MasterBusProcessor::historySize) % MasterBusProcessor::historySize)];
            if (! std::isfinite (slot.load (std::memory_order_relaxed)))
                slot.store (0.0f, std::memory_order_relaxed);
        }
    }
} // namespace

// Each group of state that feeds itself is tested and reset as a unit, so a bad value in one
// leaves the others' filters and envelopes running undisturbed. Returns true when at least one
// group was reset.
bool MasterBusProcessor::repairNonFiniteState() noexcept
{
    bool repaired = false;

    if (! allFinite (bassLp1, bassLp2, bassHp1, bassHp2))
    {
        clearAll (bassLp1, bassLp2, bassHp1, bassHp2);
        repaired = true;
    }

    // The bands feed the envelopes, so they are reset together. An envelope step is t + (g - t) x
    // c, which keeps a NaN g forever, even on clean input; zero means no gain reduction.
    if (! allFinite (lowLp1, lowLp2, lowHp1, lowHp2, highLp1, highLp2, highHp1, highHp2, highAllPass)
        || ! finite ({ bandEnvelopes[0].gainReduction, bandEnvelopes[1].gainReduction, bandEnvelopes[2].gainReduction }))
    {
        clearAll (lowLp1, lowLp2, lowHp1, lowHp2, highLp1, highLp2, highHp1, highHp2, highAllPass);
        for (auto& e : bandEnvelopes)
            e.gainReduction = 0.0f;
        repaired = true;
    }

    if (! finite ({ glueEnvelope.gainReduction, glueLevel, gluePeakHold, autoRelease }))
    {
        resetGlue();
        repaired = true;
    }

    // The oversampler's rings hold the same newest 16 inputs as the dry ring,
    // so a non-finite dry ring means both carry the bad sample.
    bool saturationFinite = allFinite (toneLowPass);
    for (const auto& ring : dryRing)
        for (float v : ring)
            saturationFinite = saturationFinite && std::isfinite (v);
    // Filter, oversamplers and dry rings are cleared together so that the rings still hold the
    // same inputs afterwards, here silence.
    if (! saturationFinite)
    {
        clearAll (toneLowPass);
        for (auto& o : oversamplers)
            o.clear();
        for (auto& ring : dryRing)
            ring.fill (0.0f);
        repaired = true;
    }

    // With auto gain on, the target is itself a recurrence, so a NaN in it would never decay. The
    // restart is at unity, the target autoGainPass also uses when off.
    if (! finite ({ inputMeanSquare, autoGainMeanSquare, autoGainSmoother.target, autoGainSmoother.stage, autoGainSmoother.output }))
    {
        inputMeanSquare = autoGainMeanSquare = 0.0f;
        autoGainSmoother.snapTo (1.0f);
        repaired = true;
    }

    if (! finite ({ outputMeanSquare, leftMeanSquare, rightMeanSquare, lrProduct, leftSquared, rightSquared,
                    leftPeak, rightPeak, saturationInputPeak })
        || ! allFinite (kShelf, kHighPass) || ! loudness.hasFinitePartialBlock())
    {
        clearMeterTrackers();
        clearAll (kShelf, kHighPass);
        loudness.discardPartialBlock();
        repaired = true;
    }

    if (repaired)
    {
        // The view smooths what it reads; a NaN left in a history would stay in its picture.
        const int32_t scope = scopePosition.load (std::memory_order_relaxed);
        const int32_t stereo = stereoPosition.load (std::memory_order_relaxed);
        // A count of historySize visits every slot once, wherever the position stands, so older
        // bad samples are caught as well.
        scrubNewest (scopeRing, scope, historySize);
        scrubNewest (leftRing, stereo, historySize);
        scrubNewest (rightRing, stereo, historySize);
    }
    return repaired;
}

// Peaks are held between calls and zeroed here, so each readout covers only the span since the
// previous call; calling again at once would publish -120 dB.
void MasterBusProcessor::publishPeaks() noexcept
{
    using masterbus::levelDb;
    readouts[leftPeakDb].store (levelDb (leftPeak), std::memory_order_relaxed);
    readouts[rightPeakDb].store (levelDb (rightPeak), std::memory_order_relaxed);
    readouts[peak].store (levelDb (rightPeak > leftPeak ? rightPeak : leftPeak), std::memory_order_relaxed);
    readouts[saturationPeak].store (levelDb (saturationInputPeak), std::memory_order_relaxed);
    leftPeak = rightPeak = saturationInputPeak = 0.0f;
    sampleCounter = 0;
}

// Reads the running state without resetting it, unlike publishPeaks.
void MasterBusProcessor::publishMeters() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // Scales the reductions as the band gains are scaled: 6 dB with the switch halfway through its
    // fade shows 3 dB.
    const float mb = multibandSwitch.output;
    readouts[band0].store (bandEnvelopes[0].gainReduction * mb, relaxed);
    readouts[band1].store (bandEnvelopes[1].gainReduction * mb, relaxed);
    readouts[band2].store (bandEnvelopes[2].gainReduction * mb, relaxed);
    // The envelope may still hold a reduction while the glue is off, so the readout is forced to
    // 0.
    readouts[glueReduction].store (settings.glue ? glueEnvelope.gainReduction : 0.0f, relaxed);
    readouts[glueLevelDb].store (powerDb (glueLevel), relaxed);
    readouts[autoReleaseSeconds].store (autoRelease, relaxed);
    readouts[inputLevel].store (powerDb (inputMeanSquare), relaxed);
    readouts[outputLevel].store (powerDb (outputMeanSquare), relaxed);
    readouts[leftRms].store (powerDb (leftMeanSquare), relaxed);
    readouts[rightRms].store (powerDb (rightMeanSquare), relaxed);
    const float t = leftSquared * rightSquared;
    // Normalised by both channels' energy: a product of 0.02 with squares 0.04 and 0.01 gives 0.02
    // / sqrt (0.0004) = 1. When either channel is near silence the division would be meaningless,
    // and 1 is shown.
    readouts[correlation].store (t > 1.0e-12f ? lrProduct / std::sqrt (t) : 1.0f, relaxed);
    readouts[momentary].store (loudness.momentary(), relaxed);
    readouts[shortTerm].store (loudness.shortTerm(), relaxed);
    readouts[integrated].store (loudness.integrated(), relaxed);
}

// Each load is atomic on its own but the set is not, so a snapshot taken during a publish can mix
// old and new values.
MasterMeterSnapshot MasterBusProcessor::meterSnapshot() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    MasterMeterSnapshot s;
    s.bandGainReduction[0] = readouts[band0].load (relaxed);
    s.bandGainReduction[1] = readouts[band1].load (relaxed);
    s.bandGainReduction[2] = readouts[band2].load (relaxed);
    s.glueGainReduction = readouts[glueReduction].load (relaxed);
    s.glueLevel = readouts[glueLevelDb].load (relaxed);
    s.autoRelease = readouts[autoReleaseSeconds].load (relaxed);
    s.saturationInputPeak = readouts[saturationPeak].load (relaxed);
    s.inputLevel = readouts[inputLevel].load (relaxed);
    s.outputLevel = readouts[outputLevel].load (relaxed);
    s.peak = readouts[peak].load (relaxed);
    s.leftPeak = readouts[leftPeakDb].load (relaxed);
    s.rightPeak = readouts[rightPeakDb].load (relaxed);
    s.leftRms = readouts[leftRms].load (relaxed);
    s.rightRms = readouts[rightRms].load (relaxed);
    s.correlation = readouts[correlation].load (relaxed);
    s.momentaryLoudness = readouts[momentary].load (relaxed);
    s.shortTermLoudness = readouts[shortTerm].load (relaxed);
    s.integratedLoudness = readouts[integrated].load (relaxed);
    return s;
}

// Copies the newest samples, oldest first, and returns how many were written. A count above
// historySize is cut down to it and the rest of dst stays untouched, so callers must go by the
// return value.
int MasterBusProcessor::readScopeHistory (float* dst, int count) const noexcept
{
    if (dst == nullptr || count <= 0)
        return 0;
    const int n = count < historySize ? count : historySize;
    // acquire: pairs with the writer's release, so samples before w are complete
    const int32_t w = scopePosition.load (std::memory_order_acquire);
    // w is the slot after the newest sample. With w = 3 and n = 8 the start is historySize - 5,
    // and the copy wraps to 0 after five samples; a full read starts at w itself.
    const int start = (w - n + historySize) % historySize;
    for (int i = 0, k = start; i < n; ++i, k = (k + 1 == historySize ? 0 : k + 1))
        dst[i] = scopeRing[(size_t) k].load (std::memory_order_relaxed);
    return n;
}

// Both rings share one position, so left[i] and right[i] belong to the same moment. If either
// pointer is null, neither buffer is written.
int MasterBusProcessor::readStereoHistory (float* left, float* right, int count) const noexcept
{
    if (left == nullptr || right == nullptr || count <= 0)
        return 0;
    const int n = count < historySize ? count : historySize;
    const int32_t w = stereoPosition.load (std::memory_order_acquire); // as above
    const int start = (w - n + historySize) % historySize;
    for (int i = 0, k = start; i < n; ++i, k = (k + 1 == historySize ? 0 : k + 1))
    {
        left[i] = leftRing[(size_t) k].load (std::memory_order_relaxed);
        right[i] = rightRing[(size_t) k].load (std::memory_order_relaxed);
    }
    return n;
}

} // namespace zem::dsp
