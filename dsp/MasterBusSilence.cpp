// The master-bus processor at rest. Once its input has been exactly 0 and
// every state that carries signal lies below its floor, those states are set
// to exact zeros: with zeros in and zeros held, every section, the
// oversampler, the dry delay, the compressors and the level trackers compute
// zeros, so a silent block moves only what is not signal. processSilence
// moves exactly that, in the order and with the arithmetic of the sample loop
// fed zeros: the smoothers one step per sample, the compressors' reductions
// down their release, the automatic release toward its longest time (a crest
// of 0 selects it), the peak intervals, the histories, the loudness blocks
// and the readouts. What the zeros replace is
// below -200 dBFS in the signal and below 1e-12 in the mean squares, where the
// readouts floor at -120 dB and the auto gain stops following (1e-6), so the
// readouts are those of the whole loop and the signal after silence differs
// from it far below -120 dBFS.
#include "dsp/MasterBusProcessor.h"

#include "dsp/SendSilence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zem::dsp
{

namespace
{
    /** The readouts' floor for a mean square (-120 dB). */
    constexpr float quietMeanSquare = 1.0e-12f;

    bool quiet (const std::array<Biquad, 2>& pair) noexcept
    {
        for (const auto& section : pair)
            if (! (std::fabs (section.z1) < silence::floor && std::fabs (section.z2) < silence::floor))
                return false;
        return true;
    }

    bool quietSquares (std::initializer_list<float> meanSquares) noexcept
    {
        for (const float v : meanSquares)
            if (! (std::fabs (v) < quietMeanSquare))
                return false;
        return true;
    }
} // namespace

void MasterBusProcessor::setMetering (bool on) noexcept
{
    // Off, the meters' trackers stand still wherever they were; back on they
    // go on from there, so they must be looked at again before resting.
    if (on != metering)
        silent = false;
    metering = on;
}

bool MasterBusProcessor::signalIsQuiet() const noexcept
{
    for (const auto* pair : { &bassLp1, &bassLp2, &bassHp1, &bassHp2, &lowLp1, &lowLp2, &lowHp1, &lowHp2,
                              &highLp1, &highLp2, &highHp1, &highHp2, &highAllPass, &toneLowPass })
        if (! quiet (*pair))
            return false;
    for (const auto& o : oversamplers)
        if (! (silence::isBelowFloor (o.in.data(), o.in.size()) && silence::isBelowFloor (o.ev.data(), o.ev.size())
               && silence::isBelowFloor (o.od.data(), o.od.size())))
            return false;
    for (const auto& ring : dryRing)
        if (! silence::isBelowFloor (ring.data(), ring.size()))
            return false;
    if (! (gluePeakHold < silence::floor))
        return false;
    if (! quietSquares ({ glueLevel, inputMeanSquare, autoGainMeanSquare }))
        return false;
    // Without metering the meters' own states stand still and are not signal.
    if (metering)
        return quiet (kShelf) && quiet (kHighPass)
               && quietSquares ({ outputMeanSquare, leftMeanSquare, rightMeanSquare, lrProduct, leftSquared, rightSquared });
    return true;
}

void MasterBusProcessor::noticeSilence() noexcept
{
    if (! signalIsQuiet())
        return;
    for (auto* pair : { &bassLp1, &bassLp2, &bassHp1, &bassHp2, &lowLp1, &lowLp2, &lowHp1, &lowHp2,
                        &highLp1, &highLp2, &highHp1, &highHp2, &highAllPass, &toneLowPass })
        for (auto& section : *pair)
            section.clear();
    for (auto& o : oversamplers)
    {
        o.in.fill (0.0f);
        o.ev.fill (0.0f);
        o.od.fill (0.0f);
    }
    for (auto& ring : dryRing)
        ring.fill (0.0f);
    glueLevel = gluePeakHold = 0.0f;
    inputMeanSquare = autoGainMeanSquare = 0.0f;
    if (metering)
    {
        for (auto* pair : { &kShelf, &kHighPass })
            for (auto& section : *pair)
                section.clear();
        outputMeanSquare = leftMeanSquare = rightMeanSquare = 0.0f;
        lrProduct = leftSquared = rightSquared = 0.0f;
    }
    silent = true;
    quietHistory = 0;
}

void MasterBusProcessor::writeQuietHistories (int count) noexcept
{
    // Zeros go in only until the rings hold nothing else.
    const int zeros = quietHistory < historySize ? std::min (count, historySize) : 0;
    quietHistory = std::min (historySize, quietHistory + count);
    for (auto* position : { &scopePosition, &stereoPosition })
    {
        const int32_t start = position->load (std::memory_order_relaxed);
        const int32_t end = (int32_t) ((start + (int64_t) count) % historySize);
        for (int j = zeros; j > 0; --j)
        {
            const auto at = (size_t) ((end - j + historySize) % historySize);
            if (position == &scopePosition)
                scopeRing[at].store (0.0f, std::memory_order_relaxed);
            else
            {
                leftRing[at].store (0.0f, std::memory_order_relaxed);
                rightRing[at].store (0.0f, std::memory_order_relaxed);
            }
        }
        // release: the zeros are in before readers see the position
        position->store (end, std::memory_order_release);
    }
}

void MasterBusProcessor::processSilence (int count) noexcept
{
    if (! silent || count <= 0)
        return;

    // A crossover move is designed as in any block; the glue's times are set
    // again at the top of the next block that carries signal.
    updateCrossovers();

    // Every smoother steps once per sample in the sample loop; a settled one
    // stays where it is, so each runs only until it settles.
    if (! settings.autoGain)
        autoGainSmoother.target = 1.0f;
    for (auto* s : { &bassMonoSwitch, &multibandSwitch, &glueWet, &glueDry, &bandGains[0], &bandGains[1], &bandGains[2],
                     &saturationAmount, &driveGain, &outputGain, &widthSmoother, &ceilingGain, &autoGainSmoother })
        for (int n = 0; n < count && ! s->isSettled(); ++n)
            s->next();

    // The compressors' reductions fall toward 0 as their release lets them
    // (the glue's release taken at the top of the block, from the automatic
    // release when that is chosen) and snap to 0 below 1e-5 dB.
    if (glueEnvelope.gainReduction != 0.0f)
        setGlueTimes();
    for (auto* e : { &bandEnvelopes[0], &bandEnvelopes[1], &bandEnvelopes[2], &glueEnvelope })
        for (int n = 0; n < count && e->gainReduction != 0.0f; ++n)
            e->step (0.0f);

    // A crest of 0 selects the longest release; once a step moves it no
    // more, none will.
    for (int n = 0; n < count; ++n)
    {
        const float next = followAutoRelease (autoRelease, longestAutoRelease, autoReleasePole);
        if (next == autoRelease)
            break;
        autoRelease = next;
    }

    // The rings hold zeros, so only their positions move.
    for (auto& o : oversamplers)
        o.index = (o.index + count) & 15;
    dryIndex = (int32_t) ((dryIndex + (int64_t) count) % dryDelaySize);

    if (! metering)
        return;
    for (int left = count; left > 0;)
    {
        const int step = std::min (left, std::max (1, publishInterval - sampleCounter));
        sampleCounter += step;
        left -= step;
        if (sampleCounter >= publishInterval)
            publishPeaks();
    }
    writeQuietHistories (count);
    loudness.addSilence (count);
    publishMeters();
}

} // namespace zem::dsp
