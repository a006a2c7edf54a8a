/*
 * Checks the sample pack's whole route: choosing its address and folder, streaming the archive to
 * disk, judging and unpacking the entries, putting files in place and clearing up after an
 * interrupted run. The fixture points HOME and TMPDIR into a scratch folder, and its download
 * service feeds archives built in memory through streamPackToFile, so installs need no network. A
 * test typically changes one service, setting or archive, then looks at the returned status, the
 * recorded notices and the files on disk. Later tests kill installing child processes and check
 * that clean-up and the completion offer deal with what is left.
 */
#include "LibraryTestSupport.h"
#include "StarterPackSupport.h"

#include "documents/FileLock.h"
#include "documents/FolderPaths.h"
#include "library/StarterPack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <span>
#include <thread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zem::tovens;
using zem::test::buildZip;
using zem::test::patchUint32;
using zem::test::FakeHttpSource;
using zem::test::writeBytes;
using zem::test::zipText;
using zem::test::zipWav;
using zem::test::zipZeros;

namespace
{

/** A home and a temporary folder of our own, so nothing touches the real ones. */
class StarterPack : public ::testing::Test
{
protected:
    // The folders are created before the variables name them. Clearing TOVENS_PACK_DIR and
    // XDG_MUSIC_DIR keeps the settings of the machine running the tests from moving the music or
    // pack folder away from home/Music.
    StarterPack()
    {
        home.createDirectory();
        temp.createDirectory();
        env.set ("HOME", home.getFullPathName());
        env.set ("TMPDIR", temp.getFullPathName());
        env.clear ("TOVENS_PACK_DIR");
        env.clear ("XDG_MUSIC_DIR");
        // A usable address makes installSamplePack take the download route; tests of the embedded
        // archive clear this variable again.
        env.set ("TOVENS_SAMPLE_PACK_URL", "https://packs.test/packs/ZEM-Sprigpack-1.zip");

        services.temporaryFolder = temp;
        // Notices are collected instead of shown, so a test can check how many there were as well
        // as their text and icon.
        services.showNotice = [this] (const PackNotice& n) { notices.push_back (n); };
        useArchive (goodPack());
    }

    /** The download answers with these bytes (status 200). */
    void useArchive (const juce::MemoryBlock& bytes)
    {
        // bytes is captured by value because the function stays in services long after the
        // caller's block is gone. Only the source is fake: writing the archive and removing it
        // after a failure are done by the real streamPackToFile.
        services.download = [this, bytes] (const juce::String& url, const juce::File& archive)
        {
            ++downloads;
            requestedUrl = url;
            FakeHttpSource source (200, bytes);
            return streamPackToFile (source, juce::URL (url), archive);
        };
    }

    /** A pack as shipped from a Mac: a top folder holding one folder with the sounds, plus junk. */
    static juce::MemoryBlock goodPack()
    {
        // Of the five entries only three belong to the pack. Both outer folders are dropped on
        // installing, so "ZEM Sprigpack 1/Sounds/Drums/Snare.wav" ends up as "Drums/Snare.wav",
        // and the two "._" files must not arrive at all.
        return buildZip ({ zipWav ("ZEM Sprigpack 1/Sounds/Kick.wav"),
                           zipWav ("ZEM Sprigpack 1/Sounds/Drums/Snare.wav"),
                           zipText ("ZEM Sprigpack 1/Sounds/Default.zkit", "{}"),
                           zipText ("ZEM Sprigpack 1/Sounds/._Kick.wav", "fork"),
                           zipText ("__MACOSX/ZEM Sprigpack 1/Sounds/._Kick.wav", "fork") });
    }

    juce::File music() const { return home.getChildFile ("Music"); }
    juce::File sprigpack() const { return music().getChildFile ("ZEM").getChildFile ("Sprigpack 1"); }

    // Gives the files, not the folders, as sorted paths below the folder. The sort is
    // case-sensitive, so expected lists must be written in that order. A file whose relative path
    // cannot be formed shows up as "?" and makes the comparison fail instead of vanishing from it.
    juce::StringArray relativeFilesIn (const juce::File& folder) const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            names.add (pathBelow (f, folder).value_or ("?"));
        names.sort (false);
        return names;
    }

    /** No private folder of an installation is left, beside the pack or in the temporary folder. */
    bool leftoversRemoved() const
    {
        // Only direct children are looked at, since private folders are made right inside these
        // two places. The second check covers the fixed archive and extract names, in case they
        // were put straight into the temporary folder.
        for (const auto& folder : { temp, sprigpack().getParentDirectory() })
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                if (fileNameOf (f).contains (packWorkFolderPrefix))
                    return false;
        return ! temp.getChildFile (packArchiveFileName).exists() && ! temp.getChildFile (packExtractFolderName).exists();
    }

    // Must stay above home and temp, whose initialisers use it. Members are destroyed in reverse
    // order, so env puts the real variables back before this folder is deleted.
    zem::test::TempFolder root;
    juce::File home = root.folder.getChildFile ("home");
    juce::File temp = root.folder.getChildFile ("tmp");
    zem::test::ScopedEnvironment env;
    PackInstallServices services;
    std::vector<PackNotice> notices;
    int downloads = 0;
    juce::String requestedUrl;
};

//==============================================================================
TEST_F (StarterPack, DefaultWorkspaceFollowsTheSettingThenTheFirstExistingMusicFolder)
{
    const auto m = music();
    const auto zem = m.getChildFile ("ZEM");
    EXPECT_EQ (defaultPackFolder(), zem.getChildFile ("Sprigpack 1")) << "nothing exists yet";

    // The candidates are created from the weakest to the strongest, so each new folder has to take
    // over from the one before: "ZEM Drum Packs", then "ZEM/ZEM Sample Pack 1", then
    // "ZEM/Sprigpack 1".
    m.getChildFile ("ZEM Drum Packs").createDirectory();
    EXPECT_EQ (defaultPackFolder(), m.getChildFile ("ZEM Drum Packs"));
    zem.getChildFile ("ZEM Sample Pack 1").createDirectory();
    EXPECT_EQ (defaultPackFolder(), zem.getChildFile ("ZEM Sample Pack 1"));
    zem.getChildFile ("Sprigpack 1").createDirectory();
    EXPECT_EQ (defaultPackFolder(), zem.getChildFile ("Sprigpack 1"));

    // A file of the folder's name is not a folder.
    zem.getChildFile ("Sprigpack 1").deleteRecursively();
    zem.getChildFile ("Sprigpack 1").create();
    EXPECT_EQ (defaultPackFolder(), zem.getChildFile ("ZEM Sample Pack 1"));

    // A folder that was set but does not exist is returned as it is; falling back would quietly
    // ignore the user's choice.
    const auto missing = root.folder.getChildFile ("nowhere/packs");
    env.set ("TOVENS_PACK_DIR", missing.getFullPathName());
    EXPECT_EQ (defaultPackFolder(), missing) << "the setting counts whether or not it exists";
    env.set ("TOVENS_PACK_DIR", "   ");
    EXPECT_EQ (defaultPackFolder(), zem.getChildFile ("ZEM Sample Pack 1")) << "a blank setting is no setting";

    EXPECT_EQ (starterPackParentFolder(), zem);
}

