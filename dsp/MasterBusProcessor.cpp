/*
 * Turns the master settings into smoother targets and filter designs, then runs each audio block
 * through them in place. Setters clamp and store a value and, where needed, retarget a smoother,
 * redesign the tone filter at once or mark the crossovers for the next block. prepare derives what
 * depends on the sample rate and ends in reset, so it comes before the first process call. process
 * takes one of three routes: a shortcut for silence, a mono loop that computes only the left path,
 * or the full loop. After either loop it repairs non-finite state, publishes meters and checks
 * whether the signal has died away.
 */
#include "dsp/MasterBusProcessor.h"

#include "dsp/MasterBusLevels.h"
#include "dsp/MasterBusSaturation.h"
#include "dsp/SendSilence.h"

#include <cmath>
#include <cstring>

namespace zem::dsp
{

namespace
{
    // 1/sqrt(2). One second-order section with this Q is 3 dB down at its corner, so two in series
    // are 6 dB down, and such a low-pass and high-pass pair adds up to a flat magnitude.
    constexpr float butterworthQ = 0.70710677f;

    using masterbus::clampSetting;
    using masterbus::dbToGain;

    /** exp(-1 / (T fs)) when T fs > 1, else 0. */
    inline float pole (float seconds, float fs) noexcept { return CompressorEnvelope::coefficientFor (seconds, fs); }

