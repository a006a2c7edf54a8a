/*
 * Checks how pad events become a MIDI file, from the single byte up to the file on disk. Events go
 * through buildMidiTracks, which gives one note per hit and channel and fills the track names,
 * then through makeMidiFileInfo and writeMidiFileBytes; writeLoopMidiFile has to put the same
 * bytes into a file. The names come out of buildMidiTracks, so it must run before they are moved
 * into the file info. Expected ticks are beats times 480, and the expected bytes are written out
 * by hand.
 */
#include "documents/MidiFileWriter.h"

#include "engine/RingSequencer.h"
#include "LoopExportTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace zem::tovens::loop_export
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf (std::initializer_list<int> values)
{
    Bytes out;
    for (const int v : values)
        out.push_back (static_cast<std::uint8_t> (v));
    return out;
}

// The view stops before the literal's terminating zero, so "MTrk" gives exactly four bytes.
Bytes textBytes (std::string_view text)
{
    return Bytes (text.begin(), text.end());
}

Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

TEST (MidiBytes, VariableLengthQuantities)
{
    // Each byte carries seven bits, highest group first, and bit 7 is set on all but the last. 480
    // is 3 * 128 + 96, hence 83 60. 127 and 128 sit on both sides of the step from one byte to
    // two, and 0x0FFFFFFF is the largest value four bytes can hold.
    const std::pair<std::uint32_t, Bytes> cases[] = {
        { 0, bytesOf ({ 0x00 }) },
        { 127, bytesOf ({ 0x7F }) },
        { 128, bytesOf ({ 0x81, 0x00 }) },
        { 480, bytesOf ({ 0x83, 0x60 }) },
        { 16384, bytesOf ({ 0x81, 0x80, 0x00 }) },
        { 0x0FFFFFFF, bytesOf ({ 0xFF, 0xFF, 0xFF, 0x7F }) },
    };
    for (const auto& [value, expected] : cases)
    {
        Bytes out;
        appendVarLen (out, value);
        EXPECT_EQ (out, expected) << value;
    }

    Bytes chunk;
    appendChunk (chunk, "MTrk", bytesOf ({ 1, 2, 3 }));
    EXPECT_EQ (chunk, concat ({ textBytes ("MTrk"), bytesOf ({ 0, 0, 0, 3, 1, 2, 3 }) }));
}

TEST (MidiBytes, OneRingHitGivesTheExactFile)
{
    RingModel model;
    // A hit at beat 0 on pad 0 by voice 0, the first ring, at full velocity. It is 0.15 beats
    // long, so the note lasts 0.15 * 480 = 72 ticks.
    const std::vector<PadEvent> events { { 0.0, 0, 0, 1.0f, 0.15 } };
    std::vector<std::string> names;
    const auto notes = buildMidiTracks (model, events, names);
    const auto file = writeMidiFileBytes (notes, makeMidiFileInfo (model, 1.0, std::move (names)));

    // The header says format 1, three tracks and 0x01E0 = 480 ticks per quarter. 07 A1 20 is
    // 500000 microseconds per quarter, or 120 bpm. Status 90 is channel 1 and 92 is channel 3, the
    // first ring's own. The loop is one beat long, so from the note-off at 72 to the end of the
    // track there are 408 = 3 * 128 + 24 ticks left, hence 83 18. Chunk lengths are byte counts:
    // 14 + 4 + 4 + 5 = 27 for "All Voices".
    const Bytes expected = concat ({
        textBytes ("MThd"), bytesOf ({ 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0 }),
        textBytes ("MTrk"), bytesOf ({ 0, 0, 0, 34 }),
            bytesOf ({ 0x00, 0xFF, 0x03, 10 }), textBytes ("ZEM Tovens"),
            bytesOf ({ 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 }),
            bytesOf ({ 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08 }),
            bytesOf ({ 0x83, 0x60, 0xFF, 0x2F, 0x00 }),
        textBytes ("MTrk"), bytesOf ({ 0, 0, 0, 27 }),
            bytesOf ({ 0x00, 0xFF, 0x03, 10 }), textBytes ("All Voices"),
            bytesOf ({ 0x00, 0x90, 36, 127 }),
            bytesOf ({ 72, 0x80, 36, 0 }),
            bytesOf ({ 0x83, 0x18, 0xFF, 0x2F, 0x00 }),
        textBytes ("MTrk"), bytesOf ({ 0, 0, 0, 23 }),
            bytesOf ({ 0x00, 0xFF, 0x03, 6 }), textBytes ("Ring 1"),
            bytesOf ({ 0x00, 0x92, 36, 127 }),
            bytesOf ({ 72, 0x82, 36, 0 }),
            bytesOf ({ 0x83, 0x18, 0xFF, 0x2F, 0x00 }),
    });
    EXPECT_EQ (file, expected);
}

