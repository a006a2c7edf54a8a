/*
 * Drives UserThemeStore against real files in a temporary home and checks the themes file, the
 * snapshots beside it, the store's entries and the shared catalogue after its calls. The usual
 * path is to save a theme from makeTheme, then read the file back through readThemesFile or
 * compare its raw bytes with a snapshot. The built-in themes and the path of the user file are
 * global state that the fixture sets before a case builds its store. The rules for theme ids are
 * static functions, so those cases need neither fixture nor files.
 */
#include "theme/studio/UserThemeStore.h"

#include "StudioTestSupport.h"

#include <string>

using namespace zem::ui;
using zem::ui::test::makeDocument;
using zem::ui::test::makeTheme;

namespace
{

class UserThemeStoreTest : public zem::ui::test::TempHomeTest
{
protected:
    // The base class goes first so that themesJson() is asked for its path after the base set-up.
    // The themes folder is not created here, and the cases that expect a refused call to leave no
    // folder behind depend on that.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        zem::ui::test::loadBuiltIn();
        setUserThemesFile (themesJson());
    }

    // The three paths are worked out from themesJson() and not asked of the store, so the file
    // names it writes are checked independently.
    juce::File folder() const { return themesJson().getParentDirectory(); }
    juce::File backup() const { return folder().getChildFile ("themes-backup.json"); }
    juce::File original() const { return folder().getChildFile ("themes-original.json"); }

    // Raw bytes and not a parsed document, so that a file rewritten with the same themes but other
    // formatting counts as changed. A missing file gives an empty block, just as an empty file
    // does.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    /** Every file in the themes folder, hidden ones included (left-over temporaries). */
    juce::StringArray folderNames() const
    {
        juce::StringArray names;
        // Directories are listed too: the failed-snapshot case puts a directory in place of
        // themes.json and still expects its name here.
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        // The file system gives names in no fixed order; sorted, they can be compared with a
        // literal list.
        names.sort (false);
        return names;
    }

    // The pointer refers to an element of the list that entries() hands out, so look the entry up
    // again after each change to the store. Null means that no entry has this id.
    static const UserThemeStore::Entry* entryFor (const UserThemeStore& store, const std::string& id)
    {
        for (const auto& e : store.entries())
            if (e.id == id)
                return &e;
        return nullptr;
    }

    // Starts with text in it, so that the check for an empty error after the first successful save
    // fails if the store leaves the string alone.
    std::string error = "stale";
};

const juce::Colour oceanBlue { 0xff103050 };

} // namespace

TEST_F (UserThemeStoreTest, FirstSaveCreatesEmptySnapshotsThenRestoringTheOriginalEmptiesTheFile)
{
    UserThemeStore store;
    // The eight built-in themes are the baseline. A count of 8 later on means that no theme with
    // an id of its own is left from the user file.
    EXPECT_EQ (store.entries().size(), 8u);

    ASSERT_TRUE (store.saveTheme (makeTheme ("mine", "Mine", oceanBlue), error)) << error;
    EXPECT_EQ (error, "");
    // There was no themes file to copy before this save, so both snapshots come out as empty
    // files. They still exist, which is what lets the restore below succeed.
    EXPECT_EQ (backup().getSize(), 0);
    EXPECT_EQ (original().getSize(), 0);
    const auto doc = readThemesFile (themesJson());
    ASSERT_TRUE (doc.ok);
    EXPECT_EQ (doc.version, 6);
    EXPECT_EQ (doc.defaultThemeId, "natural");
    // The file holds just the user's theme; the eight built-in ones are not written to it.
    ASSERT_EQ (doc.descriptors.size(), 1u);
    EXPECT_EQ (doc.descriptors[0].id, "mine");
    // The catalogue and the store agree with the file before the call returns.
    EXPECT_EQ (themeCatalog().back().id, "mine");
    ASSERT_NE (entryFor (store, "mine"), nullptr);
    EXPECT_TRUE (entryFor (store, "mine")->user);
    EXPECT_FALSE (entryFor (store, "mine")->builtIn);

    // True picks the original snapshot, false the backup.
    ASSERT_TRUE (store.restoreSnapshot (true, error)) << error;
    EXPECT_TRUE (themesJson().existsAsFile());
    // The empty snapshot is copied as it is, so the themes file stays with zero bytes instead of
    // being deleted.
    EXPECT_EQ (themesJson().getSize(), 0);
    EXPECT_EQ (store.entries().size(), 8u);
    EXPECT_EQ (themeCatalog().size(), 8u);
    EXPECT_TRUE (original().existsAsFile()) << "restoring keeps the snapshot";

    // The emptied file counts as an empty document: saving works again.
    ASSERT_TRUE (store.saveTheme (makeTheme ("second", "Second", oceanBlue), error)) << error;
    ASSERT_TRUE (readThemesFile (themesJson()).ok);
    // One and not two, because "mine" went when the file was emptied.
    EXPECT_EQ (readThemesFile (themesJson()).descriptors.size(), 1u);
}

