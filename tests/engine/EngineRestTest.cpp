// The engine at rest: a block in which nothing can sound is written as zeros
// while the effects only count its samples. Against an engine that renders
// every block in full (resting off), from a start in silence through hits and
// their tails to silence and hits again, the output and the readouts are the
// same to the bit.

#include "engine/DrumEngine.h"

#include "dsp/MasterBusProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace zem::tovens;

namespace
{
    constexpr float rate = 48000.0f;

    // The fixed seed gives both engines the same samples, without which a bit comparison would
    // mean nothing. The envelope falls by 0.03 percent a frame: after 9000 frames it is about
    // 0.067, after 24000 about 0.00075, so the longer buffer ends near silence.
    std::vector<float> decayingNoise (int frames, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> level (-0.7f, 0.7f);
        std::vector<float> v (static_cast<std::size_t> (frames));
        float envelope = 1.0f;
        for (auto& x : v)
        {
            x = level (random) * envelope;
            envelope *= 0.9997f;
        }
        return v;
    }

    /** The master section the main view starts with: three bands, tape, auto gain. */
    void startUpMasterBus (DrumEngine& e)
    {
        MasterBusSettings bus;
        bus.on = true;
        bus.multiband = true;
        bus.saturationOn = true;
        bus.saturationModel = 1;
        bus.autoGain = true;
        e.setMasterBus (bus);
    }

    // One effect setup to compare. setUp runs once on each of the two engines, so it must do the
    // same thing both times.
    struct RestCase
    {
        const char* name;
        std::function<void (DrumEngine&)> setUp;
        bool restsAgain; // after the first hits' tails, before the second hits
    };

    // Builds one side of the comparison. The setup is posted first and beginBlock takes it up
    // before the resting switch is set, so the two engines differ in that switch alone when
    // rendering starts.
    std::unique_ptr<DrumEngine> engineFor (const RestCase& c, bool restingAllowed)
    {
        auto e = std::make_unique<DrumEngine>();
        e->prepare (rate);
        e->setPadSample (0, decayingNoise (24000, 1u), rate);
        e->setPadSample (1, decayingNoise (9000, 2u), rate);
        c.setUp (*e);
        e->beginBlock();
        e->core.setRestingAllowed (restingAllowed);
        return e;
    }
}

TEST (EngineRest, RestingBlocksGiveWhatTheWholeRenderGives)
{
    const std::vector<RestCase> cases {
        { "start-up effects, nothing sent", [] (DrumEngine& e) { startUpMasterBus (e); }, true },
        { "sends into the delay and the reverb",
          [] (DrumEngine& e) {
              startUpMasterBus (e);
              e.setPadSend (0, 0, 0.4f);
              e.setPadSend (1, 1, 0.6f);
          },
          true },
        { "master bus off, sends on", [] (DrumEngine& e) { e.setPadSend (0, 1, 1.0f); }, true },
        { "send effects off",
          [] (DrumEngine& e) {
              ReverbSettings reverb;
              reverb.enabled = false;
              e.setReverb (reverb);
              DelaySettings delay;
              delay.enabled = false;
              e.setDelay (delay);
              startUpMasterBus (e);
          },
          true },
        // Switched on, the master filter may ring and the analog delay's
        // loop carries its noise: neither rests.
        { "master filter on", [] (DrumEngine& e) { e.setMasterFilterOn (true); }, false },
        { "analog delay",
          [] (DrumEngine& e) {
              DelaySettings delay;
              delay.model = 1;
              e.setDelay (delay);
              e.setPadSend (0, 0, 0.5f);
          },
          false },
    };

    // Times are in samples at 48000 Hz: hits at 2 s and 30 s, the end at 36 s. The 28 s between
    // leave the tails room to die away.
    constexpr int firstHits = 2 * 48000, secondHits = 30 * 48000, frames = 36 * 48000;
    // One cycle is 905 samples, so hits land inside blocks rather than on their edges: sample
    // 96000 is offset 70 of the 256-sample block that starts at 95930.
    constexpr std::array<int, 4> blockSizes { 256, 100, 512, 37 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto resting = engineFor (c, true);
        auto whole = engineFor (c, false);
        std::vector<float> a0 (512), a1 (512), b0 (512), b1 (512);
        float* restingOut[] = { a0.data(), a1.data() };
        float* wholeOut[] = { b0.data(), b1.data() };

        int differentBlocks = 0, firstDifference = -1, meterDifferences = 0;
        // restedBeforeHits is and-ed over the blocks and so starts true; the others are or-ed and
        // start false.
        bool restedBeforeHits = true, restedWhileSounding = false, restedBeforeSecondHits = false, restedAtAll = false;
        int block = 0;
        for (int start = 0; start < frames; ++block)
        {
            const int n = std::min (blockSizes[static_cast<std::size_t> (block) % blockSizes.size()], frames - start);
            // The half-open range puts a hit in exactly one block, at an offset below n. The
            // second hit comes 12000 samples after the first, before pad 0's 24000 frames have run
            // out at their own rate and after pad 1's 9000 have.
            for (const int hitAt : { firstHits, firstHits + 12000, secondHits })
                if (hitAt >= start && hitAt < start + n)
                    for (auto* e : { resting.get(), whole.get() })
                    {
                        e->triggerPadAt (0, 0.9f, hitAt - start);
                        e->triggerPadAt (1, 0.6f, hitAt - start);
                    }
            resting->process (restingOut, 2, n);
            whole->process (wholeOut, 2, n);

            const auto bytes = static_cast<std::size_t> (n) * sizeof (float);
            // Bytes are compared, so even 0.0 against -0.0 counts as different. The increment runs
            // only when a block differs, and firstDifference keeps the start of the first such
            // block.
            if ((std::memcmp (a0.data(), b0.data(), bytes) != 0 || std::memcmp (a1.data(), b1.data(), bytes) != 0)
                && differentBlocks++ == 0)
                firstDifference = start;
            if (const auto* bus = resting->core.masterBusProcessor())
            {
                const auto x = bus->meterSnapshot();
                const auto y = whole->core.masterBusProcessor()->meterSnapshot();
                meterDifferences += std::memcmp (&x, &y, sizeof (x)) != 0 ? 1 : 0;
            }

            const bool rested = resting->core.restedLastBlock();
            // The reference must render in full throughout, or two rested blocks would be compared
            // with each other.
            EXPECT_FALSE (whole->core.restedLastBlock());
            restedAtAll = restedAtAll || rested;
            // Blocks that end by the first hit count here; the one holding the hit has to sound.
            if (start + n <= firstHits)
                restedBeforeHits = restedBeforeHits && rested;
            if (start >= firstHits && start < firstHits + 48000)
                restedWhileSounding = restedWhileSounding || rested;
            // One rested block within the last 4800 samples (0.1 s) before the second hits is
            // enough.
            if (start + n <= secondHits && start + n > secondHits - 4800)
                restedBeforeSecondHits = restedBeforeSecondHits || rested;
            start += n;
        }

        EXPECT_EQ (differentBlocks, 0) << "first at sample " << firstDifference;
        EXPECT_EQ (meterDifferences, 0);
        EXPECT_FALSE (restedWhileSounding);
        if (c.restsAgain)
        {
            EXPECT_TRUE (restedBeforeHits);
            EXPECT_TRUE (restedBeforeSecondHits);
        }
        else
        {
            // These setups may not rest at any point, not even in the silence before the first
            // hit.
            EXPECT_FALSE (restedAtAll);
        }
    }
}
