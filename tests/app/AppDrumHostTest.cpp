/*
 * Checks the drum host as a stand-alone program owns it: which objects it hands out and their
 * starting state, the neutral answers it gives where a plug-in host would have something to
 * report, and that destroying it lets a running loop export finish. Each test gets a new host from
 * the fixture.
 */
#include "app/AppDrumHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

using namespace zem::tovens;

namespace
{
/** Builds the host as the stand-alone window does; on this machine there may be
    no audio device, which the host must survive. */
struct AppDrumHostTest : ::testing::Test
{
    // Declared before the host so that it is destroyed after it: the host still has a running JUCE
    // while it shuts down.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<AppDrumHost> host = std::make_unique<AppDrumHost>();
};
} // namespace

TEST_F (AppDrumHostTest, OwnsEverythingTheViewCaches)
{
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (host->getEngine()) % 64, 0u);
    ASSERT_NE (host->getRingModel(), nullptr);
    EXPECT_DOUBLE_EQ (host->getRingModel()->bpm, 120.0);
    ASSERT_NE (host->getTransportClock(), nullptr);
    EXPECT_DOUBLE_EQ (host->getTransportClock()->getTempo(), 120.0);
    EXPECT_EQ (host->getTransportClock()->getMode(), TransportClock::internal);
    EXPECT_FALSE (host->getTransportClock()->isRunning());
    EXPECT_NE (host->getDeviceManager(), nullptr);
    ASSERT_NE (host->getAudioPlayer(), nullptr);
    EXPECT_TRUE (host->isStandalone());
    // The answers stay the same objects for the host's whole life.
    EXPECT_EQ (host->getEngine(), host->getEngine());
    EXPECT_EQ (host->getAudioPlayer(), host->getAudioPlayer());
}

TEST_F (AppDrumHostTest, HasNoHostTransportStutterOrQueuesToReport)
{
    // A copy from before the four calls below; comparing all its bytes afterwards also covers
    // fields added to RingModel later.
    const auto model = *host->getRingModel();
    host->publishRingModel();
    host->setPadSamplePath (3, "kick.wav");
    host->auditionPad (3, 1.0f);
    EXPECT_EQ (std::memcmp (&model, host->getRingModel(), sizeof (RingModel)), 0);

    EXPECT_EQ (host->getHostStep(), 0);
    EXPECT_EQ (host->getHostStepPosition(), 0.0);
    EXPECT_FALSE (host->isHostSynced());
    EXPECT_EQ (host->getStutterRate(), -1);
    EXPECT_EQ (host->getStutterBeats(), -1.0);
    EXPECT_EQ (host->getStutterStep(), -1);
    // -1 and 16 lie just outside the pads 0 to 15, and 3 was given a path above.
    for (int pad : { -1, 0, 3, 15, 16 })
        EXPECT_TRUE (host->getPadSamplePath (pad).isEmpty()) << pad;

    // The 7 and the 42 are markers: they show that an empty drain returns 0 and also leaves the
    // caller's buffer alone.
    HostPadHit hits[4] { { 7, 2, 0.5f }, {}, {}, {} };
    std::int32_t cells[4] { 42, 0, 0, 0 };
    EXPECT_EQ (host->drainPadHits (hits, 4), 0);
    EXPECT_EQ (host->drainRingHits (cells, 4), 0);
    EXPECT_EQ (hits[0].pad, 7);
    EXPECT_EQ (cells[0], 42);
    EXPECT_EQ (host->getRingModelMutex(), nullptr);
}

TEST_F (AppDrumHostTest, QuittingWaitsForARunningExportToWriteItsFiles)
{
    const juce::TemporaryFile outDir;
    const auto target = outDir.getFile().getChildFile ("at quit.wav");
    outDir.getFile().createDirectory();
    auto* exports = host->getLoopExports();
    ASSERT_NE (exports, nullptr);
    host->getRingModel()->bpm = 40.0; // long enough to still run when the host goes
    LoopExportOptions options;
    options.repeats = 4;
    ASSERT_TRUE (exports->start (*host->getRingModel(), *host->getEngine(), target, options));
    // Without this an export that had already finished would pass the test without any waiting.
    ASSERT_TRUE (exports->isRunning());
    host.reset();
    // A missing file has size 0, so this checks that the file exists and that it holds more than a
    // bare WAV header.
    EXPECT_GT (target.getSize(), 1000);
    EXPECT_TRUE (target.withFileExtension ("mid").existsAsFile());
}