TEST (StarterPackUrl, SettingOverridesAndOnlyWebAddressesAreUsable)
{
    // url is the expected address even when usable is false, because a refused address is still
    // reported as it was given.
    struct Case
    {
        const char* setting;
        const char* builtIn;
        const char* url;
        bool usable;
    };
    // Only a blank setting falls back to the built-in address. A setting that is present but
    // unusable, such as the ftp one, does not: its own text is returned and marked unusable.
    // Blanks around an address are trimmed and the scheme may be in capitals, but blanks or line
    // breaks inside it make it unusable.
    const Case cases[] = {
        { "", "https://dl.test/packs/ZEM-Sprigpack-1.zip", "https://dl.test/packs/ZEM-Sprigpack-1.zip", true },
        { "  \t", "https://dl.test/p.zip", "https://dl.test/p.zip", true },
        { "http://mirror.test:8080/p.zip?x=1", "https://dl.test/p.zip", "http://mirror.test:8080/p.zip?x=1", true },
        { " HTTPS://mirror.test/p.zip ", "", "HTTPS://mirror.test/p.zip", true },
        { "", "", "", false },
        { "file:///etc/passwd", "https://dl.test/p.zip", "file:///etc/passwd", false },
        { "ftp://mirror.test/p.zip", "https://dl.test/p.zip", "ftp://mirror.test/p.zip", false },
        { "/home/me/p.zip", "https://dl.test/p.zip", "/home/me/p.zip", false },
        { "https://", "https://dl.test/p.zip", "https://", false },
        { "https://mirror.test/p.zip; rm -rf ~", "https://dl.test/p.zip", "https://mirror.test/p.zip; rm -rf ~", false },
        { "https://mirror.test/p.zip\r\nX-Evil: 1", "https://dl.test/p.zip", "https://mirror.test/p.zip\r\nX-Evil: 1", false },
    };
    for (const auto& c : cases)
    {
        const auto result = samplePackUrlFrom (c.setting, c.builtIn);
        EXPECT_EQ (result.url, juce::String (c.url)) << c.setting;
        EXPECT_EQ (result.isUsable(), c.usable) << c.setting;
    }
    // A plain build has no address: its pack comes from the program itself.
    EXPECT_EQ (builtInSamplePackUrl(), juce::String());
    // Without a second argument the built-in address is used, which is empty in this build.
    EXPECT_EQ (samplePackUrlFrom ("").url, juce::String());
}

//==============================================================================
TEST_F (StarterPack, DownloadWritesTheWholeBodyAndReportsProgress)
{
    const auto body = goodPack();
    FakeHttpSource source (200, body);
    const auto target = temp.getChildFile (packArchiveFileName);
    // An older file is already at the target. The comparison with body below then also shows that
    // it was replaced, not appended to or left with a tail.
    writeBytes (target, zipText ("x", "stale bytes from an earlier try").data);

    std::vector<double> progress;
    PackDownloadHooks hooks;
    hooks.onProgress = [&progress] (double p) { progress.push_back (p); };
    const auto result = streamPackToFile (source, juce::URL ("https://packs.test/p.zip"), target, hooks);

    EXPECT_TRUE (result.succeeded) << result.error;
    EXPECT_EQ (result.httpStatus, 200);
    juce::MemoryBlock onDisk;
    target.loadFileAsData (onDisk);
    EXPECT_EQ (onDisk, body);
    ASSERT_FALSE (progress.empty());
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);
    // Progress may repeat a value but must not go backwards, and the last report is exactly 1.
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
}

TEST_F (StarterPack, DownloadFailuresLeaveNoArchive)
{
    const auto target = temp.getChildFile (packArchiveFileName);
    const auto url = juce::URL ("https://packs.test/p.zip");
    const auto bigBody = zipZeros ("x", 100000).data;

    // answers = false stands for a server that cannot be reached; expectedStatus is then 0 because
    // no status was ever received. breakAfter is the number of bytes delivered before the stream
    // ends.
    struct Case
    {
        const char* what;
        int status;
        bool answers;
        std::optional<juce::int64> breakAfter;
        int expectedStatus;
    };
    const Case cases[] = {
        { "not found, with a page of bytes", 404, true, {}, 404 },
        { "server error", 500, true, {}, 500 },
        { "a 2xx that is not the file", 206, true, {}, 206 },
        { "no answer at all", 0, false, {}, 0 },
        { "connection drops midway", 200, true, 40000, 200 },
    };
    for (const auto& c : cases)
    {
        // A file is put at the target before each case, so its absence afterwards proves that it
        // was removed and not merely never written.
        writeBytes (target, bigBody);
        FakeHttpSource source (c.status, bigBody, c.answers);
        source.breakAfter = c.breakAfter;
        // Two cases deserve attention. Status 206 brings the whole body and still fails, as only
        // 200 counts. The dropped connection keeps its status 200, but 40000 of the announced
        // 100000 bytes arrive, so the length has to be compared as well.
        const auto result = streamPackToFile (source, url, target);
        EXPECT_FALSE (result.succeeded) << c.what;
        EXPECT_EQ (result.httpStatus, c.expectedStatus) << c.what;
        EXPECT_FALSE (target.exists()) << c.what;
    }

    // A stop request between pieces ends the transfer as a cancel.
    FakeHttpSource source (200, bigBody);
    int pieces = 0;
    PackDownloadHooks hooks;
    // Answers yes the second time it is asked, so the transfer is already under way when it is
    // stopped. The result must say cancelled, which lets callers tell a user's stop from an error.
    hooks.shouldStop = [&pieces] { return ++pieces == 2; };
    const auto stopped = streamPackToFile (source, url, target, hooks);
    EXPECT_FALSE (stopped.succeeded);
    EXPECT_TRUE (stopped.cancelled);
    EXPECT_FALSE (target.exists());

    // An unwritable target (its folder is a file).
    const auto blocker = temp.getChildFile ("blocker");
    // An ordinary file stands where the target's parent folder would have to be, so the output
    // cannot be opened; this fails for every user, unlike a test based on permissions.
    blocker.create();
    FakeHttpSource fine (200, bigBody);
    EXPECT_FALSE (streamPackToFile (fine, url, blocker.getChildFile ("p.zip")).succeeded);
}

TEST (StarterPackHttp, TheRealSourceNeverReadsLocalFiles)
{
    zem::test::TempFolder tmp;
    const auto secret = tmp.folder.getChildFile ("secret.txt");
    secret.replaceWithText ("private");
    JuceHttpSource http;
    int status = 0;
    EXPECT_EQ (http.open (juce::URL (secret), status), nullptr);
    EXPECT_EQ (status, 0);
}

