// The master bus's loudness figures against libebur128 fed the same output
// samples: the processor meters after every stage, so the reference hears
// exactly what the meter hears, with the constructed (non-transparent) defaults.
#include "dsp/MasterBusProcessor.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using zem::dsp::MasterBusProcessor;

namespace
{
// Drives a table of sine and noise signals through one processor per case and feeds each processed
// chunk to a libebur128 state. Five chunks make one loudness block, and after each block the
// processor's snapshot is compared with the reference's momentary and short-term figures, once
// their windows have filled. The integrated figure is compared at the end of the run. Both meters
// must take in the same samples in the same order before either is read, or the figures would
// cover different spans.
struct Case
{
    const char* name;
    float rate;
    double hz;        // 0: white noise
    float amplitudeL, amplitudeR;
    bool mono;        // right channel null: the meter counts the left output twice
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of dumping the struct's bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class MasterLoudnessReference : public ::testing::TestWithParam<Case> {};

struct EburState
{
    // The short-term mode includes the momentary one in libebur128, so these two flags cover the
    // three figures the test asks for.
    explicit EburState (float rate) : st (ebur128_init (2, (unsigned long) rate, EBUR128_MODE_S | EBUR128_MODE_I)) {}
    ~EburState() { ebur128_destroy (&st); }
    ebur128_state* st;
};
} // namespace

TEST_P (MasterLoudnessReference, MomentaryShortTermAndIntegratedAgreeWithin0Point1Lu)
{
    const Case c = GetParam();
    auto processor = std::make_unique<MasterBusProcessor>();
    processor->prepare (c.rate);
    EburState reference (c.rate);
    ASSERT_NE (reference.st, nullptr);

    const int block = processor->getLoudnessBlockLength();
    // The integer division must leave no remainder for five calls to end exactly on a block
    // boundary: a block of 4410 samples gives chunks of 882.
    const int chunk = block / 5; // several process calls per loudness block
    std::vector<float> left ((size_t) chunk), right ((size_t) chunk), interleaved ((size_t) chunk * 2);
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    // Runs on across chunks, so the sine has no phase jump at a chunk boundary that would add
    // energy of its own.
    long phase = 0;
    int blocksDone = 0, momentaryChecks = 0, shortTermChecks = 0;
    const int totalBlocks = 60; // 6 s
    for (int call = 0; blocksDone < totalBlocks; ++call)
    {
        for (int i = 0; i < chunk; ++i, ++phase)
        {
            if (c.hz > 0.0)
            {
                const float s = (float) std::sin (2.0 * 3.14159265358979323846 * c.hz * (double) phase / c.rate);
                left[(size_t) i] = c.amplitudeL * s;
                right[(size_t) i] = c.amplitudeR * s;
            }
            else
            {
                // Left and right take separate draws from one generator, so stereo noise is
                // uncorrelated between channels, and the fixed seed repeats it on each run.
                left[(size_t) i] = c.amplitudeL * noise (rng);
                right[(size_t) i] = c.amplitudeR * noise (rng);
            }
        }
        // Processes in place: from here the buffers hold the output, which is why the interleaving
        // for the reference must come after this call.
        processor->process (left.data(), c.mono ? nullptr : right.data(), chunk);
        for (int i = 0; i < chunk; ++i)
        {
            interleaved[(size_t) (2 * i)] = left[(size_t) i];
            interleaved[(size_t) (2 * i + 1)] = c.mono ? left[(size_t) i] : right[(size_t) i];
        }
        ASSERT_EQ (ebur128_add_frames_float (reference.st, interleaved.data(), (size_t) chunk), EBUR128_SUCCESS);

        // Only after the fifth call has the meter had a whole block, so the comparisons wait:
        // calls 0 to 4 finish block 1.
        if ((call + 1) % 5 != 0)
            continue;
        ++blocksDone;
        const auto snapshot = processor->meterSnapshot();
        // The momentary window is 400 ms, four blocks of 100 ms; before that the window is not yet
        // full.
        if (blocksDone >= 4)
        {
            double m = 0.0;
            ASSERT_EQ (ebur128_loudness_momentary (reference.st, &m), EBUR128_SUCCESS);
            EXPECT_NEAR (snapshot.momentaryLoudness, m, 0.1) << "momentary after block " << blocksDone;
            ++momentaryChecks;
        }
        // The short-term window is 3 s, which is 30 blocks.
        if (blocksDone >= 30)
        {
            double s = 0.0;
            ASSERT_EQ (ebur128_loudness_shortterm (reference.st, &s), EBUR128_SUCCESS);
            EXPECT_NEAR (snapshot.shortTermLoudness, s, 0.1) << "short-term after block " << blocksDone;
            ++shortTermChecks;
        }
    }
    double integrated = 0.0;
    ASSERT_EQ (ebur128_loudness_global (reference.st, &integrated), EBUR128_SUCCESS);
    const auto snapshot = processor->meterSnapshot();
    EXPECT_NEAR (snapshot.integratedLoudness, integrated, 0.1);
    // Also rules out a pass in which both meters merely agree on near silence.
    EXPECT_GT (snapshot.integratedLoudness, -60.0f); // the case really measured something
    // Blocks 4 to 60 give 57 momentary checks and blocks 30 to 60 give 31 short-term ones, so a
    // skipped comparison fails the test.
    EXPECT_EQ (momentaryChecks, totalBlocks - 3);
    EXPECT_EQ (shortTermChecks, totalBlocks - 29);
}

INSTANTIATE_TEST_SUITE_P (
    Signals, MasterLoudnessReference,
    ::testing::Values (Case { "Sine997FullScaleStereo48k", 48000.0f, 997.0, 1.0f, 1.0f, false },
                       Case { "Sine997QuarterStereo48k", 48000.0f, 997.0, 0.25f, 0.25f, false },
                       Case { "Sine60QuietStereo48k", 48000.0f, 60.0, 0.02f, 0.02f, false },
                       Case { "Sine5kLeftOnly48k", 48000.0f, 5000.0, 0.5f, 0.0f, false },
                       Case { "Sine440RightOnly44k", 44100.0f, 440.0, 0.0f, 0.7f, false },
                       Case { "Sine12kUnequal44k", 44100.0f, 12000.0, 0.3f, 0.1f, false },
                       Case { "Sine997Mono48k", 48000.0f, 997.0, 0.5f, 0.0f, true },
                       Case { "Sine200VeryQuietMono44k", 44100.0f, 200.0, 0.003f, 0.0f, true },
                       Case { "NoiseStereo48k", 48000.0f, 0.0, 0.5f, 0.5f, false },
                       Case { "NoiseQuietStereo44k", 44100.0f, 0.0, 0.05f, 0.05f, false },
                       Case { "NoiseMono48k", 48000.0f, 0.0, 0.8f, 0.0f, true }),
    [] (const ::testing::TestParamInfo<Case>& p) { return std::string (p.param.name); });
