/*
 * Chooses the path of the per-user lock file and takes the lock on it. The path rule gets its
 * folders as arguments, and only instanceLockFile reads the environment. The caller has to ask the
 * returned FileLock whether it is held.
 */
#include "app/InstanceLock.h"

#include "documents/FolderPaths.h"
#include "view/AudioLog.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace zem::tovens
{

// JUCE counts a path starting with "~" as absolute, so that case is turned away separately.
juce::File instanceLockFileFor (const juce::String& runtimeFolder, const juce::String& xdgStateHome, const juce::File& home)
{
    // A relative value is to be ignored, as the base directory rules say.
    if (juce::File::isAbsolutePath (runtimeFolder) && ! runtimeFolder.startsWithChar ('~'))
        if (const juce::File runtime (runtimeFolder); runtime.isDirectory())
            return runtime.getChildFile ("ZEM Tovens.lock");
    return AudioLog::stateFolderFor (xdgStateHome, home).getChildFile ("ZEM Tovens").getChildFile ("instance.lock");
}

juce::File instanceLockFile()
{
    return instanceLockFileFor (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}),
                                juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {}),
                                juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

FileLock takeInstanceLock (const juce::File& lockFile)
{
    const auto folder = parentFolderOf (lockFile);
    // The mode is set only on a folder made here; an existing one keeps its permissions. If
    // creating it fails, the lock is still tried.
    if (! folder.isDirectory() && createFolders (folder).wasOk())
    {
#if ! JUCE_WINDOWS
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700); // the user's own, as the base directory rules ask
#endif
    }
    return FileLock (lockFile);
}

} // namespace zem::tovens
