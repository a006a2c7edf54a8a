#pragma once

#include <cstdint>

namespace zem::tovens
{

/** What the user chose for one loop export. The loop export card fills it,
    the main view remembers the last one, the export driver reads it. Plain
    data; the driver clamps what it uses (see LoopExportDriver.h). */
struct LoopExportOptions
{
    std::int32_t repeats = 3;       // loop cycles, 1..8 on the card
    std::int32_t bars = 0;          // bars per exported cycle, 0 = the whole cycle
    bool withFx = true;             // sends, master effects, reverb and delay on
    bool letTailRingOut = true;     // render up to 20 s after the loop until quiet
    bool normalize = false;         // scale to a -1 dBFS peak
    std::int32_t bitDepth = 24;     // 16, 24 (integer) or 32 (float)
    bool midiFile = true;           // also write a standard MIDI file beside the WAV

    bool operator== (const LoopExportOptions&) const = default;
};

} // namespace zem::tovens
