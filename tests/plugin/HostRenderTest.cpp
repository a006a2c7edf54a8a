// The same host timeline renders the same samples whatever played before it:
// a host's export after opening a project, a second export, and a new
// instance restored from the project's state all sound alike.
#include "PluginTestHost.h"

#include "engine/DrumEngine.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include <gtest/gtest.h>

#include <string>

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
    // A project whose kit differs from a fresh instance's wherever a restore
    // could glide into its settings: the buses, the master chain, a pad's effects.
    std::string project;
    {
        zem::tovens::ZemTovensAudioProcessor shaped;
        auto& engine = *shaped.getEngine();
        auto bus = engine.busSettings();
        bus.reverb.size = 0.85f;
        bus.delay.model = 1;
        bus.masterFilterOn = true;
        bus.masterCutoff = 5000.0f;
        bus.masterBus.saturationDriveDb = 10.0f;
        bus.masterBus.saturationToneHz = 6000.0f;
        bus.masterBus.ceilingDb = -2.0f;
        engine.setReverb (bus.reverb);
        engine.setDelay (bus.delay);
        engine.setMasterSection (bus);
        engine.setPadFilterOn (0, true);
        engine.setPadFilterCutoff (0, 700.0f);
        engine.setPadDriveOn (1, true);
        engine.setPadSend (0, 0, 0.5f);
        engine.setPadSend (1, 1, 0.8f);
        juce::MemoryBlock chunk;
        shaped.getStateInformation (chunk);
        project.assign (static_cast<const char*> (chunk.getData()), chunk.getSize());
    }
    const auto restoredInto = [&] (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto state = zem::test::withComponentChunk (hostState, { project.data(), project.size() });
        plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    };

    constexpr int blockSize = 512, blocks = 400; // four seconds: tails and the master bus settle
    auto plugin = zem::test::loadPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->releaseResources();
    restoredInto (*plugin);

    const auto first = exportTimeline (*plugin, blocks, blockSize);
    ASSERT_GT (*std::max_element (first.begin(), first.end()), 0.01f);
    const auto second = exportTimeline (*plugin, blocks, blockSize);
    EXPECT_EQ (firstDifference (first, second), -1) << "the second export";

    // The project opened again: the state restored before the host activates
    // the plug-in, or while it is active already.
    for (const bool whileActive : { false, true })
    {
        SCOPED_TRACE (whileActive ? "restored while active" : "restored, then activated");
        auto restored = zem::test::loadPlugin (48000.0, blockSize);
        ASSERT_NE (restored, nullptr);
        if (! whileActive)
            restored->releaseResources();
        restoredInto (*restored);
        if (! whileActive)
            prepare (*restored, blockSize);
        EXPECT_EQ (firstDifference (first, playTimeline (*restored, blocks, blockSize)), -1);
        EXPECT_EQ (firstDifference (first, exportTimeline (*restored, blocks, blockSize)), -1) << "and exported again";
    }
}
