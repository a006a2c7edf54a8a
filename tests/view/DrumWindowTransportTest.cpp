#include "WindowTestSupport.h"

#include "view/DrumWindow.h"
#include "tests/support/StandInDevice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace zem::tovens
{
/** Reaches the view's timer and sequencer state. */
struct DrumWindowTransportProbe
{
    static void tick (DrumWindow& w) { w.tick(); }
    static void togglePlay (DrumWindow& w) { w.togglePlay(); }
    static void stopAndCutTails (DrumWindow& w) { w.stopAndCutTails(); }
    static StandaloneSequencer& sequencer (DrumWindow& w) { return *w.getStandaloneSequencer(); }
    static double currentBeat (DrumWindow& w) { return w.transportBeat(); }
    static int displayStep (DrumWindow& w) { return w.displayStep(); }
    static int displayCount (DrumWindow& w) { return sequencer (w).pendingDisplaySteps(); }
    static double frameSeconds (const DrumWindow& w) { return w.lastFrameSeconds(); }
    static juce::String playText (DrumWindow& w) { return w.parts().header.playButton.getButtonText(); }
    static bool playToggle (DrumWindow& w) { return w.parts().header.playButton.getToggleState(); }
    static juce::String statusText (DrumWindow& w) { return w.parts().settings.workspaceSection.workspacePathLabel.getText(); }
    static DrumPadWidget& pads (DrumWindow& w) { return w.parts().pads.padGrid; }
    static TovensRing& ringView (DrumWindow& w) { return w.parts().rings.ringView; }
    static const StutterScheduler& scheduler (DrumWindow& w) { return sequencer (w).stutter(); }
    static zem::ui::StutterCard& stutterCard (DrumWindow& w) { return w.parts().stutter.stutterCard; }
    static void setClockSource (DrumWindow& w, int index) { sequencer (w).setClockSource (index); }
    static void selectSlot (DrumWindow& w, int slot) { w.parts().stutter.selectSlot (slot); }
    static void releaseSlot (DrumWindow& w, int slot) { w.parts().stutter.releaseSlot (slot); }
    static void refreshStutterDisplay (DrumWindow& w) { w.parts().stutter.refreshDisplay(); }
    static void setDeviceError (DrumWindow& w, const juce::String& e) { w.sharedState().deviceError = e; }
    static void updateStatusLine (DrumWindow& w) { w.updateStatusLine(); }
    static void showStutterPage (DrumWindow& w) { w.showPage (DrumWindow::Page::stutter); }
    /** The delay follows the tempo, the model's tempo as the card last took it. */
    static void syncDelay (DrumWindow& w, double tempo)
    {
        w.state().delaySync = true;
        w.getHost().getRingModel()->bpm = tempo;
        w.actions().announce (ViewChange::delay);
    }
    static double delayTempo (DrumWindow& w) { return w.parts().fxBus.digitalDelayCard.getTempo(); }
    static double cardDelaySeconds (DrumWindow& w) { return w.parts().fxBus.digitalDelayCard.getDelaySeconds(); }
    static const std::shared_ptr<zem::ui::SampleWave>& padWave (DrumWindow& w, int pad) { return w.sharedState().padWaves[(size_t) pad]; }
    /** Millisecond counter = the real one + skew; the steady clock in steps of 1/60 s. */
    static void setClocks (DrumWindow& w, const double& skewMs, std::int64_t& nanos)
    {
        sequencer (w).setClocks ({ [&skewMs] { return juce::Time::getMillisecondCounterHiRes() + skewMs; } });
        w.setSteadyClock ([&nanos] { return nanos; });
    }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;
using Probe = zem::tovens::DrumWindowTransportProbe;
using Samples = std::vector<std::int64_t>;

namespace
{
using zem::test::StandInDevice;

constexpr int centreRateTimesOne = 7;   // one pulse per step
constexpr int centreRateTimesTwo = 8;   // two pulses per step
constexpr std::int64_t tickNanos = 16'666'667;

/** A mono 16-bit WAV of `frames` frames at 0.25. */
juce::File writeWav (const juce::File& file, int frames = 480)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.25f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    if (writer == nullptr)
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
    else
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
} // namespace

/** A stand-alone view whose player is driven by hand at 48 kHz with 256-sample
    blocks. Pad 0 holds a one-frame click and only the centre lane plays it,
    so every hit the engine receives is one non-zero output sample. */
class DrumWindowTransportTest : public WindowTest
{
protected:
    struct Rig
    {
        explicit Rig (DrumWindowTransportTest& test)
        {
            window = test.makeWindow (host);
            Probe::setClocks (*window, skewMs, nanos);

            // After construction, which gives a fresh model its starting rings.
            auto& model = host.ringModel;
            for (auto& ring : model.rings)
                ring.pads = ring.padInverts = 0;
            model.centre.pad = 0;
            model.centre.rate = centreRateTimesOne;
            model.accentOn = false;

            auto& engine = host.engine;
            engine.setMasterBus (MasterBusSettings {});
            engine.setMasterFilterOn (false);
            engine.setMasterDriveOn (false);
            engine.setPadSample (0, std::vector<float> { 0.5f }, 48000.0f);
            engine.setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
            engine.setMasterGain (1.0f);
        }

        FakeHost host { true };
        StandInDevice device { 48000.0, 256 };
        double skewMs = 0.0;
        std::int64_t nanos = 1'000'000'000;
        std::unique_ptr<DrumWindow> window;
    };

    void SetUp() override
    {
        WindowTest::SetUp();
        fresh();
    }

    void TearDown() override
    {
        rig.reset();
        WindowTest::TearDown();
    }

    /** A new host and view (for each case of a table). */
    void fresh()
    {
        rig.reset();
        rig = std::make_unique<Rig> (*this);
    }

    FakeHost& host() { return rig->host; }
    DrumWindow& view() { return *rig->window; }
    void startDevice() { host().player.audioDeviceAboutToStart (&rig->device); }

    /** Renders n samples; returns the sample clock values where a click sounded. */
    Samples render (int n)
    {
        Samples clicks;
        while (n > 0)
        {
            const int block = std::min (n, 256);
            std::vector<float> left ((size_t) block), right ((size_t) block);
            float* out[] = { left.data(), right.data() };
            const auto start = host().player.getSampleClock();
            host().player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, block, {});
            for (int i = 0; i < block; ++i)
                if (std::abs (left[(size_t) i]) > 1.0e-6f)
                    clicks.push_back (start + i);
            n -= block;
        }
        return clicks;
    }

    void tick()
    {
        rig->nanos += tickNanos;
        Probe::tick (view());
    }

    /** Ticks at 60 Hz with 800 samples (1/60 s) rendered after each tick. */
    Samples run (int ticks)
    {
        Samples clicks;
        for (int i = 0; i < ticks; ++i)
        {
            tick();
            for (auto c : render (800))
                clicks.push_back (c);
        }
        return clicks;
    }

    /** Device started, one block rendered (clock at 256), Play pressed. */
    void startPlaying()
    {
        startDevice();
        render (256);
        Probe::togglePlay (view());
    }

    std::unique_ptr<Rig> rig;
};

TEST_F (DrumWindowTransportTest, HitsReachTheEngineOnTheirSamplesUnderSwing)
{
    // 120 BPM: a step is 0.125 s = 6000 samples. Play starts when the clock
    // stands at 256 samples, so step i lies at 256 + 6000 i, odd steps moved
    // by the swing offset (2 swing - 1) x 0.25 beat.
    struct Case
    {
        const char* name;
        double swing;
        int centreRate;
        Samples expected;
    };
    const Case cases[] = {
        { "straight", 0.5, centreRateTimesOne, { 256, 6256, 12256, 18256, 24256 } },
        { "swing 0.75 moves odd steps by an eighth of a beat", 0.75, centreRateTimesOne, { 256, 9256, 12256, 21256, 24256 } },
        // Two pulses per step: the second lies half the swung step length in
        // (even steps 0.375 beat long, odd ones 0.125).
        { "centre sub-hits share the swung step", 0.75, centreRateTimesTwo, { 256, 4756, 9256, 10756, 12256, 16756, 21256, 22756, 24256 } },
    };
    for (const auto& c : cases)
    {
        fresh();
        host().ringModel.swing = c.swing;
        host().ringModel.centre.rate = c.centreRate;
        startDevice();
        render (256);
        Probe::togglePlay (view());
        EXPECT_TRUE (view().isPlaying());
        auto clicks = run (32); // 25600 samples
        clicks.erase (std::remove_if (clicks.begin(), clicks.end(), [] (auto s) { return s > 24256; }), clicks.end());
        EXPECT_EQ (clicks, c.expected) << c.name;
    }
}

TEST_F (DrumWindowTransportTest, ReachedStepsFlashWhenThePlayheadGetsThere)
{
    startDevice();
    render (256);
    Probe::togglePlay (view());
    tick();
    // Step 0 is due now; step 1 is not yet scheduled (55 ms look-ahead < one step).
    EXPECT_EQ (Probe::displayStep (view()), 0);
    EXPECT_GT (Probe::pads (view()).pads[0].flash, 0.0f);
    EXPECT_GT (Probe::ringView (view()).getCentreFlash(), 0.0f);

    // Step 1 (beat 0.25) is queued ahead of the playhead and shown only once reached.
    run (6);
    EXPECT_EQ (Probe::displayCount (view()), 1);
    EXPECT_EQ (Probe::displayStep (view()), 0);
    run (3);
    EXPECT_EQ (Probe::displayStep (view()), 1);
}

TEST_F (DrumWindowTransportTest, AMutedRingsCellsFlashWhileItsPadsStaySilent)
{
    auto& ring = host().ringModel.rings[0];    // hits on step 0 (its first onset)
    ring.pads = 1u << 1;
    ring.mute = true;
    startPlaying();
    tick();
    EXPECT_EQ (Probe::displayStep (view()), 0);
    EXPECT_GT (Probe::ringView (view()).getCellFlash (0, 0), 0.0f);
    EXPECT_EQ (Probe::pads (view()).pads[1].flash, 0.0f);
    EXPECT_GT (Probe::pads (view()).pads[0].flash, 0.0f);   // the centre lane still plays
}

TEST_F (DrumWindowTransportTest, PlayStopAndResumeFromTheStoppedBeat)
{
    startDevice();
    render (256);
    EXPECT_EQ (Probe::playText (view()), "Play");
    Probe::togglePlay (view());
    EXPECT_EQ (Probe::playText (view()), "Stop");
    EXPECT_TRUE (Probe::playToggle (view()));

    run (20); // steps 0..2 played, step 3 (18256) already queued
    const auto generation = host().player.getGeneration();
    Probe::togglePlay (view());
    EXPECT_FALSE (view().isPlaying());
    EXPECT_EQ (Probe::playText (view()), "Play");
    EXPECT_FALSE (Probe::playToggle (view()));
    EXPECT_EQ (host().player.getGeneration(), generation + 1);
    EXPECT_EQ (Probe::displayCount (view()), 0);
    const double stoppedAt = Probe::currentBeat (view());

    // Nothing queued before the stop sounds, and the stopped view stands still.
    EXPECT_TRUE (run (30).empty());
    EXPECT_DOUBLE_EQ (Probe::currentBeat (view()), stoppedAt);

    // Resuming: the first step is the first one at or after the stopped beat,
    // and it lands when the playhead gets there from the resume time.
    const auto resumeClock = host().player.getSampleClock();
    Probe::togglePlay (view());
    const auto clicks = run (40);
    ASSERT_FALSE (clicks.empty());
    const double firstBeat = std::ceil (stoppedAt * 4.0) / 4.0;
    const auto expected = resumeClock + (std::int64_t) std::llround ((firstBeat - stoppedAt) * 0.5 * 48000.0);
    EXPECT_EQ (clicks.front(), expected);
}

TEST_F (DrumWindowTransportTest, StepsMoreThanATenthOfASecondLateAreShownButNotPlayed)
{
    startPlaying();
    EXPECT_EQ (run (1), (Samples { 256 }));
    // The message thread stalls for a second while the audio runs on: steps
    // 1..7 are 0.875..0.125 s late by the next tick, step 8 is due right now.
    render (48000 - 800);
    tick();
    EXPECT_EQ (render (256), (Samples { 48256 }));
    EXPECT_EQ (Probe::displayStep (view()), 8);
}

TEST_F (DrumWindowTransportTest, TempoChangeKeepsThePlayheadContinuous)
{
    startDevice();
    render (256);
    Probe::togglePlay (view());
    run (10);
    const double before = Probe::currentBeat (view());
    host().ringModel.bpm = 60.0;
    tick();
    // 800 samples passed since the last tick at the old tempo; nothing jumps.
    EXPECT_NEAR (Probe::currentBeat (view()), before + 800.0 / 48000.0 * 2.0, 1e-9);
    render (800);
    tick();
    EXPECT_NEAR (Probe::currentBeat (view()), before + 800.0 / 48000.0 * 2.0 + 800.0 / 48000.0, 1e-9);
}

TEST_F (DrumWindowTransportTest, OnlyAPlayerWithARecentBlockGetsEvents)
{
    // Without a live player the hits go to the engine as delayed commands.
    struct Case
    {
        const char* name;
        bool started;
        bool rendered;
        double skewMs;
        bool expectPlayer;
    };
    const Case cases[] = {
        { "live", true, true, 0.0, true },
        { "never rendered a block", true, false, 0.0, false },
        { "last block 300 ms ago", true, true, 300.0, false },
        { "last block 200 ms ago", true, true, 200.0, true },
        { "device stopped", false, true, 0.0, false },
    };
    for (const auto& c : cases)
    {
        fresh();
        startDevice();
        if (c.rendered)
            render (256);
        if (! c.started)
            host().player.audioDeviceStopped();
        rig->skewMs = c.skewMs;
        Probe::togglePlay (view());
        const auto posted = host().engine.core.getPostedCount();
        tick(); // schedules step 0
        const bool wentToEngine = host().engine.core.getPostedCount() != posted;
        EXPECT_EQ (wentToEngine, ! c.expectPlayer) << c.name;
        if (c.expectPlayer)
            EXPECT_EQ (render (256), (Samples { 256 })) << c.name;
    }
}

TEST_F (DrumWindowTransportTest, FirstTickMeasuresNoTimeAndTheClockFollowsTheModel)
{
    FakeHost fresh (true);
    auto w = makeWindow (fresh);
    double skew = 0.0;
    std::int64_t ns = 5'000'000'000;
    Probe::setClocks (*w, skew, ns);
    fresh.ringModel.bpm = 90.0;
    Probe::togglePlay (*w);
    Probe::tick (*w);
    EXPECT_EQ (Probe::frameSeconds (*w), 0.0);
    EXPECT_EQ (fresh.transportClock.getPosition(), 0.0);
    EXPECT_EQ (fresh.transportClock.getTempo(), 90.0);
    ns += 500'000'000;
    Probe::tick (*w);
    EXPECT_DOUBLE_EQ (Probe::frameSeconds (*w), 0.5);
    EXPECT_DOUBLE_EQ (fresh.transportClock.getPosition(), 0.75);
}

TEST_F (DrumWindowTransportTest, StopWhileAStutterStartIsQueuedNeverPlaysIt)
{
    startDevice();
    render (256);
    host().ringModel.stutterStart = 0;     // sixteenth grid
    Probe::selectSlot (view(), 2);
    Probe::togglePlay (view());
    tick();                              // step 0 starts the held stutter at sample 256
    ASSERT_TRUE (Probe::scheduler (view()).active);
    Probe::stopAndCutTails (view());
    EXPECT_FALSE (view().isPlaying());
    EXPECT_FALSE (Probe::scheduler (view()).active);
    render (512);
    EXPECT_FALSE (host().engine.core.stutterState().isBusy());
}


TEST_F (DrumWindowTransportTest, ShiftPlayWhilePlayingCutsTailsAndWhileStoppedStarts)
{
    startPlaying();
    run (3);
    const auto generation = host().player.getGeneration();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    Probe::togglePlay (view());
    EXPECT_FALSE (view().isPlaying());
    EXPECT_EQ (host().player.getGeneration(), generation + 1);
    EXPECT_EQ (Probe::playText (view()), "Play");
    Probe::togglePlay (view());
    EXPECT_TRUE (view().isPlaying());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

namespace
{
/** A MIDI clock master as the view's input hears it, at 120 BPM on the clock's own time line. */
struct ClockMaster
{
    TransportClock& clock;
    double t = TransportClock::nowSeconds();

    void pulses (int n)
    {
        for (int i = 0; i < n; ++i)
            clock.onClockTick (t += 60.0 / 120.0 / 24.0);
    }
    void start() { clock.onStart (t); }
    void stop() { clock.onStop (t); }
    void resume() { clock.onContinue (t); }
    void songPosition (int sixteenths) { clock.onSongPosition (sixteenths); }
};
} // namespace

TEST_F (DrumWindowTransportTest, MidiClockPlaysPassedStepsAtOnceAndStopsWhenTheClockIsLost)
{
    auto& clock = host().transportClock;
    Probe::setClockSource (view(), TransportClock::midiIn);
    clock.setMode (TransportClock::midiIn);
    startDevice();
    render (256);
    ClockMaster master { clock };

    // Play and Space do nothing: the clock decides.
    Probe::togglePlay (view());
    EXPECT_FALSE (view().isPlaying());

    master.start();
    tick();
    EXPECT_TRUE (view().isPlaying());
    EXPECT_EQ (Probe::playText (view()), "Stop");
    EXPECT_EQ (render (256).size(), 1u); // the step at the start
    EXPECT_EQ (Probe::displayStep (view()), 0);

    // Steps 1..4 passed between two ticks: all at once (the same pad at one sample).
    master.pulses (24);
    tick();
    EXPECT_DOUBLE_EQ (Probe::currentBeat (view()), 1.0);
    EXPECT_EQ (render (256).size(), 1u);
    EXPECT_EQ (Probe::displayStep (view()), 4);
    // No pulse, no step.
    tick();
    EXPECT_TRUE (render (256).empty());
    EXPECT_DOUBLE_EQ (host().ringModel.bpm, (double) (float) clock.getTempo());

    // A lost clock stops the transport.
    const auto generation = host().player.getGeneration();
    clock.clockPresent = false;
    tick();
    EXPECT_FALSE (view().isPlaying());
    EXPECT_EQ (Probe::playText (view()), "Play");
    EXPECT_EQ (host().player.getGeneration(), generation + 1);
}

TEST_F (DrumWindowTransportTest, ALoopingMidiClockMasterIsHeardOnEveryPass)
{
    auto& clock = host().transportClock;
    Probe::setClockSource (view(), TransportClock::midiIn);
    clock.setMode (TransportClock::midiIn);
    startDevice();
    render (256);
    ClockMaster master { clock };

    // One step per tick: the steps this view played, in order.
    auto playBar = [&] {
        std::vector<int> played;
        for (int step = 0; step < 16; ++step)
        {
            if (step > 0)
                master.pulses (6);
            tick();
            const auto clicks = render (256).size();
            EXPECT_LE (clicks, 1u);
            if (clicks == 1)
                played.push_back (Probe::displayStep (view()));
        }
        master.pulses (5); // the bar's last pulses, short of the next downbeat
        tick();
        EXPECT_TRUE (render (256).empty());
        return played;
    };
    std::vector<int> wholeBar (16);
    std::iota (wholeBar.begin(), wholeBar.end(), 0);

    master.start();
    EXPECT_EQ (playBar(), wholeBar) << "first pass";

    // Each way a master loops back to the bar's start, the bar plays again, whole.
    struct Loop { const char* how; std::function<void()> jump; };
    const Loop loops[] {
        { "Stop, Song Position 0, Continue, a tick apart", [&] {
              master.stop(); tick();
              master.songPosition (0); tick();
              master.resume(); } },
        { "Song Position 0 while running", [&] { master.songPosition (0); } },
        { "Start while running", [&] { master.start(); } },
        { "Stop, Song Position 0 and Continue within one tick", [&] {
              master.stop(); master.songPosition (0); master.resume(); } },
    };
    for (const auto& loop : loops)
    {
        loop.jump();
        EXPECT_EQ (playBar(), wholeBar) << loop.how;
        EXPECT_TRUE (view().isPlaying()) << loop.how;
    }
}

TEST_F (DrumWindowTransportTest, NoStepPlaysTwiceAtOnePositionWithinAPass)
{
    auto& clock = host().transportClock;
    Probe::setClockSource (view(), TransportClock::midiIn);
    clock.setMode (TransportClock::midiIn);
    startDevice();
    render (256);
    ClockMaster master { clock };

    /** Ticks once; the step played, or -1 for none. */
    auto tickStep = [&] {
        tick();
        const auto clicks = render (256).size();
        EXPECT_LE (clicks, 1u);
        return clicks == 1 ? Probe::displayStep (view()) : -1;
    };

    master.start();
    EXPECT_EQ (tickStep(), 0);
    for (int step = 1; step <= 8; ++step)
    {
        master.pulses (6);
        EXPECT_EQ (tickStep(), step);
    }

    // Stopped on step 8 (beat 2) and continued there: step 8 is not heard again.
    master.stop();
    EXPECT_EQ (tickStep(), -1);
    EXPECT_FALSE (view().isPlaying());
    master.resume();
    EXPECT_EQ (tickStep(), -1);
    EXPECT_TRUE (view().isPlaying());
    master.pulses (6);
    EXPECT_EQ (tickStep(), 9);

    // A jump back while running (Song Position to beat 1) plays from step 4
    // again, each step once, a tick arriving before the first pulse or not.
    master.songPosition (4);
    EXPECT_EQ (tickStep(), 4);
    EXPECT_EQ (tickStep(), -1);
    master.pulses (3);
    EXPECT_EQ (tickStep(), -1);
    master.pulses (3);
    EXPECT_EQ (tickStep(), 5);

    // Jumped to and pulsed past within one tick: the pass starts at its own step.
    master.songPosition (12);
    master.pulses (2);
    EXPECT_EQ (tickStep(), 12);
    EXPECT_DOUBLE_EQ (Probe::currentBeat (view()), 3.0 + 2.0 / 24.0);
    master.pulses (4);
    EXPECT_EQ (tickStep(), 13);

    // A jump forward plays from the new place on; the steps jumped over stay silent.
    master.songPosition (40);
    EXPECT_EQ (tickStep(), 40);
    master.pulses (6);
    EXPECT_EQ (tickStep(), 41);
}

TEST_F (DrumWindowTransportTest, SwitchingToARunningMidiClockPlaysFromItsPosition)
{
    startPlaying();
    run (10); // internal clock scheduled ahead to about beat 0.44
    auto& clock = host().transportClock;
    Probe::setClockSource (view(), TransportClock::midiIn);
    clock.setMode (TransportClock::midiIn);
    clock.clockPresent = true;
    clock.running = true;
    clock.position = 0.0;
    tick();
    EXPECT_TRUE (view().isPlaying());
    const auto blockStart = host().player.getSampleClock();
    EXPECT_EQ (render (256), (Samples { blockStart }));
    EXPECT_EQ (Probe::displayStep (view()), 0);
}

//==============================================================================
TEST_F (DrumWindowTransportTest, StutterSlotsHoldAndLatch)
{
    struct Case
    {
        const char* name;
        bool latch;
        std::vector<std::pair<char, int>> actions;   // 'p' press, 'r' release
        int expectedHeld;
    };
    const Case cases[] = {
        { "unlatched press", false, { { 'p', 3 } }, 3 },
        { "unlatched press and release", false, { { 'p', 3 }, { 'r', 3 } }, -1 },
        { "unlatched release of another slot", false, { { 'p', 3 }, { 'r', 4 } }, 3 },
        { "latched release keeps it", true, { { 'p', 3 }, { 'r', 3 } }, 3 },
        { "latched second press lets go", true, { { 'p', 3 }, { 'p', 3 } }, -1 },
        { "latched press of another slot replaces", true, { { 'p', 3 }, { 'p', 5 } }, 5 },
        { "slot above 7 is slot 7", false, { { 'p', 8 } }, 7 },
        { "slot below 0 is slot 0", false, { { 'p', -1 } }, 0 },
    };
    for (const auto& c : cases)
    {
        host().ringModel.heldStutterDivision = -1;
        host().ringModel.stutterLatch = c.latch;
        for (auto [kind, slot] : c.actions)
            kind == 'p' ? Probe::selectSlot (view(), slot) : Probe::releaseSlot (view(), slot);
        EXPECT_EQ (host().ringModel.heldStutterDivision, c.expectedHeld) << c.name;
        if (c.expectedHeld >= 0)
        {
            EXPECT_EQ (host().ringModel.stutterRate, c.expectedHeld) << c.name;
            EXPECT_EQ (Probe::stutterCard (view()).getSlotState (c.expectedHeld), zem::ui::StutterCard::slotSelected) << c.name;
        }
    }
}

TEST_F (DrumWindowTransportTest, ReleasingAHeldSlotStopsTheStutterAtOnce)
{
    startDevice();
    render (256);
    host().ringModel.stutterStart = 0;
    Probe::selectSlot (view(), 3);
    Probe::togglePlay (view());
    run (2);
    ASSERT_TRUE (Probe::scheduler (view()).active);
    Probe::refreshStutterDisplay (view());
    EXPECT_EQ (Probe::stutterCard (view()).getSlotState (3), zem::ui::StutterCard::slotRepeating);
    ASSERT_TRUE (host().engine.core.stutterState().isBusy());

    Probe::releaseSlot (view(), 3);
    EXPECT_EQ (host().ringModel.heldStutterDivision, -1);
    EXPECT_FALSE (Probe::scheduler (view()).active);
    EXPECT_EQ (Probe::stutterCard (view()).getSlotState (3), zem::ui::StutterCard::slotIdle);
    // The stop plays at the start of the next block; a held stutter has no end of its own.
    render (4800);
    EXPECT_FALSE (host().engine.core.stutterState().isBusy());
}

TEST_F (DrumWindowTransportTest, SwitchingLatchOffOnTheCardLetsTheSlotGo)
{
    auto& card = Probe::stutterCard (view());
    auto state = card.getState();
    state.latch = true;
    card.setState (state);
    ASSERT_TRUE (card.onChange);
    card.onChange (state);
    ASSERT_TRUE (host().ringModel.stutterLatch);
    Probe::selectSlot (view(), 4);
    ASSERT_EQ (host().ringModel.heldStutterDivision, 4);
    state.latch = false;
    const auto published = host().publishCount;
    card.onChange (state);
    EXPECT_FALSE (host().ringModel.stutterLatch);
    EXPECT_EQ (host().ringModel.heldStutterDivision, -1);
    EXPECT_GT (host().publishCount, published);
}

TEST_F (DrumWindowTransportTest, ASyncedDelayFollowsTempoStepsAbove001Bpm)
{
    Probe::syncDelay (view(), 120.0);
    host().ringModel.bpm = 120.01;
    tick();
    EXPECT_EQ (Probe::delayTempo (view()), 120.0);
    host().ringModel.bpm = 120.011;
    tick();
    EXPECT_EQ (Probe::delayTempo (view()), 120.011);
    EXPECT_EQ (host().engine.busSettings().delay.digitalTimeSec, (float) Probe::cardDelaySeconds (view()));
}

//==============================================================================
TEST_F (DrumWindowTransportTest, StatusLineNamesTheDeviceErrorFirst)
{
    Probe::updateStatusLine (view());
    EXPECT_TRUE (Probe::statusText (view()).startsWith ("No drum pack workspace set"));
    Probe::setDeviceError (view(), "device gone");
    Probe::updateStatusLine (view());
    EXPECT_EQ (Probe::statusText (view()), "Audio: device gone");
}

//==============================================================================
class DrumWindowHostedTimerTest : public WindowTest
{
};

TEST_F (DrumWindowHostedTimerTest, MirrorsTheHostAndDrainsAtMost64HitsPerTick)
{
    FakeHost host (false);
    auto w = makeWindow (host);
    host.hostStep = 13;
    host.hostPosition = 13.5;
    host.hostSynced = true;
    for (int i = 0; i < 100; ++i)
        host.pendingPadHits.push_back ({ i % 16, i % 5 - 1, 1.0f });
    const int before = host.publishCount;

    Probe::tick (*w);
    EXPECT_EQ (Probe::displayStep (*w), 13);
    EXPECT_DOUBLE_EQ (Probe::currentBeat (*w), 13.5 / 4.0);
    EXPECT_TRUE (w->isPlaying());
    EXPECT_EQ (Probe::playText (*w), "Stop");
    EXPECT_EQ (host.pendingPadHits.size(), 36u);
    EXPECT_GT (Probe::pads (*w).pads[0].flash, 0.0f);
    EXPECT_GT (host.publishCount, before);

    Probe::tick (*w);
    EXPECT_TRUE (host.pendingPadHits.empty());

    host.hostSynced = false;
    Probe::tick (*w);
    EXPECT_FALSE (w->isPlaying());
    EXPECT_EQ (Probe::playText (*w), "Play");
}

TEST_F (DrumWindowHostedTimerTest, RingCellNumbersFlashTheirCellsOnly)
{
    struct Case
    {
        std::int32_t cell;
        int ring;        // -1 the centre, -2 nothing
        int step;
    };
    // Rings of 4, 8, 16 and 32 steps.
    const Case cases[] = {
        { 0, -1, 0 },
        { 1, 0, 0 },      // ring 0, 8 cells over 4 steps: cell 1 is step 0
        { 2, -2, 0 },     // no step of a 4-step ring lands on its second cell
        { 9, 1, 0 },
        { 21, 2, 0 },
        { 36, 2, 15 },
        { 37, 3, 0 },
        { 60, 3, 31 },
        { 61, -2, 0 },
        { -1, -2, 0 },
    };
    for (const auto& c : cases)
    {
        FakeHost host (false);
        const int steps[] = { 4, 8, 16, 32 };
        for (int r = 0; r < 4; ++r)
            host.ringModel.rings[(size_t) r].n = steps[r];
        auto w = makeWindow (host);
        Probe::tick (*w); // the ring view takes the model's step counts
        host.pendingRingHits = { c.cell };
        Probe::tick (*w);
        auto& ring = Probe::ringView (*w);
        float total = ring.getCentreFlash();
        for (int r = 0; r < 4; ++r)
            for (int s = 0; s < 32; ++s)
                total += ring.getCellFlash (r, s);
        if (c.ring == -2)
            EXPECT_EQ (total, 0.0f) << c.cell;
        else if (c.ring == -1)
            EXPECT_GT (ring.getCentreFlash(), 0.0f) << c.cell;
        else
            EXPECT_GT (ring.getCellFlash (c.ring, c.step), 0.0f) << c.cell;
    }
}

TEST_F (DrumWindowHostedTimerTest, PadsRoutingMuteAndSoloFollowTheHost)
{
    FakeHost host (false);
    auto w = makeWindow (host);
    const auto outside = writeWav (home.getChildFile ("elsewhere/Big Kick.wav"), 960);

    // The host loads what it names (the processor does), except a missing file.
    host.engine.setPadSample (3, std::vector<float> (960, 0.25f), 48000.0f);
    host.padPaths[3] = outside.getFullPathName();
    host.padPaths[5] = "Kits/missing/clap.v2.wav";
    host.ringModel.rings[1].pads = 0x5;
    host.ringModel.rings[2].padInverts = 0x80;
    host.ringModel.padMute[2] = true;
    host.ringModel.padSolo[7] = true;
    Probe::tick (*w);

    const auto& state = w->viewState();
    auto& pads = Probe::pads (*w).pads;
    EXPECT_EQ (state.padPaths[3], outside.getFullPathName());
    EXPECT_EQ (pads[3].name, "Big Kick");
    EXPECT_TRUE (pads[3].loaded);
    ASSERT_NE (Probe::padWave (*w, 3), nullptr);
    EXPECT_EQ (state.padFrames[3], 960);
    EXPECT_EQ (state.padRecords[3].params.end, 960);
    EXPECT_EQ (Probe::padWave (*w, 3)->samples.size(), 960u) << "the engine's sample, not the file read again";
    // A path that names no readable file names the pad, which shows empty as the engine holds nothing.
    EXPECT_EQ (pads[5].name, "clap.v2");
    EXPECT_FALSE (pads[5].loaded);
    EXPECT_EQ (Probe::padWave (*w, 5), nullptr);

    EXPECT_EQ (state.ringPadMasks[1], 0x5);
    EXPECT_EQ (state.ringPadInverts[2], 0x80);
    EXPECT_TRUE (state.padMuted[2]);
    EXPECT_TRUE (pads[2].muted);
    EXPECT_TRUE (host.engine.padSettings (2).muted);
    EXPECT_TRUE (state.padSoloed[7]);
    EXPECT_TRUE (pads[7].soloed);

    // Unchanged paths are not read again; the bare file name of the view's
    // sample counts as unchanged too.
    const auto wave = Probe::padWave (*w, 3);
    Probe::tick (*w);
    EXPECT_EQ (Probe::padWave (*w, 3), wave);
    host.padPaths[3] = "Big Kick.wav";
    Probe::tick (*w);
    EXPECT_EQ (Probe::padWave (*w, 3), wave);
    EXPECT_EQ (state.padPaths[3], outside.getFullPathName());
}

namespace
{
/** A plug-in host whose audio side runs a stutter: forwards to a FakeHost,
    answering the stutter readouts itself. */
class StutteringHost final : public DrumUiHost
{
public:
    RingModel* getRingModel() override { return inner.getRingModel(); }
    DrumEngine* getEngine() override { return inner.getEngine(); }
    TransportClock* getTransportClock() override { return inner.getTransportClock(); }
    bool isStandalone() override { return false; }
    std::int32_t getHostStep() override { return inner.getHostStep(); }
    double getHostStepPosition() override { return inner.getHostStepPosition(); }
    bool isHostSynced() override { return inner.isHostSynced(); }
    std::int32_t getStutterRate() override { return rate; }
    double getStutterBeats() override { return beats; }
    std::int32_t getStutterStep() override { return step; }
    juce::String getPadSamplePath (std::int32_t pad) override { return inner.getPadSamplePath (pad); }
    void setPadSamplePath (std::int32_t pad, const juce::String& path) override { inner.setPadSamplePath (pad, path); }
    void auditionPad (std::int32_t pad, float velocity) override { inner.auditionPad (pad, velocity); }
    std::int32_t drainPadHits (HostPadHit* out, std::int32_t capacity) override { return inner.drainPadHits (out, capacity); }
    std::int32_t drainRingHits (std::int32_t* out, std::int32_t capacity) override { return inner.drainRingHits (out, capacity); }

    FakeHost inner { false };
    std::int32_t rate = -1;
    double beats = -1.0;
    std::int32_t step = -1;
};
} // namespace

TEST_F (DrumWindowHostedTimerTest, TheRepeatingSlotAndTheShownStepComeFromTheHost)
{
    StutteringHost host;
    auto w = std::make_unique<DrumWindow> (host);
    w->setDialogs (std::make_unique<QuietDialogs>());
    w->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
    host.inner.hostStep = 9;
    host.inner.hostSynced = true;
    host.inner.ringModel.heldStutterDivision = 2;
    host.rate = 5;
    host.beats = 1.5;
    host.step = 7;

    Probe::showStutterPage (*w);
    Probe::tick (*w);
    auto& card = Probe::stutterCard (*w);
    for (int s = 0; s < zem::ui::StutterCard::slotCount; ++s)
        EXPECT_EQ (card.getSlotState (s), s == 5 ? zem::ui::StutterCard::slotRepeating
                                          : s == 2 ? zem::ui::StutterCard::slotSelected
                                                   : zem::ui::StutterCard::slotIdle) << s;
    EXPECT_EQ (card.graph.getPlayhead(), 1.5);
    EXPECT_EQ (card.graph.getDivision(), 5);
    EXPECT_EQ (Probe::ringView (*w).getState().currentStep, 7);

    // No stutter on the host side: the host step shows, the playhead goes.
    host.rate = -1;
    host.beats = -1.0;
    host.step = -1;
    Probe::tick (*w);
    EXPECT_EQ (card.getSlotState (5), zem::ui::StutterCard::slotIdle);
    EXPECT_LT (card.graph.getPlayhead(), 0.0);
    EXPECT_EQ (Probe::ringView (*w).getState().currentStep, 9);
}
