#pragma once

#include "library/SamplePackDownloader.h"
#include "library/StarterPackArchive.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <span>

/** The starter sample pack "ZEM Sprigpack 1": where the default drum-pack
    workspace is, the offer shown over an empty workspace, and the
    installation (download, unpack, clean, place into "Sprigpack 1"). The main
    view calls these; it owns the workspace and the rescan, and takes the new
    workspace from a successful `PackInstallResult`. Message thread, apart
    from the download thread. */
namespace zem::tovens
{

inline constexpr const char* starterPackName = "ZEM Sprigpack 1";
/** The folder the pack's sounds land in, below the chosen parent. */
inline constexpr const char* starterPackFolderName = "Sprigpack 1";
/** The pack's default kit (file name without ".zkit"), loaded after a scan of the workspace. */
inline constexpr const char* defaultKitName = "Sprigpack 1";
/** Both inside a private folder of the installation (see `makePrivatePackFolder`). */
inline constexpr const char* packArchiveFileName = "ZEM-Sprigpack-1.zip";
inline constexpr const char* packExtractFolderName = "zem-sample-pack-extract";
/** The private folders of installations are named this, a random part
    after it ("." before it beside a pack; earlier versions made them in the
    temporary folder without the dot). */
inline constexpr const char* packWorkFolderPrefix = "zem-sample-pack-";

//==============================================================================
// Folders

/** The user's music folder (JUCE's user music directory; on Windows the Music known folder). */
[[nodiscard]] juce::File userMusicFolder();
/** music/"ZEM": where "Install" and "Get Pack" put the pack, whatever the workspace is. */
[[nodiscard]] juce::File starterPackParentFolder();

/** The workspace a view starts with: "TOVENS_PACK_DIR" when set (existing or
    not); else in the music folder the first existing of "ZEM/Sprigpack 1",
    "ZEM/ZEM Sample Pack 1", "ZEM Drum Packs"; else "ZEM/Sprigpack 1". */
[[nodiscard]] juce::File defaultPackFolder();
/** The same rule for a given setting and music folder (a relative setting is
    taken from the working folder). */
[[nodiscard]] juce::File defaultPackFolderFor (const juce::String& packDirSetting, const juce::File& musicFolder);

//==============================================================================
// Download address

struct SamplePackUrl
{
    juce::String url;     // empty when none is configured
    juce::String problem; // why `url` may not be used, empty when it may
    [[nodiscard]] bool isUsable() const { return url.isNotEmpty() && problem.isEmpty(); }
};

/** The build's download address (the ZEM_SAMPLE_PACK_URL build setting, a
    whole address such as https://host/packs/ZEM-Sprigpack-1.zip); empty by
    default, and then the pack comes from the program itself. */
[[nodiscard]] juce::String builtInSamplePackUrl();

/** The setting when not blank, else `builtIn`. Only an http or https address
    with a host is usable: JUCE would read any other scheme (file:) locally.
    The address is handed to the HTTP client only, never to a shell. */
[[nodiscard]] SamplePackUrl samplePackUrlFrom (const juce::String& setting, const juce::String& builtIn = builtInSamplePackUrl());
/** `samplePackUrlFrom` with "TOVENS_SAMPLE_PACK_URL". */
[[nodiscard]] SamplePackUrl samplePackUrl();

//==============================================================================
// Messages

/** One message box of the installation: title "ZEM Sprigpack 1", one default button, no callback. */
struct PackNotice
{
    juce::String text;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon;
};

/** Shows the notice asynchronously; the installation does not wait for it. */
void showPackNotice (const PackNotice& notice);

//==============================================================================
// Installation

enum class PackInstallStatus
{
    installed,
    noUrl,             // nothing configured and no pack built in
    badUrl,            // the setting is not an http(s) address
    downloadFailed,    // cancelled, no answer, not 200, broken off, not writable
    notAPack,          // no entry could be read
    unzipFailed,       // unsafe, oversized, damaged or unwritable entry
    noSounds,
    destinationFailed, // "Sprigpack 1" could not be made a folder
    noTemporaryFolder, // no private folder for the archive could be made
    incomplete         // what was unpacked does not match the archive's list
};

struct PackInstallResult
{
    PackInstallStatus status = PackInstallStatus::noUrl;
    PackNotice notice;       // empty text when installed
    juce::File workspace;    // the pack's folder when installed: the view's new workspace
    PackMoveResult placed;   // what reached the workspace, and what stayed as it was
    PackDownloadResult download;
    [[nodiscard]] bool succeeded() const { return status == PackInstallStatus::installed; }
};

/** What an installation reaches outside itself; the defaults are the real ones. */
struct PackInstallServices
{
    /** Blocks until `url` is in `archive` or failed. Message thread. */
    std::function<PackDownloadResult (const juce::String& url, const juce::File& archive)> download;
    std::function<void (const PackNotice&)> showNotice;
    /** Where earlier versions made their private folders (they are removed
        as leftovers); an installation now makes its own beside the pack. */
    juce::File temporaryFolder;
    PackArchiveLimits limits;
    /** The pack built into the program: installed when no address is configured. */
    std::span<const unsigned char> embeddedArchive;
};

/** The progress-window download, `showPackNotice`, the user's temporary
    folder and the archive the build embedded. */
[[nodiscard]] PackInstallServices defaultPackInstallServices();

/** A new hidden folder of this user's own below `base` (".zem-sample-pack-"
    and a random name, mode 0700, made by this call, never an existing folder
    or a link), for the archive and the extraction folder of one
    installation, so two users or two installations never share them.
    Invalid when none could be made. */
[[nodiscard]] juce::File makePrivatePackFolder (const juce::File& base);

/** Downloads (or, with no address configured, takes the embedded archive),
    unpacks and installs the pack into `destination`, all or nothing: it is
    unpacked into a private folder beside the destination (the same file
    system), checked against the archive's list of files, and then, when the
    destination does not exist yet, put in its place with one rename. Into
    an existing destination (an earlier or interrupted install, the user's own
    files) only what it lacks is added, each file or folder by a rename;
    nothing there is replaced. Every failure is shown through `showNotice`,
    returned, and leaves the destination as it was; the private folder is
    removed on every way out (after a kill, by `removeStalePackLeftovers`).
    On success the caller makes `workspace` its workspace and rescans. */
PackInstallResult installSamplePackInto (const juce::File& destination,
                                         const PackInstallServices& services = defaultPackInstallServices());

/** `installSamplePackInto` parent/"Sprigpack 1". */
PackInstallResult installSamplePack (const juce::File& parent, const PackInstallServices& services = defaultPackInstallServices());

//==============================================================================
// After an interrupted installation

/** Removes what installations that did not end left behind (a program
    killed while installing): this user's private folders of
    `packWorkFolderPrefix` in `temporaryFolder` and beside `packFolder`, and
    the ".<name>.partial" copies below `packFolder`, unless an installation is
    running now (it holds a lock on its private folder). Links are never
    followed. Returns how many it removed. Message thread, at start-up. */
int removeStalePackLeftovers (const juce::File& packFolder, const juce::File& temporaryFolder);

/** How much of the built-in pack a folder holds. */
struct PackCompleteness
{
    int expected = 0;              // files the archive holds (below its top folder)
    juce::StringArray missing;     // of those, the ones the folder lacks ("Kits/A.zkit")
    /** Some of the pack is there, but not all of it: what an interrupted installation leaves. */
    [[nodiscard]] bool isIncomplete() const noexcept { return ! missing.isEmpty() && missing.size() < expected; }
};

/** The archive the build embedded. */
[[nodiscard]] std::span<const unsigned char> builtInStarterPackArchive() noexcept;

/** Compares the folder with the files of the archive (the built-in one by
    default), read the way an installation unpacks it. */
[[nodiscard]] PackCompleteness checkStarterPack (const juce::File& packFolder,
                                                 std::span<const unsigned char> archive = builtInStarterPackArchive());

//==============================================================================
// Offer

/** The offer's answers. */
enum PackOfferAnswer
{
    packOfferNotNow = 0,
    packOfferInstall = 1,
    packOfferChangeFolder = 2
};

/** The offer's text for a workspace folder (the path after a line break). */
[[nodiscard]] juce::String packOfferMessage (const juce::File& defaultFolder);
/** "Choose where to install ZEM Sprigpack 1". */
[[nodiscard]] juce::String packFolderChooserTitle();

/** The two dialogs of the offer. */
class PackPrompt
{
public:
    virtual ~PackPrompt() = default;
    /** Non-blocking: information icon, `title`, `message`, buttons "Install"
        (1, Return), "Change Folder..." (2), "Not Now" (0, Escape); the answer
        arrives later through `onResult`. */
    virtual void showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) = 0;
    /** Modal: returns when the chooser closes; nothing when the user picked no folder. */
    virtual std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) = 0;
    /** The same question for a host where nothing may wait (a plug-in's):
        `chosen` gets the answer once the chooser closes, perhaps later. By
        default the modal chooser, then the call. */
    virtual void chooseFolderAsync (const juce::String& title, const juce::File& start,
                                    std::function<void (std::optional<juce::File>)> chosen)
    {
        chosen (chooseFolder (title, start));
    }
};

