/*
 * Saves a file by writing a temporary in the target's own folder and renaming it over the target,
 * so a failed write leaves the old content in place. TemporaryBeside owns that temporary: its
 * constructor creates the file, replaceTarget renames it, and its destructor deletes it if that
 * never succeeded. Names in use are recorded in a set shared by all threads, which
 * removeStaleTemporaries consults after a successful replacement to tell leftovers from running
 * saves. Reading goes the other way through a size limit and drops a leading byte order mark.
 */
#include "documents/DocumentFile.h"

#include "documents/RegularFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
 #include <fcntl.h>
 #include <signal.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace zem::tovens
{

namespace
{
/** Ours: ".zt-" then three eight-digit hexadecimal numbers (process id,
    counter, random), 30 bytes in all. */
constexpr std::string_view temporaryPrefix = ".zt-";
// 4 for the prefix, three times 8 digits and 2 dashes. temporaryOwner slices at fixed offsets once
// this length matches, so it must change together with newTemporaryPath.
constexpr std::size_t temporaryNameBytes = 30;
/** How earlier versions named them: "<target>.tmp-<pid>-<n>". */
constexpr std::string_view olderTemporaryMark = ".tmp-";

unsigned long processId() noexcept
{
#if defined(__unix__) || defined(__APPLE__)
    return static_cast<unsigned long> (::getpid());
#else
    return 0ul;
#endif
}

/** The temporary files this process is writing now, so that its own cleanup
    never takes one (another process of the same id may have left others). */
std::mutex inFlightLock;
// Callers must hold inFlightLock while they use the set. Entries are full paths spelled as
// newTemporaryPath builds them, and lookups must use the same spelling.
std::set<std::string>& inFlight()
{
    static std::set<std::string> names;
    return names;
}

std::string hex8 (std::uint32_t value)
{
    // Eight digits and the terminating null. Zero padding keeps the width fixed, which
    // temporaryOwner relies on: 26 becomes "0000001a".
    char text[9];
    std::snprintf (text, sizeof (text), "%08x", static_cast<unsigned> (value));
    return text;
}

std::uint32_t randomBits()
{
    // The generator changes its state on each call and is not thread-safe by itself, so saves on
    // several threads take turns.
    static std::mutex lock;
    static std::mt19937 generator { std::random_device {}() };
    const std::lock_guard guard (lock);
    return generator();
}

// Staying in the target's folder keeps both names on one file system, which a rename needs. The
// counter separates names within this process, and the random part separates them from leftovers
// of an earlier process with the same id. Process 4660 starts with ".zt-00001234-00000000-" for
// its first name.
std::filesystem::path newTemporaryPath (const std::filesystem::path& target)
{
    static std::atomic<std::uint32_t> counter { 0 };
    const auto n = counter.fetch_add (1, std::memory_order_relaxed);
    return target.parent_path() / (std::string (temporaryPrefix) + hex8 (static_cast<std::uint32_t> (processId())) + "-"
                                   + hex8 (n) + "-" + hex8 (randomBits()));
}

/** Makes the file new and empty: fails on anything already there, a link included. */
int makeNewFile (const std::filesystem::path& path)
{
#if defined(__unix__) || defined(__APPLE__)
    // O_EXCL makes the existence check and the creation one step, so two writers cannot both get
    // the same name. close runs only on success, so on failure errno still holds the reason from
    // open.
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0)
        ::close (fd);
    return fd >= 0 ? 0 : errno;
#else
    std::FILE* f = std::fopen (path.string().c_str(), "wbx");
    // fopen need not set errno; reporting EEXIST then makes the caller try another name.
    if (f == nullptr)
        return errno != 0 ? errno : EEXIST;
    std::fclose (f);
    return 0;
#endif
}

std::string describe (const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror (error);
}

bool isHexDigits (std::string_view t) noexcept
{
    return t.size() == 8 && t.find_first_not_of ("0123456789abcdef") == std::string_view::npos;
}

/** The process id in a name of ours, or nothing for another name. */
std::optional<unsigned long> temporaryOwner (const std::string& name, const std::string& targetName)
{
    if (name.size() == temporaryNameBytes && name.compare (0, temporaryPrefix.size(), temporaryPrefix) == 0)
    {
        // After the prefix 26 characters remain: digits at 0, 9 and 18, dashes at 8 and 17. This
        // form does not contain the target's name, so leftovers from saving other files in the
        // folder are recognised too.
        const auto rest = std::string_view (name).substr (temporaryPrefix.size());
        if (! isHexDigits (rest.substr (0, 8)) || rest[8] != '-' || ! isHexDigits (rest.substr (9, 8)) || rest[17] != '-'
            || ! isHexDigits (rest.substr (18, 8)))
            return std::nullopt;
        return std::stoul (std::string (rest.substr (0, 8)), nullptr, 16);
    }

    // For target "a.txt", "a.txt.tmp-1234-5" gives 1234. Names lacking either number or the dash
    // between them are not ours and must stay untouched.
    const auto prefix = targetName + std::string (olderTemporaryMark);
    if (name.size() <= prefix.size() || name.compare (0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const auto rest = std::string_view (name).substr (prefix.size());
    const auto dash = rest.find ('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 10)
        return std::nullopt;
    const auto digits = [] (std::string_view t) { return t.find_first_not_of ("0123456789") == std::string_view::npos; };
    if (! digits (rest.substr (0, dash)) || ! digits (rest.substr (dash + 1)))
        return std::nullopt;
    return std::stoul (std::string (rest.substr (0, dash)));
}

bool processRuns (unsigned long pid) noexcept
{
#if defined(__unix__) || defined(__APPLE__)
    // Signal 0 delivers nothing and only tests whether the process exists. An error other than
    // ESRCH, such as a missing permission, still means that it does. Id 0 is excluded because kill
    // would take it as the caller's own process group.
    return pid > 0 && (::kill (static_cast<pid_t> (pid), 0) == 0 || errno != ESRCH);
#else
    // With no way to ask, the owner counts as running, so its file is kept.
    return true;
#endif
}

/** Keeps what a target holds now under a temporary name as well (a second
    link to it), so it can come back. Empty when there is nothing to keep or
    the file system cannot link. */
std::filesystem::path keepCurrent (const std::filesystem::path& target)
{
#if defined(__unix__) || defined(__APPLE__)
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is not followed and counts as nothing to
    // keep.
    if (::lstat (target.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto keep = newTemporaryPath (target);
        {
            // In flight, or the cleanup after the first rename would take it.
            const std::lock_guard lock (inFlightLock);
            inFlight().insert (keep.string());
        }
        // Both names now refer to the same data, so renaming a new file over the target leaves the
        // old content reachable here. The name stays in flight on success; the caller must remove
        // the file and erase the entry.
        if (::link (target.c_str(), keep.c_str()) == 0)
            return keep;
        // Copied at once, since the lock and the erase below may change errno. Only a name clash
        // is worth another attempt.
        const int error = errno;
        const std::lock_guard lock (inFlightLock);
        inFlight().erase (keep.string());
        if (error != EEXIST)
            return {};
    }
#else
    (void) target;
#endif
    return {};
}
} // namespace

// Never throws for a failed creation: the temporary path stays empty and the error text is set,
// which users of the object must check before writing.
TemporaryBeside::TemporaryBeside (const std::filesystem::path& targetFile)
    : target (targetFile)
{
    // A clash is all but impossible; a few new names settle it anyway.
    int failure = EEXIST;
    for (int attempt = 0; attempt < 8 && failure == EEXIST; ++attempt)
    {
        auto candidate = newTemporaryPath (target);
        {
            const std::lock_guard lock (inFlightLock);
            // Registered before the file exists, so a cleanup on another thread cannot find the
            // file without its entry and delete it.
            inFlight().insert (candidate.string());
        }
        failure = makeNewFile (candidate);
        if (failure == 0)
        {
            temporary = std::move (candidate);
            return;
        }
        const std::lock_guard lock (inFlightLock);
        inFlight().erase (candidate.string());
    }
    error = describe ("cannot create a temporary file for", target, failure);
}

TemporaryBeside::~TemporaryBeside()
{
    if (temporary.empty())
        return;
    std::error_code ec;
    // After a successful rename the temporary name no longer exists, and only its entry is left to
    // erase. The error_code overload keeps a failed removal from throwing out of the destructor.
    if (! replaced)
        std::filesystem::remove (temporary, ec);
    const std::lock_guard lock (inFlightLock);
    inFlight().erase (temporary.string());
}

FileResult TemporaryBeside::replaceTarget()
{
    FileResult result;
    if (temporary.empty())
    {
        result.error = error;
        return result;
    }
    std::error_code ec;
    // A replaced file keeps its permissions (a file shared read-only stays so).
    const auto old = std::filesystem::status (target, ec);
    // Done before the rename, so the new file appears under the target's name with its permissions
    // already set. A failure here does not stop the save, as the rename overwrites ec.
    if (! ec && std::filesystem::is_regular_file (old))
        std::filesystem::permissions (temporary, old.permissions(), ec);

    std::filesystem::rename (temporary, target, ec);
    if (ec)
    {
        result.error = "cannot replace " + target.string() + ": " + ec.message();
        return result;
    }
    replaced = true;
    // Runs only once the new content is in place; its own failures are not reported, as the save
    // has already succeeded.
    removeStaleTemporaries (target);
    result.ok = true;
    return result;
}

// Expects both temporaries to be completely written. Neither target is touched unless both
// temporaries exist.
FileResult replaceTargetsTogether (TemporaryBeside& first, TemporaryBeside& second)
{
    FileResult result;
    for (const auto* t : { &first, &second })
        if (t->temporary.empty())
        {
            result.error = t->error;
            return result;
        }

    std::error_code ec;
    // Must come before the first replacement, after which the old content would have no name left.
    // The cleanup inside replaceTarget may scan this folder, and spares this link and the second
    // temporary because both are in flight.
    const auto kept = keepCurrent (first.target);
    // Runs on each way out after this point. When the link was renamed back the removal finds
    // nothing, but the entry still has to be erased.
    const auto forget = [&kept]
    {
        if (kept.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove (kept, ignored);
        const std::lock_guard lock (inFlightLock);
        inFlight().erase (kept.string());
    };
    if (result = first.replaceTarget(); ! result.ok)
    {
        forget();
        return result;
    }
    if (result = second.replaceTarget(); ! result.ok)
    {
        // The first file back as it was, so the two still belong together.
        if (! kept.empty())
            std::filesystem::rename (kept, first.target, ec);
        else
            std::filesystem::remove (first.target, ec);
        forget();
        return result;
    }
    forget();
    return result;
}

void removeStaleTemporaries (const std::filesystem::path& target)
{
    const auto targetName = target.filename().string();
    std::error_code ec;
    // Names are collected first and deleted after the scan, because changing a folder while
    // iterating over it may or may not show up in the iteration.
    std::vector<std::filesystem::path> stale;
    const auto folder = target.parent_path().empty() ? std::filesystem::path (".") : target.parent_path();
    for (std::filesystem::directory_iterator it (folder, ec), end; ! ec && it != end; it.increment (ec))
    {
        const auto& path = it->path();
        const auto owner = temporaryOwner (path.filename().string(), targetName);
        if (! owner)
            continue;
        // A name with our own id that is not in flight was left by an earlier process that had the
        // same id.
        if (*owner == processId())
        {
            const std::lock_guard lock (inFlightLock);
            // Rebuilt from the target's parent, not taken from the iterator: for a bare "a.txt"
            // the entry reads ".zt-..." while the iterator yields "./.zt-...", which would not
            // match.
            if (inFlight().count ((target.parent_path() / path.filename()).string()) > 0)
                continue;
        }
        else if (processRuns (*owner))
        {
            continue; // another program's save still running
        }
        stale.push_back (path);
    }
    for (const auto& path : stale)
        if (std::filesystem::is_regular_file (std::filesystem::symlink_status (path, ec)))
            std::filesystem::remove (path, ec);
}

FileResult writeFileReplacing (const std::filesystem::path& target, std::string_view bytes)
{
    FileResult result;
    if (target.empty() || ! target.has_filename())
    {
        result.error = "no file name to save to";
        return result;
    }
    std::error_code ec;
    if (std::filesystem::is_directory (target, ec))
    {
        result.error = "cannot save over the folder " + target.string();
        return result;
    }

    // From here on, a return without a successful replacement lets the destructor delete the
    // temporary, so the error paths need no cleanup of their own.
    TemporaryBeside temp (target);
    if (temp.path().empty())
    {
        result.error = temp.problem();
        return result;
    }
    std::FILE* f = std::fopen (temp.path().string().c_str(), "wb");
    if (f == nullptr)
    {
        result.error = describe ("cannot open", temp.path(), errno);
        return result;
    }

    // An empty text skips fwrite, since its data pointer may be null, and still produces an empty
    // file. Later steps run only while good holds, so the first error is the one reported.
    bool good = bytes.empty() || std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    int error = good ? 0 : errno;
    if (good && std::fflush (f) != 0)
    {
        good = false;
        error = errno;
    }
#if defined(__unix__) || defined(__APPLE__)
    // fflush only hands the bytes to the system; fsync asks for them to reach the disk. It must
    // precede the rename, or a crash could leave the target's name on incomplete content.
    if (good && ::fsync (::fileno (f)) != 0)
    {
        good = false;
        error = errno;
    }
#endif
    // Closed in all cases to release the handle, and before the rename, which some systems refuse
    // for an open file. Its error counts only when nothing failed earlier.
    if (std::fclose (f) != 0 && good)
    {
        good = false;
        error = errno;
    }
    if (! good)
    {
        result.error = describe ("cannot write", temp.path(), error);
        return result;
    }
    return temp.replaceTarget();
}

FileResult readFileText (const std::filesystem::path& file, std::string& out, std::size_t maxBytes)
{
    FileResult result;
    // Cleared first, so a failed read leaves no old text behind.
    out.clear();
    std::string problem;
    const auto in = openRegularFile (file, problem);
    if (in == nullptr)
    {
        result.error = "cannot read " + file.string() + ": " + problem;
        return result;
    }
    const auto tooLarge = [&]
    {
        out.clear();
        result.error = "cannot read " + file.string() + ": it is larger than "
                       + std::to_string (maxBytes / (1024 * 1024)) + " MB";
        return result;
    };
    // Rejects a file known to be too large before reading it; exactly maxBytes is still accepted.
    if (in->getTotalLength() > static_cast<juce::int64> (maxBytes))
        return tooLarge();

    // The size is checked again while reading: the file may grow meanwhile.
    char buffer[65536];
    for (;;)
    {
        const auto got = in->read (buffer, sizeof (buffer));
        if (got <= 0)
            break;
        out.append (buffer, static_cast<size_t> (got));
        // Checked after each block, so the text exceeds the limit by at most one buffer, 65536
        // bytes, before it is discarded.
        if (out.size() > maxBytes)
            return tooLarge();
    }
    // Removes a UTF-8 byte order mark, so callers see the text from its first real character. Its
    // three bytes still counted towards the limit.
    if (out.size() >= 3 && out.compare (0, 3, "\xEF\xBB\xBF") == 0)
        out.erase (0, 3);
    result.ok = true;
    return result;
}

std::string withCrLfLineEnds (std::string_view text)
{
    std::string out;
    // Leaves room for one added byte per 16 characters; more line ends than that merely make the
    // string grow.
    out.reserve (text.size() + text.size() / 16 + 1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Only a line feed without a carriage return before it gains one: "a\nb\r\n" becomes
        // "a\r\nb\r\n". Converting twice therefore changes nothing more, and a lone carriage
        // return stays as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace zem::tovens
