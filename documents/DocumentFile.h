#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/** Whole-file reads and safe whole-file writes for the documents. A write
    goes to a temporary file beside the target, is flushed to disk and then
    renamed over the target, so a failed or interrupted save leaves the old
    file as it was. Message thread (or any thread that may block on disk). */
namespace zem::tovens
{

/** The outcome of a file operation; error is empty when ok. */
struct FileResult
{
    bool ok = false;
    std::string error;
};

/** A temporary file beside a target, for a write that then replaces the
    target whole. Its name is short and of fixed length whatever the target's
    (".zt-", this process's id, a counter and a random number, each as eight
    hexadecimal digits), so any name the file system takes can be saved, and
    hidden. The constructor makes it, empty and new (never an existing file or
    link), so no two writers ever share one, in this process or another;
    while the object lives this process counts it as in flight. Destroyed
    without `replaceTarget`, it removes the file. */
class TemporaryBeside
{
public:
    explicit TemporaryBeside (const std::filesystem::path& target);
    ~TemporaryBeside();
    TemporaryBeside (const TemporaryBeside&) = delete;
    TemporaryBeside& operator= (const TemporaryBeside&) = delete;

    /** Empty when the temporary file could not be made (see `problem`). */
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return temporary; }
    [[nodiscard]] const std::filesystem::path& targetPath() const noexcept { return target; }
    /** Why the temporary file could not be made; empty when it was. */
    [[nodiscard]] const std::string& problem() const noexcept { return error; }
    /** Renames the written temporary file over the target (which keeps its
        permissions), then `removeStaleTemporaries`. */
    FileResult replaceTarget();

private:
    friend FileResult replaceTargetsTogether (TemporaryBeside&, TemporaryBeside&);
    std::filesystem::path target, temporary;
    std::string error;
    bool replaced = false;
};

/** Replaces both targets with their written temporary files, or neither: when
    the second rename fails, the first target gets its earlier file back (or
    goes again when it had none). For files that belong together, such as an
    exported WAV file and its MIDI file. */
FileResult replaceTargetsTogether (TemporaryBeside& first, TemporaryBeside& second);

/** Removes the temporary files of this naming that earlier writes left in
    the target's folder (a program killed while saving): those of processes
    that no longer run, and those of this process's id that no write of it
    has open (an earlier program may have had the same id). Also those an
    earlier version of the program named after the target
    ("<target>.tmp-<pid>-<n>"). */
void removeStaleTemporaries (const std::filesystem::path& target);

/** Replaces the target with exactly these bytes, or leaves it untouched and says why. */
FileResult writeFileReplacing (const std::filesystem::path& target, std::string_view bytes);

/** Largest document or settings file read; ours are a few hundred kilobytes at most. */
inline constexpr std::size_t maxDocumentBytes = 16 * 1024 * 1024;

/** Reads a whole regular file of at most maxBytes into out (a leading UTF-8
    byte-order mark is dropped). A pipe, a device, a socket or a folder is
    refused without waiting on it (RegularFiles.h), and so is a larger file,
    before it is read whole. */
FileResult readFileText (const std::filesystem::path& file, std::string& out, std::size_t maxBytes = maxDocumentBytes);

/** The text with every line feed written as CR LF (a CR LF already there stays one). */
[[nodiscard]] std::string withCrLfLineEnds (std::string_view text);

} // namespace zem::tovens
