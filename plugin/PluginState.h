#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** The plug-in's state chunk: one UTF-8 text without a terminating zero.

        <rhythm document>
        ==ZEM-SAMPLES==
        0=Kick 01.wav
        1=
        2=snares/Snare 2.wav
        ...
        15=
        volume: 0.75
        workspace: /home/me/Music/ZEM/Sprigpack 1
        multiply: 0.5 0.333 0 1
        kit name: Sprigpack 1
        kit: {"centrePad": 1, ..., "pads": [...], ..., "fx": {...}}

    The rhythm document, the separator "\n==ZEM-SAMPLES==\n", then one line
    "index=path\n" for each pad 0..15, ascending; an emptied pad has a line
    with nothing after its "=". Then settings, one "name: value\n" line each,
    never with an "=" in them (a "=" or "%" in a value is written as "%3D" or
    "%25", a line break as "%0A" or "%0D", a blank at either end as "%20" or
    "%09").

    Every reader the program ever had skips lines with an empty path and
    lines without "=", so older versions read such a chunk as before: the
    pads with paths load, emptied pads keep what they had and the settings
    (the kit part among them) are not read. A chunk of an older version
    simply has no line for a pad it did not hold and no settings. */
namespace zem::tovens::state
{

inline constexpr std::string_view marker = "==ZEM-SAMPLES==";
inline constexpr int padCount = 16;
/** A chunk is a rhythm document and sixteen paths, a few kilobytes; a larger
    one is no state of ours and is refused before anything reads it. */
inline constexpr std::size_t maxChunkBytes = 1024 * 1024;

/** What the chunk holds beside the rhythm and the pads; unset is not written. */
struct Settings
{
    std::optional<float> masterGain;    // linear, 0..1
    juce::String workspace;             // the full path the relative pad paths are relative to; empty: none
    /** The host's normalised values of the four multiply parameters, ring 0
        first, each 0..1: restored exactly while they play the rhythm's multipliers. */
    std::optional<std::array<float, 4>> multiplyValues;
    /** The kit part: the kit document of everything the pads and buses hold
        beside their samples (JSON on one line, UTF-8); unset: not written. */
    std::optional<std::string> kit;
    juce::String kitName;               // the kit the pads came from; empty: none
};

/** The chunk text for a rhythm document, the sixteen pad paths (empty: the
    pad is empty) and the settings. */
[[nodiscard]] std::string makeChunk (std::string_view rhythmText, const std::array<juce::String, padCount>& padPaths,
                                     const Settings& settings = {});

struct PadLine
{
    int pad = 0;            // 0..15
    juce::String path;      // empty: the pad was emptied
};

struct ParsedChunk
{
    std::string rhythm;     // the text before the marker, or all of it without one
    bool hasMarker = false;
    std::vector<PadLine> pads;  // at most one a pad, its last usable line, in pad order
    Settings settings;
};

/** Splits a chunk. The text ends at its first zero byte (a chunk is text;
    anything a host or format layer left behind a zero is not ours). Lines
    after the marker line that have no "=" are settings (unknown names and
    values that do not read are skipped); lines with an index outside 0..15
    or a path that is not valid UTF-8 are skipped, and so is a last line
    without its "\n" (a chunk cut short). A pad named by several lines is
    named once, by the last of them, so a restore reads each pad's sample
    once whatever the chunk repeats. Never fails. */
[[nodiscard]] ParsedChunk parseChunk (const void* data, std::size_t size);

} // namespace zem::tovens::state
