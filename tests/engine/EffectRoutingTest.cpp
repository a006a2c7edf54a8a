// The effect stages as they sit in the engine's block: sends with their
// ramps and pre-fader taps, the delay and reverb returns, the pad and master
// filter and drive crossfades, the panic fade and the last stage's guard.

#include "engine/DrumEngine.h"

#include "dsp/DigitalDelay.h"
#include "dsp/AnalogDelay.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/PlateReverb.h"
#include "dsp/StateVariableFilter.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::renderEngine;

namespace
{
    constexpr float rate = 48000.0f;

    class EffectRoutingTest : public ::testing::Test
    {
    protected:
        std::unique_ptr<DrumEngine> engine = std::make_unique<DrumEngine>();

        void SetUp() override { engine->prepare (rate); }

        /** A flat sample (no attack, no tail) of the given frames. */
        void loadFlat (int pad, float value, int frames = 48000)
        {
            ASSERT_TRUE (engine->setPadSample (pad, constantSamples (frames, value), rate));
            engine->setPadRegion (pad, 0.0f, 0.0f, 0.0f, 0.0f);
        }

        /** Only the digital delay on send A: 20 ms (960 samples), no feedback. */
        void digitalDelayOnly()
        {
            ReverbSettings off;
            off.enabled = false;
            engine->setReverb (off);
            DelaySettings d;
            d.digitalTimeSec = 0.02f;
            d.digitalFeedback = 0.0f;
            engine->setDelay (d);
        }

        std::vector<float> render (int n) { return renderEngine (*engine, n); }
    };

    /** The engine's digital delay as it is set up for send A, for reference runs. */
    std::unique_ptr<zem::dsp::DigitalDelay> referenceDelay()
    {
        auto d = std::make_unique<zem::dsp::DigitalDelay>();
        d->prepare (rate);
        d->setMix (1.0f);
        d->setTime (0.02f);
        d->setFeedback (0.0f);
        d->setTone (5000.0f);
        d->setPingPong (false);
        d->setEnabled (true);
        return d;
    }
}

TEST_F (EffectRoutingTest, StartUpStateIsTransparent)
{
    // Reverb and digital delay on, all sends 0, master stages off.
    loadFlat (0, 0.25f);
    loadFlat (1, 0.125f);
    engine->triggerPad (0, 1.0f);
    engine->triggerPad (1, 0.5f);
    for (int block = 0; block < 4; ++block)
    {
        const auto out = render (700);
        ASSERT_TRUE (engine->core.sendEffectsLive());
        for (float v : out)
            ASSERT_EQ (v, 0.25f + 0.0625f);
    }
    EXPECT_TRUE (engine->core.hasEffects());
    EXPECT_TRUE (engine->core.reverbState()->isEnabled());
    EXPECT_TRUE (engine->core.digitalDelayState()->isEnabled());
    EXPECT_FALSE (engine->core.analogDelayState()->isEnabled());
    EXPECT_FALSE (engine->core.isMasterBusOn());
    EXPECT_FLOAT_EQ (engine->core.masterChainState().resonance, 5.0f);
    EXPECT_FLOAT_EQ (engine->core.masterChainState().driveAmount, 1.0f);
}

TEST_F (EffectRoutingTest, SendLevelRampsAcrossOneChunk)
{
    // The send A input is the voice times a level rising linearly over the
    // first chunk: the block (256) or 512 samples of a longer one. The
    // delay's echo must equal a reference delay fed exactly that.
    for (const int block : { 256, 1024 })
    {
        SCOPED_TRACE (block);
        engine = std::make_unique<DrumEngine>();
        engine->prepare (rate);
        digitalDelayOnly();
        loadFlat (0, 0.5f);
        render (2048);      // past the delay's 30 ms fade-in
        engine->setPadSend (0, 0, 1.0f);
        engine->triggerPad (0, 1.0f);

        const int chunk = std::min (block, 512);
        const int total = 4096;
        std::vector<float> input (total, 0.5f);
        for (int k = 0; k < chunk; ++k)
            input[static_cast<std::size_t> (k)] = 0.5f * static_cast<float> (k) / static_cast<float> (chunk);
        auto reference = referenceDelay();
        std::vector<float> silence (2048, 0.0f);
        reference->process (silence.data(), nullptr, 2048);
        for (int done = 0; done < total; done += chunk)
            reference->process (input.data() + done, nullptr, chunk);

        for (int done = 0; done < total; done += block)
        {
            const auto out = render (block);
            for (int k = 0; k < block; ++k)
                ASSERT_NEAR (out[static_cast<std::size_t> (k)] - 0.5f, input[static_cast<std::size_t> (done + k)], 2e-6f)
                    << "sample " << done + k;
        }
    }
}

