/*
 * Opens files only once the system reports them as regular, screens WAV headers before a JUCE
 * reader sees them, and lists folder trees within limits. On POSIX systems a path is checked,
 * opened and checked again through its descriptor, which a stream object then owns; elsewhere
 * std::filesystem and JUCE do this work. openAudioFile builds on that stream: the header walk
 * rewinds it, and the same stream then goes to the format reader. Refusals are reported as short
 * phrases giving the reason. The folder walk keeps its own stack of listings and shares one count
 * of entries across all folders.
 */
#include "documents/RegularFiles.h"

#include "documents/Utf8Text.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #define ZEM_POSIX_FILES 1
#endif

namespace zem::tovens
{
namespace
{
#if ZEM_POSIX_FILES
// An empty answer means a regular file; callers test for that and otherwise pass the phrase on as
// the reason.
std::string kindProblem (mode_t mode)
{
    if (S_ISREG (mode))  return {};
    if (S_ISDIR (mode))  return "it is a folder";
    if (S_ISFIFO (mode)) return "it is a pipe";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "it is a device";
    if (S_ISSOCK (mode)) return "it is a socket";
    return "it is not a regular file";
}

/** A read-only descriptor of a regular file, or -1 with the reason. */
int openRegularDescriptor (const std::string& path, std::string& problem, struct stat& info)
{
    if (::stat (path.c_str(), &info) != 0)
    {
        problem = errno == ENOENT ? "it does not exist" : std::string ("it cannot be read: ") + std::strerror (errno);
        return -1;
    }
    if (problem = kindProblem (info.st_mode); ! problem.empty())
        return -1;

    // The file may have been swapped since the stat: open without waiting for
    // a pipe's writer, then look at what was really opened.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
    // opened by mistake from becoming the controlling one.
    if (fd < 0)
    {
        problem = std::string ("it cannot be opened: ") + std::strerror (errno);
        return -1;
    }
    // When fstat fails, the right-hand side is not evaluated and problem is still empty from the
    // check above; that is how the next test tells a failed call from a wrong kind of file. The
    // message is made before close, which may change errno.
    if (::fstat (fd, &info) != 0 || ! (problem = kindProblem (info.st_mode)).empty())
    {
        if (problem.empty())
            problem = std::string ("it cannot be read: ") + std::strerror (errno);
        ::close (fd);
        return -1;
    }
    // Reads of a regular file never wait; back to ordinary reads all the same.
    if (const int flags = ::fcntl (fd, F_GETFL); flags >= 0)
        (void) ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

/** JUCE's FileInputStream over a descriptor that was checked as above. */
class RegularFileStream final : public juce::InputStream
{
public:
    // Takes over the descriptor and closes it when destroyed. The length is the size given at
    // opening, so a file that grows later still counts as exhausted at its old end.
    RegularFileStream (int descriptor, juce::int64 size) noexcept : fd (descriptor), length (size) {}
    ~RegularFileStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // lseek accepts a place past the end, so position may exceed length, and isExhausted
        // compares with >= for that reason. A failed seek leaves position as it was.
        if (newPosition < 0 || ::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) != static_cast<off_t> (newPosition))
            return false;
        position = newPosition;
        return true;
    }

    int read (void* destination, int bytes) override
    {
        int total = 0;
        while (bytes > 0)
        {
            // One read may deliver fewer bytes than asked, so the loop goes on until the request
            // is filled. A call interrupted by a signal is repeated; the end of the file or an
            // error ends the loop, and the bytes gathered so far are returned.
            const auto got = ::read (fd, static_cast<char*> (destination) + total, static_cast<size_t> (bytes));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            total += static_cast<int> (got);
            bytes -= static_cast<int> (got);
        }
        position += total;
        return total;
    }

private:
    int fd;
    juce::int64 length;
    juce::int64 position = 0;
};

// Counts the folders on the walk's stack, the starting folder included.
constexpr int maxWalkDepth = 64;
#endif
} // namespace

