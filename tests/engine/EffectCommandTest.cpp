// Effect commands as the audio side applies them, and the bus settings'
// start-up state and copies.

#include "engine/DrumEngine.h"

#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/PlateReverb.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::renderEngine;

namespace
{
    class EffectCommandTest : public ::testing::Test
    {
    protected:
        std::unique_ptr<DrumEngine> engine = std::make_unique<DrumEngine>();

        // The tests turn seconds into frames at this rate; 10 s, for example, become 480000.
        void SetUp() override { engine->prepare (48000.0f); }

        void loadFlat (int pad, float value)
        {
            // Two seconds of sound. As in any helper, a failed ASSERT leaves this function but not
            // the test.
            ASSERT_TRUE (engine->setPadSample (pad, constantSamples (96000, value), 48000.0f));
            engine->setPadRegion (pad, 0.0f, 0.0f, 0.0f, 0.0f);
        }

        // Tells whether the master bus processor has been reset: history with any value other than
        // zero survives until then. An empty history and one of zeros both count as no signal.
        bool scopeHasSignal() const
        {
            std::vector<float> scope (4096);
            // The return value says how many entries were filled in; only these are searched.
            const int n = engine->core.masterBusProcessor()->readScopeHistory (scope.data(), 4096);
            return std::any_of (scope.begin(), scope.begin() + n, [] (float v) { return v != 0.0f; });
        }
    };
}

TEST_F (EffectCommandTest, MasterCutoffOfZeroTargetsOneHertzInOctavesAndLeavesTheRest)
{
    // Posted straight to the core, past the engine's stored settings, to see what the audio side
    // itself makes of a zero.
    engine->core.postMasterFilterCutoff (0.0f);
    engine->beginBlock();
    const auto& chain = engine->core.masterChainState();
    EXPECT_FLOAT_EQ (chain.cutoff, 0.0f);
    // The smoother works in log2 of the frequency, where zero has no finite value. The cutoff is
    // raised to 1 Hz for it, and log2(1) is 0, while the chain keeps the 0 it was sent.
    EXPECT_FLOAT_EQ (engine->core.masterSmoother (EngineCore::cutoffLog2Smoother).target, 0.0f);
    // A freshly built chain gives the expected values, so this test need not change when a default
    // does.
    const EngineCore::MasterChain defaults;
    EXPECT_FLOAT_EQ (chain.resonance, defaults.resonance);
    EXPECT_FLOAT_EQ (chain.filterMix, defaults.filterMix);
    EXPECT_FLOAT_EQ (chain.driveAmount, defaults.driveAmount);
    EXPECT_EQ (chain.filterType, defaults.filterType);
    EXPECT_EQ (chain.filterOn, defaults.filterOn);
}

TEST_F (EffectCommandTest, MasterDriveCommandsSetTheirFieldsAndTheSwitch)
{
    engine->setMasterDriveStyle (3);
    engine->setMasterDrive (4.0f);
    engine->setMasterDriveLevel (1.5f);     // the master level is 0..1
    engine->setMasterDriveOn (true);
    engine->beginBlock();
    // A reference to live state: the style read after the second beginBlock is the current one and
    // shows that switching off does not clear it.
    const auto& drive = engine->core.masterDriveState();
    EXPECT_EQ (drive.style, 3);
    EXPECT_FLOAT_EQ (drive.driveTarget(), 4.0f);
    EXPECT_FLOAT_EQ (drive.levelTarget(), 1.0f);
    EXPECT_TRUE (engine->core.masterChainState().driveOn);
    // The chain keeps the level as sent, and the limit of 1.0 applies only to the target that the
    // drive moves towards.
    EXPECT_FLOAT_EQ (engine->core.masterChainState().driveLevel, 1.5f);
    engine->setMasterDriveOn (false);
    engine->beginBlock();
    EXPECT_FALSE (engine->core.masterChainState().driveOn);
    EXPECT_EQ (drive.style, 3);
}

TEST_F (EffectCommandTest, MasterBusResetsOnlyWhenSwitchedOnFromOff)
{
    loadFlat (0, 0.3f);
    MasterBusSettings bus;
    bus.on = true;
    engine->setMasterBus (bus);
    engine->triggerPad (0, 1.0f);
    // Sends 4096 frames through the bus, enough to fill the history that scopeHasSignal reads.
    renderEngine (*engine, 4096);
    ASSERT_TRUE (engine->core.isMasterBusOn());
    ASSERT_TRUE (scopeHasSignal());

    bus.outputGainDb = -3.0f;   // posted again while on: no reset
    engine->setMasterBus (bus);
    // Only beginBlock from here on, no rendering: no new signal can enter the history, so its
    // content tells for certain whether a reset took place.
    engine->beginBlock();
    EXPECT_TRUE (scopeHasSignal());
    EXPECT_FLOAT_EQ (engine->core.masterBusProcessor()->getSettings().outputGainDb, -3.0f);

    bus.on = false;
    engine->setMasterBus (bus);
    engine->beginBlock();
    EXPECT_FALSE (engine->core.isMasterBusOn());
    EXPECT_TRUE (scopeHasSignal());     // off keeps its state
    bus.on = true;
    engine->setMasterBus (bus);
    engine->beginBlock();
    EXPECT_FALSE (scopeHasSignal());    // on again: from clean state
}

