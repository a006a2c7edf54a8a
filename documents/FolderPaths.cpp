/*
 * Takes file paths apart, compares them and joins them as UTF-8 bytes. Apart from createFolders,
 * the functions work on the text of the path alone: they do not ask the disk or resolve symbolic
 * links, so a folder reached under another name is not recognised as the same. The tests for lying
 * inside a folder rest on prefixBelow, and siblingOf combines parentFolderOf with childWithin. An
 * empty File is the answer when no path can be given.
 */
#include "documents/FolderPaths.h"

#include "documents/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace zem::tovens
{
namespace
{
#if JUCE_WINDOWS
constexpr char separator = '\\';
// Decides whether sameNames may ignore letter case: "/Kits" and "/kits" are one folder for Windows
// and macOS builds and two for the others.
constexpr bool namesIgnoreCase = true;
#elif JUCE_MAC
constexpr char separator = '/';
constexpr bool namesIgnoreCase = true;
#else
constexpr char separator = '/';
constexpr bool namesIgnoreCase = false;
#endif

// On Windows both slashes separate. Elsewhere a backslash is an ordinary character in a name.
bool isSeparator (char c) noexcept
{
    return c == '/' || c == separator;
}

/** The path without separators at its end, except for a root ("/"). */
std::string_view withoutTrailingSeparators (std::string_view path) noexcept
{
    while (path.size() > 1 && isSeparator (path.back()))
        path.remove_suffix (1);
    return path;
}

bool sameNames (std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // The lengths in bytes must match because prefixBelow cuts the file's path at the folder's
    // length. Bytes that are not UTF-8 have no letter case to ignore, so they match only when
    // identical.
    if (! namesIgnoreCase || a.size() != b.size() || ! isUtf8Text (a) || ! isUtf8Text (b))
        return false;
    return stringOfBytes (a).equalsIgnoreCase (stringOfBytes (b));
}

/** How many bytes of `file` name `folder` and the separator after it, when
    the file lies below the folder; 0 otherwise. */
std::size_t prefixBelow (std::string_view file, std::string_view folder)
{
    // With folder "/a/b", the file "/a/b/c.wav" gives 5, the length of "/a/b/". "/a/bc" gives 0
    // because no separator follows the folder's name, and "/a/b/" gives 0 because nothing lies
    // below it. For the root the separator is the folder itself, so the result is 1.
    folder = withoutTrailingSeparators (folder);
    if (folder.empty() || file.size() <= folder.size())
        return 0;
    if (! sameNames (file.substr (0, folder.size()), folder))
        return 0;
    if (isSeparator (folder.back())) // the root
        return folder.size();
    if (! isSeparator (file[folder.size()]) || file.size() == folder.size() + 1)
        return 0;
    return folder.size() + 1;
}
} // namespace

juce::String stringOfBytes (std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // Both ends given: JUCE copies the bytes as they are.
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// The view points into the File's own string, so it must not outlive that File or a change to it.
std::string_view pathBytes (const juce::File& file) noexcept
{
    const char* raw = file.getFullPathName().toRawUTF8();
    return { raw, std::strlen (raw) };
}

bool isInsideFolder (const juce::File& file, const juce::File& folder)
{
    return prefixBelow (pathBytes (file), pathBytes (folder)) > 0;
}

juce::String fileNameOf (const juce::File& file)
{
    const auto path = withoutTrailingSeparators (pathBytes (file));
    auto start = path.size();
    while (start > 0 && ! isSeparator (path[start - 1]))
        --start;
    // A name that is not UTF-8 comes back in a form for display, so the result need not lead back
    // to the file. The root has an empty name.
    const auto name = path.substr (start);
    return isUtf8Text (name) ? stringOfBytes (name) : shownAsText (name);
}

juce::String fileStemOf (const juce::File& file)
{
    // Only the last extension goes: "kit.v2.zkit" gives "kit.v2", and a name without a dot stays
    // whole.
    return fileNameOf (file).upToLastOccurrenceOf (".", false, false);
}

juce::File siblingOf (const juce::File& file, const juce::String& name)
{
    return childWithin (parentFolderOf (file), name);
}

juce::File parentFolderOf (const juce::File& file)
{
    const auto path = withoutTrailingSeparators (pathBytes (file));
    auto cut = path.size();
    while (cut > 0 && ! isSeparator (path[cut - 1]))
        --cut;
    if (cut == 0)
        return {};
    // "/a/b.wav" is cut to "/a/" and trimmed to "/a". "/a" gives "/", and the root gives itself,
    // so a loop that climbs upward needs its own end.
    const auto parent = withoutTrailingSeparators (path.substr (0, cut));
    return juce::File::createFileWithoutCheckingPath (stringOfBytes (parent));
}

juce::Result createFolders (const juce::File& folder)
{
    const auto path = withoutTrailingSeparators (pathBytes (folder));
    if (path.empty())
        return juce::Result::fail ("no folder named");
#if JUCE_WINDOWS
    const std::filesystem::path native (std::u8string (path.begin(), path.end()));
    std::error_code error;
    std::filesystem::create_directories (native, error);
    // The folder's presence decides, not the error code, so one that exists already counts as
    // made.
    if (std::filesystem::is_directory (native))
        return juce::Result::ok();
    return juce::Result::fail (error ? juce::String (error.message()) : juce::String ("it cannot be made"));
#else
    // Each part in turn from the top, so a part that exists but is no folder says so.
    for (std::size_t end = 1; end <= path.size(); ++end)
    {
        // For "/a/b" the parts tried are "/a" and then "/a/b".
        if (end < path.size() && ! isSeparator (path[end]))
            continue;
        const std::string part (path.substr (0, end));
        if (::mkdir (part.c_str(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat info {};
        // A part that exists is accepted when it is a folder or a link to one. A plain file in the
        // way fails with the system's text for EEXIST.
        if (error == EEXIST && ::stat (part.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
            continue;
        return juce::Result::fail (juce::String::fromUTF8 (std::strerror (error)));
    }
    return juce::Result::ok();
#endif
}

bool isFolderOrInside (const juce::File& file, const juce::File& folder)
{
    const auto folderPath = withoutTrailingSeparators (pathBytes (folder));
    return (! folderPath.empty() && sameNames (withoutTrailingSeparators (pathBytes (file)), folderPath))
           || isInsideFolder (file, folder);
}

// Has no value when the file is not below the folder, and also when the rest of its path is not
// UTF-8, since it could not be kept as text unchanged.
std::optional<juce::String> pathBelow (const juce::File& file, const juce::File& folder)
{
    const auto path = pathBytes (file);
    const auto prefix = prefixBelow (path, pathBytes (folder));
    if (prefix == 0)
        return std::nullopt;
    const auto below = path.substr (prefix);
    if (! isUtf8Text (below))
        return std::nullopt;
    return stringOfBytes (below);
}

juce::File childWithin (const juce::File& folder, const juce::String& relativePath)
{
    const auto base = withoutTrailingSeparators (pathBytes (folder));
    const std::string_view relative (relativePath.toRawUTF8(), std::strlen (relativePath.toRawUTF8()));
    if (base.empty() || relative.empty() || relative.size() > static_cast<std::size_t> (maxPathBytes))
        return {};
    // A leading "~" is a name here; anything else JUCE calls absolute ("/x", "C:\x") is refused.
    if (isSeparator (relative.front()) || (relative.front() != '~' && juce::File::isAbsolutePath (relativePath)))
        return {};

    // Resolves "." and ".." by name before anything is joined, so the result stays below the
    // folder as text: "a/../b.wav" gives "b.wav", while "a/../../b.wav" finds the list empty at
    // the second ".." and is refused.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= relative.size();)
    {
        auto end = start;
        while (end < relative.size() && ! isSeparator (relative[end]))
            ++end;
        const auto part = relative.substr (start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (parts.empty())
                return {}; // out of the folder
            parts.pop_back();
            continue;
        }
        parts.push_back (part);
    }
    if (parts.empty())
        return {}; // the folder itself

    std::string path (base);
    for (const auto part : parts)
    {
        // Only a root base such as "/" ends in a separator already; adding another would give
        // "//name".
        if (! isSeparator (path.back()))
            path += separator;
        path.append (part);
    }
    return juce::File::createFileWithoutCheckingPath (stringOfBytes (path));
}

} // namespace zem::tovens
