#pragma once

#include <cstdint>

/** The stutter (beat repeat) described without audio: the repeat shape, the
    automatic stutter and its per-bar decision, the timing of the individual
    repeats and the two index tables for slice division and start grid.

    Everything here is pure and allocation-free and may run on any thread
    (message thread, audio thread, export worker). Times are in beats unless
    a caller passes another unit to repeatLength. */
namespace zem::dsp::stutter
{

/** Largest pitch offset, in semitones either way, that any repeat reaches.
    The per-repeat pitch grows with the repeat index; without a bound a long
    stutter would ask the processor for a playback ratio of 2^(4095) and the
    card would draw bars far off its graph. The graph and the processor both
    take the pitch from Settings::repeatPitch, so they agree. */
inline constexpr float maxRepeatPitchSemitones = 48.0f;

/** Shortest ramped repeat, in beats. */
inline constexpr double minRampedRepeatBeats = 1.0 / 32.0;

/** Most repeats that repeatEventsBetween walks from the stutter's start. */
inline constexpr int maxRepeatIndex = 4096;

inline constexpr int divisionCount = 8;
inline constexpr int maxDivision = divisionCount - 1;

/** The repeat shape of a stutter. Consumers work on a sanitize() copy. */
struct Settings
{
    float gate = 1.0f;          // 0.1..1, part of each repeat that sounds
    float decay = 0.0f;         // 0..1, level lost from repeat to repeat
    float pitch = 0.0f;         // -12..12 semitones added per repeat
    float ramp = 0.0f;          // 0..1, shortening against the repeat before
    float filter = 0.0f;        // -1..1: below 0 low-pass, above 0 high-pass sweep
    float mix = 1.0f;           // 0..1 wet share
    std::uint8_t reverse = 0;   // 0 none, 1 every second repeat, 2 every repeat

    /** Length of repeat i for a base length (any unit; the floor is 1/32 of that unit). */
    [[nodiscard]] double repeatLength (double base, int i) const noexcept;
    /** Linear gain of repeat i. */
    [[nodiscard]] float repeatGain (int i) const noexcept;
    /** Semitones of repeat i: pitch x i, bounded to +-maxRepeatPitchSemitones. */
    [[nodiscard]] float repeatPitch (int i) const noexcept;
    /** True when repeat i plays backwards. */
    [[nodiscard]] bool isReversed (int i) const noexcept;

    bool operator== (const Settings&) const = default;
};

/** The automatic stutter: one decision every `every` bars, just before the bar line. */
struct AutoSettings
{
    bool enabled = false;
    std::int32_t every = 2;     // bars per decision: 1, 2 or 4
    float length = 1.0f;        // beats: 0.5, 1 or 2
    std::uint8_t target = 0;    // 0 caller's division, 1 random, 2 build (finer second half)
    std::int32_t chance = 60;   // percent per decision, 0..100
    std::int32_t seed = 0;

    bool operator== (const AutoSettings&) const = default;
};

inline constexpr std::uint8_t targetCallerDivision = 0;
inline constexpr std::uint8_t targetRandom = 1;
inline constexpr std::uint8_t targetBuild = 2;

/** The result of one automatic decision. */
struct AutoTrigger
{
    double length = 0.0;                // beats
    std::uint8_t division = 3;          // division to start with
    std::uint8_t laterDivision = 3;     // division of the second half (differs only for build)
};

/** One repeat of a stutter. */
struct RepeatEvent
{
    double time = 0.0;      // beats from the stutter's start
    double length = 0.0;    // beats
    float gain = 1.0f;
    float pitch = 0.0f;     // semitones
    bool reversed = false;
};

/** A cleaned copy: non-finite floats take their default, then every field is clamped. */
[[nodiscard]] Settings sanitize (const Settings& s) noexcept;

/** A cleaned copy: every snapped to 1/2/4, length to 0.5/1/2, target and chance bounded. */
[[nodiscard]] AutoSettings sanitizeAuto (const AutoSettings& a) noexcept;

/** Repeats (index 1 on, the captured slice 0..base is not listed) that start
    inside [from, to) beats of the stutter; returns the number written. */
int repeatEventsBetween (const Settings& s, double baseBeats, double fromBeats, double toBeats,
                         RepeatEvent* out, int capacity) noexcept;

/** The whole shape from time 0 (index 0 is the captured slice) up to totalBeats;
    returns the number written. */
int repeatShape (const Settings& s, double baseBeats, double totalBeats,
                 RepeatEvent* out, int capacity) noexcept;

/** True when an automatic stutter starts at this global sixteenth step; fills trigger. */
bool autoTriggerAt (const AutoSettings& a, std::int64_t step, std::uint8_t division,
                    AutoTrigger& trigger) noexcept;

/** Beats per repeat of a slice division index 0..7; any other index gives 1/4. */
[[nodiscard]] double divisionBeats (std::uint8_t index) noexcept;

/** Start grid in beats of a quantise index 0..3; any other index gives 1/4. */
[[nodiscard]] double quantizeBeats (std::uint8_t index) noexcept;

/** The division `steps` finer than index, at most the finest (7). */
[[nodiscard]] int finerDivision (int index, int steps) noexcept;

/** 32-bit integer hash (lowbias32) behind the automatic decisions. */
[[nodiscard]] std::uint32_t mixHash (std::uint32_t x) noexcept;

} // namespace zem::dsp::stutter
