/*
 * Checks how the library settings travel between a view's state and a JSON file below HOME, and
 * how the library root is chosen from that state. The fixture fills its view with values unlike
 * the defaults, so a field that loading left alone can be told from one it reset. Tests either
 * write raw JSON and load it into that view, or save the view and read the file into a second one.
 * Loading has to keep three cases apart: no file, a file that holds no readable object, and an
 * object that lacks some keys. The last test stands outside the fixture and uses a recording view
 * instead of a settings file.
 */
#include "documents/LibrarySettingsFile.h"

#include "documents/DocumentFiles.h"
#include "documents/ViewServices.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeText;

/** HOME points at a temporary folder, so the settings live in its user application-data folder. */
struct LibrarySettingsFixture : ::testing::Test
{
    // Members are built before this body runs, so temp already has its folder, while view was
    // constructed with HOME still at its old value.
    LibrarySettingsFixture()
    {
        // Copied into a juce::String because setenv may invalidate the pointer getenv returned.
        // Null means HOME is not set, and oldHome then stays empty.
        if (const auto* home = std::getenv ("HOME"))
            oldHome = home;
        ::setenv ("HOME", temp.dir.getFullPathName().toRawUTF8(), 1);

        auto& s = view.viewState;  // the library as it was built
        s.libraryFolder = juce::File ("/built/library");
        s.libraryOpenFolder = juce::File ("/built/library/open");
        s.favourites = { "/built/fav.wav" };
        s.autoPlay = false;
        s.previewVolumeDb = 0.0f;
    }
    ~LibrarySettingsFixture() override
    {
        if (oldHome.isNotEmpty())
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    }

    // Goes through the real file, so the path lookup is exercised too. The view is not reset
    // between calls: a second load in the same test starts from what the first one left.
    juce::Result loadText (const juce::String& text)
    {
        writeText (libraryStateFile(), text);
        return loadLibraryState (view);
    }

    TempFolder temp;
    juce::String oldHome;
    TestView view;
};

TEST_F (LibrarySettingsFixture, FileLivesInTheUserApplicationDataFolder)
{
    EXPECT_EQ (libraryStateFile(), temp.dir.getChildFile (".config/ZEM/Tovens/library.json"));
    EXPECT_FALSE (libraryStateFile().getParentDirectory().exists()) << "naming the file creates nothing";
}

TEST_F (LibrarySettingsFixture, NoFileSetsOnlyTheVolume)
{
    EXPECT_TRUE (loadLibraryState (view).wasOk());
    const auto& s = view.viewState;
    EXPECT_EQ (s.previewVolumeDb, -6.0f);
    // Decibels become a linear factor as 10^(dB/20), so -6 dB gives 10^-0.3, about 0.501187.
    EXPECT_NEAR (previewGainForDb (s.previewVolumeDb), 0.501187f, 1e-5f);
    EXPECT_EQ (s.libraryFolder, juce::File ("/built/library"));
    EXPECT_EQ (s.favourites, juce::StringArray ({ "/built/fav.wav" }));
    EXPECT_FALSE (s.autoPlay);
}

TEST_F (LibrarySettingsFixture, DamagedFileSetsOnlyTheVolumeAndSaysWhy)
{
    // A cut-off object, an array, a bare string and an empty file. The first still has a legible
    // folder and volume, yet neither may be applied: the volume must become -6, not 3.
    for (const auto* text : { "{\"folder\": \"/x\", \"volumeDb\": 3", "[\"/x\"]", "\"text\"", "" })
    {
        const auto loaded = loadText (text);
        EXPECT_TRUE (loaded.failed()) << text;
        EXPECT_TRUE (loaded.getErrorMessage().contains ("library.json")) << loaded.getErrorMessage();
        EXPECT_EQ (view.viewState.previewVolumeDb, -6.0f);
        EXPECT_EQ (view.viewState.libraryFolder, juce::File ("/built/library"));
        EXPECT_FALSE (view.viewState.autoPlay);
    }
}

