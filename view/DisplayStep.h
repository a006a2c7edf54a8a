#pragma once

#include <array>
#include <cstdint>

namespace zem::tovens
{

/** One sequencer step of the stand-alone, scheduled ahead of the audio and
    waiting in the view's display queue until the playhead reaches its beat;
    then its pads and ring cells flash. Plain data, message thread. */
struct DisplayStep
{
    static constexpr int maxHits = 528;
    static constexpr int maxReplaySteps = 16;

    /** A pad to flash and the voice that played it (ring 0..3, -1 the centre lane). */
    struct Hit
    {
        std::uint8_t pad = 0;
        std::int8_t voice = -1;
    };

    std::int64_t step = 0;          // global sixteenth index
    double beat = 0.0;              // its beat, swing included
    bool replaying = false;         // a stutter replays here: its own hits are not shown
    std::int32_t hitCount = 0;
    std::array<Hit, maxHits> hits {};
    std::int32_t replayCount = 0;
    std::array<std::int64_t, maxReplaySteps> replaySteps {};  // source steps the stutter replays
};

} // namespace zem::tovens