TEST (MidiBytes, TempoAndTimeSignatureFields)
{
    MidiFileInfo info;
    // 60000000 / 90 is 666666.67 microseconds per quarter, rounded to 666667, which is 0A 2C 2B.
    info.bpm = 90.0;
    info.timeSigNumerator = 7;
    info.timeSigDenominator = 8;
    info.ticksPerQuarter = 5;       // raised to 24
    const auto file = writeMidiFileBytes ({}, info);
    // Header, then the tempo track without a name.
    EXPECT_EQ (Bytes (file.begin() + 12, file.begin() + 14), bytesOf ({ 0x00, 0x18 }));
    // The header chunk takes 14 bytes and the track's chunk header 8, so events start at 22: seven
    // bytes of tempo, then eight of time signature. That puts the tempo value at 26 and the
    // denominator's exponent at 34, the offsets used further down.
    EXPECT_EQ (Bytes (file.begin() + 22, file.begin() + 37),
               bytesOf ({ 0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B, 0x00, 0xFF, 0x58, 0x04, 7, 3, 24, 8 }));

    // The file stores the denominator as a power of two. A value between two powers goes up, so 3
    // is written as 2 (a quarter); 0 counts as 1; and the exponent stops at 7, where 1000 would
    // need 10.
    const std::pair<int, int> exponents[] = { { 1, 0 }, { 0, 0 }, { 2, 1 }, { 3, 2 }, { 16, 4 }, { 1000, 7 } };
    for (const auto& [denominator, exponent] : exponents)
    {
        info.timeSigDenominator = denominator;
        info.bpm = -3.0;    // 120
        const auto bytes = writeMidiFileBytes ({}, info);
        EXPECT_EQ (Bytes (bytes.begin() + 26, bytes.begin() + 29), bytesOf ({ 0x07, 0xA1, 0x20 }));
        EXPECT_EQ (bytes[34], exponent) << denominator;
    }
}

TEST (MidiTracks, ChannelsAndTrackNamesFollowTheVoicesAndTheirSends)
{
    RingModel model;
    // Bit n stands for channel n + 1, so bits 6 and 9 add channels 7 and 10.
    model.centre.sends = 0x0240;
    model.padBaseNote = 112;
    // Voice -1 is the centre. 0.001 * 127 would round to velocity 0, and a note-on with velocity 0
    // means note-off in MIDI, so the result is held at 1 or more. Pad 15 on base note 112 gives
    // 127, the highest MIDI note.
    const std::vector<PadEvent> events { { 0.5, 15, -1, 0.001f, 0.1 }, { 1.0, 3, -1, 1.0f, 0.1 } };
    std::vector<std::string> names { "stale" };
    const auto notes = buildMidiTracks (model, events, names);

    EXPECT_EQ (names, (std::vector<std::string> { "All Voices", "Centre", "Channel 7", "Channel 10" }));
    // Two hits on four channels each, grouped by hit, so index i + 4 is the second hit on the same
    // channel.
    ASSERT_EQ (notes.size(), 8u);
    const int channels[] = { 1, 2, 7, 10 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].channel, channels[i]);
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].track, i);
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].note, 127);
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].velocity, 1);
        EXPECT_EQ (notes[static_cast<std::size_t> (i + 4)].note, 115);
        EXPECT_EQ (notes[static_cast<std::size_t> (i + 4)].velocity, 127);
    }

    // Ring hits without sends: "All Voices" and their ring's track.
    RingModel rings;
    // Rings own the channels from 3 up, so this fourth ring already sounds on channel 6, the one
    // bit 5 stands for.
    rings.rings[3].sends = 0x8000 | 0x20;   // bit 5 adds nothing, bit 15 channel 16
    std::vector<std::string> ringNames;
    const auto ringNotes = buildMidiTracks (rings, { { 0.0, 1, 0, 0.5f, 0.1 }, { 0.0, 1, 3, 0.5f, 0.1 } }, ringNames);
    EXPECT_EQ (ringNames, (std::vector<std::string> { "All Voices", "Ring 1", "Ring 4", "Channel 16" }));
    // The first hit gives channels 1 and 3, the second 1, 6 and 16. Rings 2 and 3 have no hit and
    // get no track, so channel 16 lands on track 3.
    ASSERT_EQ (ringNotes.size(), 5u);
    EXPECT_EQ (ringNotes[4].channel, 16);
    EXPECT_EQ (ringNotes[4].track, 3);
    EXPECT_EQ (ringNotes[0].velocity, 64);

    std::vector<std::string> none { "x" };
    EXPECT_TRUE (buildMidiTracks (model, {}, none).empty());
    EXPECT_EQ (none, (std::vector<std::string> { "All Voices" }));
}