TEST_F (LibrarySettingsFixture, KeysApplyWithTheirDefaults)
{
    struct Case { const char* json; float volumeDb; float gain; bool autoPlay; };
    // The cases share one view, so an absent key has to bring its default and not the value of the
    // case before: after "-12" the next file has no volume and must give -6 again. Volumes are
    // clamped to -60..6, a number inside a string is converted, and a null autoPlay counts as
    // absent (true) while 0 counts as false.
    for (const auto c : { Case { "{\"volumeDb\": -80}", -60.0f, 0.0f, true },
                          Case { "{\"volumeDb\": 12}", 6.0f, 1.995262f, true },
                          Case { "{\"volumeDb\": \"-12\"}", -12.0f, 0.251189f, true },
                          Case { "{\"autoPlay\": null}", -6.0f, 0.501187f, true },
                          Case { "{\"autoPlay\": 0}", -6.0f, 0.501187f, false },
                          Case { "{\"autoPlay\": false}", -6.0f, 0.501187f, false } })
    {
        ASSERT_TRUE (loadText (c.json).wasOk()) << c.json;
        EXPECT_EQ (view.viewState.previewVolumeDb, c.volumeDb) << c.json;
        // The lower end is true silence: the formula alone would give 0.001 at -60 dB, which the
        // tolerance of 1e-5 would reject.
        EXPECT_NEAR (previewGainForDb (view.viewState.previewVolumeDb), c.gain, 1e-5f) << c.json;
        EXPECT_EQ (view.viewState.autoPlay, c.autoPlay) << c.json;
    }
}

// Unlike a missing file, a valid object without keys resets the state to defaults. The open folder
// is the exception: without its key the old value stays.
TEST_F (LibrarySettingsFixture, EmptyObjectClearsFolderAndFavouritesButKeepsTheOpenFolder)
{
    ASSERT_TRUE (loadText ("{}").wasOk());
    const auto& s = view.viewState;
    EXPECT_EQ (s.libraryFolder, juce::File());
    EXPECT_TRUE (s.favourites.isEmpty());
    EXPECT_TRUE (s.autoPlay);
    EXPECT_EQ (s.previewVolumeDb, -6.0f);
    EXPECT_EQ (s.libraryOpenFolder, juce::File ("/built/library/open"));
}

TEST_F (LibrarySettingsFixture, OnlyAbsoluteFoldersAreTaken)
{
    struct Case { const char* folder; juce::File expected; };
    // The backslash is escaped twice, once for C++ and once for JSON, so the loader sees
    // C:\Samples. The last case shows that a folder need not exist to be taken.
    for (const auto& c : { Case { "relative/samples", juce::File() },
                           Case { "C:\\\\Samples", juce::File() },        // a Windows folder names nothing here
                           Case { "/does/not/exist", juce::File ("/does/not/exist") } })
    {
        ASSERT_TRUE (loadText (juce::String ("{\"folder\": \"") + c.folder + "\", \"openFolder\": \"" + c.folder + "\"}").wasOk());
        EXPECT_EQ (view.viewState.libraryFolder, c.expected) << c.folder;
    }
    EXPECT_EQ (view.viewState.libraryOpenFolder, juce::File ("/does/not/exist"));
}

TEST_F (LibrarySettingsFixture, SaveWritesCrLfAndReadsBack)
{
    auto& s = view.viewState;
    s.libraryFolder = temp.dir.getChildFile ("Samples");
    s.libraryOpenFolder = juce::File();
    // The quotes in the second name make the round trip depend on correct JSON escaping.
    s.favourites = { "/a/kick.wav", "/b/snare \"x\".wav" };
    s.autoPlay = false;
    // -12.5 has an exact binary form, so the value read back can be compared with == semantics.
    s.previewVolumeDb = -12.5f;
    ASSERT_TRUE (saveLibraryState (view).wasOk());

    const auto text = libraryStateFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs taken out, a line feed that is left over must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_FALSE (text.contains ("openFolder")) << "no open folder set";
    EXPECT_LT (text.indexOf ("\"folder\""), text.indexOf ("\"favorites\""));
    EXPECT_LT (text.indexOf ("\"autoPlay\""), text.indexOf ("\"volumeDb\""));

    // A second view proves that the values come from the file. Its own open folder must survive,
    // because the save above left that key out.
    TestView other;
    other.viewState.libraryOpenFolder = juce::File ("/kept/open");
    ASSERT_TRUE (loadLibraryState (other).wasOk());
    EXPECT_EQ (other.viewState.libraryFolder, s.libraryFolder);
    EXPECT_EQ (other.viewState.favourites, s.favourites);
    EXPECT_FALSE (other.viewState.autoPlay);
    EXPECT_EQ (other.viewState.previewVolumeDb, -12.5f);
    EXPECT_EQ (other.viewState.libraryOpenFolder, juce::File ("/kept/open"));
}

