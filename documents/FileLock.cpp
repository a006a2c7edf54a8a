/*
 * Holds a flock for as long as a descriptor stays open: the constructor opens the file and tries
 * for the lock, and release closes the descriptor, which ends the lock. Moving hands the
 * descriptor on, so one object at a time is responsible for closing it.
 */
#include "documents/FileLock.h"

#include "documents/FolderPaths.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
 #define ZEM_FLOCK 1
#endif

namespace zem::tovens
{

FileLock::FileLock (const juce::File& file, int waitMs)
{
#if ZEM_FLOCK
    const std::string path (pathBytes (file));
    if (path.empty())
    {
        why = "no lock file named";
        return;
    }
    // A folder is locked itself; a file is made when missing.
    descriptor = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The first open takes folders only, so it fails for a plain or missing file and this one
    // opens or makes it. O_CLOEXEC matters in both: a program started from here would otherwise
    // inherit the descriptor and keep the lock alive after release.
    if (descriptor < 0)
        descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
    {
        why = "the lock file " + file.getFullPathName() + " cannot be opened: " + juce::String::fromUTF8 (std::strerror (errno));
        return;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, waitMs));
    int error = 0;
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        error = errno;
        // Only a lock held by someone else or an interrupted call is worth another try; other
        // errors end the wait at once.
        if ((error != EWOULDBLOCK && error != EINTR) || juce::Time::getMillisecondCounter() >= deadline)
            break;
        juce::Thread::sleep (10);
    }
    why = error == EWOULDBLOCK ? juce::String ("another program holds it")
                               : "it cannot be taken: " + juce::String::fromUTF8 (std::strerror (error));
    ::close (descriptor);
    descriptor = -1;
#else
    (void) file;
    (void) waitMs;
    held = true;
#endif
}

FileLock::~FileLock()
{
    release();
}

// The source is left with -1 and not held, so its destructor does not close the descriptor that
// now belongs here.
FileLock::FileLock (FileLock&& other) noexcept
    : descriptor (std::exchange (other.descriptor, -1)), held (std::exchange (other.held, false)), why (std::move (other.why))
{
}

FileLock& FileLock::operator= (FileLock&& other) noexcept
{
    // Without this test, moving an object onto itself would release its own lock.
    if (this != &other)
    {
        release();
        descriptor = std::exchange (other.descriptor, -1);
        held = std::exchange (other.held, false);
        why = std::move (other.why);
    }
    return *this;
}

void FileLock::release() noexcept
{
#if ZEM_FLOCK
    if (descriptor >= 0)
        ::close (descriptor); // lets the lock go
#endif
    descriptor = -1;
    held = false;
}

bool FileLock::isLockedElsewhere (const juce::File& file)
{
#if ZEM_FLOCK
    const std::string path (pathBytes (file));
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false; // no lock file: nobody has held it
    // The probe has an open file of its own, so a lock held by a FileLock in this same process is
    // reported too. The result is stored before close, which may change errno.
    const bool locked = ::flock (fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close (fd);
    return locked;
#else
    (void) file;
    return false;
#endif
}

} // namespace zem::tovens
