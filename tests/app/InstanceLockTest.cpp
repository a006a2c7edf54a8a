/*
 * Checks where the lock file is placed for given runtime, state and home folders, and then that a
 * lock on one file keeps a second taker out until the holder releases it.
 */
#include "app/InstanceLock.h"

#include <gtest/gtest.h>

using namespace zem::tovens;

TEST (InstanceLock, LivesInTheUsersRuntimeFolderElseInTheUsersStateFolder)
{
    const juce::TemporaryFile scratch ("zem-instance-lock");
    const auto root = scratch.getFile();
    const auto runtime = root.getChildFile ("run/user/1000");
    const auto home = root.getChildFile ("home");
    // Only this runtime folder exists on disk. The "gone" case below names one that was not made
    // and so falls back to the state folder, while /elsewhere/state is expected as given, existing
    // or not.
    ASSERT_TRUE (runtime.createDirectory());
    const auto state = [&] (const juce::File& base) { return base.getChildFile ("ZEM Tovens/instance.lock"); };
    const struct { juce::String runtime, stateHome; juce::File expected; } cases[] = {
        { runtime.getFullPathName(), "", runtime.getChildFile ("ZEM Tovens.lock") },
        { runtime.getFullPathName(), "/elsewhere/state", runtime.getChildFile ("ZEM Tovens.lock") },
        { "", "", state (home.getChildFile (".local/state")) },
        { "run/user/1000", "", state (home.getChildFile (".local/state")) },          // relative: ignored
        { root.getChildFile ("gone").getFullPathName(), "", state (home.getChildFile (".local/state")) },
        { "", "/elsewhere/state", state (juce::File ("/elsewhere/state")) },
        { "", "relative/state", state (home.getChildFile (".local/state")) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (instanceLockFileFor (c.runtime, c.stateHome, home), c.expected) << c.runtime << " | " << c.stateHome;
}

TEST (InstanceLock, TheFirstHoldsItTheSecondIsToldNoUntilTheFirstEnds)
{
    const juce::TemporaryFile scratch ("zem-instance-lock");
    // The test makes none of the folders above this file, so a held lock also shows that
    // takeInstanceLock made them.
    const auto file = scratch.getFile().getChildFile (".local/state/ZEM Tovens/instance.lock");
    auto first = takeInstanceLock (file);
    ASSERT_TRUE (first.isHeld()) << first.problem();
    EXPECT_FALSE (takeInstanceLock (file).isHeld());
    first.release();
    // The first lock object is still in scope here, so it is release() that frees the file, not
    // its destruction.
    EXPECT_TRUE (takeInstanceLock (file).isHeld());
    scratch.getFile().deleteRecursively();
}
