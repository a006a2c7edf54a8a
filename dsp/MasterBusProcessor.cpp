#include "dsp/MasterBusProcessor.h"

#include "dsp/MasterBusSaturation.h"

#include <cmath>
#include <cstring>

namespace zem::dsp
{

namespace
{
    constexpr float butterworthQ = 0.70710677f;
    constexpr float dbToGainFactor = 0.11512925f; // ln(10) / 20

    inline float dbToGain (float db) noexcept { return fastmath::exp (db * dbToGainFactor); }

    /** Lower bound first, then the upper bound against the unclamped value. The
        setters ignore a NaN before clamping: stored, it would reach the signal
        and silence the bus until the next finite value. */
    inline float clampSetting (float v, float lo, float hi) noexcept
    {
        float r = v;
        if (v < lo) r = lo;
        if (v > hi) r = hi;
        return r;
    }

    /** exp(-1 / (T fs)) when T fs > 1, else 0. */
    inline float pole (float seconds, float fs) noexcept { return CompressorEnvelope::coefficientFor (seconds, fs); }

    /** The compressors' level keeps the C library's log10: the gain they derive
        from it passes up to 30 dB of make-up, drive and output gain, so a
        rounding of the level one ulp off moves the output by about 1e-6. */
    inline float levelDb (float magnitude) noexcept
    {
        return magnitude > 1.0e-6f ? 20.0f * std::log10 (magnitude) : -120.0f;
    }

    inline float larger (float a, float b) noexcept { return b > a ? b : a; }

    inline bool isValidBand (int band) noexcept { return band >= 0 && band <= 2; }
} // namespace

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
    if (std::isnan (hz))
        return;
    const float v = clampSetting (hz, 40.0f, 300.0f);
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
    updateBandGains();
}

void MasterBusProcessor::setCrossovers (float lowHz, float highHz) noexcept
{
    if (std::isnan (lowHz) || std::isnan (highHz))
        return;
    const float low = clampSetting (lowHz, 60.0f, 7500.0f);
    float high = highHz;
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
    setGlueEnabled (settings.glue);
}

void MasterBusProcessor::setSaturationEnabled (bool on) noexcept
{
    settings.saturation = on;
    saturationAmount.target = on ? settings.saturationAmount : 0.0f;
}

void MasterBusProcessor::setSaturationModel (uint8_t model) noexcept
{
    if (model == settings.saturationModel)
        return;
    settings.saturationModel = model;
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
    if (! crossoversDirty)
        return;
    crossoversDirty = false;
    const float fs = sampleRate;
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
        highAllPass[ch].designAllPass (settings.highSplitHz, butterworthQ, fs);
    }
}

void MasterBusProcessor::updateBandGains() noexcept
{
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
    sampleRate = newSampleRate > 1000.0f ? newSampleRate : 48000.0f;
    const float fs = sampleRate;
    publishedSampleRate.store (fs, std::memory_order_relaxed);

    for (auto* s : { &outputGain, &widthSmoother, &ceilingGain, &driveGain, &bandGains[0], &bandGains[1], &bandGains[2] })
        s->setTimeConstant (0.008f, fs);
    for (auto* s : { &bassMonoSwitch, &multibandSwitch, &glueWet, &glueDry, &saturationAmount })
        s->setTimeConstant (0.020f, fs);
    autoGainSmoother.setTimeConstant (0.050f, fs);

    bandEnvelopes[0].setTimes (0.030f, 0.250f, fs);
    bandEnvelopes[1].setTimes (0.010f, 0.150f, fs);
    bandEnvelopes[2].setTimes (0.003f, 0.080f, fs);

    levelPole = pole (0.3f, fs);
    correlationPole = pole (0.25f, fs);
    glueLevelPole = pole (0.3f, fs);
    autoReleasePole = pole (0.8f, fs);
    autoGainPole = pole (0.6f, fs);

    const double interval = std::trunc (0.02 * (double) fs);
    publishInterval = interval > 1.0 ? (int32_t) interval : 1;
    const double block = std::trunc ((double) fs / 10.0);
    loudness.setBlockLength (block > 1.0 ? (int) block : 1);

    designHalfBand (halfBand);
    LoudnessMeter::designKWeighting (kShelf[0], kHighPass[0], fs);
    kShelf[1] = kShelf[0];
    kHighPass[1] = kHighPass[0];

    crossoversDirty = true;
    updateCrossovers();
    updateToneFilter();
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
    for (auto& g : bandGains)
        g.snapTo (g.target);

    inputMeanSquare = autoGainMeanSquare = 0.0f;
    clearMeterTrackers();
    for (size_t i = 0; i < (size_t) historySize; ++i)
    {
        scopeRing[i].store (0.0f, std::memory_order_relaxed);
        leftRing[i].store (0.0f, std::memory_order_relaxed);
        rightRing[i].store (0.0f, std::memory_order_relaxed);
    }
    loudness.reset();
    readouts[integrated].store (LoudnessMeter::floorLufs, std::memory_order_relaxed);
}

