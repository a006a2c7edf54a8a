/*
 * Checks the two sides of a drum engine against each other: the settings stored for the owner and
 * the core state that sound is made from. A setter stores its value and posts commands to a ring;
 * beginBlock or a rendered block applies them, so the tests usually run one before they read the
 * core. When the ring is full a post fails, and resync later posts what is still missing. A
 * replaced sample buffer is retired and stays allocated while a pad or a voice refers to it. The
 * last test compares whole activations sample for sample.
 */
#include "engine/DrumEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::expectMasterInSync;
using zem::tovens::testing::expectPadInSync;
using zem::tovens::testing::renderEngine;

namespace
{
    class DrumEngineTest : public ::testing::Test
    {
    protected:
        // Held by pointer so that a test can destroy the engine midway and go on with its copy.
        std::unique_ptr<DrumEngine> engine = std::make_unique<DrumEngine>();

        /** Loads a flat one-second sample (no attack, no tail) into the pad. */
        void loadFlat (int pad, float value = 0.5f, int frames = 48000)
        {
            // A failed ASSERT returns from this helper only; the calling test carries on with an
            // empty pad.
            ASSERT_TRUE (engine->setPadSample (pad, constantSamples (frames, value), 48000.0f));
            engine->setPadRegion (pad, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    };
}

TEST_F (DrumEngineTest, SetPadSampleRefusesBadPadsAndEmptyBuffers)
{
    auto buffer = constantSamples (10);
    // std::move is only a cast: the vector is emptied when the engine takes it, not by the call.
    // The same ten frames therefore survive two refusals and are accepted by pad 0 at the end.
    EXPECT_FALSE (engine->setPadSample (16, std::move (buffer), 48000.0f));
    EXPECT_EQ (buffer.size(), 10u);     // still the caller's
    EXPECT_FALSE (engine->setPadSample (-1, std::move (buffer), 48000.0f));
    EXPECT_EQ (buffer.size(), 10u);
    EXPECT_FALSE (engine->setPadSample (0, {}, 48000.0f));
    EXPECT_FALSE (engine->padHasSample (0));
    // Clearing fails for a pad number out of range, not for a pad without a sample, which reports
    // true.
    EXPECT_FALSE (engine->clearPadSample (16));

    EXPECT_TRUE (engine->setPadSample (0, std::move (buffer), 44100.0f));
    EXPECT_TRUE (engine->padHasSample (0));
    EXPECT_FLOAT_EQ (engine->padSampleRate (0), 44100.0f);
}

TEST_F (DrumEngineTest, AllPadsTogetherStayWithinTheSampleMemoryBudget)
{
    EXPECT_EQ (engine->sampleMemoryBudget(), DrumEngine::defaultSampleMemoryBytes);
    // The budget is set in bytes but asked for in frames: 1000 floats give 1000 mono frames.
    engine->setSampleMemoryBudget (1000 * sizeof (float));
    EXPECT_EQ (engine->sampleFramesAvailable (0), 1000u);

    EXPECT_TRUE (engine->setPadSample (0, constantSamples (600), 48000.0f));
    EXPECT_EQ (engine->sampleFramesAvailable (1), 400u);
    // One frame more than the 400 left is refused, while exactly 400 is accepted below: the limit
    // itself is allowed.
    auto tooLong = constantSamples (401);
    EXPECT_FALSE (engine->setPadSample (1, std::move (tooLong), 48000.0f));
    EXPECT_EQ (tooLong.size(), 401u) << "a refused buffer stays the caller's";
    EXPECT_FALSE (engine->padHasSample (1));
    EXPECT_TRUE (engine->setPadSample (1, constantSamples (400), 48000.0f));
    EXPECT_EQ (engine->sampleFramesAvailable (2), 0u);

    // A pad's own buffer is replaced, so it does not count against its new one;
    // the replaced buffer counts until the audio side has let it go.
    EXPECT_EQ (engine->sampleFramesAvailable (0), 600u);
    EXPECT_TRUE (engine->setPadSample (0, constantSamples (500), 48000.0f));
    // Until a block runs, 500 new, 400 on pad 1 and 600 replaced frames make 1500 against a budget
    // of 1000. The answer stops at 0 and does not go below it.
    EXPECT_EQ (engine->sampleFramesAvailable (2), 0u);
    renderEngine (*engine, 64);
    // The block has taken up the new buffer, so the 600 old frames no longer count: 1000 - 500 -
    // 400 = 100.
    EXPECT_EQ (engine->sampleFramesAvailable (2), 100u);
    EXPECT_TRUE (engine->clearPadSample (1));
    renderEngine (*engine, 64);
    EXPECT_EQ (engine->sampleFramesAvailable (2), 500u);
}

TEST_F (DrumEngineTest, ReplacedBufferStaysReadableWhileAVoicePlaysIt)
{
    loadFlat (0, 0.25f);
    renderEngine (*engine, 64);
    engine->triggerPad (0, 1.0f);
    renderEngine (*engine, 64);

    // Taken before the replacement, to prove later that the voice still reads this very memory and
    // not a copy of it.
    const float* oldData = engine->padSample (0).data();
    ASSERT_TRUE (engine->setPadSample (0, constantSamples (48000, 0.75f), 48000.0f));
    engine->setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    // The old buffer counts as retired at once, before any block has applied the new one.
    EXPECT_EQ (engine->retiredSampleCount(), 1u);

    // The playing voice keeps reading the old buffer (ASan checks that it is
    // still allocated), and collection keeps it while it does.
    for (int block = 0; block < 20; ++block)
    {
        // Twenty blocks of 256 are 5120 frames, far short of the 48000 in the buffer, so the voice
        // cannot reach its end and let go of the buffer by itself.
        const auto out = renderEngine (*engine, 256);
        ASSERT_FLOAT_EQ (out[100], 0.25f);
        engine->collectRetiredSamples();
        ASSERT_EQ (engine->retiredSampleCount(), 1u);
    }
    EXPECT_EQ (engine->core.voice (0).data, oldData);

    // The voice holds the last reference. After the release, 128 frames are enough for it to end,
    // and collection can then free the buffer.
    engine->releasePad (0);
    renderEngine (*engine, 128);
    engine->collectRetiredSamples();
    EXPECT_EQ (engine->retiredSampleCount(), 0u);
}

TEST_F (DrumEngineTest, ClearingAnEmptyPadRetiresNothing)
{
    const auto before = engine->core.getPostedCount();
    EXPECT_TRUE (engine->clearPadSample (3));
    EXPECT_EQ (engine->core.getPostedCount(), before + 1);     // the empty sample only
    EXPECT_EQ (engine->retiredSampleCount(), 0u);
    engine->beginBlock();
    // A pad without a sample has a null pointer and a rate of 48000 on the audio side, so code
    // there must test the pointer before it reads.
    EXPECT_EQ (engine->core.padState (3).sample, nullptr);
    EXPECT_FLOAT_EQ (engine->core.padState (3).sampleRate, 48000.0f);
}

TEST_F (DrumEngineTest, PrepareWithoutAPositiveRateUses48k)
{
    // NaN is in the list because every ordered comparison with it is false: a check written as
    // rate <= 0 would let it through.
    for (float rate : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        // A valid rate goes first in each round, so the 48000 must come from the fallback and
        // cannot be left over from before.
        engine->prepare (44100.0f);
        engine->prepare (rate);
        EXPECT_FLOAT_EQ (engine->sampleRate(), 48000.0f);
        EXPECT_FLOAT_EQ (engine->core.getSampleRate(), 48000.0f);
    }
}

TEST_F (DrumEngineTest, TriggerDelayIsClampedToTenSeconds)
{
    // Thirty seconds of sample, longer than either delay. The 20 s asked for become 10 s, which at
    // 48000 Hz are the 480000 frames expected below.
    loadFlat (0, 0.5f, 48000 * 30);
    engine->triggerPad (0, 1.0f, 20.0);
    engine->triggerPad (1, 1.0f, 0.0);    // empty pad: nothing
    // Applies both triggers without rendering, so the start delay is read before any of it has run
    // down.
    engine->beginBlock();
    ASSERT_EQ (engine->core.activeVoiceCount(), 1);
    EXPECT_EQ (engine->core.voice (0).startDelay, 480000);

    // The delayed voice must not hold back a later trigger. A first sample of 0.5 and not 1.0 also
    // shows that just one of the two is sounding.
    engine->triggerPad (0, 1.0f, 0.0);
    const auto out = renderEngine (*engine, 8);
    EXPECT_FLOAT_EQ (out[0], 0.5f);       // immediate
}

TEST_F (DrumEngineTest, SendLevelsAreStoredClampedAndBadSendsIgnored)
{
    const auto before = engine->core.getPostedCount();
    // There are two sends, so index 2 is the first bad one. It must fail before anything is
    // posted, as the unchanged count shows.
    EXPECT_FALSE (engine->setPadSend (0, 2, 0.5f));
    EXPECT_EQ (engine->core.getPostedCount(), before);
    EXPECT_TRUE (engine->setPadSend (0, 0, 1.5f));
    // The clamped value is what gets stored, unlike the master gain, which is kept as given and
    // limited only where it is applied.
    EXPECT_FLOAT_EQ (engine->padSettings (0).sendLevel[0], 1.0f);
    engine->beginBlock();
    EXPECT_FLOAT_EQ (engine->core.padState (0).sendLevel[0], 1.0f);
}

TEST_F (DrumEngineTest, MasterGainIsKeptUnclampedButAppliedClamped)
{
    loadFlat (0, 0.5f);
    engine->setMasterGain (1.5f);
    EXPECT_FLOAT_EQ (engine->getMasterGain(), 1.5f);
    engine->triggerPad (0, 1.0f);
    // With the stored 1.5 applied the output would be 0.75; 0.5 shows that a gain of 1.0 was used.
    EXPECT_FLOAT_EQ (renderEngine (*engine, 8)[4], 0.5f);
}

TEST_F (DrumEngineTest, PadSettingsOutOfRangeIsTheDefaultRecord)
{
    // Pad 0 is moved off its defaults first, so that a bad index answered with pad 0 would be
    // noticed.
    engine->setPadGain (0, 0.3f);
    EXPECT_EQ (engine->padSettings (-1), PadSettings {});
    EXPECT_EQ (engine->padSettings (16), PadSettings {});
    EXPECT_FLOAT_EQ (engine->padSettings (0).gain, 0.3f);
}

TEST_F (DrumEngineTest, NonFiniteSettingsAreStoredAndPostedAsDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    engine->setPadGain (2, nan);
    engine->setPadTune (2, std::numeric_limits<float>::infinity());
    engine->setPadRegion (2, nan, nan, nan, nan);
    engine->setMasterGain (nan);
    // This comparison also proves that no NaN was stored, since NaN is not equal even to itself
    // and would make the records differ.
    EXPECT_EQ (engine->padSettings (2), PadSettings {});
    EXPECT_FLOAT_EQ (engine->getMasterGain(), 1.0f);
    engine->beginBlock();
    expectPadInSync (*engine, 2);
}

TEST_F (DrumEngineTest, BusSettersStoreAndPost)
{
    auto before = engine->core.getPostedCount();
    EXPECT_TRUE (engine->setSendPreFader (1, true));
    // The core keeps the pre-fader flag in each pad's state, so one switch costs 16 commands, one
    // for each pad.
    EXPECT_EQ (engine->core.getPostedCount() - before, 16u);
    EXPECT_FALSE (engine->setSendPreFader (2, true));

    MasterBusSettings mb;
    mb.on = true;
    mb.saturationModel = 5;
    before = engine->core.getPostedCount();
    engine->setMasterBus (mb);
    EXPECT_EQ (engine->core.getPostedCount() - before, 5u);
    // The model is stored as given, even where the processor works with a limited value.
    EXPECT_EQ (engine->busSettings().masterBus.saturationModel, 5);

    // The master section leaves reverb, delay and pre-fader flags alone.
    BusSettings section;
    section.masterFilterOn = true;
    section.masterCutoff = 250.0f;
    // These three fields are given values other than the engine's current ones, so that any of
    // them carried over by mistake would show in the checks below.
    section.reverb.enabled = false;
    section.delay.model = 1;
    section.sendPreFader = { true, false };
    engine->setMasterSection (section);
    EXPECT_TRUE (engine->busSettings().reverb.enabled);
    EXPECT_EQ (engine->busSettings().delay.model, 0);
    EXPECT_EQ (engine->busSettings().sendPreFader, (std::array<bool, 2> { false, true }));
    EXPECT_FLOAT_EQ (engine->busSettings().masterCutoff, 250.0f);
    // The master bus does belong to the section: the untouched record has it off, which replaces
    // the earlier on.
    EXPECT_FALSE (engine->busSettings().masterBus.on);

    engine->beginBlock();
    expectMasterInSync (*engine);
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        expectPadInSync (*engine, pad);
}

TEST_F (DrumEngineTest, FreshEngineHasTheMasterBusOffAndPostsOnlyReverbAndDelay)
{
    EXPECT_EQ (engine->core.getPostedCount(), 2u);
    EXPECT_FALSE (engine->busSettings().masterBus.on);
    // The processor starts with a middle band of -16 dB, so the two sides differ here until master
    // bus settings are posted.
    EXPECT_EQ (engine->busSettings().masterBus.bandThresholdDb, (std::array<float, 3> { -18.0f, -18.0f, -18.0f }));
    engine->beginBlock();
    EXPECT_FALSE (engine->core.isMasterBusOn());
}

TEST_F (DrumEngineTest, CopyStateWithoutEffectsCopiesPadsButNotSendsOrBusEffects)
{
    loadFlat (2, 0.5f, 1000);
    engine->setPadTune (2, 7.0f);
    engine->setPadSend (2, 0, 0.8f);
    engine->setPadFilterOn (2, true);
    engine->setPadDriveOn (2, true);
    engine->setMasterFilterOn (true);
    engine->setMasterDriveOn (true);
    MasterBusSettings mb;
    mb.on = true;
    engine->setMasterBus (mb);
    engine->setMasterGain (0.6f);

    auto copy = std::make_unique<DrumEngine>();
    // False leaves out send levels, reverb, delay and the master effects. The pads' own filter and
    // drive and the master gain still come across.
    copy->copyStateFrom (*engine, false);

    EXPECT_TRUE (copy->padHasSample (2));
    EXPECT_FALSE (copy->padHasSample (3));
    // Vectors compare by content, data() by address: equal samples in separate memory, so neither
    // engine can free or change what the other plays.
    EXPECT_EQ (copy->padSample (2), engine->padSample (2));
    EXPECT_NE (copy->padSample (2).data(), engine->padSample (2).data());   // its own samples
    EXPECT_FLOAT_EQ (copy->padSettings (2).tune, 7.0f);
    EXPECT_FLOAT_EQ (copy->padSettings (2).sendLevel[0], 0.0f);
    EXPECT_TRUE (copy->padSettings (2).filterOn);
    EXPECT_TRUE (copy->padSettings (2).driveOn);
    const auto& bus = copy->busSettings();
    EXPECT_FALSE (bus.masterFilterOn);
    EXPECT_FALSE (bus.masterDriveOn);
    EXPECT_FALSE (bus.masterBus.on);
    // Reverb is on in a fresh engine, so off here means that the copy switched it off and did not
    // just leave it alone.
    EXPECT_FALSE (bus.reverb.enabled);
    EXPECT_FALSE (bus.delay.enabled);
    EXPECT_FLOAT_EQ (copy->getMasterGain(), 0.6f);

    // Applied already, without a block rendered.
    EXPECT_EQ (copy->core.freeCommandSlots(), 1023u);
    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        expectPadInSync (*copy, pad);
    expectMasterInSync (*copy);
}

TEST_F (DrumEngineTest, CopiedEngineIsIndependentOfItsSource)
{
    loadFlat (0, 0.5f, 1000);
    auto copy = std::make_unique<DrumEngine>();
    copy->copyStateFrom (*engine, true);

    // Changing or clearing the source does not touch the copy, and the copy
    // renders on after the source is gone.
    engine->setPadGain (0, 0.1f);
    engine->clearPadSample (0);
    // A copy that still pointed into the source would now read freed memory. A shared gain would
    // also give 0.05 below instead of 0.5.
    engine.reset();

    EXPECT_FLOAT_EQ (copy->padSettings (0).gain, 1.0f);
    copy->triggerPad (0, 1.0f);
    EXPECT_FLOAT_EQ (renderEngine (*copy, 16)[8], 0.5f);
}

TEST_F (DrumEngineTest, BurstBeyondTheRingWithoutAudioEndsEqualOnBothSides)
{
    // No consumer runs: a default kit, a state restore and the view's start-up
    // each post hundreds of commands.
    int edits = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        {
            // Values differ from pad to pad and round to round, so a setting left over from an
            // earlier round shows up in the final comparison.
            engine->setPadSample (pad, constantSamples (100 + round * 10 + pad, 0.1f * (round + 1)), 44100.0f);
            engine->setPadGain (pad, 0.1f * (pad + round));
            engine->setPadTune (pad, static_cast<float> (round - pad));
            engine->setPadPolyphony (pad, round + pad);
            engine->setPadRegion (pad, 1.0f * round, 0.0f, 0.5f, 3.0f);
            engine->setPadSend (pad, 1, 0.05f * pad);
            engine->setPadFilterCutoff (pad, 200.0f + 100.0f * round);
            engine->setPadMuted (pad, (pad + round) % 5 == 0);
            // A tally kept by hand, not read from the engine: 32 for each pad and 25 for each
            // round make 537 a round and 2148 in all, about twice what the ring holds.
            edits += 7 + 25;
        }
        engine->setSendPreFader (round % 2, round < 2);
        engine->setMasterFilterCutoff (300.0f + round);
        engine->setMasterDriveOn (round % 2 == 1);
        MasterBusSettings mb;
        mb.on = round == 3;
        engine->setMasterBus (mb);
        // Clears pads 1, 5, 9 and 13 in turn. The next round refills the first three, so only pad
        // 13 ends empty.
        engine->clearPadSample (round * 4 + 1);
        edits += 16 + 9;
    }
    ASSERT_GT (edits, 1023);
    EXPECT_FALSE (engine->isInSync());
    EXPECT_EQ (engine->core.freeCommandSlots(), 0u);