//==============================================================================
TEST (StarterPackArchive, EntryNamesThatLeaveTheFolderAreUnsafe)
{
    // The flag is the expected answer. Backslashes count as separators and a drive letter as an
    // absolute path, whatever the platform, so an archive is judged alike everywhere. Dots are
    // refused only when they make up a whole part of the path: "Pack/Kick..wav" is fine,
    // "Pack/..." is not.
    const std::pair<const char*, bool> cases[] = {
        { "Kick.wav", true },
        { "Pack/Drums/Kick.wav", true },
        { "Pack/", true },
        { "Pack/Kick..wav", true },
        { "..", false },
        { "../evil.wav", false },
        { "Pack/../../evil.wav", false },
        { "Pack\\..\\..\\evil.wav", false },
        { "/etc/evil", false },
        { "\\\\server\\share\\evil", false },
        { "C:/Windows/evil.dll", false },
        { "C:evil", false },
        { "Pack//Kick.wav", false },
        { "./Kick.wav", false },
        { "", false },
        { "~", false },
        { "~/Kick.wav", false },
        { "~root/.ssh/authorized_keys", false },
        { "~Kick.wav", false },
        { "~\\Kick.wav", false },
        { "Pack/~Kick.wav", true },     // only the start of a name is read as a home folder
        { "Pack/...", false },          // a name of dots alone never shows in a folder's listing
        { "............", false },
        { "Pack/\t", true },
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ (isSafeEntryName (name), safe) << name;

    // Deep paths would exhaust the stack of the child-of test.
    juce::String deep;
    // Grows by two characters per level until the limit is reached, so adding "Kick.wav" is
    // certain to exceed it. The first 1000 characters are 500 complete levels ending in a slash,
    // and the 1008-character name made from them must still be accepted.
    while (deep.length() < maxEntryNameBytes)
        deep << "a/";
    EXPECT_FALSE (isSafeEntryName (deep + "Kick.wav"));
    EXPECT_TRUE (isSafeEntryName (deep.substring (0, 1000) + "Kick.wav"));
}

TEST_F (StarterPack, UnsafeEntriesFailTheUnpackAndNothingLandsOutside)
{
    // The folder lies one level further down than usual so that an escape has somewhere observable
    // to land: from temp/x/extract, "../outside.wav" would become temp/x/outside.wav, which is
    // still inside the scratch folder.
    const auto folder = temp.getChildFile ("x/extract");
    const auto archive = temp.getChildFile ("a.zip");
    const std::pair<const char*, juce::String> cases[] = {
        { "zip slip", "../outside.wav" },
        { "deep zip slip", "Pack/../../outside.wav" },
        { "backslash zip slip", "Pack\\..\\..\\outside.wav" },
        { "absolute", temp.getChildFile ("x/outside.wav").getFullPathName() },
        { "home folder", "~/outside.wav" },
        // JUCE reads "~" and 200 letters as the home folder of a user that does
        // not exist, and its child-of test then recursed until the stack ran out.
        { "unknown user's home", "~" + juce::String::repeatedString ("a", 200) },
    };
    for (const auto& [what, evil] : cases)
    {
        folder.deleteRecursively();
        // A harmless entry comes first, so the archive as a whole is readable and the failure can
        // only be due to the second name.
        writeBytes (archive, buildZip ({ zipWav ("Pack/Kick.wav"), zipWav (evil) }));
        const auto result = unzipPack (archive, folder);
        // opened tells a refused entry from a file that is no archive at all; installSamplePack
        // reports the two with different statuses.
        EXPECT_TRUE (result.opened) << what;
        EXPECT_TRUE (result.result.failed()) << what;
        EXPECT_THAT (result.result.getErrorMessage().toStdString(), ::testing::HasSubstr ("outside the pack folder")) << what;
        EXPECT_FALSE (temp.getChildFile ("x/outside.wav").exists()) << what;
        EXPECT_FALSE (temp.getChildFile ("outside.wav").exists()) << what;
    }
}

TEST_F (StarterPack, TheArchivesListOfFilesFindsEveryFileOfAnUnpackWhateverItsName)
{
    const auto folder = temp.getChildFile ("extract");
    const auto archive = temp.getChildFile ("a.zip");
    // Each a file beside the pack's folder: names of blanks, and the name of
    // the resource-fork folder (which is removed only as a folder).
    for (const char* odd : { "\t", "\f", " ", "__MACOSX" })
    {
        folder.deleteRecursively();
        writeBytes (archive, buildZip ({ zipWav ("Pack/Sounds/Kick.wav"), zipText (odd, "x") }));
        // Checks that the unpacker and packFilesOf treat odd names alike. If the list named a file
        // that the unpacker drops or renames, a complete installation would be reported as having
        // a missing file.
        ASSERT_TRUE (unzipPack (archive, folder).result.wasOk());
        juce::ZipFile zip (archive);
        const auto root = findPackRoot (folder);
        // The extra file lies beside "Pack", so the top level is no longer a single folder and the
        // root must stay where it is instead of moving down into "Pack/Sounds".
        EXPECT_EQ (root, folder) << odd;
        // An empty string means that no listed file is missing.
        EXPECT_EQ (firstMissingPackFile (root, packFilesOf (zip)), juce::String()) << odd;
    }
}

TEST_F (StarterPack, LinkEntriesAreNeverCreated)
{
    // JUCE's writer stores a link as a link entry when handed one.
    const auto secret = root.folder.getChildFile ("secret.txt");
    secret.replaceWithText ("private");
    const auto link = root.folder.getChildFile ("link.wav");
    ASSERT_TRUE (secret.createSymbolicLink (link, true));

    juce::ZipFile::Builder builder;
    // Compression 0 stores the entry as it is. The link is added before the ordinary sound, so the
    // unpacker has to skip it and carry on.
    builder.addFile (link, 0, "Pack/link.wav");
    const auto wav = zipWav ("Pack/Kick.wav");
    builder.addEntry (new juce::MemoryInputStream (wav.data, true), 9, wav.name, juce::Time::getCurrentTime());
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (builder.writeToStream (bytes, nullptr));
    const auto archive = writeBytes (temp.getChildFile ("a.zip"), bytes.getMemoryBlock());
    {
        // Makes sure the archive really contains a link; otherwise the expectations below could
        // pass without testing anything. The inner scope closes the file before it is unpacked.
        juce::ZipFile zip (archive);
        ASSERT_EQ (zip.getNumEntries(), 2);
        ASSERT_TRUE (zip.getEntry (0)->isSymbolicLink);
    }

    const auto folder = temp.getChildFile ("extract");
    const auto result = unzipPack (archive, folder);
    EXPECT_TRUE (result.result.wasOk()) << result.result.getErrorMessage();
    EXPECT_EQ (result.linksSkipped, 1);
    EXPECT_EQ (result.filesWritten, 1);
    EXPECT_FALSE (folder.getChildFile ("Pack/link.wav").exists());
    // exists() follows a link and would also be false for one whose target is missing, so the link
    // itself is asked about separately.
    EXPECT_FALSE (folder.getChildFile ("Pack/link.wav").isSymbolicLink());
    EXPECT_TRUE (folder.getChildFile ("Pack/Kick.wav").existsAsFile());
}

TEST_F (StarterPack, OversizedOrOvercrowdedArchivesFailBeforeFillingTheDisk)
{
    const auto folder = temp.getChildFile ("extract");
    const auto archive = temp.getChildFile ("a.zip");
    // Small limits keep the test quick: 1 MiB in total and 8 entries, against a bomb of 3 MiB and
    // an archive of 9 entries.
    PackArchiveLimits limits;
    limits.maxTotalBytes = 1024 * 1024;
    limits.maxEntries = 8;

    // Announced size too large: refused before anything is written.
    auto bomb = buildZip ({ zipWav ("Pack/Kick.wav"), zipZeros ("Pack/bomb.wav", 3 * 1024 * 1024) });
    EXPECT_LT (bomb.getSize(), 64u * 1024u) << "compresses like a bomb";
    writeBytes (archive, bomb);
    auto result = unzipPack (archive, folder, limits);
    EXPECT_TRUE (result.result.failed());
    EXPECT_THAT (result.result.getErrorMessage().toStdString(), ::testing::HasSubstr ("more than the 1.0 MB"));
    // Not even the small Kick.wav in front of the bomb is written, so the announced sizes are
    // added up before the first entry is unpacked.
    EXPECT_EQ (result.filesWritten, 0);

    // A header that lies about the size: inflation stops one byte past the claim.
    const auto offsets = zem::test::centralHeaderOffsets (bomb);
    ASSERT_EQ (offsets.size(), 2u);
    // 24 bytes into a central header is the uncompressed size. With 100 written there, the total
    // passes the limit of 1 MiB, and only counting the bytes during inflation can stop the 3 MiB
    // behind it. The second offset belongs to bomb.wav, because headers are in entry order.
    patchUint32 (bomb, offsets[1] + 24, 100);
    folder.deleteRecursively();
    writeBytes (archive, bomb);
    result = unzipPack (archive, folder, limits);
    EXPECT_TRUE (result.result.failed());
    EXPECT_THAT (result.result.getErrorMessage().toStdString(), ::testing::HasSubstr ("damaged"));
    // At most the 100 claimed bytes plus the one that exposes the lie may have reached the disk.
    EXPECT_LE (folder.getChildFile ("Pack/bomb.wav").getSize(), 101);

    // Too many entries.
    std::vector<zem::test::ZipItem> many;
    for (int i = 0; i < 9; ++i)
        many.push_back (zipText ("Pack/" + juce::String (i) + ".txt", "x"));
    folder.deleteRecursively();
    writeBytes (archive, buildZip (many));
    result = unzipPack (archive, folder, limits);
    EXPECT_TRUE (result.result.failed());
    EXPECT_THAT (result.result.getErrorMessage().toStdString(), ::testing::HasSubstr ("9 entries"));
}

TEST_F (StarterPack, TruncatedOrDamagedArchivesGiveAnError)
{
    const auto folder = temp.getChildFile ("extract");
    const auto archive = temp.getChildFile ("a.zip");
    const auto pack = buildZip ({ zipWav ("Pack/Kick.wav"), zipZeros ("Pack/Long.wav", 50000) });

    // Cut off: the directory at the end is gone, so nothing can be read.
    writeBytes (archive, juce::MemoryBlock (pack.getData(), pack.getSize() / 2));
    auto result = unzipPack (archive, folder);
    EXPECT_FALSE (result.opened);
    EXPECT_TRUE (result.result.failed());

    // Directory intact but an entry's data short of what it announces.
    auto damaged = pack;
    const auto offsets = zem::test::centralHeaderOffsets (damaged);
    ASSERT_EQ (offsets.size(), 2u);
    // 20 bytes into the header is the compressed size. The directory stays readable, so the
    // archive opens, but 10 bytes of input cannot inflate to the 50000 announced, and the error
    // has to name the entry.
    patchUint32 (damaged, offsets[1] + 20, 10); // compressed size
    folder.deleteRecursively();
    writeBytes (archive, damaged);
    result = unzipPack (archive, folder);
    EXPECT_TRUE (result.opened);
    EXPECT_TRUE (result.result.failed());
    EXPECT_THAT (result.result.getErrorMessage().toStdString(), ::testing::HasSubstr ("\"Pack/Long.wav\" is damaged"));

    // Not an archive at all.
    writeBytes (archive, zipText ("x", "<html>Service unavailable</html>").data);
    // A server may answer 200 with an error page; it has to be recognised by its content.
    EXPECT_FALSE (unzipPack (archive, folder).opened);
}

//==============================================================================
TEST_F (StarterPack, InstallPlacesTheSoundsOfTheRealTopFolderInSprigpack)
{
    // Runs the normal route from start to end: the address from the environment, the download, the
    // unpacking, the search for the real top folder and the move to Music/ZEM/Sprigpack 1.
    const auto result = installSamplePack (starterPackParentFolder(), services);

    ASSERT_TRUE (result.succeeded()) << result.notice.text;
    EXPECT_TRUE (notices.empty());
    EXPECT_EQ (requestedUrl, "https://packs.test/packs/ZEM-Sprigpack-1.zip");
    EXPECT_EQ (result.workspace, sprigpack());
    EXPECT_EQ (relativeFilesIn (sprigpack()), juce::StringArray ({ "Default.zkit", "Drums/Snare.wav", "Kick.wav" }));
    // Three files were moved; the two resource-fork entries are not part of the count.
    EXPECT_EQ (result.placed.moved, 3);
    EXPECT_TRUE (leftoversRemoved());
}

TEST_F (StarterPack, SoundsOfAnyListedFormatAndLetterCaseMakeAPack)
{
    // The decision rests on the name's extension, in any letter case. "a.wav.txt" fails because
    // only the last extension counts, and "wav" because it has none.
    for (const auto& [name, sound] : std::initializer_list<std::pair<const char*, bool>> {
             { "a.wav", true }, { "A.WAV", true }, { "a.aif", true }, { "a.Aiff", true }, { "a.flac", true },
             { "a.mp3", false }, { "a.ogg", true }, { "a.wav.txt", false }, { "wav", false } })
        EXPECT_EQ (isPackSound (juce::File ("/p").getChildFile (name)), sound) << name;

    // AIFF only: installed (and the workspace scan lists AIFF sounds too).
    useArchive (buildZip ({ zipZeros ("Pack/Kick.AIF", 200), zipZeros ("Pack/Snare.aiff", 200) }));
    const auto result = installSamplePack (starterPackParentFolder(), services);
    ASSERT_TRUE (result.succeeded()) << result.notice.text;
    EXPECT_EQ (relativeFilesIn (sprigpack()), juce::StringArray ({ "Kick.AIF", "Snare.aiff" }));
}

TEST_F (StarterPack, InstallingAgainKeepsWhatTheUserHas)
{
    // One file clashes with the pack, one lies in a folder that the pack also has, and one has
    // nothing to do with it, so all ways of merging are covered.
    sprigpack().createDirectory();
    sprigpack().getChildFile ("Kick.wav").replaceWithText ("my own kick");
    sprigpack().getChildFile ("Drums").createDirectory();
    sprigpack().getChildFile ("Drums/Mine.wav").replaceWithText ("mine");
    sprigpack().getChildFile ("Notes.txt").replaceWithText ("notes");

    const auto result = installSamplePack (starterPackParentFolder(), services);

    // The user's files stay as they are; the pack's other files join them,
    // in the user's folders too.
    ASSERT_TRUE (result.succeeded()) << result.notice.text;
    EXPECT_EQ (sprigpack().getChildFile ("Kick.wav").loadFileAsString(), "my own kick");
    EXPECT_EQ (relativeFilesIn (sprigpack()),
               juce::StringArray ({ "Default.zkit", "Drums/Mine.wav", "Drums/Snare.wav", "Kick.wav", "Notes.txt" }));
    // Of the pack's three files, Default.zkit and Drums/Snare.wav are moved in, while Kick.wav is
    // counted as kept because the user's file has that name.
    EXPECT_EQ (result.placed.moved, 2);
    EXPECT_EQ (result.placed.kept, 1);
    EXPECT_TRUE (leftoversRemoved());
}

TEST_F (StarterPack, FailedInstallsSayWhyAndLeaveTheWorkspaceAlone)
{
    using Status = PackInstallStatus;
    // Contains several entries but none that counts as a sound: a text, two formats that are not
    // listed, and WAV data hidden behind resource-fork names.
    const auto junkOnly = buildZip ({ zipText ("Pack/readme.txt", "hi"), zipZeros ("Pack/loop.mp3", 100),
                                      zipZeros ("Pack/loop.m4a", 100), zipWav ("__MACOSX/Pack/._Kick.wav"),
                                      zipWav ("Pack/._Snare.wav") });
    const auto slip = buildZip ({ zipWav ("Pack/Kick.wav"), zipWav ("Pack/../../../Kick.wav") });

    // arrange changes the fixture for one case; status and text are what the user must then get.
    // The loop resets the download and the notices but not the environment, so the "bad url" case
    // has to stay last.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        Status status;
        juce::String text;
    };
    const std::vector<Case> cases = {
        { "404", [this] { services.download = [] (auto&, auto& archive) {
              FakeHttpSource s (404, zipText ("x", "Not Found").data);
              return streamPackToFile (s, juce::URL ("https://packs.test/p.zip"), archive); }; },
          Status::downloadFailed, "The sample pack download failed. The server answered 404." },
        { "unreachable", [this] { services.download = [] (auto&, auto& archive) {
              FakeHttpSource s (0, {}, false);
              return streamPackToFile (s, juce::URL ("https://packs.test/p.zip"), archive); }; },
          Status::downloadFailed, "The sample pack download failed." },
        { "broken off", [this] { services.download = [] (auto&, auto& archive) {
              FakeHttpSource s (200, goodPack());
              s.breakAfter = 100;
              return streamPackToFile (s, juce::URL ("https://packs.test/p.zip"), archive); }; },
          Status::downloadFailed, "The sample pack download failed." },
        { "not a zip", [this] { useArchive (zipText ("x", "<html>hello</html>").data); },
          Status::notAPack, "The sample pack download was not a valid pack." },
        { "truncated", [this] { auto p = goodPack(); p.setSize (p.getSize() - 30); useArchive (p); },
          Status::notAPack, "The sample pack download was not a valid pack." },
        { "no sounds", [this, junkOnly] { useArchive (junkOnly); }, Status::noSounds, "The sample pack holds no sounds." },
        { "zip slip", [this, slip] { useArchive (slip); }, Status::unzipFailed,
          "Could not unzip the sample pack: the entry \"Pack/../../../Kick.wav\" lies outside the pack folder" },
        { "bad url", [this] { env.set ("TOVENS_SAMPLE_PACK_URL", "file:///etc/passwd"); }, Status::badUrl,
          "TOVENS_SAMPLE_PACK_URL must be an http:// or https:// address." },
    };

    // A pack folder with the user's own kick exists from the start. A failed install that created,
    // replaced or removed anything in it would show in the checks at the end of each round.
    sprigpack().createDirectory();
    sprigpack().getChildFile ("Kick.wav").replaceWithText ("my own kick");
    for (const auto& c : cases)
    {
        notices.clear();
        // Every case starts from a working download, so that arrange introduces the only fault.
        useArchive (goodPack());
        c.arrange();
        const auto result = installSamplePack (starterPackParentFolder(), services);
        EXPECT_EQ (result.status, c.status) << c.what;
        EXPECT_EQ (result.notice.text, c.text) << c.what;
        // Exactly one notice: a failure must be neither silent nor reported twice. It is the same
        // text that the result carries.
        ASSERT_EQ (notices.size(), 1u) << c.what;
        EXPECT_EQ (notices[0].text, c.text) << c.what;
        // A wrong setting is shown as information, all other failures as warnings.
        EXPECT_EQ (notices[0].icon, c.status == Status::badUrl ? juce::MessageBoxIconType::InfoIcon
                                                               : juce::MessageBoxIconType::WarningIcon) << c.what;
        EXPECT_EQ (result.workspace, juce::File()) << c.what;
        EXPECT_EQ (relativeFilesIn (sprigpack()), juce::StringArray ({ "Kick.wav" })) << c.what;
        EXPECT_EQ (sprigpack().getChildFile ("Kick.wav").loadFileAsString(), "my own kick") << c.what;
        // These are places further up that an entry climbing out with ".." could reach.
        EXPECT_FALSE (music().getChildFile ("Kick.wav").exists()) << c.what;
        EXPECT_FALSE (home.getChildFile ("Kick.wav").exists()) << c.what;
        EXPECT_TRUE (leftoversRemoved()) << c.what;
    }
}

