/*
 * Checks how the engine core starts, mixes, fades and ends voices. Most tests play flat samples,
 * so an output value tells directly how many voices sound and at what level. Settings are posted
 * and take effect at beginBlock or at the next rendered block, while triggerAt claims a voice
 * immediately; a pad must therefore be loaded and its commands applied before it is hit. Tests
 * that run several cases call reset between them so that no voice carries over.
 */
#include "engine/EngineCore.h"

#include "dsp/CpuFeatures.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::loadFlatPad;
using zem::tovens::testing::renderCore;

namespace
{
    class EngineCoreTest : public ::testing::Test
    {
    protected:
        std::unique_ptr<EngineCore> core = std::make_unique<EngineCore>();
        // One second at 48 kHz, shared by the pads that loadPads fills. It outlasts the short
        // blocks rendered here, so a voice that disappears was faded or taken and did not simply
        // run out.
        std::vector<float> longSample = constantSamples (48000, 0.5f);

        void loadPads (int count, int polyphony = 4)
        {
            for (int p = 0; p < count; ++p)
            {
                loadFlatPad (*core, p, longSample);
                core->postPadPolyphony (p, polyphony);
            }
            // Applies the queued samples and polyphonies now. triggerAt does not go through the
            // queue, so without this call the first hit would meet pads that are still empty.
            core->beginBlock();
        }
    };
}

TEST_F (EngineCoreTest, TriggerAtStartsOncePerPadAndOffsetInABlock)
{
    // Polyphony 8 is above the highest count expected below, so no hit replaces an earlier voice
    // and the counts show only which hits were accepted.
    loadPads (4, 8);
    struct Case { std::vector<int> offsets; int voices; };
    const Case cases[] = {
        { { 100, 100 }, 1 },
        { { 100, 200 }, 2 },
        { { 100, 200, 100 }, 3 },   // only the last accepted offset is remembered
    };
    for (const auto& c : cases)
    {
        for (int offset : c.offsets)
            core->triggerAt (3, 1.0f, offset);
        EXPECT_EQ (core->padVoiceCount (3), c.voices);
        // Rendering ends the block, and with it the memory of the last accepted offset. The check
        // after the loop relies on this to repeat offset 100.
        renderCore (*core, 256);
        core->reset();
    }

    core->triggerAt (3, 1.0f, 100);
    renderCore (*core, 256);
    core->triggerAt (3, 1.0f, 100);   // a new block: a new voice
    EXPECT_EQ (core->padVoiceCount (3), 2);
}

TEST_F (EngineCoreTest, TriggerOffsetPlacesTheHitAndNegativeCountsAsZero)
{
    loadPads (2);
    core->triggerAt (0, 1.0f, 37);
    core->triggerAt (1, 1.0f, -5);
    // Both voices already exist here; the offset is a wait inside the block. Pad 1 sounds alone
    // for samples 0 to 36, then the two levels of 0.5 add up.
    const auto out = renderCore (*core, 64);
    EXPECT_FLOAT_EQ (out[0], 0.5f);     // pad 1 from the first sample
    EXPECT_FLOAT_EQ (out[36], 0.5f);
    EXPECT_FLOAT_EQ (out[37], 1.0f);    // pad 0 joins at its offset
}

TEST_F (EngineCoreTest, VoicesAddThenClampThenMasterGain)
{
    loadPads (8);
    struct Case { int voices; float gain; float expected; };
    // Six voices add to 3.0 and eight to 4.0, and both are clamped to 1 before the gain. With the
    // gain first, eight voices at 0.5 would give 2.0 and leave the clamp as 1.0 instead of 0.5. A
    // single voice stays below the clamp.
    const Case cases[] = {
        { 6, 1.0f, 1.0f },      // six voices of 0.5 sum to exactly 1
        { 6, 0.5f, 0.5f },
        { 8, 0.5f, 0.5f },      // 4.0 is clamped to 1 before the gain
        { 1, 0.5f, 0.25f },
    };
    for (const auto& c : cases)
    {
        core->setMasterGain (c.gain);
        for (int p = 0; p < c.voices; ++p)
            core->triggerAt (p, 1.0f, 0);
        const auto out = renderCore (*core, 32);
        EXPECT_FLOAT_EQ (out[10], c.expected) << c.voices << " voices at gain " << c.gain;
        core->reset();
    }
}

