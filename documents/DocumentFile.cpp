#include "documents/DocumentFile.h"

#include "documents/RegularFiles.h"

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