TEST_F (EffectCommandTest, MasterBusValuesReachTheProcessorWithModelAndBandLimits)
{
    // A reference to the processor's live settings, as the later checks on s show, so these
    // defaults must be read before anything is posted.
    const auto& defaults = engine->core.masterBusProcessor()->getSettings();
    // Before anything is posted the processor holds its own defaults.
    EXPECT_EQ (defaults.bandThresholdDb, (std::array<float, 3> { -18.0f, -16.0f, -18.0f }));
    EXPECT_FLOAT_EQ (defaults.glueMakeupDb, 2.0f);

    MasterBusSettings bus;
    bus.on = true;
    bus.saturationModel = 5;
    bus.bandRatio = { 2.0f, 4.0f, 6.0f };
    bus.glueOn = true;
    bus.glueReleaseSec = 0.5f;
    engine->setMasterBus (bus);
    engine->beginBlock();
    const auto& s = engine->core.masterBusProcessor()->getSettings();
    EXPECT_EQ (engine->busSettings().masterBus.saturationModel, 5);
    // The stored 5 is limited to 2 on its way to the processor, while the owner still reads back
    // 5.
    EXPECT_EQ (s.saturationModel, 2);
    // The stored record has its own defaults, and posting it replaces the processor's: the middle
    // band goes from -16 to -18 dB and the glue makeup from 2 to 0.
    EXPECT_EQ (s.bandThresholdDb, (std::array<float, 3> { -18.0f, -18.0f, -18.0f }));
    EXPECT_EQ (s.bandRatio, (std::array<float, 3> { 2.0f, 4.0f, 6.0f }));
    EXPECT_FLOAT_EQ (s.glueMakeupDb, 0.0f);
    EXPECT_FLOAT_EQ (s.glueReleaseSeconds, 0.5f);
    EXPECT_TRUE (s.glue);

    // A band byte above 2 is applied to band 2.
    auto band = makeCommand (EngineCommandKind::masterBand);
    band.args.masterBand = { 7, 1, -30.0f, 5.0f, 3.0f };
    // Applied at once, without the ring. Band 7 would lie past the end of the three-band arrays if
    // it were used as an index unchanged.
    engine->core.applyCommand (band);
    EXPECT_FLOAT_EQ (s.bandThresholdDb[2], -30.0f);
    EXPECT_TRUE (s.bandSolo[2]);
}

TEST_F (EffectCommandTest, ReverbAndDelaysRunWetOnlyWithTheirClampedValues)
{
    ReverbSettings r;
    // Beyond the limit on purpose: 50 s of decay become 20, and the 5 s digital delay time below
    // becomes 2.
    r.decaySec = 50.0f;
    r.size = 0.8f;
    engine->setReverb (r);
    DelaySettings d;
    d.digitalTimeSec = 5.0f;
    d.pingPong = true;
    d.analogTimeSec = 0.5f;
    d.freeze = true;
    engine->setDelay (d);
    engine->beginBlock();
    const auto* reverb = engine->core.reverbState();
    EXPECT_FLOAT_EQ (reverb->getDecay(), 20.0f);
    EXPECT_FLOAT_EQ (reverb->getSize(), 0.8f);
    EXPECT_FLOAT_EQ (reverb->getMix(), 1.0f);
    const auto* digital = engine->core.digitalDelayState();
    EXPECT_FLOAT_EQ (digital->getTime(), 2.0f);
    EXPECT_TRUE (digital->isPingPong());
    EXPECT_FLOAT_EQ (digital->getMix(), 1.0f);
    const auto* tape = engine->core.analogDelayState();
    EXPECT_FLOAT_EQ (tape->getTime(), 0.5f);     // both always take their values
    EXPECT_TRUE (tape->isFrozen());
    // Model 0 selects the digital delay, so the tape delay has its values but does not run.
    EXPECT_FALSE (tape->isEnabled());
    EXPECT_FLOAT_EQ (tape->getMix(), 1.0f);

    // With model 1 the tape delay would be the one to run, but the enabled flag overrules the
    // choice and both stay off.
    d.enabled = false;
    d.model = 1;
    engine->setDelay (d);
    engine->beginBlock();
    EXPECT_FALSE (digital->isEnabled());
    EXPECT_FALSE (tape->isEnabled());
}

