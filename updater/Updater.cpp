/*
 * Looks for a newer version, downloads it, checks its digest and installs it. checkDaily() and
 * checkNow() start a background job that works on copies and posts its results to the message
 * thread, where the state, offer, file and error text change and onChange is called. install()
 * needs the Ready state that such a job leaves behind; it backs up the settings, checks the digest
 * again and then starts an installer or swaps in the contents of an archive. The busy flag spans a
 * whole check with its download, so one job runs at a time per Updater. Settings live in a JSON
 * file that is read again at each use.
 */
#include "updater/Updater.h"

#include "documents/DocumentFile.h"
#include "documents/FolderPaths.h"
#include "documents/RegularFiles.h"
#include "library/StarterPackArchive.h"
#include "updater/Sha512.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>
// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;
#endif

#ifndef ZEM_UPDATE_SERVICE_URL
 #define ZEM_UPDATE_SERVICE_URL ""
#endif
#ifndef ZEM_UPDATE_PUBLIC_KEY
 #define ZEM_UPDATE_PUBLIC_KEY ""
#endif

namespace zem::tovens
{
namespace
{
constexpr std::int64_t secondsPerDay = 86400;
constexpr juce::int64 largestBackedUpFile = 67108864;   // 64 MiB
// Downloads and digests go through blocks of this size, so memory use does not grow with the file.
constexpr int blockBytes = 65536;
constexpr int downloadBufferBytes = 16384;
constexpr int downloadTimeoutMs = 15000;

/** "ZEM Updates" in the temporary folder, one per user: the temporary folder
    is shared, and another user must not be able to make our folder first. */
juce::File defaultDownloadFolder()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
   #if JUCE_WINDOWS
    return temp.getChildFile ("ZEM Updates");
   #else
    return temp.getChildFile ("ZEM Updates-" + juce::String ((juce::uint64) ::geteuid()));
   #endif
}

juce::File makersFolder()
{
    // The default home of both the state file and the backups. It is also a backup source itself,
    // so the backups folder normally lies inside what is being backed up; copyForBackup() skips it
    // for that reason.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("ZEM Labs");
}

/** The build's key: 64 hex digits; anything else leaves the key unset (nothing is trusted). */
VerificationKey builtInKey()
{
    VerificationKey key {};
    const juce::String hex (ZEM_UPDATE_PUBLIC_KEY);
    if (hex.length() != 64 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return key;
    // Two digits make one byte: i = 0 reads characters 0 and 1, i = 31 reads characters 62 and 63.
    for (int i = 0; i < 32; ++i)
        key[(size_t) i] = (std::uint8_t) hex.substring (2 * i, 2 * i + 2).getHexValue32();
    return key;
}

// Turns "+" into a space and "%41" into "A" (4 * 16 + 1 = 65). A "%" without two hex digits after
// it is kept as it stands. The result is empty when the decoded bytes are not valid UTF-8.
juce::String decodeUrlEscapes (const juce::String& text)
{
    // Collected as bytes, since one character can be spread over several escapes: "%C3%A9" is a
    // single letter. Validity can therefore be judged only once the whole text is decoded.
    juce::MemoryOutputStream bytes;
    const auto utf8 = text.toStdString();
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        const char c = utf8[i];
        if (c == '+')
            bytes.writeByte (' ');
        else if (c == '%' && i + 2 < utf8.size() && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) utf8[i + 1]) >= 0
                 && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) utf8[i + 2]) >= 0)
        {
            bytes.writeByte ((char) (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) utf8[i + 1]) * 16
                                     + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) utf8[i + 2])));
            // Steps over the two digits; the loop's own increment steps over the "%".
            i += 2;
        }
        else
            bytes.writeByte (c);
    }
    const auto* data = static_cast<const char*> (bytes.getData());
    if (! juce::CharPointer_UTF8::isValidString (data, (int) bytes.getDataSize()))
        return {};
    return juce::String::fromUTF8 (data, (int) bytes.getDataSize());
}

#if ! JUCE_WINDOWS
/** Starts the program detached (its own session, reaped at once, so it never
    lingers as a zombie) and reports whether its exec really succeeded: the
    exec closes a close-on-exec pipe, a failed exec writes its error into it.
    The started program learns this program's process id through
    Updater::restartAfterVariable. Everything the child runs between fork and
    exec is async-signal-safe; the argument and environment arrays are built
    before the fork. */
