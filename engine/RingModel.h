#pragma once

#include "dsp/Stutter.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

/** The rhythm of the instrument as one plain record: four polyrhythmic step
    rings, the centre lane, transport values, accent and mono-ring rules,
    per-pad mute and solo and the stutter set-up.

    Design: the model is plain data (no pointers, no heap) so that it can be
    copied whole: the plug-in hands copies to its audio side and loop export
    renders from its own copy. It is not thread-safe; only whole copies cross
    threads. Writers (document readers, controls, parameters) keep fields in
    their ranges; the functions here clamp only what they use. */
namespace zem::tovens
{

/** One ring: k onsets spread evenly over n sixteenth steps, multiplied and turned. */
struct RingSettings
{
    static constexpr int minSteps = 2;
    static constexpr int maxSteps = 32;

    std::int32_t n = 8;             // steps, 2..32
    std::int32_t k = 3;             // onsets, 1..n-1
    std::int32_t rotate = 0;        // steps, 0..n-1 (the hit rule accepts any integer)
    std::int32_t multIndex = 0;     // multiplier - 1, 0..n-2
    std::int32_t note = 39;         // MIDI note 0..127; stored and shown only
    std::int32_t channel = 10;      // MIDI channel 1..16; stored and shown only
    std::int32_t level = 127;       // velocity 1..127
    std::int32_t semi = 0;          // semitones -24..24; stored and shown only
    std::int32_t gate = 60;         // note length, percent of the step, 1..100
    std::int32_t sends = 0;         // MIDI channel bits; bits 6..15 add channels 7..16
    bool mute = false;
    bool solo = false;
    std::uint32_t pads = 0;         // bit p: the ring plays pad p on its hits
    std::uint32_t padInverts = 0;   // bit p: the ring plays pad p where it does not hit

    /** The multiplier value 1..n-1 (multIndex clamped; 1 for a ring under 2 steps). */
    [[nodiscard]] int multiplier() const noexcept;

    // The ring's ranges, the one place every editor (controls, parameters)
    // clamps to: onsets 1..n-1, rotation 0..n-1, multiplier index
    // 0..rings::multiplierCount (n) - 1, with n taken as at least minSteps.
    /** Steps into 2..32, then onsets, rotation and multiplier into what they allow. */
    void setSteps (int steps) noexcept;
    void setOnsets (int onsets) noexcept;
    void setRotation (int rotation) noexcept;
    void setMultiplierIndex (int index) noexcept;
    /** Every field of the four above back inside its range. */
    void clampToSteps() noexcept { setSteps (n); }
    /** The hit steps, ascending, without duplicates. Allocates: message thread. */
    [[nodiscard]] std::vector<int> hitSteps() const;
    /** The hit steps into out; returns their number (at most min(capacity, 32)).
        A ring of more than 32 or fewer than 1 step has none. Any thread. */
    int hitStepsInto (int* out, int capacity) const noexcept;

    bool operator== (const RingSettings&) const = default;
};

/** The centre lane: one pad pulsed at a rate from the centre rate table. */
struct CentreSettings
{
    std::int32_t pad = 0;           // 0..15
    std::int32_t rate = 4;          // row 0..10 of the centre rate table
    std::int32_t note = 36;         // stored and shown only
    std::int32_t channel = 10;      // stored and shown only
    std::int32_t level = 127;       // velocity 1..127
    std::int32_t semi = 0;          // stored and shown only
    std::int32_t gate = 80;         // percent of the step, 1..100
    std::int32_t sends = 0;         // MIDI channel bits, as for a ring
    bool mute = false;
    bool solo = false;

    bool operator== (const CentreSettings&) const = default;
};

/** The stutter fields of the model as one record, as the rhythm document
    writes and replaces them. The model keeps them as its own fields. */
struct StutterSetup
{
    zem::dsp::stutter::Settings stutter;
    std::uint8_t stutterStart = 1;                  // start grid index 0..3
    zem::dsp::stutter::AutoSettings stutterAuto;
    bool stutterLatch = false;
    std::int32_t stutterRate = 3;                   // division index 0..7

    bool operator== (const StutterSetup&) const = default;
};

/** A built-in ring layout. */
struct RingPreset
{
    std::array<int, 4> steps {};
    std::array<int, 4> onsets {};
    int anchor = -1;
    int rate = 4;
    std::string_view name;
};

struct RingModel
{
    static constexpr int ringCount = 4;
    static constexpr int padCount = 16;
    static constexpr int configCapacity = 16;   // bytes with the terminating NUL

