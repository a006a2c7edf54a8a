/*
 * Drives the sample browser over small sound trees in temporary folders and checks the lists,
 * callbacks, selection and geometry that result. Most tests build a fixture that writes the tree,
 * hooks recorders onto the library's callbacks and then points the library at the tree; typing and
 * clicks go through its helpers, and the recorded calls are compared afterwards. Each test has its
 * own tree, so files added or deleted in one do not reach another. Some actions, such as button
 * clicks, folder row clicks and thumbnails, finish only when the message loop runs, so those tests
 * pump it before they check.
 */
#include "library/SampleLibrary.h"

#include "LibraryTestSupport.h"
#include "library/SampleFiles.h"
#include "ui/Profiling.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <gmock/gmock.h>

#include <cmath>
#include <set>
#include <string>

using zem::ui::SampleLibrary;
using ::testing::ElementsAre;

namespace
{

/** A small library tree of short WAVs (and a few files that are not sounds):
    root/ top.wav
          Kicks/ kick 1, Kick 2, Kick 10, KICK LOUD.WAV, .hidden kick, ._Kick 3, notes.txt, Clap
                 808/ Kick Deep
                 .cache/ (hidden folder)
          Snares/ Snare 1
          .git/ */
struct LibraryTree
{
    // Writes ten WAV files, of which nine count as sounds because the "._" one is a shadow. Tests
    // rely on that nine as the size of a search walk from the root, so a sound added here changes
    // their numbers.
    LibraryTree()
    {
        const auto& r = temp.folder;
        kicks = r.getChildFile ("Kicks");
        snares = r.getChildFile ("Snares");
        deep = kicks.getChildFile ("808");
        for (const auto& f : { kicks, snares, deep, kicks.getChildFile (".cache"), r.getChildFile (".git") })
            f.createDirectory();
        wav (r.getChildFile ("top.wav"));
        for (const char* name : { "kick 1.wav", "Kick 2.wav", "Kick 10.wav", "KICK LOUD.WAV", ".hidden kick.wav",
                                  "._Kick 3.wav", "Clap.wav" })
            wav (kicks.getChildFile (name));
        kicks.getChildFile ("notes.txt").replaceWithText ("not a sound");
        wav (deep.getChildFile ("Kick Deep.wav"));
        wav (snares.getChildFile ("Snare 1.wav"));
    }

    // The default 4800 frames at 48 kHz last exactly 0.1 s, which the duration checks expect. The
    // channel number shifts the phase, so stereo channels differ. It is static so that tests can
    // add files later or without the recording fixture.
    static juce::File wav (const juce::File& file, int frames = 4800, int channels = 1)
    {
        return zem::test::writeWav (file, channels, frames, 48000.0,
                                    [] (int c, int i) { return 0.5f * (float) std::sin (i * 0.05 + c); });
    }

    // Declared first, so JUCE is running before anything else is built and shuts down last, after
    // the components of a derived fixture are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    zem::test::TempFolder temp;
    juce::File kicks, snares, deep;
};

// The display names in row order, so a comparison checks the sorting as well as the content.
std::vector<juce::String> names (const SampleLibrary& library)
{
    std::vector<juce::String> out;
    for (const auto& e : library.getEntries())
        out.push_back (e.name);
    return out;
}

// Copies the strings into a standard container that the ElementsAre matcher can walk.
std::vector<juce::String> v (const juce::StringArray& list)
{
    return { list.begin(), list.end() };
}

// Only x matters to the tests, as it tells the star column (x below 24) from the rest of the row.
// The row number is passed separately to the click handlers, so y stays fixed.
juce::MouseEvent rowClick (SampleLibrary& library, float x)
{
    return zem::test::mouseAt (library.getSoundList(), { x, 10.0f });
}

// Inherits the tree rather than holding it, so the files and JUCE exist before the library member
// is built and outlive it. The callbacks capture this, so an instance must not be copied or moved.
struct Library : LibraryTree
{
    Library()
    {
        library.setSize (1100, 520);
        library.onPreview = [this] (const juce::File& f) { previews.add ("fwd:" + f.getFileName()); };
        library.onPreviewReversed = [this] (const juce::File& f) { previews.add ("rev:" + f.getFileName()); };
        library.onFolderOpened = [this] (const juce::File& f) { opened.add (f); };
        library.onFavoritesChanged = [this] (const juce::StringArray& list) { favouriteCalls.add (list); };
        library.onLoadToPad = [this] (const juce::File& f) { loaded.add (f); };
        // Runs after the callbacks are attached, so a report from it would show up in opened.
        // Tests that expect no report at the start depend on this order.
        library.setLibraryFolder (temp.folder);
    }

    /** What typing does: the box's text changes, then its change handler runs. */
    void type (const juce::String& text)
    {
        auto& box = library.getSearchBox();
        // With false the box sends no change message of its own, so the handler runs once, and
        // before type returns.
        box.setText (text, false);
        box.onTextChange();
    }
    // Finds a row by its exact display name, case included, so "kick 1" and "Kick 1" differ. It
    // returns -1 when there is none; callers that use the result as an index must know the name is
    // listed.
    int rowOf (const juce::String& name)
    {
        const auto& e = library.getEntries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i].name == name)
                return (int) i;
        return -1;
    }
    /** A user's click on a row right of the star column: mouse down selects, then the click. */
    void clickRow (int row, float x = 100.0f)
    {
        // The order copies a real click: selection changes first, then the click arrives.
        // Selecting a row that is already selected changes nothing, so then only the click call
        // can start a preview.
        library.getSoundList().selectRow (row);
        library.listBoxItemClicked (row, rowClick (library, x));
    }

    SampleLibrary library;
    // One entry per preview in call order, marked "fwd:" or "rev:" by the callback that ran.
    juce::StringArray previews;
    juce::Array<juce::File> opened;
    // Each element is the complete favourites list passed in one call, not just the path that
    // changed.
    juce::Array<juce::StringArray> favouriteCalls;
    juce::Array<juce::File> loaded;
};

} // namespace

