#pragma once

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

/** Replaces the target with exactly these bytes, or leaves it untouched and says why. */
FileResult writeFileReplacing (const std::filesystem::path& target, std::string_view bytes);

/** Reads a whole file into out (a leading UTF-8 byte-order mark is dropped). */
FileResult readFileText (const std::filesystem::path& file, std::string& out);

/** The text with every line feed written as CR LF (a CR LF already there stays one). */
[[nodiscard]] std::string withCrLfLineEnds (std::string_view text);

} // namespace zem::tovens