// The backup is the themes file as it was just before the latest save. The original is taken by a
// save that finds none, and later saves leave it alone.
TEST_F (UserThemeStoreTest, BackupFollowsEachSaveWhileTheOriginalStays)
{
    UserThemeStore store;
    ASSERT_TRUE (store.saveTheme (makeTheme ("one", "One", oceanBlue), error));
    const auto afterFirst = bytesOf (themesJson());
    ASSERT_TRUE (store.saveTheme (makeTheme ("two", "Two", oceanBlue), error));
    // The second save copied the file with "one" to the backup before it wrote "one" and "two".
    EXPECT_EQ (bytesOf (backup()), afterFirst);
    EXPECT_EQ (original().getSize(), 0);
    const auto afterSecond = bytesOf (themesJson());

    // With the original gone, the third save has to take a new one from the file as it stands,
    // which holds two themes. Backup and original are therefore equal after it.
    ASSERT_TRUE (original().deleteFile());
    ASSERT_TRUE (store.saveTheme (makeTheme ("three", "Three", oceanBlue), error));
    EXPECT_EQ (bytesOf (original()), afterSecond);
    EXPECT_EQ (bytesOf (backup()), afterSecond);

    // Restoring the backup goes back one step; the snapshots stay.
    ASSERT_TRUE (store.restoreSnapshot (false, error)) << error;
    EXPECT_EQ (bytesOf (themesJson()), afterSecond);
    EXPECT_FALSE (store.hasUserTheme ("three"));
    EXPECT_TRUE (store.hasUserTheme ("two"));
    EXPECT_EQ (folderNames(), juce::StringArray ({ "themes-backup.json", "themes-original.json", "themes.json" }));
}

TEST_F (UserThemeStoreTest, SavingOverAnUnreadableFileRefusesAndANewFileKeepsTheDamagedOneBesideIt)
{
    ASSERT_TRUE (folder().createDirectory());
    const struct
    {
        const char* text;
        const char* reason;
        const char* keptAs;
    } cases[] = {
        { R"({"version": 6, "themes": [ {"id": "precious", "palette": )", "it is not JSON", "themes-damaged.json" }, // cut short
        { R"({"version": 99, "themes": [ {"id": "future"} ]})", "its version 99 is not one of 2 to 6", "themes-damaged2.json" },
    };
    const auto unreadable = "The user themes file " + themesJson().getFullPathName().toStdString()
                          + " could not be read; it is kept as it is.";
    // The rounds share one folder and their order matters: the first leaves themes-damaged.json
    // behind, so the second finds that name taken and has to use themes-damaged2.json.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (themesJson().replaceWithText (c.text));
        // The first round ends with a successful save, which makes snapshots. They are removed
        // here so that their absence after the refused save proves something.
        backup().deleteFile();
        original().deleteFile();
        // Built after the text is written, so that its file report describes this round's damage.
        UserThemeStore store;
        EXPECT_TRUE (store.fileReport().isUnreadable()) << c.text;
        EXPECT_TRUE (store.fileReport().reason.startsWith (c.reason)) << store.fileReport().reason;
        EXPECT_TRUE (store.fileReport().summary().contains (themesJson().getFullPathName()));
        EXPECT_FALSE (store.saveTheme (makeTheme ("mine", "Mine", oceanBlue), error)) << c.text;
        EXPECT_EQ (error, unreadable);
        EXPECT_EQ (themesJson().loadFileAsString(), c.text);
        EXPECT_FALSE (backup().exists()) << "a refused save writes nothing";
        EXPECT_FALSE (original().exists());

        // A new file: the damaged one is set aside whole, under a free name.
        juce::File keptAs;
        ASSERT_TRUE (store.startNewThemesFile (keptAs, error)) << error;
        EXPECT_EQ (keptAs, folder().getChildFile (c.keptAs));
        EXPECT_EQ (keptAs.loadFileAsString(), c.text);
        // Setting the file aside leaves no themes.json at all; the save that follows creates it.
        EXPECT_FALSE (themesJson().exists());
        EXPECT_FALSE (store.fileReport().hasProblems());
        ASSERT_TRUE (store.saveTheme (makeTheme ("mine", "Mine", oceanBlue), error)) << error;
        EXPECT_TRUE (readThemesFile (themesJson()).ok);
        EXPECT_FALSE (store.startNewThemesFile (keptAs, error)) << "a file that reads is never set aside";
        // keptAs still held the damaged file's path from the first call, so the refusal must have
        // reset it.
        EXPECT_EQ (keptAs, juce::File());
    }
    EXPECT_TRUE (folder().getChildFile ("themes-damaged.json").existsAsFile()); // the first is still there
}