bool startDetachedChecked (const juce::StringArray& args)
{
    // The exec below reads argv[0], so there must be at least the program's path.
    if (args.isEmpty())
        return false;
    std::vector<std::string> argStore;
    for (const auto& a : args)
        argStore.push_back (a.toStdString());
    // The pointers are taken in a second pass, after the last push_back: a growing vector moves
    // its strings and would leave earlier pointers dangling.
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back (a.data());
    // execve() finds the end of both arrays by this null pointer.
    argv.push_back (nullptr);

    const std::string marker = std::string (Updater::restartAfterVariable) + "=";
    std::vector<std::string> envStore;
    // A marker inherited from an earlier restart is dropped, so the new program sees just the one
    // added below.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::string_view (*e).substr (0, marker.size()) != marker)
            envStore.emplace_back (*e);
    // getpid() runs before the fork and so names this program, not one of the children.
    envStore.push_back (marker + std::to_string ((long long) ::getpid()));
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    int fds[2];
    // Close-on-exec is set as the pipe is made, which leaves no moment in which another thread's
    // exec could pass the ends on. It also makes a successful exec close the write end, the signal
    // the parent reads below.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    const pid_t first = ::fork();
    if (first < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return false;
    }
    if (first == 0)
    {
        ::close (fds[0]);
        ::setsid();
        // The second fork lets the first child exit at once, so the started program is no child of
        // this one and needs no waiting for. As it does not lead the session made by setsid(), it
        // cannot pick up a controlling terminal by opening one.
        const pid_t second = ::fork();
        // _exit() rather than exit(): the exit handlers and unflushed buffers copied from the
        // parent must not run a second time here.
        if (second > 0)
            ::_exit (0);
        if (second == 0)
            ::execve (argv[0], argv.data(), envp.data());
        // Here only when the second fork or the exec failed.
        const int error = errno;
        [[maybe_unused]] const auto written = ::write (fds[1], &error, sizeof error);
        ::_exit (second < 0 ? 1 : 127);
    }

    ::close (fds[1]);
    // The parent's own write end had to be closed first; while it stayed open, the read below
    // could not reach end of file.
    int status = 0;
    // Collects the first child, which exits at once unless its fork failed. A signal can interrupt
    // the wait, so EINTR means try again.
    while (::waitpid (first, &status, 0) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    ssize_t got = 0;
    // Blocks until the exec has worked or failed. Success gives 0 bytes; a failure gives the bytes
    // of the errno value, so got is above 0 and the function returns false.
    do
        got = ::read (fds[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close (fds[0]);
    // End of file without a word: the exec closed the pipe. The first child
    // exits 0 only after it forked the second.
    return got == 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
#endif

/** A zero-length stream of unknown length is fine; the digest decides. */
std::unique_ptr<juce::InputStream> openUrlStream (const juce::String& url, int timeoutMs)
{
    return juce::URL (url).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                  .withConnectionTimeoutMs (timeoutMs));
}
} // namespace

//==============================================================================
InstallerLauncher InstallerLauncher::system()
{
    InstallerLauncher l;
    // Arguments go to the new process as a list (POSIX) or through the system's
    // program start (Windows); never through a command interpreter.
    l.startWithArguments = [] (const juce::File& program, const juce::String& switches) {
       #if JUCE_WINDOWS
        return program.startAsProcess (switches);
       #else
        // Splits at spaces outside quotes: /SP- /VST3DIR="/home/a b" becomes two tokens, and the
        // second reaches the program as /VST3DIR=/home/a b.
        juce::StringArray tokens;
        tokens.addTokens (switches, " ", "\"");
        tokens.removeEmptyStrings();
        juce::StringArray args { program.getFullPathName() };
        for (const auto& t : tokens)
            args.add (t.removeCharacters ("\""));   // one argument each, quotes only grouped the words
        return startDetachedChecked (args);
       #endif
    };
    l.openWithSystem = [] (const juce::File& file) {
       #if JUCE_LINUX || JUCE_BSD
        juce::ChildProcess process;
        // True means that xdg-open was started, not that it could open the file. The ChildProcess
        // may go out of scope, as deleting it does not end the process.
        return process.start (juce::StringArray { "xdg-open", file.getFullPathName() }, 0);
       #else
        return file.startAsProcess();
       #endif
    };
    l.reveal = [] (const juce::File& file) { file.revealToUser(); };
    return l;
}

//==============================================================================
Updater::Config::Config()
    : verificationKey (builtInKey()), serviceAddress (ZEM_UPDATE_SERVICE_URL)
{
}

// The other methods compare config.platform with these names to choose the accepted file types,
// the way to install and the VST3 folder.
juce::String Updater::runningPlatform()
{
   #if JUCE_WINDOWS
    return "win";
   #elif JUCE_MAC
    return "mac";
   #else
    return "linux";
   #endif
}

// Fills in each part of the configuration that the caller left unset, so callers can replace
// single parts such as the clock or the fetch function. After this the functions can be called
// without a test for null.
Updater::Updater (Config c) : config (std::move (c))
{
    // Must come before the default fetch is set below; from then on fetch is always present and
    // says nothing about a service.
    serviceAvailable = static_cast<bool> (config.fetch) || config.serviceAddress.isNotEmpty();
    if (config.platform.isEmpty())
        config.platform = "win";
    if (! config.fetch)
    {
        // The lambda captures a copy of the address and not `this`, because the configuration is
        // copied into background jobs that can outlive the Updater.
        const auto base = config.serviceAddress;
        config.fetch = [base] (const juce::String& method, const juce::String& path, const juce::var& body) {
            return httpJsonRequest (base, method, path, body);
        };
    }
    if (config.stateFile == juce::File())
        config.stateFile = makersFolder().getChildFile ("Updates.json");
    if (config.downloadFolder == juce::File())
        config.downloadFolder = defaultDownloadFolder();
    // The clock counts whole seconds, the unit of secondsPerDay and of the stored check time.
    if (! config.clock)
        config.clock = [] { return (std::int64_t) (juce::Time::currentTimeMillis() / 1000); };
    if (config.backupsFolder == juce::File())
        config.backupsFolder = makersFolder().getChildFile ("Backups");
    if (! config.openDownload)
        config.openDownload = openUrlStream;
    if (config.programFile == juce::File())
        config.programFile = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto real = InstallerLauncher::system();
    // Each function is filled in alone, so a caller may replace just one of them.
    if (! config.launcher.startWithArguments) config.launcher.startWithArguments = real.startWithArguments;
    if (! config.launcher.openWithSystem) config.launcher.openWithSystem = real.openWithSystem;
    if (! config.launcher.reveal) config.launcher.reveal = real.reveal;
}

// Does not wait for a running job, which carries on with its own copies. Its posted actions find
// the flag false or already gone and do nothing.
Updater::~Updater()
{
    *alive = false;
}

//==============================================================================
juce::var Updater::readState() const
{
    // A file that is missing, unreadable or not a JSON object gives an empty object. Callers can
    // thus look up any key and get a void value, and writeStateKey() has an object to add to.
    std::string text;
    if (readFileText (config.stateFile.getFullPathName().toStdString(), text).ok)
        if (auto parsed = parseJuceJsonOrVoid (text); parsed.getDynamicObject() != nullptr)
            return parsed;
    return juce::var (new juce::DynamicObject());
}

void Updater::writeStateKey (const juce::Identifier& key, const juce::var& value) const
{
    // Reads the file again and changes one key, so that keys stored by others in the meantime are
    // carried over.
    auto stored = readState();
    stored.getDynamicObject()->setProperty (key, value);
    (void) createFolders (parentFolderOf (config.stateFile));
    // The shared safe write: a temporary file of this writer's own that then
    // replaces the file, so a failed write never leaves a half-written state
    // file, and the program and a plug-in writing at once never meet.
    const auto text = juce::JSON::toString (stored, false, 15);
    (void) writeFileReplacing (config.stateFile.getFullPathName().toStdString(),
                               withCrLfLineEnds ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }));
}