    // Guards the size_t casts in the band setters: a band of -1 would otherwise become a huge
    // array index.
    inline bool isValidBand (int band) noexcept { return band >= 0 && band <= 2; }
} // namespace

// The readouts array has no initialiser of its own, so each element is stored here. A reader that
// asks before the first publication then gets the snapshot's defaults.
MasterBusProcessor::MasterBusProcessor() noexcept
{
    const MasterMeterSnapshot defaults;
    readouts[band0].store (defaults.bandGainReduction[0], std::memory_order_relaxed);
    readouts[band1].store (defaults.bandGainReduction[1], std::memory_order_relaxed);
    readouts[band2].store (defaults.bandGainReduction[2], std::memory_order_relaxed);
    readouts[glueReduction].store (defaults.glueGainReduction, std::memory_order_relaxed);
    readouts[glueLevelDb].store (defaults.glueLevel, std::memory_order_relaxed);
    readouts[autoReleaseSeconds].store (defaults.autoRelease, std::memory_order_relaxed);
    readouts[saturationPeak].store (defaults.saturationInputPeak, std::memory_order_relaxed);
    readouts[inputLevel].store (defaults.inputLevel, std::memory_order_relaxed);
    readouts[outputLevel].store (defaults.outputLevel, std::memory_order_relaxed);
    readouts[peak].store (defaults.peak, std::memory_order_relaxed);
    readouts[leftPeakDb].store (defaults.leftPeak, std::memory_order_relaxed);
    readouts[rightPeakDb].store (defaults.rightPeak, std::memory_order_relaxed);
    readouts[leftRms].store (defaults.leftRms, std::memory_order_relaxed);
    readouts[rightRms].store (defaults.rightRms, std::memory_order_relaxed);
    readouts[correlation].store (defaults.correlation, std::memory_order_relaxed);
    readouts[momentary].store (defaults.momentaryLoudness, std::memory_order_relaxed);
    readouts[shortTerm].store (defaults.shortTermLoudness, std::memory_order_relaxed);
    readouts[integrated].store (defaults.integratedLoudness, std::memory_order_relaxed);
}

//==============================================================================
void MasterBusProcessor::setBassMono (bool on) noexcept
{
    settings.bassMono = on;
    bassMonoSwitch.target = on ? 1.0f : 0.0f;
}

void MasterBusProcessor::setBassMonoFrequency (float hz) noexcept
{
    // NaN has to be stopped before the comparison below: it differs from everything, so it would
    // be stored and would force a redesign on every call.
    if (std::isnan (hz))
        return;
    const float v = clampSetting (hz, 40.0f, 300.0f);
    // Repeating the same frequency, as automation often does, costs no redesign of the filters.
    if (v != settings.bassMonoHz)
    {
        settings.bassMonoHz = v;
        crossoversDirty = true;
    }
}

void MasterBusProcessor::setMultiband (bool on) noexcept
{
    settings.multiband = on;
    multibandSwitch.target = on ? 1.0f : 0.0f;
    // The band gain targets depend on this switch as well as on gains and solos, so they are
    // worked out again.
    updateBandGains();
}

void MasterBusProcessor::setCrossovers (float lowHz, float highHz) noexcept
{
    if (std::isnan (lowHz) || std::isnan (highHz))
        return;
    // The low split is settled first because the high split's floor is measured from it. At its
    // top of 7500 Hz that floor is 1.6 x 7500 = 12000 Hz, so floor and upper limit never cross.
    const float low = clampSetting (lowHz, 60.0f, 7500.0f);
    float high = highHz;
    // For example, a low split of 1000 Hz with a requested high of 1200 Hz gives 1600 Hz, and a
    // request of 15000 Hz gives 12000 Hz.
    if (highHz > 12000.0f)
        high = 12000.0f;
    else if (highHz < 1.6f * low)
        high = 1.6f * low;

    if (low == settings.lowSplitHz && high == settings.highSplitHz)
        return;
    settings.lowSplitHz = low;
    settings.highSplitHz = high;
    crossoversDirty = true;
}

void MasterBusProcessor::setBandThreshold (int band, float db) noexcept
{
    // Storing is enough here: process rebuilds the band's knee level from this value for each
    // block it runs through the sample loop.
    if (isValidBand (band) && ! std::isnan (db))
        settings.bandThresholdDb[(size_t) band] = clampSetting (db, -40.0f, 0.0f);
}

void MasterBusProcessor::setBandRatio (int band, float ratio) noexcept
{
    if (isValidBand (band) && ! std::isnan (ratio))
        settings.bandRatio[(size_t) band] = clampSetting (ratio, 1.0f, 8.0f);
}

void MasterBusProcessor::setBandGain (int band, float db) noexcept
{
    if (! isValidBand (band) || std::isnan (db))
        return;
    settings.bandGainDb[(size_t) band] = clampSetting (db, -12.0f, 12.0f);
    updateBandGains();
}

void MasterBusProcessor::setBandSolo (int band, bool on) noexcept
{
    if (! isValidBand (band))
        return;
    settings.bandSolo[(size_t) band] = on;
    updateBandGains();
}

void MasterBusProcessor::setGlueEnabled (bool on) noexcept
{
    // Wet and dry targets sum to 1: a mix of 0.3 gives 0.3 and 0.7, and off gives 0 and 1. The
    // stored mix is untouched, so switching on again restores it.
    settings.glue = on;
    glueWet.target = on ? settings.glueMix : 0.0f;
    glueDry.target = on ? 1.0f - settings.glueMix : 1.0f;
}

void MasterBusProcessor::setGlueThreshold (float db) noexcept
{
    if (! std::isnan (db))
        settings.glueThresholdDb = clampSetting (db, -30.0f, 0.0f);
}

void MasterBusProcessor::setGlueRatio (float ratio) noexcept
{
    if (! std::isnan (ratio))
        settings.glueRatio = clampSetting (ratio, 1.0f, 20.0f);
}

void MasterBusProcessor::setGlueAttack (float ms) noexcept
{
    if (! std::isnan (ms))
        settings.glueAttackMs = clampSetting (ms, 0.1f, 30.0f);
}

void MasterBusProcessor::setGlueRelease (float seconds) noexcept
{
    if (std::isnan (seconds))
        return;
    // Negative values collapse to the one marker -1, which setGlueTimes tests for. Zero is not
    // negative, so it becomes the shortest manual release, 0.1 s.
    settings.glueReleaseSeconds = seconds < 0.0f ? -1.0f : clampSetting (seconds, 0.1f, 1.2f);
}

void MasterBusProcessor::setGlueMakeup (float db) noexcept
{
    if (! std::isnan (db))
        settings.glueMakeupDb = clampSetting (db, 0.0f, 15.0f);
}

void MasterBusProcessor::setGlueMix (float mix) noexcept
{
    if (std::isnan (mix))
        return;
    settings.glueMix = clampSetting (mix, 0.0f, 1.0f);
    // Passing the stored switch back in recomputes both targets without turning the glue on or
    // off.
    setGlueEnabled (settings.glue);
}

void MasterBusProcessor::setSaturationEnabled (bool on) noexcept
{
    settings.saturation = on;
    // Off only fades the wet share; drive, tone and the stored amount keep their values.
    saturationAmount.target = on ? settings.saturationAmount : 0.0f;
}

void MasterBusProcessor::setSaturationModel (uint8_t model) noexcept
{
    if (model == settings.saturationModel)
        return;
    settings.saturationModel = model;
    // The model helps decide the tone frequency: at a tone of 18000 Hz, changing from model 0 to
    // tape moves the low-pass to 10800 Hz.
    updateToneFilter();
}

void MasterBusProcessor::setSaturationDrive (float db) noexcept
{
    if (std::isnan (db))
        return;
    settings.saturationDriveDb = clampSetting (db, 0.0f, 18.0f);
    driveGain.target = dbToGain (settings.saturationDriveDb);
}

void MasterBusProcessor::setSaturationTone (float hz) noexcept
{
    if (std::isnan (hz))
        return;
    settings.saturationToneHz = clampSetting (hz, 2000.0f, 20000.0f);
    updateToneFilter();
}

void MasterBusProcessor::setSaturationAmount (float amount) noexcept
{
    if (std::isnan (amount))
        return;
    settings.saturationAmount = clampSetting (amount, 0.0f, 1.0f);
    // Refreshes the smoother's target only through the stored switch, so a new amount stays
    // inaudible while saturation is off.
    setSaturationEnabled (settings.saturation);
}

void MasterBusProcessor::setAutoGain (bool on) noexcept { settings.autoGain = on; }

void MasterBusProcessor::setOutputGain (float db) noexcept
{
    if (std::isnan (db))
        return;
    settings.outputGainDb = clampSetting (db, -12.0f, 12.0f);
    outputGain.target = dbToGain (settings.outputGainDb);
}

void MasterBusProcessor::setWidth (float width) noexcept
{
    if (std::isnan (width))
        return;
    settings.width = clampSetting (width, 0.0f, 2.0f);
    widthSmoother.target = settings.width;
}

void MasterBusProcessor::setCeiling (float db) noexcept
{
    if (std::isnan (db))
        return;
    settings.ceilingDb = clampSetting (db, -6.0f, 0.0f);
    ceilingGain.target = dbToGain (settings.ceilingDb);
}

//==============================================================================
void MasterBusProcessor::updateCrossovers() noexcept
{
    // Several setter calls between two blocks lead to a single redesign. The flag also stays
    // raised through silent blocks, since process returns from those before it gets here.
    if (! crossoversDirty)
        return;
    crossoversDirty = false;
    const float fs = sampleRate;
    // Both channels get identical arguments, which keeps their coefficients the same.
    // channelsAreLinked compares whole sections, so a difference here would rule out the
    // single-path mono loop.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        bassLp1[ch].designLowPass (settings.bassMonoHz, butterworthQ, fs);
        bassLp2[ch].designLowPass (settings.bassMonoHz, butterworthQ, fs);
        bassHp1[ch].designHighPass (settings.bassMonoHz, butterworthQ, fs);
        bassHp2[ch].designHighPass (settings.bassMonoHz, butterworthQ, fs);
        lowLp1[ch].designLowPass (settings.lowSplitHz, butterworthQ, fs);
        lowLp2[ch].designLowPass (settings.lowSplitHz, butterworthQ, fs);
        lowHp1[ch].designHighPass (settings.lowSplitHz, butterworthQ, fs);
        lowHp2[ch].designHighPass (settings.lowSplitHz, butterworthQ, fs);
        highLp1[ch].designLowPass (settings.highSplitHz, butterworthQ, fs);
        highLp2[ch].designLowPass (settings.highSplitHz, butterworthQ, fs);
        highHp1[ch].designHighPass (settings.highSplitHz, butterworthQ, fs);
        highHp2[ch].designHighPass (settings.highSplitHz, butterworthQ, fs);
        // The high split's low-pass and high-pass pairs sum to a second-order all-pass with this
        // Q. This section has that same phase response, for a signal that does not pass through
        // the split itself.
        highAllPass[ch].designAllPass (settings.highSplitHz, butterworthQ, fs);
    }
}

