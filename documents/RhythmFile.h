#pragma once

#include "documents/DocumentFile.h"
#include "documents/RhythmDocument.h"

#include <filesystem>

/** Rhythm files (*.zrythm) without a chooser: the main view's "Save rhythm"
    and "Load rhythm" commands choose the path and call these. Message thread. */
namespace zem::tovens
{

inline constexpr const char* rhythmFileExtension = ".zrythm";

/** The path with ".zrythm" added when it has another extension or none. */
[[nodiscard]] std::filesystem::path withRhythmExtension (std::filesystem::path file);

/** Writes the model's document with CR LF line ends, replacing the file only
    after a complete write; a failure is reported and leaves the old file. */
FileResult saveRhythmFile (const std::filesystem::path& file, const RingModel& model);

/** Reads a rhythm file into the model; an unreadable file gives ok false,
    one warning and an untouched model. */
RhythmReadResult loadRhythmFile (const std::filesystem::path& file, RingModel& model);

} // namespace zem::tovens