std::string regularFileProblem (const std::filesystem::path& path)
{
#if ZEM_POSIX_FILES
    struct stat info {};
    // stat follows links, so a link is judged by what it points to.
    if (::stat (path.c_str(), &info) != 0)
        return errno == ENOENT ? "it does not exist" : std::string ("it cannot be read: ") + std::strerror (errno);
    return kindProblem (info.st_mode);
#else
    std::error_code error;
    if (! std::filesystem::exists (path, error))
        return "it does not exist";
    return std::filesystem::is_regular_file (path, error) ? std::string() : std::string ("it is not a regular file");
#endif
}

bool isRegularFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && regularFileProblem (file.getFullPathName().toStdString()).empty();
}

std::unique_ptr<juce::InputStream> openRegularFile (const std::filesystem::path& path, std::string& problem)
{
    problem.clear();
    if (path.empty())
    {
        problem = "no file named";
        return nullptr;
    }
#if ZEM_POSIX_FILES
    struct stat info {};
    const int fd = openRegularDescriptor (path.string(), problem, info);
    if (fd < 0)
        return nullptr;
    // info was filled again by fstat, so the size belongs to the file that was opened, not to
    // whatever the path named at the first check.
    return std::make_unique<RegularFileStream> (fd, static_cast<juce::int64> (info.st_size));
#else
    if (problem = regularFileProblem (path); ! problem.empty())
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream> (juce::File (juce::String (path.u8string())));
    if (! stream->openedOk())
    {
        problem = "it cannot be opened";
        return nullptr;
    }
    return stream;
#endif
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::String* problem)
{
    std::string why;
    // The reason goes through a local string because the caller may pass no problem pointer. On
    // success the caller's string is left untouched.
    auto stream = openRegularFile (std::filesystem::path (file.getFullPathName().toStdString()), why);
    if (stream == nullptr && problem != nullptr)
        *problem = juce::String::fromUTF8 (why.c_str());
    return stream;
}

