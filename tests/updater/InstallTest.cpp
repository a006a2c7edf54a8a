// Installing a verified download: settings backup first, then the installer
// with its switches; the VST3 folder setting; pruning of old backups.
#include "UpdaterFixture.h"

#include "updater/UpdateControls.h"
#include "updater/Updater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
// Drives a real Updater into install() and reads the outcome from the recorded launches, the
// updater's state and status text, and the files under the temp folder. Most tests get their
// updater from readyUpdater, which leaves it with a verified download; a few build one directly to
// reach the backup routine or the check itself. The config and the bytes in `installer` must be
// set before readyUpdater is called, since the download is made from them. launches gathers
// records across updaters, so loops that run install() more than once clear it on each pass.
class InstallTest : public UpdaterFixture
{
protected:
    // The checks on naming, pruning and clean-up all look here, so this path has to agree with the
    // place where the updater puts its backups.
    juce::File backups() const { return temp.folder.getChildFile ("Labs/Backups"); }

    /** A settings folder outside the home folder, with a file and a sub-folder. */
    juce::File makeSettings (const juce::String& name)
    {
        const auto folder = temp.folder.getChildFile ("settings").getChildFile (name);
        // Creating the sub-folder also creates its parents, so this has to come before the files
        // are written into either level.
        folder.getChildFile ("themes").createDirectory();
        folder.getChildFile ("ui.json").replaceWithText (R"({"app_font":"A"})");
        folder.getChildFile ("themes/themes.json").replaceWithText ("{}");
        // A dot file as a counter-example: the backup is expected to leave it out while it copies
        // its neighbours.
        folder.getChildFile (".hidden").replaceWithText ("x");
        return folder;
    }

    Updater::Config withSources (juce::Array<juce::File> sources)
    {
        auto c = makeConfig();
        c.backupSources = std::move (sources);
        return c;
    }
};
} // namespace

TEST_F (InstallTest, TheStandAloneBacksUpThenStartsTheInstallerWithItsSwitches)
{
    // The folder name matters: a backup holds each source under the source's own name, which is
    // how the copy is found further down.
    const auto settings = makeSettings ("ZEM_Tovens");
    auto u = readyUpdater (withSources ({ settings }));

    // A fatal check, because the lines after it index launches[0] and made[0].
    ASSERT_TRUE (u->install());
    ASSERT_EQ (launches.size(), 1u);
    EXPECT_EQ (launches[0].how, "start");
    EXPECT_EQ (launches[0].file, downloads().getChildFile ("Setup 1.2.exe"));
    // The stand-alone asks for a silent run that may close applications. The plug-in build passes
    // neither switch, as the next test shows, since its host is still open at that point.
    EXPECT_EQ (launches[0].switches, "/SILENT /SP- /NOCANCEL /CLOSEAPPLICATIONS");

    const auto made = backups().findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (made.size(), 1);
    // The name carries the running version, 1.0.0, and not the offered 1.2.0: it tells which
    // program wrote these settings.
    EXPECT_TRUE (made[0].getFileName().endsWith (" ZEM Tovens 1.0.0"));
    // The stamp is eight digits, a dash and four digits, 13 characters in all, as in the
    // "20000101-1200" form that the pruning test builds by hand.
    EXPECT_TRUE (made[0].getFileName().substring (0, 13).containsOnly ("0123456789-"));
    const auto copy = made[0].getChildFile ("ZEM_Tovens");
    EXPECT_EQ (copy.getChildFile ("ui.json").loadFileAsString(), R"({"app_font":"A"})");
    EXPECT_TRUE (copy.getChildFile ("themes/themes.json").existsAsFile());
    EXPECT_FALSE (copy.getChildFile (".hidden").exists());
}

