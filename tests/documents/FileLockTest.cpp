/*
 * Checks that a FileLock has one holder at a time, within a process and across processes. The
 * first test takes, contests, moves and releases a lock; the second lets a child process hold one
 * until it is killed.
 */
#include "documents/FileLock.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zem::tovens;
using zem::tovens::testing::TempFolder;

TEST (FileLock, OneHolderAtATimeInThisProcessAndAfterItEndsAnother)
{
    TempFolder temp;
    for (const auto& target : { temp / "lock", temp.dir })   // a file of its own, or a folder itself
    {
        SCOPED_TRACE (target.getFullPathName());
        FileLock first (target);
        ASSERT_TRUE (first.isHeld()) << first.problem();
        // Held by this very process, yet reported as locked: a second lock object counts as
        // another holder.
        EXPECT_TRUE (FileLock::isLockedElsewhere (target));

        const FileLock second (target, 30); // waits 30 ms in vain
        EXPECT_FALSE (second.isHeld());
        EXPECT_EQ (second.problem(), "another program holds it");

        FileLock moved = std::move (first);
        EXPECT_TRUE (moved.isHeld());
        // The move hands over the hold, so the emptied object must not claim it.
        EXPECT_FALSE (first.isHeld());
        moved.release();
        EXPECT_FALSE (FileLock::isLockedElsewhere (target));
        EXPECT_TRUE (FileLock (target).isHeld());
    }
    EXPECT_FALSE (FileLock::isLockedElsewhere (temp / "never made"));
    EXPECT_FALSE (FileLock (temp / "missing/folder/lock").isHeld());
}

TEST (FileLock, AHolderKilledWithoutWarningLetsItGo)
{
    TempFolder temp;
    const auto target = temp / "lock";
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const FileLock held (target);
        const char c = held.isHeld() ? 'y' : 'n';
        (void) ::write (ready[1], &c, 1);
        ::pause(); // until killed
        ::_exit (0);
    }
    char c = 0;
    // Blocks until the child has tried to lock, so the checks below cannot run too early.
    ASSERT_EQ (::read (ready[0], &c, 1), 1);
    ASSERT_EQ (c, 'y');
    EXPECT_TRUE (FileLock::isLockedElsewhere (target));
    EXPECT_FALSE (FileLock (target).isHeld());

    ::kill (child, SIGKILL);
    // Waits until the child is really gone, since kill only sends the signal.
    ASSERT_EQ (::waitpid (child, nullptr, 0), child);
    EXPECT_TRUE (FileLock (target).isHeld());
    ::close (ready[0]);
    ::close (ready[1]);
}
