#include "documents/DocumentFile.h"

#include "documents/RegularFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
 #include <signal.h>
 #include <unistd.h>
#endif

namespace zem::tovens
{

namespace
{
constexpr std::string_view temporaryMark = ".tmp-";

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
std::set<std::string>& inFlight()
{
    static std::set<std::string> names;
    return names;
}

std::filesystem::path temporaryPathFor (const std::filesystem::path& target)
{
    // Unique within the process, so two saves never share a temporary file.
    static std::atomic<unsigned> counter { 0 };
    const auto n = counter.fetch_add (1, std::memory_order_relaxed);
    auto name = target.filename().string() + std::string (temporaryMark) + std::to_string (processId()) + "-" + std::to_string (n);
    return target.parent_path() / name;
}

std::string describe (const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror (error);
}

/** The process id in a name "<target>.tmp-<pid>-<n>", or nothing for another name. */
std::optional<unsigned long> temporaryOwner (const std::string& name, const std::string& targetName)
{
    const auto prefix = targetName + std::string (temporaryMark);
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
    return pid > 0 && (::kill (static_cast<pid_t> (pid), 0) == 0 || errno != ESRCH);
#else
    return true;
#endif
}
} // namespace

TemporaryBeside::TemporaryBeside (const std::filesystem::path& targetFile)
    : target (targetFile), temporary (temporaryPathFor (targetFile))
{
    const std::lock_guard lock (inFlightLock);
    inFlight().insert (temporary.string());
}

TemporaryBeside::~TemporaryBeside()
{
    std::error_code ec;
    if (! replaced)
        std::filesystem::remove (temporary, ec);
    const std::lock_guard lock (inFlightLock);
    inFlight().erase (temporary.string());
}

FileResult TemporaryBeside::replaceTarget()
{
    FileResult result;
    std::error_code ec;
    // A replaced file keeps its permissions (a file shared read-only stays so).
    const auto old = std::filesystem::status (target, ec);
    if (! ec && std::filesystem::is_regular_file (old))
        std::filesystem::permissions (temporary, old.permissions(), ec);

    std::filesystem::rename (temporary, target, ec);
    if (ec)
    {
        result.error = "cannot replace " + target.string() + ": " + ec.message();
        return result;
    }
    replaced = true;
    removeStaleTemporaries (target);
    result.ok = true;
    return result;
}

void removeStaleTemporaries (const std::filesystem::path& target)
{
    const auto targetName = target.filename().string();
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it (target.parent_path(), ec), end; ! ec && it != end; it.increment (ec))
    {
        const auto& path = it->path();
        const auto owner = temporaryOwner (path.filename().string(), targetName);
        if (! owner)
            continue;
        if (*owner == processId())
        {
            const std::lock_guard lock (inFlightLock);
            if (inFlight().count (path.string()) > 0)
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

    TemporaryBeside temp (target);
    std::FILE* f = std::fopen (temp.path().string().c_str(), "wbx"); // never an existing file or link
    if (f == nullptr)
    {
        result.error = describe ("cannot create", temp.path(), errno);
        return result;
    }

    bool good = bytes.empty() || std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    int error = good ? 0 : errno;
    if (good && std::fflush (f) != 0)
    {
        good = false;
        error = errno;
    }
#if defined(__unix__) || defined(__APPLE__)
    if (good && ::fsync (::fileno (f)) != 0)
    {
        good = false;
        error = errno;
    }
#endif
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
        if (out.size() > maxBytes)
            return tooLarge();
    }
    if (out.size() >= 3 && out.compare (0, 3, "\xEF\xBB\xBF") == 0)
        out.erase (0, 3);
    result.ok = true;
    return result;
}

std::string withCrLfLineEnds (std::string_view text)
{
    std::string out;
    out.reserve (text.size() + text.size() / 16 + 1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace zem::tovens