TEST_F (InstallTest, ThePlugInPassesItsSwitchAndTheChosenVst3Folder)
{
    auto config = makeConfig();
    config.pluginBuild = true;
    auto u = readyUpdater (config);
    EXPECT_TRUE (u->offersVst3FolderChoice());

    const auto custom = temp.folder.getChildFile ("My Plug-Ins");
    // The choice goes into the state file, and installerSwitches() derives the /VST3DIR switch
    // from it, so it may be set after the download is ready but must be set before install().
    u->setVst3Folder (custom);
    EXPECT_TRUE (u->usesCustomVst3Folder());
    EXPECT_EQ (u->vst3Folder(), custom);

    ASSERT_TRUE (u->install());
    ASSERT_EQ (launches.size(), 1u);
    // The quotes keep a path with a space, such as "My Plug-Ins", together as one argument.
    EXPECT_EQ (launches[0].switches, "/SP- /VST3DIR=\"" + custom.getFullPathName() + "\"");
    EXPECT_EQ (u->statusText(), "Update 1.2.0 Ready, Close Your DAW To Install");

    // Back to the default: an empty text is stored and the switch goes.
    u->setVst3Folder (u->defaultVst3Folder());
    // Read straight from the file to show that the setter writes at once, and that choosing the
    // default path stores no path at all.
    EXPECT_EQ (juce::JSON::parse (stateFile().loadFileAsString())["vst3_folder"].toString(), "");
    EXPECT_FALSE (u->usesCustomVst3Folder());
    EXPECT_EQ (u->installerSwitches(), "/SP-");

    // A relative stored folder counts as none.
    stateFile().replaceWithText (R"({"vst3_folder": "Plug-Ins/VST3"})");
    EXPECT_FALSE (u->usesCustomVst3Folder());
    EXPECT_EQ (u->vst3Folder(), u->defaultVst3Folder());
}

TEST_F (InstallTest, OtherFileTypesAreOpenedOrShownButNeverStarted)
{
    // handedOver is the expected result of install(): true for the .pkg, which is opened, and
    // false where the file is only shown in its folder. The last address has no file extension and
    // is treated like the zip. With the platform set to "linux" a zip is unpacked instead, which
    // later tests cover.
    struct Case { const char* url; const char* how; bool handedOver; };
    const Case cases[] = {
        { "https://cdn.example.org/ZEM%20Tovens.pkg", "open", true },
        { "https://cdn.example.org/ZEM-Tovens.zip", "reveal", false },
        { "https://cdn.example.org/download?id=7", "reveal", false },
    };
    for (const auto& c : cases)
    {
        // Each pass expects exactly one record, so those of the pass before have to go.
        launches.clear();
        auto u = readyUpdater (makeConfig(), c.url);
        EXPECT_EQ (u->install(), c.handedOver) << c.url;
        ASSERT_EQ (launches.size(), 1u) << c.url;
        EXPECT_EQ (launches[0].how, c.how) << c.url;
        // A false result is no failure here. The state stays Ready, so the same download can be
        // handed over again.
        EXPECT_EQ (u->getState(), Updater::State::Ready) << c.url;
    }

    // The system refused the installer: false, still Ready.
    launches.clear();
    launcherAccepts = false;
    auto u = readyUpdater (makeConfig());
    EXPECT_FALSE (u->install());
    EXPECT_EQ (u->getState(), Updater::State::Ready);
}

TEST_F (InstallTest, AnInstallerChangedAfterItsCheckIsNotStarted)
{
    auto u = readyUpdater (makeConfig());
    const auto file = u->getDownloadedFile();
    // The bytes no longer match the digest that was checked at download time. install() has to
    // check the file again just before the start, and a mismatch ends in Failed, not Ready.
    file.appendText ("tail");
    EXPECT_FALSE (u->install());
    EXPECT_TRUE (launches.empty());
    EXPECT_EQ (u->getState(), Updater::State::Failed);
    EXPECT_EQ (u->statusText(), "Download Was Damaged, Try Again");
}