void MasterBusProcessor::updateBandGains() noexcept
{
    // With multiband on and only band 1 soloed, the targets are 0, band 1's gain and 0. With
    // multiband off, solos and gains are ignored and all three targets are 1.
    const bool anySolo = settings.bandSolo[0] || settings.bandSolo[1] || settings.bandSolo[2];
    for (size_t i = 0; i < 3; ++i)
    {
        float target = 1.0f;
        if (settings.multiband)
            target = (anySolo && ! settings.bandSolo[i]) ? 0.0f : dbToGain (settings.bandGainDb[i]);
        bandGains[i].target = target;
    }
}

float MasterBusProcessor::getToneFilterFrequency() const noexcept
{
    const float hz = settings.saturationModel == masterbus::tape ? settings.saturationToneHz * 0.6f
                                                                 : settings.saturationToneHz;
    // Keeps the corner below half the sample rate, where a low-pass can still be designed. At
    // 48000 Hz the limit is 21600 Hz; at 22050 Hz it is 9922.5 Hz, so a tone of 18000 Hz is
    // lowered to that.
    const float limit = 0.45f * sampleRate;
    return hz < limit ? hz : limit;
}

void MasterBusProcessor::updateToneFilter() noexcept
{
    const float hz = getToneFilterFrequency();
    for (auto& section : toneLowPass)
        section.designLowPass (hz, butterworthQ, sampleRate);
}

