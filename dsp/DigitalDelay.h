#pragma once

#include "dsp/ParamSmoother.h"

#include <array>
#include <cstdint>

namespace zem::dsp
{

/** Stereo feedback delay of the first send bus: two 192,008-sample lines read
    with four-point cubic interpolation, a one-pole tone low-pass on the echoes,
    ping-pong crossing, a 30 ms raised-cosine crossfade whenever the time
    changes, 8 ms parameter smoothing, a dry/wet mix and a 30 ms on/off fade.

    Both lines are members, so the object is large (about 1.5 MB): keep it on
    the heap. Not synchronised: one thread (the engine's audio thread) calls
    everything, the setters included, between blocks. Setters only store; the
    values reach the signal at the start of the next process call. */
class DigitalDelay
{
public:
    static constexpr int lineLength = 192008;
    static constexpr float maxDelaySamples = 192004.0f;
    static constexpr float maxReadDelay = 192005.0f;
    static constexpr float minTimeSeconds = 0.02f, maxTimeSeconds = 2.0f;
    static constexpr float maxFeedback = 0.95f;
    static constexpr float minToneHz = 1200.0f, maxToneHz = 16000.0f;
    static constexpr int numDivisions = 8;

    /** Starts or stops the 30 ms fade; switching on from silence starts from empty lines. */
    void setEnabled (bool on) noexcept;
    /** Seconds, clamped to 0.02..2; a non-finite value is ignored. */
    void setTime (float seconds) noexcept;
    /** 0..0.95; a non-finite value is ignored. */
    void setFeedback (float amount) noexcept;
    /** Tone low-pass in Hz, 1200..16000; a non-finite value is ignored. */
    void setTone (float hz) noexcept;
    /** Wet share 0..1; a non-finite value is ignored. */
    void setMix (float amount) noexcept;
    /** Crossing between the lines on or off. */
    void setPingPong (bool on) noexcept;

    [[nodiscard]] bool isEnabled() const noexcept     { return enabled; }
    /** The on/off fade's level, 0..1: above 0 while switched on or still fading out. */
    [[nodiscard]] float getEnableGain() const noexcept { return enableGain; }
    /** Per-sample change of that level during the fade (30 ms at the prepared rate). */
    [[nodiscard]] float getEnableStep() const noexcept { return enableStep; }
    [[nodiscard]] float getTime() const noexcept      { return timeSeconds; }
    [[nodiscard]] float getFeedback() const noexcept  { return feedback; }
    [[nodiscard]] float getTone() const noexcept      { return toneHz; }
    [[nodiscard]] float getMix() const noexcept       { return mix; }
    [[nodiscard]] bool isPingPong() const noexcept    { return pingPong; }
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate; }
    /** The delay being faded in (or the only one), in samples. */
    [[nodiscard]] float getReadDelay() const noexcept     { return readDelay; }
    /** The delay waiting for the running crossfade to end, or -1. */
    [[nodiscard]] float getPendingDelay() const noexcept  { return pendingDelay; }
    /** 0..1; 1 while no crossfade runs. */
    [[nodiscard]] float getCrossfadePosition() const noexcept { return crossfadePosition; }
    /** The wet signal of each line (the tone low-pass outputs). */
    [[nodiscard]] float getLeftToneState() const noexcept  { return leftTone; }
    [[nodiscard]] float getRightToneState() const noexcept { return rightTone; }

    /** Delay time in seconds of a tempo division (0..7: 1/16, 1/8 T, 1/8, 1/4 T,
        1/8 dotted, 1/4, 1/4 dotted, 1/2) at bpm; bpm of 1 or less counts as 120. */
    [[nodiscard]] static float syncedTime (int division, float bpm) noexcept;

    /** Four-point Catmull-Rom read of a ring whose next slot to write is
        writeIndex, delay samples back (clamped to 2..maxDelay). */
    [[nodiscard]] static float readCubic (const float* line, int length, int writeIndex,
                                          float delay, float maxDelay) noexcept;

    /** Sets the per-sample steps for the rate (48000 when not positive), then resets. */
    void prepare (float newSampleRate) noexcept;
    /** Clears the lines and snaps every smoother and the delay to the settings. */
    void reset() noexcept;
    /** In place; a null right channel means mono (the left gets dry plus the mean of both wet lines).
        A block of silence into lines that have decayed to silence costs next to nothing. */
    void process (float* left, float* right, int count) noexcept;
    /** True while both lines and the tone states are exactly 0. */
    [[nodiscard]] bool isSilent() const noexcept { return silent; }
    /** count samples of silence into silent lines (isSilent()): what process
        does with a block of zeros, which it leaves as zeros, without a block. */
    void processSilence (int count) noexcept;

private:
    struct Line
    {
        std::array<float, lineLength> samples {};
        int32_t writeIndex = 0;
    };

