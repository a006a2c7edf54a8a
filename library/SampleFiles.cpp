/*
 * Forwards the sound-file tests to the documents code and derives display names.
 */
#include "library/SampleFiles.h"

#include "documents/SoundFiles.h"

namespace zem::ui
{

bool hasSampleExtension (const juce::File& file)
{
    return zem::tovens::hasSoundFileExtension (file);
}

bool isSampleFile (const juce::File& file)
{
    return zem::tovens::isSoundFile (file);
}

juce::String sampleDisplayName (const juce::File& file)
{
    const auto name = file.getFileName().fromLastOccurrenceOf ("\\", false, false);
    // Cuts at the last dot only: "kick.01.wav" becomes "kick.01".
    const int dot = name.lastIndexOfChar ('.');
    return dot < 0 ? name : name.substring (0, dot);
}

} // namespace zem::ui