//==============================================================================
float MasterBusProcessor::saturateOversampled (int channel, float v, uint8_t model, float drive) noexcept
{
    if (drive != cachedDrive || model != cachedModel)
    {
        saturationNormaliser = masterbus::saturationNormaliser (model, drive);
        tubeOffset = fastmath::tanh (0.28f * drive);
        cachedDrive = drive;
        cachedModel = model;
    }
    auto& oversampler = oversamplers[(size_t) channel];
    // The same curves as masterbus::saturationCurve, with the tube's constant
    // offset taken from the cache instead of a tanh per phase.
    switch (model)
    {
        case masterbus::tape:
            return oversampler.process (v, halfBand, [drive] (float x) noexcept
                                        { return masterbus::saturationCurve (masterbus::tape, x, drive); },
                                        saturationNormaliser);
        case masterbus::tube:
            return oversampler.process (v, halfBand, [drive, offset = tubeOffset] (float x) noexcept
                                        { return fastmath::tanh (drive * (x + 0.28f)) - offset; },
                                        saturationNormaliser);
        default:
            return oversampler.process (v, halfBand, [drive] (float x) noexcept { return fastmath::tanh (drive * x); },
                                        saturationNormaliser);
    }
}

bool MasterBusProcessor::channelsAreLinked() const noexcept
{
    auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    for (const auto* pair : { &bassLp1, &bassLp2, &bassHp1, &bassHp2, &lowLp1, &lowLp2, &lowHp1, &lowHp2,
                              &highLp1, &highLp2, &highHp1, &highHp2, &highAllPass, &toneLowPass, &kShelf, &kHighPass })
        if (! same ((*pair)[0], (*pair)[1]))
            return false;
    return same (oversamplers[0], oversamplers[1]) && same (dryRing[0], dryRing[1]);
}

void MasterBusProcessor::copyLeftStateToRight() noexcept
{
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

    updateCrossovers();

    glueEnvelope.setTimes (settings.glueAttackMs * 0.001f,
                           settings.glueReleaseSeconds >= 0.0f ? settings.glueReleaseSeconds : autoRelease,
                           sampleRate);

    // Linear levels where each soft knee begins: quieter samples skip the log.
    BlockConstants block;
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

    if (repairNonFiniteState())
    {
        for (int n = 0; n < count; ++n)
        {
            if (! std::isfinite (left[n])) left[n] = 0.0f;
            if (right != nullptr && ! std::isfinite (right[n])) right[n] = 0.0f;
        }
    }

    publishMeters();
}