juce::String Updater::stateText (const juce::Identifier& key) const
{
    return readState()[key].toString();
}

bool Updater::checksEnabled() const
{
    const auto value = readState()["checks_enabled"];
    // With no value stored, checks are on.
    return value.isVoid() || (bool) value;
}

void Updater::setChecksEnabled (bool shouldCheck)
{
    writeStateKey ("checks_enabled", shouldCheck);
    changed();
}

void Updater::changed()
{
    if (onChange)
        onChange();
}

//==============================================================================
void Updater::checkDaily()
{
    if (! serviceAvailable)
        return;
    const auto stored = readState();
    // The same rule as checksEnabled(), applied to the state already read so that the file is not
    // read twice.
    const auto enabled = stored["checks_enabled"];
    if (! enabled.isVoid() && ! (bool) enabled)
        return;

    // One key per product, so that products sharing the state file each keep their own day.
    const auto key = juce::Identifier ("last_check_" + config.productId);
    const std::int64_t now = config.clock();
    // A missing key reads as 0, which makes the first call due at once.
    const std::int64_t last = (juce::int64) stored[key];
    // With a last check at 1000000, a call at 1086399 is 86399 seconds later and waits; one at
    // 1086400 starts the check.
    if (now - last >= secondsPerDay)
    {
        // Stored before the check runs: a failed check still counts as the day's check.
        writeStateKey (key, (juce::int64) now);
        startCheck();
    }
}

