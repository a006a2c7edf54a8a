/*
 * Runs one writer and one reader against the same processor to check that snapshots and histories
 * can be copied while audio is being processed. The audio thread pushes 3000 blocks through and
 * then sets a flag; until the reader sees it, it keeps copying and counts every value out of
 * range. The counts are asserted once the audio thread has been joined.
 */
#include "dsp/MasterBusProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using zem::dsp::MasterBusProcessor;

// The audio thread processes while a view thread copies snapshots and both
// histories. Every value the reader sees must be one the writer wrote: finite,
// inside the ceiling for output samples, and readouts inside their ranges.
TEST (MasterBusConcurrency, ViewThreadReadsSnapshotsAndHistoriesWhileAudioRuns)
{
    auto processor = std::make_unique<MasterBusProcessor>();
    // Preparation and the ceiling are finished before the thread starts, so the whole run uses the
    // same limit. The factor 0.11512925 is ln (10) / 20, which turns -1 dB into about 0.891.
    processor->prepare (48000.0f);
    processor->setCeiling (-1.0f);
    const float ceiling = std::exp (-1.0f * 0.11512925f);

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        std::vector<float> l (128), r (128);
        long phase = 0;
        for (int block = 0; block < 3000; ++block)
        {
            for (int i = 0; i < 128; ++i, ++phase)
            {
                l[(size_t) i] = 0.9f * (float) std::sin (0.031 * (double) phase);
                r[(size_t) i] = 0.7f * (float) std::sin (0.017 * (double) phase);
            }
            // The width changes on the audio thread itself, to 1.6 at blocks 250, 1250 and 2250
            // and to 0.4 at 750, 1750 and 2750.
            if (block % 500 == 250)
                processor->setWidth (block % 1000 == 250 ? 1.6f : 0.4f);
            processor->process (l.data(), r.data(), 128);
        }
        done.store (true, std::memory_order_release);
    });

    std::vector<float> scope (4096), left (4096), right (4096);
    int reads = 0, badSamples = 0, badReadouts = 0;
    auto readOnce = [&]
    {
        const auto s = processor->meterSnapshot();
        const float values[] = { s.bandGainReduction[0], s.bandGainReduction[1], s.bandGainReduction[2],
                                 s.glueGainReduction, s.glueLevel, s.autoRelease, s.saturationInputPeak,
                                 s.inputLevel, s.outputLevel, s.peak, s.leftPeak, s.rightPeak, s.leftRms,
                                 s.rightRms, s.correlation, s.momentaryLoudness, s.shortTermLoudness,
                                 s.integratedLoudness };
        // The range checks below let a NaN through, because comparing with it is false, so
        // finiteness is counted separately.
        for (float v : values)
            badReadouts += std::isfinite (v) ? 0 : 1;
        badReadouts += (s.correlation < -1.001f || s.correlation > 1.001f) ? 1 : 0;
        badReadouts += s.peak > 0.0f ? 1 : 0;
        badReadouts += (s.autoRelease < 0.1f || s.autoRelease > 1.2f) ? 1 : 0;

        const int n = processor->readScopeHistory (scope.data(), 4096);
        const int m = processor->readStereoHistory (left.data(), right.data(), 4096);
        badSamples += (n == 4096 && m == 4096) ? 0 : 1;
        // Written as "inside the ceiling or bad", this comparison counts a NaN as bad too.
        for (int i = 0; i < m; ++i)
            badSamples += (std::fabs (left[(size_t) i]) <= ceiling && std::fabs (right[(size_t) i]) <= ceiling) ? 0 : 1;
        for (int i = 0; i < n; ++i)
            badSamples += std::isfinite (scope[(size_t) i]) ? 0 : 1;
        ++reads;
    };
    // acquire: pairs with the writer's release of `done`
    while (! done.load (std::memory_order_acquire))
        readOnce();
    audio.join();
    readOnce();

    // The read after the join accounts for one, so a second shows that the reader also got in
    // before it saw the flag.
    EXPECT_GT (reads, 1);
    EXPECT_EQ (badReadouts, 0);
    EXPECT_EQ (badSamples, 0);
    // Well above the -70 of silence, so the snapshots came from a meter that had taken in the
    // signal.
    EXPECT_GT (processor->meterSnapshot().momentaryLoudness, -20.0f);
}