TEST_F (StarterPack, NoConfiguredAddressIsAnInformationNotAnAttempt)
{
    const auto none = samplePackUrlFrom ("", "");
    EXPECT_TRUE (none.url.isEmpty());
    EXPECT_FALSE (none.isUsable());
}

TEST_F (StarterPack, ADestinationThatCannotBeAFolderIsReported)
{
    const auto parent = root.folder.getChildFile ("packs");
    parent.createDirectory();
    // A file already has the name of the pack's folder. It must not be replaced, so the install
    // stops with destinationFailed although download and archive are fine.
    parent.getChildFile ("Sprigpack 1").replaceWithText ("a file where the folder would go");

    const auto result = installSamplePack (parent, services);
    EXPECT_EQ (result.status, PackInstallStatus::destinationFailed);
    EXPECT_TRUE (result.notice.text.startsWith ("Could not create the folder "));
    EXPECT_EQ (parent.getChildFile ("Sprigpack 1").loadFileAsString(), "a file where the folder would go");
    EXPECT_TRUE (leftoversRemoved());
}

TEST_F (StarterPack, TheTemporaryFoldersFileSystemPlaysNoPart)
{
    // /dev/shm is a RAM disk on most Linux systems, unlike the home folder:
    // the pack is unpacked beside its destination, never there, so it is
    // put in place by renames, not copies.
    const auto shm = juce::File ("/dev/shm");
    if (! shm.isDirectory() || ! shm.hasWriteAccess())
        GTEST_SKIP() << "no /dev/shm";
    zem::test::ScopedEnvironment tmpEnv;
    // /dev/shm is shared by all processes, so a random name keeps test runs at the same time
    // apart.
    const auto ramTemp = shm.getChildFile ("zem_pack_test_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ramTemp.createDirectory();
    services.temporaryFolder = ramTemp;

    const auto result = installSamplePack (starterPackParentFolder(), services);
    // The folder is counted and then deleted before any assertion, since a failing ASSERT leaves
    // the test at once and would leave it behind on the RAM disk.
    const auto touched = ramTemp.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    ramTemp.deleteRecursively();

    ASSERT_TRUE (result.succeeded()) << result.notice.text;
    EXPECT_EQ (relativeFilesIn (sprigpack()), juce::StringArray ({ "Default.zkit", "Drums/Snare.wav", "Kick.wav" }));
    EXPECT_EQ (result.placed.failed, 0);
    EXPECT_EQ (touched, 0);
}

//==============================================================================
class FakePrompt final : public PackPrompt
{
public:
    // Keeps the callback instead of calling it, as a real window also returns before it is
    // answered. A test answers later by calling answer with a button's number.
    void showOffer (const juce::String& t, const juce::String& m, std::function<void (int)> onResult) override
    {
        ++shown;
        title = t;
        message = m;
        answer = std::move (onResult);
    }
    // Returns whatever the test put into chosen; left empty, it acts as a user who closes the
    // folder chooser without choosing.
    std::optional<juce::File> chooseFolder (const juce::String& t, const juce::File& start) override
    {
        chooserTitle = t;
        chooserStart = start;
        return chosen;
    }

    int shown = 0;
    juce::String title, message, chooserTitle;
    juce::File chooserStart;
    std::optional<juce::File> chosen;
    std::function<void (int)> answer;
};

TEST_F (StarterPack, OfferShowsOnlyOverAnEmptyWorkspaceWithItsExactText)
{
    FakePrompt prompt;
    const auto folder = juce::File ("/music/ZEM/Sprigpack 1");
    // The first argument says whether samples were found. If so, there is no offer, the prompt
    // stays untouched and false is returned.
    EXPECT_FALSE (offerSamplePack (true, folder, prompt, [] (int) {}));
    EXPECT_EQ (prompt.shown, 0);

    int answered = -1;
    EXPECT_TRUE (offerSamplePack (false, folder, prompt, [&answered] (int r) { answered = r; }));
    EXPECT_EQ (prompt.shown, 1);
    EXPECT_EQ (prompt.title, "ZEM Sprigpack 1");
    EXPECT_EQ (prompt.message, "No drum samples were found. Install ZEM Sprigpack 1 to:\n/music/ZEM/Sprigpack 1?");
    // The number given by the prompt must reach the caller unchanged; 2 replaces the initial -1,
    // which stands for no answer so far.
    prompt.answer (2);
    EXPECT_EQ (answered, 2);
}

TEST_F (StarterPack, OfferAnswersInstallUnderMusicOrAChosenFolder)
{
    const auto picked = root.folder.getChildFile ("elsewhere");
    // An empty installedInto means that the install function must not be called. asksForFolder is
    // checked separately because a cancelled chooser and "not now" both install nothing, but only
    // the first shows a chooser.
    struct Case
    {
        int answer;
        std::optional<juce::File> chosen;
        std::optional<juce::File> installedInto;
        bool asksForFolder;
    };
    // The third row is a chooser that was cancelled. The last gives an answer that no button has,
    // which must count as a refusal and not as consent.
    const Case cases[] = {
        { packOfferInstall, {}, starterPackParentFolder(), false },
        { packOfferChangeFolder, picked, picked, true },
        { packOfferChangeFolder, {}, {}, true },
        { packOfferNotNow, {}, {}, false },
        { 7, {}, {}, false },
    };
    for (const auto& c : cases)
    {
        FakePrompt prompt;
        prompt.chosen = c.chosen;
        std::optional<juce::File> installed;
        onPackPromptResult (c.answer, prompt, [&installed] (const juce::File& parent) { installed = parent; });
        EXPECT_EQ (installed, c.installedInto) << c.answer;
        // The fake prompt records a title only when the chooser is opened, so a non-empty title
        // shows that it was.
        EXPECT_EQ (prompt.chooserTitle.isNotEmpty(), c.asksForFolder) << c.answer;
        if (c.asksForFolder)
        {
            EXPECT_EQ (prompt.chooserTitle, "Choose where to install ZEM Sprigpack 1");
            EXPECT_EQ (prompt.chooserStart, starterPackParentFolder());
        }
    }
}

} // namespace