// Ignores the switch and the time of the last check, and leaves that time unchanged.
void Updater::checkNow()
{
    if (serviceAvailable)
        startCheck();
}

void Updater::startCheck()
{
    // The exchange tests and sets the flag in one step: the caller that gets false goes on, others
    // return while a job is under way. The flag is cleared by the job's last posted action, or
    // below when no thread could be started.
    if (busy.exchange (true, std::memory_order_acq_rel))
        return;

    // The job owns copies only; it reaches this object solely through posted
    // actions that first check the alive flag on the message thread.
    auto* target = this;
    std::weak_ptr<bool> weakAlive = alive;
    auto jobConfig = config;
    // Shared ownership keeps the number valid for the job even after the Updater is gone.
    auto jobProgress = progress;
    const bool launched = juce::Thread::launch ([target, weakAlive, jobConfig, jobProgress]() mutable {
        runCheck (target, weakAlive, std::move (jobConfig), jobProgress);
    });
    if (! launched)
    {
        // No thread: the check ends at once as unreachable instead of leaving busy set forever.
        busy.store (false, std::memory_order_release);
        // An empty info together with checkEnded is what statusText() shows as an unreachable
        // server.
        info = {};
        state = State::Idle;
        checkEnded = true;
        changed();
    }
}

// Runs on the background thread and posts either one action that ends in Idle, or two: Downloading
// before the download, then Ready or Failed after it. It uses `target` just to pass it on, since
// the object may be gone by then.
void Updater::runCheck (Updater* target, std::weak_ptr<bool> alive, Config jobConfig,
                        std::shared_ptr<std::atomic<float>> jobProgress)
{
    const auto result = fetchUpdateInfo (jobConfig);
    if (result.hasData && result.updateAvailable)
    {
        // Posted before the download starts, because download() blocks this thread while the
        // message thread shows the percentage.
        postResult (target, alive, [result] (Updater& u) {
            u.info = result;
            u.state = State::Downloading;
        });

        juce::File file;
        juce::String error;
        const bool ok = download (jobConfig, result, file, error, *jobProgress);
        // The file, the state and the release of busy arrive in one action, so no new check can
        // begin between them.
        postResult (target, alive, [ok, file, error] (Updater& u) {
            u.downloadedFile = file;
            u.errorText = error;
            u.state = ok ? State::Ready : State::Failed;
            u.busy.store (false, std::memory_order_release);
        });
        return;
    }

    // Reached both when there is no newer version and when the server gave no usable answer;
    // result.reached lets statusText() tell the two apart.
    postResult (target, alive, [result] (Updater& u) {
        u.info = result;
        u.state = State::Idle;
        u.checkEnded = true;
        u.busy.store (false, std::memory_order_release);
    });
}

void Updater::postResult (Updater* target, std::weak_ptr<bool> alive, Action action)
{
    // The flag is tested on the message thread, where the Updater is also destroyed, so it cannot
    // vanish between the test and the action. lock() gives null once the Updater is gone.
    juce::MessageManager::callAsync ([target, alive = std::move (alive), action = std::move (action)] {
        const auto flag = alive.lock();
        if (flag == nullptr || ! *flag)
            return;
        action (*target);
        target->changed();
    });
}

juce::String Updater::statusText() const
{
    if (! serviceAvailable)
        return "Updates Are Not Available In This Build";
    switch (state)
    {
        // Idle covers four texts, and the order of the tests matters: a running check hides the
        // previous result, a reached server counts before an ended check, and before the first
        // check the text is empty.
        case State::Idle:
            if (busy.load (std::memory_order_acquire))
                return "Checking";
            if (info.reached)
                return "Up To Date";
            if (checkEnded)
                return "Can't Reach The Update Server";
            return {};
        case State::Downloading:
        {
            // 0.125 becomes 12.5 and shows as 12%, 0.375 becomes 37.5 and shows as 38%.
            const float percent = progress->load (std::memory_order_relaxed) * 100.0f;
            return "Downloading " + juce::String ((int) std::nearbyint (percent)) + "%";   // halves to even
        }
        case State::Ready:
            return config.pluginBuild ? "Update " + info.latest + " Ready, Close Your DAW To Install"
                                      : "Restart To Update To " + info.latest;
        case State::Failed:
            return errorText;
    }
    return {};
}