TEST_F (EngineCoreTest, EveryChannelGetsChannelZero)
{
    loadPads (1);
    core->triggerAt (0, 0.7f, 3);
    // The buffers start at values the engine cannot produce, so a sample that process leaves
    // unwritten makes the comparison fail.
    std::vector<float> left (128, 9.0f), right (128, -9.0f);
    float* channels[] = { left.data(), right.data() };
    core->process (channels, 2, 128);
    EXPECT_EQ (left, right);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_FLOAT_EQ (left[3], 0.35f);

    // A block with nothing to sound, and one without a first channel, still
    // clear every channel they are given.
    core->reset();
    std::vector<float> third (128, 5.0f);
    float* three[] = { left.data(), right.data(), third.data() };
    std::fill (left.begin(), left.end(), 9.0f);
    std::fill (right.begin(), right.end(), -9.0f);
    core->process (three, 3, 128);
    EXPECT_EQ (left, std::vector<float> (128, 0.0f));
    EXPECT_EQ (right, left);
    EXPECT_EQ (third, left);
    std::fill (right.begin(), right.end(), -9.0f);
    // With no first channel there is nowhere to mix, but the second one must not keep its old
    // contents.
    float* withoutFirst[] = { nullptr, right.data() };
    core->process (withoutFirst, 2, 128);
    EXPECT_EQ (right, std::vector<float> (128, 0.0f));
}

TEST_F (EngineCoreTest, NonFiniteSamplesLeaveAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> bad { 0.5f, 0.5f, nan, 0.5f, 0.5f, inf, 0.5f, 0.5f };
    loadFlatPad (*core, 0, bad);
    core->triggerAt (0, 1.0f, 0);
    const auto out = renderCore (*core, 8);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    // Samples 1 and 4 are left out on purpose: interpolation adds the step to the next frame times
    // 0, and NaN or infinity times 0 is NaN, so a bad frame also silences the one before it.
    EXPECT_EQ (out[2], 0.0f);
    EXPECT_FLOAT_EQ (out[3], 0.5f);
    EXPECT_EQ (out[5], 0.0f);
    EXPECT_FLOAT_EQ (out[6], 0.5f);
}

// The last stage eight and four samples at a time gives what the
// sample-by-sample form gives for every kind of value, in the lanes and in
// the tail after them.
TEST_F (EngineCoreTest, LastStageLimitsEveryKindOfValueAsOneSampleAtATime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values { -inf, -2.0f, -1.0f, -0.0f, 1.0e-40f, 0.999f, 1.0f, 3.0f, inf, nan, -0.25f,
                                      -inf, 1.5f, nan, -0.75f, 0.0f, 0.0f };
    // One voice, then two (which add in one pass): the frames are not
    // bounded, so each sum takes the interpolation's every step.
    for (const int voiceCount : { 1, 2 })
        for (const bool wide : { false, true })
        {
            // Selects the lane width before anything is rendered, so both widths get the same
            // input and must match the same expected bits.
            zem::dsp::cpu::allowAvx2 (wide);
            core->reset();
            for (int pad = 0; pad < voiceCount; ++pad)
                loadFlatPad (*core, pad, values);
            core->setMasterGain (0.5f);
            for (int pad = 0; pad < voiceCount; ++pad)
                core->triggerAt (pad, 0.25f, 0);
            // 15 samples leave three over after the groups of eight and four. The input has 17
            // frames because sample k also reads frame k + 1.
            const auto out = renderCore (*core, 15);
            // The step times 0 must stay in the expected value. At k = 7 the frame is 3.0 but the
            // next is infinite, so the sum is NaN and the output 0. At k = 1, -2.0 gives -0.5 for
            // one voice and -1.0 for two, then half of that after the gain.
            for (std::size_t k = 0; k < out.size(); ++k)
            {
                // What the voices add at a whole frame, then the last stage one sample at a time.
                const float each = (values[k] + (values[k + 1] - values[k]) * 0.0f) * 0.25f;
                // Adds one voice after the other onto 0.0f, because both the order of additions
                // and the starting zero can change the last bits or the sign of a zero.
                const float voices = voiceCount == 1 ? 0.0f + each : 0.0f + each + each;
                const float expected = (std::isfinite (voices) ? std::clamp (voices, -1.0f, 1.0f) : 0.0f) * 0.5f;
                // Compares bit patterns, since == would accept -0.0 for 0.0.
                EXPECT_EQ (std::bit_cast<std::uint32_t> (out[k]), std::bit_cast<std::uint32_t> (expected))
                    << "sample " << k << ", " << voiceCount << " voices" << (wide ? " (wide lanes)" : "");
            }
        }
    zem::dsp::cpu::allowAvx2 (true);
}

