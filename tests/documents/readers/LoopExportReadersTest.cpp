// The loop export's files as other programs read them: the WAV files through
// libsndfile, the MIDI files through python3-mido (/usr/bin/python3).

#include "documents/LoopExportDriver.h"
#include "documents/LoopExportFiles.h"
#include "documents/MidiFileWriter.h"

#include "../LoopExportTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

namespace zem::tovens::loop_export
{
namespace
{

// libsndfile ---------------------------------------------------------------------------------------

struct WavContents
{
    // Stays false when libsndfile cannot open the file; the other fields then keep their zeros, so
    // the tests assert this first.
    bool opened = false;
    // The container and the sample encoding, which libsndfile packs into one format word.
    int major = 0, subtype = 0, channels = 0, rate = 0;
    sf_count_t frames = 0;
    // Frame by frame: channel ch of frame i is at channels * i + ch.
    std::vector<float> interleaved;
};

// Reads a whole WAV file as floats. A file that does not open is left for the caller to notice,
// while a short read fails the running test here but still returns what was read.
WavContents readWav (const juce::File& file)
{
    WavContents w;
    // Zeroed because libsndfile expects a format of 0 when it opens a file for reading.
    SF_INFO info {};
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sf == nullptr)
        return w;
    w.opened = true;
    w.major = info.format & SF_FORMAT_TYPEMASK;
    w.subtype = info.format & SF_FORMAT_SUBMASK;
    w.channels = info.channels;
    w.rate = info.samplerate;
    w.frames = info.frames;
    w.interleaved.resize (static_cast<std::size_t> (info.frames * info.channels));
    // The readf calls count frames, not single samples, so the buffer must hold frames * channels
    // values. Integer samples arrive scaled to the range -1 to 1.
    const auto read = sf_readf_float (sf, w.interleaved.data(), info.frames);
    EXPECT_EQ (read, info.frames);
    sf_close (sf);
    return w;
}

// Two channels that are easy to tell apart, a sine and a pattern repeating every three frames, so
// swapped or shifted channels show up in the comparison. Needs at least two frames, because frame
// 1 is set by hand below.
std::vector<std::vector<float>> testSignal (int frames)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (static_cast<std::size_t> (frames)));
    for (int i = 0; i < frames; ++i)
    {
        channels[0][static_cast<std::size_t> (i)] = 0.9f * std::sin (0.01f * static_cast<float> (i));
        channels[1][static_cast<std::size_t> (i)] = (i % 3 == 0) ? -0.5f : 0.25f;
    }
    // Negative full scale, which 16 and 24 bits hold exactly (-32768 and -8388608).
    channels[0][0] = -1.0f;
    // Just below positive full scale: 0.999 * 32768 is about 32735, under the 16-bit maximum of
    // 32767.
    channels[1][1] = 0.999f;
    return channels;
}

TEST (LoopWavReadBack, EveryDepthHasItsFormatRateLengthAndSamples)
{
    // lsb is the size of one step at that depth and the largest error allowed; for 32-bit float it
    // is 0, so those samples must come back unchanged.
    struct Case { int bits; int subtype; double lsb; };
    const Case cases[] = {
        { 16, SF_FORMAT_PCM_16, 1.0 / 32768.0 },
        { 24, SF_FORMAT_PCM_24, 1.0 / 8388608.0 },
        { 32, SF_FORMAT_FLOAT, 0.0 },
    };
    testing::ScratchFolder scratch;
    const int frames = 150001;      // more than two of the writer's chunks
    const auto signal = testSignal (frames);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        const auto file = scratch.file ("loop" + juce::String (c.bits) + ".wav");
        ASSERT_TRUE (writeLoopWav (file, signal, 44100.0, c.bits));
        const auto w = readWav (file);
        ASSERT_TRUE (w.opened);
        // WAVEX is WAV with the extensible header; either is accepted, as the encoding is checked
        // separately.
        EXPECT_TRUE (w.major == SF_FORMAT_WAV || w.major == SF_FORMAT_WAVEX) << std::hex << w.major;
        EXPECT_EQ (w.subtype, c.subtype);
        EXPECT_EQ (w.channels, 2);
        EXPECT_EQ (w.rate, 44100);
        ASSERT_EQ (w.frames, frames);
        double worst = 0.0;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                worst = std::max (worst, std::abs (static_cast<double> (w.interleaved[static_cast<std::size_t> (2 * i + ch)])
                                                   - signal[static_cast<std::size_t> (ch)][static_cast<std::size_t> (i)]));
        // The extra hundredth leaves room for rounding in the arithmetic. At 32 bits the limit
        // stays 0.
        EXPECT_LE (worst, c.lsb * 1.01);
        // Full scale has to survive at each depth, without wrapping round or being pulled in by a
        // step.
        EXPECT_EQ (w.interleaved[0], -1.0f);
    }
}

