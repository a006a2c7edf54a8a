#pragma once

#include <juce_core/juce_core.h>

/** An exclusive advisory lock on a file of ours, for work that two processes
    (the program and a plug-in in a host, or two hosts) must not do at once.

    On Linux and macOS it is a flock on the open file: the system lets it go
    when the process ends, however it ends (kill -9 included), so a lock is
    never left behind; and two locks in one process exclude each other too.
    A folder can be locked itself, so that nothing is added to it; a file is
    made when missing (mode 0600) and stays: only holding it means anything.
    Elsewhere the lock is always granted. Any thread; one
    object per holder. */
namespace zem::tovens
{

class FileLock
{
public:
    /** Not holding anything. */
    FileLock() = default;
    /** Takes the lock on `file`, trying again every 10 ms for up to `waitMs`
        (0: once). `isHeld` says whether it got it. */
    explicit FileLock (const juce::File& file, int waitMs = 0);
    ~FileLock();

    FileLock (FileLock&& other) noexcept;
    FileLock& operator= (FileLock&& other) noexcept;
    FileLock (const FileLock&) = delete;
    FileLock& operator= (const FileLock&) = delete;

    [[nodiscard]] bool isHeld() const noexcept { return held; }
    /** Why it is not held: another holder has it, or the file cannot be made. */
    [[nodiscard]] const juce::String& problem() const noexcept { return why; }
    /** Lets the lock go (also done by the destructor). */
    void release() noexcept;

    /** True when someone holds the lock on `file` now (it is taken and let
        go again when free). */
    [[nodiscard]] static bool isLockedElsewhere (const juce::File& file);

private:
    int descriptor = -1;
    bool held = false;
    juce::String why;
};

} // namespace zem::tovens