    // The consumer starts: blocks drain, the owner's timer resyncs between them.
    for (int block = 0; block < 10 && ! engine->isInSync(); ++block)
    {
        renderEngine (*engine, 128);
        // Resync needs free slots, so it follows a block that has drained some. The limit of ten
        // rounds turns a lasting mismatch into a failed check instead of an endless loop.
        engine->resync();
    }
    EXPECT_TRUE (engine->isInSync());
    // In sync means that everything has been posted, not that it has been applied; one more block
    // does that before the core is read.
    renderEngine (*engine, 128);

    for (int pad = 0; pad < DrumEngine::padCount; ++pad)
        expectPadInSync (*engine, pad);
    expectMasterInSync (*engine);

    // Every replaced buffer is freed once no longer referenced.
    engine->collectRetiredSamples();
    EXPECT_EQ (engine->retiredSampleCount(), 0u);
}

TEST_F (DrumEngineTest, FailedSamplePostReportsFalseAndKeepsTheOldBufferSafe)
{
    loadFlat (0, 0.25f);
    renderEngine (*engine, 16);
    engine->triggerPad (0, 1.0f);
    renderEngine (*engine, 16);

    // Fill the ring, then replace the sample: the post fails and says so.
    while (engine->core.postFinishLoops()) {}
    // False here differs from a refused buffer: the engine has taken the new sample and holds it,
    // but the audio side has not been told. A caller must not read it as nothing changed.
    EXPECT_FALSE (engine->setPadSample (0, constantSamples (48000, 0.75f), 48000.0f));
    EXPECT_TRUE (engine->padHasSample (0));
    EXPECT_FALSE (engine->isInSync());
    engine->collectRetiredSamples();
    EXPECT_EQ (engine->retiredSampleCount(), 1u);

    renderEngine (*engine, 16);              // drains; still the old buffer on the pad
    engine->collectRetiredSamples();
    // The sample command never entered the ring, so after draining both the pad and the voice
    // still use the old buffer. Freeing it now would leave them with a dangling pointer.
    EXPECT_EQ (engine->retiredSampleCount(), 1u);
    // Posts the sample that failed before. True means that all of it fitted; the next block puts
    // it on the pad.
    EXPECT_TRUE (engine->resync());
    renderEngine (*engine, 16);
    expectPadInSync (*engine, 0);

    engine->releasePad (0);
    renderEngine (*engine, 128);
    engine->collectRetiredSamples();
    EXPECT_EQ (engine->retiredSampleCount(), 0u);
    engine->triggerPad (0, 1.0f);
    EXPECT_FLOAT_EQ (renderEngine (*engine, 16)[8], 0.75f);
}

namespace
{
    /** An engine with a sound on pad 0 through both sends, the analog delay
        (noise and wobble) and reverb, a master filter and every master-bus
        section, its settings posted but not applied yet. */
    std::unique_ptr<DrumEngine> shapedEngine()
    {
        auto e = std::make_unique<DrumEngine>();
        // A tenth of a second at 48000 Hz. The sign flips every 24 frames, which makes a 1000 Hz
        // square wave, and the level falls from 0.8 to about 0.007 at the end.
        std::vector<float> hit (4800);
        for (std::size_t i = 0; i < hit.size(); ++i)
            hit[i] = 0.8f * std::exp (-0.001f * static_cast<float> (i)) * ((i / 24) % 2 == 0 ? 1.0f : -1.0f);
        e->setPadSample (0, std::move (hit), 48000.0f);
        e->setPadSend (0, 0, 0.9f);
        e->setPadSend (0, 1, 0.7f);
        // Starts from the stored settings so that fields not named here keep their values. Delay
        // and reverb need their own setters below, because setMasterSection leaves them alone.
        auto bus = e->busSettings();
        bus.delay.model = 1;
        bus.delay.analogFeedback = 0.9f;
        bus.delay.warmth = 1.0f;
        bus.delay.wobble = 1.0f;
        bus.reverb.size = 0.9f;
        bus.masterFilterOn = true;
        bus.masterCutoff = 3000.0f;
        bus.masterBus.on = true;
        bus.masterBus.multiband = true;
        bus.masterBus.saturationOn = true;
        bus.masterBus.saturationToneHz = 5000.0f;
        bus.masterBus.autoGain = true;
        e->setDelay (bus.delay);
        e->setReverb (bus.reverb);
        e->setMasterSection (bus);
        return e;
    }