//==============================================================================
void MasterBusProcessor::prepare (float newSampleRate) noexcept
{
    // A NaN rate fails the comparison too and falls back to 48000.
    sampleRate = newSampleRate > 1000.0f ? newSampleRate : 48000.0f;
    const float fs = sampleRate;
    publishedSampleRate.store (fs, std::memory_order_relaxed);

    // Smoothers step once per sample, so their times must be set again for each rate. Gains glide
    // in 8 ms, on/off fades in 20 ms and the automatic gain in 50 ms.
    for (auto* s : { &outputGain, &widthSmoother, &ceilingGain, &driveGain, &bandGains[0], &bandGains[1], &bandGains[2] })
        s->setTimeConstant (0.008f, fs);
    for (auto* s : { &bassMonoSwitch, &multibandSwitch, &glueWet, &glueDry, &saturationAmount })
        s->setTimeConstant (0.020f, fs);
    autoGainSmoother.setTimeConstant (0.050f, fs);

    // Attack and release in seconds, shorter from the low band up to the high band.
    bandEnvelopes[0].setTimes (0.030f, 0.250f, fs);
    bandEnvelopes[1].setTimes (0.010f, 0.150f, fs);
    bandEnvelopes[2].setTimes (0.003f, 0.080f, fs);

    // One-pole averaging factors per sample: 0.3 s at 48000 Hz spans 14400 samples, which gives
    // exp(-1/14400), about 0.99993.
    levelPole = pole (0.3f, fs);
    correlationPole = pole (0.25f, fs);
    glueLevelPole = pole (0.3f, fs);
    autoReleasePole = pole (0.8f, fs);
    autoGainPole = pole (0.6f, fs);

    // Whole samples in 20 ms, 960 at 48000 Hz. The loudness block below is 100 ms, 4800 samples at
    // that rate.
    const double interval = std::trunc (0.02 * (double) fs);
    publishInterval = interval > 1.0 ? (int32_t) interval : 1;
    const double block = std::trunc ((double) fs / 10.0);
    loudness.setBlockLength (block > 1.0 ? (int) block : 1);

    designHalfBand (halfBand);
    LoudnessMeter::designKWeighting (kShelf[0], kHighPass[0], fs);
    // Copied rather than designed twice, so both channels hold the same coefficients.
    kShelf[1] = kShelf[0];
    kHighPass[1] = kHighPass[0];

    // The rate may have changed while the frequencies did not, and updateCrossovers would return
    // early without the flag.
    crossoversDirty = true;
    updateCrossovers();
    updateToneFilter();
    // Must come before reset, which snaps the band gains to whatever targets they already hold.
    updateBandGains();
    reset();
}

