#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The drum-pack workspace's sounds in pad order: what the main view's scan
    and the plug-in's default kit both load into pads 0, 1, ... Message thread.

    The walk goes through the folder and every folder below it (links
    followed, each real folder once, so never round a cycle; never into
    /proc, /sys or /dev, and no further than maxWalkEntries folder entries)
    and keeps regular files that isReadableSoundFile takes: a sound extension
    in any letter case that an audio reader of this build opens, leaving out
    names that begin with "._" (the resource forks some systems leave beside
    copied files). The list is sorted by file name in byte order of the UTF-8
    text (upper-case letters first); then the preferred names are moved to the
    front in their table order, each only when it lies directly in the folder
    and its name without extension matches exactly; when none matched, the
    first file whose name contains "kick" in any letter case goes first. */
namespace zem::tovens
{

/** Whether the walk keeps this file as a sound (the extension and name rules above). */
[[nodiscard]] bool isWorkspaceSound (const juce::File& file);

/** The workspace's sounds in pad order; empty for an unset or missing folder.
    Sounds whose names are not UTF-8 text cannot be opened under their own
    name: they are left out, and their names (shown with U+FFFD) go to
    `unreadableNames` when it is given. A walk that stopped at its entry
    limit or passed by a system folder says so in JUCE's log (standard error
    unless a logger is set). */
[[nodiscard]] juce::Array<juce::File> scanWorkspaceSounds (const juce::File& folder,
                                                           juce::StringArray* unreadableNames = nullptr);

/** Fills pads 0, 1, ... from `sounds` in their order: each file goes to the
    next pad that is still free, so a file that does not load takes no pad
    and the one after it gets that pad. The walk stops once every pad is
    filled; the files left over are not tried. */
struct WorkspaceFill
{
    int padsFilled = 0;           // pads 0 .. padsFilled - 1 hold a sound
    juce::StringArray failures;   // one line per file tried that did not load, in order
};

/** `load` puts a file on a pad and says why not when it fails. */
[[nodiscard]] WorkspaceFill fillPadsInOrder (const juce::Array<juce::File>& sounds, int padCount,
                                       const std::function<juce::Result (int pad, const juce::File& file)>& load);

/** The lines a fill says for sounds that cannot be opened by their names. */
[[nodiscard]] juce::StringArray unreadableNameLines (const juce::StringArray& unreadableNames);

} // namespace zem::tovens