//==============================================================================
UpdateInfo Updater::fetchUpdateInfo (const Config& c)
{
    const auto response = c.fetch ("GET", updateQueryPath (c.productId, c.version, c.platform), juce::var());
    // One comparison for 200 to 299: 204 gives 4 and passes, 300 gives 100 and fails, and 199
    // gives -1, which wraps to a huge unsigned number and fails too. The empty result leaves
    // reached false.
    if ((unsigned) (response.status - 200) > 99u)
        return {};
    auto result = parseUpdateInfo (response.json, c.verificationKey, c.productId, c.version);
    // Set after the parse, which builds a new result: a 2xx answer counts as reached whether or
    // not it holds an offer.
    result.reached = true;
    return result;
}

juce::String Updater::downloadFileName (const juce::String& url)
{
    // Cut first, decoded second, so that an escaped slash or question mark cannot move the cut:
    // "files/Setup%201.exe?x=1" gives "Setup%201.exe" and then "Setup 1.exe".
    auto name = decodeUrlEscapes (url.fromLastOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false));
    name = juce::File::createLegalFileName (name);
    // createLegalFileName keeps dots: no ".", ".." or hidden names inside the download folder.
    name = name.trimCharactersAtStart (". ").trimEnd();
    name = name.removeCharacters ("/\\");
    // Decoding and trimming can leave nothing, but the download still needs a name.
    return name.isEmpty() ? juce::String ("ZEM Update") : name;
}

bool Updater::isInstallableOn (const juce::String& platform, const juce::String& fileName)
{
    // Windows and macOS installers are started or opened by their type; on
    // Linux only the archive that is unpacked and swapped in place can install.
    return platform != "linux" || fileName.endsWithIgnoreCase (".zip");
}

bool Updater::download (const Config& c, const UpdateInfo& offer, juce::File& file, juce::String& error,
                        std::atomic<float>& progressOut)
{
    // Tested before a folder is made or a connection opened. An offer without a digest is refused
    // here, so the comparisons below never have an empty expected value.
    if (offer.url.isEmpty() || offer.sha512.isEmpty() || ! isAllowedDownloadUrl (offer.url, c.serviceAddress)
        || ! isInstallableOn (c.platform, downloadFileName (offer.url)))
    {
        error = "No Download For This Computer";
        return false;
    }

    // The folder is this user's alone, so what is checked there stays what is used.
    if (! makePrivateFolder (c.downloadFolder))
    {
        error = "Can't Save The Download";
        return false;
    }
    const auto name = downloadFileName (offer.url);
    const auto target = c.downloadFolder.getChildFile (name);
    // The data is collected under this name, so the final name appears only after the digest has
    // matched.
    const auto part = c.downloadFolder.getChildFile (name + ".part");

    // A download finished earlier is used again without a connection, provided its digest still
    // matches.
    if (target.existsAsFile() && sha512HexOfFile (target).equalsIgnoreCase (offer.sha512))
    {
        file = target;
        return true;
    }

    auto stream = c.openDownload (offer.url, downloadTimeoutMs);
    if (stream == nullptr)
    {
        error = "Can't Reach The Server";
        return false;
    }

    // FileOutputStream appends to an existing file, so the rest of an interrupted download would
    // end up in front of the new data.
    part.deleteFile();
    {
        // The stream lives in this inner block so that the file is flushed and closed before its
        // digest is taken and before it is renamed.
        auto out = std::make_unique<juce::FileOutputStream> (part, downloadBufferBytes);
        if (! out->openedOk())
        {
            error = "Can't Save The Download";
            return false;
        }
        // Can be -1 when the server names no length; the percentage then stays where it is until
        // the download is complete.
        const auto total = stream->getTotalLength();
        juce::int64 received = 0;
        juce::HeapBlock<char> block (blockBytes);
        for (;;)
        {
            // Both the end of the data (0) and an error (negative) end the loop. Whether the file
            // is whole is left to the digest.
            const int got = stream->read (block.get(), blockBytes);
            if (got <= 0)
                break;
            if (! out->write (block.get(), (size_t) got))
                break;   // a short file fails the digest below
            received += got;
            // 32768 of 131072 bytes gives 0.25, which statusText() shows as 25%.
            if (total > 0)
                progressOut.exchange ((float) ((double) received / (double) total));
        }
        out->flush();
    }

    // Only a complete file with the signed digest replaces the previous one.
    if (sha512HexOfFile (part).equalsIgnoreCase (offer.sha512))
    {
        target.deleteFile();
        if (! part.moveFileTo (target))
        {
            part.deleteFile();
            error = "Can't Save The Download";
            return false;
        }
        // Brings the progress to its end even when the length was unknown.
        progressOut.exchange (1.0f);
        file = target;
        return true;
    }

    part.deleteFile();
    error = "Download Was Damaged, Try Again";
    return false;
}

