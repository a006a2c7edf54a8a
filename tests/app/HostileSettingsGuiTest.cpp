// The built program started with hostile files in the places of its settings
// (library.json, ui.json, themes.json, the updater's Updates.json, the pack's
// default kit: a pipe, a device, hidden nesting, long numbers, an object of
// 200,000 keys) and a hostile pack folder (a pipe and a device named like
// sounds, links leading back into it): each start runs the snapshots job to
// its end, exit 0, every picture written, and leaves the hostile files alone.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::File program { ZEM_PROGRAM };

// The order matters: the test casts each value to an index into its list of names, so a new kind
// has to go in both places and in the loop over the kinds.
enum class Hostile { pipe, device, hiddenNesting, longDigits, manyKeys };

void makeHostile (const juce::File& file, Hostile kind)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    switch (kind)
    {
        // Opening a pipe to read waits for a writer, and none comes during the run, so a start
        // that simply opened it would hang.
        case Hostile::pipe: ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); break;
        case Hostile::device: ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true)); break;
        case Hostile::hiddenNesting:
            // A scan that knows only double quotes takes the one inside '"' for the start of a
            // string and misses the million open brackets after it, which would lead a recursive
            // parser a million calls deep.
            ASSERT_TRUE (file.replaceWithText ("{\"pads\":['\"'," + juce::String::repeatedString ("[", 1000000)));
            break;
        case Hostile::longDigits:
            // The two integers do not fit in 64 bits (20 digits at most), and 1e99999999999 is far
            // beyond a double, which ends near 1.8e308.
            ASSERT_TRUE (file.replaceWithText ("{\"volumeDb\":123456789012345678901234567890,\"checks_enabled\":"
                                               "99999999999999999999999,\"pads\":[1e99999999999]}"));
            break;
        case Hostile::manyKeys:
        {
            juce::MemoryOutputStream text;
            text << "{\"k0\":0";
            // k0 is written before the loop so that each later key can bring its own comma; k1 to
            // k199999 then make it 200,000 distinct keys.
            for (int i = 1; i < 200000; ++i)
                text << ",\"k" << i << "\":0";
            text << "}";
            ASSERT_TRUE (file.replaceWithData (text.getData(), text.getDataSize()));
            break;
        }
    }
}

// Writes 2,000 samples of a half-scale sine, about 45 ms at 44.1 kHz and near 351 Hz (0.05 * 44100
// / 2 pi). The writer owns the stream and completes the file when it is destroyed on return.
bool writeSound (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, 2000);
    for (int i = 0; i < 2000; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, 2000);
}
} // namespace

TEST (HostileSettings, TheProgramStartsAndRunsItsJobWithEachHostileSettingsFileInPlace)
{
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
    const char* const names[] { "a pipe", "/dev/zero", "nesting behind a single-quoted string", "30-digit numbers",
                                "an object of 200,000 keys" };
    for (const auto kind : { Hostile::pipe, Hostile::device, Hostile::hiddenNesting, Hostile::longDigits, Hostile::manyKeys })
    {
        SCOPED_TRACE (names[(int) kind]);
        juce::TemporaryFile scratch ("zem-hostile-home");
        const auto home = scratch.getFile();
        const auto config = home.getChildFile (".config");
        const auto pack = home.getChildFile ("pack");
        const juce::File settings[] {
            config.getChildFile ("ZEM/Tovens/library.json"),
            config.getChildFile ("ZEM/Tovens/ui.json"),
            config.getChildFile ("ZEM_Tovens/themes.json"),
            config.getChildFile ("ZEM Labs/Updates.json"),
            pack.getChildFile ("Sprigpack 1.zkit"),
        };
        juce::StringArray before;
        for (const auto& file : settings)
        {
            makeHostile (file, kind);
            // Reading a pipe would block and /dev/zero would never end, so these two kinds get an
            // empty entry. It keeps the list in step with the settings array, since the check at
            // the end looks the texts up by position.
            before.add (kind == Hostile::pipe || kind == Hostile::device ? juce::String() : file.loadFileAsString());
        }
        ASSERT_TRUE (writeSound (pack.getChildFile ("Kick.wav")));
        // This also makes the Kits folder, which the two links below need.
        ASSERT_TRUE (writeSound (pack.getChildFile ("Kits/Snare.wav")));
        ASSERT_EQ (::mkfifo (pack.getChildFile ("Pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (pack.getChildFile ("Noise.wav"), true));
        ASSERT_TRUE (pack.createSymbolicLink (pack.getChildFile ("Kits/again"), true));
        // The raw call keeps the target as the relative text "..", which from Kits means the pack
        // itself; the link above names the pack by its full path.
        ASSERT_EQ (::symlink ("..", pack.getChildFile ("Kits/up").getFullPathName().toRawUTF8()), 0);

        const auto pictures = home.getChildFile ("pictures");
        // The child takes over the environment as it starts, so HOME and the pack folder are
        // switched just around that call and set back before the next ASSERT, which could leave
        // the test early.
        const juce::String savedHome (std::getenv ("HOME"));
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("TOVENS_PACK_DIR", pack.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_STATE_HOME");
        juce::ChildProcess child;
        const bool started = child.start (juce::StringArray { program.getFullPathName(), "--snapshots", pictures.getFullPathName() },
                                          juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
        ::unsetenv ("TOVENS_PACK_DIR");
        ASSERT_TRUE (started);
        const bool finished = child.waitForProcessToFinish (60'000);
        if (! finished)
        {
            child.kill();
            // Let a reader waiting on a pipe go, so nothing of the run is left behind.
            for (const auto& file : settings)
                if (const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close (fd);
        }
        // This reads until the child's end of the output closes, so it comes after the program has
        // ended or been killed.
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (finished) << output;
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_EQ (pictures.getNumberOfChildFiles (juce::File::findFiles, "*.png"), 9) << output;

        // The hostile files are where they were, as they were (the updater
        // writes its state file anew, as it does whenever a check starts).
        for (const auto& file : settings)
        {
            if (file.getFileName() == "Updates.json")
                continue;
            // lstat looks at the name itself: it opens no pipe, and it reports the link where stat
            // would follow it to /dev/zero.
            struct stat info {};
            ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
            if (kind == Hostile::pipe)
                EXPECT_TRUE (S_ISFIFO (info.st_mode)) << file.getFullPathName();
            else if (kind == Hostile::device)
                EXPECT_TRUE (S_ISLNK (info.st_mode)) << file.getFullPathName();
            else
                EXPECT_TRUE (file.loadFileAsString() == before[(int) (&file - settings)]) << file.getFullPathName();
        }
    }
}
