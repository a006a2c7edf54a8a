#pragma once

#include "dsp/DriveStage.h"
#include "dsp/StateVariableFilter.h"

#include <cstdint>

namespace zem::tovens
{

/** One playing copy of a pad's sample: a region of mono frames read at a
    pitch-dependent step with linear interpolation, an attack fade-in and a
    fade-out before the region end, forward or reverse, one-shot or looped
    (forward or ping-pong), and a 64-sample declick when released.

    Audio thread only. The voice adds into the buffer it is given and never
    owns the sample memory. The engine's bookkeeping (pad, start stamp, pad
    gain at start) sits at the end. */
struct SampleVoice
{
    static constexpr float defaultRate = 48000.0f;
    static constexpr int releaseSamples = 64;
    static constexpr std::uint8_t noPad = 255;

    /** Output rate; not above 0 counts as 48000. */
    void setEngineRate (float rate) noexcept;
    /** Points the voice at mono frames; a rate not above 0 counts as 48000. */
    void setSample (const float* frames, std::int32_t frameCount, float rate) noexcept;
    /** Starts playback of [startFrame, endFrame) (frames of the sample; a
        negative end means the sample's end). Gain 0..4, pitch -24..24 semitones. */
    void start (float gainToUse, float pitchSemitones, std::int32_t startFrame, std::int32_t endFrame,
                float attackFrames, float tailFrames, bool reversed, std::uint8_t mode) noexcept;
    /** Frames per output sample from the rates and the pitch in semitones. */
    void setPitch (float semitones) noexcept;

    [[nodiscard]] bool isActive() const noexcept
    {
        return data != nullptr && length >= 1 && regionEnd > position;
    }
    /** Releasing or scheduled to release: no longer counts as a held voice. */
    [[nodiscard]] bool isLetGo() const noexcept { return releasing || pendingRelease >= 0; }

    /** Starts the 64-sample declick now; a voice still waiting to start stops. */
    void release() noexcept;
    /** Releases offset samples into the current block (0 or less: now). A voice
        that starts at or after that point is left to play. */
    void scheduleRelease (std::int32_t offset) noexcept;
    /** Ends at once without a fade. */
    void stop() noexcept;
    /** As stop, and the fade levels back to 1 (engine reset). */
    void reset() noexcept;

    /** Adds the next count samples into out, honouring a pending release. */
    void renderBlock (float* out, int count) noexcept;
    /** Adds the next count samples into out (start delay, then playback). */
    void render (float* out, int count) noexcept;

    /** A block of count samples that renderBlock would add wholly in its
        steady part at the sample's own rate (held forward one-shot, fully
        attacked, no start delay or release within it, clear of the tail):
        then true, with the frames the block reads from and their fraction;
        each sample adds (from[j] + (from[j + 1] - from[j]) x frac) x gain.
        whole: the fraction is 0 and the frames bounded, so that sum is
        from[j] x gain but for the sign of a zero, which a sum begun at +0
        never shows (x + (+/-0) is x for every x but -0, and such a sum never
        holds -0). */
    [[nodiscard]] bool steadyBlock (int count, const float*& from, float& frac, bool& whole) const noexcept;
    /** Moves on by a steady block that the caller added (steadyBlock true). */
    void passSteadyBlock (int count) noexcept;

    // Playback state, in the order the engine documents it.
    const float* data = nullptr;
    std::int32_t length = 0;
    float sampleRate = defaultRate;
    float engineRate = defaultRate;
    double position = 0.0;      // frame position; the playhead readout
    double regionStart = 0.0;
    double regionEnd = 0.0;     // frame after the region; active while position is below it
    double step = 1.0;          // frames per output sample
    float gain = 1.0f;          // 0..4
    float envelope = 1.0f;      // attack level 0..1 (forward one-shot)
    float releaseLevel = 1.0f;  // declick level 1..0
    bool releasing = false;
    float attack = 0.0f;        // fade-in length, frames of the sample
    float tail = 0.0f;          // fade-out length before the region end, frames
    std::int32_t startDelay = 0;        // output samples still to wait in this block
    std::int32_t pendingRelease = -1;   // output samples until a scheduled release; -1 none
    bool reverse = false;
    std::uint8_t loopMode = 0;  // 0 one-shot, 1 forward loop, 2 ping-pong
    double loopOffset = 0.0;    // distance from the region's playing start
    double direction = 1.0;     // +1 or -1 (ping-pong)
    bool finishLoops = false;   // play to the end of the current pass, then stop

    // Engine bookkeeping.
    std::uint8_t pad = noPad;
    std::uint32_t startStamp = 0;   // smaller is older (unsigned)
    float padGainAtStart = 1.0f;    // the pre-fader sends take the voice before this gain
    float velocityGain = 1.0f;      // the start's velocity, 0..4: a pre-fader tap of a pad at gain 0
    bool boundedFrames = false;     // the pad's frames are all finite and at most 2^126 in magnitude; setSample clears it

    // Pad effects, set up from the pad at every start (the engine's effect routing).
    zem::dsp::StateVariableFilter filter;
    zem::dsp::DriveStage drive;
    float padEffectWet = 0.0f;      // 0..1, ramps 1/240 per sample toward the pad's switches

private:
    void renderOneShot (float* out, int count) noexcept;
    void renderLooped (float* out, int count) noexcept;
    void end() noexcept { position = regionEnd; }
};

/** Every active voice of voices[0 .. voiceCount) adds its next count samples
    into out, in that order, as renderBlock would one after another; runs of
    voices whose whole block is steady (SampleVoice::steadyBlock) add in one
    pass, out[j] := ((out[j] + v0[j]) + v1[j]) + ..., the same sums. out
    holds sums begun at +0 (a cleared block and voices added into it), as the
    whole-frame steps require. Audio thread. */
void renderVoices (SampleVoice* voices, int voiceCount, float* out, int count) noexcept;

} // namespace zem::tovens