TEST_F (EffectCommandTest, PadFilterAndDriveCommandsReachTheSoundingVoicesOfThatPad)
{
    loadFlat (0, 0.2f);
    loadFlat (1, 0.2f);
    engine->triggerPad (0, 1.0f);
    engine->triggerPad (1, 1.0f);
    // Starts both voices. The first trigger takes voice 0 and the second voice 1, which the
    // asserts confirm before the checks rely on it.
    renderEngine (*engine, 64);
    const auto& v0 = engine->core.voice (0);
    const auto& v1 = engine->core.voice (1);
    ASSERT_EQ (v0.pad, 0);
    ASSERT_EQ (v1.pad, 1);

    engine->setPadFilterCutoff (0, 500.0f);
    engine->setPadFilterStyle (0, 1);
    engine->setPadDrive (0, 3.0f);
    engine->beginBlock();
    EXPECT_FLOAT_EQ (v0.filter.cutoffTarget(), 500.0f);
    EXPECT_EQ (v0.filter.style, 1);
    EXPECT_FLOAT_EQ (v0.drive.driveTarget(), 3.0f);
    // Pad 1's voice must keep 1000 Hz and a drive of 1: a command for one pad may not spill over
    // to the voices of another.
    EXPECT_FLOAT_EQ (v1.filter.cutoffTarget(), 1000.0f);
    EXPECT_FLOAT_EQ (v1.drive.driveTarget(), 1.0f);
}

TEST_F (EffectCommandTest, StutterStartsAndStopsFromCommandsAndShortcuts)
{
    // A posted start waits at most 10 s; a direct one has no such limit and
    // starts at once for an offset below 0.
    engine->core.postStutterStart (0.1f, 30.0f, 0.0f, 0.5f);
    engine->beginBlock();
    EXPECT_EQ (engine->core.stutterState().getStartCountdown(), 480000);
    // Removes the waiting start, so that the direct one below is judged by itself.
    engine->core.postStutterStop (0.0f);
    engine->beginBlock();

    loadFlat (0, 0.3f);
    engine->triggerPad (0, 1.0f);
    renderEngine (*engine, 512);
    // The direct call takes its offset in frames, not seconds; -5 becomes 0.
    engine->core.startStutter (0.05f, -5, 0.0f, 0.5f);
    EXPECT_EQ (engine->core.stutterState().getStartCountdown(), 0);
    // No auto-stop: it holds until stopped.
    for (int i = 0; i < 200; ++i)
        renderEngine (*engine, 480);
    // 200 blocks of 480 are two seconds, and the stutter is still running.
    EXPECT_TRUE (engine->core.stutterState().isBusy());
    // Ten blocks, a tenth of a second, then give it time to end.
    engine->core.stopStutter (0);
    for (int i = 0; i < 10; ++i)
        renderEngine (*engine, 480);
    EXPECT_FALSE (engine->core.stutterState().isBusy());

    // An auto-stop after 0.1 s ends it on its own.
    engine->core.postStutterStart (0.05f, 0.0f, 0.1f, 0.5f);
    // 0.4 s of rendering, well past the auto-stop.
    for (int i = 0; i < 40; ++i)
        renderEngine (*engine, 480);
    EXPECT_FALSE (engine->core.stutterState().isBusy());

    zem::dsp::stutter::Settings shape;
    shape.gate = 0.5f;
    shape.reverse = 2;
    engine->postStutterSettings (shape);
    engine->beginBlock();
    EXPECT_FLOAT_EQ (engine->core.stutterState().getSettings().gate, 0.5f);
    EXPECT_EQ (engine->core.stutterState().getSettings().reverse, 2);
}

TEST_F (EffectCommandTest, CopiedStateCarriesTheEffectSettingsToTheAudioSide)
{
    ReverbSettings r;
    r.decaySec = 5.0f;
    engine->setReverb (r);
    DelaySettings d;
    d.model = 1;
    engine->setDelay (d);
    MasterBusSettings bus;
    bus.on = true;
    bus.ceilingDb = -2.0f;
    engine->setMasterBus (bus);
    engine->setMasterFilterOn (true);
    engine->setMasterFilterCutoff (300.0f);
    engine->setSendPreFader (1, true);

    auto copy = std::make_unique<DrumEngine>();
    // The source has not run a block since these settings were made, so its core does not have
    // them yet. The copy has to take them from the stored side, and applies them without a block
    // of its own.
    copy->copyStateFrom (*engine, true);
    EXPECT_EQ (copy->busSettings(), engine->busSettings());
    EXPECT_FLOAT_EQ (copy->core.reverbState()->getDecay(), 5.0f);
    EXPECT_TRUE (copy->core.analogDelayState()->isEnabled());
    EXPECT_FALSE (copy->core.digitalDelayState()->isEnabled());
    EXPECT_TRUE (copy->core.isMasterBusOn());
    EXPECT_FLOAT_EQ (copy->core.masterBusProcessor()->getSettings().ceilingDb, -2.0f);
    EXPECT_TRUE (copy->core.masterChainState().filterOn);
    EXPECT_FLOAT_EQ (copy->core.masterChainState().cutoff, 300.0f);
    // Pad 9 has no setting of its own here: the flag of a send has to reach every pad.
    EXPECT_TRUE (copy->core.padState (9).sendPreFader[1]);
}