TEST_F (UserThemeStoreTest, SavingABuiltInIdStoresAUserCopyAndFillsEmptyTexts)
{
    UserThemeStore store;
    // A copy by value: the edits below do not reach the store until saveTheme.
    auto copy = *store.themeFor ("midnight");
    copy.name = "";
    copy.description = "";
    copy.palette[0] = makePaletteSlot ("Window", oceanBlue);
    ASSERT_TRUE (store.saveTheme (copy, error));

    const auto* entry = entryFor (store, "midnight");
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->builtIn);
    EXPECT_TRUE (entry->user);
    // Still eight: the user copy takes the place of the built-in theme with the same id and adds
    // no second entry.
    EXPECT_EQ (store.entries().size(), 8u);
    EXPECT_EQ (store.themeFor ("midnight")->name, "Midnight");
    EXPECT_EQ (store.themeFor ("midnight")->palette[0].base, oceanBlue);
    // The legacy colours looked up by id have to come from the edited palette, not from the
    // built-in one.
    EXPECT_EQ (legacyColoursFor ("midnight"), deriveLegacyColours (*store.themeFor ("midnight")));
}

TEST_F (UserThemeStoreTest, RemovingTheLastUserThemeDeletesTheFile)
{
    UserThemeStore store;
    ASSERT_TRUE (store.saveTheme (makeTheme ("one", "One", oceanBlue), error));
    ASSERT_TRUE (store.saveTheme (makeTheme ("two", "Two", oceanBlue), error));
    ASSERT_TRUE (store.removeTheme ("one", error)) << error;
    ASSERT_TRUE (readThemesFile (themesJson()).ok);
    EXPECT_EQ (readThemesFile (themesJson()).descriptors.size(), 1u);
    EXPECT_FALSE (store.hasTheme ("one"));

    ASSERT_TRUE (store.removeTheme ("two", error)) << error;
    // Removing the last theme deletes the file, unlike restoring an empty snapshot, which leaves
    // it with zero bytes.
    EXPECT_FALSE (themesJson().exists());
    EXPECT_EQ (store.entries().size(), 8u);
    EXPECT_EQ (themeCatalog().size(), 8u);
}

TEST_F (UserThemeStoreTest, RemovingABuiltInOnlyThemeWritesNothing)
{
    UserThemeStore store;
    // A built-in id and an id that exists nowhere get the same refusal.
    for (const char* id : { "natural", "nothing_at_all" })
    {
        EXPECT_FALSE (store.removeTheme (id, error));
        EXPECT_EQ (error, "Theme '" + std::string (id) + "' is bundled-only; nothing to remove.");
    }
    EXPECT_FALSE (folder().exists());
}

// The store loaded a good file and still lists "one", so the refusal shows that removeTheme reads
// the file again before it changes anything.
TEST_F (UserThemeStoreTest, RemovingFromAFileDamagedSinceTheLoadRefuses)
{
    UserThemeStore store;
    ASSERT_TRUE (store.saveTheme (makeTheme ("one", "One", oceanBlue), error));
    ASSERT_TRUE (themesJson().replaceWithText ("{ damaged"));
    EXPECT_FALSE (store.removeTheme ("one", error));
    EXPECT_EQ (error, "The user themes file " + themesJson().getFullPathName().toStdString()
                          + " could not be read; it is kept as it is.");
    EXPECT_EQ (themesJson().loadFileAsString(), "{ damaged");
}

TEST_F (UserThemeStoreTest, RestoringAMissingSnapshotChangesNothing)
{
    UserThemeStore store;
    EXPECT_FALSE (store.restoreSnapshot (false, error));
    EXPECT_EQ (error, "No backup available.");
    EXPECT_FALSE (store.restoreSnapshot (true, error));
    EXPECT_EQ (error, "No original snapshot available.");
    EXPECT_FALSE (folder().exists());

    // Clears the path while the store is alive: it looks the path up at each of these calls and
    // keeps no copy from its construction.
    setUserThemesFile ({});
    EXPECT_EQ (store.backupFile(), juce::File());
    EXPECT_FALSE (store.saveTheme (makeTheme ("one", "One", oceanBlue), error));
    EXPECT_EQ (error, "No user themes file is configured.");
}

