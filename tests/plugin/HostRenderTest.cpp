// The same host timeline renders the same samples whatever played before it:
// a host's export after opening a project, a second export, and a new
// instance restored from the project's state all sound alike.
#include "PluginTestHost.h"

#include <gtest/gtest.h>

namespace
{
void prepare (juce::AudioProcessor& plugin, int blockSize)
{
    plugin.setRateAndBufferSizeDetails (48000.0, blockSize);
    plugin.prepareToPlay (48000.0, blockSize);
}

/** The host's timeline from beat 0, then the host deactivates the plug-in. */
std::vector<float> playTimeline (juce::AudioProcessor& plugin, int blocks, int blockSize)
{
    zem::test::TestPlayHead head;
    zem::test::HostRun run;
    run.play (plugin, head, blocks, blockSize);
    plugin.releaseResources();
    return run.audio;
}

/** An export: activate, play the timeline, deactivate. */
std::vector<float> exportTimeline (juce::AudioProcessor& plugin, int blocks, int blockSize)
{
    prepare (plugin, blockSize);
    return playTimeline (plugin, blocks, blockSize);
}

/** The first sample where the renders differ, or -1. */
std::int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<std::int64_t> (i);
    return -1;
}

struct HostRender : ::testing::Test
{
    zem::test::ScopedPackFolder pack;
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (ZEM_STARTER_PACK_DIR).copyDirectoryTo (pack.folder()));
    }
};
} // namespace

TEST_F (HostRender, EveryExportOfTheTimelineAndARestoredInstanceRenderAlike)
{
    constexpr int blockSize = 512, blocks = 400; // four seconds: tails and the master bus settle
    auto plugin = zem::test::loadPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);

    const auto first = exportTimeline (*plugin, blocks, blockSize);
    ASSERT_GT (*std::max_element (first.begin(), first.end()), 0.01f);
    const auto second = exportTimeline (*plugin, blocks, blockSize);
    EXPECT_EQ (firstDifference (first, second), -1) << "the second export";

    // A project opened again: the state restored before the host activates
    // the plug-in, or while it is active already.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    for (const bool whileActive : { false, true })
    {
        SCOPED_TRACE (whileActive ? "restored while active" : "restored, then activated");
        auto restored = zem::test::loadPlugin (48000.0, blockSize);
        ASSERT_NE (restored, nullptr);
        if (whileActive)
            prepare (*restored, blockSize);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        if (! whileActive)
            prepare (*restored, blockSize);
        EXPECT_EQ (firstDifference (first, playTimeline (*restored, blocks, blockSize)), -1);
        EXPECT_EQ (firstDifference (first, exportTimeline (*restored, blocks, blockSize)), -1) << "and exported again";
    }
}
