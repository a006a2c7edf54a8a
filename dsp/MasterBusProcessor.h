#pragma once

#include "dsp/Biquad.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MasterBusCompressors.h"
#include "dsp/MasterBusPassStages.h"
#include "dsp/MasterMeterSnapshot.h"
#include "dsp/ParamSmoother.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zem::dsp
{

/** The last stage of the master signal. In one pass per sample: bass mono, a
    three-band compressor on Linkwitz-Riley bands, a stereo-linked glue
    compressor with parallel mix and automatic release, saturation at twice the
    sample rate, automatic gain matching, output gain, width and a soft-clipping
    ceiling; then it meters its own output (levels, peaks, correlation, BS.1770
    loudness) and keeps three 4096-sample histories for the view.

    Threads: setters, prepare, reset and process run on one thread at a time
    (the audio thread, or the engine's prepare/reset while no audio runs) and
    never lock or allocate; all storage is members, so the object is large and
    lives in the engine's effects block. meterSnapshot, readScopeHistory,
    readStereoHistory and getSampleRate may run on any thread at any time.

    A non-finite sample does not stay: once per block every section whose
    state went non-finite is reset, and the block's non-finite output samples
    are written as 0, so one bad sample costs at most one block. */
class MasterBusProcessor
{
public:
    static constexpr int historySize = 4096;
    static constexpr int dryDelaySize = 16; // the oversampler's latency plus one
    /** Samples by which the processor delays its whole signal (saturation on or off). */
    static constexpr int latencySamples = dryDelaySize - 1;

    /** Every setting as its setter stored it (dB, Hz, seconds, 0..1 as named). */
    struct Settings
    {
        bool bassMono = true;
        float bassMonoHz = 120.0f;
        bool multiband = true;
        float lowSplitHz = 150.0f;
        float highSplitHz = 2500.0f;
        std::array<float, 3> bandThresholdDb { -18.0f, -16.0f, -18.0f };
        std::array<float, 3> bandRatio { 2.5f, 2.0f, 2.0f };
        std::array<float, 3> bandGainDb { 0.0f, 0.0f, 0.0f };
        std::array<bool, 3> bandSolo { false, false, false };
        bool glue = true;
        float glueThresholdDb = -12.0f;
        float glueRatio = 4.0f;
        float glueAttackMs = 10.0f;
        float glueReleaseSeconds = -1.0f; // -1: automatic
        float glueMakeupDb = 2.0f;
        float glueMix = 1.0f;
        bool saturation = true;
        uint8_t saturationModel = 0; // 0 console, 1 tape, 2 tube; others as console
        float saturationDriveDb = 4.0f;
        float saturationToneHz = 18000.0f;
        float saturationAmount = 1.0f;
        bool autoGain = false;
        float outputGainDb = 0.0f;
        float width = 1.0f;
        float ceilingDb = -0.3f;
    };

    MasterBusProcessor() noexcept;

    // Setters: audio thread (or while no audio runs). Each clamps and stores;
    // a NaN argument is ignored and the previous value stays.
    /** Blends the lows of both channels to mono (glides over 20 ms). */
    void setBassMono (bool on) noexcept;
    /** Bass-mono crossover, 40..300 Hz; redesigned at the next block. */
    void setBassMonoFrequency (float hz) noexcept;
    /** Three-band compressor on or off; off glides every band gain to 1. */
    void setMultiband (bool on) noexcept;
    /** Low split 60..7500 Hz; high split at least 1.6 x low, at most 12000 Hz. */
    void setCrossovers (float lowHz, float highHz) noexcept;
    /** Band 0..2 threshold, -40..0 dB; other bands ignored. */
    void setBandThreshold (int band, float db) noexcept;
    /** Band 0..2 ratio, 1..8. */
    void setBandRatio (int band, float ratio) noexcept;
    /** Band 0..2 make-up gain, -12..12 dB. */
    void setBandGain (int band, float db) noexcept;
    /** Band 0..2 solo; any solo mutes the unsoloed bands while multiband is on. */
    void setBandSolo (int band, bool on) noexcept;
    /** Glue on or off; fades through its wet and dry gains over 20 ms. */
    void setGlueEnabled (bool on) noexcept;
    /** -30..0 dB. */
    void setGlueThreshold (float db) noexcept;
    /** 1..20. */
    void setGlueRatio (float ratio) noexcept;
    /** 0.1..30 ms. */
    void setGlueAttack (float ms) noexcept;
    /** 0.1..1.2 s; any negative value selects the automatic release. */
    void setGlueRelease (float seconds) noexcept;
    /** 0..15 dB. */
    void setGlueMakeup (float db) noexcept;
    /** Parallel mix, 0 dry .. 1 wet. */
    void setGlueMix (float mix) noexcept;
    /** Saturation on or off; fades its amount over 20 ms. */
    void setSaturationEnabled (bool on) noexcept;
    /** 0 console, 1 tape, 2 tube; any other value is stored and sounds as console. */
    void setSaturationModel (uint8_t model) noexcept;
    /** 0..18 dB. */
    void setSaturationDrive (float db) noexcept;
    /** Tone low-pass 2000..20000 Hz (tape sits at 0.6 of it). */
    void setSaturationTone (float hz) noexcept;
    /** Wet share of the saturation, 0..1. */
    void setSaturationAmount (float amount) noexcept;
    /** Matches the output level to the input level. */
    void setAutoGain (bool on) noexcept;
    /** -12..12 dB. */
    void setOutputGain (float db) noexcept;
    /** Stereo width, 0 mono .. 1 as is .. 2 wide. */
    void setWidth (float width) noexcept;
    /** Soft-clip ceiling, -6..0 dB. */
    void setCeiling (float db) noexcept;

    /** The stored settings (same thread as the setters). */
    [[nodiscard]] const Settings& getSettings() const noexcept { return settings; }
    /** True while a crossover change waits for the next block (same thread). */
    [[nodiscard]] bool areCrossoversDirty() const noexcept { return crossoversDirty; }
    /** The tone low-pass frequency the current model, tone and rate give (Hz). */
    [[nodiscard]] float getToneFilterFrequency() const noexcept;
    /** Samples per meter publication and per loudness block (same thread). */
    [[nodiscard]] int getPublishInterval() const noexcept { return publishInterval; }
    [[nodiscard]] int getLoudnessBlockLength() const noexcept { return loudness.getBlockLength(); }
    /** The running sample rate (Hz). Any thread. */
    [[nodiscard]] float getSampleRate() const noexcept { return publishedSampleRate.load (std::memory_order_relaxed); }

    // Readers: any thread, never block.
    /** The eighteen readouts, each a relaxed load (two publications may mix). */
    [[nodiscard]] MasterMeterSnapshot meterSnapshot() const noexcept;
    /** Copies the newest min(count, 4096) mono scope samples, oldest first; returns the count. */
    int readScopeHistory (float* dst, int count) const noexcept;
    /** The same for the left and right output; 0 when either pointer is null. */
    int readStereoHistory (float* left, float* right, int count) const noexcept;

    /** Rates of 1000 Hz or less run at 48000. Designs, then reset(). */
    void prepare (float sampleRate) noexcept;
    /** Clears every state, snaps the smoothers to their targets, empties meters and histories. */
    void reset() noexcept;
    /** count samples in place; right may be null (mono: only left is written).
        Does nothing at all for a null left or a count of 0 or less. */
    void process (float* left, float* right, int count) noexcept;

    /** True once its input has been exactly 0 and every state that carries
        signal has decayed below -200 dBFS (its level trackers below 1e-12,
        where their readouts floor at -120 dB): it holds exact zeros there
        then, and a block of zeros leaves the output at zeros and moves only
        what is not signal (the smoothers, the automatic release, the meters'
        counters and peaks, the histories and the loudness blocks), as the
        whole sample loop would. True after reset(). Same thread as process. */
    [[nodiscard]] bool isSilent() const noexcept { return silent; }
    /** count samples of silence through a silent processor (isSilent()):
        what process does with a block of zeros, without the signal path. */
    void processSilence (int count) noexcept;

    /** Off: the output is the same, but no readout, history or loudness figure
        is kept (for a processor whose meters nobody reads, as an export's).
        Same thread as process. On when constructed. */
    void setMetering (bool on) noexcept;
    [[nodiscard]] bool isMetering() const noexcept { return metering; }

private:
    using Pair = std::array<Biquad, 2>; // 0 left, 1 right

    void updateCrossovers() noexcept;
    void updateBandGains() noexcept;
    void updateToneFilter() noexcept;
    /** The glue envelope's attack and release for the next block (its release
        the automatic one when that is chosen). */
    void setGlueTimes() noexcept;

    struct BlockConstants
    {
        std::array<float, 3> bandKnee {}; // linear level where each band's knee begins
        float glueKnee = 0.0f;
        uint8_t model = 0;
    };

    /** The sample loop (MasterBusSampleLoop.cpp), in passes of passLength;
        `linked`: mono with both paths in the same state, so the right path is
        the left one and is not computed twice. */
    template <bool linked>
    void processSamples (float* left, float* right, int count, const BlockConstants& block) noexcept;
    /** Input tracker, bass mono, bands, scope and glue into passSignal. */
    template <bool linked>
    void runToGlue (const float* left, const float* right, int count, const BlockConstants& block) noexcept;
    /** The oversampled saturation and its dry path, passSignal in place. */
    template <bool linked>
    void saturatePass (int count, uint8_t model) noexcept;
    template <bool linked>
    void mixDry (float& l, float& r, float sl, float sr, float amount) noexcept;
    /** One channel's oversampler over a pass at a settled drive. */
    void oversampleSettled (int channel, const float* input, float* output, int count, uint8_t model, float drive) noexcept;
    /** Auto gain, output gain, width, ceiling and the meters, into the block. */
    template <bool linked>
    void finishSamples (float* left, float* right, int count) noexcept;
    [[nodiscard]] bool channelsAreLinked() const noexcept;
    void copyLeftStateToRight() noexcept;

    float saturateOversampled (int channel, float v, uint8_t model, float drive) noexcept;
    template <bool linked>
    void meterSample (float l, float r) noexcept;
    /** The interval's peaks into their readouts; then a new interval. */
    void publishPeaks() noexcept;
    void publishMeters() noexcept;
    /** After a block of zeros: whether every signal state is below its floor,
        and if so those states to exact zeros and the processor silent. */
    void noticeSilence() noexcept;
    [[nodiscard]] bool signalIsQuiet() const noexcept;
    /** Zeros written into the histories as count silent samples. */
    void writeQuietHistories (int count) noexcept;
    bool repairNonFiniteState() noexcept;

    void clearMeterTrackers() noexcept;
    void resetGlue() noexcept;

    float sampleRate = 48000.0f;
    Settings settings;

    Pair bassLp1, bassLp2, bassHp1, bassHp2;
    Pair lowLp1, lowLp2, lowHp1, lowHp2;
    Pair highLp1, highLp2, highHp1, highHp2;
    Pair highAllPass;
    Pair toneLowPass;
    Pair kShelf, kHighPass;

    bool crossoversDirty = true;

    std::array<CompressorEnvelope, 3> bandEnvelopes {};
    CompressorEnvelope glueEnvelope {};
    float glueLevel = 0.0f;            // mean square entering the glue
    float gluePeakHold = 0.0f;         // decaying peak of the same signal
    float autoRelease = 0.4f;          // s

    std::array<OversamplerChannel, 2> oversamplers {};
    HalfBandTaps halfBand {};

    std::array<std::array<float, dryDelaySize>, 2> dryRing {};
    int32_t dryIndex = 0;

    float saturationNormaliser = 1.0f, cachedDrive = -1.0f;
    float tubeOffset = 0.0f; // tanh(0.28 x cached drive)
    uint8_t cachedModel = 0;

    ParamSmoother bassMonoSwitch { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother multibandSwitch { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother glueWet { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother glueDry { 0.0f, 0.0f, 0.0f, 1.0f };
    std::array<ParamSmoother, 3> bandGains { ParamSmoother { 0.0f, 0.0f, 0.0f, 1.0f },
                                             ParamSmoother { 0.0f, 0.0f, 0.0f, 1.0f },
                                             ParamSmoother { 0.0f, 0.0f, 0.0f, 1.0f } };
    ParamSmoother saturationAmount { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother driveGain { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother outputGain { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother widthSmoother { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother ceilingGain { 1.0f, 1.0f, 1.0f, 1.0f };
    ParamSmoother autoGainSmoother { 1.0f, 1.0f, 1.0f, 1.0f };

    // Level trackers (mean squares of 0.5 (l^2 + r^2) unless named otherwise).
    float inputMeanSquare = 0.0f, outputMeanSquare = 0.0f, autoGainMeanSquare = 0.0f;
    float leftMeanSquare = 0.0f, rightMeanSquare = 0.0f;
    float lrProduct = 0.0f, leftSquared = 0.0f, rightSquared = 0.0f; // correlation, 250 ms
    float leftPeak = 0.0f, rightPeak = 0.0f, saturationInputPeak = 0.0f;
    int32_t sampleCounter = 0;
    int32_t publishInterval = 1024;
    float levelPole = 0.0f, correlationPole = 0.0f, glueLevelPole = 0.0f,
          autoReleasePole = 0.0f, autoGainPole = 0.0f;

    LoudnessMeter loudness;
    bool metering = true;
    bool silent = false;
    int32_t quietHistory = 0; // newest history samples known to be 0, up to historySize

    // One pass of the sample loop: the signal between its stages, the input
    // tracker and saturation peak per sample, linear copies of the oversampler.
    static constexpr int passLength = 256;
    std::array<std::array<float, passLength>, 2> passSignal {};
    std::array<std::array<float, passLength>, 2> passWet {};
    std::array<float, passLength> passInputMeanSquare {};
    std::array<std::array<float, passLength>, 6> passBands {}; // low, mid, high: left, then right
    std::array<std::array<float, passLength>, 3> passBandGains {};
    masterbus::BandTargets bandTargets {}; // zeros between passes
    std::array<float, passLength> passGlueGain {}, passGlueWet {}, passGlueDry {};
    std::array<float, passLength> passGluePeak {}, passGlueTarget {}, passGlueSelected {}, passGlueHold {};
    std::array<float, passLength> passSaturationPeak {};
    std::array<float, passLength> passCeiling {}, passOutputMeanSquare {}, passOutputGain {};
    std::array<std::array<float, passLength>, 2> passOutput {};
    std::array<float, passLength + 15> passHistory {}, passEven {}, passOdd {};

    // Written by the audio thread only; elements are relaxed atomics so that a
    // reader copying during a write never sees a torn value.
    std::array<std::atomic<float>, historySize> scopeRing {};
    std::array<std::atomic<float>, historySize> leftRing {};
    std::array<std::atomic<float>, historySize> rightRing {};
    std::atomic<int32_t> scopePosition { 0 };  // stored with release after the sample
    std::atomic<int32_t> stereoPosition { 0 };

    enum Readout : int
    {
        band0 = 0, band1, band2, glueReduction, glueLevelDb, autoReleaseSeconds,
        saturationPeak, inputLevel, outputLevel, peak, leftPeakDb, rightPeakDb,
        leftRms, rightRms, correlation, momentary, shortTerm, integrated, readoutCount
    };
    std::array<std::atomic<float>, readoutCount> readouts;
    std::atomic<float> publishedSampleRate { 48000.0f };
};

} // namespace zem::dsp
