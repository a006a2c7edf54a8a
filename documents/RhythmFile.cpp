/*
 * Connects the rhythm text to the disk: saving prints the model and replaces the file, loading
 * reads the whole text before the model is touched.
 */
#include "documents/RhythmFile.h"

namespace zem::tovens
{

std::filesystem::path withRhythmExtension (std::filesystem::path file)
{
    // Appended, not substituted: "beat.v2" becomes "beat.v2.zrythm" and keeps its own dot.
    if (file.extension() != rhythmFileExtension)
        file += rhythmFileExtension;
    return file;
}

FileResult saveRhythmFile (const std::filesystem::path& file, const RingModel& model)
{
    return writeFileReplacing (file, withCrLfLineEnds (rhythmToText (model)));
}

RhythmReadResult loadRhythmFile (const std::filesystem::path& file, RingModel& model)
{
    std::string text;
    const auto read = readFileText (file, text);
    if (! read.ok)
    {
        RhythmReadResult result;
        result.warnings.push_back (read.error);
        return result;
    }
    return rhythmFromText (model, text);
}

} // namespace zem::tovens