TEST_F (EffectRoutingTest, PreFaderSendIgnoresThePadGain)
{
    // A 200-sample hit and its echo 960 samples later, for several pad gains.
    // Pre-fader: the echo is that of gain 1 at every gain, 0 included.
    // Post-fader: the echo follows the gain.
    struct Run { float dry, echo; };
    const auto run = [this] (float gain, bool preFader) -> Run
    {
        engine = std::make_unique<DrumEngine>();
        engine->prepare (rate);
        digitalDelayOnly();
        loadFlat (0, 0.5f, 200);
        engine->setPadGain (0, gain);
        engine->setPadSend (0, 0, 1.0f);
        engine->setSendPreFader (0, preFader);
        render (2048);                  // the delay's 30 ms fade-in is done before the hit
        engine->triggerPad (0, 0.8f);
        const auto out = render (2048);
        float echo = 0.0f;
        for (int k = 960; k < 1300; ++k)
            echo = std::max (echo, std::abs (out[static_cast<std::size_t> (k)]));
        return { out[100], echo };
    };

    const auto unity = run (1.0f, true);
    ASSERT_GT (unity.echo, 0.1f);
    for (const float gain : { 0.25f, 0.00005f, 0.0f })
    {
        SCOPED_TRACE (gain);
        const auto pre = run (gain, true);
        EXPECT_NEAR (pre.dry, 0.4f * gain, 1e-6f);
        EXPECT_NEAR (pre.echo, unity.echo, 1e-5f);
        const auto post = run (gain, false);
        EXPECT_NEAR (post.dry, 0.4f * gain, 1e-6f);
        EXPECT_NEAR (post.echo, unity.echo * gain, 1e-5f);
    }
}

TEST_F (EffectRoutingTest, DelayModeChangeFadesOneOutWhileTheOtherFadesIn)
{
    loadFlat (0, 0.3f);
    engine->setPadSend (0, 0, 1.0f);
    engine->triggerPad (0, 1.0f);
    render (4800);

    DelaySettings analog;
    analog.model = 1;
    analog.digitalTimeSec = 0.5f;
    engine->setDelay (analog);
    render (256);
    const auto* digital = engine->core.digitalDelayState();
    const auto* tape = engine->core.analogDelayState();
    EXPECT_FALSE (digital->isEnabled());
    EXPECT_TRUE (tape->isEnabled());
    EXPECT_FLOAT_EQ (digital->getTime(), 0.5f);     // the idle delay still takes its values
    EXPECT_GT (digital->getEnableGain(), 0.0f);
    EXPECT_LT (digital->getEnableGain(), 1.0f);
    EXPECT_GT (tape->getEnableGain(), 0.0f);

    render (1440);  // 30 ms
    EXPECT_FLOAT_EQ (digital->getEnableGain(), 0.0f);
    EXPECT_FLOAT_EQ (tape->getEnableGain(), 1.0f);
}

TEST_F (EffectRoutingTest, ReverbSwitchedOffRingsOutThenTheSendPathStops)
{
    DelaySettings noDelay;
    noDelay.enabled = false;
    engine->setDelay (noDelay);
    loadFlat (0, 0.5f, 2400);
    engine->setPadSend (0, 1, 1.0f);
    engine->triggerPad (0, 1.0f);
    render (4800);

    ReverbSettings off;
    off.enabled = false;
    engine->setReverb (off);
    const auto tail = render (512);
    EXPECT_TRUE (engine->core.sendEffectsLive());
    EXPECT_GT (std::abs (tail[100]), 0.0f);
    render (2048);  // past the 30 ms fade
    EXPECT_FALSE (engine->core.sendEffectsLive());
    for (float v : render (512))
        ASSERT_EQ (v, 0.0f);
}