void MasterBusProcessor::resetGlue() noexcept
{
    glueEnvelope.gainReduction = 0.0f;
    glueLevel = 0.0f;
    gluePeakHold = 0.0f;
    autoRelease = 0.4f;
}

void MasterBusProcessor::clearMeterTrackers() noexcept
{
    outputMeanSquare = leftMeanSquare = rightMeanSquare = 0.0f;
    lrProduct = leftSquared = rightSquared = 0.0f;
    leftPeak = rightPeak = saturationInputPeak = 0.0f;
    sampleCounter = 0;
}

void MasterBusProcessor::reset() noexcept
{
    // The same list of channel pairs appears in channelsAreLinked and copyLeftStateToRight. A new
    // per-channel filter belongs in all three, or mono could leave the right path with stale
    // state.
    for (auto* pair : { &bassLp1, &bassLp2, &bassHp1, &bassHp2, &lowLp1, &lowLp2, &lowHp1, &lowHp2,
                        &highLp1, &highLp2, &highHp1, &highHp2, &highAllPass, &toneLowPass, &kShelf, &kHighPass })
        for (auto& section : *pair)
            section.clear();

    for (auto& e : bandEnvelopes)
        e.gainReduction = 0.0f;
    resetGlue();

    for (auto& o : oversamplers)
        o.clear();
    for (auto& ring : dryRing)
        ring.fill (0.0f);
    dryIndex = 0;

    // Snapping to the stored settings means playback starts at its final values instead of fading
    // in from earlier ones.
    bassMonoSwitch.snapTo (settings.bassMono ? 1.0f : 0.0f);
    multibandSwitch.snapTo (settings.multiband ? 1.0f : 0.0f);
    glueWet.snapTo (settings.glue ? settings.glueMix : 0.0f);
    glueDry.snapTo (settings.glue ? 1.0f - settings.glueMix : 1.0f);
    saturationAmount.snapTo (settings.saturation ? settings.saturationAmount : 0.0f);
    driveGain.snapTo (dbToGain (settings.saturationDriveDb));
    outputGain.snapTo (dbToGain (settings.outputGainDb));
    widthSmoother.snapTo (settings.width);
    ceilingGain.snapTo (dbToGain (settings.ceilingDb));
    autoGainSmoother.snapTo (1.0f);
    // Unlike the others, these rely on targets kept current by updateBandGains.
    for (auto& g : bandGains)
        g.snapTo (g.target);

    inputMeanSquare = autoGainMeanSquare = 0.0f;
    clearMeterTrackers();
    // The write positions stay where they are: with every element 0, it does not matter where a
    // reader starts.
    for (size_t i = 0; i < (size_t) historySize; ++i)
    {
        scopeRing[i].store (0.0f, std::memory_order_relaxed);
        leftRing[i].store (0.0f, std::memory_order_relaxed);
        rightRing[i].store (0.0f, std::memory_order_relaxed);
    }
    loudness.reset();
    // Only the integrated figure is overwritten here; the other readouts keep their last values
    // until the next publication.
    readouts[integrated].store (LoudnessMeter::floorLufs, std::memory_order_relaxed);
    // Every signal state is 0 now: at rest until something sounds.
    silent = true;
    quietHistory = historySize;
}