TEST (SampleFiles, SoundExtensionsInAnyCaseAndNoResourceForkShadows)
{
    // The extension must match as a whole, so "kick.wave" and "kick.wav.bak" fail, and "wav" has
    // no dot and thus no extension. A leading dot alone does not disqualify a file, but "._" does.
    const struct
    {
        const char* name;
        bool sample;
    } cases[] = {
        { "kick.wav", true },   { "KICK.WAV", true },   { "loop.Aif", true },   { "pad.aiff", true },
        { "hat.flac", true },   { "vox.ogg", true },    { "song.MP3", true },   { "._kick.wav", false },
        { ".kick.wav", true },  { "notes.txt", false }, { "wav", false },       { "kick.wav.bak", false },
        { "kick.wave", false }, { "kick.", false },
    };
    // None of these files is created, so the verdicts come from the names alone.
    const juce::File folder ("/tmp/zem");
    for (const auto& c : cases)
        EXPECT_EQ (zem::ui::isSampleFile (folder.getChildFile (c.name)), c.sample) << c.name;
    // Only the last extension is dropped, so inner dots survive.
    EXPECT_EQ (zem::ui::sampleDisplayName (juce::File ("/tmp/Kick 2.final.wav")), "Kick 2.final");
    // On this platform a backslash is an ordinary character, so the whole Windows path is one file
    // name. The display name still keeps just the part after the last backslash.
    EXPECT_EQ (zem::ui::sampleDisplayName (juce::File ("/tmp/C:\\Samples\\Snare.wav")), "Snare");
    EXPECT_EQ (zem::ui::sampleDisplayName (juce::File ("/tmp/README")), "README");
}

TEST (SampleLibrary, FolderListsItsSoundsNaturallySortedAndItsVisibleSubfolders)
{
    Library t;
    // Sounds in subfolders are not listed without a search, so the root shows only its own file.
    EXPECT_THAT (names (t.library), ElementsAre ("top"));
    ASSERT_EQ (t.library.getSubfolders().size(), 2);
    EXPECT_EQ (t.library.getSubfolders()[0], t.kicks);
    EXPECT_EQ (t.library.getSubfolders()[1], t.snares);

    t.library.openFolder (t.kicks);
    // A hidden sound appears; "._" shadows, text files and hidden folders do not.
    EXPECT_THAT (names (t.library), ElementsAre (".hidden kick", "Clap", "kick 1", "Kick 2", "Kick 10", "KICK LOUD"));
    ASSERT_EQ (t.library.getSubfolders().size(), 1);
    EXPECT_EQ (t.library.getSubfolders()[0], t.deep);
    for (const auto& e : t.library.getEntries())
        EXPECT_TRUE (e.folderLabel.isEmpty()) << e.name;
    // Just openFolder is counted; setLibraryFolder in the fixture had the callback attached and
    // did not report.
    EXPECT_EQ (t.opened.size(), 1);
}

TEST (SampleLibrary, SearchMatchesFileNamesBelowTheFolderInAnyCaseAndLabelsTheirFolders)
{
    Library t;
    t.type ("  KI ");
    // Spaces around the typed text are trimmed, while its case is kept and ignored only in
    // matching.
    EXPECT_EQ (t.library.getSearchText(), "KI");
    // Clap lies in Kicks but its name lacks "ki": the folder path is never searched.
    EXPECT_THAT (names (t.library), ElementsAre (".hidden kick", "kick 1", "Kick 2", "Kick 10", "Kick Deep", "KICK LOUD"));
    // The label is the path from the current folder, here the root, to the folder that holds the
    // sound.
    EXPECT_EQ (t.library.getEntries()[(size_t) t.rowOf ("Kick Deep")].folderLabel, "Kicks/808");
    EXPECT_EQ (t.library.getEntries()[(size_t) t.rowOf ("Kick 2")].folderLabel, "Kicks");

    // The walk is cached: a sound added later is not found until the folder changes.
    const int cached = t.library.getSearchCacheSize();
    // The cache holds all sounds the walk found, not just the six matches, so further typing can
    // filter it without another walk.
    EXPECT_EQ (cached, 9);
    LibraryTree::wav (t.snares.getChildFile ("kick late.wav"));
    t.type ("kic");
    EXPECT_EQ (t.rowOf ("kick late"), -1);
    // Opening another folder drops both the search text and the cache. The cache then stays empty
    // until the next search walks the new folder and finds the late file.
    t.library.openFolder (t.snares);
    EXPECT_TRUE (t.library.getSearchText().isEmpty());
    EXPECT_TRUE (t.library.getSearchBox().getText().isEmpty());
    EXPECT_EQ (t.library.getSearchCacheSize(), 0);
    t.type ("kic");
    EXPECT_THAT (names (t.library), ElementsAre ("kick late"));

    // Below a subfolder the label is relative to the current folder.
    t.library.openFolder (t.kicks);
    t.type ("deep");
    EXPECT_EQ (t.library.getEntries().at (0).folderLabel, "808");
}

