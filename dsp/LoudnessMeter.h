#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <cstdint>

namespace zem::dsp
{

/** Programme loudness of the master bus after BS.1770: 100 ms blocks of
    K-weighted energy, momentary (400 ms) and short-term (3 s) windows, and the
    gated integrated loudness over a 0.1 LU histogram from -70 to +5 LUFS.

    The K-weighting sections belong to the owner, which feeds the weighted left
    and right samples here. Audio thread only; fixed-size storage, no allocation.
    Loudness figures are LUFS, -70 meaning "nothing measured yet". */
class LoudnessMeter
{
public:
    static constexpr int ringBlocks = 30;          // 3 s of 100 ms blocks
    static constexpr int momentaryBlocks = 4;      // 400 ms
    static constexpr int histogramBins = 750;      // 0.1 LU from -70 to +5 LUFS
    static constexpr float floorLufs = -70.0f;

    /** The BS.1770 pre-filter (high shelf, then high-pass) for rate fs, in
        double precision; the state words are left as they are. */
    static void designKWeighting (Biquad& shelf, Biquad& highPass, double sampleRate) noexcept;

    /** Samples per 100 ms block, at least 1 (the owner computes it from its rate). */
    void setBlockLength (int samples) noexcept { blockLength = samples > 1 ? samples : 1; }

    /** Empties the block, the window ring and the histogram; all figures read -70. */
    void reset() noexcept;

    /** One pair of K-weighted output samples; closes a block when it is full. */
    void addSample (float kl, float kr) noexcept
    {
        blockEnergy += (double) kl * (double) kl + (double) kr * (double) kr;
        if (++blockCount >= blockLength)
            addBlock();
    }

    /** count pairs of silent samples: what count calls of addSample (0, 0) do. */
    void addSilence (int count) noexcept
    {
        while (count > 0)
        {
            const int room = blockLength - blockCount;
            const int step = room < count ? (room > 1 ? room : 1) : count;
            blockCount += step;
            count -= step;
            if (blockCount >= blockLength)
                addBlock();
        }
    }

    /** Closes the current block and updates all three figures. */
    void addBlock() noexcept;

    /** Throws away the unfinished block, e.g. after a non-finite sample. */
    void discardPartialBlock() noexcept { blockEnergy = 0.0; blockCount = 0; }

    [[nodiscard]] float momentary() const noexcept  { return momentaryLufs; }
    [[nodiscard]] float shortTerm() const noexcept  { return shortTermLufs; }
    [[nodiscard]] float integrated() const noexcept { return integratedLufs; }
    [[nodiscard]] int getBlockLength() const noexcept { return blockLength; }
    [[nodiscard]] bool hasFinitePartialBlock() const noexcept;

    /** Entries counted in one histogram bin (0..749); 0 outside. */
    [[nodiscard]] uint32_t binCount (int bin) const noexcept;
    /** The histogram bin of a momentary loudness, or -1 when at or below -70 LUFS. */
    [[nodiscard]] static int binFor (float lufs) noexcept;
    /** 10 log10(z) - 0.691 for a mean square above 1e-10, else -70. */
    [[nodiscard]] static double loudnessOf (double meanSquare) noexcept;

private:
    double blockEnergy = 0.0;
    int32_t blockCount = 0;
    int32_t blockLength = 4800;
    std::array<double, ringBlocks> ring {};
    int32_t writeIndex = 0, fill = 0;
    std::array<uint32_t, histogramBins> counts {};
    std::array<double, histogramBins> energies {};
    float momentaryLufs = floorLufs, shortTermLufs = floorLufs, integratedLufs = floorLufs;
};

} // namespace zem::dsp