void MasterBusProcessor::setGlueTimes() noexcept
{
    // Called for each block that runs the sample loop, because the glue setters only store and
    // autoRelease can move between blocks. The envelope takes seconds, so an attack of 10 ms is
    // passed as 0.010.
    glueEnvelope.setTimes (settings.glueAttackMs * 0.001f,
                           settings.glueReleaseSeconds >= 0.0f ? settings.glueReleaseSeconds : autoRelease,
                           sampleRate);
}

bool MasterBusProcessor::channelsAreLinked() const noexcept
{
    // Compares bits, not values, so 0 and -0 count as different. Such a mismatch only costs
    // computing the right path separately; the output is the same.
    auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    for (const auto* pair : { &bassLp1, &bassLp2, &bassHp1, &bassHp2, &lowLp1, &lowLp2, &lowHp1, &lowHp2,
                              &highLp1, &highLp2, &highHp1, &highHp2, &highAllPass, &toneLowPass, &kShelf, &kHighPass })
        if (! same ((*pair)[0], (*pair)[1]))
            return false;
    return same (oversamplers[0], oversamplers[1]) && same (dryRing[0], dryRing[1]);
}

void MasterBusProcessor::copyLeftStateToRight() noexcept
{
    // The linked loop leaves the right path's state behind. Without this copy, a following stereo
    // block would start its right channel from old filter memory.
    for (auto* pair : { &bassLp1, &bassLp2, &bassHp1, &bassHp2, &lowLp1, &lowLp2, &lowHp1, &lowHp2,
                        &highLp1, &highLp2, &highHp1, &highHp2, &highAllPass, &toneLowPass, &kShelf, &kHighPass })
        (*pair)[1] = (*pair)[0];
    oversamplers[1] = oversamplers[0];
    dryRing[1] = dryRing[0];
}

void MasterBusProcessor::process (float* left, float* right, int count) noexcept
{
    if (left == nullptr || count <= 0)
        return;

    // Taken before the loops, which write their output over the input.
    const bool quietInput = silence::isZero (left, right, count);
    if (silent && quietInput)
    {
        processSilence (count); // zeros in, zeros out
        return;
    }
    silent = false;

    updateCrossovers();

    setGlueTimes();

    // Linear levels where each soft knee begins: quieter samples skip the log.
    BlockConstants block;
    // A band threshold of -18 dB starts its knee at -20 dB, a linear level of 0.1. The glue's knee
    // starts 1 dB below its threshold instead of 2.
    for (size_t i = 0; i < 3; ++i)
        block.bandKnee[i] = dbToGain (settings.bandThresholdDb[i] - 2.0f);
    block.glueKnee = dbToGain (settings.glueThresholdDb - 1.0f);
    block.model = settings.saturationModel;

    // Mono runs the right path on a copy of the left input. While both paths hold
    // the same state their results are the same bits, so the right path is
    // computed once and its state copied across at the end of the block.
    const bool linked = right == nullptr && channelsAreLinked();
    if (linked)
    {
        processSamples<true> (left, nullptr, count, block);
        copyLeftStateToRight();
    }
    else
    {
        processSamples<false> (left, right, count, block);
    }

    // Output is scanned only when some state had to be repaired, so ordinary blocks skip this
    // second pass over the samples.
    if (repairNonFiniteState())
    {
        for (int n = 0; n < count; ++n)
        {
            if (! std::isfinite (left[n])) left[n] = 0.0f;
            if (right != nullptr && ! std::isfinite (right[n])) right[n] = 0.0f;
        }
    }

    if (metering)
        publishMeters();
    // Only a block of zeros can end in silence. While filter and delay tails still ring, zeros
    // keep going through the full path, and the shortcut above opens once noticeSilence finds them
    // decayed.
    if (quietInput)
        noticeSilence();
}

} // namespace zem::dsp
