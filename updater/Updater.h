#pragma once

// The program's updater. Once a day or on request it asks the update service
// for a newer version (UpdateAnswer.h), downloads an offered installer on a
// one-shot background job, checks it against the signed digest, and on the
// user's request backs up the settings and starts the installer.
//
// Threads: every public member runs on the message thread. A job works on its
// own copy of the Config and writes only the shared atomic progress; its
// results come back as posted messages that run only while the shared alive
// flag says the Updater still exists.
//
// Platform layer: the service transport (Config::fetch), the download stream
// (Config::openDownload) and the installer start (Config::launcher) are
// functions, so a test or another platform can supply its own.

#include "updater/UpdateAnswer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace zem::tovens
{

/** Opens a download address for reading; nullptr when no stream could be opened. */
using DownloadOpener = std::function<std::unique_ptr<juce::InputStream> (const juce::String& url, int timeoutMs)>;

/** How a verified installer is handed to the system. None of these runs a shell. */
struct InstallerLauncher
{
    /** Starts the program file with its command-line switches; true only when
        it really started (on Linux: its exec succeeded). */
    std::function<bool (const juce::File& program, const juce::String& switches)> startWithArguments;
    /** Opens the file with the system's handler for its type; true when accepted. */
    std::function<bool (const juce::File& file)> openWithSystem;
    /** Shows the file in the system's file browser. */
    std::function<void (const juce::File& file)> reveal;

    /** The real system calls of this platform. */
    static InstallerLauncher system();
};

class Updater
{
public:
    struct Config
    {
        Config();

        juce::String productId, productName, version;
        juce::String platform;                 // "win", "mac" or "linux" (runningPlatform()); empty becomes "win"
        ServerFetch fetch;                     // empty: httpJsonRequest bound to serviceAddress
        VerificationKey verificationKey;       // the build's key (all zero: none, nothing is trusted)
        juce::File stateFile;                  // empty: "Updates.json" in the maker's folder
        juce::File downloadFolder;             // empty: "ZEM Updates" in the temporary folder
        std::function<std::int64_t()> clock;   // seconds since 1970; empty: the system clock
        bool pluginBuild = false;
        juce::Array<juce::File> backupSources; // empty: defaultBackupSources()
        juce::File backupsFolder;              // empty: "Backups" in the maker's folder
        int backupsToKeep = 5;

        juce::String serviceAddress;           // the service's base address, no trailing slash; the build's setting.
                                               // Empty with no fetch: this build has no update service.
        DownloadOpener openDownload;           // empty: juce::URL streams
        InstallerLauncher launcher;            // empty members: InstallerLauncher::system()
        juce::File programFile;                // the running program, swapped by a Linux update; empty: this executable
    };

    enum class State { Idle, Downloading, Ready, Failed };

    explicit Updater (Config);
    /** Drops the results of a job still running; does not wait for it. */
    ~Updater();

    /** "win", "mac" or "linux": the platform this program was built for. */
    [[nodiscard]] static juce::String runningPlatform();

    /** A program started by a Linux update finds the process id of the
        program that started it here, and waits for that one to end first. */
    static constexpr const char* restartAfterVariable = "ZEM_TOVENS_RESTART_AFTER";

    /** False in a build without an update service: no check ever starts and
        the status says so. */
    [[nodiscard]] bool hasService() const noexcept { return serviceAvailable; }

    /** Starts a check when automatic checks are on and a day (86400 s) has passed since the last one. */
    void checkDaily();
    /** Starts a check now unless a job runs. */
    void checkNow();

    [[nodiscard]] bool checksEnabled() const;
    void setChecksEnabled (bool shouldCheck);

    [[nodiscard]] juce::String statusText() const;
    [[nodiscard]] State getState() const noexcept { return state; }
    [[nodiscard]] const UpdateInfo& getInfo() const noexcept { return info; }
    [[nodiscard]] bool isPluginBuild() const noexcept { return config.pluginBuild; }
    [[nodiscard]] bool isBusy() const noexcept { return busy.load (std::memory_order_acquire); }
    [[nodiscard]] const juce::File& getDownloadedFile() const noexcept { return downloadedFile; }
    [[nodiscard]] const Config& getConfig() const noexcept { return config; }

    /** In state Ready: backs up the settings, then starts the installer. True when it was handed over. */
    bool install();

    /** The new backup folder, or an empty File (nothing to copy, or a failure with its text). */
    juce::File backupSettings (juce::String& error);
    [[nodiscard]] juce::Array<juce::File> defaultBackupSources() const;
    /** Copies the folder's visible contents into target, files over 64 MiB left out; skips the entry equal to skip. */
    static bool copyForBackup (const juce::File& source, const juce::File& target, const juce::File& skip);

    /** Platform "linux", a ".zip" download: unpacks it and swaps in the plug-in bundle and (stand-alone) the program. */
    bool installZip();

    [[nodiscard]] juce::File defaultVst3Folder() const;
    [[nodiscard]] juce::File vst3Folder() const;
    void setVst3Folder (const juce::File& folder);
    [[nodiscard]] bool offersVst3FolderChoice() const;
    [[nodiscard]] bool usesCustomVst3Folder() const;
    /** The installer's switches for this build and VST3 folder. */
    [[nodiscard]] juce::String installerSwitches() const;

    /** Job thread: the update query against the Config's service. */
    static UpdateInfo fetchUpdateInfo (const Config&);
    /** Whether a download of this file name can be installed on the platform
        (Linux: only a ".zip" archive). */
    [[nodiscard]] static bool isInstallableOn (const juce::String& platform, const juce::String& fileName);
    /** Job thread: downloads and verifies info's installer; false with error text otherwise. */
    static bool download (const Config&, const UpdateInfo&, juce::File& file, juce::String& error,
                          std::atomic<float>& progress);
    /** The stored name of a download: the address's last part, decoded and made a safe file name. */
    static juce::String downloadFileName (const juce::String& url);

    /** Called on the message thread after every change the update row shows. */
    std::function<void()> onChange;

private:
    using Action = std::function<void (Updater&)>;

    [[nodiscard]] juce::var readState() const;
    void writeStateKey (const juce::Identifier& key, const juce::var& value) const;
    [[nodiscard]] juce::String stateText (const juce::Identifier& key) const;
    void startCheck();
    static void runCheck (Updater* target, std::weak_ptr<bool> alive, Config, std::shared_ptr<std::atomic<float>>);
    static void postResult (Updater* target, std::weak_ptr<bool> alive, Action);
    void changed();

    Config config;
    State state = State::Idle;
    UpdateInfo info;
    juce::File downloadedFile;
    juce::String errorText;
    std::shared_ptr<std::atomic<float>> progress = std::make_shared<std::atomic<float>> (0.0f);
    std::atomic<bool> busy { false };
    bool checkEnded = false;
    bool serviceAvailable = true;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Updater)
};

/** The file's SHA-512 as 128 lower-case hex digits; empty when it is no
    regular file or cannot be read. */
juce::String sha512HexOfFile (const juce::File&);
/** The same for what a stream still holds. */
juce::String sha512HexOfStream (juce::InputStream&);

} // namespace zem::tovens