TEST_F (InstallTest, AFailedBackupLeavesNothingBehindAndStartsNothing)
{
    // Two sources with one folder name: one holds a file "sub", the other a folder "sub".
    const auto a = temp.folder.getChildFile ("a/Settings");
    const auto b = temp.folder.getChildFile ("b/Settings");
    // Both sources are copied into one "Settings" folder. With `a` copied first, "sub" already
    // exists there as a file when `b` needs it as a folder, so the backup breaks half way, with
    // something already written that must be cleared up.
    a.createDirectory();
    a.getChildFile ("sub").replaceWithText ("file");
    b.getChildFile ("sub").createDirectory();
    b.getChildFile ("sub/inner.json").replaceWithText ("{}");

    auto u = readyUpdater (withSources ({ a, b }));
    // Reaching Ready has already raised the counter, so only the growth from here on shows that
    // install() announced its failure.
    const int changesBefore = changes;
    EXPECT_FALSE (u->install());
    EXPECT_TRUE (launches.empty());
    EXPECT_EQ (u->getState(), Updater::State::Failed);
    EXPECT_EQ (u->statusText(), "Settings Backup Failed");
    EXPECT_GT (changes, changesBefore);
    // Zero entries of either kind: the half-made backup folder is removed, so it can't be mistaken
    // for a complete one.
    EXPECT_EQ (backups().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A further check starts from Failed.
    u->checkNow();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    EXPECT_EQ (u->getState(), Updater::State::Ready);
}

TEST_F (InstallTest, NoSettingsToCopyMakesNoBackupFolder)
{
    auto u = readyUpdater (makeConfig());   // the only source does not exist
    EXPECT_TRUE (u->install());
    // Either outcome passes, no backups folder at all or one without sub-folders. Having nothing
    // to back up doesn't hold up the install.
    EXPECT_FALSE (backups().exists() && backups().getNumberOfChildFiles (juce::File::findDirectories) > 0);
}

TEST_F (InstallTest, BackupsKeepTheNewestAndLeaveOutHugeFiles)
{
    const auto settings = makeSettings ("ZEM_Tovens");
    // One byte over 64 MiB, as a sparse file.
    {
        // The inner scope closes the stream, so all of it is on disk before the size is read
        // below.
        juce::FileOutputStream out (settings.getChildFile ("huge.bin"));
        ASSERT_TRUE (out.openedOk());
        // Seeking to 64 * 1024 * 1024 = 67108864 and writing one byte gives a size of 67108865.
        // The skipped range is a hole that takes up hardly any disk space.
        ASSERT_TRUE (out.setPosition (67108864));
        out.writeByte (1);
    }
    // Guards the test itself: a file of the limit's size or less would prove nothing about leaving
    // out larger ones.
    ASSERT_EQ (settings.getChildFile ("huge.bin").getSize(), 67108865);

    // 5 is an ordinary limit. 0 is the edge case, where pruning must still spare the backup that
    // was just made.
    for (int keep : { 5, 0 })
    {
        backups().deleteRecursively();
        // Seven older backups, for days 1 to 7. Their stamps sort before the one made now, so the
        // new backup is the newest by name.
        for (int day = 1; day <= 7; ++day)
            backups().getChildFile ("2000010" + juce::String (day) + "-1200 ZEM Tovens 0.9").createDirectory();

        auto config = withSources ({ settings });
        config.backupsToKeep = keep;
        Updater u (config);
        juce::String error;
        // Called directly, without a download or a launch. `error` is filled only on failure, and
        // leaving out the huge file doesn't count as one.
        const auto made = u.backupSettings (error);
        EXPECT_TRUE (error.isEmpty());
        ASSERT_TRUE (made.isDirectory());
        EXPECT_TRUE (made.getChildFile ("ZEM_Tovens/ui.json").existsAsFile());
        EXPECT_FALSE (made.getChildFile ("ZEM_Tovens/huge.bin").exists());

        const auto left = backups().findChildFiles (juce::File::findDirectories, false);
        if (keep == 5)
        {
            // Seven old folders and the new one make eight. Keeping five removes the three oldest,
            // days 1 to 3, and leaves days 4 to 7 with the new one.
            EXPECT_EQ (left.size(), 5);
            for (int day = 1; day <= 3; ++day)
                EXPECT_FALSE (backups().getChildFile ("2000010" + juce::String (day) + "-1200 ZEM Tovens 0.9").exists());
            EXPECT_TRUE (backups().getChildFile ("20000107-1200 ZEM Tovens 0.9").exists());
        }
        else
        {
            ASSERT_EQ (left.size(), 1);
            EXPECT_EQ (left[0], made);
        }
    }
}

TEST_F (InstallTest, DefaultSourcesIncludeTheLocalAppDataFolderWhenSet)
{
    const auto local = temp.folder.getChildFile ("Local");
    local.getChildFile ("ZEM_Tovens").createDirectory();
    // The last argument replaces a value that is already set. The variable belongs to the whole
    // process, so it is removed again below.
    ASSERT_EQ (setenv ("LOCALAPPDATA", local.getFullPathName().toRawUTF8(), 1), 0);
    Updater u (makeConfig());
    const auto sources = u.defaultBackupSources();
    EXPECT_TRUE (sources.contains (local.getChildFile ("ZEM_Tovens")));
    unsetenv ("LOCALAPPDATA");
    // The same updater now gives a different answer, so the variable is read at each call and not
    // kept from construction.
    EXPECT_FALSE (u.defaultBackupSources().contains (local.getChildFile ("ZEM_Tovens")));
}

namespace
{
// Builds an archive in memory. The builder takes ownership of each stream, and each stream keeps
// its own copy of the text. Entries are written in the given order and names may repeat, which the
// test with two programs of one name relies on.
juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [path, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9, path,
                          juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
} // namespace

TEST_F (InstallTest, ALinuxArchiveSwapsTheBundleAndTheProgramInPlace)
{
    const auto vst3 = temp.folder.getChildFile ("vst3");
    const auto program = temp.folder.getChildFile ("bin/ZEM Tovens");
    // Both parts sit under one top folder named with the version, so the updater has to find them
    // below it and not at the root of the archive.
    installer = zipOf ({ { "ZEM Tovens 1.2/ZEM Tovens.vst3/Contents/plugin.so", "new plug-in" },
                         { "ZEM Tovens 1.2/ZEM Tovens", "new program" } });
    const juce::String url = "https://cdn.example.org/ZEM-Tovens-1.2-linux.zip";

    for (bool plugin : { false, true })
    {
        launches.clear();
        vst3.deleteRecursively();
        // A file that only the old bundle has. If it is gone afterwards, the bundle was replaced
        // as a whole and not merged with the new one.
        vst3.getChildFile ("ZEM Tovens.vst3/Contents/old.so").create();
        program.getParentDirectory().createDirectory();
        program.replaceWithText ("old program");

        auto config = makeConfig();
        config.platform = "linux";
        config.pluginBuild = plugin;
        config.programFile = program;
        auto u = readyUpdater (config, url);
        u->setVst3Folder (vst3);

        // The plug-in gets false although its bundle was updated: nothing was started, so there is
        // no successor to make way for. The stand-alone gets true because its new program was
        // launched.
        EXPECT_EQ (u->install(), ! plugin);
        const auto bundle = vst3.getChildFile ("ZEM Tovens.vst3");
        EXPECT_EQ (bundle.getChildFile ("Contents/plugin.so").loadFileAsString(), "new plug-in");
        EXPECT_FALSE (bundle.getChildFile ("Contents/old.so").exists());
        // A finished swap leaves no traces: the old bundle moved aside, the unpack folder and the
        // archive itself are all gone.
        EXPECT_FALSE (vst3.getChildFile ("ZEM Tovens.vst3.old").exists());
        EXPECT_FALSE (downloads().getChildFile ("unpacked-1.2.0").exists());
        EXPECT_FALSE (downloads().getChildFile ("ZEM-Tovens-1.2-linux.zip").exists());

        if (plugin)
        {
            // The archive holds a program too, but the plug-in build updates only the bundle and
            // leaves the stand-alone as it was.
            EXPECT_EQ (program.loadFileAsString(), "old program");
            EXPECT_TRUE (launches.empty());
        }
        else
        {
            EXPECT_EQ (program.loadFileAsString(), "new program");
            // The swapped-in file must carry the execute permission, or the launch that follows
            // could not work.
            EXPECT_EQ (::access (program.getFullPathName().toRawUTF8(), X_OK), 0);
            EXPECT_FALSE (program.getSiblingFile ("ZEM Tovens.old").exists());
            ASSERT_EQ (launches.size(), 1u);
            // What gets started is the installed path, not the unpacked copy, whose folder is
            // deleted.
            EXPECT_EQ (launches[0].file, program);
            EXPECT_EQ (launches[0].switches, "");
        }
    }
}

TEST_F (InstallTest, TheStandAloneQuitsForALinuxUpdateOnlyWhenItsSuccessorReallyStarted)
{
    // The new program is swapped in but cannot run (its interpreter is missing).
    const auto program = temp.folder.getChildFile ("bin/ZEM Tovens");
    program.getParentDirectory().createDirectory();
    program.replaceWithText ("old program");
    installer = zipOf ({ { "ZEM Tovens 1.2/ZEM Tovens", "#!/no/such/interpreter\n" } });

    auto config = makeConfig();
    config.platform = "linux";
    config.programFile = program;
    // The system's own start function takes the place of the recording one, so the failure comes
    // from a real attempt to run the file.
    config.launcher.startWithArguments = InstallerLauncher::system().startWithArguments;
    auto u = readyUpdater (config, "https://cdn.example.org/ZEM-Tovens-1.2-linux.zip");

    UpdateControls row (*u);
    int quits = 0;
    row.onQuitRequest = [&] { ++quits; };
    // Calls the handler directly, so install() and the decision to quit have both finished when
    // this line returns.
    row.getActionButton().onClick();
    EXPECT_EQ (quits, 0) << "the program must stay when its successor did not start";
    EXPECT_EQ (row.getNote(), "Opened The Download, Install It To Finish");
    // The swap stays in place when the start fails. Only the quit depends on the start.
    EXPECT_EQ (program.loadFileAsString(), "#!/no/such/interpreter\n");
}

TEST_F (InstallTest, ALinuxDownloadThatIsNoArchiveChangesNothing)
{
    const auto program = temp.folder.getChildFile ("bin/ZEM Tovens");
    program.getParentDirectory().createDirectory();
    program.replaceWithText ("old program");
    // These 25 bytes are offered with a matching digest, so the download itself verifies and the
    // refusal can only come from reading it as an archive.
    installer = juce::MemoryBlock ("this is not a zip archive", 25);

    auto config = makeConfig();
    config.platform = "linux";
    config.programFile = program;
    auto u = readyUpdater (config, "https://cdn.example.org/ZEM-Tovens.zip");
    EXPECT_FALSE (u->install());
    EXPECT_EQ (program.loadFileAsString(), "old program");
    EXPECT_TRUE (launches.empty());
    // Unlike after a finished swap, the download is kept.
    EXPECT_TRUE (u->getDownloadedFile().existsAsFile());
}

TEST_F (InstallTest, DownloadsGoOnlyIntoAFolderOfThisUsersAlone)
{
    // The default folder is named for the user, so no other user can have made it.
    const Updater defaults { Updater::Config() };
    // For user id 1000 the name is "ZEM Updates-1000".
    EXPECT_EQ (defaults.getConfig().downloadFolder.getFileName(), "ZEM Updates-" + juce::String ((juce::uint64) ::geteuid()));

    // Made by the updater: mode 0700.
    readyUpdater (makeConfig());
    struct stat info {};
    // lstat looks at the entry itself and would not follow a link to some other folder.
    ASSERT_EQ (::lstat (downloads().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    downloads().deleteRecursively();

    // Found already there, but open to others, a link, or (when the test may
    // give it away) another user's: refused, nothing fetched, nothing started.
    const auto elsewhere = temp.folder.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    std::vector<std::pair<const char*, std::function<void()>>> folders {
        { "writable by others", [&] { downloads().createDirectory(); ::chmod (downloads().getFullPathName().toRawUTF8(), 0777); } },
        { "a link", [&] { ASSERT_TRUE (elsewhere.createSymbolicLink (downloads(), true)); } },
    };
    // Only root may give a folder to another user, so this case is left out of ordinary runs.
    if (::geteuid() == 0)
        folders.emplace_back ("another user's", [&] {
            downloads().createDirectory();
            ASSERT_EQ (::chown (downloads().getFullPathName().toRawUTF8(), 65534, 65534), 0);
        });
    for (const auto& [what, make] : folders)
    {
        // The pass before may have left a folder or a link, and these two calls clear away both
        // kinds.
        downloads().deleteRecursively();
        downloads().deleteFile();
        make();
        // The service holds a good offer and a good file, so the folder is the only possible
        // reason for the failure.
        offer (installer);
        service.serve (setupUrl, installer);
        const int before = service.downloads();
        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); })) << what;
        EXPECT_EQ (u->getState(), Updater::State::Failed) << what;
        EXPECT_EQ (u->statusText(), "Can't Save The Download") << what;
        EXPECT_EQ (service.downloads(), before) << what;
        // For the link case: nothing was written through it into the folder it points to.
        EXPECT_TRUE (elsewhere.findChildFiles (juce::File::findFiles, true).isEmpty()) << what;
    }
    downloads().deleteFile();
    EXPECT_TRUE (launches.empty());
}

