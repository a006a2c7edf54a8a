#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/** The plug-in's state chunk: one UTF-8 text without a terminating zero.

        <rhythm document>
        ==ZEM-SAMPLES==
        0=Kick 01.wav
        3=snares/Snare 2.wav

    The rhythm document, the separator "\n==ZEM-SAMPLES==\n", then one line
    "index=path\n" for every pad 0..15 whose path is not empty, ascending. */
namespace zem::tovens::state
{

inline constexpr std::string_view marker = "==ZEM-SAMPLES==";
inline constexpr int padCount = 16;

/** The chunk text for a rhythm document and the sixteen pad paths. */
[[nodiscard]] std::string makeChunk (std::string_view rhythmText, const std::array<juce::String, padCount>& padPaths);

struct PadLine
{
    int pad = 0;            // 0..15
    juce::String path;      // never empty
};

struct ParsedChunk
{
    std::string rhythm;     // the text before the marker, or all of it without one
    bool hasMarker = false;
    std::vector<PadLine> pads;  // in chunk order; a pad named twice appears twice
};

/** Splits a chunk. The text ends at its first zero byte (a chunk is text;
    anything a host or format layer left behind a zero is not ours). Lines
    after the marker line that have no "=", an index outside 0..15, an empty
    path or a path that is not valid UTF-8 are skipped, and so is a last line
    without its "\n" (a chunk cut short). Never fails. */
[[nodiscard]] ParsedChunk parseChunk (const void* data, std::size_t size);

} // namespace zem::tovens::state
