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
    target whole. It is named after the target, then ".tmp-", this process's
    id, "-" and a counter, and while the object lives this process counts it
    as in flight. Destroyed without `replaceTarget`, it removes the file. */
class TemporaryBeside
{
public:
    explicit TemporaryBeside (const std::filesystem::path& target);
    ~TemporaryBeside();
    TemporaryBeside (const TemporaryBeside&) = delete;
    TemporaryBeside& operator= (const TemporaryBeside&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return temporary; }
    /** Renames the written temporary file over the target (which keeps its
        permissions), then `removeStaleTemporaries`. */
    FileResult replaceTarget();

private:
    std::filesystem::path target, temporary;
    bool replaced = false;
};

/** Removes the temporary files of this naming that earlier writes left beside
    the target (a program killed while saving): those of processes that no
    longer run, and those of this process's id that no write of it has open
    (an earlier program may have had the same id). */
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
