// Hostile packs and state chunks: a pack folder whose links lead back into
// itself and that holds a pipe and a device named like sounds, and chunks
// naming pipes and devices as pad samples. The processor is built and the
// state restored without waiting on any of them.
#include "PluginTestHost.h"

#include "documents/RhythmDocument.h"
#include "engine/DrumEngine.h"
#include "plugin/PluginState.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using zem::tovens::ZemTovensAudioProcessor;

namespace
{
/** Runs the work on a thread of its own; when it has not returned after ten
    seconds, the pipe is opened for writing once so that a read waiting on it
    ends, and false is returned. */
bool returns (const juce::File& pipe, const std::function<void()>& work)
{
    auto done = std::async (std::launch::async, work);
    if (done.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;
    const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close (fd);
    done.wait();
    return false;
}

void link (const juce::File& at, const juce::String& target)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}
} // namespace

TEST (HostileState, APackWithLinkCyclesPipesAndDevicesLoadsOnlyItsSounds)
{
    zem::test::ScopedPackFolder pack;
    const auto& root = pack.folder();
    ASSERT_TRUE (zem::test::writeWav (root.getChildFile ("kick.wav"), 0.05));
    ASSERT_TRUE (zem::test::writeWav (root.getChildFile ("a/snare.wav"), 0.05));
    link (root.getChildFile ("a/loop"), "..");                       // back to the pack
    link (root.getChildFile ("a/again"), root.getFullPathName());    // and once more, absolute
    link (root.getChildFile ("b"), root.getChildFile ("a").getFullPathName());
    const auto pipe = root.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    link (root.getChildFile ("zero.wav"), "/dev/zero");

    std::unique_ptr<ZemTovensAudioProcessor> processor;
    ASSERT_TRUE (returns (pipe, [&] { processor = std::make_unique<ZemTovensAudioProcessor>(); }));
    auto* engine = processor->getEngine();
    ASSERT_NE (engine, nullptr);
    int loaded = 0;
    for (int pad = 0; pad < 16; ++pad)
        loaded += engine->padHasSample (pad) ? 1 : 0;
    EXPECT_EQ (loaded, 2) << "kick and snare, each once, nothing else";

    // A chunk naming the pipe, the device, a random device and a path through the loops.
    const std::string chunk = "{}\n==ZEM-SAMPLES==\n2=pipe.wav\n3=/dev/zero\n4=/dev/urandom\n5=zero.wav\n"
                              "6=a/loop/a/loop/a/again/kick.wav\n";
    ASSERT_TRUE (returns (pipe, [&] { processor->setStateInformation (chunk.data(), (int) chunk.size()); }));
    for (int pad = 2; pad < 6; ++pad)
        EXPECT_FALSE (engine->padHasSample (pad)) << pad;
    EXPECT_EQ (processor->getPadPath (3), "/dev/zero") << "the path is kept, the device is not read";
    EXPECT_TRUE (engine->padHasSample (6)) << "a path through links to a real sound still loads";
}

TEST (HostileState, ATinyChunkNamingALongSparseSampleOnEveryPadStaysWithinTheBudget)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.05));
    zem::tovens::testing::writeSparseWav (pack.folder().getChildFile ("long.wav"), 10 * 384000, 384000); // 15 MB once decoded

    ZemTovensAudioProcessor processor;
    auto* engine = processor.getEngine();
    ASSERT_NE (engine, nullptr);
    const std::size_t budget = 40u << 20;
    engine->setSampleMemoryBudget (budget);

    std::string chunk = "{}\n==ZEM-SAMPLES==\n";
    for (int pad = 0; pad < 16; ++pad)
        chunk += std::to_string (pad) + "=long.wav\n";
    EXPECT_LT (chunk.size(), 300u);
    processor.setStateInformation (chunk.data(), (int) chunk.size());

    std::size_t held = 0;
    int longPads = 0;
    for (int pad = 0; pad < 16; ++pad)
    {
        held += engine->padSample (pad).size() * sizeof (float);
        longPads += engine->padSample (pad).size() == 10u * 384000u ? 1 : 0;
    }
    EXPECT_LE (held, budget);
    EXPECT_EQ (longPads, 2) << "two fit into 40 MB, the other fourteen are refused before they are decoded";
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_EQ (processor.getPadPath (pad), "long.wav") << "the paths are kept for the next save";
}

TEST (HostileState, AChunkLargerThanAnyStateOfOursIsRefusedUnread)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor processor;
    const auto before = processor.copyLiveModel();
    auto model = before;
    model.bpm = 77.0;
    std::string chunk = zem::tovens::rhythmToText (model) + "\n==ZEM-SAMPLES==\n";
    chunk.resize (zem::tovens::state::maxChunkBytes + 1, ' ');
    processor.setStateInformation (chunk.data(), (int) chunk.size());
    EXPECT_EQ (processor.copyLiveModel(), before);

    chunk.resize (zem::tovens::state::maxChunkBytes);
    processor.setStateInformation (chunk.data(), (int) chunk.size());
    EXPECT_EQ (processor.copyLiveModel().bpm, 77.0) << "up to the cap a chunk is read";
}

TEST (HostileState, AChunkRepeatingAPadTenThousandTimesReadsItOnceAndEndsWithItsLastLine)
{
    // 172 KB: pad 3 alternating between two sounds of the pack, the last line naming the snare.
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (juce::File (ZEM_STARTER_PACK_DIR).copyDirectoryTo (pack.folder()));
    ZemTovensAudioProcessor processor;
    auto* engine = processor.getEngine();
    ASSERT_NE (engine, nullptr);
    const auto frames = [&] (const char* name)
    {
        ZemTovensAudioProcessor direct;
        EXPECT_TRUE (direct.loadPadSample (9, pack.folder().getChildFile (name)));
        return direct.getEngine()->padSample (9);
    };
    const auto snare = frames ("Trap Snare.wav");
    ASSERT_NE (frames ("808 Kick.wav").size(), snare.size());

    std::string chunk = zem::tovens::rhythmToText (processor.copyLiveModel()) + "\n==ZEM-SAMPLES==\n";
    for (int i = 0; i < 10000; ++i)
        chunk += i % 2 == 0 ? "3=808 Kick.wav\n" : "3=Trap Snare.wav\n";
    EXPECT_GT (chunk.size(), 160'000u);
    EXPECT_LT (chunk.size(), zem::tovens::state::maxChunkBytes);
    const auto retiredBefore = engine->retiredSampleCount();
    processor.setStateInformation (chunk.data(), (int) chunk.size());

    EXPECT_EQ (processor.getPadPath (3), "Trap Snare.wav");
    EXPECT_EQ (engine->padSample (3), snare) << "the last line's sound";
    EXPECT_LE (engine->retiredSampleCount(), retiredBefore + 1) << "one read: only the pad's earlier sound waits to be freed";
}
