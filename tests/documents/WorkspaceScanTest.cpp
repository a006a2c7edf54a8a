/*
 * Checks how sound files are found below a workspace folder and handed to the pads.
 * walkRegularFiles reads folder entries up to a limit and reports the system folders it kept out
 * of, scanWorkspaceSounds returns the sound files and logs such refusals, and fillPadsInOrder
 * passes files to a loader until the pads are full. The scan tests work on real folders and POSIX
 * symbolic links, while the fill test uses made-up paths and a lambda as loader.
 */
#include "documents/RegularFiles.h"
#include "documents/SoundFiles.h"
#include "documents/WorkspaceScan.h"

#include "DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;

/** Keeps what JUCE's log is told while it lives. */
struct CapturedLog final : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    // JUCE keeps a plain pointer to the current logger, so it must be cleared before this object
    // goes. It is set to null, not back to an earlier logger.
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// Drops the folders, so Sub/k.aiff counts as k.aiff.
juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    return names;
}

TEST (WorkspaceScan, ListsEverySoundFileAReaderOfThisBuildOpens)
{
    // Whether mp3 can be read depends on how JUCE was built, so the expectation for g.mp3 follows
    // the build; flac and ogg are required.
    const bool readsMp3 = readableSoundExtensions().contains ("mp3");
    EXPECT_TRUE (readableSoundExtensions().contains ("flac"));
    EXPECT_TRUE (readableSoundExtensions().contains ("ogg"));

    TempFolder workspace;
    const struct
    {
        const char* name;
        bool listed;
    } cases[] {
        { "a.wav", true }, { "B.WAV", true }, { "c.aif", true }, { "d.AIFF", true }, { "e.flac", true },
        { "f.Ogg", true }, { "g.mp3", readsMp3 }, { "._h.flac", false }, { "i.txt", false }, { "j.wav.bak", false },
        { "Sub/k.aiff", true },
    };
    juce::StringArray expected;
    for (const auto& c : cases)
    {
        // The content is no audio, so listing goes by the name alone and does not open the file.
        testing::writeText (workspace / c.name, "sound");
        if (c.listed)
            expected.add (juce::File (c.name).getFileName());
    }
    auto listed = namesOf (scanWorkspaceSounds (workspace.dir));
    // Both lists are sorted alike: what counts here is which files are found, not their order.
    listed.sort (false);
    expected.sort (false);
    EXPECT_EQ (listed, expected);
}

TEST (WorkspaceScan, ALinkToTheRootOrToProcInsideThePackDoesNotWalkTheFileSystem)
{
    TempFolder workspace;
    testing::writeText (workspace / "Kick.wav", "sound");
    testing::writeText (workspace / "Drums/Snare.flac", "sound");
    // Following this link leads to the whole file system, and from there to /proc and /dev a
    // second way.
    ASSERT_EQ (::symlink ("/", (workspace / "everything").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/proc", (workspace / "Drums/kernel").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev", (workspace / "devices").getFullPathName().toRawUTF8()), 0);

    // The walk itself: never into the system folders, and no further than its entries.
    const auto walk = walkRegularFiles (workspace.dir, true, {}, 0, maxWalkEntries);
    // Reported under their real paths, not under the link names kernel and devices.
    EXPECT_TRUE (walk.systemFolders.contains ("/proc"));
    EXPECT_TRUE (walk.systemFolders.contains ("/dev"));
    for (const auto& f : walk.files)
    {
        // For a link this is the file it points to, for a plain file the file itself.
        const auto real = f.getLinkedTarget().getFullPathName().toStdString();
        EXPECT_FALSE (isSystemFolderPath (real)) << real;
    }

    // Installed after the walk above, so the captured lines come from the scan.
    CapturedLog log;
    const auto sounds = scanWorkspaceSounds (workspace.dir);

    const auto names = namesOf (sounds);
    // Looks for the two names instead of comparing lists, because the link to the root may bring
    // in other sound files of the machine.
    EXPECT_TRUE (names.contains ("Kick.wav"));
    EXPECT_TRUE (names.contains ("Snare.flac"));
    for (const auto& s : sounds)
        EXPECT_FALSE (isSystemFolderPath (s.getFullPathName().toStdString()));

    const auto text = log.lines.joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("not entering the system folder /proc")) << text;
    EXPECT_TRUE (text.contains ("not entering the system folder /dev")) << text;
    // Whether the limit is reached depends on how much the machine holds, so the message is
    // expected only if the walk above stopped there.
    if (walk.stoppedAtEntryLimit)
        EXPECT_TRUE (text.contains ("stopped after 50000 folder entries")) << text;
}

TEST (WorkspaceScan, TheWalkCountsEveryEntryItReadsAndSaysWhereItStopped)
{
    TempFolder root;
    for (int i = 0; i < 30; ++i)
        testing::writeText (root / juce::String::formatted ("Deep/%02d.txt", i), "x");
    testing::writeText (root / "Deep/z.wav", "x");

    // 31 entries in Deep, plus Deep itself: a cap of 20 reads Deep's listing only in part.
    const auto capped = walkRegularFiles (root.dir, true, {}, 0, 20);
    EXPECT_TRUE (capped.stoppedAtEntryLimit);
    // Deep itself uses one of the 20 entries, which leaves 19 files.
    EXPECT_EQ (capped.files.size(), 19);
    // 1 + 31 = 32: using up the limit exactly does not count as being stopped.
    const auto whole = walkRegularFiles (root.dir, true, {}, 0, 32);
    EXPECT_FALSE (whole.stoppedAtEntryLimit);
    EXPECT_EQ (whole.files.size(), 31);

    EXPECT_TRUE (isSystemFolderPath ("/proc"));
    EXPECT_TRUE (isSystemFolderPath ("/sys/kernel"));
    EXPECT_TRUE (isSystemFolderPath ("/dev/shm"));
    // A system folder is matched by whole path parts from the root, so neither a shared beginning
    // nor the same name deeper down is enough.
    EXPECT_FALSE (isSystemFolderPath ("/devices"));
    EXPECT_FALSE (isSystemFolderPath ("/home/proc"));
    EXPECT_FALSE (isSystemFolderPath ("/"));
}

TEST (WorkspaceFill, AFileThatDoesNotLoadTakesNoPadAndTheRestFillInOrder)
{
    const juce::Array<juce::File> sounds { juce::File ("/w/a.wav"), juce::File ("/w/bad.wav"), juce::File ("/w/b.wav"),
                                           juce::File ("/w/c.wav"), juce::File ("/w/d.wav") };
    std::vector<std::pair<int, juce::String>> loads;
    const auto fill = fillPadsInOrder (sounds, 3, [&] (int pad, const juce::File& f)
    {
        // Failed attempts are noted as well, with the pad they were meant for.
        loads.emplace_back (pad, f.getFileName());
        return f.getFileName() == "bad.wav" ? juce::Result::fail ("Sample \"bad.wav\" skipped: broken") : juce::Result::ok();
    });
    EXPECT_EQ (fill.padsFilled, 3);
    EXPECT_EQ (fill.failures, juce::StringArray ("Sample \"bad.wav\" skipped: broken"));
    // bad.wav fails on pad 1, so b.wav gets pad 1 next and c.wav takes the third and last one.
    const std::vector<std::pair<int, juce::String>> expected { { 0, "a.wav" }, { 1, "bad.wav" }, { 1, "b.wav" }, { 2, "c.wav" } };
    EXPECT_EQ (loads, expected) << "d.wav is not tried once every pad is full";
}

} // namespace
} // namespace zem::tovens