TEST_F (EffectRoutingTest, MasterFilterCrossfadesInOver240SamplesAndOutAtOnce)
{
    loadFlat (0, 0.5f);
    engine->setMasterFilterType (2);    // high-pass: the constant input dies away
    engine->setMasterFilterCutoff (2000.0f);
    engine->setMasterFilterResonance (0.7f);
    engine->triggerPad (0, 1.0f);
    render (256);

    engine->setMasterFilterOn (true);
    const auto out = render (512);

    // The filter as the engine set it up, on the same input.
    zem::dsp::StateVariableFilter reference;
    reference.prepare (rate);
    reference.type = 2;
    reference.style = 3;
    reference.reset();
    reference.setCutoff (std::exp2 (std::log2 (2000.0f)));
    reference.setResonance (0.7f);
    for (int k = 0; k < 512; ++k)
    {
        const float x = 0.5f;
        const float w = std::min (1.0f, static_cast<float> (k + 1) / 240.0f);
        const float y = reference.processSample (x);
        ASSERT_NEAR (out[static_cast<std::size_t> (k)], x + (y - x) * w, 1e-5f) << k;
    }
    EXPECT_FLOAT_EQ (engine->core.masterWetLevel(), 1.0f);

    engine->setMasterFilterOn (false);
    const auto dry = render (256);
    EXPECT_EQ (dry[0], 0.5f);
    EXPECT_EQ (dry[255], 0.5f);
    EXPECT_FLOAT_EQ (engine->core.masterWetLevel(), 0.0f);  // fell back over 240 samples
}

TEST_F (EffectRoutingTest, MasterCutoffLandsAtOnceWhileSilentAndGlidesWhileHeard)
{
    using S = EngineCore::MasterSmoother;
    engine->setMasterFilterCutoff (4000.0f);
    render (64);
    const auto& cutoff = engine->core.masterSmoother (S::cutoffLog2Smoother);
    EXPECT_FLOAT_EQ (cutoff.output, std::log2 (4000.0f));
    EXPECT_NEAR (engine->core.masterFilterState().cutoffTarget(), 4000.0f, 0.01f);

    loadFlat (0, 0.1f);
    engine->triggerPad (0, 1.0f);
    engine->setMasterFilterOn (true);
    render (480);
    engine->setMasterFilterCutoff (1000.0f);
    render (64);
    EXPECT_LT (cutoff.output, std::log2 (4000.0f));
    EXPECT_GT (cutoff.output, std::log2 (1000.0f));
    render (9600);
    EXPECT_FLOAT_EQ (cutoff.output, std::log2 (1000.0f));
}

TEST_F (EffectRoutingTest, PadEffectsStartWetAndFadeInWhenSwitchedOnWhileSounding)
{
    loadFlat (0, 0.5f);
    engine->setPadFilterType (0, 2);
    engine->setPadFilterCutoff (0, 3000.0f);
    engine->setPadFilterOn (0, true);
    engine->triggerPad (0, 1.0f);
    const auto wet = render (1024);
    // A voice started with its filter on is filtered from its first sample.
    zem::dsp::StateVariableFilter reference;
    reference.prepare (rate);
    reference.type = 2;
    reference.style = 3;
    reference.reset();
    reference.setCutoff (3000.0f);
    reference.setResonance (0.7f);
    for (int k = 0; k < 1024; ++k)
        ASSERT_NEAR (wet[static_cast<std::size_t> (k)], reference.processSample (0.5f), 1e-6f) << k;

    engine->setPadFilterOn (0, false);
    const auto dry = render (256);
    EXPECT_EQ (dry[0], 0.5f);   // dry at once
    EXPECT_EQ (engine->core.voice (0).padEffectWet, 0.0f);

    engine->setPadDriveOn (0, true);
    render (120);
    EXPECT_NEAR (engine->core.voice (0).padEffectWet, 0.5f, 1e-4f);
    render (121);   // 240 steps of 1/240 land on 1 at the latest one sample later
    EXPECT_EQ (engine->core.voice (0).padEffectWet, 1.0f);
}

TEST_F (EffectRoutingTest, PanicFadesToExactSilenceAndClearsTheTails)
{
    loadFlat (0, 0.5f);
    engine->setPadSend (0, 1, 1.0f);    // a reverb tail to clear
    engine->setPadSend (0, 0, 1.0f);    // and echoes
    engine->triggerPad (0, 1.0f);
    render (9600);

    engine->core.postPanic();
    const auto out = render (1024);
    // 480 samples at 48 kHz from the level just before, then 0.
    for (int k = 480; k < 1024; ++k)
        ASSERT_EQ (out[static_cast<std::size_t> (k)], 0.0f) << k;
    EXPECT_LT (std::abs (out[470]), std::abs (out[10]));
    for (float v : render (4096))
        ASSERT_EQ (v, 0.0f);

    engine->triggerPad (0, 1.0f);
    EXPECT_EQ (render (64)[10], 0.5f);
}

