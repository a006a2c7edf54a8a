#pragma once

#include "dsp/Stutter.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace zem::dsp
{

/** One playing slice of the stutter. */
struct StutterVoice
{
    bool playing = false;
    int32_t start = 0;          // ring index of the slice's first sample
    int32_t sliceLength = 0;    // samples captured
    int32_t repeatLength = 0;   // samples of the current repeat
    int32_t position = 0;       // sample within the current repeat
    int32_t repeat = 0;         // 0 is the pass that records the slice
    float rate = 1.0f;          // playback rate of the current repeat
    float gain = 1.0f;
    bool reversed = false;
    bool fadeIn = false;        // the recording pass fades in (took over from a playing voice)
};

/** The audio side of the stutter (beat repeat). A start records the next
    slice of up to three channels (the engine's main mix and both send buses,
    so delay and reverb sends stutter with the dry signal) and then replays it
    with a stutter::Settings shape: gate, decay, pitch, ramp, reverse, a tone
    filter swept over four beats and a wet/dry mix, with short crossfades at
    every slice boundary and from an old to a new stutter.

    The capture memory belongs to the owner (3 x ringLength floats, channel c
    at c x ringLength) and is lent as one pointer; null makes the processor
    silent and harmless. Two maximal slices fit in a channel's ring, so a new
    slice records while the previous one is still read for its crossfade.

    Not synchronised: the engine's audio thread calls start, stop, setSettings
    and process; prepare runs while no audio runs, reset from the engine's reset. */
class StutterProcessor
{
public:
    static constexpr int maxChannels = 3;
    static constexpr int ringLength = 384008;
    static constexpr int memorySize = maxChannels * ringLength;
    static constexpr int maxSliceSamples = 191996;
    static constexpr int minSliceSamples = 16;

    /** memory: memorySize floats owned by the caller, or null. */
    explicit StutterProcessor (float* captureMemory = nullptr) noexcept : memory (captureMemory) {}

    /** Stores a sanitised copy of the shape. */
    void setSettings (const stutter::Settings& newSettings) noexcept;
    /** Schedules a slice (all in samples); autoStop 0 or less means held until stop(). */
    void start (int sliceSamples, int offsetSamples, int autoStopSamples, int samplesPerBeat) noexcept;
    /** Schedules the end of the stutter; cancels a start scheduled at or after it. */
    void stop (int offsetSamples) noexcept;

    /** True while there is anything to play, record or fade. */
    [[nodiscard]] bool isBusy() const noexcept;
    [[nodiscard]] const stutter::Settings& getSettings() const noexcept { return settings; }
    [[nodiscard]] float getSampleRate() const noexcept      { return sampleRate; }
    [[nodiscard]] float getWetStep() const noexcept         { return wetStep; }
    [[nodiscard]] int getCrossfadeLength() const noexcept   { return crossfadeLength; }
    [[nodiscard]] int getStartCountdown() const noexcept    { return startCountdown; }
    [[nodiscard]] int getStopCountdown() const noexcept     { return stopCountdown; }
    [[nodiscard]] int getRequestedSlice() const noexcept    { return requestedSlice; }
    [[nodiscard]] bool isHolding() const noexcept           { return holding; }
    [[nodiscard]] const StutterVoice& getCurrent() const noexcept  { return current; }
    [[nodiscard]] const StutterVoice& getPrevious() const noexcept { return previous; }
    [[nodiscard]] float getFilterState (int channel) const noexcept;
    /** Longest slice at the prepared rate: four seconds up to 96 kHz, never above maxSliceSamples. */
    [[nodiscard]] int maxSlice() const noexcept;

    /** fmod (at, span) for a span of at least 1, exactly. Up to 2^20 turns the
        whole turns come off in double: at and q x span are exact there and their
        difference, under two spans, lies on at's grid; a quotient rounded to the
        next whole number is put right by one span. Anything else goes to fmod. */
    [[nodiscard]] static float remainderInSlice (float at, float span) noexcept
    {
        if (! (at > 0.0f && at < 1048576.0f * span))
            return std::fmod (at, span);
        const auto x = (double) at, y = (double) span;
        auto r = x - std::floor (x / y) * y;
        if (r < 0.0)
            r += y;
        else if (r >= y)
            r -= y;
        return (float) r;
    }
    /** Rate in Hz (48000 when not positive); sets the fade and crossfade lengths, then resets. */
    void prepare (float newSampleRate) noexcept;
    /** Back to idle; the memory, the shape, the rate values and the requested values stay. */
    void reset() noexcept;
    /** In place on up to three channels (more are ignored, missing ones read as silence). */
    void process (float* const* channels, int numChannels, int count) noexcept;

private:
    void beginSlice() noexcept;
    void advance (StutterVoice& v) noexcept;
    [[nodiscard]] float envelope (const StutterVoice& v) const noexcept;
    /** Where a voice reads this sample: the two ring slots and the fraction
        between them, the same for every channel. */
    struct SliceRead
    {
        int32_t a = 0, b = 0;
        float fraction = 0.0f;
        bool empty = true; // no slice: reads 0
    };
    [[nodiscard]] SliceRead locate (const StutterVoice& v) const noexcept;
    [[nodiscard]] float read (const SliceRead& at, int channel) const noexcept;
    /** Samples from here (at most left) that play a steady repeat; 0 when this sample needs the full step. */
    [[nodiscard]] int steadyRun (int left) const noexcept;
    /** Plays run samples of a steady repeat from channel sample from on;
        filterMode 0 off, 1 low-pass, 2 high-pass. */
    template <int filterMode>
    void playSteady (const std::array<float*, maxChannels>& ch, int from, int run, float coefficient) noexcept;
    static constexpr int steadyChunk = 64;

    float* memory = nullptr;
    float sampleRate = 48000.0f;
    stutter::Settings settings {};
    int32_t startCountdown = -1, stopCountdown = -1;
    int32_t requestedSlice = 0, requestedAutoStop = 0, requestedBeat = 0;
    bool holding = false;
    StutterVoice current {}, previous {};
    int32_t crossfadeLeft = 0;
    int32_t writePos = 0;
    int32_t elapsed = 0;
    int32_t autoStopLeft = -1;
    int32_t samplesPerBeat = 1;
    float wet = 0.0f, wetStep = 0.0f;
    int32_t crossfadeLength = 96;
    std::array<float, maxChannels> filterState {}, filterPrevIn {};
};

} // namespace zem::dsp
