// The master bus's stages taken over a pass in phases (dsp/MasterBusPassStages.h)
// against the one-sample forms they replaced (ReferenceMasterBusStages): fed
// the same values, every output is the same bits. The inputs cross the knees
// at random, sit exactly on them, and take in zeros, infinities and NaNs.
#include "dsp/Biquad.h"
#include "dsp/CpuFeatures.h"
#include "dsp/MasterBusCrossovers.h"
#include "dsp/MasterBusPassStages.h"
#include "dsp/MasterBusLevels.h"
#include "dsp/MasterBusSaturation.h"

#include "tests/dsp/reference/ReferenceMasterBusStages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ref = zem::dsp::reference;
namespace mb = zem::dsp::masterbus;
using zem::dsp::CompressorEnvelope;
using zem::dsp::ParamSmoother;

namespace
{
// Comparing bit patterns is stricter than comparing floats: +0 and -0 are equal as floats but
// differ here, while a NaN, which is unequal to itself as a float, matches when its sign and
// payload are the same. That is why the checks below go through this function.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    // Copying the bytes is a defined way to read a float as an integer; reading it through a cast
    // pointer would break the aliasing rules.
    std::memcpy (&b, &v, sizeof b);
    return b;
}

/** Magnitudes from -140 dB to +10 dB, signs at random, with exact zeros, the
    knee starts themselves, infinities and NaNs among them. */
std::vector<float> detectorSignal (int n, unsigned seed, const std::array<float, 3>& knees)
{
    // The caller's seed fixes the sequence, so a failing sample can be reproduced by running the
    // test again.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> db (-140.0f, 10.0f), unit (0.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (n));
    for (auto& v : x)
    {
        // One draw picks the kind of value: about 3% zeros, 3% knee starts, 0.5% infinities, 0.5%
        // NaNs, and levels spread evenly in dB for the rest. In 256 samples that is roughly eight
        // zeros, eight knee values and one or two each of infinity and NaN.
        const float pick = unit (random);
        if (pick < 0.03f)
            v = 0.0f;
        else if (pick < 0.06f)
            v = knees[static_cast<std::size_t> (random() % 3)];
        else if (pick < 0.065f)
            v = std::numeric_limits<float>::infinity();
        else if (pick < 0.07f)
            v = std::numeric_limits<float>::quiet_NaN();
        else
            v = std::pow (10.0f, db (random) / 20.0f);
        // The sign is flipped after the value is chosen, so -0, -infinity, negative NaNs and
        // negated knee starts occur too.
        if (unit (random) < 0.5f)
            v = -v;
    }
    return x;
}

/** Three 256-sample outputs, each filled with a value no stage writes. */
std::array<std::vector<float>, 3> threeOutputs()
{
    std::array<std::vector<float>, 3> v;
    for (auto& x : v)
        x.assign (256, 7.0f);
    return v;
}

// Gives the linear magnitude at which each band's knee begins, 2 dB below its threshold: a
// threshold of -18 dB starts at -20 dB. Being linear, it can be compared directly with a sample's
// magnitude, without a logarithm.
std::array<float, 3> kneeStarts (const std::array<float, 3>& threshold)
{
    std::array<float, 3> k {};
    for (std::size_t i = 0; i < 3; ++i)
        k[i] = std::exp ((threshold[i] - 2.0f) * mb::dbToGainFactor);
    return k;
}
} // namespace