    void applySettings() noexcept;
    /** What every block does first: the settings, the first snap. */
    void beginBlock() noexcept;
    void clearLines() noexcept;
    /** After a block with quiet input: once the lines and the tone states are
        below the silence floor, sets them to exact zeros (keeping the write
        positions) and marks the delay silent. */
    void noticeSilence (int count) noexcept;
    /** A block of zeros through silent lines: only the fade, the smoothers,
        the time crossfade and the write positions move. */
    void idle (int count) noexcept;
    /** True while the fade, every smoother and the time crossfade rest: a
        block then moves nothing but the lines and the tone states. */
    [[nodiscard]] bool isSettled() const noexcept;
    /** The sample loop with its values taken once, in stretches without a wrap. */
    void processSettled (float* left, float* right, int count) noexcept;
    /** The sample loop with every value stepped each sample. */
    void processMoving (float* left, float* right, int count) noexcept;
    /** Sample i with the smoothed values given, enableGain already stepped. */
    void step (float* left, float* right, int i, float fb, float tc, float dry, float wet, float pp) noexcept;
    /** Catmull-Rom's sum at fraction t between p1 and p2 (p0 the newer neighbour, p3 the older). */
    [[nodiscard]] static float cubicSum (float p0, float p1, float p2, float p3, float t) noexcept;
    /** What sample i writes into the lines (from its input and the tone states) and gives out. */
    static void feedAndOutput (float* left, float* right, int i, float& writeLeft, float& writeRight, float leftWet,
                               float rightWet, float gain, float fb, float pp, float dryG, float wetG) noexcept;
    /** The per-sample steps of the time crossfade, as the sample loop takes them. */
    void advanceCrossfade() noexcept;
    [[nodiscard]] float delaySamplesFor (float seconds) const noexcept;
    static void write (Line& line, float value) noexcept;

    Line leftLine, rightLine;
    float sampleRate = 48000.0f;
    bool enabled = false;
    float timeSeconds = 0.375f, feedback = 0.5f, toneHz = 5000.0f, mix = 0.35f;
    bool pingPong = true;
    ParamSmoother feedbackSmoother, toneSmoother, drySmoother, wetSmoother, pingPongSmoother;
    float previousReadDelay = 0.0f, readDelay = 0.0f, pendingDelay = -1.0f;
    float crossfadePosition = 1.0f, crossfadeStep = 0.0f;
    float leftTone = 0.0f, rightTone = 0.0f;
    float enableGain = 0.0f, enableStep = 0.0f;
    bool primed = false;
    bool dirty = true;
    bool silent = false;        // both lines and tone states exactly 0
    int32_t quietSamples = 0;   // quiet input since the last look through the lines
};

inline float DigitalDelay::readCubic (const float* line, int length, int writeIndex, float delay, float maxDelay) noexcept
{
    // Written so that a delay that is not a number reads at 2.
    const auto d = delay > 2.0f ? (delay < maxDelay ? delay : maxDelay) : 2.0f;
    const auto whole = (int) d;
    const auto t = d - (float) whole;
    auto i = writeIndex - whole;
    if (i < 0)
        i += length;
    const auto wrap = [length] (int k) { return k < 0 ? k + length : (k >= length ? k - length : k); };
    return cubicSum (line[wrap (i + 1)], line[i], line[wrap (i - 1)], line[wrap (i - 2)], t);
}

inline float DigitalDelay::cubicSum (float p0, float p1, float p2, float p3, float t) noexcept
{
    return p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3)
                                             + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2))));
}

[[gnu::always_inline]] inline void DigitalDelay::feedAndOutput (float* left, float* right, int i, float& writeLeft,
                                                               float& writeRight, float leftWet, float rightWet,
                                                               float gain, float fb, float pp, float dryG,
                                                               float wetG) noexcept
{
    const auto inL = left[i];
    const auto inR = right != nullptr ? right[i] : inL;
    const auto mono = 0.5f * (inL + inR);
    writeLeft = ((1.0f - pp) * inL + pp * mono) * gain + fb * ((1.0f - pp) * leftWet + pp * rightWet);
    writeRight = (1.0f - pp) * inR * gain + fb * ((1.0f - pp) * rightWet + pp * leftWet);
    if (right != nullptr)
    {
        left[i] = inL * dryG + leftWet * wetG;
        right[i] = inR * dryG + rightWet * wetG;
    }
    else
    {
        left[i] = inL * dryG + 0.5f * (leftWet + rightWet) * wetG;
    }
}

} // namespace zem::dsp
