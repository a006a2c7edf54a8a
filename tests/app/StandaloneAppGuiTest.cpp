// The built program run as a user runs it, on the test's (virtual) display,
// with a fresh HOME and drum-pack folder and whatever audio there is (often
// none): the batch options, their errors, and that it always ends.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
const juce::File program { ZEM_PROGRAM };
constexpr int batchTimeoutMs = 60'000;

struct ProgramRun
{
    bool finished = false;
    int exitCode = -1;
    juce::String output; // standard output and error together
};

class StandaloneApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
        ASSERT_TRUE (home.getFile().createDirectory());
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;
        ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_STATE_HOME"); // the audio log goes below the fresh HOME too
        ::setenv ("TOVENS_PACK_DIR", home.getFile().getChildFile ("pack").getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        ::unsetenv ("TOVENS_PACK_DIR");
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
    }

    /** Runs the program with the arguments; gives up (and kills it) after `timeoutMs`. */
    static ProgramRun run (juce::StringArray args, int timeoutMs = batchTimeoutMs)
    {
        args.insert (0, program.getFullPathName());
        juce::ChildProcess child;
        ProgramRun r;
        if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return r;
        // The program prints a few lines at most, far below a pipe's capacity,
        // so reading after the end cannot stall it.
        r.finished = child.waitForProcessToFinish (timeoutMs);
        if (r.finished)
            r.exitCode = (int) child.getExitCode();
        else
            child.kill();
        r.output = child.readAllProcessOutput();
        return r;
    }

    juce::TemporaryFile home { "zem-app-home" };
    juce::String savedHome;
};

/** A mono 16-bit WAV of a decaying tone, so the pads have something to play. */
bool writeTone (const juce::File& file, double hz)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> buffer (1, 11025);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (0.8 * std::exp (-i / 3000.0) * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The exported loop's peak (NaN when it cannot be read back by libsndfile). */
float exportedPeak (const juce::File& wavFile)
{
    SF_INFO info {};
    SNDFILE* sf = sf_open (wavFile.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sf == nullptr)
        return std::nanf ("");
    std::vector<float> samples ((size_t) (info.frames * info.channels));
    sf_readf_float (sf, samples.data(), info.frames);
    sf_close (sf);
    float peak = 0.0f;
    for (float x : samples)
        peak = std::max (peak, std::abs (x));
    return peak;
}

const char* const pageNames[] { "main", "settings", "export", "kit-load", "stutter", "library", "mixer", "fx-bus", "main-out" };
} // namespace

