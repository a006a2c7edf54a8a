#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zem::dsp
{

/** Stereo plate reverb on the figure-of-eight tank of Dattorro's plate
    reverberator: a low cut and a pre-delay (up to 250 ms), four input
    diffusers, then two cross-coupled tank halves (modulated all-pass, delay,
    damping low-pass, all-pass, delay); each side sums seven tank taps. Delay
    lengths and taps are Dattorro's at 29,761 Hz scaled by the size, so the
    room grows with the size up to the largest scale, 4.838547 (size 1 at
    96 kHz), for which the one sample memory is sized.

    All memory is a member (about 535 kB): keep it on the heap, e.g. through
    create(). Not synchronised: the engine's instance lives on the audio
    thread, the reverb card's private instances each on one thread. */
class PlateReverb
{
public:
    static constexpr int numSegments = 12;
    static constexpr int preDelayLength = 24004;
    static constexpr int memoryLength = 133812;
    static constexpr float maxScale = 4.838547f;
    static constexpr float referenceRate = 29761.0f;

    /** A newly allocated reverb with its defaults (disabled, 48 kHz until prepare). */
    [[nodiscard]] static std::unique_ptr<PlateReverb> create();

    /** Starts or stops the 30 ms fade; the block in which a fade-out ends clears the tank. */
    void setEnabled (bool on) noexcept;
    /** Wet share 0..1. The setters clamp, ignore a non-finite value and reach the signal at the next block. */
    void setMix (float amount) noexcept;
    /** Seconds for the tank to lose 60 dB, 0.3..20. */
    void setDecay (float seconds) noexcept;
    /** Room size 0..1 (scales every delay length). */
    void setSize (float amount) noexcept;
    /** Milliseconds, 0..250. */
    void setPreDelay (float ms) noexcept;
    /** Damping low-pass in Hz, 1000..20000. */
    void setDamping (float hz) noexcept;
    /** Input low cut in Hz, 20..1000. */
    void setLowCut (float hz) noexcept;

    [[nodiscard]] bool isEnabled() const noexcept      { return enabled; }
    /** The on/off fade's level, 0..1: above 0 while switched on or still fading out. */
    [[nodiscard]] float getEnableGain() const noexcept { return enableGain; }
    /** Per-sample change of that level during the fade (30 ms at the prepared rate). */
    [[nodiscard]] float getEnableStep() const noexcept { return enableStep; }
    [[nodiscard]] float getMix() const noexcept        { return mix; }
    [[nodiscard]] float getDecay() const noexcept      { return decaySeconds; }
    [[nodiscard]] float getSize() const noexcept       { return size; }
    [[nodiscard]] float getPreDelay() const noexcept   { return preDelayMs; }
    [[nodiscard]] float getDamping() const noexcept    { return dampingHz; }
    [[nodiscard]] float getLowCut() const noexcept     { return lowCutHz; }
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate; }

    /** The values the tank runs with (smoothed), and their targets. */
    struct Values
    {
        float dryGain, wetGain, tankGain, sizeScale, preDelaySamples, dampingCoefficient, lowCutCoefficient;
    };
    [[nodiscard]] Values getTargets() const noexcept  { return targets; }
    [[nodiscard]] Values getSmoothed() const noexcept { return smoothed; }
    /** Samples segment i occupies in the sample memory. */
    [[nodiscard]] int getSegmentLength (int segment) const noexcept;

    /** Lays out the lines and sets the coefficients for the rate (48000 when not positive), then resets. */
    void prepare (float newSampleRate) noexcept;
    /** Clears memory and states and snaps the smoothed values to the settings. */
    void reset() noexcept;
    /** In place; a null right channel means mono (the left gets dry plus the mean of both tank sides).
        A block of silence into a tank that has decayed to silence costs next to nothing. */
    void process (float* left, float* right, int count) noexcept;
    /** True while the memory and the tank states are all exactly 0. */
    [[nodiscard]] bool isSilent() const noexcept { return silent; }
    /** count samples of silence into a silent tank (isSilent()): what process
        does with a block of zeros, which it leaves as zeros, without a block. */
    void processSilence (int count) noexcept;
    /** Response of the current settings to a unit impulse, 0.6 x each tank side, no dry part.
        Needs both buffers and count > 0; leaves the reverb reset with its enabled flag restored. */
    void renderImpulse (float* left, float* right, int count) noexcept;

private:
    struct Segment
    {
        int32_t start = 0, length = 1, position = 0;
    };

    void computeTargets() noexcept;
    /** What every block does first: the settings into targets, the first snap. */
    void beginBlock() noexcept;
    void clear() noexcept;
    /** After a block with quiet input: once everything held is below the
        silence floor, sets it to exact zeros (keeping the positions and the
        modulation phase) and marks the tank silent. */
    void noticeSilence (int count) noexcept;
    /** A block of zeros through a silent tank: only the smoothing, the fade,
        the modulation phase and the write positions move. */
    void idle (int count) noexcept;
    /** Marks in moving the smoothed values that a step would change. */
    void findMoving() noexcept;
    /** One sample's step of the values marked moving. */
    void smooth() noexcept;
    /** One sample through the tank with its output taps; the reads whose
        delay follows the size come from sizedReads, refreshed here unless sizeFixed. */
    void tankStep (float x, float& outLeft, float& outRight) noexcept;
    /** tankStep without the output taps, nor the refresh: reads sizedReads' lines as they are. */
    void tankCore (float x) noexcept;
    /** Samples per chunk whose output taps are read together after their tank steps. */
    static constexpr int tapChunk = 256;
    /** No tap's slots are written again within count samples of their read. */
    [[nodiscard]] bool tapsCanWait (int count) const noexcept;
    /** The output taps of the count samples just stepped, from the segments'
        positions before the first of them. */
    void readTaps (const std::array<int32_t, numSegments>& positions, int count, float* outLeft, float* outRight) const noexcept;
    /** The smoothed values and tank input of each sample of a chunk. */
    struct Chunk;
    /** True when the chunk's tank can run stage by stage, each stage over
        all of its samples (reads that reach far enough back, see the .cpp). */
    [[nodiscard]] bool stagesFit (float smallestScale, int count) const noexcept;
    /** count samples through the tank as tankCore would step them one by one. */
    void runStages (const Chunk& c, int count) noexcept;
    /** The tank of a chunk (stage by stage when `staged`, else sample by
        sample with each sample's stepped values), then its output taps. */
    void tankChunk (const Chunk& c, int count, bool staged, float* outLeft, float* outRight) noexcept;
    void allPassStage (Segment& s, const float* in, const float* delays, const float* g, bool gPerSample, int count,
                       float* out) noexcept;
    /** What read() gives at sample j of count, after that sample's write
        into s, for delays[j]; before any of those writes are made. */
    void readStage (const Segment& s, const float* delays, int count, float* out) const noexcept;
    void writeStage (Segment& s, const float* values, int count) noexcept;
    /** readTaps for count samples of a gliding size, sample j's taps at size scale scales[j]. */
    void readGlidingTaps (const std::array<int32_t, numSegments>& positions, const float* scales, int count, float* outLeft,
                          float* outRight) const noexcept;
    void write (Segment& s, float value) noexcept;

    /** Where a read falls: whole samples back and the fraction between. */
    struct Reading
    {
        int32_t whole = 0;
        float fraction = 0.0f;
    };
    [[nodiscard]] static Reading locate (const Segment& s, float delaySamples) noexcept;
    [[nodiscard]] float read (const Segment& s, Reading at) const noexcept;
    [[nodiscard]] float read (const Segment& s, float delaySamples) const noexcept { return read (s, locate (s, delaySamples)); }
    [[nodiscard]] float allPass (Segment& s, float input, Reading at, float g) noexcept;
    /** The first count sized reads at size scale s: lineReadCount for the
        fixed lines (and two taps), sizedReadCount for the taps too. */
    void locateSizedReads (float s, int count) noexcept;

    static constexpr int sizedReadCount = 24;
    static constexpr int lineReadCount = 12; // the lines' 10, rounded up to whole fours
    std::array<Reading, sizedReadCount> sizedReads {};
    bool sizeFixed = false; // the size scale holds for the whole block: sizedReads stay

    std::array<float, memoryLength> memory {};
    std::array<Segment, numSegments> segments {};
    Segment preDelayLine {};
    float sampleRate = 48000.0f;
    bool enabled = false;
    float mix = 0.25f, decaySeconds = 2.5f, size = 0.6f, preDelayMs = 20.0f, dampingHz = 7000.0f, lowCutHz = 120.0f;
    Values targets { 1.0f, 0.5f, 0.7f, 1.0f, 0.0f, 0.5f, 0.99f };
    Values smoothed { 1.0f, 0.5f, 0.7f, 1.0f, 0.0f, 0.5f, 0.99f };
    float enableGain = 0.0f, enableStep = 0.0f;
    float fastCoefficient = 0.01f, slowCoefficient = 0.001f;
    std::uint8_t moving = 0x7f; // the smoothed values that process() steps this block, a bit each
    bool primed = false;
    bool dirty = true;
    float lowCutIn = 0.0f, lowCutOut = 0.0f;
    float leftDamp = 0.0f, rightDamp = 0.0f;
    float leftTankOut = 0.0f, rightTankOut = 0.0f;
    float modPhase = 0.0f;      // radians, 0..2 pi
    float modIncrement = 0.0f;
    bool silent = false;        // memory and tank states all exactly 0
    int32_t quietSamples = 0;   // quiet input since the last look through the memory
};

} // namespace zem::dsp