TEST_F (UserThemeStoreTest, AFailedSnapshotLeavesTheOldBackupAndTheThemesFile)
{
    UserThemeStore store;
    ASSERT_TRUE (store.saveTheme (makeTheme ("one", "One", oceanBlue), error));
    const auto themesBefore = bytesOf (themesJson());

    // Something the copy cannot replace sits where the backup goes.
    ASSERT_TRUE (backup().deleteFile());
    // A directory with a file in it cannot be replaced by a plain file copy, so the step fails
    // without any use of file permissions.
    ASSERT_TRUE (backup().createDirectory());
    ASSERT_TRUE (backup().getChildFile ("old-backup.json").replaceWithText ("kept"));
    EXPECT_FALSE (store.saveTheme (makeTheme ("two", "Two", oceanBlue), error));
    EXPECT_EQ (error, "Could not update themes-backup.json.");
    EXPECT_EQ (backup().getChildFile ("old-backup.json").loadFileAsString(), "kept");
    // The snapshot comes before the write, so when it fails the themes file keeps its bytes and
    // "two" is not taken into the store either.
    EXPECT_EQ (bytesOf (themesJson()), themesBefore);
    EXPECT_FALSE (store.hasUserTheme ("two"));

    // Restoring over a themes file that cannot be replaced leaves it too.
    ASSERT_TRUE (backup().deleteRecursively());
    ASSERT_TRUE (backup().replaceWithText ("{}"));
    ASSERT_TRUE (themesJson().deleteFile());
    ASSERT_TRUE (themesJson().createDirectory());
    ASSERT_TRUE (themesJson().getChildFile ("inside").replaceWithText ("x"));
    EXPECT_FALSE (store.restoreSnapshot (false, error));
    EXPECT_EQ (error, "Could not restore themes-backup.json.");
    EXPECT_TRUE (themesJson().getChildFile ("inside").existsAsFile());
    EXPECT_EQ (folderNames(), juce::StringArray ({ "themes-backup.json", "themes-original.json", "themes.json" }))
        << "no temporary copy is left behind";
}

TEST (UserThemeStoreIds, ValidIds)
{
    const std::string forty (40, 'a');
    struct Case
    {
        std::string id;
        bool valid;
    };
    // An id has 1 to 40 characters: a lower-case ASCII letter first, then lower-case letters,
    // digits, '-' or '_'. Forty letters pass and forty-one fail; the accented letter fails because
    // its two UTF-8 bytes are outside ASCII.
    for (const auto& c : { Case { "a", true }, Case { "", false }, Case { "1abc", false }, Case { "my-theme_2", true },
                           Case { "My", false }, Case { forty, true }, Case { forty + "a", false },
                           Case { "caf\xc3\xa9", false }, Case { "-a", false } })
        EXPECT_EQ (UserThemeStore::isValidThemeId (c.id), c.valid) << c.id;
}

TEST (UserThemeStoreIds, SuggestedIds)
{
    struct Case
    {
        std::string name, id;
    };
    const std::string longName = "Abcdefghij Klmnopqrst Uvwxyzabcd Efghij Klmno"; // '_' lands on byte 40
    // Letters are lowered and each run of other characters becomes one '_', with none at either
    // end. In longName the fourth '_' is byte 40, so the cut at 40 leaves it last and it is
    // dropped, giving 39 characters. In the accented name the two bytes of the letter and the
    // space after it form one run.
    for (const auto& c : { Case { "Ocean Breeze", "ocean_breeze" }, Case { "  --Hello, World!! ", "hello_world" },
                           Case { "80s Neon", "80s_neon" }, Case { "!!!", "" },
                           Case { std::string (45, 'Q'), std::string (40, 'q') },
                           Case { "Caf\xc3\xa9 Noir", "caf_noir" },
                           Case { longName, "abcdefghij_klmnopqrst_uvwxyzabcd_efghij" } })
        EXPECT_EQ (UserThemeStore::suggestThemeId (c.name), c.id) << c.name;
    // A suggestion can start with a digit or be empty, so it has to pass isValidThemeId before it
    // is used as an id.
    EXPECT_FALSE (UserThemeStore::isValidThemeId (UserThemeStore::suggestThemeId ("80s Neon")));
}

TEST_F (UserThemeStoreTest, DuplicateCopiesUnderANewIdWithoutWarnings)
{
    UserThemeStore store;
    EXPECT_FALSE (store.duplicateTheme ("nothing", "x", "X").has_value());
    const auto dup = store.duplicateTheme ("ocean", "my_ocean", "My Ocean");
    ASSERT_TRUE (dup.has_value());
    EXPECT_EQ (dup->id, "my_ocean");
    EXPECT_EQ (dup->name, "My Ocean");
    EXPECT_EQ (dup->palette, store.themeFor ("ocean")->palette);
    EXPECT_TRUE (dup->warnings.isEmpty());
}
