/*
 * Turns a loop's pad hits into the bytes of a MIDI file and hands them to a file writer.
 * buildMidiTracks fans each hit out into one note per channel and fills the track names, which
 * makeMidiFileInfo then takes over, so that order matters. writeMidiFileBytes rounds beats to
 * ticks through computeNoteSpans, whose result runs parallel to the notes by index, and appends
 * one chunk after another. The functions share no state: everything passes through arguments, and
 * the byte appenders only grow the vector they are given.
 */
#include "documents/MidiFileWriter.h"

#include "documents/LoopExportFiles.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <numeric>

namespace zem::tovens::loop_export
{

namespace
{
    constexpr int channelCount = 16;

    // A tick as the file stores it: rounded, kept in 0..2^32-1.
    std::uint32_t toTick (double ticks) noexcept
    {
        // Written as a negated comparison so that NaN ends here as 0 too, along with zero and
        // negative positions.
        if (! (ticks > 0.0))
            return 0;
        // Capping before the rounding keeps std::llround within its range even for an infinite
        // position.
        constexpr double largest = std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t> (std::min (static_cast<double> (std::llround (std::min (ticks, largest))), largest));
    }

    /** The channels of one hit in file order: 1, the voice's own, then the
        voice's send channels 7..16 ascending. Returns their number. */
    int channelsOf (const RingModel& model, const PadEvent& event, std::array<int, channelCount>& out) noexcept
    {
        int count = 0;
        out[static_cast<std::size_t> (count++)] = 1;
        out[static_cast<std::size_t> (count++)] = std::clamp (event.voice == -1 ? 2 : event.voice + 3, 1, channelCount);

        // A voice that is neither a ring nor the centre lane keeps sends at 0, so the rings array
        // is not indexed out of bounds.
        std::int32_t sends = 0;
        if (event.voice >= 0 && event.voice < RingModel::ringCount)
            sends = model.rings[static_cast<std::size_t> (event.voice)].sends;
        else if (event.voice == -1)
            sends = model.centre.sends;
        for (int bit = 6; bit <= 15; ++bit)
            if ((static_cast<std::uint32_t> (sends) >> bit) & 1u)
                out[static_cast<std::size_t> (count++)] = bit + 1;
        return count;
    }

    std::string trackNameFor (int channel)
    {
        if (channel == 1)
            return "All Voices";
        if (channel == 2)
            return "Centre";
        // Channel 3 carries voice 0 and is named "Ring 1", hence the offset of 2.
        if (channel <= 6)
            return "Ring " + std::to_string (channel - 2);
        return "Channel " + std::to_string (channel);
    }

    void appendBigEndian16 (std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        appendByte (out, static_cast<std::uint8_t> ((value >> 8) & 0xFF));
        appendByte (out, static_cast<std::uint8_t> (value & 0xFF));
    }