TEST (LoopWavReadBack, FailedWritesKeepTheOldFile)
{
    testing::ScratchFolder scratch;
    const auto target = scratch.file ("keep.wav");
    // Not a WAV at all, so writing even a header over it would change the text read below.
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto signal = testSignal (1000);

    EXPECT_FALSE (writeLoopWav (target, signal, 48000.0, 20));     // no such depth
    // Set before the call, so the writer must notice it before it replaces the target.
    std::atomic<bool> cancel { true };
    EXPECT_FALSE (writeLoopWav (target, signal, 48000.0, 24, &cancel));
    auto ragged = signal;
    // The channels now hold 1000 and 10 frames; unequal lengths are refused.
    ragged[1].resize (10);
    EXPECT_FALSE (writeLoopWav (target, ragged, 48000.0, 24));
    // The folder "no" does not exist, and the writer is expected to fail instead of creating it.
    EXPECT_FALSE (writeLoopWav (scratch.file ("no").getChildFile ("such.wav"), signal, 48000.0, 24));

    EXPECT_EQ (target.loadFileAsString(), "old");
    // Nothing else is in the folder, so the failed writes leave no partial or temporary file.
    EXPECT_EQ (scratch.names(), juce::StringArray ("keep.wav"));

    // An empty loop is still a valid file.
    const std::vector<std::vector<float>> empty (2);
    // Goes to the same target, so this also shows that a successful write does replace the old
    // file. The channel count comes from the outer vector, as there are no frames to tell it.
    ASSERT_TRUE (writeLoopWav (target, empty, 48000.0, 16));
    const auto w = readWav (target);
    ASSERT_TRUE (w.opened);
    EXPECT_EQ (w.frames, 0);
    EXPECT_EQ (w.channels, 2);
}

// python3-mido --------------------------------------------------------------------------------------

/** One line per event: track, absolute tick, what. */
juce::StringArray midoDump (const juce::File& file)
{
    // A raw string, so Python's quotes need no escaping, but its lines must start at the left edge
    // because Python reads the indentation. mido gives times as ticks since the previous message
    // and channels from 0, so the script adds up the ticks and adds 1 to the channel. Messages of
    // another type print as "other" and so break an exact comparison.
    static const char* script = R"PY(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print("file", m.type, m.ticks_per_beat, len(m.tracks))
for i, t in enumerate(m.tracks):
    tick = 0
    for msg in t:
        tick += msg.time
        if msg.type == 'track_name': print(i, tick, 'name', msg.name)
        elif msg.type == 'note_on': print(i, tick, 'on', msg.channel + 1, msg.note, msg.velocity)
        elif msg.type == 'note_off': print(i, tick, 'off', msg.channel + 1, msg.note, msg.velocity)
        elif msg.type == 'set_tempo': print(i, tick, 'tempo', msg.tempo)
        elif msg.type == 'time_signature': print(i, tick, 'meter', msg.numerator, msg.denominator, msg.clocks_per_click, msg.notated_32nd_notes_per_beat)
        elif msg.type == 'end_of_track': print(i, tick, 'end')
        else: print(i, tick, 'other', msg.type)
)PY";
    juce::ChildProcess python;
    // The arguments go as a list, without a shell, so the script and the path need no quoting. If
    // Python cannot start, this line stands in for the dump and appears in the failed comparison.
    if (! python.start (juce::StringArray { "/usr/bin/python3", "-c", script, file.getFullPathName() }))
        return { "python3 did not start" };
    // Read before waiting: a process that fills the pipe while nobody reads it would hang until
    // the timeout.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (20000);
    juce::StringArray lines;
    lines.addLines (output.trim());
    // JUCE captures standard error too by default, so a Python traceback is already among the
    // lines; the exit code goes in front of it.
    if (python.getExitCode() != 0)
        lines.insert (0, "exit code " + juce::String (python.getExitCode()));
    return lines;
}

