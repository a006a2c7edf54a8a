#pragma once

// The stand-alone's plain-text audio log: device events and the key D
// diagnostic dump, appended as they happen (message thread only).
//
// Every append rewrites the whole file through a temporary file and a rename,
// so a crash mid-write never leaves a half-written log, and every line ending
// becomes CR LF (no byte-order mark). The file is kept below a size limit by
// dropping its oldest whole lines: a device that keeps failing every two
// seconds must not grow the user's state folder without end.

#include <juce_core/juce_core.h>

namespace zem::tovens
{

class AudioLog
{
public:
    /** The log keeps at most this many bytes (its newest lines). */
    static constexpr juce::int64 defaultLimitBytes = 256 * 1024;

    /** "zem_tovens_audio.log" in the folder "ZEM Tovens" of the user's state
        folder: $XDG_STATE_HOME when it holds an absolute path, else
        ~/.local/state (the freedesktop.org base directories). */
    [[nodiscard]] static juce::File defaultFile();
    /** That state folder for the given value of XDG_STATE_HOME and home folder. */
    [[nodiscard]] static juce::File stateFolderFor (const juce::String& xdgStateHome, const juce::File& home);

    /** Appends `text` after a line feed (or as the whole content of a new
        file), creating the file's folder (private to the user) when missing;
        write errors are ignored. Returns whether the file was written. */
    static bool append (const juce::File& file, const juce::String& text, juce::int64 limitBytes = defaultLimitBytes);

    /** Every CR LF, lone CR and lone LF of `bytes` as CR LF. */
    [[nodiscard]] static std::string withCrLf (const std::string& bytes);
};

} // namespace zem::tovens