TEST_F (LibrarySettingsFixture, TheChosenWorkspaceIsKeptAndOlderFilesStayReadable)
{
    // A file written before the workspace was kept: read as before, no workspace.
    view.viewState.chosenWorkspace = juce::File ("/left/over");
    ASSERT_TRUE (loadText ("{\"folder\": \"/lib\", \"favorites\": [], \"autoPlay\": true, \"volumeDb\": -3}").wasOk());
    EXPECT_EQ (view.viewState.libraryFolder, juce::File ("/lib"));
    EXPECT_EQ (view.viewState.previewVolumeDb, -3.0f);
    // The workspace differs from the open folder here: an absent key clears the value the view
    // held.
    EXPECT_EQ (view.viewState.chosenWorkspace, juce::File());
    // rememberedWorkspace() is given no view, so it cannot answer from viewState and is checked
    // separately.
    EXPECT_EQ (rememberedWorkspace(), juce::File());

    // None chosen: none written.
    ASSERT_TRUE (saveLibraryState (view).wasOk());
    EXPECT_FALSE (libraryStateFile().loadFileAsString().contains ("workspace"));

    // Chosen: written last, read back; only a folder that exists counts as remembered.
    const auto chosen = temp.dir.getChildFile ("My Drums");
    view.viewState.chosenWorkspace = chosen;
    ASSERT_TRUE (saveLibraryState (view).wasOk());
    const auto text = libraryStateFile().loadFileAsString();
    EXPECT_GT (text.indexOf ("\"workspace\""), text.indexOf ("\"volumeDb\""));
    TestView other;
    ASSERT_TRUE (loadLibraryState (other).wasOk());
    EXPECT_EQ (other.viewState.chosenWorkspace, chosen);
    // Loading keeps the chosen path as written, whereas rememberedWorkspace() looks at the disk on
    // the call: with the same settings file its answer changes once the folder has been created.
    EXPECT_EQ (rememberedWorkspace(), juce::File()) << "the folder does not exist yet";
    ASSERT_TRUE (chosen.createDirectory());
    EXPECT_EQ (rememberedWorkspace(), chosen);

    // Relative or foreign paths name nothing.
    for (const auto* path : { "drums", "C:\\\\Drums" })
    {
        ASSERT_TRUE (loadText (juce::String ("{\"workspace\": \"") + path + "\"}").wasOk());
        EXPECT_EQ (view.viewState.chosenWorkspace, juce::File()) << path;
        EXPECT_EQ (rememberedWorkspace(), juce::File()) << path;
    }
}

TEST_F (LibrarySettingsFixture, FailedSaveIsReportedAndKeepsTheOldFile)
{
    // A plain file named ZEM makes it impossible to create the Tovens folder below it.
    writeText (temp.dir.getChildFile (".config/ZEM"), "a file where the folder belongs");
    EXPECT_TRUE (saveLibraryState (view).failed());

    const auto file = temp.dir.getChildFile ("elsewhere/library.json");
    writeText (file, "{\"volumeDb\": 1}");
    // The second argument replaces the default target. The target lies below library.json, which
    // is a file, so the save must fail without removing that file to make room for a folder.
    EXPECT_TRUE (saveLibraryState (view, file.getChildFile ("x")).failed());
    EXPECT_EQ (file.loadFileAsString(), "{\"volumeDb\": 1}");
}

TEST (LibraryFolder, RootFollowsTheLibraryFolderElseTheWorkspace)
{
    // Records what applyLibraryFolder() sets and reports it back through libraryRoot(), so a
    // repeated call can find that the root is already right. The counter reveals a needless second
    // set.
    struct RootView : testing::TestView
    {
        void setLibraryRoot (const juce::File& r, const juce::File& open) override { root = r; opened = open; ++changes; }
        juce::File libraryRoot() const override { return root; }
        juce::File root, opened;
        int changes = 0;
    };
    TempFolder temp;
    RootView view;
    auto& s = view.viewState;
    s.workspaceFolder = temp.dir.getChildFile ("pack");
    s.libraryFolder = temp.dir.getChildFile ("library");  // not there yet
    s.libraryOpenFolder = temp.dir.getChildFile ("library/drums");
    // Only the workspace exists for the first call, which forces the fallback.
    s.workspaceFolder.createDirectory();

    applyLibraryFolder (view);
    EXPECT_EQ (view.root, s.workspaceFolder);
    EXPECT_EQ (view.opened, juce::File()) << "the open folder lies outside the root";

    // createDirectory() makes missing parents as well, so this one call brings both the library
    // folder and its drums folder into being.
    s.libraryOpenFolder.createDirectory();
    applyLibraryFolder (view);
    EXPECT_EQ (view.root, s.libraryFolder);
    EXPECT_EQ (view.opened, s.libraryOpenFolder);
    applyLibraryFolder (view);
    // Three calls, two changes: workspace, then library, then nothing new to set.
    EXPECT_EQ (view.changes, 2) << "an unchanged root is left alone";
}

} // namespace
} // namespace zem::tovens