TEST (MidiTracks, EveryHitSoundsOnTheChannelsOfTheLiveMidiOutput)
{
    RingModel model;
    model.applyPreset (rings::doublesPreset());
    const std::uint32_t sends[] = { 0x0040, 0x0300, 0xFFC0, 0x0000 };
    for (int r = 0; r < 4; ++r)
    {
        // A different pad for each ring gives their notes different keys, which helps the loop
        // below to tell hits on the same beat apart.
        model.rings[static_cast<std::size_t> (r)].pads = 1u << r;
        model.rings[static_cast<std::size_t> (r)].sends = static_cast<std::int32_t> (sends[r] | 0x3F);
    }
    model.centre.sends = 0x1400;
    const auto length = loopLengthSteps (model);
    const auto events = collectPadEvents (model, length, 1);
    std::vector<std::string> names;
    const auto notes = buildMidiTracks (model, events, names);

    // The notes come event by event; match each event's group with the
    // sequencer's own channel mask for the same hit.
    const RingSequencer sequencer (model);
    std::size_t next = 0;
    ASSERT_FALSE (events.empty());
    for (const auto& e : events)
    {
        PadHit hit;
        hit.pad = e.pad;
        hit.voice = e.voice;
        std::uint16_t mask = 0;
        // A group lasts while beat and key stay the same and no channel repeats. The notes of a
        // hit begin with channel 1, so two hits on the same beat and key still part there: the
        // second channel 1 is already in the mask.
        while (next < notes.size() && notes[next].beat == e.beat && (mask & (1u << (notes[next].channel - 1))) == 0
               && notes[next].note == sequencer.midiNote (hit))
        {
            mask = static_cast<std::uint16_t> (mask | (1u << (notes[next].channel - 1)));
            EXPECT_EQ (names[static_cast<std::size_t> (notes[next].track)],
                       notes[next].channel == 1 ? std::string ("All Voices")
                       : notes[next].channel == 2 ? std::string ("Centre")
                       : notes[next].channel <= 6 ? "Ring " + std::to_string (notes[next].channel - 2)
                                                  : "Channel " + std::to_string (notes[next].channel));
            ++next;
        }
        EXPECT_EQ (mask, sequencer.midiChannelMask (hit)) << "voice " << e.voice << " at " << e.beat;
    }
    // The loop above stops at a surplus note without reporting it, so the count has to be checked
    // as well.
    EXPECT_EQ (next, notes.size());
}

TEST (MidiSpans, MergesCutsAndMinimumLength)
{
    const auto note = [] (double beat, double length, int channel = 1, int key = 40, int track = 0)
    { return MidiNote { beat, length, track, channel, key, 100 }; };

    struct Case
    {
        const char* what;
        std::vector<MidiNote> notes;
        // One span for each note, at the note's own index; a dropped note keeps its place in the
        // list.
        std::vector<NoteSpan> expected;
    };
    // In ticks, 0.1 beats are 48, 0.25 are 120 and 0.3 are 144. In the overlap case the first note
    // is cut from 144 to 120, and the second runs to 0.55 * 480 = 264. When two notes of a key
    // share a tick, the later one in the list survives and takes the longer end. Only the same
    // track, channel and key count as a clash.
    const Case cases[] = {
        { "same key, same tick: one note as long as the longer",
          { note (0.0, 0.1), note (0.0, 0.3) },
          { { 0, 48, true }, { 0, 144, false } } },
        { "the longer first: the survivor still lasts as long",
          { note (0.0, 0.3), note (0.0, 0.1) },
          { { 0, 144, true }, { 0, 144, false } } },
        { "overlap is cut where the next note of the key starts",
          { note (0.0, 0.3), note (0.25, 0.3) },
          { { 0, 120, false }, { 120, 264, false } } },
        { "other channels, keys and tracks are left alone",
          { note (0.0, 0.3), note (0.25, 0.1, 2), note (0.25, 0.1, 1, 41), note (0.1, 0.1, 1, 40, 1) },
          { { 0, 144, false }, { 120, 168, false }, { 120, 168, false }, { 48, 96, false } } },
        { "a gate of 0 (or below) still lasts one tick",
          { note (1.0, 0.0), note (2.0, -1.0) },
          { { 480, 481, false }, { 960, 961, false } } },
        { "order of the list does not matter for the cut",
          { note (0.25, 0.3), note (0.0, 0.3) },
          { { 120, 264, false }, { 0, 120, false } } },
    };
    for (const auto& c : cases)
    {
        const auto spans = computeNoteSpans (c.notes, 480);
        ASSERT_EQ (spans.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_EQ (spans[i].onTick, c.expected[i].onTick) << c.what << " #" << i;
            EXPECT_EQ (spans[i].offTick, c.expected[i].offTick) << c.what << " #" << i;
            EXPECT_EQ (spans[i].dropped, c.expected[i].dropped) << c.what << " #" << i;
        }
    }
}

