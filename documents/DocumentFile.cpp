#include "documents/DocumentFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
 #include <unistd.h>
#endif

namespace zem::tovens
{

namespace
{
std::filesystem::path temporaryPathFor (const std::filesystem::path& target)
{
    // Unique within the process, so two saves never share a temporary file.
    static std::atomic<unsigned> counter { 0 };
    const auto n = counter.fetch_add (1, std::memory_order_relaxed);
#if defined(__unix__) || defined(__APPLE__)
    const auto pid = static_cast<unsigned long> (::getpid());
#else
    const auto pid = 0ul;
#endif
    auto name = target.filename().string() + ".tmp-" + std::to_string (pid) + "-" + std::to_string (n);
    return target.parent_path() / name;
}

std::string describe (const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror (error);
}
} // namespace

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

    const auto temp = temporaryPathFor (target);
    std::FILE* f = std::fopen (temp.string().c_str(), "wb");
    if (f == nullptr)
    {
        result.error = describe ("cannot create", temp, errno);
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
        std::filesystem::remove (temp, ec);
        result.error = describe ("cannot write", temp, error);
        return result;
    }

    // A replaced file keeps its permissions (a file shared read-only stays so).
    const auto old = std::filesystem::status (target, ec);
    if (! ec && std::filesystem::is_regular_file (old))
        std::filesystem::permissions (temp, old.permissions(), ec);

    std::filesystem::rename (temp, target, ec);
    if (ec)
    {
        std::filesystem::remove (temp, ec);
        result.error = "cannot replace " + target.string() + ": " + ec.message();
        return result;
    }
    result.ok = true;
    return result;
}

FileResult readFileText (const std::filesystem::path& file, std::string& out)
{
    FileResult result;
    out.clear();
    std::error_code ec;
    if (std::filesystem::is_directory (file, ec))
    {
        result.error = "cannot read the folder " + file.string();
        return result;
    }
    std::FILE* f = std::fopen (file.string().c_str(), "rb");
    if (f == nullptr)
    {
        result.error = describe ("cannot open", file, errno);
        return result;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread (buffer, 1, sizeof (buffer), f)) > 0)
        out.append (buffer, got);
    const bool failed = std::ferror (f) != 0;
    const int error = errno;
    std::fclose (f);
    if (failed)
    {
        out.clear();
        result.error = describe ("cannot read", file, error);
        return result;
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
