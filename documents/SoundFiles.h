#pragma once

#include <juce_core/juce_core.h>

/** Which files count as sounds, for every layer that lists or loads them: the
    library's scans, the pad grid's drops, the view's loading and the
    workspace scan of both deliverables. Any thread. */
namespace zem::tovens
{

/** The sound extensions (no dot, lower case) a file may carry to be listed. */
[[nodiscard]] const juce::StringArray& soundFileExtensions();

/** True when the name ends in one of the sound extensions, in any case. File
    names are case-sensitive here, so a "KICK.WAV" made on another system
    still counts, as it does where the file system ignores case. */
[[nodiscard]] bool hasSoundFileExtension (const juce::File& file);

/** A sound extension and a name not beginning with "._" (the resource-fork
    shadows that copies from other systems leave beside each file). */
[[nodiscard]] bool isSoundFile (const juce::File& file);

/** The sound extensions that an audio reader of this build opens (the basic
    formats: WAV, AIFF, FLAC and Ogg Vorbis here; MP3 only where the build
    reads it), in the order of soundFileExtensions. */
[[nodiscard]] const juce::StringArray& readableSoundExtensions();

/** isSoundFile, and its extension is one of readableSoundExtensions: a file
    the program can try to decode. */
[[nodiscard]] bool isReadableSoundFile (const juce::File& file);

} // namespace zem::tovens