TEST_F (StarterPack, EachInstallationUnpacksInAPrivateFolderOfItsOwn)
{
    // Two calls with the same parent must give different folders, or two installations at once
    // would unpack into each other.
    const auto a = makePrivatePackFolder (temp);
    const auto b = makePrivatePackFolder (temp);
    ASSERT_TRUE (a.isDirectory());
    ASSERT_TRUE (b.isDirectory());
    EXPECT_NE (a, b);
    EXPECT_TRUE (isInsideFolder (a, temp));
    struct stat info {};
    ASSERT_EQ (::stat (a.getFullPathName().toRawUTF8(), &info), 0);
    // Read from the file system itself: only the owner may list, enter or write, so the mode must
    // be 0700 after masking off the file type bits.
    EXPECT_EQ (info.st_mode & 0777, 0700u) << "other users cannot look in or plant files";
    // A parent that does not exist is not created; an empty File reports the failure.
    EXPECT_EQ (makePrivatePackFolder (temp.getChildFile ("missing/deeper")), juce::File());

    // The built-in pack goes through the same steps, and its folder goes afterwards.
    env.clear ("TOVENS_SAMPLE_PACK_URL");
    const auto pack = goodPack();
    // Only a view of the bytes is stored, so pack has to live until the installation is over.
    services.embeddedArchive = { static_cast<const unsigned char*> (pack.getData()), pack.getSize() };
    // The two folders made above are removed first, so that the final count of zero entries in
    // temp speaks only about the installation.
    a.deleteRecursively();
    b.deleteRecursively();
    const auto result = installSamplePack (starterPackParentFolder(), services);
    EXPECT_TRUE (result.succeeded()) << result.notice.text;
    EXPECT_EQ (downloads, 0) << "nothing is downloaded";
    EXPECT_EQ (relativeFilesIn (sprigpack()), juce::StringArray ({ "Default.zkit", "Drums/Snare.wav", "Kick.wav" }));
    EXPECT_EQ (temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (StarterPack, AKilledInstallLeavesNoPackOrAllOfItAndAStartCompletesAnEarlierInterruptedOne)
{
    // The built-in pack, installed by a process that is killed (kill -9) at
    // points spread over the whole installation, again and again.
    env.clear ("TOVENS_SAMPLE_PACK_URL");
    services.embeddedArchive = builtInStarterPackArchive();
    // Only the expected count is wanted here; it comes from the archive's list, so the folder
    // passed in does not matter.
    const auto expected = checkStarterPack (root.folder, builtInStarterPackArchive()).expected;
    ASSERT_EQ (expected, 17);

    // An undisturbed installation is timed first. Its duration sets the schedule of the kills, so
    // they are spread sensibly on fast and slow machines alike.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (installSamplePack (starterPackParentFolder(), services).succeeded());
    const auto installMs = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_TRUE (checkStarterPack (sprigpack()).missing.isEmpty());

    // Half the kills spread over the whole installation, half over its last
    // fifth, where the pack is put in place.
    int none = 0, whole = 0;
    constexpr int kills = 40;
    // For an installation of 100 ms, kills 0 to 19 come at 0, 6, 12 up to 114 ms, the last ones
    // after the normal end. Kills 20 to 39 run from 80 to about 104 ms in steps of 1.25 ms.
    const auto killAtMs = [installMs] (int k)
    {
        return k < kills / 2 ? installMs * 1.2 * k / (kills / 2) : installMs * (0.8 + 0.25 * (k - kills / 2) / (kills / 2));
    };
    for (int k = 0; k < kills; ++k)
    {
        SCOPED_TRACE (k);
        sprigpack().deleteRecursively();
        // The child sends one byte through this pipe just before it installs. The delay then
        // counts from that moment and not from the fork, whose cost varies.
        int ready[2];
        ASSERT_EQ (::pipe (ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        // The child leaves through _exit, so no destructors run in it; the fixture's would delete
        // the scratch folder that the parent is still using.
        if (child == 0)
        {
            (void) ::write (ready[1], "g", 1);
            (void) installSamplePack (starterPackParentFolder(), services);
            ::_exit (0);
        }
        char go = 0;
        ASSERT_EQ (::read (ready[0], &go, 1), 1);
        ::close (ready[0]);
        ::close (ready[1]);
        std::this_thread::sleep_for (std::chrono::microseconds ((long long) (killAtMs (k) * 1000.0)));
        ::kill (child, SIGKILL);
        // Waits until the child is really gone, so that nothing changes during the checks and its
        // lock is released. A child that had already finished stays a zombie until this call, so
        // the signal cannot hit another process that reused its number.
        ASSERT_EQ (::waitpid (child, nullptr, 0), child);

        // No pack, or all of it: never a part.
        if (! sprigpack().exists())
            ++none;
        else if (checkStarterPack (sprigpack()).missing.isEmpty())
            ++whole;
        else
            ADD_FAILURE() << "a part of the pack: " << checkStarterPack (sprigpack()).missing.joinIntoString (", ");

        // The next start removes what the killed one left.
        removeStalePackLeftovers (sprigpack(), temp);
        // Checked after every round, so leftovers cannot pile up and be blamed on a later kill.
        EXPECT_TRUE (leftoversRemoved());
    }
    EXPECT_EQ (none + whole, kills);

    // And killed the moment the pack's folder appears: it appears whole.
    {
        sprigpack().deleteRecursively();
        // The watch is set up before the fork, so the folder's appearance cannot be missed. It
        // watches the parent folder, because the pack's folder does not exist yet.
        const int watch = ::inotify_init1 (IN_CLOEXEC);
        ASSERT_GE (watch, 0);
        // Both events are asked for: a rename into place is reported as moved, a folder made on
        // the spot as created. A folder built up file by file would thus be caught right after its
        // creation, while still incomplete.
        ASSERT_GE (::inotify_add_watch (watch, sprigpack().getParentDirectory().getFullPathName().toRawUTF8(),
                                        IN_CREATE | IN_MOVED_TO), 0);
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            (void) installSamplePack (starterPackParentFolder(), services);
            ::_exit (0);
        }
        bool appeared = false;
        alignas (inotify_event) char events[4096];
        while (! appeared)
        {
            // Waits five seconds at most for each batch of events. If the child never gets as far
            // as placing the folder, the loop ends and the assertion on appeared fails, instead of
            // the test hanging.
            pollfd wait { watch, POLLIN, 0 };
            if (::poll (&wait, 1, 5000) <= 0)
                break;
            const auto got = ::read (watch, events, sizeof (events));
            // One read can return several events of different lengths. Each is a fixed header
            // followed by len bytes of name, so the next one starts after both. Events without a
            // name have len 0, and their name must not be read.
            for (ssize_t at = 0; at < got;)
            {
                const auto* e = reinterpret_cast<const inotify_event*> (events + at);
                appeared = appeared || (e->len > 0 && juce::String (e->name) == starterPackFolderName);
                at += (ssize_t) (sizeof (inotify_event) + e->len);
            }
        }
        ::kill (child, SIGKILL);
        ASSERT_EQ (::waitpid (child, nullptr, 0), child);
        ::close (watch);
        // Checked only after the child has been reaped and the watch closed, so a failure leaves
        // no process or descriptor behind.
        ASSERT_TRUE (appeared);
        EXPECT_TRUE (checkStarterPack (sprigpack()).missing.isEmpty())
            << "the folder appeared without: " << checkStarterPack (sprigpack()).missing.joinIntoString (", ");
        removeStalePackLeftovers (sprigpack(), temp);
    }
    // Recorded in the test report, to show whether the kills fell both before and after the moment
    // the pack is put in place.
    RecordProperty ("killsLeavingNoPack", none);
    RecordProperty ("killsLeavingTheWholePack", whole);

    // What an earlier version left when it was killed while moving the pack
    // in: a pack folder with 2 of its files (one of them changed by the
    // user since), a copy cut off under its hidden name and its private
    // folder in the temporary folder.
    sprigpack().deleteRecursively();
    // A complete pack is installed elsewhere as a source, so the half-installed folder is made
    // from a real file of the pack.
    ASSERT_TRUE (installSamplePack (root.folder, services).succeeded());
    const auto full = root.folder.getChildFile (starterPackFolderName);
    ASSERT_TRUE (sprigpack().createDirectory());
    ASSERT_TRUE (full.getChildFile ("Brushes.wav").moveFileTo (sprigpack().getChildFile ("Brushes.wav")));
    // Written under the name of a pack file but with other content. It has to count as present and
    // survive the completion unchanged.
    ASSERT_TRUE (sprigpack().getChildFile ("808 Kick.wav").replaceWithText ("the user's own kick"));
    ASSERT_TRUE (sprigpack().getChildFile (".Floor Tom.wav.partial").replaceWithText ("half a tom"));
    ASSERT_TRUE (temp.getChildFile ("zem-sample-pack-1f2e3d4c/zem-sample-pack-extract/Kick.wav").create());
    full.deleteRecursively();

    // The start: leftovers go, the offer says what is missing, "Install" completes it.
    EXPECT_EQ (removeStalePackLeftovers (sprigpack(), temp), 2);
    EXPECT_FALSE (sprigpack().getChildFile (".Floor Tom.wav.partial").exists());
    EXPECT_TRUE (leftoversRemoved());
    const auto before = checkStarterPack (sprigpack());
    EXPECT_TRUE (before.isIncomplete());
    // 17 files less Brushes.wav and the user's 808 Kick.wav. Files are looked for by name, so the
    // changed kick is not reported as missing.
    EXPECT_EQ (before.missing.size(), 15);

    FakePrompt prompt;
    int answer = -1;
    ASSERT_TRUE (offerPackCompletion (sprigpack(), prompt, [&answer] (int r) { answer = r; }));
    EXPECT_EQ (prompt.title, "ZEM Sprigpack 1");
    EXPECT_EQ (prompt.message, "ZEM Sprigpack 1 in:\n" + sprigpack().getFullPathName()
                                   + "\nis missing 15 of its 17 files. Install it again to complete it?");
    // Runs the stored callback, which sets answer. As in the program, the answer is then passed on
    // to onPackCompletionResult, which installs into the very folder that was found incomplete.
    prompt.answer (packOfferInstall);
    onPackCompletionResult (answer, sprigpack(), prompt, [this] (const juce::File& folder)
                            { EXPECT_TRUE (installSamplePackInto (folder, services).succeeded()); });

    EXPECT_TRUE (checkStarterPack (sprigpack()).missing.isEmpty());
    // Completing adds the missing files only; the kick is the user's and must not be replaced by
    // the pack's.
    EXPECT_EQ (sprigpack().getChildFile ("808 Kick.wav").loadFileAsString(), "the user's own kick");
    EXPECT_TRUE (leftoversRemoved());
    FakePrompt none2;
    EXPECT_FALSE (offerPackCompletion (sprigpack(), none2, [] (int) {})) << "a whole pack is not offered";
}

TEST_F (StarterPack, OnlyAPackFolderHoldingPartOfThePackIsOfferedCompletion)
{
    const auto pack = goodPack();
    // A view of the small test pack, passed explicitly so that the checks use its three files
    // instead of the built-in pack.
    const std::span<const unsigned char> archive { static_cast<const unsigned char*> (pack.getData()), pack.getSize() };
    FakePrompt prompt;
    ASSERT_TRUE (sprigpack().createDirectory());
    EXPECT_EQ (checkStarterPack (sprigpack(), archive).expected, 3) << "the Mac's files are not the pack's";
    EXPECT_FALSE (offerPackCompletion (sprigpack(), prompt, [] (int) {}, archive)) << "an empty folder gets the install offer";
    // An empty file is enough: the check asks whether the file is there, not what it holds.
    ASSERT_TRUE (sprigpack().getChildFile ("Drums/Snare.wav").create());
    // Missing files are listed in the archive's order, not alphabetically, and without the
    // archive's two outer folders.
    EXPECT_EQ (checkStarterPack (sprigpack(), archive).missing, juce::StringArray ({ "Kick.wav", "Default.zkit" }));
    EXPECT_TRUE (offerPackCompletion (sprigpack(), prompt, [] (int) {}, archive));
    EXPECT_FALSE (offerPackCompletion (root.folder.getChildFile ("missing"), prompt, [] (int) {}, archive));
    // The empty folder and the missing one showed nothing; only the folder with one of the three
    // files led to an offer.
    EXPECT_EQ (prompt.shown, 1);

    // "Change Folder..." installs into the chosen folder's "Sprigpack 1"; "Not Now" does nothing.
    prompt.chosen = root.folder.getChildFile ("elsewhere");
    juce::StringArray installedInto;
    const auto record = [&installedInto] (const juce::File& f) { installedInto.add (f.getFullPathName()); };
    // The chosen folder is a parent, so the pack's own folder name is added to it. The single
    // entry in installedInto also shows that "Not Now" called nothing.
    onPackCompletionResult (packOfferChangeFolder, sprigpack(), prompt, record);
    onPackCompletionResult (packOfferNotNow, sprigpack(), prompt, record);
    EXPECT_EQ (installedInto, juce::StringArray (root.folder.getChildFile ("elsewhere/Sprigpack 1").getFullPathName()));
}

TEST_F (StarterPack, LeftoversOfARunningInstallationOrOfAnotherUserStay)
{
    // A running installation holds a lock on its private folder: its folder
    // and the copies it may be making stay.
    ASSERT_TRUE (sprigpack().createDirectory());
    const auto running = makePrivatePackFolder (sprigpack().getParentDirectory());
    ASSERT_TRUE (running.isDirectory());
    ASSERT_TRUE (sprigpack().getChildFile (".Kick.wav.partial").create());
    {
        // Holds the lock that a running installation would hold. It ends with this scope, and the
        // same folder then counts as left behind.
        const FileLock held (running);
        ASSERT_TRUE (held.isHeld());
        // While one installation is running, its half-made copies in the pack folder must stay as
        // well, or the clean-up would delete files that are just being written.
        EXPECT_EQ (removeStalePackLeftovers (sprigpack(), temp), 0);
        EXPECT_TRUE (running.isDirectory());
        EXPECT_TRUE (sprigpack().getChildFile (".Kick.wav.partial").exists());
    }
    // Names that only look alike, and links to folders, are never followed or taken.
    ASSERT_TRUE (temp.getChildFile ("my-zem-sample-pack-notes").createDirectory());
    // Has the suffix of a cut-off copy but no file name in front of it, so it is not one of the
    // installer's copies.
    ASSERT_TRUE (sprigpack().getChildFile (".partial").create());
    // The link's name starts like a private folder but it points to the home folder. Deleting
    // through it would empty the home, which is why home is checked at the end.
    ASSERT_TRUE (home.createSymbolicLink (temp.getChildFile ("zem-sample-pack-link"), true));
    // Only root can give a folder to another user, so this part is left out in ordinary runs.
    if (::geteuid() == 0)
    {
        const auto others = temp.getChildFile ("zem-sample-pack-others");
        ASSERT_TRUE (others.createDirectory());
        ASSERT_EQ (::chown (others.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    }
    // With the lock gone, the private folder and .Kick.wav.partial are removed. The count of
    // exactly 2 shows that none of the look-alikes were taken.
    EXPECT_EQ (removeStalePackLeftovers (sprigpack(), temp), 2) << "the idle folder and its copy";
    EXPECT_FALSE (running.exists());
    EXPECT_TRUE (temp.getChildFile ("my-zem-sample-pack-notes").isDirectory());
    EXPECT_TRUE (sprigpack().getChildFile (".partial").exists());
    EXPECT_TRUE (home.isDirectory());
    // Holds in both situations: for root the other user's folder must still be there, for others
    // it was never made.
    EXPECT_EQ (temp.getChildFile ("zem-sample-pack-others").isDirectory(), ::geteuid() == 0);
}