TEST (MasterBusStages, BandCompressorsMatchTheOneSampleLoop)
{
    // The smoother's values begin with its target and end with its coefficient. A smoother already
    // at its target is held, and the others move during the pass.
    struct Case { std::array<float, 3> threshold, ratio; float startDb; ParamSmoother multiband; };
    // The second row includes a ratio of 1 and a threshold of 0 dB. The starting reductions run
    // from none, through a tiny 1.0e-5 dB, to 12 dB, so some passes begin in the middle of a
    // release.
    const Case cases[] = {
        { { -18.0f, -16.0f, -18.0f }, { 2.5f, 2.0f, 2.0f }, 0.0f, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { { -40.0f, -3.0f, 0.0f }, { 8.0f, 1.0f, 1.5f }, 3.0f, { 0.0f, 0.0f, 0.0f, 1.0f } },
        { { -24.0f, -12.0f, -6.0f }, { 4.0f, 3.0f, 2.0f }, 1.0e-5f, { 0.0f, 0.6f, 0.8f, 0.01f } }, // gliding off
        { { -10.0f, -30.0f, -20.0f }, { 1.2f, 6.0f, 2.5f }, 12.0f, { 1.0f, 0.2f, 0.1f, 0.002f } }, // gliding on
    };
    // One store of targets for every pass, as the processor keeps it: each
    // pass must leave it as it found it, all zeros.
    auto targets = std::make_unique<mb::BandTargets>();
    // The lengths cover a full pass, odd ones that leave a remainder after groups of four or eight
    // (255, 9), a single group of four, a single sample and an empty pass.
    for (const bool stereo : { false, true })
        for (const auto& c : cases)
            for (const int count : { 256, 255, 9, 4, 1, 0 })
            {
                const auto knee = kneeStarts (c.threshold);
                std::vector<std::vector<float>> bands;
                // Signals 0 to 2 are the left side of the three bands and 3 to 5 the right. Mono
                // and stereo use different seeds.
                for (unsigned b = 0; b < 6; ++b)
                    bands.push_back (detectorSignal (256, 40u + b + (stereo ? 10u : 0u), knee));
                // Right against left: a NaN beside a loud left (the left one is taken),
                // and equal magnitudes of either sign.
                for (std::size_t i = 0; i < 3; ++i)
                    for (std::size_t k = 0; k < 256; ++k)
                    {
                        // The two patterns start at samples 5 and 3, so the 9-sample pass meets
                        // both and the 4-sample pass still meets the equal magnitudes.
                        if (k % 31 == 5)
                        {
                            bands[i][k] = 0.5f;
                            // Which side wins against a NaN depends on the operand order of the
                            // maximum, so a rewritten comparison that looks equivalent can fail on
                            // these samples.
                            bands[3 + i][k] = std::numeric_limits<float>::quiet_NaN();
                        }
                        else if (k % 29 == 3)
                            bands[3 + i][k] = -bands[i][k];
                    }
                // These point into the vectors in bands, which must not grow or be reassigned
                // until both forms have run.
                const std::array<const float*, 3> left { bands[0].data(), bands[1].data(), bands[2].data() };
                // Mono is passed as the same three pointers on both sides.
                const std::array<const float*, 3> right = stereo ? std::array<const float*, 3> { bands[3].data(), bands[4].data(), bands[5].data() }
                                                                 : left;
                std::array<CompressorEnvelope, 3> envelopesNow {}, envelopesBefore {};
                const float attack[] = { 0.03f, 0.01f, 0.003f }, release[] = { 0.25f, 0.15f, 0.08f };
                for (std::size_t i = 0; i < 3; ++i)
                {
                    envelopesNow[i].setTimes (attack[i], release[i], 48000.0f);
                    // Scaled by band so the three envelopes start apart: 3 dB becomes 3, 6 and 9
                    // dB. A mix-up between bands then changes the result.
                    envelopesNow[i].gainReduction = c.startDb * static_cast<float> (i + 1);
                    // Copied once the times and the starting reduction are both set, so the two
                    // forms begin from identical state.
                    envelopesBefore[i] = envelopesNow[i];
                }
                // Each form gets its own switch and wrapper. Sharing one would let the first run
                // move the glide before the second began.
                ParamSmoother switchNow = c.multiband, switchBefore = c.multiband;
                mb::PassSmoother multibandNow (switchNow), multibandBefore (switchBefore);
                auto gainsNow = threeOutputs(), gainsBefore = threeOutputs();
                std::array<bool, 3> reducedNow {}, reducedBefore {};

                // Only this form takes the store of targets; the one-sample form below works
                // without it. Everything else passed to the two is the same input or an equal
                // copy.
                mb::runBandCompressors (left, right, count, knee, c.threshold, c.ratio, envelopesNow, multibandNow,
                                        *targets, { gainsNow[0].data(), gainsNow[1].data(), gainsNow[2].data() }, reducedNow);
                ref::bandCompressorsOneSampleAtATime (left, right, count, knee, c.threshold, c.ratio, envelopesBefore,
                                                      multibandBefore,
                                                      { gainsBefore[0].data(), gainsBefore[1].data(), gainsBefore[2].data() },
                                                      reducedBefore);

                for (std::size_t i = 0; i < 3; ++i)
                {
                    // The loop covers all 256 samples, not just count. Past the end both sides
                    // should still hold the 7.0 fill, so a write beyond the pass shows up as a
                    // mismatch.
                    for (std::size_t n = 0; n < 256; ++n)
                        ASSERT_EQ (bitsOf (gainsNow[i][n]), bitsOf (gainsBefore[i][n]))
                            << "band " << i << " sample " << n << " of " << count << (stereo ? ", stereo" : ", mono");
                    // The envelope carries on into the next pass, so a difference here would
                    // spread to later audio even if this pass's gains agreed.
                    EXPECT_EQ (bitsOf (envelopesNow[i].gainReduction), bitsOf (envelopesBefore[i].gainReduction));
                    EXPECT_EQ (reducedNow[i], reducedBefore[i]);
                }
                // The switch has to end at the same point of its glide in both forms, including
                // after an empty pass.
                EXPECT_EQ (bitsOf (switchNow.output), bitsOf (switchBefore.output));
                EXPECT_EQ (bitsOf (switchNow.stage), bitsOf (switchBefore.stage));
                // Zero bits means +0 exactly, so a -0 left behind fails as well. The assertion
                // stops the test before a later pass can start from a dirty store.
                for (const float t : targets->values)
                    ASSERT_EQ (bitsOf (t), 0u) << "a target left behind after " << count << " samples";
            }
}

TEST (MasterBusStages, KneeTargetsMatchTheOneSampleTestAndLeaveTheRestAlone)
{
    // Only the first threshold is tested. The other two still supply knee starts to the signal, at
    // -32 and -2 dB, which are ordinary levels below and above the tested start of -20 dB.
    const std::array<float, 3> threshold { -18.0f, -30.0f, 0.0f };
    const auto knee = kneeStarts (threshold);
    const auto peaks = detectorSignal (256, 7u, knee);
    // The function takes magnitudes, so signs are removed first. Infinities stay above the knee
    // and NaNs stay NaN.
    std::vector<float> magnitudes (peaks.size());
    for (std::size_t k = 0; k < peaks.size(); ++k)
        magnitudes[k] = std::fabs (peaks[k]);
    for (const float kneeDb : { 4.0f, 2.0f })
        for (const float ratio : { 1.0f, 2.5f, 20.0f })
            for (const int stride : { 1, 4 })
                for (const int count : { 256, 3, 0 })
                {
                    std::vector<float> t (256 * 4, 5.0f);
                    mb::kneeTargets (magnitudes.data(), count, knee[0], threshold[0], ratio, kneeDb, t.data(), stride);
                    for (int k = 0; k < 256; ++k)
                    {
                        // A slot changes only if its peak is inside the pass and strictly above
                        // the knee start. A peak exactly on the start, or a NaN, fails the
                        // comparison and must leave the 5.0 fill in place.
                        const float expected = k < count && magnitudes[(std::size_t) k] > knee[0]
                                                   ? ref::kneeTarget (magnitudes[(std::size_t) k], knee[0], threshold[0], ratio, kneeDb)
                                                   : 5.0f;
                        ASSERT_EQ (bitsOf (t[(std::size_t) (k * stride)]), bitsOf (expected))
                            << "peak " << magnitudes[(std::size_t) k] << " knee " << kneeDb << " ratio " << ratio << " at " << k;
                    }
                }
}

TEST (MasterBusStages, ReleasesAndCeilingMatchTheOneSampleForms)
{
    std::mt19937 random (3u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Values where a reordered comparison or a different rounding is most likely to show: both
    // zeros, tiny levels, infinity, NaN, and plain values at and below full scale.
    const float specials[] = { 0.0f, -0.0f, 1.0e-13f, 1.0e-12f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.7f };
    const int n = 256;
    std::vector<float> level (n), hold (n), v (n), c (n);
    for (int k = 0; k < n; ++k)
    {
        // Multiples of 17 up to 255 give 16 special positions, so each of the eight values appears
        // twice in level and twice in v.
        const bool special = k % 17 == 0;
        level[(std::size_t) k] = special ? specials[(k / 17) % 8] : std::pow (10.0f, -12.0f * unit (random));
        hold[(std::size_t) k] = std::pow (10.0f, -6.0f * unit (random));
        v[(std::size_t) k] = special ? specials[(k / 17 + 3) % 8] : 4.0f * unit (random) - 2.0f;
        // The fixed ceiling covers samples 0 to 127 and a random one in 0.5 to 1 covers the rest.
        // The special positions split eight and eight, so every special sample meets both kinds of
        // ceiling.
        c[(std::size_t) k] = k < n / 2 ? 0.9660509f : 0.5f + 0.5f * unit (random);
    }
    for (const int count : { n, n - 3, 2 })
    {
        // Both passes work in place, so each length starts from fresh copies; level and v stay
        // intact as the inputs of the one-sample forms.
        auto releases = level;
        mb::selectAutoReleases (releases.data(), hold.data(), count);
        auto clipped = v;
        mb::ceilingSoftClipPass (clipped.data(), c.data(), count);
        for (int k = 0; k < count; ++k)
        {
            const auto at = (std::size_t) k;
            ASSERT_EQ (bitsOf (releases[at]), bitsOf (ref::autoReleaseFor (level[at], hold[at]))) << "level " << level[at];
            // The expected value comes from the one-sample clip in the masterbus namespace, not
            // from a reference copy. Changing that function therefore moves the expectation too,
            // and this line only holds the pass to it.
            ASSERT_EQ (bitsOf (clipped[at]), bitsOf (mb::ceilingSoftClip (v[at], c[at]))) << "sample " << v[at];
        }
    }
}

// The auto gain's smoother over a pass against next() sample by sample:
// settled with its target held (on with no level to follow, off at 1),
// snapping on every sample while the level holds and then gliding after a
// jump, gliding toward a moving target, snapping inside the pass (within the
// hair, or stalled at a large value with a tiny coefficient), following at
// once, switched off while away from 1, zeros of either sign, and NaNs.
TEST (MasterBusStages, AutoGainMatchesTheSmootherSampleBySample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        ParamSmoother smoother;
        bool on;
        int levels; // 0 random in 0.25..4, 1 the smoother's target, 2 one NaN among random ones,
                    // 3 beside the smoother's target, then 4 from sample 100 on, 4 all +0
        float moveShare;
    };
    const Case cases[] = {
        { "settled, on, no level to follow", { 1.3f, 1.3f, 1.3f, 0.002f }, true, 0, 0.0f },
        { "settled, on, following", { 1.3f, 1.3f, 1.3f, 0.002f }, true, 0, 1.0f },
        { "snapping on every sample, then a jump", { 1.3f, 1.3f, 1.3f, 4.0e-4f }, true, 3, 1.0f },
        { "snapping on every sample, some samples still", { 1.3f, 1.3f, 1.3f, 4.0e-4f }, true, 3, 0.5f },
        { "sitting on -0, the target going to +0", { -0.0f, -0.0f, -0.0f, 4.0e-4f }, true, 4, 1.0f },
        { "gliding, levels moving in and out", { 2.0f, 1.0f, 0.8f, 0.01f }, true, 0, 0.7f },
        { "snapping within the hair", { 1.0f, 1.0f - 2.0e-6f, 1.0f - 4.0e-6f, 0.05f }, true, 1, 0.0f },
        { "snapping inside a glide", { 0.5f, 0.5f + 1.0e-3f, 0.5f + 2.0e-3f, 0.2f }, true, 1, 0.0f },
        { "stalled at a large value", { 4.0f, 3.9999f, 3.9998f, 1.0e-9f }, true, 1, 0.0f },
        { "following at once", { 1.0f, 1.0f, 1.0f, 1.0f }, true, 0, 0.8f },
        { "off, settled at 1", { 1.0f, 1.0f, 1.0f, 0.002f }, false, 0, 1.0f },
        { "off, away from 1", { 2.5f, 2.5f, 2.5f, 0.05f }, false, 0, 1.0f },
        { "off, nearly back", { 1.0f, 1.0f + 1.0e-6f, 1.0f + 3.0e-6f, 0.3f }, false, 0, 1.0f },
        { "zeros of either sign", { 0.0f, -0.0f, -0.0f, 0.1f }, true, 1, 0.0f },
        { "a NaN level", { 1.2f, 1.1f, 1.0f, 0.01f }, true, 2, 1.0f },
        { "a NaN target", { nan, 1.1f, 1.0f, 0.01f }, true, 0, 0.5f },
    };
    // Each state is run at every length, so the same start is also seen where the pass ends
    // before, at or after a group of four.
    for (const auto& c : cases)
        for (const int count : { 256, 255, 9, 4, 3, 1, 0 })
        {
            // Reseeded for every run, and all 256 values are always drawn, so for a given case the
            // short passes see the first samples of the long one.
            std::mt19937 random (77u);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            std::vector<float> level (256), selected (256), valueNow (256, 7.0f), valueBefore (256, 7.0f);
            std::vector<int32_t> moves (256);
            for (std::size_t k = 0; k < 256; ++k)
            {
                level[k] = c.levels == 1 ? c.smoother.target : 0.25f + 3.75f * unit (random);
                // Levels stay within 0.05% of the target, 1.29935 to 1.30065 for a target of 1.3,
                // then jump to 4. Only the 255 and 256 lengths reach the jump at sample 100.
                if (c.levels == 3)
                    level[k] = k < 100 ? c.smoother.target * (1.0f + 1.0e-3f * (unit (random) - 0.5f)) : 4.0f;
                // Starting from -0, only the sign bit changes, which a float comparison would take
                // for no move at all.
                if (c.levels == 4)
                    level[k] = 0.0f;
                // A set entry is -1, all bits on, so it can serve directly as a mask; 0 is all
                // bits off.
                moves[k] = unit (random) < c.moveShare ? -1 : 0;
                selected[k] = 0.1f + 1.1f * unit (random);
            }
            // Placed at sample 5, so passes of 9 or more run into it and those of 4 or fewer do
            // not.
            if (c.levels == 2)
                level[5] = nan;
            ParamSmoother now = c.smoother, before = c.smoother;
            // The release is both read and updated by the pass, so each form has its own copy and
            // the final values are compared below.
            float releaseNow = 0.4f, releaseBefore = 0.4f;
            mb::autoGainPass (now, c.on, level.data(), moves.data(), 0.9995f, releaseNow, selected.data(), 0.99997f,
                              valueNow.data(), count);
            ref::autoGainOneSampleAtATime (before, c.on, level.data(), moves.data(), 0.9995f, releaseBefore,
                                           selected.data(), 0.99997f, valueBefore.data(), count);
            // All 256 samples again, so values past count must still be the 7.0 fill.
            for (std::size_t k = 0; k < 256; ++k)
                ASSERT_EQ (bitsOf (valueNow[k]), bitsOf (valueBefore[k])) << c.name << ", sample " << k << " of " << count;
            // Equal outputs are not enough: the smoother's whole moving state must match, or the
            // next pass would drift apart. By bits, a NaN target can be compared as well.
            EXPECT_EQ (bitsOf (now.target), bitsOf (before.target)) << c.name << ", " << count;
            EXPECT_EQ (bitsOf (now.stage), bitsOf (before.stage)) << c.name << ", " << count;
            EXPECT_EQ (bitsOf (now.output), bitsOf (before.output)) << c.name << ", " << count;
            EXPECT_EQ (bitsOf (releaseNow), bitsOf (releaseBefore)) << c.name << ", " << count;
        }
}

// The mono crossovers' pipeline (AVX and SSE2 forms) against the sections one
// sample at a time: the same bands and states to the bit, with bass mono held
// off, held on and gliding, through a pass, its first steps alone and an empty
// one; a low past half the largest float (where the full blend's mono sum
// overflows) makes it decline the pass and store nothing.
TEST (MasterBusStages, MonoCrossoversMatchTheSectionsOneSampleAtATime)
{
    struct Sections
    {
        std::array<zem::dsp::Biquad, 13> q;
        // The pointers lead into this object's own array, so they are valid only while it lives,
        // and a copied Sections needs its own call. Their order must follow the members of
        // LinkedCrossovers and the indices used in design below.
        mb::LinkedCrossovers links() { return { &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7], &q[8], &q[9], &q[10], &q[11], &q[12] }; }
    };
    const auto design = [] (float bassHz, float lowHz, float highHz)
    {
        Sections s;
        // 0.70710678 is 1/√2, the Q of a second-order Butterworth section.
        constexpr float q = 0.70710678f, r = 48000.0f;
        s.q[0].designLowPass (bassHz, q, r);  s.q[1].designHighPass (bassHz, q, r);
        s.q[2].designLowPass (bassHz, q, r);  s.q[3].designHighPass (bassHz, q, r);
        s.q[4].designLowPass (lowHz, q, r);   s.q[5].designHighPass (lowHz, q, r);
        s.q[6].designLowPass (lowHz, q, r);   s.q[7].designHighPass (lowHz, q, r);
        s.q[8].designAllPass (highHz, q, r);
        s.q[9].designLowPass (highHz, q, r);  s.q[10].designHighPass (highHz, q, r);
        s.q[11].designLowPass (highHz, q, r); s.q[12].designHighPass (highHz, q, r);
        return s;
    };
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    std::vector<float> loud (256), tiny (256), huge (256);
    for (std::size_t k = 0; k < 256; ++k)
    {
        loud[k] = 1.5f * unit (random);
        tiny[k] = 3.0e-39f * unit (random); // denormal
        // The largest float is about 3.4e38, so 3.0e38 added to itself overflows to infinity. The
        // first 100 samples are silent, which lets the short passes of this case complete
        // normally.
        huge[k] = k < 100 ? 0.0f : 3.0e38f;
    }
    struct Case { const char* name; const std::vector<float>* x; ParamSmoother bassMono; bool declines; };
    const Case cases[] = {
        { "off", &loud, { 0.0f, 0.0f, 0.0f, 1.0f }, false },
        { "on", &loud, { 1.0f, 1.0f, 1.0f, 1.0f }, false },
        { "gliding on", &loud, { 1.0f, 0.2f, 0.1f, 0.002f }, false },
        { "denormal input, gliding off", &tiny, { 0.0f, 0.7f, 0.9f, 0.01f }, false },
        { "past half the largest float", &huge, { 0.0f, 0.0f, 0.0f, 1.0f }, true },
    };
    for (const bool wide : { true, false })
    {
        // This setting is shared rather than passed to the pipeline, so it is chosen before any
        // pass of the round runs.
        zem::dsp::cpu::allowAvx2 (wide);
        for (const auto& c : cases)
            for (const int count : { 256, 255, 6, 3, 0 })
            {
                auto now = design (120.0f, 150.0f, 2500.0f), before = now;
                // States carried in from an earlier pass.
                for (std::size_t i = 0; i < now.q.size(); ++i)
                {
                    // Each section gets different values, up to 0.12 and -0.036 for the last, so
                    // states loaded into or stored from the wrong section would not match.
                    now.q[i].z1 = before.q[i].z1 = 0.01f * static_cast<float> (i);
                    now.q[i].z2 = before.q[i].z2 = -0.003f * static_cast<float> (i);
                }
                // Taken after the states are set, as the picture a declined pass must leave
                // untouched.
                const Sections start = now;
                ParamSmoother switchNow = c.bassMono, switchBefore = c.bassMono;
                mb::PassSmoother monoNow (switchNow), monoBefore (switchBefore);
                auto bandsNow = threeOutputs(), bandsBefore = threeOutputs();
                const auto linksNow = now.links(), linksBefore = before.links();
                const bool stored = mb::runLinkedCrossovers (linksNow, c.x->data(), count, monoNow, bandsNow[0].data(),
                                                             bandsNow[1].data(), bandsNow[2].data());
                ref::linkedCrossoversOneSampleAtATime (linksBefore, c.x->data(), count, monoBefore, bandsBefore[0].data(),
                                                       bandsBefore[1].data(), bandsBefore[2].data());
                const std::string where = std::string (c.name) + ", " + std::to_string (count) + (wide ? ", AVX" : ", SSE2");
                // The large values begin at index 100, so a pass needs at least 101 samples to
                // meet one. For lengths 6, 3 and 0 the same case must be stored and compared like
                // the others.
                if (c.declines && count > 100)
                {
                    EXPECT_FALSE (stored) << where;
                    // The comparison covers the whole section, coefficients as well as states. The
                    // one-sample form has advanced its own copy by now, so the checks further down
                    // do not apply to a declined pass.
                    for (std::size_t i = 0; i < now.q.size(); ++i)
                        EXPECT_EQ (std::memcmp (&now.q[i], &start.q[i], sizeof (zem::dsp::Biquad)), 0) << where << " section " << i;
                    continue;
                }
                ASSERT_TRUE (stored) << where;
                // Unlike the compressor and auto gain tests, this compares only the first count
                // samples and says nothing about the rest of the buffers.
                for (std::size_t b = 0; b < 3; ++b)
                    for (int n = 0; n < count; ++n)
                        ASSERT_EQ (bitsOf (bandsNow[b][(std::size_t) n]), bitsOf (bandsBefore[b][(std::size_t) n]))
                            << where << " band " << b << " sample " << n;
                for (std::size_t i = 0; i < now.q.size(); ++i)
                {
                    // The states are the filters' memory between passes, and an empty pass must
                    // hand back the ones it was given.
                    EXPECT_EQ (bitsOf (now.q[i].z1), bitsOf (before.q[i].z1)) << where << " section " << i;
                    EXPECT_EQ (bitsOf (now.q[i].z2), bitsOf (before.q[i].z2)) << where << " section " << i;
                }
                EXPECT_EQ (bitsOf (switchNow.output), bitsOf (switchBefore.output)) << where;
                EXPECT_EQ (bitsOf (switchNow.stage), bitsOf (switchBefore.stage)) << where;
            }
    }
    // The last round left the setting at false. Without this, tests running later in the same
    // process would inherit it.
    zem::dsp::cpu::allowAvx2 (true);
}
