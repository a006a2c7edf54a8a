#pragma once

#include <juce_core/juce_core.h>

/** Which files count as sounds, shared by the library's scans, the pad grid's
    drops and the view's loading. Any thread (pure functions of the name). */
namespace zem::ui
{

/** The sound extensions, as a JUCE wildcard list. */
inline constexpr const char* sampleFileWildcard = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";

/** True when the name ends in one of the sound extensions, in any case. File
    names are case-sensitive here, so a "KICK.WAV" made on another system
    still counts, as it does where the file system ignores case. */
[[nodiscard]] bool hasSampleExtension (const juce::File& file);

/** A sound extension and a name not beginning with "._" (the resource-fork
    shadows that copies from other systems leave beside each file). */
[[nodiscard]] bool isSampleFile (const juce::File& file);

/** The name a sound is listed and searched by: the file name without its
    extension, after the last backslash, so that a path made on Windows
    shows only its file's name. */
[[nodiscard]] juce::String sampleDisplayName (const juce::File& file);

} // namespace zem::ui
