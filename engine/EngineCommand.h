#pragma once

#include <cstdint>
#include <type_traits>

namespace zem::tovens
{

/** Kind byte of an EngineCommand. The numbers are fixed (5 and 12 are free);
    a byte that names no kind is ignored by the engine. */
enum class EngineCommandKind : std::uint8_t
{
    setPadSample = 0,
    setPadTune = 1,
    setPadGain = 2,
    setPadMuteGroup = 3,
    setPadPolyphony = 4,
    setPadMuted = 6,
    setPadSoloed = 7,
    setPadRegion = 8,
    setPadPlayback = 9,
    trigger = 10,
    releasePad = 11,
    masterFilter = 13,
    masterFilterSwitch = 14,
    masterDrive = 15,
    masterOrder = 16,
    padFilter = 17,
    padFilterSwitch = 18,
    padDrive = 19,
    padOrder = 20,
    sendLevel = 21,
    sendPreFader = 22,
    reverb = 23,
    delay = 24,
    stutterShape = 25,
    stutterStart = 26,
    stutterStop = 27,
    finishLoops = 28,
    panic = 29,
    masterBus = 30,
    masterBand = 31,
    glue = 32,
};

inline constexpr std::uint8_t lastEngineCommandKind = 32;

/** Field bits of the masked filter commands (master and pad filter). */
namespace filterField
{
    inline constexpr std::uint8_t type = 1, style = 2, cutoff = 4, resonance = 8, mix = 16;
}

/** Field bits of the masked drive commands. `switchOn` carries the new switch
    state and is read only when `switchBit` is set. */
namespace driveField
{
    inline constexpr std::uint8_t style = 1, amount = 2, mix = 4, level = 8, switchBit = 16, switchOn = 32;
}

/** Flags of the master-bus command. */
namespace masterBusFlag
{
    inline constexpr std::uint8_t on = 1, bassMono = 2, multiband = 4, saturation = 8, autoGain = 16;
}

/** The argument records, one per kind, in the order their fields travel. */
namespace command
{
    struct PadSample      { std::uint8_t pad; const float* data; std::int32_t length; float sampleRate; std::uint8_t bounded; };
    struct PadValue       { std::uint8_t pad; float value; };                  // tune, gain
    struct PadByte        { std::uint8_t pad; std::uint8_t value; };           // group, voices, flags, release
    struct PadRegion      { std::uint8_t pad; float startMs, endMs, attackMs, releaseMs; };
    struct PadPlayback    { std::uint8_t pad; std::uint8_t reverse, loopMode; };
    struct Trigger        { std::uint8_t pad; float velocity; std::int32_t offset; float pitch; };
    struct MasterFilter   { std::uint8_t type, style; float cutoff, resonance, mix; std::uint8_t mask; };
    struct Switch         { std::uint8_t on; };                                // kinds 14 and 16
    struct MasterDrive    { std::uint8_t style; float amount, mix, level; std::uint8_t mask; };
    struct PadFilter      { std::uint8_t pad, type, style; float cutoff, resonance, mix; std::uint8_t mask; };
    struct PadDrive       { std::uint8_t pad, style; float amount, mix, level; std::uint8_t mask; };
    struct SendLevel      { std::uint8_t pad, send; float level; };
    struct SendPreFader   { std::uint8_t pad, send, preFader; };
    struct Reverb         { std::uint8_t on; float size, decaySec, preDelayMs, dampingHz, lowCutHz; };
    struct Delay          { std::uint8_t on, model, pingPong, freeze;
                            float digitalTimeSec, digitalFeedback, digitalToneHz,
                                  analogTimeSec, analogFeedback, warmth, wobble; };
    struct StutterShape   { float gate, decay, pitch, ramp, filter, mix; std::uint8_t reverse; };
    struct StutterStart   { std::int32_t slice, offset, autoStop, beat; };     // samples; autoStop -1 none
    struct StutterStop    { std::int32_t offset; };
    struct MasterBus      { std::uint8_t flags, saturationModel;
                            float bassMonoHz, lowSplitHz, highSplitHz, saturationDriveDb,
                                  saturationToneHz, saturationAmount, outputGainDb, width, ceilingDb; };
    struct MasterBand     { std::uint8_t band, solo; float thresholdDb, ratio, makeupDb; };
    struct Glue           { std::uint8_t on; float thresholdDb, ratio, attackMs, releaseSec, makeupDb, mix; };
}

/** One change from the message thread to the audio side: one cache line,
    copied whole through the CommandRing. Make one with makeCommand so every
    field the kind does not use stays zero. */
struct alignas (64) EngineCommand
{
    std::uint8_t kind = 0;  // an EngineCommandKind

    union Args
    {
        std::uint8_t raw[56];   // first member: `EngineCommand {}` zeroes all of it
        command::PadSample padSample;
        command::PadValue padValue;
        command::PadByte padByte;
        command::PadRegion padRegion;
        command::PadPlayback padPlayback;
        command::Trigger trigger;
        command::MasterFilter masterFilter;
        command::Switch onOff;
        command::MasterDrive masterDrive;
        command::PadFilter padFilter;
        command::PadDrive padDrive;
        command::SendLevel sendLevel;
        command::SendPreFader sendPreFader;
        command::Reverb reverb;
        command::Delay delay;
        command::StutterShape stutterShape;
        command::StutterStart stutterStart;
        command::StutterStop stutterStop;
        command::MasterBus masterBus;
        command::MasterBand masterBand;
        command::Glue glue;
    } args;

    [[nodiscard]] EngineCommandKind getKind() const noexcept { return static_cast<EngineCommandKind> (kind); }
};

static_assert (sizeof (EngineCommand) == 64 && alignof (EngineCommand) == 64);
static_assert (std::is_trivially_copyable_v<EngineCommand>);

/** A command of the given kind with every argument zero. */
[[nodiscard]] inline EngineCommand makeCommand (EngineCommandKind kind) noexcept
{
    EngineCommand c {};
    c.kind = static_cast<std::uint8_t> (kind);
    return c;
}

} // namespace zem::tovens
