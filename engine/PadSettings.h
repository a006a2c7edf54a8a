#pragma once

#include <array>
#include <cstdint>

namespace zem::tovens
{

/** One pad as the message thread edits it. The record keeps what its setter
    was given (non-finite values become the field's default); the audio side
    clamps when the value is posted (the ranges in the comments). The
    per-pad pan belongs to the view's mixer and is not here. */
/** The ranges the audio side holds a pad's values to; readers of outside
    documents limit values to them the same way. */
namespace padRange
{
    inline constexpr float maxGain = 4.0f;      // linear
    inline constexpr float maxTune = 24.0f;     // semitones either way
    inline constexpr int maxPolyphony = 8;
} // namespace padRange

struct PadSettings
{
    float gain = 1.0f;                  // linear pad fader, 0..4
    float tune = 0.0f;                  // semitones, -24..24
    std::uint8_t muteGroup = 0;         // choke group, 0 = none
    int polyphony = 4;                  // voices at once, 1..8
    bool muted = false;                 // muting releases the pad's voices
    bool soloed = false;
    float startMs = 0.0f;               // region start, at least 0
    float endMs = 0.0f;                 // region end; 0 or less plays to the sample's end
    float attackMs = 0.7f;              // at least 0
    float releaseMs = 2.7f;             // fade before the region end, at least 0
    bool reverse = false;
    std::uint8_t loopMode = 0;          // 0 one-shot, 1 forward loop, 2 ping-pong
    std::uint8_t filterType = 0;        // StateVariableFilter type
    std::uint8_t filterStyle = 3;       // StateVariableFilter style
    float filterCutoff = 1000.0f;       // Hz
    float filterResonance = 0.7f;
    float filterMix = 1.0f;             // dry/wet of the pad's filter and drive chain
    bool filterOn = false;
    std::uint8_t driveStyle = 1;        // DriveStage style
    float drive = 1.0f;
    float driveMix = 1.0f;
    float driveLevel = 1.0f;
    bool driveOn = false;
    bool filterFirst = false;           // true: filter, then drive
    std::array<float, 2> sendLevel { 0.0f, 0.0f }; // send A, send B; clamped 0..1 when stored

    bool operator== (const PadSettings&) const = default;
};

} // namespace zem::tovens
