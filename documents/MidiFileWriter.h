#pragma once

#include "documents/DocumentFile.h"
#include "documents/LoopRender.h"
#include "engine/RingModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/** The exported loop's notes as a Standard MIDI File, format 1.

    A tempo track first, then one track per MIDI channel the loop uses, each
    named after its voice. Every hit sounds on channel 1, on its voice's
    channel (2 the centre lane, 3..6 rings 1..4) and on each channel 7..16
    flagged in the voice's sends, as the live MIDI output sends it. Two hits
    of one key at one tick become one note lasting as long as the longer; a
    note overlapping the next note of its key is cut where that one starts.
    Every note lasts at least one tick; note-offs are true note-offs and come
    before note-ons at equal ticks. Every track ends at one common tick.

    The whole file is built in memory, then written through a temporary file
    in the target's folder. Runs on the export thread on private copies. */
namespace zem::tovens::loop_export
{

/** One note on one channel. */
struct MidiNote
{
    double beat = 0.0;          // start in beats (quarter notes)
    double lengthBeats = 0.0;
    std::int32_t track = 0;     // index into the track names, 0 = first note track
    std::int32_t channel = 1;   // 1..16
    std::int32_t note = 60;     // 0..127
    std::int32_t velocity = 100;  // 1..127
};

/** Everything of the file that is not a note. */
struct MidiFileInfo
{
    double bpm = 120.0;
    std::int32_t ticksPerQuarter = 480;
    std::int32_t timeSigNumerator = 4;
    std::int32_t timeSigDenominator = 4;
    double lengthBeats = -1.0;                  // where every track ends; < 0: at the last note-off
    std::string name;                           // tempo track name; empty: none
    std::vector<std::string> trackNames;        // one per note track
};

struct NoteSpan
{
    std::uint32_t onTick = 0;
    std::uint32_t offTick = 0;
    bool dropped = false;
};

struct TrackEvent
{
    std::uint32_t tick = 0;
    std::uint8_t order = 0;     // 0 note-off, 1 note-on: offs first at equal ticks
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

/** The notes of every event on each of its channels; fills the track names. */
[[nodiscard]] std::vector<MidiNote> buildMidiTracks (const RingModel& model, const std::vector<PadEvent>& events,
                                                     std::vector<std::string>& trackNames);
/** 480 ticks, 4/4, the model's tempo, named "ZEM Tovens". */
[[nodiscard]] MidiFileInfo makeMidiFileInfo (const RingModel& model, double lengthBeats,
                                             std::vector<std::string>&& trackNames);
/** Tick spans of the notes (same order) after merging and cutting. */
[[nodiscard]] std::vector<NoteSpan> computeNoteSpans (const std::vector<MidiNote>& notes, int division);
/** The complete file image. */
[[nodiscard]] std::vector<std::uint8_t> writeMidiFileBytes (const std::vector<MidiNote>& notes, const MidiFileInfo& info);

/** Builds the loop's file and writes it; a failure says why and leaves an
    existing target as it was. */
juce::Result writeLoopMidiFile (const juce::File& file, const RingModel& model, const std::vector<PadEvent>& events,
                        double lengthBeats);
/** The same into a temporary file, for its owner to put in place. */
juce::Result writeLoopMidiFile (const TemporaryBeside& into, const RingModel& model, const std::vector<PadEvent>& events,
                                double lengthBeats);

// Byte appenders.
void appendByte (std::vector<std::uint8_t>& out, std::uint8_t value);
void appendBigEndian32 (std::vector<std::uint8_t>& out, std::uint32_t value);
/** Variable-length quantity: 7-bit groups, most significant first. */
void appendVarLen (std::vector<std::uint8_t>& out, std::uint32_t value);
/** FF, type, text length (variable length), text; no delta time. */
void appendMetaEvent (std::vector<std::uint8_t>& out, std::uint8_t type, std::string_view text);
/** Four-letter type, 32-bit length, data. */
void appendChunk (std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data);

} // namespace zem::tovens::loop_export