// Gives 128 lower-case hex digits. A read error ends the loop like the end of the data, so the
// digest then covers just the bytes read so far.
juce::String sha512HexOfStream (juce::InputStream& in)
{
    Sha512 hasher;
    juce::HeapBlock<char> block (blockBytes);
    for (;;)
    {
        const int got = in.read (block.get(), blockBytes);
        if (got <= 0)
            break;
        hasher.update (block.get(), (size_t) got);
    }
    const auto digest = hasher.finish();
    // The group size of 0 leaves out the spaces that toHexString() puts between bytes by default;
    // with them no comparison would match.
    return juce::String::toHexString (digest.data(), (int) digest.size(), 0);
}

juce::String sha512HexOfFile (const juce::File& f)
{
    // A file that cannot be opened gives an empty string. Callers must make sure that the digest
    // they expect is not empty, or the two would count as equal.
    const auto in = openRegularFile (f);
    return in != nullptr ? sha512HexOfStream (*in) : juce::String();
}

//==============================================================================
bool Updater::install()
{
    // Reports true when the installer or the new program was started, which is the caller's sign
    // to quit. False with the state Failed means that errorText holds the reason.
    if (state != State::Ready || ! downloadedFile.existsAsFile())
        return false;

    juce::String error;
    // Comes before anything on the disk is replaced. Success is read from the error text and not
    // from the returned File, which is also empty when there was nothing to back up.
    backupSettings (error);
    if (error.isNotEmpty())
    {
        errorText = error;
        state = State::Failed;
        changed();
        return false;
    }

    // The file waited in the download folder since the download: it is started
    // only from there, while the folder is still this user's alone, and only
    // when it still has the signed digest.
    if (downloadedFile.getParentDirectory() != config.downloadFolder || ! makePrivateFolder (config.downloadFolder)
        || ! sha512HexOfFile (downloadedFile).equalsIgnoreCase (info.sha512))
    {
        errorText = "Download Was Damaged, Try Again";
        state = State::Failed;
        changed();
        return false;
    }

    const auto extension = downloadedFile.getFileExtension().toLowerCase();
    // Decided by platform before the file type: on Linux the archive is the one type that
    // installs, and this program does the unpacking itself.
    if (config.platform == "linux")
        return extension == ".zip" && installZip();
    if (extension == ".pkg")
        return config.launcher.openWithSystem (downloadedFile);
    if (extension == ".exe")
        return config.launcher.startWithArguments (downloadedFile, installerSwitches());
    // Another file type is only shown in its folder for the user to finish by hand. False keeps
    // the program running and the state stays Ready.
    config.launcher.reveal (downloadedFile);
    return false;
}

juce::String Updater::installerSwitches() const
{
    // A plug-in build leaves out /SILENT, so the installer is not asked to run quietly.
    juce::String switches = config.pluginBuild ? "/SP-" : "/SILENT /SP- /NOCANCEL /CLOSEAPPLICATIONS";
    // The quotes keep a path with spaces in one argument, as in /VST3DIR="D:\My Plugins".
    if (usesCustomVst3Folder())
        switches << " /VST3DIR=\"" << vst3Folder().getFullPathName() << "\"";
    return switches;
}

//==============================================================================
juce::Array<juce::File> Updater::defaultBackupSources() const
{
    juce::Array<juce::File> sources;
    // Drops folders that do not exist and those already listed, so nothing is copied twice under
    // the same path.
    auto addFolder = [&sources] (const juce::File& f) {
        if (f.isDirectory() && ! sources.contains (f))
            sources.add (f);
    };
    addFolder (makersFolder());

    juce::Array<juce::File> roots { juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory) };
    // The variable may be unset or hold a relative path, and juce::File wants an absolute one.
    const auto local = juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {});
    if (local.isNotEmpty() && juce::File::isAbsolutePath (local))
        roots.add (juce::File (local));
    for (const auto& root : roots)
        addFolder (root.getChildFile ("ZEM_Tovens"));
    return sources;
}