    /** Half a second from a hit at the first sample. */
    std::vector<float> hitAndRender (DrumEngine& e)
    {
        std::vector<float> out;
        // 47 blocks of 512 are 24064 frames, just over half a second at 48000 Hz.
        for (int block = 0; block < 47; ++block)
        {
            // The hit is started directly and not posted, so waiting commands, the sample among
            // them, have to be applied first.
            e.beginBlock();
            if (block == 0)
                e.triggerPadAt (0, 1.0f, 0);
            const auto b = renderEngine (e, 512);
            out.insert (out.end(), b.begin(), b.end());
        }
        return out;
    }
} // namespace

TEST (DrumEngineActivation, EveryActivationRendersAsTheFirstAndSettleIsStopAndPrepare)
{
    // The host's activations: prepare, play, stop, prepare, play again. The
    // same half second, whatever played before (the tape noise included).
    auto engine = shapedEngine();
    // Stopping before the first prepare puts the first activation through the same sequence as the
    // second.
    engine->stop();
    engine->prepare (48000.0f);
    const auto first = hitAndRender (*engine);
    // Guards the comparisons below: two silent renders would be equal and prove nothing.
    ASSERT_GT (*std::max_element (first.begin(), first.end()), 0.05f);
    engine->stop();
    engine->prepare (48000.0f);
    // Exact equality with no tolerance: a leftover tail, a smoother halfway or noise that
    // continues where it stopped would each break it.
    EXPECT_EQ (hitAndRender (*engine), first) << "the second activation";

    // Settled at the top of a block, as after a restore while the host plays.
    auto settled = shapedEngine();
    settled->prepare (48000.0f);
    // This engine still has its settings waiting when it is prepared. After settle it must start
    // as clean as one that was stopped and prepared.
    settled->settle();
    EXPECT_EQ (hitAndRender (*settled), first);
}