TEST_F (InstallTest, ADownloadSwappedOrLeftInAFolderOthersCanWriteIsNeverStarted)
{
    // Another file in the verified one's place.
    {
        auto u = readyUpdater (makeConfig());
        const auto file = u->getDownloadedFile();
        const auto swapped = file.getSiblingFile ("swapped.exe");
        ASSERT_TRUE (swapped.replaceWithData (someBytes (200000, 9).getData(), 200000));
        // The new file takes over the verified one's path, so the path alone says nothing about
        // the content. install() has to check the bytes again.
        ASSERT_TRUE (swapped.moveFileTo (file));
        EXPECT_FALSE (u->install());
        EXPECT_EQ (u->statusText(), "Download Was Damaged, Try Again");
    }
    // The right file, but its folder was opened to other users since the check.
    {
        auto u = readyUpdater (makeConfig());
        ::chmod (downloads().getFullPathName().toRawUTF8(), 0777);
        // The file is untouched here. The folder's mode is checked again at install time, not only
        // before the download.
        EXPECT_FALSE (u->install());
        EXPECT_EQ (u->getState(), Updater::State::Failed);
    }
    EXPECT_TRUE (launches.empty());
}

TEST_F (InstallTest, ALinuxArchiveStartsOnlyTheProgramItHolds)
{
    // The archive's program is a link to another program: links are never
    // unpacked, so there is nothing to start and the old program stays.
    const auto program = temp.folder.getChildFile ("bin/ZEM Tovens");
    program.getParentDirectory().createDirectory();
    program.replaceWithText ("old program");
    const auto other = temp.folder.getChildFile ("other program");
    other.replaceWithText ("someone else's program");
    const auto link = temp.folder.getChildFile ("link");
    ASSERT_TRUE (other.createSymbolicLink (link, true));
    juce::ZipFile::Builder builder;
    // addFile stores a link as a link, which zipOf can't do because it writes plain text entries.
    builder.addFile (link, 0, "ZEM Tovens 1.2/ZEM Tovens");
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (builder.writeToStream (bytes, nullptr));
    installer = bytes.getMemoryBlock();

    auto config = makeConfig();
    config.platform = "linux";
    config.programFile = program;
    auto u = readyUpdater (config, "https://cdn.example.org/ZEM-Tovens-1.2-linux.zip");
    EXPECT_FALSE (u->install());
    EXPECT_TRUE (launches.empty());
    EXPECT_EQ (program.loadFileAsString(), "old program");
}