TEST_F (EffectRoutingTest, NonFiniteSamplesNeverReachTheOutputAndTheChainRecovers)
{
    // Every stage on; a damaged sample with NaN and infinite frames.
    auto samples = constantSamples (48000, 0.2f);
    samples[3000] = NAN;
    samples[3001] = INFINITY;
    samples[9000] = -INFINITY;
    ASSERT_TRUE (engine->setPadSample (0, std::move (samples), rate));
    engine->setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    engine->setPadFilterOn (0, true);
    engine->setPadDriveOn (0, true);
    engine->setPadSend (0, 0, 1.0f);
    engine->setPadSend (0, 1, 1.0f);
    engine->setMasterFilterOn (true);
    engine->setMasterDriveOn (true);
    MasterBusSettings bus;
    bus.on = true;
    bus.multiband = true;
    bus.glueOn = true;
    bus.saturationOn = true;
    engine->setMasterBus (bus);
    engine->triggerPad (0, 1.0f);
    engine->core.postStutterStart (0.05f, 0.01f, 0.0f, 0.5f);

    float lastBlockPeak = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        const auto out = render (256);
        lastBlockPeak = 0.0f;
        for (float v : out)
        {
            ASSERT_TRUE (std::isfinite (v)) << "block " << block;
            lastBlockPeak = std::max (lastBlockPeak, std::abs (v));
        }
    }
    EXPECT_GT (lastBlockPeak, 0.01f);   // sounding again after the bad frames
    const auto meters = engine->core.masterBusProcessor()->meterSnapshot();
    EXPECT_TRUE (std::isfinite (meters.outputLevel));
    EXPECT_TRUE (std::isfinite (meters.momentaryLoudness));
}

TEST_F (EffectRoutingTest, StutterRepeatsTheSendsWithTheMainMix)
{
    // Only the echo is heard: a rising ramp at pad gain 0 on a pre-fader send.
    // With the send bus stuttered, the echo repeats with the slice (2400
    // samples); unstuttered it would keep rising by 0.025 per slice.
    digitalDelayOnly();
    std::vector<float> ramp (48000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f * static_cast<float> (i) / 48000.0f;
    ASSERT_TRUE (engine->setPadSample (0, std::move (ramp), rate));
    engine->setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    engine->setPadGain (0, 0.0f);
    engine->setPadSend (0, 0, 1.0f);
    engine->setSendPreFader (0, true);
    render (2048);

    engine->triggerPad (0, 1.0f);
    engine->beginBlock();
    engine->core.startStutter (0.05f, 0, 0.0f, 0.5f);
    std::vector<float> out;
    for (int block = 0; block < 40; ++block)
    {
        const auto part = render (512);
        out.insert (out.end(), part.begin(), part.end());
    }
    ASSERT_TRUE (engine->core.stutterState().isBusy());
    for (const int slice : { 3, 4, 5 })
    {
        const auto k = static_cast<std::size_t> (2400 * slice + 1200 + 960);
        EXPECT_GT (out[k], 0.005f);
        EXPECT_NEAR (out[k + 2400], out[k], 1e-4f) << "slice " << slice;
    }
}

TEST_F (EffectRoutingTest, SwitchingASendEffectOnAddsNoDrySignalWhileItFadesIn)
{
    // A quiet pad on full pre-fader sends. Each effect's first wet sample comes
    // later than its 30 ms fade-in (echo at 20 or 40 ms, reverb pre-delay of
    // 100 ms), so until then the output must stay the pad's own main level.
    enum class Effect { digital, analog, reverb };
    for (const auto effect : { Effect::digital, Effect::analog, Effect::reverb })
    {
        SCOPED_TRACE (static_cast<int> (effect));
        engine = std::make_unique<DrumEngine>();
        engine->prepare (rate);
        ReverbSettings reverbOff;
        reverbOff.enabled = false;
        reverbOff.preDelayMs = 100.0f;
        engine->setReverb (reverbOff);
        DelaySettings delayOff;
        delayOff.enabled = false;
        delayOff.digitalTimeSec = 0.02f;
        delayOff.analogTimeSec = 0.04f;
        engine->setDelay (delayOff);
        loadFlat (0, 0.1f);
        engine->setPadGain (0, 0.25f);
        engine->setPadSend (0, 0, 1.0f);
        engine->setPadSend (0, 1, 1.0f);
        engine->setSendPreFader (0, true);
        engine->setSendPreFader (1, true);
        engine->triggerPad (0, 1.0f);
        render (2048);

        if (effect == Effect::reverb)
        {
            auto on = reverbOff;
            on.enabled = true;
            engine->setReverb (on);
        }
        else
        {
            auto on = delayOff;
            on.enabled = true;
            on.model = effect == Effect::digital ? 0 : 1;
            engine->setDelay (on);
        }
        const auto out = render (900);
        ASSERT_TRUE (engine->core.sendEffectsLive());
        for (std::size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR (out[k], 0.025f, 1e-6f) << k;
    }
}
