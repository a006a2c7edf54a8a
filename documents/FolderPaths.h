#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

/** Where a path lies relative to a folder, decided on the bytes of the two
    full paths.

    A folder's name need not be UTF-8 text (a home folder "J\xf6rg" made by an
    older system, a pack folder copied from another disk), and JUCE's path
    operations misread such names: its parent-folder and child-of tests count
    characters one way and cut the text another, so the child-of test of a
    file below such a folder recursed until the stack ran out. Everything here
    works on the bytes alone, without recursion, whatever they hold. Any
    thread. */
namespace zem::tovens
{

/** A JUCE string holding exactly these bytes, UTF-8 or not, for naming a
    file the system gave us. Built without decoding: JUCE's decoding
    constructor can write past the memory it takes for some bytes that are
    not UTF-8 (a lone 0x80, 0xC0 or 0xE0 before an ASCII letter). */
[[nodiscard]] juce::String stringOfBytes (std::string_view bytes);

/** The bytes of the file's full path, valid while `file` lives. */
[[nodiscard]] std::string_view pathBytes (const juce::File& file) noexcept;

/** True when `file` lies below `folder` (at any depth, not the folder
    itself). In the system's letter case rule: exact bytes on Linux; on
    Windows and macOS names of UTF-8 text compare in any case. */
[[nodiscard]] bool isInsideFolder (const juce::File& file, const juce::File& folder);

/** The last name of the file's path (after its last separator), as text;
    bytes of it that are not UTF-8 show as U+FFFD. JUCE's getFileName cuts a
    path holding such bytes in the wrong place. */
[[nodiscard]] juce::String fileNameOf (const juce::File& file);

/** `fileNameOf` without its extension (the part from its last "."). */
[[nodiscard]] juce::String fileStemOf (const juce::File& file);

/** The file named `name` (UTF-8 text) beside `file`, in the same folder. */
[[nodiscard]] juce::File siblingOf (const juce::File& file, const juce::String& name);

/** The folder holding `file`: its path up to the last separator (a root
    stays itself; a path without a separator gives no file). */
[[nodiscard]] juce::File parentFolderOf (const juce::File& file);

/** Makes the folder and its missing parents, walking the path's bytes
    (JUCE's own walk finds the wrong parents in a name that is not UTF-8).
    Ok when the folder exists afterwards; else the system's reason ("File
    exists" for a file in the way). */
juce::Result createFolders (const juce::File& folder);

/** `isInsideFolder` or the folder itself. */
[[nodiscard]] bool isFolderOrInside (const juce::File& file, const juce::File& folder);

/** The part of `file`'s path below `folder` ("kits/a.zkit", with the
    system's separator), when the file lies inside the folder and that part
    is UTF-8 text; nothing otherwise. */
[[nodiscard]] std::optional<juce::String> pathBelow (const juce::File& file, const juce::File& folder);

/** The longest path a file of ours may have (the system's own limit); a
    longer text from outside names no file. */
inline constexpr int maxPathBytes = 4096;

/** The file a relative path from outside names inside `folder`, or no file:
    for an empty path, one longer than maxPathBytes, an absolute one, or one
    whose ".." parts lead out of the folder or back to it. "." parts and empty
    parts are dropped; both "/" and the system's separator divide parts. A
    path beginning with "~" names a file of that name in the folder (JUCE's
    getChildFile would take it for a home folder). The folder's own bytes are
    kept as they are. */
[[nodiscard]] juce::File childWithin (const juce::File& folder, const juce::String& relativePath);

} // namespace zem::tovens
