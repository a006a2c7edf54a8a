#pragma once

#include <array>
#include <cstdint>

namespace zem::tovens
{

/** One pad as the audio side holds it. Audio thread only: written while
    commands are applied, read by triggers and the render. The defaults match
    PadSettings, so a fresh engine needs no pad posts. */
struct EnginePad
{
    const float* sample = nullptr;      // mono frames, owned by DrumEngine, never freed here
    std::int32_t length = 0;            // frames, at least 0
    float sampleRate = 44100.0f;        // Hz of the sample; a posted rate not above 0 becomes 48000
    bool sampleBounded = false;         // every frame finite and of magnitude at most 2^126 (checked when posted)
    float tune = 0.0f;                  // semitones, -24..24
    float gain = 1.0f;                  // linear, 0..4
    std::uint8_t muteGroup = 0;         // choke group, 0 none
    std::uint8_t polyphony = 4;         // 1..8
    bool muted = false;
    bool soloed = false;
    float startMs = 0.0f;               // at least 0
    float endMs = 0.0f;                 // 0 or less: the sample's end
    float attackMs = 0.7f;              // at least 0
    float releaseMs = 2.7f;             // at least 0
    bool reverse = false;
    std::uint8_t loopMode = 0;          // 0 one-shot, 1 forward loop, 2 ping-pong
    std::uint8_t filterType = 0;
    std::uint8_t filterStyle = 3;
    float filterCutoff = 1000.0f;       // Hz
    float filterResonance = 0.7f;
    float filterMix = 1.0f;
    bool filterOn = false;
    std::uint8_t driveStyle = 1;
    float driveAmount = 1.0f;
    float driveMix = 1.0f;
    float driveLevel = 1.0f;
    bool driveOn = false;
    bool filterFirst = false;
    std::array<float, 2> sendLevel { 0.0f, 0.0f };          // 0..1
    std::array<bool, 2> sendPreFader { false, false };
};

} // namespace zem::tovens
