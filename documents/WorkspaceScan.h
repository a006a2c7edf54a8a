#pragma once

#include <juce_core/juce_core.h>

/** The drum-pack workspace's sounds in pad order: what the main view's scan
    and the plug-in's default kit both load into pads 0, 1, ... Message thread.

    The walk goes through the folder and every folder below it (links
    followed, each real folder once, so never round a cycle) and keeps
    regular files whose extension is ".wav"
    in any letter case, leaving out names that begin with "._" (the resource
    forks some systems leave beside copied files). The list is sorted by file
    name in byte order of the UTF-8 text (upper-case letters first); then the
    preferred names are moved to the front in their table order, each only
    when it lies directly in the folder and its name without extension
    matches exactly; when none matched, the first file whose name contains
    "kick" in any letter case goes first. */
namespace zem::tovens
{

/** Whether the walk keeps this file as a sound (the extension and name rules above). */
[[nodiscard]] bool isWorkspaceSound (const juce::File& file);

/** The workspace's sounds in pad order; empty for an unset or missing folder.
    Sounds whose names are not UTF-8 text cannot be opened under their own
    name: they are left out, and their names (shown with U+FFFD) go to
    `unreadableNames` when it is given. */
[[nodiscard]] juce::Array<juce::File> scanWorkspaceSounds (const juce::File& folder,
                                                           juce::StringArray* unreadableNames = nullptr);

} // namespace zem::tovens