// Copies one level and calls itself for each subfolder. Hidden entries are left out. A failure is
// remembered while the rest is still copied, and the caller then discards the whole backup.
bool Updater::copyForBackup (const juce::File& source, const juce::File& target, const juce::File& skip)
{
    if (! target.createDirectory())
        return false;

    bool ok = true;
    for (const auto& entry : source.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
    {
        // Without this test a backups folder inside the source would be copied into the backup
        // being made within it.
        if (entry == skip)
            continue;
        if (entry.isDirectory())
        {
            // The call stands before `&& ok`; the other way round, one failure would stop later
            // folders from being copied at all.
            ok = copyForBackup (entry, target.getChildFile (entry.getFileName()), skip) && ok;
            continue;
        }
        // Left out without counting as a failure. A file of exactly 67108864 bytes is still
        // copied, one byte more is not.
        if (entry.getSize() > largestBackedUpFile)
            continue;
        ok = entry.copyFileTo (target.getChildFile (entry.getFileName())) && ok;
    }
    return ok;
}

juce::File Updater::backupSettings (juce::String& error)
{
    const auto sources = config.backupSources.isEmpty() ? defaultBackupSources() : config.backupSources;
    const auto& backups = config.backupsFolder;

    // Year first and fixed width, so that sorting by name is sorting by time; the clean-up below
    // relies on it.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M");
    auto dest = backups.getChildFile (juce::File::createLegalFileName (stamp + " " + config.productName + " " + config.version));
    // The stamp goes down to the minute only, so a second backup in the same minute takes a
    // numbered name.
    if (dest.exists())
        dest = dest.getNonexistentSibling (false);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    bool copied = false, ok = true;
    for (const auto& source : sources)
    {
        if (! source.isDirectory() || isFolderOrInside (source, backups))
            continue;
        // The path below the home folder keeps sources of the same name apart, as with two
        // ZEM_Tovens folders under different roots. A source outside the home folder goes in under
        // its bare name.
        const auto relative = pathBelow (source, home).value_or (source.getFileName());
        ok = copyForBackup (source, dest.getChildFile (relative), backups) && ok;
        copied = true;
    }

    // A partial copy is removed rather than kept as if it were a whole backup.
    if (! ok)
    {
        dest.deleteRecursively();
        error = "Settings Backup Failed";
        return {};
    }
    // Nothing to back up is no error: the File is empty and the error text stays empty.
    if (! copied)
        return {};

    auto folders = backups.findChildFiles (juce::File::findDirectories, false, "*");
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().toStdString() > b.getFileName().toStdString();   // byte order, newest first
    });
    // At least 1, so the backup just made survives a setting of 0. All folders in the backups
    // folder count, whatever product they came from: keeping 3 of 5 deletes the ones at index 3
    // and 4.
    const int keep = std::max (1, config.backupsToKeep);
    for (int i = keep; i < folders.size(); ++i)
        folders.getReference (i).deleteRecursively();
    return dest;
}

//==============================================================================
namespace
{
/** A rename, or for a folder on another file system a full copy then removal; false leaves target absent. */
bool moveTo (const juce::File& source, const juce::File& target)
{
    if (source.moveFileTo (target))
        return true;
    if (! source.isDirectory())
        return false;
    // A source that cannot be removed afterwards counts as failure too, and the copy is deleted
    // again so that the item does not exist twice.
    if (source.copyDirectoryTo (target) && source.deleteRecursively())
        return true;
    target.deleteRecursively();
    return false;
}

/** Puts replacement where installed is, keeping installed as its ".old" sibling
    until that worked and, when given, `check` accepts what now lies there. */
bool swapInto (const juce::File& replacement, const juce::File& installed,
               const std::function<bool (const juce::File&)>& check)
{
    // On a first install the folder may not exist yet.
    installed.getParentDirectory().createDirectory();
    const auto old = installed.getSiblingFile (installed.getFileName() + ".old");
    // One left from an earlier run would stand in the way of the move below.
    old.deleteRecursively();
    if (installed.exists() && ! moveTo (installed, old))
        return false;
    // The check runs on the file in its final place, because the move may have been a copy. If the
    // move or the check fails, the new item is removed and the old one goes back under its name;
    // on a first install there is none, and the place stays empty.
    if (moveTo (replacement, installed))
    {
        if (! check || check (installed))
        {
            old.deleteRecursively();
            return true;
        }
        installed.deleteRecursively();
    }
    if (old.exists())
        moveTo (old, installed);
    return false;
}

/** The SHA-512 of one file of an archive, read from the archive itself; empty
    when the archive holds no such file. */
juce::String archivedFileDigest (const juce::File& archive, const juce::String& relativePath)
{
    juce::ZipFile zip (archive);
    // Archives may use either slash, so both sides are compared with "/".
    const auto wanted = relativePath.replaceCharacter ('\\', '/');
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink || entry->filename.replaceCharacter ('\\', '/') != wanted)
            continue;
        const std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        return in != nullptr ? sha512HexOfStream (*in) : juce::String();
    }
    return {};
}