TEST (SampleLibrary, SelectionSurvivesARescanOrFallsToTheFirstRowButNotInASearch)
{
    Library t;
    t.library.openFolder (t.kicks);
    ASSERT_GT (t.library.getEntries().size(), 3u);
    EXPECT_EQ (t.library.getSelectedPath(), t.library.getEntries()[0].path); // the first row
    ASSERT_NE (t.library.getSelectedWave(), nullptr);
    // 4800 frames / 48000 Hz = 0.1 s.
    EXPECT_NEAR (t.library.getSelectedSeconds(), 0.1, 1e-9);

    const int kick10 = t.rowOf ("Kick 10");
    t.clickRow (kick10);
    const auto kick10Path = t.library.getSelectedPath();
    EXPECT_TRUE (kick10Path.endsWith ("Kick 10.wav"));
    // The selection is kept by path, and the row is looked up again in the new list.
    t.library.rescan();
    EXPECT_EQ (t.library.getSelectedPath(), kick10Path);
    EXPECT_EQ (t.library.getSoundList().getSelectedRow(), t.rowOf ("Kick 10"));

    t.type ("zzz");
    EXPECT_TRUE (t.library.getEntries().empty());
    // The list box must lose its selection too, or it would point at a row that no longer exists.
    EXPECT_EQ (t.library.getSoundList().getNumSelectedRows(), 0);
    t.type ("deep");
    EXPECT_EQ (t.library.getSoundList().getNumSelectedRows(), 0); // a search never falls back to the first row

    // The click on Kick 10 has previewed, so the record is emptied before checking that opening a
    // folder adds nothing.
    t.previews.clear();
    t.library.openFolder (t.snares);
    EXPECT_TRUE (t.library.getSelectedPath().endsWith ("Snare 1.wav"));
    EXPECT_TRUE (t.previews.isEmpty()); // selections made by the library never preview
}

TEST (SampleLibrary, AutoPlayPreviewsANewRowOnceAndTheSelectedRowOnEveryClick)
{
    Library t;
    t.library.openFolder (t.kicks);
    // clickRow makes two calls, a selection and a click, yet a new row must be previewed just
    // once. This also relies on auto play being on by default.
    t.clickRow (t.rowOf ("Kick 2"));
    EXPECT_THAT (v (t.previews), ElementsAre ("fwd:Kick 2.wav"));
    t.clickRow (t.rowOf ("Kick 2"));
    EXPECT_EQ (t.previews.size(), 2);
    // The first row, selected by the library itself, plays on its first click.
    t.library.openFolder (t.snares);
    t.previews.clear();
    // Row 0 is already selected, so no selection change occurs and the preview has to come from
    // the click itself.
    t.clickRow (0);
    EXPECT_THAT (v (t.previews), ElementsAre ("fwd:Snare 1.wav"));

    // Arrow keys in the list: each newly selected row previews.
    t.library.openFolder (t.kicks);
    t.previews.clear();
    // Opening Kicks selects row 0, ".hidden kick", so two steps down reach Clap and then kick 1.
    t.library.getSoundList().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    t.library.getSoundList().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_THAT (v (t.previews), ElementsAre ("fwd:Clap.wav", "fwd:kick 1.wav"));

    t.library.setAutoPlay (false);
    t.previews.clear();
    // With auto play off neither the new selection nor the click starts a preview.
    t.clickRow (t.rowOf ("Kick 10"));
    EXPECT_TRUE (t.previews.isEmpty());
    EXPECT_FALSE (t.library.isAutoPlay());
}

