#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Unpacking and placing a downloaded sample pack. The archive comes from an
    outside party, so nothing in it is trusted: an entry is written only to a
    plain file or folder inside the extraction folder, links are never made,
    the amount unpacked is capped, and files already in the destination are
    never replaced. Message thread in the program, any thread in tests. */
namespace zem::tovens
{

/** Caps on what one archive may unpack to, so a zip bomb fails cleanly. */
struct PackArchiveLimits
{
    int maxEntries = 20000;
    juce::int64 maxTotalBytes = 4LL * 1024 * 1024 * 1024;
};

struct PackUnzipResult
{
    bool opened = false;   // the archive held at least one readable entry
    juce::Result result = juce::Result::ok();
    int filesWritten = 0;
    int linksSkipped = 0;  // symbolic-link entries, never created
};

/** Unpacks every entry of `archive` into `folder` (created when missing),
    overwriting what an earlier entry of the same archive wrote there.
    `opened` is false when no entry could be read at all (not a ZIP, or a
    truncated one). Fails, naming the entry, on: an absolute or home-relative
    name ("~...") or one with a ".." part or otherwise outside `folder`; a path through a link; more
    entries or more bytes than the limits (checked on the announced sizes
    before anything is written, and again on the bytes actually inflated); an
    entry whose data is shorter or longer than announced (damaged or
    truncated); a file that cannot be written. A failed unpack may leave
    partial files in `folder`; the caller deletes it. */
[[nodiscard]] PackUnzipResult unzipPack (const juce::File& archive, const juce::File& folder,
                                         const PackArchiveLimits& limits = {});

/** Longer entry names are refused (bytes of UTF-8). */
inline constexpr int maxEntryNameBytes = 1024;

/** Whether a ZIP entry name may be written below the extraction folder:
    valid UTF-8 of at most `maxEntryNameBytes`, relative (not beginning with
    "/", a drive or "~", which JUCE reads as a home folder), no "..", "." or
    empty parts after backslashes turn into slashes. A trailing slash (a
    folder entry) is allowed. */
[[nodiscard]] bool isSafeEntryName (const juce::String& name);

/** Removes the "__MACOSX" folder at the top and every "._*" file anywhere below. */
void cleanExtractedPack (const juce::File& folder);

/** The pack's real top: descends while a folder holds no files and exactly one folder. */
[[nodiscard]] juce::File findPackRoot (const juce::File& folder);

/** True for "*.wav;*.aif;*.aiff;*.flac" in any letter case. */
[[nodiscard]] bool isPackSound (const juce::File& file);

/** The sounds anywhere below `root` (links not followed). */
[[nodiscard]] int countPackSounds (const juce::File& root);

/** One file an installation leaves in the pack's folder. */
struct PackFile
{
    juce::String path;      // below the pack's top folder, "/" between names
    juce::int64 bytes = 0;  // as the archive announces it
};

/** The files an installation of the archive leaves below the pack's top
    folder, found as `cleanExtractedPack` and `findPackRoot` find them: the
    top "__MACOSX" folder and "._*" files left out, link entries never made.
    Empty for an archive without entries. */
[[nodiscard]] std::vector<PackFile> packFilesOf (juce::ZipFile& zip);

/** The first of `files` that `root` does not hold as a regular file of its
    size, or an empty text when it holds them all. */
[[nodiscard]] juce::String firstMissingPackFile (const juce::File& root, const std::vector<PackFile>& files);

struct PackMoveResult
{
    int moved = 0;  // files and folders now in the destination
    int kept = 0;   // names the destination already held: its item stays, the new one is dropped
    int failed = 0; // could not be moved (left behind)
};

/** Moves every child of `root` into `destination` under its own name; a
    folder the destination already holds is filled with what it lacks, any
    other name it holds is kept: what the user has there is never replaced or
    deleted. A move is a rename; only across file systems is it a copy under
    a hidden ".<name>.partial" name, renamed when whole. */
[[nodiscard]] PackMoveResult movePackContents (const juce::File& root, const juce::File& destination);

/** The name a copy has until it is whole (".<name>.partial" beside it). */
[[nodiscard]] bool isPartialCopyName (const juce::String& fileName);

} // namespace zem::tovens