    std::array<RingSettings, ringCount> rings;  // ring 0 innermost
    CentreSettings centre;
    double bpm = 120.0;                         // the rhythm document keeps it 40..220
    double swing = 0.5;                         // 0.5 straight .. 0.75
    float masterVol = 0.8f;                     // 0..1, scales every hit
    bool accentOn = true;
    bool monoRings = false;                     // at most one ring sounds on a step
    bool innerPriority = true;                  // under monoRings: inner ring wins
    std::int32_t padBaseNote = 36;              // MIDI note of pad 0, 0..112
    std::array<bool, padCount> padMute {};
    std::array<bool, padCount> padSolo {};
    zem::dsp::stutter::Settings stutter;
    std::uint8_t stutterStart = 1;              // start grid: 0 sixteenth, 1 eighth, 2 beat, 3 bar
    zem::dsp::stutter::AutoSettings stutterAuto;
    bool stutterLatch = false;                  // kept and used by the main view
    std::int32_t stutterRate = 3;               // division 0..7 of automatic stutters (target 0)
    std::int32_t heldStutterDivision = -1;      // division of the key held now, -1 none; never saved
    std::int32_t anchor = -1;                   // anchor ring -1..3
    std::array<char, configCapacity> config {}; // ring configuration name, NUL-terminated

    /** Every default: rings 8/3 with notes 39, 46, 38, 42, config "native". */
    RingModel() noexcept;

    /** Steps and onsets of every ring, the anchor, the centre rate and the
        config name from the preset; rotations and multipliers back to 0.
        Nothing else changes. */
    void applyPreset (const RingPreset& preset) noexcept;

    /** Stores at most 15 bytes of the name (cut, never rejected; a cut never
        splits a UTF-8 character). */
    void setConfigName (std::string_view name) noexcept;
    /** The configuration name up to its terminating NUL. */
    [[nodiscard]] std::string_view configName() const noexcept;

    /** Whether a ring sounds under the mute and solo flags of rings and centre. */
    [[nodiscard]] bool ringAudible (const RingSettings& ring) const noexcept;
    /** Whether the centre sounds under the mute and solo flags. */
    [[nodiscard]] bool centreAudible (const CentreSettings& c) const noexcept;

    /** A copy of the five stutter fields. */
    [[nodiscard]] StutterSetup stutterSetup() const noexcept;
    /** Replaces the five stutter fields as a whole. */
    void setStutterSetup (const StutterSetup& setup) noexcept;

    bool operator== (const RingModel&) const = default;
};

/** Pure helpers of the hit rule and the built-in presets; any thread unless
    they return a vector. */
namespace rings
{
    inline constexpr int presetCount = 7;
    [[nodiscard]] const std::array<RingPreset, presetCount>& builtInPresets() noexcept;
    /** Exact, case-sensitive name match; any other name gives the "prime" row. */
    [[nodiscard]] const RingPreset& presetByName (std::string_view name) noexcept;
    [[nodiscard]] const RingPreset& doublesPreset() noexcept;

    /** 1, 2, ..., n-1 ({1} when n < 2; n taken as at most 32). */
    [[nodiscard]] std::vector<int> multiplierChoices (int n);
    /** How many multipliers a ring of n steps holds: the size of
        multiplierChoices (n), at least 1. */
    [[nodiscard]] constexpr int multiplierCount (int n) noexcept
    {
        return n > RingSettings::maxSteps ? RingSettings::maxSteps - 1 : (n < 2 ? 1 : n - 1);
    }
    /** Every m in 1..n-1 with gcd(m, n) = 1 (empty when n < 2; n taken as at most 32). */
    [[nodiscard]] std::vector<int> unitMultipliers (int n);

    [[nodiscard]] int gcd (int a, int b) noexcept;
    /** 0 when either is 0. */
    [[nodiscard]] int lcm (int a, int b) noexcept;

    /** floor(j n / k) mod n for j = 0..k-1, ascending and distinct. */
    [[nodiscard]] std::vector<int> evenSteps (int k, int n);
    /** Same into out; 0 for a null array, k < 1, n < 1 or capacity < k. */
    int evenStepsInto (int k, int n, int* out, int capacity) noexcept;
    /** Each step p to ((r + m p) mod n + n) mod n, ascending and distinct. */
    [[nodiscard]] std::vector<int> transformSteps (const std::vector<int>& steps, int n, int m, int r);
    /** Same into out (out may be steps itself); 0 for a null array, count < 1,
        n < 1 or capacity < count. */
    int transformStepsInto (const int* steps, int count, int n, int m, int r, int* out, int capacity) noexcept;
} // namespace rings

} // namespace zem::tovens
