// The chunk sums four samples at a time against their one-sample forms: the
// same bits for every sample, in the lanes and in the tail after them.

#include "engine/ChunkMixing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

using namespace zem::tovens;

namespace
{
    // Checks the engine's mixing routines against scalar loops written out in the test. Seeded
    // random chunks are copied before mixing; the routine works on one copy, the loop on the
    // other, and the two are compared bit by bit. The send sums run with the first send present
    // and absent, the wet and dry mix with its blend on and off.
    std::vector<float> randomChunk (int n, unsigned seed, float scale)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (-scale, scale);
        std::vector<float> v (static_cast<std::size_t> (n));
        for (auto& x : v)
            x = value (random);
        return v;
    }

    // Comparing bit patterns tells 0 from -0, which a float comparison would not. A failed
    // assertion leaves only this helper, so the calling test carries on.
    void expectSameBits (const std::vector<float>& a, const std::vector<float>& b, const char* what, int n)
    {
        for (std::size_t k = 0; k < a.size(); ++k)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (a[k]), std::bit_cast<std::uint32_t> (b[k]))
                << what << ", " << n << " samples, at " << k;
    }
}

TEST (ChunkMixing, SumsGiveTheOneSampleFormsBits)
{
    // Lengths 1 and 3 never fill a group of four, 4, 128 and 512 leave no tail, and 7 and 131
    // leave three samples over.
    for (const int n : { 1, 3, 4, 7, 128, 131, 512 })
        for (const bool sendA : { false, true })
        {
            const auto x = randomChunk (n, 1u, 0.9f), processed = randomChunk (n, 2u, 1.3f);
            auto main = randomChunk (n, 3u, 0.5f), busA = randomChunk (n, 4u, 0.2f), busB = randomChunk (n, 5u, 0.2f);
            auto mainRef = main, busARef = busA, busBRef = busB;
            // A null bus means no send, and busA must then stay untouched. The ramp reaches 1 one
            // sample past the end: for n = 4 it runs 0.25, 0.4375, 0.625, 0.8125.
            const mixing::SendRamp a { sendA ? busA.data() : nullptr, 1.7f, 0.25f, 0.75f / static_cast<float> (n) };
            const mixing::SendRamp b { busB.data(), 1.0f, 0.6f, -0.6f / static_cast<float> (n) };
            mixing::addWithSends (main.data(), x.data(), a, b, n);
            for (int k = 0; k < n; ++k)
            {
                const auto i = static_cast<std::size_t> (k);
                const float kf = static_cast<float> (k);
                mainRef[i] += x[i];
                // The gain comes from the sample's index, not a running sum, whose rounding would
                // build up and change the bits.
                if (sendA)
                    busARef[i] += x[i] * a.factor * (a.start + a.step * kf);
                busBRef[i] += x[i] * b.factor * (b.start + b.step * kf);
            }
            expectSameBits (main, mainRef, "main mix", n);
            expectSameBits (busA, busARef, "send A", n);
            expectSameBits (busB, busBRef, "send B", n);

            for (const bool blend : { false, true })
            {
                auto dry = x, dryRef = x;
                mixing::blendSettled (dry.data(), processed.data(), n, blend, 0.35f, 0.8f);
                for (std::size_t k = 0; k < dryRef.size(); ++k)
                {
                    const float v = dryRef[k];
                    // With dry 1 and processed 0, blending gives y = 0.65 and a result of 0.72;
                    // without it y is 0 and the result 0.2.
                    const float y = blend ? processed[k] * 0.35f + v * (1.0f - 0.35f) : processed[k];
                    dryRef[k] = v + (y - v) * 0.8f;
                }
                expectSameBits (dry, dryRef, blend ? "blend" : "wet", n);
            }
        }
}