WavHeader readWavHeader (juce::InputStream& in)
{
    // The chunk walk of JUCE's WAV reader, step for step, looking at the
    // channel count of every format chunk (a later one overrides an earlier)
    // and at where each metadata chunk ends.
    const auto name = [] (const char* n) { return (int) juce::ByteOrder::littleEndianInt (n); };
    WavHeader header;
    auto& channels = header.channels;
    const auto total = in.getTotalLength();
    juce::uint64 end = 0;
    bool isRF64 = false;
    const auto start = in.getPosition();
    struct Rewind
    {
        // The destructor runs on every return below, so the stream is back at its starting place
        // however the walk ends. openAudioFile relies on this when it passes the same stream on.
        juce::InputStream& stream;
        juce::int64 to;
        ~Rewind() { stream.setPosition (to); }
    } rewind { in, start };
    // readInt reads little-endian, as name does with its four letters, so chunk names can be
    // compared as plain integers.
    const auto first = in.readInt();
    if (first == name ("RF64"))
    {
        // The 32-bit size is skipped, since an RF64 stream gives its size in the ds64 chunk.
        // Without that chunk end stays 0, the loop below does not run and the header comes back
        // empty.
        in.skipNextBytes (4);
        isRF64 = true;
    }
    else if (first == name ("RIFF"))
    {
        // The size counts the bytes after its own field, so the position after reading it is
        // added: in a stream read from 0, a size of 36 gives an end of 36 + 8 = 44. The unsigned
        // cast keeps sizes of 2 GB and more from turning negative.
        end = (juce::uint64) (juce::uint32) in.readInt();
        end += (juce::uint64) in.getPosition();
    }
    else
    {
        return header;
    }
    const auto startOfRiff = in.getPosition();
    if (in.readInt() != name ("WAVE"))
        return header;
    juce::int64 dataLength = 0;
    if (isRF64 && in.readInt() == name ("ds64"))
    {
        const auto length = (juce::uint32) in.readInt();
        if (length < 28)
            return header;
        const auto chunkEnd = in.getPosition() + length + (length & 1);
        end = (juce::uint64) in.readInt64() + (juce::uint64) startOfRiff;
        dataLength = in.readInt64();
        in.setPosition (chunkEnd);
    }
    const int known[] { name ("fmt "), name ("data"), name ("bext"), name ("smpl"), name ("inst"), name ("INST"),
                        name ("cue "), name ("axml"), name ("iXML"), name ("LIST"), name ("acid"), name ("Trkn") };
    while ((juce::uint64) in.getPosition() < end && ! in.isExhausted())
    {
        const auto type = in.readInt();
        const auto length = (juce::uint32) in.readInt();
        // Chunks are padded to an even length: a body at position 20 with length 5 ends at 20 + 5
        // + 1 = 26. The sum is made in 64 bits, so a large 32-bit length cannot wrap it.
        auto chunkEnd = in.getPosition() + length + (length & 1);
        if (type == name ("fmt "))
        {
            // The channel count follows the two-byte format tag. A field of 0xFFFF is read as -1
            // and becomes 4294967295, which openAudioFile's limit turns away.
            in.skipNextBytes (2);
            channels = (juce::int64) (unsigned int) in.readShort(); // as JUCE reads it: a "negative" count is huge
        }
        else if (type == name ("data"))
        {
            // The 64-bit length from ds64 replaces the chunk's own 32-bit one; when it is 0, the
            // chunk's own length stands.
            if (isRF64 && dataLength > 0)
                chunkEnd = in.getPosition() + dataLength + (dataLength & 1);
        }
        else if (std::find (std::begin (known), std::end (known), type) != std::end (known) && total >= 0 && chunkEnd > total)
        {
            // Format and data chunks took the branches above, so a recording cut short within its
            // data is not flagged. A stream of unknown length, with a negative total, flags
            // nothing.
            header.metadataPastEnd = true; // JUCE would allocate and walk all of its claimed length
        }
        else if (std::find (std::begin (known), std::end (known), type) == std::end (known) && chunkEnd <= in.getPosition())
        {
            // An unknown chunk of length 0 ends the walk, while a known one of length 0 is stepped
            // over.
            break;
        }
        // Seeks from the chunk's computed end, not from where reading stopped, so it does not
        // matter how much of the body was looked at.
        in.setPosition (chunkEnd);
    }
    return header;
}

