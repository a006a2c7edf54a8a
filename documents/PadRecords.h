#pragma once

#include <cstdint>

/** Records that the pad panel, the kit-load card, the kit document and the
    sample library share. They live here, below the cards, so that documents
    can read and write them headless; the cards alias them
    (`SampleInspector::Params`, `SamplePadCard::Pad`, `KitLoadCard::Options`).
    Field order and defaults are part of the contract: the cards copy the
    records whole and compare them field for field. */
namespace zem::tovens
{

/** The ranges of the records' fields, for the editors and the document
    readers alike. */
namespace padRecordRange
{
    inline constexpr float minGainDb = -24.0f;
    inline constexpr float maxGainDb = 6.0f;
    inline constexpr double maxFadeMs = 2000.0;
    inline constexpr std::int32_t maxSemitones = 24;
    inline constexpr std::int32_t maxCents = 100;
    inline constexpr std::int32_t maxChoke = 4;
} // namespace padRecordRange

/** A pad's sample region as the region editor edits it. */
struct SampleParams
{
    std::int32_t start = 0;         // first frame of the region
    std::int32_t end = 0;           // frame after the region (exclusive)
    float gain = 0.0f;              // pad gain in dB, -24..+6
    double attack = 0.0;            // fade-in in ms, 0..2000
    double release = 0.0;           // fade-out in ms, 0..2000
    bool reverse = false;
    std::int32_t playMode = 0;      // 0 one-shot, 1 loop, 2 ping-pong

    bool operator== (const SampleParams&) const = default;
};

/** One pad of the pad panel: the region plus pitch, choke, voices and pan.
    Every field is 0 or false at construction. */
struct PadRecord
{
    SampleParams params;
    std::int32_t pitch = 0;         // semitones, -24..24
    std::int32_t fine = 0;          // cents, -100..100
    std::int32_t choke = 0;         // choke group, 0 off, 1..4
    bool poly = false;              // false "Mono", true "Poly"
    float pan = 0.0f;               // -1 left .. +1 right

    bool operator== (const PadRecord&) const = default;
};

/** Which parts of a kit the kit-load card applies; the drum cells always load. */
struct KitLoadOptions
{
    bool replaceMixer = false;      // levels, pans, mute, solo, sends and the send buses
    bool ringAssignments = true;    // which pads each ring plays

    bool operator== (const KitLoadOptions&) const = default;
};

} // namespace zem::tovens
