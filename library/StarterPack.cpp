/*
 * Finds, installs, checks and tidies up the starter sample pack, and asks the user about it. An
 * installation runs as one chain of gates: settle the address, prepare the parent folder, fill a
 * locked private folder, unpack and verify there, then rename into place; each failing gate shows
 * its notice and returns at once. The start-up cleanup relies on that same lock and on the same
 * folder name prefix to tell a running installation from an abandoned one. The offers only ask:
 * the answer comes back as a number, and the two result handlers turn it into a call of the
 * caller's own installation function.
 */
#include "library/StarterPack.h"

#include "documents/FileLock.h"
#include "documents/FolderPaths.h"
#include "documents/RegularFiles.h"
#include "resources/starterpack/EmbeddedStarterPack.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#ifndef ZEM_SAMPLE_PACK_URL
 #define ZEM_SAMPLE_PACK_URL ""
#endif

namespace zem::tovens
{

namespace
{
// An unset variable reads as an empty string, so callers cannot tell it from one set to nothing;
// both count as not configured.
juce::String environmentValue (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

// Every failure of an installation goes through here, so the notice has already been shown when
// the result reaches the caller, who need not show it again. `workspace` and `placed` keep their
// defaults. A null `showNotice` makes the failure silent, but the text is still returned.
PackInstallResult failedWith (PackInstallStatus status, juce::String text, juce::MessageBoxIconType icon,
                              const PackInstallServices& services)
{
    PackInstallResult result;
    result.status = status;
    result.notice.text = std::move (text);
    result.notice.icon = icon;
    if (services.showNotice != nullptr)
        services.showNotice (result.notice);
    return result;
}

/** The installation's private folder, locked while it lives (so a start
    meanwhile never takes it for a leftover) and removed on every way out. */
struct ScopedPackFolder
{
    // `inUse` is built from the member `folder`, not from `made`, which has been moved from by
    // then.
    explicit ScopedPackFolder (juce::File made) : folder (std::move (made)), inUse (folder) {}
    ~ScopedPackFolder()
    {
        // The folder is invalid when none could be made; then there is nothing to delete.
        if (folder != juce::File())
            folder.deleteRecursively (false);
    } // the lock goes after the folder

    // Must stay declared before `inUse`: members are initialised in order of declaration, and the
    // lock needs the folder's path.
    juce::File folder;
    FileLock inUse;
};

/** True for a name the folder holds in any form (a dangling link too). */
bool isTaken (const juce::File& f)
{
    // `exists` follows a link, so it answers false for one whose target is gone; the second test
    // catches that case.
    return f.exists() || f.isSymbolicLink();
}

/** A real folder (not a link) of this user's. */
bool isOwnFolder (const juce::File& f)
{
#if JUCE_WINDOWS
    return f.isDirectory() && ! f.isSymbolicLink();
#else
    struct stat info {};
    // `lstat` describes the link itself where `stat` would describe its target, so a link to a
    // folder fails the S_ISDIR test. The owner is compared with the effective user, the one the
    // deletion would run as.
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid();
#endif
}

/** Far more files than any pack holds; the look for leftover copies stops there. */
constexpr int maxPackLeftoverEntries = 50000;

bool writeEmbeddedArchive (std::span<const unsigned char> bytes, const juce::File& archive)
{
    juce::FileOutputStream out (archive);
    if (out.failedToOpen())
        return false;
    // The write's own return value is not needed: a failure stays in the stream's status. The
    // flush must come before that status is read, since buffered bytes may only reach the disk
    // then.
    out.write (bytes.data(), bytes.size());
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

juce::File userMusicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File starterPackParentFolder()
{
    return userMusicFolder().getChildFile ("ZEM");
}

juce::File defaultPackFolderFor (const juce::String& packDirSetting, const juce::File& musicFolder)
{
    // A configured folder is returned without a look at the disk. The split is needed because
    // `juce::File` expects an absolute path: with the working folder /home/a, the setting "packs"
    // gives /home/a/packs.
    if (packDirSetting.trim().isNotEmpty())
        return juce::File::isAbsolutePath (packDirSetting)
                   ? juce::File (packDirSetting)
                   : juce::File::getCurrentWorkingDirectory().getChildFile (packDirSetting);

    const auto zem = musicFolder.getChildFile ("ZEM");
    // The order is the priority: with both the first and the third folder present, the first wins.
    // When none exists, the path returned below names a folder that an installation has yet to
    // create.
    for (const auto& candidate : { zem.getChildFile (starterPackFolderName), zem.getChildFile ("ZEM Sample Pack 1"),
                                   musicFolder.getChildFile ("ZEM Drum Packs") })
        if (candidate.isDirectory())
            return candidate;
    return zem.getChildFile (starterPackFolderName);
}

juce::File defaultPackFolder()
{
    return defaultPackFolderFor (environmentValue ("TOVENS_PACK_DIR"), userMusicFolder());
}

juce::String builtInSamplePackUrl()
{
    return ZEM_SAMPLE_PACK_URL;
}

SamplePackUrl samplePackUrlFrom (const juce::String& setting, const juce::String& builtIn)
{
    SamplePackUrl result;
    // Remembered because the problem text below must name the right culprit, the user's setting or
    // the build's address.
    const auto fromSetting = setting.trim().isNotEmpty();
    result.url = fromSetting ? setting.trim() : builtIn;
    if (result.url.isEmpty())
        return result;

    const juce::URL url (result.url);
    const auto scheme = url.getScheme().toLowerCase();
    const auto hasHost = url.getDomain().isNotEmpty();
    const auto hasControl = result.url.containsAnyOf ("\r\n\t ");
    if ((scheme != "http" && scheme != "https") || ! hasHost || hasControl)
        result.problem = fromSetting ? "TOVENS_SAMPLE_PACK_URL must be an http:// or https:// address."
                                     : "The built-in sample pack address is not an http:// or https:// address.";
    return result;
}

SamplePackUrl samplePackUrl()
{
    return samplePackUrlFrom (environmentValue ("TOVENS_SAMPLE_PACK_URL"));
}

void showPackNotice (const PackNotice& notice)
{
    juce::AlertWindow::showMessageBoxAsync (notice.icon, starterPackName, notice.text);
}

PackInstallServices defaultPackInstallServices()
{
    PackInstallServices services;
    services.download = [] (const juce::String& url, const juce::File& archive)
    { return downloadWithProgressWindow (url, archive); };
    services.showNotice = showPackNotice;
    services.temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A span owns nothing: it points at the program's embedded bytes, and copying the services
    // does not copy the archive.
    services.embeddedArchive = zem::resources::starterPackArchive();
    return services;
}

juce::File makePrivatePackFolder (const juce::File& base)
{
    if (base.getFullPathName().isEmpty())
        return {};
    // Only a name that is already taken leads to another try, with a fresh random name; eight
    // clashes in a row give up.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // `removeStalePackLeftovers` recognises these folders by this dot and prefix, so a change
        // of the name must be made there too.
        const auto folder = childWithin (base, juce::String (".") + packWorkFolderPrefix
                                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
#if JUCE_WINDOWS
        // The temporary folder is the user's own there.
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
#else
        // mkdir fails on anything already there (a folder, a file, a link), so
        // the folder is ours alone; 0700 keeps other users out of it.
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
        // Any other error, such as a missing permission or a full disk, would meet the next name
        // just the same.
        if (errno != EEXIST)
            return {};
#endif
    }
    return {};
}

PackInstallResult installSamplePackInto (const juce::File& destination, const PackInstallServices& services)
{
    using Icon = juce::MessageBoxIconType;

    const auto address = samplePackUrl();
    // The embedded archive is used only when no address is set. A malformed address ends the
    // installation below and does not fall back to it, so a mistyped setting gets noticed.
    const bool builtIn = address.url.isEmpty();
    if (builtIn && services.embeddedArchive.empty())
        return failedWith (PackInstallStatus::noUrl,
                           "No sample pack URL is configured. Set TOVENS_SAMPLE_PACK_URL, or place sound files in the workspace folder.",
                           Icon::InfoIcon, services);
    if (! builtIn && ! address.isUsable())
        return failedWith (PackInstallStatus::badUrl, address.problem, Icon::InfoIcon, services);

    // The pack is unpacked beside its destination, on the same file system,
    // so that it can be put in place by renames alone.
    const auto parent = parentFolderOf (destination);
    const auto destinationFailed = [&]
    {
        return failedWith (PackInstallStatus::destinationFailed,
                           "Could not create the folder " + destination.getFullPathName() + ".", Icon::WarningIcon, services);
    };
    // The parent is created first, since the private folder goes into it. A destination that
    // exists must be a real folder: a file or a link, even a dangling one, is refused here before
    // anything is downloaded.
    if (parent == juce::File() || createFolders (parent).failed()
        || (isTaken (destination) && ! (destination.isDirectory() && ! destination.isSymbolicLink())))
        return destinationFailed();

    // Lives to the end of the function, so each return below removes the archive and whatever was
    // unpacked. The pack must therefore have been moved out before the function returns.
    const ScopedPackFolder work { makePrivatePackFolder (parent) };
    if (work.folder == juce::File())
        return failedWith (PackInstallStatus::noTemporaryFolder,
                           "Could not create a temporary folder in " + parent.getFullPathName() + ".",
                           Icon::WarningIcon, services);
    const auto archive = work.folder.getChildFile (packArchiveFileName);
    const auto extract = work.folder.getChildFile (packExtractFolderName);

    if (builtIn && ! writeEmbeddedArchive (services.embeddedArchive, archive))
        return failedWith (PackInstallStatus::unzipFailed,
                           "Could not unzip the sample pack: cannot write " + archive.getFullPathName(),
                           Icon::WarningIcon, services);

    PackDownloadResult download;
    // The embedded archive is already written, so it counts as a finished download and both
    // sources share the steps below. Without a `download` function this stays false and ends as a
    // failed download.
    download.succeeded = builtIn;
    if (! builtIn && services.download != nullptr)
        download = services.download (address.url, archive);
    if (! download.succeeded)
    {
        archive.deleteFile();
        juce::String text ("The sample pack download failed.");
        // Status 0 means there is no answer to report, and 200 would only confuse, since the
        // failure then lay elsewhere. A 404 adds " The server answered 404."
        if (download.httpStatus != 0 && download.httpStatus != 200)
            text << " The server answered " << download.httpStatus << ".";
        auto result = failedWith (PackInstallStatus::downloadFailed, text, Icon::WarningIcon, services);
        // Added after the notice was shown, so that the caller can still see how the download
        // ended.
        result.download = download;
        return result;
    }

    // `opened` is tested first, so that something that is no archive at all is told apart from an
    // archive with a bad entry.
    const auto unzipped = unzipPack (archive, extract, services.limits);
    if (! unzipped.opened)
        return failedWith (PackInstallStatus::notAPack, "The sample pack download was not a valid pack.",
                           Icon::WarningIcon, services);
    if (unzipped.result.failed())
        return failedWith (PackInstallStatus::unzipFailed,
                           "Could not unzip the sample pack: " + unzipped.result.getErrorMessage(), Icon::WarningIcon,
                           services);
    // The list has to be read before the archive is deleted. The lambda ends the life of `zip` at
    // once, so it no longer uses the file when the deletion comes.
    const auto expected = [&archive]
    {
        juce::ZipFile zip (archive);
        return packFilesOf (zip);
    }();
    archive.deleteFile();

    // The root is looked for after the cleaning, and both the sound count and the check of the
    // list work on that root.
    cleanExtractedPack (extract);
    const auto root = findPackRoot (extract);
    if (countPackSounds (root) == 0)
        return failedWith (PackInstallStatus::noSounds, "The sample pack holds no sounds.", Icon::WarningIcon, services);

    // Everything the archive lists must be there, whole, before anything moves.
    if (const auto missing = firstMissingPackFile (root, expected); missing.isNotEmpty())
        return failedWith (PackInstallStatus::incomplete,
                           "Could not unzip the sample pack: \"" + missing + "\" did not unpack whole.",
                           Icon::WarningIcon, services);

    PackInstallResult result;
    result.status = PackInstallStatus::installed;
    result.workspace = destination;
    result.download = download;
    if (! isTaken (destination))
    {
        // The whole pack at once: before this rename there is no pack, after it all of it.
        const auto children = root.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
        // The children were counted beforehand because `root` no longer exists under its old path
        // after the rename. If the rename fails, the installation is not lost: the destination is
        // created and filled piece by piece below.
        if (std::rename (root.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
        {
            result.placed.moved = children;
            return result;
        }
        if (createFolders (destination).failed())
            return destinationFailed();
    }
    // Reached with a destination that already existed, or with the one just created after a failed
    // rename.
    result.placed = movePackContents (root, destination);
    return result;
}

PackInstallResult installSamplePack (const juce::File& parent, const PackInstallServices& services)
{
    return installSamplePackInto (childWithin (parent, starterPackFolderName), services);
}

// Works in two stages that must keep their order: the private folders first, which also reveals
// whether an installation is running, then the partial copies, which may be touched only if none
// is.
int removeStalePackLeftovers (const juce::File& packFolder, const juce::File& temporaryFolder)
{
    int removed = 0;
    bool installing = false;
    const auto removeFoldersIn = [&] (const juce::File& base)
    {
        if (! base.isDirectory())
            return;
        for (const auto& f : base.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
        {
            const auto name = fileNameOf (f);
            if (! name.startsWith (packWorkFolderPrefix) && ! name.startsWith (juce::String (".") + packWorkFolderPrefix))
                continue;
            // Asked before the ownership test, so a locked folder counts as a running installation
            // whoever owns it. One such folder in either place is enough to spare all partial
            // copies.
            if (FileLock::isLockedElsewhere (f))
            {
                installing = true; // an installation is running: its folder and its copies stay
                continue;
            }
            if (! isOwnFolder (f))
                continue;
            // Only a folder that went completely is counted.
            if (f.deleteRecursively (false))
                ++removed;
        }
    };
    removeFoldersIn (temporaryFolder);
    removeFoldersIn (parentFolderOf (packFolder));

    // The copies lie beside the pack's own files: its real tree alone is
    // looked through (no link followed), and only so far.
    if (installing || ! packFolder.isDirectory())
        return removed;
    int seen = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (packFolder, true, "*", juce::File::findFiles,
                                                             juce::File::FollowSymlinks::no))
    {
        // Counts every file visited, not just partial copies: the 50,000th is still examined, the
        // 50,001st ends the search.
        if (++seen > maxPackLeftoverEntries)
            break;
        const auto& f = entry.getFile();
        // The name is tested first, as it needs no access to the disk and rules out the pack's
        // ordinary files.
        if (isPartialCopyName (fileNameOf (f)) && ! f.isSymbolicLink() && f.deleteFile())
            ++removed;
    }
    return removed;
}

std::span<const unsigned char> builtInStarterPackArchive() noexcept
{
    return zem::resources::starterPackArchive();
}

PackCompleteness checkStarterPack (const juce::File& packFolder, std::span<const unsigned char> archive)
{
    PackCompleteness result;
    // Leaves `expected` at 0 and `missing` empty, which `isIncomplete` answers with false: a
    // folder that does not exist is no reason to offer a completion.
    if (archive.empty() || ! packFolder.isDirectory())
        return result;
    // The `false` makes the stream read the caller's bytes without copying them, so `archive` must
    // stay valid while `zip` lives; the `true` hands the stream to `zip`, which deletes it.
    juce::ZipFile zip (new juce::MemoryInputStream (archive.data(), archive.size(), false), true);
    for (const auto& file : packFilesOf (zip))
    {
        ++result.expected;
        // A path that cannot be placed inside the folder counts as missing. Presence alone is
        // tested, not size or content. Of 200 files, 3 missing makes the pack incomplete; all 200
        // missing does not, since 200 < 200 is false, so an unrelated folder draws no offer.
        const auto at = childWithin (packFolder, file.path);
        if (at == juce::File() || ! isRegularFile (at))
            result.missing.add (file.path);
    }
    return result;
}

juce::String packOfferMessage (const juce::File& defaultFolder)
{
    return juce::String ("No drum samples were found. Install ") + starterPackName + " to:\n"
           + defaultFolder.getFullPathName() + "?";
}

juce::String packFolderChooserTitle()
{
    return juce::String ("Choose where to install ") + starterPackName;
}

void JucePackPrompt::showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult)
{
    // Without a desktop (a plug-in scanned or run by a headless host) there is
    // nowhere to show the question, and JUCE's alert window would crash on
    // the missing display: that counts as "Not Now".
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        // Here the answer arrives before `showOffer` returns, unlike with the window, so callers
        // must be ready for both.
        if (onResult)
            onResult (packOfferNotNow);
        return;
    }

    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::InfoIcon);
    // Each button's number becomes the modal result and reaches `onResult` unchanged, so these
    // must match what the result handlers compare with.
    window->addButton ("Install", packOfferInstall, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Change Folder...", packOfferChangeFolder);
    window->addButton ("Not Now", packOfferNotNow, juce::KeyPress (juce::KeyPress::escapeKey));
    // The last argument makes the window delete itself once dismissed; nothing may keep or delete
    // the pointer after this.
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}

std::optional<juce::File> JucePackPrompt::chooseFolder (const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser (title, start, {}, true);
    if (! chooser.browseForDirectory())
        return std::nullopt;
    return chooser.getResult();
}

bool offerSamplePack (bool workspaceHasSounds, const juce::File& defaultFolder, PackPrompt& prompt,
                      std::function<void (int)> onResult)
{
    // `onResult` is dropped without a call here; the false return is the only sign that no answer
    // will come.
    if (workspaceHasSounds)
        return false;
    prompt.showOffer (starterPackName, packOfferMessage (defaultFolder), std::move (onResult));
    return true;
}

juce::String packCompletionMessage (const juce::File& packFolder, const PackCompleteness& completeness)
{
    return juce::String (starterPackName) + " in:\n" + packFolder.getFullPathName() + "\nis missing "
           + juce::String (completeness.missing.size()) + " of its " + juce::String (completeness.expected)
           + " files. Install it again to complete it?";
}

bool offerPackCompletion (const juce::File& packFolder, PackPrompt& prompt, std::function<void (int)> onResult,
                          std::span<const unsigned char> archive)
{
    const auto completeness = checkStarterPack (packFolder, archive);
    // Also false for a complete pack and for a folder with none of its files; `onResult` is then
    // never called.
    if (! completeness.isIncomplete())
        return false;
    prompt.showOffer (starterPackName, packCompletionMessage (packFolder, completeness), std::move (onResult));
    return true;
}

void onPackCompletionResult (int result, const juce::File& packFolder, PackPrompt& prompt,
                             const std::function<void (const juce::File&)>& installInto)
{
    if (result == packOfferInstall)
    {
        // The callback here takes the pack's own folder, whereas `install` in `onPackPromptResult`
        // takes the parent. That is why the folder chosen below gets the pack's folder name
        // appended first.
        installInto (packFolder);
    }
    else if (result == packOfferChangeFolder)
    {
        // The callback is captured by copy because the chooser may answer long after this function
        // has returned and the caller's reference has gone. `packFolder` plays no part in this
        // branch.
        prompt.chooseFolderAsync (packFolderChooserTitle(), starterPackParentFolder(),
                                  [installInto] (std::optional<juce::File> folder)
                                  {
                                      if (folder)
                                          installInto (childWithin (*folder, starterPackFolderName));
                                  });
    }
}

void onPackPromptResult (int result, PackPrompt& prompt, const std::function<void (const juce::File&)>& install)
{
    if (result == packOfferInstall)
    {
        // Passes the parent folder, also when the offer was about another workspace folder.
        install (starterPackParentFolder());
    }
    else if (result == packOfferChangeFolder)
    {
        prompt.chooseFolderAsync (packFolderChooserTitle(), starterPackParentFolder(),
                                  [install] (std::optional<juce::File> folder)
                                  {
                                      // The chosen folder is passed on as it is, as a parent.
                                      // Cancelling gives no folder, and nothing is installed.
                                      if (folder)
                                          install (*folder);
                                  });
    }
}

} // namespace zem::tovens