TEST_F (EngineCoreTest, PlayheadFollowsTheNewestVoiceAndClearsAfterwards)
{
    const auto shortSample = constantSamples (1000, 0.1f);
    loadFlatPad (*core, 2, shortSample);
    core->triggerAt (2, 1.0f, 0);
    renderCore (*core, 100);
    EXPECT_FLOAT_EQ (core->padPlayhead (2), 100.0f);
    core->triggerAt (2, 1.0f, 0);
    renderCore (*core, 50);
    EXPECT_FLOAT_EQ (core->padPlayhead (2), 50.0f);
    EXPECT_EQ (core->publishedPadVoiceCount (2), 2);
    // The voices stand at frames 150 and 50 of 1000, so both run out within this block. -1 then
    // marks a pad with nothing playing.
    renderCore (*core, 1000);
    EXPECT_EQ (core->padPlayhead (2), -1.0f);
    EXPECT_EQ (core->publishedActiveVoiceCount(), 0);
}

TEST_F (EngineCoreTest, CanFreeSampleWaitsForTheCommandAndEveryPointer)
{
    const auto a = constantSamples (48000);
    const auto b = constantSamples (48000);
    core->postPadSample (0, a.data(), 48000, 48000.0f);
    core->postPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    renderCore (*core, 16);
    core->triggerAt (0, 1.0f, 0);
    renderCore (*core, 16);

    core->postPadSample (0, b.data(), 48000, 48000.0f);
    // The count taken right after the post stands for the replacing command. The old sample may be
    // freed once that command is applied and neither a pad nor a voice points to the data; a null
    // pointer asks about the command alone.
    const auto replacedAt = core->getPostedCount();
    EXPECT_FALSE (core->canFreeSample (replacedAt, a.data()));    // not applied yet
    EXPECT_FALSE (core->canFreeSample (replacedAt, nullptr));
    renderCore (*core, 16);
    EXPECT_FALSE (core->canFreeSample (replacedAt, a.data()));    // a voice still plays it
    EXPECT_FALSE (core->canFreeSample (replacedAt, b.data()));    // the pad holds it
    EXPECT_TRUE (core->canFreeSample (replacedAt, nullptr));
    core->postReleasePad (0);
    renderCore (*core, 128);
    EXPECT_TRUE (core->canFreeSample (replacedAt, a.data()));

    // The signed difference orders counts across the 2^32 wrap: a count from
    // just before the wrap is older than the small applied count.
    EXPECT_TRUE (core->canFreeSample (0xFFFFFFF0u, nullptr));
    EXPECT_FALSE (core->canFreeSample (core->getPublishedAppliedCount() + 1u, nullptr));
}

TEST_F (EngineCoreTest, ChokeGroupReleasesTheOtherPadAtTheTriggerOffset)
{
    loadPads (3);
    // Pads 0 and 1 share group 3, while pad 2 stays in group 0 as the control.
    core->postPadMuteGroup (0, 3);
    core->postPadMuteGroup (1, 3);
    core->beginBlock();
    core->triggerAt (0, 0.5f, 0);
    core->triggerAt (2, 0.5f, 0);   // group 0: never choked
    renderCore (*core, 64);

    core->triggerAt (1, 0.5f, 100);
    const auto out = renderCore (*core, 256);
    EXPECT_FLOAT_EQ (out[99], 0.5f);                            // pads 0 and 2
    EXPECT_FLOAT_EQ (out[100], 0.75f);                          // pad 1 joins; pad 0 starts its fade
    // The choked voice has its full 0.25 at sample 100 and loses 1/64 of it per sample from there,
    // so it is silent by sample 164, well before the check at 200.
    EXPECT_FLOAT_EQ (out[101], 0.25f * 63.0f / 64.0f + 0.5f);
    EXPECT_FLOAT_EQ (out[200], 0.5f);                           // pad 0 is gone
    EXPECT_EQ (core->padVoiceCount (0), 0);
    EXPECT_EQ (core->padVoiceCount (1), 1);
    EXPECT_EQ (core->padVoiceCount (2), 1);
}

