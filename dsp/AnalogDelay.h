#pragma once

#include "dsp/ParamSmoother.h"

#include <array>
#include <cstdint>

namespace zem::dsp
{

/** Tape-style echo of the first send bus: one mono line of 96,622 samples read
    by two taps whose delay wanders with a 0.55 Hz wow (the taps a quarter cycle
    apart) and a 6.3 Hz flutter; the time glides over 150 ms (a pitch bend, never
    a crossfade); the feedback loop runs a two-pole tone low-pass, a 90 Hz DC
    blocker, tanh saturation and a little noise, reaches 1.1, and freeze holds
    it at unity while the input is muted. Warmth darkens the tone and raises the
    drive and the noise together.

    The line is a member (about 380 kB). Not synchronised: one thread (the
    engine's audio thread) calls everything, the setters included, between
    blocks. Setters only store; the values reach the signal at the next block. */
class AnalogDelay
{
public:
    static constexpr int lineLength = 96622;
    static constexpr float maxReadDelay = 96619.0f;
    static constexpr float minTimeSeconds = 0.04f, maxTimeSeconds = 1.0f;
    static constexpr float maxFeedback = 1.1f;

    /** Starts or stops the 30 ms fade; switching on from silence starts from an empty line. */
    void setEnabled (bool on) noexcept;
    /** Seconds, clamped to 0.04..1; a non-finite value is ignored. */
    void setTime (float seconds) noexcept;
    /** 0..1.1 (above 1 the saturation keeps the loop bounded); a non-finite value is ignored. */
    void setFeedback (float amount) noexcept;
    /** 0..1: darker tone, more drive and noise; a non-finite value is ignored. */
    void setWarmth (float amount) noexcept;
    /** Depth of wow and flutter, 0..1; a non-finite value is ignored. */
    void setWobble (float amount) noexcept;
    /** Wet share 0..1; a non-finite value is ignored. */
    void setMix (float amount) noexcept;
    /** Holds the loop at unity feedback and mutes the input while on. */
    void setFreeze (bool on) noexcept;

    [[nodiscard]] bool isEnabled() const noexcept      { return enabled; }
    /** The on/off fade's level, 0..1: above 0 while switched on or still fading out. */
    [[nodiscard]] float getEnableGain() const noexcept { return enableGain; }
    /** Per-sample change of that level during the fade (30 ms at the prepared rate). */
    [[nodiscard]] float getEnableStep() const noexcept { return enableStep; }
    [[nodiscard]] float getTime() const noexcept       { return timeSeconds; }
    [[nodiscard]] float getFeedback() const noexcept   { return feedback; }
    [[nodiscard]] float getWarmth() const noexcept     { return warmth; }
    [[nodiscard]] float getWobble() const noexcept     { return wobble; }
    [[nodiscard]] float getMix() const noexcept        { return mix; }
    [[nodiscard]] bool isFrozen() const noexcept       { return freeze; }
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate; }
    /** The current (gliding) and the target delay, in samples. */
    [[nodiscard]] float getDelay() const noexcept       { return delay; }
    [[nodiscard]] float getTargetDelay() const noexcept { return targetDelay; }
    /** Smoothed values as the loop uses them. */
    [[nodiscard]] float getToneCoefficient() const noexcept { return toneSmoother.output; }
    [[nodiscard]] float getDrive() const noexcept           { return driveSmoother.output; }
    [[nodiscard]] float getNoiseLevel() const noexcept      { return noiseSmoother.output; }
    [[nodiscard]] float getInputGain() const noexcept       { return inputSmoother.output; }
    [[nodiscard]] float getLoopFeedback() const noexcept    { return feedbackSmoother.output; }
    /** Second tone stage of tap A (the loop's runaway probe). */
    [[nodiscard]] float getToneStateA() const noexcept { return toneA[1]; }
    /** The value written back into the line by the loop (saturated, DC-blocked tap A). */
    [[nodiscard]] float getFeedbackSignal() const noexcept { return feedbackSignal; }

    /** Tone low-pass in Hz for a warmth (7500 Hz at 0, 1200 Hz at 1). */
    [[nodiscard]] static float toneHzForWarmth (float warmthAmount) noexcept;

    /** Sets the per-sample steps for the rate (48000 when not positive), then resets. */
    void prepare (float newSampleRate) noexcept;
    /** Clears the line and snaps the smoothers and the delay; the noise is not reseeded. */
    void reset() noexcept;
    /** Restarts the tape noise from its seed, so that what follows plays as
        it did from construction (a host reactivating the engine). */
    void reseedNoise() noexcept { noiseState = noiseSeed; }
    /** In place; a null right channel means mono (the left gets dry plus the mean of both taps). */
    void process (float* left, float* right, int count) noexcept;

private:
    void applySettings() noexcept;
    void snapAll() noexcept;
    void clearLine() noexcept;
    [[nodiscard]] float nextNoise() noexcept;
    [[nodiscard]] float readLine (float delaySamples) const noexcept;

    std::array<float, lineLength> line {};
    int32_t writeIndex = 0;
    float sampleRate = 48000.0f;
    bool enabled = false;
    float timeSeconds = 0.28f, feedback = 0.6f, warmth = 0.55f, wobble = 0.35f, mix = 0.4f;
    bool freeze = false;
    ParamSmoother feedbackSmoother, toneSmoother, driveSmoother, drySmoother, wetSmoother, wobbleSmoother,
        inputSmoother, noiseSmoother;
    float delay = 0.0f, targetDelay = 0.0f;
    float glideCoefficient = 0.001f;
    float wowPhase = 0.0f, flutterPhase = 0.0f;       // cycles, 0..1
    float wowIncrement = 0.0f, flutterIncrement = 0.0f;
    std::array<float, 2> toneA {}, toneB {};
    float dcIn = 0.0f, dcOut = 0.0f;
    float dcPole = 0.99f;
    float feedbackSignal = 0.0f;
    static constexpr uint32_t noiseSeed = 0x1234567u;
    uint32_t noiseState = noiseSeed;
    float enableGain = 0.0f, enableStep = 0.0f;
    bool primed = false;
    bool dirty = true;
};

} // namespace zem::dsp