/** JUCE's alert window (takes the focus, deletes itself when dismissed) and
    the native folder chooser. */
class JucePackPrompt final : public PackPrompt
{
public:
    void showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override;
    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override;
};

/** Shows the offer unless the last scan found sounds; true when it was shown. */
bool offerSamplePack (bool workspaceHasSounds, const juce::File& defaultFolder, PackPrompt& prompt,
                      std::function<void (int)> onResult);

/** Acts on an answer: 1 installs into `starterPackParentFolder`; 2 asks for
    a folder (starting there, through chooseFolderAsync) and installs into it
    when one was picked; anything else does nothing. `install` is the view's
    installation (which ends with its rescan). */
void onPackPromptResult (int result, PackPrompt& prompt, const std::function<void (const juce::File&)>& install);

/** The offer over a pack folder that `checkStarterPack` finds incomplete. */
[[nodiscard]] juce::String packCompletionMessage (const juce::File& packFolder, const PackCompleteness& completeness);

/** Shows the offer (the same dialog: "Install" completes the pack in its
    folder, "Change Folder..." installs it elsewhere, "Not Now") when the
    folder holds part of the pack; true when it was shown. */
bool offerPackCompletion (const juce::File& packFolder, PackPrompt& prompt, std::function<void (int)> onResult,
                          std::span<const unsigned char> archive = builtInStarterPackArchive());

/** Acts on an answer to that offer: 1 completes the pack in `packFolder`; 2
    asks for a folder (starting at `starterPackParentFolder`) and installs
    into its "Sprigpack 1"; anything else does nothing. `installInto` is the
    view's installation into a pack folder (`installSamplePackInto`, then
    its rescan). */
void onPackCompletionResult (int result, const juce::File& packFolder, PackPrompt& prompt,
                             const std::function<void (const juce::File&)>& installInto);

} // namespace zem::tovens