TEST_F (EngineCoreTest, SoloSilencesTriggersOfOtherPads)
{
    loadPads (6);
    core->postPadSoloed (4, true);
    // Solo is checked at the moment of the hit, so the command has to be applied first. A refused
    // hit claims no voice at all.
    core->beginBlock();
    core->triggerAt (5, 1.0f, 0);
    core->triggerAt (4, 1.0f, 0);
    EXPECT_EQ (core->padVoiceCount (5), 0);
    EXPECT_EQ (core->padVoiceCount (4), 1);

    core->postPadSoloed (4, false);
    renderCore (*core, 16);
    core->triggerAt (5, 1.0f, 0);
    EXPECT_EQ (core->padVoiceCount (5), 1);
}

TEST_F (EngineCoreTest, MutingFadesThePadsVoicesAndUnmutingDoesNotRestartThem)
{
    loadPads (1);
    core->triggerAt (0, 1.0f, 0);
    renderCore (*core, 16);
    core->postPadMuted (0, true);
    const auto out = renderCore (*core, 128);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    // The mute fade runs over 64 samples from the start of the block: full at sample 0, 0.25
    // halfway, and 0 at sample 64.
    EXPECT_FLOAT_EQ (out[32], 0.5f * 32.0f / 64.0f);
    EXPECT_EQ (out[64], 0.0f);
    EXPECT_TRUE (core->isPadMutedPublished (0));
    core->triggerAt (0, 1.0f, 0);
    EXPECT_EQ (core->padVoiceCount (0), 0);

    core->postPadMuted (0, false);
    renderCore (*core, 16);
    // The mute ended the voice instead of pausing it, so there is nothing left to come back.
    EXPECT_EQ (core->activeVoiceCount(), 0);
}

TEST_F (EngineCoreTest, PolyphonyOneDeclicksTheOldVoiceFromTheNewOffset)
{
    loadPads (1, 1);
    core->triggerAt (0, 1.0f, 0);
    renderCore (*core, 16);
    // The old voice keeps its full level up to sample 40 and then falls by 1/64 per sample, until
    // about sample 104. Both voices overlap in that span, and the voice count is back to 1 once
    // the fade is over.
    core->triggerAt (0, 1.0f, 40);
    const auto out = renderCore (*core, 128);
    EXPECT_FLOAT_EQ (out[40], 0.5f + 0.5f);
    EXPECT_FLOAT_EQ (out[41], 0.5f * 63.0f / 64.0f + 0.5f);
    EXPECT_FLOAT_EQ (out[120], 0.5f);
    EXPECT_EQ (core->padVoiceCount (0), 1);
}

TEST_F (EngineCoreTest, PolyphonyHoldsForManyTriggersInOneBlock)
{
    struct Case { int polyphony; int triggers; };
    for (const auto& c : { Case { 1, 3 }, Case { 1, 6 }, Case { 2, 5 }, Case { 3, 8 } })
    {
        loadPads (1, c.polyphony);
        // Hits 20 samples apart come faster than a 64-sample fade ends, so several replaced voices
        // fade at once. Even six hits are done fading by about sample 164, so after 512 samples
        // only the allowed voices remain.
        for (int t = 0; t < c.triggers; ++t)
            core->triggerAt (0, 1.0f, t * 20);
        renderCore (*core, 512);
        EXPECT_EQ (core->padVoiceCount (0), c.polyphony) << c.polyphony << " voices, " << c.triggers << " hits";
        core->reset();
    }
}