template <bool linked>
void MasterBusProcessor::processSamples (float* left, float* right, int count, const BlockConstants& block) noexcept
{
    const bool stereo = right != nullptr;
    const uint8_t model = block.model;

    for (int n = 0; n < count; ++n)
    {
        float l = left[n];
        float r = stereo ? right[n] : l;

        inputMeanSquare = inputMeanSquare * levelPole + (1.0f - levelPole) * 0.5f * (l * l + r * r);

        // Bass mono: the sections run whether it is on or off, so switching glides.
        {
            const float m = bassMonoSwitch.next();
            float lowL = bassLp2[0].process (bassLp1[0].process (l));
            float lowR = linked ? lowL : bassLp2[1].process (bassLp1[1].process (r));
            const float highL = bassHp2[0].process (bassHp1[0].process (l));
            const float highR = linked ? highL : bassHp2[1].process (bassHp1[1].process (r));
            const float mono = 0.5f * (lowL + lowR);
            lowL = lowL + (mono - lowL) * m;
            lowR = lowR + (mono - lowR) * m;
            l = lowL + highL;
            r = lowR + highR;
        }

        // Three Linkwitz-Riley bands; the all-pass gives the low band the high
        // split's phase so the bands sum flat.
        {
            const float mb = multibandSwitch.next();
            std::array<float, 3> bl {}, br {};
            bl[0] = highAllPass[0].process (lowLp2[0].process (lowLp1[0].process (l)));
            const float restL = lowHp2[0].process (lowHp1[0].process (l));
            bl[1] = highLp2[0].process (highLp1[0].process (restL));
            bl[2] = highHp2[0].process (highHp1[0].process (restL));
            if constexpr (linked)
            {
                br = bl;
            }
            else
            {
                br[0] = highAllPass[1].process (lowLp2[1].process (lowLp1[1].process (r)));
                const float restR = lowHp2[1].process (lowHp1[1].process (r));
                br[1] = highLp2[1].process (highLp1[1].process (restR));
                br[2] = highHp2[1].process (highHp1[1].process (restR));
            }

            float outL = 0.0f, outR = 0.0f;
            for (size_t i = 0; i < 3; ++i)
            {
                const float aL = std::fabs (bl[i]), aR = std::fabs (br[i]);
                const float p = aR > aL ? aR : aL;
                float t = 0.0f;
                if (p > block.bandKnee[i])
                    t = gainReductionDb (levelDb (p), settings.bandThresholdDb[i], settings.bandRatio[i], 4.0f);
                bandEnvelopes[i].step (t);
                const float w = bandEnvelopes[i].gainReduction * mb;
                const float g = w > 0.0f ? dbToGain (-w) : 1.0f;
                const float q = bandGains[i].next() * g;
                outL += bl[i] * q;
                outR += br[i] * q;
            }
            l = outL;
            r = outR;
        }

        {
            const int32_t i = scopePosition.load (std::memory_order_relaxed);
            scopeRing[(size_t) i].store (0.5f * (l + r), std::memory_order_relaxed);
            // release: the sample above is complete before readers see the position
            scopePosition.store ((i + 1) % historySize, std::memory_order_release);
        }

        // Glue: stereo-linked, parallel mix, release following the crest factor.
        {
            const float wet = glueWet.next();
            const float dry = glueDry.next();
            const float aL = std::fabs (l), aR = std::fabs (r);
            const float p = aR > aL ? aR : aL;
            glueLevel = glueLevel * glueLevelPole + (1.0f - glueLevelPole) * 0.5f * (l * l + r * r);
            gluePeakHold = larger (gluePeakHold * glueLevelPole, p);
            float t = 0.0f;
            if (settings.glue && p > block.glueKnee)
                t = gainReductionDb (levelDb (p), settings.glueThresholdDb, settings.glueRatio, 2.0f);
            glueEnvelope.step (t);
            if (wet > 0.0f || dry < 1.0f)
            {
                const float g = dbToGain (settings.glueMakeupDb - glueEnvelope.gainReduction);
                l = l * dry + l * g * wet;
                r = r * dry + r * g * wet;
            }
            const float rms = larger (1.0e-6f, std::sqrt (glueLevel));
            const float crest = gluePeakHold / rms;
            const float a = clampSetting (1.4f - 0.22f * crest, 0.1f, 1.2f);
            autoRelease = a + (autoRelease - a) * autoReleasePole;
        }

        // Saturation at twice the rate, against a dry path of equal latency.
        {
            const float amount = saturationAmount.next();
            const float drive = driveGain.next();
            saturationInputPeak = larger (saturationInputPeak, larger (std::fabs (l), std::fabs (r)));
            const float sl = toneLowPass[0].process (saturateOversampled (0, l, model, drive));
            const float sr = linked ? sl : toneLowPass[1].process (saturateOversampled (1, r, model, drive));
            dryRing[0][(size_t) dryIndex] = l;
            if constexpr (! linked)
                dryRing[1][(size_t) dryIndex] = r;
            dryIndex = (dryIndex + 1) % dryDelaySize;
            const float dl = dryRing[0][(size_t) dryIndex];
            const float dr = linked ? dl : dryRing[1][(size_t) dryIndex];
            l = dl + (sl - dl) * amount;
            r = dr + (sr - dr) * amount;
        }

        autoGainMeanSquare = autoGainMeanSquare * levelPole + (1.0f - levelPole) * 0.5f * (l * l + r * r);
        if (! settings.autoGain)
            autoGainSmoother.target = 1.0f;
        else if (autoGainMeanSquare > 1.0e-6f && inputMeanSquare > 1.0e-6f)
        {
            const float g = clampSetting (std::sqrt (inputMeanSquare / autoGainMeanSquare), 0.25f, 4.0f);
            autoGainSmoother.target = g + (autoGainSmoother.target - g) * autoGainPole;
        }

        {
            const float gain = autoGainSmoother.next() * outputGain.next();
            const float w = widthSmoother.next();
            const float mid = 0.5f * (l + r) * gain;
            const float side = 0.5f * (l - r) * gain * w;
            const float c = ceilingGain.next();
            l = masterbus::ceilingSoftClip (mid + side, c);
            r = linked ? l : masterbus::ceilingSoftClip (mid - side, c);
        }

        left[n] = l;
        if (stereo)
            right[n] = r;

        meterSample<linked> (l, r);
    }
}