TEST (SampleLibrary, KeysPreviewGoUpAndLeaveWhatTheyDoNotUse)
{
    Library t;
    // The folder holds a single sound, which is selected on opening, so the arrow keys have
    // something to play.
    t.library.openFolder (t.deep);
    EXPECT_TRUE (t.library.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (t.library.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_THAT (v (t.previews), ElementsAre ("fwd:Kick Deep.wav", "rev:Kick Deep.wav"));
    t.library.onPreviewReversed = nullptr;
    t.library.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (t.previews[2], "fwd:Kick Deep.wav"); // no reversed preview: forward instead
    // The preview state must agree with the fallback, so it reports forward although the reverse
    // key was pressed.
    EXPECT_FALSE (t.library.getPreview().isReversed());

    const juce::KeyPress backspace (juce::KeyPress::backspaceKey);
    EXPECT_TRUE (t.library.keyPressed (backspace));
    EXPECT_EQ (t.library.getCurrentFolder(), t.kicks);
    EXPECT_TRUE (t.library.keyPressed (backspace));
    EXPECT_EQ (t.library.getCurrentFolder(), t.temp.folder);
    // False means the key was not used and may go on to other handlers. Each earlier Backspace
    // climbed one level, from 808 to Kicks to the root.
    EXPECT_FALSE (t.library.keyPressed (backspace)); // at the library folder
    EXPECT_FALSE (t.library.keyPressed (juce::KeyPress ('x')));

    t.library.openFavorites();
    // The current folder is still the library root, where there is normally no way up. The
    // favourites view counts as a level of its own, and going up leaves it.
    EXPECT_TRUE (t.library.canGoUp());
    EXPECT_TRUE (t.library.keyPressed (backspace));
    EXPECT_FALSE (t.library.isShowingFavorites());
}

TEST (SampleLibrary, StarsToggleFavoritesAndTheFavoritesViewFollows)
{
    Library t;
    t.library.openFolder (t.kicks);
    // Sends the click without selecting first, unlike clickRow, because the star toggle depends
    // only on the row and x.
    const auto rowClickAt = [&] (int row, float x) { t.library.listBoxItemClicked (row, rowClick (t.library, x)); };
    rowClickAt (t.rowOf ("Kick 10"), 10.0f);
    rowClickAt (t.rowOf ("Clap"), 23.0f);
    ASSERT_EQ (t.favouriteCalls.size(), 2);
    const auto kick10 = t.kicks.getChildFile ("Kick 10.wav").getFullPathName();
    const auto clap = t.kicks.getChildFile ("Clap.wav").getFullPathName();
    // The list keeps the order of starring: Kick 10 was starred first, although Clap is listed
    // above it.
    EXPECT_THAT (v (t.favouriteCalls[1]), ElementsAre (kick10, clap));
    // The star column covers x from 0 up to but not including 24, so 23 toggles and 24 does not.
    rowClickAt (t.rowOf ("Kick 2"), 24.0f); // right of the star column: no toggle
    EXPECT_EQ (t.favouriteCalls.size(), 2);

    // A missing favourite is skipped and kept; one stored by Windows names nothing here.
    const auto gone = t.kicks.getChildFile ("gone.wav").getFullPathName();
    t.library.setFavorites ({ clap, gone, "C:\\Samples\\Kick.wav", kick10 });
    EXPECT_EQ (t.favouriteCalls.size(), 2); // setFavorites does not call back
    t.library.openFolder (t.temp.folder);
    t.opened.clear();
    t.library.openFavorites();
    // The favourites are not a folder, so showing them reports no opened folder.
    EXPECT_TRUE (t.opened.isEmpty());
    EXPECT_THAT (names (t.library), ElementsAre ("Clap", "Kick 10"));
    EXPECT_EQ (t.library.getEntries()[0].folderLabel, "Kicks");

    // Unstarring in the favourites view removes the row at once.
    rowClickAt (t.rowOf ("Clap"), 5.0f);
    EXPECT_THAT (names (t.library), ElementsAre ("Kick 10"));
    // Of four stored paths just Clap's is removed. The two that name nothing here stay stored
    // although they have no row.
    EXPECT_EQ (t.library.getFavorites().size(), 3);
    // The row that was removed cannot stay selected, so the selection falls to the remaining one.
    EXPECT_EQ (t.library.getSelectedPath(), kick10);

    // The favourites take precedence over a search until the view is left.
    t.library.setFavorites ({ clap, kick10 });
    // Setting the favourites while their view is open refreshes the rows at once.
    EXPECT_THAT (names (t.library), ElementsAre ("Clap", "Kick 10"));
    t.library.goUp();
    EXPECT_FALSE (t.library.isShowingFavorites());
    EXPECT_EQ (t.library.getCurrentFolder(), t.temp.folder);
}

TEST (SampleLibrary, OpenFolderStaysInsideTheLibraryAndReportsOnlyChanges)
{
    Library t;
    zem::test::TempFolder outside;
    // Three targets are refused without a report: a folder outside the library, a missing one, and
    // a path that names a file.
    t.library.openFolder (outside.folder);
    t.library.openFolder (t.temp.folder.getChildFile ("missing"));
    t.library.openFolder (t.kicks.getChildFile ("Kick 2.wav"));
    EXPECT_EQ (t.library.getCurrentFolder(), t.temp.folder);
    EXPECT_TRUE (t.opened.isEmpty());
    t.library.openFolder (t.temp.folder); // no change
    EXPECT_TRUE (t.opened.isEmpty());
    t.library.openFolder (t.kicks);
    t.library.openFolder (t.kicks);
    // The second call asks for the folder that is already open, so it adds no report.
    EXPECT_EQ (t.opened.size(), 1);

    // setLibraryFolder keeps the search and never reports.
    t.type ("snare");
    t.library.setLibraryFolder (t.temp.folder);
    EXPECT_EQ (t.opened.size(), 1);
    // The search was typed in Kicks, where nothing matches "snare". Finding Snare 1 now shows that
    // the search ran again from the library root.
    EXPECT_THAT (names (t.library), ElementsAre ("Snare 1"));

    // A library folder that is gone: empty lists and no "Up".
    t.library.setLibraryFolder (t.temp.folder.getChildFile ("nowhere"));
    EXPECT_TRUE (t.library.getEntries().empty());
    EXPECT_TRUE (t.library.getSubfolders().isEmpty());
    EXPECT_FALSE (t.library.canGoUp());
    EXPECT_FALSE (t.library.getFolderPane().getUpButton().isEnabled());
    EXPECT_EQ (t.library.getFolderPane().getNumRows(), 0); // no "Favorites" row under "No Library Folder"
}

TEST (SampleLibrary, RevealFileOpensItsFolderSelectsItAndAlwaysReports)
{
    Library t;
    t.library.openFolder (t.kicks);
    t.type ("kick");
    t.opened.clear();
    const auto snare = t.snares.getChildFile ("Snare 1.wav");
    t.library.revealFile (snare);
    EXPECT_EQ (t.library.getCurrentFolder(), t.snares);
    EXPECT_TRUE (t.library.getSearchText().isEmpty());
    EXPECT_EQ (t.library.getSelectedPath(), snare.getFullPathName());
    ASSERT_NE (t.library.getSelectedWave(), nullptr);
    // Unlike openFolder, revealFile reports even when the folder is already open, so two calls
    // give two entries.
    t.library.revealFile (snare);
    EXPECT_EQ (t.opened.size(), 2); // also when the folder did not change

    // The waveform is the revealed sound's, not the one selected before.
    const auto longKick = LibraryTree::wav (t.kicks.getChildFile ("Long.wav"), 96000, 2);
    t.library.revealFile (longKick);
    ASSERT_NE (t.library.getSelectedWave(), nullptr);
    // Stereo audio still yields one value per frame: 96000 frames give 96000 samples, not 192000.
    EXPECT_EQ (t.library.getSelectedWave()->samples.size(), 96000u);
    EXPECT_EQ (t.library.getSelectedChannels(), 2);

    t.library.revealFile (t.kicks.getChildFile ("nothing.wav"));
    // A missing file leaves the previous selection as it was.
    EXPECT_EQ (t.library.getSelectedPath(), longKick.getFullPathName());
}

TEST (SampleLibrary, LoadButtonDoubleClickReturnAndDragCarryTheSound)
{
    Library t;
    t.library.openFolder (t.kicks);
    const int row = t.rowOf ("Kick 2");
    t.clickRow (row);
    const auto file = t.kicks.getChildFile ("Kick 2.wav");

    t.library.getLoadButton().triggerClick();
    t.library.listBoxItemDoubleClicked (row, rowClick (t.library, 30.0f));
    t.library.listBoxItemDoubleClicked (row, rowClick (t.library, 20.0f)); // on the star: nothing
    t.library.returnKeyPressed (row);
    // A row past the end of the list is ignored, so it adds no load.
    t.library.returnKeyPressed (99);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the button's click is asynchronous
    // The button, the double-click right of the star and Return on a valid row make three; the
    // star and row 99 add none.
    ASSERT_EQ (t.loaded.size(), 3);
    for (const auto& f : t.loaded)
        EXPECT_EQ (f, file);

    juce::SparseSet<int> rows;
    // The range end is exclusive, so this holds exactly one row.
    rows.addRange ({ row, row + 1 });
    EXPECT_EQ (t.library.getDragSourceDescription (rows).toString(), "zem-sample:" + file.getFullPathName());
    // A void description tells the JUCE list box not to start a drag.
    EXPECT_TRUE (t.library.getDragSourceDescription ({}).isVoid());

    // A vanished file: the load button does nothing.
    file.deleteFile();
    t.library.getLoadButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The count stays at three: the row still exists in the list, but its file has to exist when
    // the button is used.
    EXPECT_EQ (t.loaded.size(), 3);

    t.library.setTargetPad (0);
    EXPECT_EQ (t.library.getLoadButton().getButtonText(), "Load to Pad 1");
    // Pad numbers below 1 are raised to 1, so 0 and -3 both give Pad 1.
    t.library.setTargetPad (-3);
    EXPECT_EQ (t.library.getLoadButton().getButtonText(), "Load to Pad 1");
    t.library.setTargetPad (12);
    EXPECT_EQ (t.library.getLoadButton().getButtonText(), "Load to Pad 12");
    t.library.setChipSize (500);
    // The chip size is kept within 24 to 240: 500 becomes 240 and 3 becomes 24.
    EXPECT_EQ (t.library.getChipSize(), 240);
    t.library.setChipSize (3);
    EXPECT_EQ (t.library.getChipSize(), 24);
}

TEST (SampleLibrary, FolderRowsOpenAfterTheClickAndUpScrollsToTheFolderLeft)
{
    Library t;
    auto& pane = t.library.getFolderPane();
    // "Favorites" takes row 0, followed by the two visible subfolders. A subfolder's row is
    // therefore its index plus one, and row 1 is Kicks.
    EXPECT_EQ (pane.getNumRows(), 3);
    pane.listBoxItemClicked (1, zem::test::mouseAt (pane.getFolderList(), { 40.0f, 10.0f }));
    EXPECT_EQ (t.library.getCurrentFolder(), t.temp.folder); // not yet
    EXPECT_TRUE (zem::test::pumpUntil ([&] { return t.library.getCurrentFolder() == t.kicks; }));
    pane.returnKeyPressed (0);
    EXPECT_TRUE (zem::test::pumpUntil ([&] { return t.library.isShowingFavorites(); }));
    pane.returnKeyPressed (7); // a vanished row
    // Opening is deferred, so the loop has to run for a while before an unwanted change could
    // show.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (t.library.isShowingFavorites());

    // Going up from B inside A opens A and shows B's row.
    zem::test::TempFolder many;
    for (int i = 0; i < 40; ++i)
        many.folder.getChildFile ("Folder " + juce::String (i)).createDirectory();
    t.library.setLibraryFolder (many.folder);
    t.library.openFolder (many.folder.getChildFile ("Folder 35"));
    t.library.goUp();
    auto& list = pane.getFolderList();
    EXPECT_EQ (t.library.getCurrentFolder(), many.folder);
    // Natural order puts Folder 35 at index 35, where plain text order would place it after Folder
    // 4's predecessors; its row is 36, as "Favorites" comes first.
    EXPECT_EQ (t.library.getSubfolders()[35], many.folder.getChildFile ("Folder 35"));
    // The rows under the top and bottom edges of the list bound what is visible, and row 36 must
    // lie between them.
    const int firstShown = list.getRowContainingPosition (10, 1);
    const int lastShown = list.getRowContainingPosition (10, list.getHeight() - 1);
    EXPECT_LE (firstShown, 36);
    EXPECT_GE (lastShown, 36);
}

TEST (SampleLibrary, CrumbTrailShortensDeepFoldersAndOpensTheFolderAnEllipsisStandsFor)
{
    Library t;
    zem::test::TempFolder base;
    const auto root = base.folder.getChildFile ("Lib");
    juce::File folder = root.getChildFile ("Kicks");
    juce::Array<juce::File> chain { root, folder };
    folder.createDirectory();
    for (const char* name : { "Layer Alpha One", "Layer Bravo Two", "Layer Charlie Three", "Layer Delta Four" })
    {
        folder = folder.getChildFile (name);
        folder.createDirectory();
        chain.add (folder);
    }
    t.library.setLibraryFolder (root);
    t.library.openFolder (folder);
    auto& pane = t.library.getFolderPane();
    // Builds the labels, rectangles and folders of the trail, which share one index: entry 1 of
    // each belongs to the ellipsis. It has to run again after each change of folder before they
    // are read.
    pane.layoutCrumbs();
    EXPECT_THAT (v (pane.getCrumbLabels()), ElementsAre ("Lib", "...", "Layer Delta Four"));
    const auto& rects = pane.getCrumbRects();
    // The small margin allows for rounding in the float rectangles.
    EXPECT_LE (rects.back().getRight(), (float) pane.getCrumbArea().getRight() + 0.01f);
    const auto ellipsisFolder = pane.getCrumbFolders()[1];
    // The ellipsis replaces several folders but opens a single one, which must be part of the real
    // path and not the current folder.
    EXPECT_TRUE (chain.contains (ellipsisFolder));
    EXPECT_NE (ellipsisFolder, folder);

    pane.mouseUp (zem::test::mouseAt (pane, rects.back().getCentre())); // the current folder: no link
    EXPECT_EQ (t.library.getCurrentFolder(), folder);
    pane.mouseUp (zem::test::mouseAt (pane, rects[1].getCentre()));
    EXPECT_EQ (t.library.getCurrentFolder(), ellipsisFolder);

    // A trail that fits is the whole chain; the favourites view ends in "Favorites".
    t.library.openFolder (chain[2]);
    pane.layoutCrumbs();
    EXPECT_THAT (v (pane.getCrumbLabels()), ElementsAre ("Lib", "Kicks", "Layer Alpha One"));
    t.library.openFavorites();
    pane.layoutCrumbs();
    EXPECT_THAT (v (pane.getCrumbLabels()), ElementsAre ("Lib", "Favorites"));
    // From the favourites view a click on the root's crumb leaves the view, even though the root
    // is already the current folder.
    pane.mouseUp (zem::test::mouseAt (pane, pane.getCrumbRects()[0].getCentre()));
    EXPECT_FALSE (t.library.isShowingFavorites());
    EXPECT_EQ (t.library.getCurrentFolder(), root);
}

TEST (SampleLibrary, RowColumnsAndLayoutFollowTheWidth)
{
    // A narrow row gives up its thumbnail altogether; at a width of 400 there is room for it.
    EXPECT_TRUE (SampleLibrary::rowColumns (300, 26).thumb.isEmpty());
    const auto wide = SampleLibrary::rowColumns (400, 26);
    // The thumbnail spans 214 to 324, 10 px before the duration at 334. The name width leaves the
    // same gap on the left: 214 - 24 - 10 = 180. A height of 18 leaves 4 px above and below in a
    // 26 px row.
    EXPECT_EQ (wide.thumb, juce::Rectangle<int> (24 + 300 - 110, 4, 110, 18));
    EXPECT_EQ (wide.nameWidth, 190 - 10);
    EXPECT_EQ (wide.durationX, 390 - 56);

    EXPECT_EQ (SampleLibrary::formatDuration (0.0), "");
    EXPECT_EQ (SampleLibrary::formatDuration (1.25), "1.25 s");
    // Below one second the text switches to milliseconds, so 0.34 becomes "340 ms"; a zero length
    // gives an empty text.
    EXPECT_EQ (SampleLibrary::formatDuration (0.34), "340 ms");

    juce::ScopedJuceInitialiser_GUI gui;
    SampleLibrary library;
    library.setSize (1100, 520);
    EXPECT_EQ (library.getFolderColumn(), juce::Rectangle<int> (14, 12, 270, 496));
    EXPECT_EQ (library.getListColumn().getX(), 300);
    EXPECT_EQ (library.getListColumn().getWidth(), 385); // (786 - 16) / 2
    // 300 + 385 + 16 = 701, and 701 + 385 = 1086 leaves the same 14 px margin on the right as on
    // the left.
    EXPECT_EQ (library.getDetailColumn(), juce::Rectangle<int> (701, 12, 385, 496));
    EXPECT_EQ (library.getTitleArea(), juce::Rectangle<int> (709, 12, 377, 22));
    // The wave area starts 6 px below the title, at 12 + 22 + 6 = 40, and is 432 px high. It ends
    // at 472, 8 px above the button row at 480.
    EXPECT_EQ (library.getWaveArea(), juce::Rectangle<int> (709, 40, 377, 496 - 22 - 6 - 28 - 8));
    EXPECT_EQ (library.getPlayButton().getBounds(), juce::Rectangle<int> (709, 480, 32, 28));
    EXPECT_EQ (library.getLoadButton().getRight(), 709 + 377);
    EXPECT_EQ (library.getSpeakerArea(), juce::Rectangle<int> (751, 480, 18, 28));
    // The volume bar takes what is left up to 10 px before the load button.
    EXPECT_EQ (library.getVolumeBar().getX(), 775);
    EXPECT_EQ (library.getVolumeBar().getRight() + 10, library.getLoadButton().getX());
    // These widths are too small for all the fixed columns, so the remaining widths would go
    // negative if they were not held at zero.
    for (int width : { 0, 40, 300, 640 })
    {
        library.setSize (width, 120);
        EXPECT_GE (library.getListColumn().getWidth(), 0);
        EXPECT_GE (library.getDetailColumn().getWidth(), 0);
        EXPECT_GE (library.getVolumeBar().getWidth(), 0);
        // A JUCE image needs at least one pixel each way, so a library width of 0 still gets a
        // width of 1.
        juce::Image image (juce::Image::ARGB, std::max (width, 1), 120, true);
        juce::Graphics g (image);
        library.paintEntireComponent (g, true);
    }
}

TEST (SampleLibrary, SearchWalkSurvivesASymbolicLinkCycleAndStopsAtItsCap)
{
    Library t;
    // Kicks/808/loop -> the library root: followed once at most, never round and round.
    ASSERT_TRUE (t.temp.folder.createSymbolicLink (t.deep.getChildFile ("loop"), true));
    t.type ("snare");
    EXPECT_GE (t.library.getEntries().size(), 1u);
    // The same nine as without the link: what is reached through the loop must not be counted a
    // second time.
    EXPECT_EQ (t.library.getSearchCacheSize(), 9);
    EXPECT_EQ (t.library.getSubfolders().size(), 2); // the link lies deeper

    // 50,010 sounds below the folder: the walk keeps the first 50,000.
    zem::test::TempFolder big;
    for (int f = 0; f < 10; ++f)
    {
        const auto folder = big.folder.getChildFile ("Part " + juce::String (f));
        folder.createDirectory();
        // The files are empty, which is enough here because the walk goes by names and never needs
        // their audio.
        for (int i = 0; i < 5001; ++i)
            folder.getChildFile ("Hit " + juce::String (i) + ".wav").create();
    }
    t.library.setLibraryFolder (big.folder);
    t.type ("hit");
    EXPECT_EQ (t.library.getSearchCacheSize(), SampleLibrary::maxSearchFiles);
    // All the names contain "hit", so the filter drops nothing and the rows reach the cap as well.
    EXPECT_EQ ((int) t.library.getEntries().size(), SampleLibrary::maxSearchFiles);
}

TEST (SampleLibrary, PipesAndDevicesNamedLikeSoundsAreNeitherListedNorRead)
{
    Library t;
    // Opening a pipe for reading blocks until something writes to it, so a library that tried
    // would hang this test.
    ASSERT_EQ (::mkfifo (t.kicks.getChildFile ("Kick Pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // The link leads to a device whose data never ends, so the type of the link's target has to be
    // checked, not just the name.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (t.kicks.getChildFile ("Kick Zero.wav"), true));
    t.library.setAutoPlay (true);
    t.library.openFolder (t.kicks);
    EXPECT_THAT (names (t.library), ElementsAre (".hidden kick", "Clap", "kick 1", "Kick 2", "Kick 10", "KICK LOUD"));
    t.type ("kick");
    for (const auto& e : t.library.getEntries())
        EXPECT_FALSE (e.name.containsIgnoreCase ("pipe") || e.name.containsIgnoreCase ("zero")) << e.name;
    // Favourites name the files directly: shown as missing, never read.
    t.type ("");
    t.library.setFavorites ({ t.kicks.getChildFile ("Kick Pipe.wav").getFullPathName(),
                              t.kicks.getChildFile ("Kick Zero.wav").getFullPathName() });
    t.library.openFavorites();
    // Clicks whatever rows are shown with auto play on. There is no expectation here; what counts
    // is that the loop finishes instead of waiting on the pipe or the device.
    for (size_t row = 0; row < t.library.getEntries().size(); ++row)
        t.clickRow ((int) row);
}

TEST (SampleLibrary, RowsQueueTheirThumbnailsOnceUntilTheNextRescanAndRepaintWhenTheyArrive)
{
    Library t;
    t.library.openFolder (t.kicks);
    auto& thumbnails = t.library.getThumbnails();
    juce::Image image (juce::Image::ARGB, 1100, 520, true);
    {
        // The inner scope ends the graphics context before the test goes on to look at the
        // thumbnails.
        juce::Graphics g (image);
        t.library.paintEntireComponent (g, true);
    }
    // Thumbnails arrive in the background, so by now each one may be waiting or already there;
    // both are accepted.
    for (const auto& e : t.library.getEntries())
        EXPECT_TRUE (thumbnails.isRequested (e.path) || thumbnails.find (e.path) != nullptr) << e.name;
    EXPECT_TRUE (zem::test::pumpUntil ([&] {
        for (const auto& e : t.library.getEntries())
            if (thumbnails.find (e.path) == nullptr)
                return false;
        return true;
    }));
    const auto* thumb = thumbnails.find (t.kicks.getChildFile ("Kick 2.wav").getFullPathName());
    ASSERT_NE (thumb, nullptr);
    EXPECT_EQ (thumb->peaks.size(), 120u);
    EXPECT_NEAR (thumb->seconds, 0.1, 1e-9);

    t.library.rescan();
    // A rescan forgets the requests, so the next paint can queue the thumbnails again.
    for (const auto& e : t.library.getEntries())
        EXPECT_FALSE (thumbnails.isRequested (e.path)) << e.name;
}

TEST (SampleLibrary, DragImageIsTheChipCentredUnderTheMouse)
{
    Library t;
    t.library.openFolder (t.kicks);
    t.library.setChipSize (60);
    // The list is handed out as a plain list box; the cast reaches the derived type that draws the
    // chip.
    auto& list = static_cast<SampleLibrary::SoundList&> (t.library.getSoundList());
    list.selectRow (2);
    int x = 0, y = 0;
    const auto image = list.createSnapshotOfRows (list.getSelectedRows(), x, y);
    // 60 + 28 = 88, with the chip size set above.
    EXPECT_EQ (image.getImage().getWidth(), 88);
    EXPECT_EQ (image.getScale(), 1.0);
    const auto mouse = list.getMouseXYRelative();
    // Half of the 88 px image is 44, so this offset puts its centre under the mouse.
    EXPECT_EQ (x, mouse.x - 44);
    EXPECT_EQ (y, mouse.y - 44);
    // The chip is drawn: its centre is the card colour, its corners clear.
    EXPECT_FALSE (image.getImage().getPixelAt (44, 44).isTransparent());
    // The corner lies outside the chip and must stay clear, or a box would be dragged around it.
    EXPECT_TRUE (image.getImage().getPixelAt (1, 1).isTransparent());
}

TEST (SampleLibrary, InstrumentedMethodsRegisterTheirZones)
{
    Library t;
    t.library.openFolder (t.kicks);
    t.type ("kick");
    juce::Image image (juce::Image::ARGB, 1100, 520, true);
    {
        juce::Graphics g (image);
        // Zones register when their code runs, so the folder, the search and this paint must come
        // before the table is read.
        t.library.paintEntireComponent (g, true);
    }
    // The set removes repeated names, so the counts below show that a zone is present, not how
    // often it was registered.
    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    for (const char* zone : { "SampleLibrary::paint", "SampleLibrary::paintListBoxItem", "SampleLibrary::rescan",
                              "SampleLibrary::resized", "SampleLibrary::showEntry", "SampleLibrary::FolderPane::paint",
                              "SampleLibrary::VolumeBar::paint" })
        EXPECT_EQ (names.count (zone), 1u) << zone;
}

TEST (SampleLibrary, ListOpensWithItsSelectedRowInViewWhateverTheFolderSize)
{
    // The view points the library at its folder before it lays the library
    // out, so the first selection happens while the list has no height.
    struct Case
    {
        const char* name;
        int sounds;
        bool sizedFirst;
        int revealed; // index of the sound shown with revealFile, -1: none (the first row)
    };
    const Case cases[] {
        { "100 sounds, folder before layout", 100, false, -1 },
        { "87 sounds, folder before layout", 87, false, -1 },
        { "16 sounds, folder before layout", 16, false, -1 },
        { "100 sounds, layout before folder", 100, true, -1 },
        { "a sound far down, revealed before layout", 100, false, 70 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LibraryTree tree;
        const auto folder = tree.temp.folder.getChildFile ("Many");
        folder.createDirectory();
        // Three-digit numbers make the sorted order equal the creation order, so sound i sits in
        // row i and the revealed index can be used as a row.
        for (int i = 0; i < c.sounds; ++i)
            LibraryTree::wav (folder.getChildFile (juce::String::formatted ("s%03d.wav", i)), 480);

        SampleLibrary library;
        if (c.sizedFirst)
            library.setSize (1100, 520);
        // In the cases without a size yet, the selection made here cannot scroll properly; the
        // later setSize has to bring the row into view.
        library.setLibraryFolder (folder);
        if (c.revealed >= 0)
            library.revealFile (folder.getChildFile (juce::String::formatted ("s%03d.wav", c.revealed)));
        if (! c.sizedFirst)
            library.setSize (1100, 520);

        auto& list = library.getSoundList();
        // Without a revealed sound the index is -1, which becomes row 0, the default selection.
        const int row = std::max (c.revealed, 0);
        ASSERT_EQ (list.getSelectedRow(), row);
        // Guards the checks below, which would say little about a list too short to show several
        // rows.
        ASSERT_GT (list.getHeight(), 4 * list.getRowHeight());
        // With true the position is relative to the list's visible area, so it accounts for
        // scrolling and can be compared with 0 and the list height.
        const auto shown = list.getRowPosition (row, true);
        EXPECT_GE (shown.getY(), 0) << "the selected row is scrolled off the top";
        EXPECT_LE (shown.getBottom(), list.getHeight()) << "the selected row is below the visible rows";
        // Applies only to the first row; a revealed sound further down may need the list to be
        // scrolled.
        if (c.revealed < 0)
            EXPECT_EQ (list.getViewport()->getViewPositionY(), 0) << "the list opens at its top";
    }
}
