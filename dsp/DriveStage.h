#pragma once

#include <cstdint>

namespace zem::dsp
{

/** One-channel distortion, one sample at a time: a drive-dependent pre-gain, one of five
    waveshapers, a wet/dry mix and an output level. Drive, mix and level glide over 3 ms;
    a style change crossfades over 5 ms.

    Styles: 0 soft clip (tanh), 1 hard clip, 2 overdrive (asymmetric, DC-blocked, toned),
    3 foldback, 4 bitcrusher; any other value passes the pre-gained input unshaped.

    Not synchronised: an engine instance lives on the audio thread, the distortion card's
    instance on the message thread. Plain value class; no allocation anywhere. */
class DriveStage
{
public:
    static constexpr float maxDrive = 5.0f;
    /** Output level is a linear gain up to 2: the pad drive's Level knob maps 0..100 % to
        0..2 with 50 % as unity. Owners that want 0..1 (the master drive) clamp before. */
    static constexpr float maxLevel = 2.0f;

    /** Sample rate in Hz (below 1 counts as 1; a non-finite rate keeps the previous one),
        sets the smoothing and crossfade steps, then resets. */
    void prepare (float sampleRate) noexcept;

    /** Restarts the noise sequence, clears the shaper states, snaps drive, mix and level to
        their targets and adopts the requested style; the next setters apply at once. */
    void reset() noexcept;

    /** 0..5. Non-finite values are ignored. */
    void setDrive (float drive) noexcept;
    /** 0..1 wet share. Non-finite values are ignored. */
    void setMix (float mix) noexcept;
    /** 0..2 linear output gain. Non-finite values are ignored. */
    void setLevel (float level) noexcept;

    [[nodiscard]] float driveTarget() const noexcept { return driveTargetValue; }
    [[nodiscard]] float mixTarget() const noexcept { return mixTargetValue; }
    [[nodiscard]] float levelTarget() const noexcept { return levelTargetValue; }

    /** One shaped sample. A non-finite input is processed as silence. */
    float processSample (float x) noexcept;

    /** count samples in place, each exactly as processSample would give it; once
        drive, mix, level and style have settled, without their per-sample
        bookkeeping. */
    void processBlock (float* samples, int count) noexcept;

private:
    /** True while the next samples would neither glide nor crossfade. */
    [[nodiscard]] bool isSettled() const noexcept;
    template <std::uint8_t settledStyle>
    void processSettled (float* samples, int count) noexcept;

    float shape (std::uint8_t shapeStyle, float x) noexcept;
    float overdrive (float u) noexcept;
    void updateToneCoefficient() noexcept;
    /** The settled overdrive over count samples, wet share and output gain fixed. */
    void overdriveSettled (float* samples, int count, float wet, float g) noexcept;
    float bitcrush (float u) noexcept;

    float rate = 48000.0f;
    float heldOutput = 0.0f;
    std::uint32_t noiseState = noiseSeed;
    std::int32_t holdCounter = 0;
    std::int32_t holdPeriod = 8;
    float previousInput = 0.0f;       // overdrive: pre-gained input of the previous sample
    float dcInput = 0.0f, dcOutput = 0.0f;
    float toneState = 0.0f;
    float toneCoefficient = 1.0f;
    float driveOfToneCoefficient = -1.0f; // -1: compute at the next use
    float smoothingCoefficient = 1.0f / 144.0f;
    float drive = 2.0f, mix = 1.0f, level = 1.0f; // smoothed
    bool running = false;
    std::uint8_t activeStyle = 1;
    std::uint8_t previousStyle = 1;
    float crossfade = 0.0f;           // weight of the previous style, 1 falling to 0
    float crossfadeStep = 1.0f / 240.0f;

public:
    std::uint8_t style = 1; // requested style, written by the owner

private:
    float driveTargetValue = 2.0f;
    float mixTargetValue = 1.0f;
    float levelTargetValue = 1.0f;

    static constexpr std::uint32_t noiseSeed = 625341585u; // 0x2545F491
};

} // namespace zem::dsp