template <bool linked>
void MasterBusProcessor::meterSample (float l, float r) noexcept
{
    const float lp = levelPole, cp = correlationPole;
    outputMeanSquare = outputMeanSquare * lp + (1.0f - lp) * 0.5f * (l * l + r * r);
    leftMeanSquare = leftMeanSquare * lp + (1.0f - lp) * l * l;
    rightMeanSquare = rightMeanSquare * lp + (1.0f - lp) * r * r;
    lrProduct = lrProduct * cp + (1.0f - cp) * l * r;
    leftSquared = leftSquared * cp + (1.0f - cp) * l * l;
    rightSquared = rightSquared * cp + (1.0f - cp) * r * r;

    leftPeak = larger (leftPeak, std::fabs (l));
    rightPeak = larger (rightPeak, std::fabs (r));
    if (++sampleCounter >= publishInterval)
    {
        readouts[leftPeakDb].store (levelDb (leftPeak), std::memory_order_relaxed);
        readouts[rightPeakDb].store (levelDb (rightPeak), std::memory_order_relaxed);
        readouts[peak].store (levelDb (rightPeak > leftPeak ? rightPeak : leftPeak), std::memory_order_relaxed);
        readouts[saturationPeak].store (levelDb (saturationInputPeak), std::memory_order_relaxed);
        leftPeak = rightPeak = saturationInputPeak = 0.0f;
        sampleCounter = 0;
    }

    const int32_t i = stereoPosition.load (std::memory_order_relaxed);
    leftRing[(size_t) i].store (l, std::memory_order_relaxed);
    rightRing[(size_t) i].store (r, std::memory_order_relaxed);
    // release: both samples are complete before readers see the position
    stereoPosition.store ((i + 1) % historySize, std::memory_order_release);

    const float kl = kHighPass[0].process (kShelf[0].process (l));
    const float kr = linked ? kl : kHighPass[1].process (kShelf[1].process (r));
    loudness.addSample (kl, kr);
}

} // namespace zem::dsp
