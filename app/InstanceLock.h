#pragma once

// One interactive program per user, not per machine: a lock in the user's
// own runtime folder, held while the program runs and let go by the system
// when it ends, however it ends. Another user's program, or a batch job
// (snapshots, loop export), never meets it. Message thread.

#include "documents/FileLock.h"

#include <juce_core/juce_core.h>

namespace zem::tovens
{

/** What a second interactive start by the same user prints on standard error before it ends (exit 0). */
inline constexpr const char* alreadyRunningMessage = "ZEM Tovens is already running";

/** "ZEM Tovens.lock" in `runtimeFolder` ($XDG_RUNTIME_DIR) when that names
    an absolute, existing folder; else "instance.lock" in the folder
    "ZEM Tovens" of the user's state folder ($XDG_STATE_HOME when absolute,
    else ~/.local/state). */
[[nodiscard]] juce::File instanceLockFileFor (const juce::String& runtimeFolder, const juce::String& xdgStateHome,
                                              const juce::File& home);

/** `instanceLockFileFor` with this process's environment and home folder. */
[[nodiscard]] juce::File instanceLockFile();

/** Takes the lock, making its folder (private to the user) when missing;
    not held when another program of this user holds it. */
[[nodiscard]] FileLock takeInstanceLock (const juce::File& lockFile = instanceLockFile());

} // namespace zem::tovens
