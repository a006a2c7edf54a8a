/*
 * Turns K-weighted sample energy into momentary, short-term and gated integrated loudness, and
 * designs the weighting filters. Energy gathers in a partial block; closing it pushes its mean
 * square into a ring, from whose newest entries both sliding windows are averaged. Momentary
 * results then feed a histogram that is rescanned for the integrated figure, so memory and cost
 * stay fixed however long the programme runs.
 */
#include "dsp/LoudnessMeter.h"

#include <cmath>

namespace zem::dsp
{

// Bilinear designs with k as the prewarped corner, so fs must exceed twice the shelf's 1682 Hz for
// its tangent to stay positive.
void LoudnessMeter::designKWeighting (Biquad& shelf, Biquad& highPass, double fs) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    {
        const double k = std::tan (pi * 1681.974450955533 / fs);
        const double vh = std::pow (10.0, 0.19999219269866736); // +3.999843853973347 dB
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (float) ((vh + vb * k / q + k * k) / a0);
        shelf.b1 = (float) (2.0 * (k * k - vh) / a0);
        shelf.b2 = (float) ((vh - vb * k / q + k * k) / a0);
        shelf.a1 = (float) (2.0 * (k * k - 1.0) / a0);
        shelf.a2 = (float) ((1.0 - k / q + k * k) / a0);
    }
    {
        const double k = std::tan (pi * 38.13547087602444 / fs);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        // The numerator is not divided by a0, so the gain at Nyquist is a0, about 1.005 at 48 kHz.
        highPass.b0 = 1.0f;
        highPass.b1 = -2.0f;
        highPass.b2 = 1.0f;
        highPass.a1 = (float) (2.0 * (k * k - 1.0) / a0);
        highPass.a2 = (float) ((1.0 - k / q + k * k) / a0);
    }
}

void LoudnessMeter::reset() noexcept
{
    blockEnergy = 0.0;
    blockCount = 0;
    ring.fill (0.0);
    writeIndex = 0;
    fill = 0;
    counts.fill (0);
    energies.fill (0.0);
    momentaryLufs = shortTermLufs = integratedLufs = floorLufs;
}

double LoudnessMeter::loudnessOf (double meanSquare) noexcept
{
    // Results can lie below the floor: 1e-9 gives -90.691.
    return meanSquare > 1.0e-10 ? 10.0 * std::log10 (meanSquare) - 0.691 : (double) floorLufs;
}

int LoudnessMeter::binFor (float lufs) noexcept
{
    // The negated test also sends NaN to -1.
    if (! (lufs > floorLufs))
        return -1;
    // -22.95 gives 470.5, hence bin 470; louder than the range lands in the last bin.
    const double b = std::trunc (((double) lufs + 70.0) * 10.0);
    return b > histogramBins - 1 ? histogramBins - 1 : (int) b;
}

uint32_t LoudnessMeter::binCount (int bin) const noexcept
{
    return bin >= 0 && bin < histogramBins ? counts[(size_t) bin] : 0u;
}

bool LoudnessMeter::hasFinitePartialBlock() const noexcept
{
    return std::isfinite (blockEnergy);
}

void LoudnessMeter::addBlock() noexcept
{
    const double z = blockCount > 0 ? blockEnergy / blockCount : 0.0;
    // Cleared before the finite check, so a dropped block cannot taint the next one.
    blockEnergy = 0.0;
    blockCount = 0;
    // A block that saw a non-finite sample would poison 3 s of windows and the
    // whole integrated figure; it is dropped instead.
    if (! std::isfinite (z))
        return;

    ring[(size_t) writeIndex] = z;
    writeIndex = (writeIndex + 1) % ringBlocks;
    fill = fill + 1 < ringBlocks ? fill + 1 : ringBlocks;

    auto meanOfNewest = [this] (int n)
    {
        // writeIndex is already past the newest block, so j = 1 is the newest; adding ringBlocks
        // keeps the index from going negative.
        double sum = 0.0;
        for (int j = 1; j <= n; ++j)
            sum += ring[(size_t) ((writeIndex - j + ringBlocks) % ringBlocks)];
        return sum / n;
    };

    const double zM = meanOfNewest (fill < momentaryBlocks ? fill : momentaryBlocks);
    momentaryLufs = (float) loudnessOf (zM);
    shortTermLufs = (float) loudnessOf (meanOfNewest (fill));

    // Only full 400 ms windows count, and the floor test keeps binFor from returning -1 as an
    // index.
    if (fill >= momentaryBlocks && momentaryLufs > floorLufs)
    {
        const int b = binFor (momentaryLufs);
        counts[(size_t) b] += 1;
        // Exact energy is summed, so bin width affects only the gating, not the average.
        energies[(size_t) b] += zM;
    }

    uint64_t total = 0;
    double energy = 0.0;
    for (int b = 0; b < histogramBins; ++b)
    {
        total += counts[(size_t) b];
        energy += energies[(size_t) b];
    }
    if (total == 0)
        return;

    // Relative gate 10 LU below the loudness of every block above the absolute
    // gate; a bin counts when its lower edge lies at or above the gate.
    const double gate = loudnessOf (energy / (double) total) - 10.0;
    // A gate of -33.04 gives 369.6, so counting starts at bin 370, whose lower edge is -33.0.
    double first = std::ceil ((gate + 70.0) * 10.0);
    first = first < 0.0 ? 0.0 : (first > histogramBins ? histogramBins : first);
    uint64_t gatedCount = 0;
    double gatedEnergy = 0.0;
    for (int b = (int) first; b < histogramBins; ++b)
    {
        gatedCount += counts[(size_t) b];
        gatedEnergy += energies[(size_t) b];
    }
    integratedLufs = gatedCount > 0 ? (float) loudnessOf (gatedEnergy / (double) gatedCount) : floorLufs;
}

} // namespace zem::dsp