// Searches all subfolders, so the archive may wrap its contents in a folder. The name must match
// exactly; an empty File means that nothing was found.
juce::File findFirst (const juce::File& root, int whatToLookFor, const juce::String& name)
{
    for (const auto& f : root.findChildFiles (whatToLookFor, true, "*"))
        if (f.getFileName() == name)
            return f;
    return {};
}
} // namespace

// Unpacks the archive, swaps in the plug-in bundle and, in the stand-alone program, the program
// itself. The result says whether the new program was started, not whether files were swapped.
bool Updater::installZip()
{
    const auto unpack = config.downloadFolder.getChildFile (juce::File::createLegalFileName ("unpacked-" + info.latest));
    // Clears what an interrupted attempt left, so that old and new files do not mix.
    unpack.deleteRecursively();
    // The shared unpack: plain files and folders inside `unpack` only, no links.
    if (const auto unpacked = unzipPack (downloadedFile, unpack); ! unpacked.opened || unpacked.result.failed())
        return false;

    bool swapped = false;
    const auto bundleName = config.productName + ".vst3";
    const auto newBundle = findFirst (unpack, juce::File::findDirectories, bundleName);
    const auto installed = vst3Folder().getChildFile (bundleName);
    // The bundle goes in where one is already installed or where the user picked a folder; someone
    // who uses just the program gets no plug-in added.
    if (newBundle.isDirectory() && (installed.exists() || usesCustomVst3Folder()))
        swapped = swapInto (newBundle, installed, {}) || swapped;

    // The program may quit for the update only once its successor really runs,
    // and what runs is exactly the program the verified archive holds: its
    // digest is taken from the archive and checked on the unpacked file and
    // again where it was moved to, right before it starts.
    bool started = false;
    if (! config.pluginBuild)
    {
        const auto newProgram = findFirst (unpack, juce::File::findFiles, config.productName);
        // The unpacked file's path relative to the unpack folder is also its name inside the
        // archive, which is how its entry is found again.
        const auto expected = newProgram.existsAsFile()
                                  ? archivedFileDigest (downloadedFile, pathBelow (newProgram, unpack).value_or (juce::String()))
                                  : juce::String();
        const auto isTheArchived = [&expected] (const juce::File& f)
        {
            // The first test matters because an unreadable file has an empty digest, which would
            // equal an empty expected one.
            return expected.isNotEmpty() && isRegularFile (f) && sha512HexOfFile (f) == expected;
        };
        if (isTheArchived (newProgram) && swapInto (newProgram, config.programFile, isTheArchived))
        {
            // The digest covers the contents and not the file mode, and without the execute
            // permission the start below would fail.
            config.programFile.setExecutePermission (true);
            started = isTheArchived (config.programFile) && config.launcher.startWithArguments (config.programFile, {});
            // Set even when the start failed, as the new program already lies in place.
            swapped = true;
        }
    }

    unpack.deleteRecursively();
    // The archive is deleted once something from it was installed. Otherwise it stays, so that
    // another install() still finds it.
    if (swapped)
        downloadedFile.deleteFile();
    return started;
}

//==============================================================================
juce::File Updater::defaultVst3Folder() const
{
    // Leads to "Common Files\VST3" under the system's program folder.
    if (config.platform == "win")
        return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
            .getChildFile ("Common Files").getChildFile ("VST3");
    if (config.platform == "mac")
        return juce::File ("/Library/Audio/Plug-Ins/VST3");
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

bool Updater::offersVst3FolderChoice() const
{
    return config.platform != "mac";
}

bool Updater::usesCustomVst3Folder() const
{
    // Comes first so that a path in the state file has no effect where no choice is offered.
    if (! offersVst3FolderChoice())
        return false;
    const auto stored = stateText ("vst3_folder");
    // A stored relative path is ignored, and vst3Folder() then falls back to the default.
    return stored.isNotEmpty() && juce::File::isAbsolutePath (stored);
}

juce::File Updater::vst3Folder() const
{
    return usesCustomVst3Folder() ? juce::File (stateText ("vst3_folder")) : defaultVst3Folder();
}

void Updater::setVst3Folder (const juce::File& folder)
{
    // Picking the default folder by hand is stored as an empty text, the same as resetting it, so
    // usesCustomVst3Folder() is false after both.
    const bool isDefault = folder == juce::File() || folder == defaultVst3Folder();
    writeStateKey ("vst3_folder", isDefault ? juce::String() : folder.getFullPathName());
    changed();
}

} // namespace zem::tovens
