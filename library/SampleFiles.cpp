#include "library/SampleFiles.h"

#include "documents/FolderPaths.h"

namespace zem::ui
{

bool hasSampleExtension (const juce::File& file)
{
    const auto name = zem::tovens::fileNameOf (file);
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const auto extension = name.substring (dot + 1);
    for (const char* known : { "wav", "aif", "aiff", "flac", "ogg", "mp3" })
        if (extension.equalsIgnoreCase (known))
            return true;
    return false;
}

bool isSampleFile (const juce::File& file)
{
    return hasSampleExtension (file) && ! zem::tovens::fileNameOf (file).startsWith ("._");
}

juce::String sampleDisplayName (const juce::File& file)
{
    const auto name = zem::tovens::fileNameOf (file).fromLastOccurrenceOf ("\\", false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot < 0 ? name : name.substring (0, dot);
}

} // namespace zem::ui
