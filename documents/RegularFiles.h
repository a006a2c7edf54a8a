#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

/** Reading files whose paths come from outside (documents, settings, samples,
    the plug-in's state and pack folder) and walking folder trees.

    Only regular files are read: a pipe, a device or a socket is refused with a
    reason, found by stat before anything is opened (opening a pipe waits for a
    writer, a device never ends or has side effects). The open itself does not
    block and checks the opened file again, so a file swapped for a pipe in
    between is refused too. Walks enter every real folder once, so a link back
    up the tree or to a folder already seen cannot make them endless. Any
    thread. */
namespace zem::tovens
{

/** Why the path cannot be read as a regular file (links followed): it does
    not exist, is a folder, a pipe, a device or a socket. Empty for a regular
    file. Nothing is opened. */
[[nodiscard]] std::string regularFileProblem (const std::filesystem::path& path);

[[nodiscard]] bool isRegularFile (const juce::File& file);

/** Opens a regular file for reading as above. Null, with the reason in
    `problem` (when given), for anything else or when it cannot be opened. */
[[nodiscard]] std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::String* problem = nullptr);
[[nodiscard]] std::unique_ptr<juce::InputStream> openRegularFile (const std::filesystem::path& path, std::string& problem);

/** The longest path a file of ours may have (the system's own limit); a
    longer text from outside names no file. */
inline constexpr int maxPathBytes = 4096;

/** The file a relative path from outside names inside `folder`, or no file:
    for an empty path, one longer than maxPathBytes, an absolute one, or one
    that leads out of the folder. A path beginning with "~" names a file of
    that name in the folder (JUCE's getChildFile would take it for a home
    folder, and for an unknown user's its child-of test never ends). */
[[nodiscard]] juce::File childWithin (const juce::File& folder, const juce::String& relativePath);

/** The most channels a sound file may have. */
inline constexpr int maxAudioFileChannels = 64;

/** What the header of a RIFF or RF64 WAVE stream holds for JUCE's reader. */
struct WavHeader
{
    juce::int64 channels = 0;     ///< as its (last) format chunk gives them
    bool metadataPastEnd = false; ///< a metadata chunk claims more bytes than the stream holds
};

/** The header of a WAVE stream, found by the same walk over its chunks as
    JUCE's reader makes, the stream left where it was; empty for any other
    stream. */
[[nodiscard]] WavHeader readWavHeader (juce::InputStream& in);

/** readWavHeader's channel count. */
[[nodiscard]] juce::int64 wavChannelCount (juce::InputStream& in);

/** An audio reader for a regular file (the basic formats); null, with the
    reason in `problem`, when it is no regular file, a WAV file with more
    than maxAudioFileChannels channels or a metadata chunk longer than the
    file, or no format reads it. */
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String* problem = nullptr);

/** A folder of this user's alone, for files that are checked once and used
    later (downloads): made with mode 0700 when missing (its parents as
    usual), accepted when it exists only as a real folder (not a link) owned
    by this user that no other user may write to. False, with the reason in
    `problem`, otherwise: another user could have made it first, or could
    swap what it holds. */
[[nodiscard]] bool makePrivateFolder (const juce::File& folder, juce::String* problem = nullptr);

/** What a walk found. */
struct FolderWalk
{
    juce::Array<juce::File> files;      // regular files taken, in the order found
    juce::StringArray unreadableNames;  // wanted names that are not UTF-8 text (shown with U+FFFD)
    bool stoppedAtEntryLimit = false;   // the walk ended at maxEntries, with folder entries left unread
    juce::StringArray systemFolders;    // folders not entered because they lie in /proc, /sys or /dev (real paths)
};

/** As many folder entries as the library's search walks: the most a walk
    over a workspace reads, whatever links inside it lead to. */
inline constexpr int maxWalkEntries = 50000;

/** Whether the real (link-free) path lies in the kernel's and devices'
    pseudo file systems, /proc, /sys or /dev, which no walk enters: their
    trees are huge or endless, and reading some of their files has effects. */
[[nodiscard]] bool isSystemFolderPath (const std::string& realPath);

/** The regular files directly in `folder`, or with `recursive` anywhere below
    it, that `wanted` takes (every one when empty), depth first in the order of
    the folder entries, as JUCE's own walk goes. Links are followed; each real
    folder is entered once and the walk goes at most 64 folders deep; a folder
    whose real path lies in /proc, /sys or /dev is never entered (it is named
    in systemFolders), and a file that a link leads to there is never taken.
    Hidden files are included. A name that is not UTF-8
    text cannot be named by a juce::File: it is listed in unreadableNames when
    `wanted` takes its display form. The walk stops after `maxFiles` files,
    and after reading `maxEntries` folder entries of any kind (files, folders,
    links; no cap when 0 or less). Nothing when `folder` is no folder. */
[[nodiscard]] FolderWalk walkRegularFiles (const juce::File& folder, bool recursive,
                                           const std::function<bool (const juce::File&)>& wanted = {},
                                           int maxFiles = 0, int maxEntries = 0);

} // namespace zem::tovens