TEST (LoopMidiReadBack, TracksChannelsNotesAndTicksAsMidoReadsThem)
{
    RingModel model;
    // Bits 6 and 9 are set: bit b stands for channel b + 1.
    model.centre.sends = 0x0240;                    // channels 7 and 10
    model.padBaseNote = 36;
    model.bpm = 96.0;
    // Beat, pad, voice (-1 for the centre), velocity and gate in beats. At 480 ticks a beat, a
    // gate of 0.15 lasts 72 ticks and one of 0.3 lasts 144. Velocities are scaled by 127 and
    // rounded but never reach 0, which MIDI reads as a note-off: 0.5 gives 64, 0.8 gives 102, and
    // 0.001 is raised to 1.
    const std::vector<PadEvent> events {
        { 0.0, 0, 0, 1.0f, 0.15 },      // ring 1
        { 0.0, 0, 1, 0.5f, 0.2 },       // ring 2, same key and tick on channel 1: merged
        { 0.5, 2, -1, 0.8f, 0.3 },      // centre, cut by the next one on every channel
        { 0.75, 2, -1, 0.8f, 0.3 },
        { 1.0, 1, 0, 0.001f, 0.0 },     // a gate of 0 lasts one tick
    };
    testing::ScratchFolder scratch;
    const auto file = scratch.file ("take.mid");
    // Two beats long, so the tracks end at tick 960 whatever their last note is.
    ASSERT_TRUE (writeLoopMidiFile (file, model, events, 2.0));

    // Seven tracks: tempo and meter, all voices on channel 1, the centre, rings 1 and 2, and the
    // two send channels; the rings without hits get none. The tempo is 60000000 / 96 = 625000
    // microseconds a beat. The merged note has velocity 64 and ends at tick 96, like the second of
    // its two events. The centre's first note would last until 240 + 144 = 384 but ends at 360,
    // where the next begins.
    const juce::StringArray expected {
        "file 1 480 7",
        "0 0 name ZEM Tovens", "0 0 tempo 625000", "0 0 meter 4 4 24 8", "0 960 end",
        "1 0 name All Voices",
        "1 0 on 1 36 64", "1 96 off 1 36 0",
        "1 240 on 1 38 102", "1 360 off 1 38 0", "1 360 on 1 38 102",
        "1 480 on 1 37 1", "1 481 off 1 37 0",
        "1 504 off 1 38 0", "1 960 end",
        "2 0 name Centre",
        "2 240 on 2 38 102", "2 360 off 2 38 0", "2 360 on 2 38 102", "2 504 off 2 38 0", "2 960 end",
        "3 0 name Ring 1",
        "3 0 on 3 36 127", "3 72 off 3 36 0", "3 480 on 3 37 1", "3 481 off 3 37 0", "3 960 end",
        "4 0 name Ring 2",
        "4 0 on 4 36 64", "4 96 off 4 36 0", "4 960 end",
        "5 0 name Channel 7",
        "5 240 on 7 38 102", "5 360 off 7 38 0", "5 360 on 7 38 102", "5 504 off 7 38 0", "5 960 end",
        "6 0 name Channel 10",
        "6 240 on 10 38 102", "6 360 off 10 38 0", "6 360 on 10 38 102", "6 504 off 10 38 0", "6 960 end",
    };
    EXPECT_EQ (midoDump (file).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

// The whole job, read back by both -------------------------------------------------------------------

TEST (LoopExportReadBack, AJobWritesAWavOfTheLoopAndAMidiFileOfItsHits)
{
    // Ring 1 on pad 0, ring 3 on pad 1, swung, at 44.1 kHz; 16-frame blips.
    auto model = testing::silentModel();
    model.bpm = 126.0;
    model.swing = 0.57;
    testing::routeRing (model, 0, 16, 5, 0b01);
    testing::routeRing (model, 2, 12, 4, 0b10);
    model.rings[0].rotate = 3;
    const auto live = testing::engineWithPads (44100.0f, { 0, 1 }, 16, 0.4f);

    LoopExportOptions options;
    options.repeats = 2;
    options.bars = 3;
    // Without a tail the file is exactly as long as the loop, which the frame count below relies
    // on.
    options.letTailRingOut = false;
    options.bitDepth = 32;
    testing::ScratchFolder scratch;
    const auto wav = scratch.file ("take.wav");
    const auto job = prepareLoopExport (model, *live, wav, options);
    const auto result = runLoopExportJob (job);
    ASSERT_TRUE (result.ok);
    EXPECT_TRUE (result.failedFiles.empty());
    // The MIDI file takes the WAV's name and folder, and nothing else is left there.
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.mid", "take.wav"));

    // Samples per beat: 60 / 126 * 44100 = 21000.
    const double spb = 60.0 / 126.0 * 44100.0;
    const auto w = readWav (wav);
    ASSERT_TRUE (w.opened);
    EXPECT_EQ (w.subtype, SF_FORMAT_FLOAT);
    EXPECT_EQ (w.rate, 44100);
    EXPECT_EQ (w.channels, 2);
    // Three bars are 48 steps of a quarter beat, the first length at which rings of 16 and 12
    // steps meet again. That makes 12 beats, or 24 with the repeat: 24 * 21000 = 504000 frames.
    ASSERT_EQ (w.frames, std::llround (2 * 48 * 0.25 * spb));

    // Every onset on its sample, nothing between the blips.
    const auto& events = *job.events;
    // Keeps the loops below from passing on an empty or nearly empty list.
    ASSERT_GT (events.size(), 20u);
    std::vector<bool> covered (static_cast<std::size_t> (w.frames), false);
    for (const auto& e : events)
    {
        const auto p = std::llround (spb * e.beat);
        ASSERT_LT (p, w.frames);
        // The very first frame of the hit must sound, so a start even one frame late fails.
        EXPECT_GT (std::abs (w.interleaved[static_cast<std::size_t> (2 * p)]), 0.0f) << e.beat;
        EXPECT_EQ (w.interleaved[static_cast<std::size_t> (2 * p)], w.interleaved[static_cast<std::size_t> (2 * p + 1)]);
        // 16 is the blip length the pads were given above.
        for (auto k = p; k < p + 16; ++k)
            covered[static_cast<std::size_t> (k)] = true;
    }
    for (std::size_t k = 0; k < covered.size(); ++k)
        if (! covered[k])
        {
            // Exact silence is expected, and the assertion stops at the first stray sample instead
            // of reporting thousands.
            ASSERT_EQ (w.interleaved[2 * k], 0.0f) << k;
        }

    // The MIDI file: every hit on channel 1 and on its ring's channel at its tick.
    const auto dump = midoDump (midiFileFor (wav));
    ASSERT_FALSE (dump.isEmpty());
    // Tempo, all voices, ring 1 and ring 3; the silent rings and the centre get no track.
    EXPECT_EQ (dump[0], "file 1 480 4");
    juce::StringArray onsets;
    for (const auto& line : dump)
        if (line.contains (" on "))
            onsets.add (line);
    // Built in the order of the dump, track by track and then by event. Ring channels are voice +
    // 3, so rings 1 and 3 play on channels 3 and 5.
    juce::StringArray expectedOnsets;
    for (int track = 1; track <= 3; ++track)
        for (const auto& e : events)
            if (track == 1 || (track == 2 && e.voice == 0) || (track == 3 && e.voice == 2))
                expectedOnsets.add (juce::String (track) + " " + juce::String (std::llround (480.0 * e.beat)) + " on "
                                    + juce::String (track == 1 ? 1 : e.voice + 3) + " " + juce::String (36 + e.pad) + " "
                                    + juce::String (std::max (1, (int) std::lroundf (e.velocity * 127.0f))));
    EXPECT_EQ (onsets.joinIntoString ("\n"), expectedOnsets.joinIntoString ("\n"));
    // Every track ends where the loop ends: 24 beats.
    for (int track = 0; track < 4; ++track)
        EXPECT_TRUE (dump.contains (juce::String (track) + " 11520 end")) << track;
}

TEST (LoopExportReadBack, NormalisedExportPeaksAtMinusOneDbfsAndOddDepthsWrite24Bits)
{
    auto model = testing::silentModel();
    testing::routeRing (model, 1, 8, 3, 0b1);
    const auto live = testing::engineWithPads (48000.0f, { 0 }, 500, 0.2f);
    LoopExportOptions options;
    options.bars = 1;
    options.repeats = 0;            // one cycle
    options.normalize = true;
    // writeLoopWav refuses 20 bits, as the test above shows, so the job itself has to settle on a
    // depth that can be written.
    options.bitDepth = 20;
    options.midiFile = false;
    testing::ScratchFolder scratch;
    const auto wav = scratch.file ("loud.wav");
    ASSERT_TRUE (runLoopExportJob (prepareLoopExport (model, *live, wav, options)).ok);

    const auto w = readWav (wav);
    ASSERT_TRUE (w.opened);
    EXPECT_EQ (w.subtype, SF_FORMAT_PCM_24);
    EXPECT_EQ (w.rate, 48000);
    EXPECT_EQ (w.frames, 96000);    // one bar at 120 BPM, its tail quiet within the bar
    float peak = 0.0f;
    for (const float x : w.interleaved)
        peak = std::max (peak, std::abs (x));
    // -1 dBFS is 10^(-1/20) = 0.891251. The tolerance is two steps of 24 bits.
    EXPECT_NEAR (peak, 0.891251f, 2.0 / 8388608.0);
    EXPECT_EQ (scratch.names(), juce::StringArray ("loud.wav"));
}

} // namespace
} // namespace zem::tovens::loop_export