TEST_F (EngineCoreTest, FullVoicePoolRestartsTheOldestVoiceOfAll)
{
    loadPads (10, 4);
    core->postPadPolyphony (9, 1);
    core->beginBlock();
    // This hit takes voice 0, so pad 0's first hit lands in voice 1, which the check further down
    // looks up by index.
    core->triggerAt (9, 1.0f, 0);                   // the oldest voice of all
    // Fills the pool of 32: pad 9 has one voice, pads 0 to 6 have four each, and pad 7 gets the
    // last three. The offsets differ per hit because a repeated offset on the same pad would be
    // dropped.
    for (int p = 0; p < 8; ++p)
        for (int hit = 0; hit < 4; ++hit)
            if (core->activeVoiceCount() < EngineCore::voiceCount)
                core->triggerAt (p, 1.0f, 1 + hit);
    ASSERT_EQ (core->activeVoiceCount(), 32);
    const int pad7 = core->padVoiceCount (7);

    // Pad 9 at its polyphony with no idle voice: its own voice restarts.
    core->triggerAt (9, 1.0f, 10);
    // The restart also makes pad 9's voice the newest, which leaves pad 0's first voice as the
    // oldest for the next hit.
    EXPECT_EQ (core->padVoiceCount (9), 1);
    EXPECT_EQ (core->activeVoiceCount(), 32);

    // Pad 8, below its polyphony: the oldest voice of all (pad 0's first) is taken.
    const auto& first = core->voice (1);
    ASSERT_EQ (first.pad, 0);
    core->triggerAt (8, 1.0f, 20);
    EXPECT_EQ (core->voice (1).pad, 8);
    EXPECT_EQ (core->padVoiceCount (0), 3);
    EXPECT_EQ (core->padVoiceCount (7), pad7);
}

TEST_F (EngineCoreTest, ImmediateCommandTriggersCountOncePerPadAndDrain)
{
    loadPads (2);
    // Hits posted without a delay share offset 0, so the second one for pad 0 is dropped as a
    // repeat. The next beginBlock forgets that offset, even with nothing rendered in between.
    core->postTrigger (0, 1.0f);
    core->postTrigger (0, 1.0f);
    core->postTrigger (1, 1.0f);
    core->beginBlock();
    EXPECT_EQ (core->padVoiceCount (0), 1);
    EXPECT_EQ (core->padVoiceCount (1), 1);
    core->postTrigger (0, 1.0f);
    core->beginBlock();
    EXPECT_EQ (core->padVoiceCount (0), 2);
}

TEST_F (EngineCoreTest, FinishLoopsStopsLoopingVoicesAtTheirEnd)
{
    const auto loop = constantSamples (100, 0.5f);
    loadFlatPad (*core, 0, loop);
    core->postPadPlayback (0, false, 1);
    core->beginBlock();
    core->triggerAt (0, 1.0f, 0);
    // 1030 samples are ten passes of the 100-frame loop plus 30 frames. About 70 frames remain of
    // the current pass, so the 100 samples rendered after postFinishLoops reach its end.
    renderCore (*core, 1030);
    EXPECT_EQ (core->activeVoiceCount(), 1);
    core->postFinishLoops();
    renderCore (*core, 100);
    EXPECT_EQ (core->activeVoiceCount(), 0);
}

TEST_F (EngineCoreTest, ResetStopsEveryVoiceAtOnce)
{
    loadPads (4);
    for (int p = 0; p < 4; ++p)
        core->triggerAt (p, 1.0f, 0);
    renderCore (*core, 16);
    core->reset();
    EXPECT_EQ (core->activeVoiceCount(), 0);
    // No block runs between reset and this check, so reset itself has to update the published
    // count.
    EXPECT_EQ (core->publishedActiveVoiceCount(), 0);
    EXPECT_EQ (renderCore (*core, 16)[0], 0.0f);
}

TEST_F (EngineCoreTest, PadTunePlusTriggerPitchIsClampedTo24Semitones)
{
    loadPads (2);
    core->postPadTune (0, 20.0f);
    core->postPadSample (1, longSample.data(), 48000, 44100.0f);
    core->beginBlock();
    core->triggerPad (0, 1.0f, 0, false, 10.0f);
    core->triggerPad (1, 1.0f, 0, false, 0.0f);
    // 20 + 10 semitones are cut to 24, two octaves, so the step is 2^(24/12) = 4. Pad 1 has no
    // pitch change, and its step is the ratio of the rates, 44100 / 48000 = 0.91875.
    EXPECT_DOUBLE_EQ (core->voice (0).step, 4.0);
    EXPECT_NEAR (core->voice (1).step, 0.91875, 1e-6);
}