    void appendEndOfTrack (std::vector<std::uint8_t>& out, std::uint32_t delta)
    {
        appendVarLen (out, delta);
        out.insert (out.end(), { 0xFF, 0x2F, 0x00 });
    }
} // namespace

void appendByte (std::vector<std::uint8_t>& out, std::uint8_t value)
{
    out.push_back (value);
}

void appendBigEndian32 (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        appendByte (out, static_cast<std::uint8_t> ((value >> shift) & 0xFF));
}

// Splits from the low end, then emits in reverse with the top bit set on all bytes but the last.
// 480 splits into 0x60 and 0x03 and comes out as 83 60. Five groups cover 32 bits, and the do loop
// makes 0 yield one byte.
void appendVarLen (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = static_cast<std::uint8_t> (value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 0)
    {
        --count;
        appendByte (out, static_cast<std::uint8_t> (groups[count] | (count > 0 ? 0x80 : 0x00)));
    }
}

void appendMetaEvent (std::vector<std::uint8_t>& out, std::uint8_t type, std::string_view text)
{
    appendByte (out, 0xFF);
    appendByte (out, type);
    appendVarLen (out, static_cast<std::uint32_t> (text.size()));
    out.insert (out.end(), text.begin(), text.end());
}

// The stored length counts the data alone, so a chunk's body has to be complete in its own vector
// before it is appended. A type shorter than four letters is padded with spaces.
void appendChunk (std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data)
{
    for (std::size_t i = 0; i < 4; ++i)
        appendByte (out, static_cast<std::uint8_t> (i < type.size() ? type[i] : ' '));
    appendBigEndian32 (out, static_cast<std::uint32_t> (data.size()));
    out.insert (out.end(), data.begin(), data.end());
}

std::vector<MidiNote> buildMidiTracks (const RingModel& model, const std::vector<PadEvent>& events,
                                       std::vector<std::string>& trackNames)
{
    // The first pass only marks channels, because a track index depends on which lower channels
    // are in use. With 1, 2 and 7 used, the tracks are 0, 1 and 2. Slot 0 of the tables stays
    // unused, as channels count from 1.
    std::array<int, channelCount> channels {};
    std::array<bool, channelCount + 1> used {};
    for (const auto& event : events)
    {
        const int count = channelsOf (model, event, channels);
        for (int i = 0; i < count; ++i)
            used[static_cast<std::size_t> (channels[static_cast<std::size_t> (i)])] = true;
    }

    trackNames.clear();
    std::array<int, channelCount + 1> trackOf {};
    for (int c = 1; c <= channelCount; ++c)
    {
        if (! used[static_cast<std::size_t> (c)])
            continue;
        trackOf[static_cast<std::size_t> (c)] = static_cast<int> (trackNames.size());
        trackNames.push_back (trackNameFor (c));
    }
    // Without events the file still gets one note track, named but empty.
    if (trackNames.empty())
        trackNames.push_back (trackNameFor (1));

    std::vector<MidiNote> notes;
    for (const auto& event : events)
    {
        // Summed in 64 bits so that a large base note cannot overflow before the clamp. Pads
        // pushed past 127 all land on key 127, where computeNoteSpans may merge or cut them.
        const int note = static_cast<int> (std::clamp<std::int64_t> (
            static_cast<std::int64_t> (event.pad) + model.padBaseNote, 0, 127));
        const float level = std::isfinite (event.velocity) ? std::clamp (event.velocity, 0.0f, 1.0f) : 0.0f;
        // At least 1, since a note-on with velocity 0 means note-off in MIDI. Level 0.5 gives
        // 63.5, rounded to 64; a level that is not finite ends up as 1.
        const int velocity = std::max (1, static_cast<int> (std::lroundf (level * 127.0f)));

        const int count = channelsOf (model, event, channels);
        for (int i = 0; i < count; ++i)
        {
            const int channel = channels[static_cast<std::size_t> (i)];
            notes.push_back ({ event.beat, event.gateBeats, trackOf[static_cast<std::size_t> (channel)], channel, note, velocity });
        }
    }
    return notes;
}

MidiFileInfo makeMidiFileInfo (const RingModel& model, double lengthBeats, std::vector<std::string>&& trackNames)
{
    MidiFileInfo info;
    info.bpm = model.bpm;
    info.ticksPerQuarter = 480;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.lengthBeats = lengthBeats;
    info.name = "ZEM Tovens";
    info.trackNames = std::move (trackNames);
    return info;
}

std::vector<NoteSpan> computeNoteSpans (const std::vector<MidiNote>& notes, int division)
{
    std::vector<NoteSpan> spans (notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        const std::uint32_t on = toTick (division * note.beat);
        // The end is rounded from its absolute position, not as start plus a rounded length, so a
        // note that ends where another starts gets the same tick. At 480 ticks, beat 0.25 with
        // length 0.25 spans 120 to 240.
        const std::uint32_t off = toTick ((std::max (note.lengthBeats, 0.0) + note.beat) * division);
        spans[i] = { on, std::max (on + 1u, off), false };
    }

    // Sorts indices rather than notes, which keeps the spans in the caller's order. Grouped by
    // track, channel and key and then by start, the next note of a key is always the direct
    // neighbour, so one pass over pairs is enough.
    std::vector<std::size_t> order (notes.size());
    std::iota (order.begin(), order.end(), std::size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (std::size_t a, std::size_t b)
    {
        const auto& x = notes[a];
        const auto& y = notes[b];
        if (x.track != y.track) return x.track < y.track;
        if (x.channel != y.channel) return x.channel < y.channel;
        if (x.note != y.note) return x.note < y.note;
        return spans[a].onTick < spans[b].onTick;
    });

    for (std::size_t k = 1; k < order.size(); ++k)
    {
        const auto a = order[k - 1];
        const auto b = order[k];
        if (notes[a].track != notes[b].track || notes[a].channel != notes[b].channel || notes[a].note != notes[b].note)
            continue;
        // The later entry survives and carries the longest end onward: three hits at tick 120
        // ending at 200, 300 and 250 leave the third, ending at 300. It keeps its own velocity,
        // and the next pair may still cut it.
        if (spans[a].onTick == spans[b].onTick)
        {
            // Two hits of one key at one time: one note, as long as the longer.
            spans[b].offTick = std::max (spans[a].offTick, spans[b].offTick);
            spans[a].dropped = true;
        }
        else if (spans[a].offTick > spans[b].onTick)
        {
            // The starts differ here, so the shortened note still lasts at least one tick. A span
            // of 120 to 400 before a start at 240 becomes 120 to 240.
            spans[a].offTick = spans[b].onTick;
        }
    }
    return spans;
}

std::vector<std::uint8_t> writeMidiFileBytes (const std::vector<MidiNote>& notes, const MidiFileInfo& info)
{
    // The header's division field has 15 bits for ticks per quarter; a set top bit would mean
    // SMPTE time instead.
    const int division = std::clamp (info.ticksPerQuarter, 24, 32767);
    const auto spans = computeNoteSpans (notes, division);

    // The common end is the later of the last note-off and the requested length. Four beats at 480
    // ticks ask for 1920, but a note ending at 2000 moves every track's end to 2000.
    std::uint32_t endTick = 0;
    for (const auto& span : spans)
        if (! span.dropped)
            endTick = std::max (endTick, span.offTick);
    if (info.lengthBeats >= 0.0)
        endTick = std::max (endTick, toTick (division * info.lengthBeats));

    const int trackCount = std::max (1, static_cast<int> (info.trackNames.size()));

    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> header;
    appendBigEndian16 (header, 1);
    // The count includes the tempo track, which is no entry of trackNames.
    appendBigEndian16 (header, static_cast<std::uint32_t> (trackCount + 1));
    appendBigEndian16 (header, static_cast<std::uint32_t> (division));
    appendChunk (file, "MThd", header);

    std::vector<std::uint8_t> tempoTrack;
    if (! info.name.empty())
    {
        appendVarLen (tempoTrack, 0);
        appendMetaEvent (tempoTrack, 0x03, info.name);
    }
    // Zero, negative and NaN tempos fall back to 120, which is stored as 500000, bytes 07 A1 20.
    // Tempos below about 3.58 hit the 24-bit ceiling.
    const double bpm = info.bpm > 0.0 ? info.bpm : 120.0;
    // Microseconds per quarter note, a 24-bit field.
    const auto tempo = static_cast<std::uint32_t> (std::clamp<long long> (std::llround (60000000.0 / bpm), 1, 0xFFFFFF));
    appendVarLen (tempoTrack, 0);
    tempoTrack.insert (tempoTrack.end(), { 0xFF, 0x51, 0x03,
                                           static_cast<std::uint8_t> ((tempo >> 16) & 0xFF),
                                           static_cast<std::uint8_t> ((tempo >> 8) & 0xFF),
                                           static_cast<std::uint8_t> (tempo & 0xFF) });
    // The denominator is stored as a power of two: 4 gives 2, and a value between powers rounds
    // up, so 6 gives 3, meaning 8.
    int exponent = 0;
    if (info.timeSigDenominator > 1)
    {
        exponent = 1;
        while (exponent < 7 && (1 << exponent) < info.timeSigDenominator)
            ++exponent;
    }
    appendVarLen (tempoTrack, 0);
    tempoTrack.insert (tempoTrack.end(), { 0xFF, 0x58, 0x04,
                                           static_cast<std::uint8_t> (std::clamp (info.timeSigNumerator, 1, 32)),
                                           static_cast<std::uint8_t> (exponent), 24, 8 });
    // Everything before it sits at tick 0, so the full endTick is the delta.
    appendEndOfTrack (tempoTrack, endTick);
    appendChunk (file, "MTrk", tempoTrack);

    std::vector<TrackEvent> events;
    std::vector<std::uint8_t> track;
    for (int v = 0; v < trackCount; ++v)
    {
        events.clear();
        for (std::size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            // A track index out of range goes to the nearest track instead of losing the note.
            if (spans[i].dropped || std::clamp (note.track, 0, trackCount - 1) != v)
                continue;
            // Channels count from 1 in the notes but from 0 in the status byte, so channel 10
            // starts a note with 0x99.
            const auto channel = static_cast<std::uint8_t> (std::clamp (note.channel, 1, 16) - 1);
            const auto key = static_cast<std::uint8_t> (std::clamp (note.note, 0, 127));
            const auto velocity = static_cast<std::uint8_t> (std::clamp (note.velocity, 1, 127));
            events.push_back ({ spans[i].onTick, 1, static_cast<std::uint8_t> (0x90 | channel), key, velocity });
            events.push_back ({ spans[i].offTick, 0, static_cast<std::uint8_t> (0x80 | channel), key, 0 });
        }
        // Deltas need ascending ticks. The off-before-on order lets a note that was cut at the
        // next start of its key end first; otherwise its note-off would silence the new one.
        std::stable_sort (events.begin(), events.end(), [] (const TrackEvent& a, const TrackEvent& b)
        {
            if (a.tick != b.tick)
                return a.tick < b.tick;
            return a.order < b.order;
        });

        track.clear();
        const auto index = static_cast<std::size_t> (v);
        if (index < info.trackNames.size() && ! info.trackNames[index].empty())
        {
            appendVarLen (track, 0);
            appendMetaEvent (track, 0x03, info.trackNames[index]);
        }
        std::uint32_t lastTick = 0;
        for (const auto& event : events)
        {
            // The sort above keeps this unsigned difference from wrapping. Each event repeats its
            // full status byte; running status is not used.
            appendVarLen (track, event.tick - lastTick);
            track.insert (track.end(), { event.status, event.data1, event.data2 });
            lastTick = event.tick;
        }
        // The delta covers only what is left after the last event: with endTick 1920 and a last
        // event at 1800 it is 120. A track without events waits the whole endTick.
        appendEndOfTrack (track, lastTick < endTick ? endTick - lastTick : 0);
        appendChunk (file, "MTrk", track);
    }
    return file;
}

namespace
{
    std::vector<std::uint8_t> loopMidiFileBytes (const RingModel& model, const std::vector<PadEvent>& events,
                                                 double lengthBeats)
    {
        std::vector<std::string> names;
        const auto notes = buildMidiTracks (model, events, names);
        const auto info = makeMidiFileInfo (model, lengthBeats, std::move (names));
        return writeMidiFileBytes (notes, info);
    }

    // The returned function holds a reference, so the vector must outlive it; both callers keep it
    // in a local across the write.
    std::function<juce::Result (juce::OutputStream&)> bytesWriter (const std::vector<std::uint8_t>& bytes)
    {
        return [&bytes] (juce::OutputStream& stream) {
            return stream.write (bytes.data(), bytes.size()) ? juce::Result::ok()
                                                             : juce::Result::fail ("the notes could not be written");
        };
    }
} // namespace

juce::Result writeLoopMidiFile (const juce::File& file, const RingModel& model, const std::vector<PadEvent>& events,
                                double lengthBeats)
{
    // The bytes are complete before the file helper is called, so an exception while building them
    // leaves the target alone.
    const auto bytes = loopMidiFileBytes (model, events, lengthBeats);
    return writeThroughTemporaryFile (file, bytesWriter (bytes));
}

juce::Result writeLoopMidiFile (const TemporaryBeside& into, const RingModel& model, const std::vector<PadEvent>& events,
                                double lengthBeats)
{
    const auto bytes = loopMidiFileBytes (model, events, lengthBeats);
    return writeTemporaryFile (into, bytesWriter (bytes));
}

} // namespace zem::tovens::loop_export