juce::int64 wavChannelCount (juce::InputStream& in)
{
    return readWavHeader (in).channels;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String* problem)
{
    auto stream = openRegularFile (file, problem);
    if (stream == nullptr)
        return nullptr;
    // JUCE's WAV reader makes a channel layout of every channel the header
    // claims, and past 128 discrete channels their types run out of range (a
    // count it reads as negative never ends): such a header is refused here.
    // A metadata chunk claiming more bytes than the file holds makes it
    // allocate that much and walk it entry by entry (minutes for 500 MB).
    const auto header = readWavHeader (*stream);
    // Streams that are not WAVE come back with 0 channels and no flag, so they pass on to the
    // other formats.
    if (header.channels > maxAudioFileChannels || header.metadataPastEnd)
    {
        if (problem != nullptr)
            *problem = header.metadataPastEnd ? juce::String ("a chunk of its header runs past the end of the file")
                                              : "it has more than " + juce::String (maxAudioFileChannels) + " channels";
        return nullptr;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream's ownership goes to createReaderFor, and the reader it returns is owned here from
    // then on.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr && problem != nullptr)
        *problem = "no audio reader opens it";
    return reader;
}

juce::File childWithin (const juce::File& folder, const juce::String& relativePath)
{
    if (folder.getFullPathName().isEmpty() || relativePath.isEmpty()
        || relativePath.getNumBytesAsUTF8() > (size_t) maxPathBytes || relativePath.startsWithChar ('/'))
        return {};
    // Tested before isAbsolutePath, which on POSIX systems counts a leading "~" as absolute and
    // would refuse such a name.
    const bool home = relativePath.startsWithChar ('~');
    if (! home && juce::File::isAbsolutePath (relativePath))
        return {};
    // "~kick.wav" is looked up as "./~kick.wav" and so stays a plain name in the folder.
    // "../kick.wav" resolves to a place beside the folder, and the child test turns it into no
    // file.
    const auto child = folder.getChildFile (home ? "./" + relativePath : relativePath);
    return child.isAChildOf (folder) ? child : juce::File();
}

bool makePrivateFolder (const juce::File& folder, juce::String* problem)
{
    const auto refuse = [&] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        return false;
    };
    if (folder.getFullPathName().isEmpty())
        return refuse ("no folder named");
#if ZEM_POSIX_FILES
    const auto path = folder.getFullPathName().toStdString();
    (void) folder.getParentDirectory().createDirectory();
    // Making the folder first and looking afterwards leaves no gap between a test for its
    // existence and its creation. EEXIST is no failure here: an existing folder has to pass the
    // same checks below as a new one.
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse ("it cannot be made: " + juce::String::fromUTF8 (std::strerror (errno)));

    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the folder test that comes next.
    if (::lstat (path.c_str(), &info) != 0)
        return refuse ("it cannot be read: " + juce::String::fromUTF8 (std::strerror (errno)));
    if (! S_ISDIR (info.st_mode))
        return refuse ("it is not a folder of its own");
    if (info.st_uid != ::geteuid())
        return refuse ("it belongs to another user");
    // Only the write bits of group and others count: mode 0755 is accepted, 0775 is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse ("other users may write to it");
    return true;
#else
    // The user's temporary folder is the user's own there.
    if (folder.createDirectory().failed())
        return refuse ("it cannot be made");
    return true;
#endif
}

bool isSystemFolderPath (const std::string& realPath)
{
    // The name must end there or go on with a slash: "/proc" and "/proc/1" match, "/process" does
    // not. The size is compared first, so the index stays inside the string.
    for (const std::string_view top : { "/proc", "/sys", "/dev" })
        if (realPath.compare (0, top.size(), top) == 0 && (realPath.size() == top.size() || realPath[top.size()] == '/'))
            return true;
    return false;
}