TEST_F (StandaloneApp, SnapshotsWriteEveryPageIntoANewQuotedFolderThenQuit)
{
    // A folder with a blank in its name, two levels that do not exist yet.
    const auto folder = home.getFile().getChildFile ("my pictures").getChildFile ("run 1");
    const auto r = run ({ "--snapshots", folder.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;

    juce::StringArray digests;
    for (const auto* name : pageNames)
    {
        const auto file = folder.getChildFile (juce::String (name) + ".png");
        ASSERT_TRUE (file.existsAsFile()) << name;
        // Each page and card makes a picture of its own.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << name;
        const auto digest = juce::String (juce::DefaultHashFunctions::generateHash (bytes.toBase64Encoding(), 1 << 30))
                            + "/" + juce::String ((juce::int64) bytes.getSize());
        EXPECT_FALSE (digests.contains (digest)) << name << " repeats an earlier picture";
        digests.add (digest);
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 1440) << name;
        EXPECT_EQ (image.getHeight(), 932) << name;
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 9);
}

TEST_F (StandaloneApp, SnapshotsReplaceOlderPicturesWhole)
{
    const auto folder = home.getFile().getChildFile ("pictures");
    ASSERT_TRUE (folder.createDirectory());
    // Longer than any picture: a picture written over it without truncation would keep its tail.
    juce::MemoryBlock junk (4u * 1024u * 1024u, true);
    ASSERT_TRUE (folder.getChildFile ("main.png").replaceWithData (junk.getData(), junk.getSize()));

    const auto r = run ({ "--snapshots", folder.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;
    const auto main = folder.getChildFile ("main.png");
    EXPECT_LT (main.getSize(), (juce::int64) junk.getSize());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (main).isValid());
}

TEST_F (StandaloneApp, BadArgumentsSayWhatIsWrongAndExitWithoutRunningAnything)
{
    const auto aFile = home.getFile().getChildFile ("notes.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    const auto pictures = home.getFile().getChildFile ("pictures");
    struct Case { juce::StringArray args; const char* message; };
    const Case cases[] {
        { { "--snapshots", "--export-loop", home.getFile().getChildFile ("a.wav").getFullPathName() },
          "--snapshots needs a folder after it, but got the option \"--export-loop\"" },
        { { "--export-loop", "", "--snapshots", pictures.getFullPathName() }, "--export-loop needs a WAV file after it" },
        { { "--snapshots", aFile.getFullPathName() }, "is a file, not a folder" },
        { { "--export-loop", home.getFile().getFullPathName() }, "is a folder, not a file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto r = run (c.args, 20'000);
        ASSERT_TRUE (r.finished) << r.output;
        EXPECT_EQ (r.exitCode, 2) << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << r.output;
        EXPECT_TRUE (r.output.contains ("Usage: zem-tovens")) << r.output;
    }
    EXPECT_FALSE (pictures.exists());
    EXPECT_FALSE (home.getFile().getChildFile ("a.wav").exists());
}

TEST_F (StandaloneApp, AnOptionWithoutItsValueIsIgnoredAndTheProgramKeepsRunning)
{
    // Only one interactive instance runs per machine (JUCE's lock in /var/tmp),
    // and other test runs may start one: wait until none does.
    const auto deadline = juce::Time::getMillisecondCounter() + 60'000u;
    while (! juce::InterProcessLock ("juceAppLock_ZEM Tovens").enter (0))
    {
        ASSERT_LT (juce::Time::getMillisecondCounter(), deadline) << "another ZEM Tovens keeps running";
        juce::Thread::sleep (200);
    }
    // Well past the batch jobs' 800 ms: still running, so it was not taken as a job.
    const auto r = run ({ "--snapshots" }, 4'000);
    EXPECT_FALSE (r.finished) << r.output;
    EXPECT_TRUE (r.output.contains ("--snapshots needs a folder after it; it is ignored")) << r.output;
}

TEST_F (StandaloneApp, AnOptionWithoutItsValueBesideAJobIsIgnoredAndTheJobRuns)
{
    const auto folder = home.getFile().getChildFile ("pictures");
    const auto r = run ({ "--snapshots", folder.getFullPathName(), "--export-loop" });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("--export-loop needs a WAV file after it; it is ignored")) << r.output;
    EXPECT_FALSE (r.output.contains ("Export"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 9);
}

TEST_F (StandaloneApp, AnExportThatCannotBeWrittenIsReportedAndExitsNonZero)
{
    // Under a plain file, so no folder can hold it.
    const auto blocker = home.getFile().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto target = blocker.getChildFile ("loop.wav");
    const auto r = run ({ "--export-loop", target.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 1) << r.output;
    EXPECT_TRUE (r.output.contains ("Export failed: " + target.getFullPathName() + "\n")) << r.output;
    EXPECT_FALSE (r.output.contains ("Exported "));
}

TEST_F (StandaloneApp, ExportWritesTheLoopAsATwentyFourBitWavWithItsMidiFileBeside)
{
    const auto pack = home.getFile().getChildFile ("pack");
    ASSERT_TRUE (pack.createDirectory());
    ASSERT_TRUE (writeTone (pack.getChildFile ("01 Kick.wav"), 60.0));
    ASSERT_TRUE (writeTone (pack.getChildFile ("02 Snare.wav"), 220.0));
    ASSERT_TRUE (writeTone (pack.getChildFile ("03 Hat.wav"), 3000.0));
    const auto out = home.getFile().getChildFile ("exports");
    ASSERT_TRUE (out.createDirectory());
    const auto wavFile = out.getChildFile ("my loop.wav");

    const auto r = run ({ "--export-loop", wavFile.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("Exported " + wavFile.getFullPathName() + "\n")) << r.output;

    // Read back by libsndfile, not by our own reader.
    SF_INFO info {};
    SNDFILE* sf = sf_open (wavFile.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (sf, nullptr) << sf_strerror (nullptr);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_GT (info.samplerate, 0);
    // Three repeats of the cycle and the tail: several seconds.
    EXPECT_GT (info.frames, (sf_count_t) info.samplerate * 2);
    std::vector<float> samples ((size_t) (info.frames * info.channels));
    EXPECT_EQ (sf_readf_float (sf, samples.data(), info.frames), info.frames);
    sf_close (sf);
    float peak = 0.0f;
    bool finite = true;
    for (float x : samples)
    {
        finite = finite && std::isfinite (x);
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.01f) << "the pads loaded from the pack should be heard";
    EXPECT_LE (peak, 1.0f);

    // The MIDI file of the same notes beside it (on by default).
    const auto midi = wavFile.withFileExtension ("mid");
    ASSERT_TRUE (midi.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (midi.loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), 14u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "MThd");
}

TEST_F (StandaloneApp, ExportOnTheStarterPackIsAudibleAndOnTheRhythmsSteps)
{
    // What scripts/setup runs: the program on the pack the build synthesised.
    const juce::File builtPack { ZEM_STARTER_PACK_DIR };
    ASSERT_TRUE (builtPack.getChildFile ("808 Kick.wav").existsAsFile()) << builtPack.getFullPathName();
    ASSERT_TRUE (builtPack.copyDirectoryTo (home.getFile().getChildFile ("pack")));
    const auto wavFile = home.getFile().getChildFile ("loop.wav");

    const auto r = run ({ "--export-loop", wavFile.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;

    SF_INFO info {};
    SNDFILE* sf = sf_open (wavFile.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (sf, nullptr) << sf_strerror (nullptr);
    std::vector<float> frames ((size_t) (info.frames * info.channels));
    sf_readf_float (sf, frames.data(), info.frames);
    sf_close (sf);
    ASSERT_GT (info.samplerate, 0);

    float peak = 0.0f;
    for (float x : frames)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (20.0 * std::log10 (peak), -12.0) << "clearly audible";
    EXPECT_LE (peak, 1.0f);

    // Hits start only on sixteenth steps of the default 120 BPM, unswung:
    // a millisecond of the left channel's slope (which hears hats and snares
    // over the kick's boom) 1.6 times steeper than the 10 ms before it, over
    // the three loop cycles (12 s), against the first hit's place.
    const int ms = info.samplerate / 1000;
    const auto windows = std::min<sf_count_t> (info.frames, (sf_count_t) info.samplerate * 12) / ms;
    std::vector<float> peaks ((size_t) windows);
    for (size_t w = 0; w < peaks.size(); ++w)
        for (int i = 0; i < ms; ++i)
        {
            const auto n = w * (size_t) ms + (size_t) i;
            if (n > 0)
                peaks[w] = std::max (peaks[w], std::abs (frames[n * (size_t) info.channels] - frames[(n - 1) * (size_t) info.channels]));
        }
    const double stepMs = 60000.0 / 120.0 / 4.0;
    int onsetCount = 0;
    double first = -1.0;
    for (size_t w = 10; w < peaks.size(); ++w)
    {
        float before = 0.0f;
        for (size_t b = w - 10; b < w; ++b)
            before = std::max (before, peaks[b]);
        if (peaks[w] < 0.005f || peaks[w] < 1.6f * before)
            continue;
        if (first < 0.0)
            first = (double) w;
        const auto fromGrid = std::remainder ((double) w - first, stepMs);
        EXPECT_LE (std::abs (fromGrid), 3.0) << "a hit at " << w << " ms";
        ++onsetCount;
        w += 20;
    }
    EXPECT_GE (onsetCount, 60) << "the groove (a hit on nearly every step), not a lone kick";
}

TEST_F (StandaloneApp, GivenBothJobsTheSnapshotsRunAndEndTheProgram)
{
    const auto folder = home.getFile().getChildFile ("pictures");
    const auto wavFile = home.getFile().getChildFile ("loop.wav");
    const auto r = run ({ "--export-loop", wavFile.getFullPathName(), "--snapshots", folder.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 9);
    EXPECT_FALSE (wavFile.exists());
    EXPECT_FALSE (r.output.contains ("Export"));
}

TEST_F (StandaloneApp, ExportOnAWorkspaceOfOnlyFlacAiffOrOggSoundsIsAudible)
{
    using Writer = std::function<juce::File (const juce::File&)>;
    const auto hit = zem::test::drumHit (44100.0);
    const struct
    {
        const char* name;
        Writer write;
    } cases[] {
        { "Kick.flac", [&] (const juce::File& f) { juce::FlacAudioFormat x; return zem::test::writeWithJuce (x, f, 1, 22050, 44100.0, 16, hit); } },
        { "Kick.aiff", [&] (const juce::File& f) { juce::AiffAudioFormat x; return zem::test::writeWithJuce (x, f, 2, 22050, 44100.0, 24, hit); } },
        { "Kick.ogg", [&] (const juce::File& f) { juce::OggVorbisAudioFormat x; return zem::test::writeWithJuce (x, f, 1, 22050, 44100.0, 16, hit, 6); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto pack = home.getFile().getChildFile ("pack");
        pack.deleteRecursively();
        ASSERT_TRUE (pack.createDirectory());
        ASSERT_TRUE (c.write (pack.getChildFile (c.name)).existsAsFile());
        const auto wavFile = home.getFile().getChildFile ("loop.wav");

        const auto r = run ({ "--export-loop", wavFile.getFullPathName() });
        ASSERT_TRUE (r.finished) << r.output;
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (r.output.contains ("Exported " + wavFile.getFullPathName())) << r.output;
        EXPECT_GT (exportedPeak (wavFile), 0.01f) << "the only sound, on pad 1, should be heard";
    }
}

// Turns on once the main view keeps its start-up fill's failures in its state
// (fillPadsFromWorkspace, then startupFailures): the batch job prints them.
TEST_F (StandaloneApp, ExportNamesTheSoundsItCouldNotLoadOnStandardErrorAndStillWritesItsLoop)
{
    const auto pack = home.getFile().getChildFile ("pack");
    ASSERT_TRUE (pack.createDirectory());
    using zem::test::WavEncoding;
    const auto silent = [] (int, int) { return 0.0f; };
    zem::test::writeWav (pack.getChildFile ("Clap float64.wav"), WavEncoding::float64, 1, 4410, 44100.0, silent);
    zem::test::writeWav (pack.getChildFile ("Hat alaw.wav"), WavEncoding::aLaw, 1, 4410, 44100.0, silent);
    zem::test::writeWav (pack.getChildFile ("Tom adpcm.wav"), WavEncoding::imaAdpcm, 1, 4410, 44100.0, silent);
    ASSERT_TRUE (writeTone (pack.getChildFile ("Kick.wav"), 60.0));
    const auto wavFile = home.getFile().getChildFile ("loop.wav");

    const auto r = run ({ "--export-loop", wavFile.getFullPathName() });
    ASSERT_TRUE (r.finished) << r.output;
    EXPECT_EQ (r.exitCode, 0) << r.output;
    for (const char* name : { "Clap float64.wav", "Hat alaw.wav", "Tom adpcm.wav" })
        EXPECT_TRUE (r.output.contains ("ZEM Tovens: Sample \"" + juce::String (name) + "\" skipped: no audio reader opens it"))
            << r.output;
    EXPECT_GT (exportedPeak (wavFile), 0.01f) << "the kick that loaded is heard";
}
