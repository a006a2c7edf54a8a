// Parameter automation from one thread while another renders and the message
// thread reads and writes the state: no torn model, no data race (TSan).
#include "PluginTestHost.h"

#include "documents/RhythmDocument.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using zem::tovens::RingModel;
using zem::tovens::ZemTovensAudioProcessor;

namespace
{
/** What no whole model may break (a torn copy would). */
void expectConsistent (const RingModel& m)
{
    // The limits on k, rotate and multIndex all hang on the same ring's n, so fields mixed from
    // two states show up here: n = 4 from one with k = 9 from another fails k <= n - 1.
    for (const auto& r : m.rings)
    {
        ASSERT_GE (r.n, 2);
        ASSERT_LE (r.n, 32);
        ASSERT_GE (r.k, 1);
        ASSERT_LE (r.k, r.n - 1);
        ASSERT_LE (r.rotate, r.n - 1);
        ASSERT_LE (r.multIndex, r.n - 2);
    }
}
} // namespace

// Three threads share one processor: one moves parameters, one renders and checks the audio copy,
// and this one saves, edits, publishes and restores. The flag the automation thread clears winds
// the other two down.
TEST (ParameterConcurrency, AutomationRenderingAndStateCallsAtOnce)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    auto& tree = p.getParameters();
    const char* ids[] { "n0", "k0", "rot0", "mult0", "n3", "k3", "swing", "priority", "cRate", "gate2" };

    std::atomic<bool> automating { true };
    std::thread automation ([&]
    {
        // A fixed seed repeats the same values on each run; only the interleaving of the threads
        // varies.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int i = 0; i < 20000; ++i)
            tree.getParameter (ids[i % 10])->setValueNotifyingHost (unit (random));
        automating = false;
    });
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        // The test comes after the body, so at least one block is rendered even when automation
        // has already ended.
        do
        {
            midi.clear();
            p.processBlock (buffer, midi);
            expectConsistent (p.getAudioModel());
        } while (automating);
    });

    // The message thread: state calls and the view's own edits. A loaded
    // machine may finish the automation before this loop is scheduled, so it
    // always runs a few rounds.
    int rounds = 0;
    while (automating || rounds < 4)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        RingModel read;
        const std::string text (static_cast<const char*> (chunk.getData()), chunk.getSize());
        // Only the text before the marker is rhythm text; the pad lines after it are cut off
        // before parsing.
        ASSERT_TRUE (zem::tovens::rhythmFromText (read, text.substr (0, text.find ("\n==ZEM-SAMPLES=="))).ok);
        expectConsistent (read);
        {
            // The lock covers just the edit and is released before publishSettings. The values
            // cycle through 0, 1, 2, which keeps rotate <= n - 1 for any n of 3 or more.
            const std::lock_guard lock (p.liveModelMutex());
            p.getLiveModel().rings[1].rotate = rounds % 3;
        }
        p.publishSettings();
        // Every sixteenth round restores the chunk saved at the top of that round, before the
        // rotate edit, so the live model jumps back while the other threads run.
        if (++rounds % 16 == 0)
            p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    }
    // Both threads must have ended before the comparison below, or a late parameter change could
    // part the two models.
    automation.join();
    audio.join();

    // Once quiet, the audio copy is the live model.
    p.publishSettings();
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getAudioModel(), p.copyLiveModel());
    EXPECT_GT (rounds, 0);
}

TEST (ParameterConcurrency, HostAutomatesTheBundleWhileItRenders)
{
    // The sound has to be in the pack before the plugin loads, since each saved state is expected
    // to name it on pad 0.
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.05));
    auto plugin = zem::test::loadPlugin (48000.0, 128);
    ASSERT_NE (plugin, nullptr);
    std::vector<juce::AudioProcessorParameter*> targets;
    for (const char* id : { "n0", "k0", "mult1", "n2", "swing", "accent", "cRate" })
    {
        targets.push_back (zem::test::findParameter (*plugin, id));
        ASSERT_NE (targets.back(), nullptr) << id;
    }

    std::atomic<bool> automating { true };
    std::thread automation ([&]
    {
        std::mt19937 random (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int i = 0; i < 5000; ++i)
            targets[static_cast<std::size_t> (i) % targets.size()]->setValue (unit (random));
        automating = false;
    });
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        // Rendering goes on to ten blocks even if automation finishes first, which the final check
        // relies on.
        while (automating || blocks < 10)
        {
            midi.clear();
            plugin->processBlock (buffer, midi);
            ++blocks;
        }
    });
    while (automating)
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        EXPECT_TRUE (zem::test::chunkText (zem::test::componentChunk (state)).contains ("\n==ZEM-SAMPLES==\n0=kick.wav\n"));
    }
    automation.join();
    audio.join();
    EXPECT_GE (blocks.load(), 10);
}