// A stack of listings takes the place of recursion. The loop takes the next name from the top
// listing, and entering a subfolder pushes a new one, so that subfolder is finished before the
// names after it.
FolderWalk walkRegularFiles (const juce::File& folder, bool recursive,
                             const std::function<bool (const juce::File&)>& wanted, int maxFiles, int maxEntries)
{
    FolderWalk walk;
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return walk;

#if ZEM_POSIX_FILES
    struct Level
    {
        std::string path;                  // with a trailing separator
        std::vector<std::string> names;    // read whole, so one folder is open at a time
        std::size_t next = 0;
    };

    // Device and inode together identify a folder whatever path led to it. Entries stay after the
    // folder is finished, so a second link to it is passed over as well.
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<Level> stack;
    std::size_t entriesRead = 0;
    // The largest size_t stands for no cap, so the tests against it need no special case.
    const auto entryLimit = maxEntries > 0 ? static_cast<std::size_t> (maxEntries) : std::size_t (-1);

    const auto enter = [&] (const std::string& path, const struct stat& info)
    {
        // The depth is tested first, so a folder turned away for being too deep is not recorded
        // and can still be entered later by a shorter path.
        if (static_cast<int> (stack.size()) >= maxWalkDepth || ! entered.insert ({ info.st_dev, info.st_ino }).second)
            return;
        // Where the folder really is, links resolved: a link to "/" or "/proc" in a pack must not take the walk there.
        if (char* real = ::realpath (path.c_str(), nullptr))
        {
            const std::string resolved (real);
            std::free (real);
            if (isSystemFolderPath (resolved))
            {
                walk.systemFolders.add (juce::String::fromUTF8 (resolved.c_str()));
                return;
            }
        }
        Level level { path.back() == '/' ? path : path + "/", {}, 0 };
        // A folder that cannot be opened is pushed with no names, and the loop drops it at its
        // next turn.
        if (DIR* dir = ::opendir (level.path.c_str()))
        {
            // A folder of millions of entries is read only as far as the walk may go.
            while (entriesRead < entryLimit)
            {
                const auto* entry = ::readdir (dir);
                if (entry == nullptr)
                    break;
                if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
                    continue;
                level.names.emplace_back (entry->d_name);
                ++entriesRead;
            }
            // Looks for one more real entry, so a folder holding exactly as many as the limit
            // allows does not set the flag. Names already listed are still visited afterwards.
            if (entriesRead >= entryLimit)
                while (const auto* more = ::readdir (dir))
                    if (std::strcmp (more->d_name, ".") != 0 && std::strcmp (more->d_name, "..") != 0)
                    {
                        walk.stoppedAtEntryLimit = true;
                        break;
                    }
            ::closedir (dir);
        }
        stack.push_back (std::move (level));
    };

    // Files reached through links into the pseudo file systems, found by their device.
    std::vector<dev_t> systemDevices;
    for (const char* top : { "/proc", "/sys", "/dev" })
        if (struct stat info {}; ::stat (top, &info) == 0)
            systemDevices.push_back (info.st_dev);

    struct stat rootInfo {};
    const auto root = folder.getFullPathName().toStdString();
    if (::stat (root.c_str(), &rootInfo) != 0)
        return walk;
    enter (root, rootInfo);

    while (! stack.empty())
    {
        auto& level = stack.back();
        if (level.next >= level.names.size())
        {
            stack.pop_back();
            continue;
        }
        // Copied, and next moved on beforehand, because enter may grow the stack and move its
        // levels in memory.
        const auto name = level.names[level.next++];
        const auto path = level.path + name;
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0)
            continue; // a dangling link, or gone since the listing

        const bool named = isUtf8Text (name);
        const auto text = named ? juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())) : shownAsText (name);
        if (S_ISDIR (info.st_mode))
        {
            if (recursive && named)
                enter (path, info); // invalidates `level`
            continue;
        }
        // enter only keeps the walk out of system folders; a link straight to a file in one is
        // caught here by its device.
        if (! S_ISREG (info.st_mode)
            || std::find (systemDevices.begin(), systemDevices.end(), info.st_dev) != systemDevices.end())
            continue;

        // Built from the whole path: getChildFile would take a name such as "~x" for a home folder.
        const juce::File shown (juce::String::fromUTF8 (level.path.c_str()) + text);
        // Asked before the name's encoding matters, so unreadableNames holds only names the caller
        // would have taken.
        if (wanted && ! wanted (shown))
            continue;
        if (! named)
        {
            walk.unreadableNames.add (text);
            continue;
        }
        walk.files.add (shown);
        // Only files taken count towards maxFiles; refused and unreadable ones do not. Stopping
        // here does not set stoppedAtEntryLimit.
        if (maxFiles > 0 && walk.files.size() >= maxFiles)
            break;
    }
#else
    int entriesRead = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*", juce::File::findFiles,
                                                             juce::File::FollowSymlinks::noCycles))
    {
        // This iterator yields files only, so folders do not count here. With a limit of 50, the
        // 51st file sets the flag and is not taken.
        if (maxEntries > 0 && ++entriesRead > maxEntries)
        {
            walk.stoppedAtEntryLimit = true;
            break;
        }
        if (wanted && ! wanted (entry.getFile()))
            continue;
        walk.files.add (entry.getFile());
        if (maxFiles > 0 && walk.files.size() >= maxFiles)
            break;
    }
#endif
    return walk;
}

} // namespace zem::tovens