TEST (MidiBytes, NoteOffComesBeforeANoteOnAtTheSameTick)
{
    MidiFileInfo info;
    info.trackNames = { "" };
    // The later note is listed first, so the writer has to sort by time. One note ends and the
    // other starts at tick 120 (0x78), hence the delta of 00 between them. With the note-on first,
    // a key struck again on that tick would be silenced by its own earlier note-off.
    const std::vector<MidiNote> notes { { 0.25, 0.25, 0, 1, 50, 90 }, { 0.0, 0.25, 0, 1, 40, 80 } };
    const auto file = writeMidiFileBytes (notes, info);
    // No name event on the note track: the events follow its chunk header directly.
    const std::size_t track = 14 + 8 + 20;
    // The offset is the header chunk, the tempo track's chunk header, and 7 + 8 + 5 bytes for its
    // tempo, time signature and end events.
    ASSERT_EQ (Bytes (file.begin() + static_cast<long> (track), file.begin() + static_cast<long> (track) + 4), textBytes ("MTrk"));
    EXPECT_EQ (Bytes (file.begin() + static_cast<long> (track) + 8, file.end()),
               bytesOf ({ 0x00, 0x90, 40, 80,
                          0x78, 0x80, 40, 0,
                          0x00, 0x90, 50, 90,
                          0x78, 0x80, 50, 0,
                          0x00, 0xFF, 0x2F, 0x00 }));
}

TEST (MidiBytes, EmptyLoopStillWritesTheTempoTrackAndAnEmptyAllVoicesTrack)
{
    RingModel model;
    std::vector<std::string> names;
    const auto notes = buildMidiTracks (model, {}, names);
    const auto file = writeMidiFileBytes (notes, makeMidiFileInfo (model, 12.0, std::move (names)));

    ASSERT_GT (file.size(), 14u);
    EXPECT_EQ (file[11], 2);            // tracks: tempo and "All Voices"
    // The length 19 is the 14 bytes of the name event and the 5 of the end event, with no note
    // between them.
    const Bytes allVoices = concat ({ textBytes ("MTrk"), bytesOf ({ 0, 0, 0, 19, 0x00, 0xFF, 0x03, 10 }),
                                      textBytes ("All Voices"), bytesOf ({ 0xAD, 0x00, 0xFF, 0x2F, 0x00 }) });
    ASSERT_GE (file.size(), allVoices.size());
    EXPECT_EQ (Bytes (file.end() - static_cast<long> (allVoices.size()), file.end()), allVoices);
    // 12 beats are 5760 ticks (AD 00), the tempo track's end too.
    const Bytes tempoEnd = bytesOf ({ 0xAD, 0x00, 0xFF, 0x2F, 0x00 });
    const auto tempoChunkEnd = file.end() - static_cast<long> (allVoices.size());
    EXPECT_EQ (Bytes (tempoChunkEnd - 5, tempoChunkEnd), tempoEnd);
}

TEST (MidiFile, WritesThroughATemporaryFileAndKeepsTheOldOneOnFailure)
{
    testing::ScratchFolder scratch;
    RingModel model;
    const std::vector<PadEvent> events { { 0.0, 0, 0, 1.0f, 0.15 } };

    const auto target = scratch.file ("take.mid");
    ASSERT_TRUE (writeLoopMidiFile (target, model, events, 1.0));
    std::vector<std::string> names;
    const auto notes = buildMidiTracks (model, events, names);
    const auto expected = writeMidiFileBytes (notes, makeMidiFileInfo (model, 1.0, std::move (names)));
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (Bytes (static_cast<const std::uint8_t*> (written.getData()),
                      static_cast<const std::uint8_t*> (written.getData()) + written.getSize()), expected);
    // The target is the only entry left, so the temporary file must be gone after a successful
    // write too.
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.mid"));

    // A folder that does not exist: no file anywhere.
    EXPECT_FALSE (writeLoopMidiFile (scratch.file ("missing").getChildFile ("take.mid"), model, events, 1.0));
    // A target that is a folder, empty or not, is never replaced; nothing is left behind.
    ASSERT_TRUE (scratch.file ("dir.mid").createDirectory());
    EXPECT_FALSE (writeLoopMidiFile (scratch.file ("dir.mid"), model, events, 1.0));
    EXPECT_TRUE (scratch.file ("dir.mid").isDirectory());
    ASSERT_TRUE (scratch.file ("dir.mid").getChildFile ("inside").replaceWithText ("keep"));
    EXPECT_FALSE (writeLoopMidiFile (scratch.file ("dir.mid"), model, events, 1.0));
    EXPECT_EQ (scratch.file ("dir.mid").getChildFile ("inside").loadFileAsString(), "keep");
    EXPECT_EQ (scratch.names(), juce::StringArray ("dir.mid", "take.mid"));
}

} // namespace
} // namespace zem::tovens::loop_export