TEST_F (InstallTest, AnUnpackedProgramThatIsNotTheArchivedOneNeverTouchesTheInstalledProgram)
{
    // Two entries of the program's name: its digest is read from the first,
    // the unpack leaves the second. The unpacked file is checked against the
    // archive before anything is moved, so the installed program is never
    // moved aside, replaced or put back: not one change in its folder.
    const auto program = temp.folder.getChildFile ("bin/ZEM Tovens");
    program.getParentDirectory().createDirectory();
    program.replaceWithText ("old program");
    installer = zipOf ({ { "ZEM Tovens 1.2/ZEM Tovens", "new program" },
                         { "ZEM Tovens 1.2/ZEM Tovens", "someone else's program" } });
    auto config = makeConfig();
    config.platform = "linux";
    config.programFile = program;
    auto u = readyUpdater (config, "https://cdn.example.org/ZEM-Tovens-1.2-linux.zip");

    // Non-blocking, so that reading an empty queue returns -1 at once instead of waiting. The loop
    // below then doesn't run and the list stays empty.
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    // The watch starts after the old program is written and the download is ready, so it reports
    // only what install() does. IN_ATTRIB also catches a mere change of permissions.
    ASSERT_GE (::inotify_add_watch (watch, program.getParentDirectory().getFullPathName().toRawUTF8(),
                                    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB),
               0);
    EXPECT_FALSE (u->install());
    alignas (inotify_event) char events[4096];
    const auto got = ::read (watch, events, sizeof (events));
    ::close (watch);

    // This local list hides the fixture's counter of the same name.
    juce::StringArray changes;
    for (ssize_t at = 0; at < got;)
    {
        const auto* e = reinterpret_cast<const inotify_event*> (events + at);
        changes.add (juce::String (e->len > 0 ? e->name : "?") + " (mask " + juce::String::toHexString ((int) e->mask) + ")");
        // Events vary in length: a 16-byte header, then `len` bytes of name. With a `len` of 16
        // the next event begins 32 bytes on.
        at += (ssize_t) (sizeof (inotify_event) + e->len);
    }
    EXPECT_TRUE (changes.isEmpty()) << changes.joinIntoString (", ");
    EXPECT_EQ (program.loadFileAsString(), "old program");
    EXPECT_TRUE (launches.empty());
}
