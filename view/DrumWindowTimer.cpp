#include "view/DrumWindow.h"
#include "view/PadEdits.h"
#include "view/ViewLooks.h"

// The 60 Hz main loop of the view and the transport, on the message thread. Costly work is
// rationed: meters every second tick and only while their page shows, the
// mixer's activity badges only while the mixer shows, the output device check
// every 120 ticks. It never waits for the audio thread: everything it reads
// from there (meters, playheads, the player's clock, the plug-in's hit
// queues) is a relaxed snapshot.

#include "documents/KitDocument.h"
#include "documents/KitViewState.h"
#include "documents/ViewServices.h"
#include "dsp/MasterBusProcessor.h"
#include "theme/LegacyColourSet.h"
#include "ui/Profiling.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zem::tovens
{

namespace
{
constexpr int statusCheckInterval = 15;     // ticks: four times a second

} // namespace

std::int64_t DrumWindow::steadyClockNanos() const
{
    if (steadyNanos)
        return steadyNanos();
    using namespace std::chrono;
    return duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
}

void DrumWindow::timerCallback()
{
    ZEM_PROFILE_ZONE ("DrumWindow::timerCallback");

    ++tickCount;
    const auto now = steadyClockNanos();
    frameSeconds = firstTick ? 0.0 : static_cast<double> (now - lastTickNanos) / 1e9;
    lastTickNanos = now;
    firstTick = false;

    // Off screen only the transport's work runs; at rest the gate slows the tick.
    const auto pace = tickGate.pace ({ isPlaying(), clockSource() == TransportClock::midiIn,
                                       engine != nullptr && (engine->activeVoiceCount() > 0 || engine->previewPosition() >= 0.0f),
                                       standaloneSequencer != nullptr });

    // The audio-output watch, and the stand-alone's own sequencer (it plays on off screen).
    if (audioWatch != nullptr)
        audioWatch->tick();
    if (standaloneSequencer != nullptr)
        standaloneSequencer->tick (frameSeconds);
    if (! pace.shown)
        return;

    ViewTick viewTick;
    viewTick.count = tickCount;
    viewTick.frameSeconds = frameSeconds;
    viewTick.pads = &padArea.padGrid.pads;

    // The Main Out meters (every second tick) and the cards' sample rate, a
    // tempo-synced delay in step.
    mainOutPage.tick (viewTick);
    fxBusPage.tick (viewTick);

    // The plug-in host's transport.
    if (standaloneSequencer == nullptr)
        hostMirror.tick (pace.resumed);

    stutterPage.tick (viewTick);
    settingsPage.midiSection.updateStatus();
    updateTempoArc();

    // The step the rings show: while a stutter repeats, the replayed one.
    std::int32_t shownStep = hostMirror.step();
    if (standaloneSequencer != nullptr)
    {
        const RingModelEdit edit (host);
        shownStep = standaloneSequencer->shownStep();
    }
    else if (const auto stutterStep = host.getStutterStep(); stutterStep >= 0)
    {
        shownStep = stutterStep;
    }
    ringArea.showTransport (shownStep, transportBeat(), frameSeconds);

    // Status line: every change the view makes updates it at once; this
    // only notices what happens outside (the workspace folder going away).
    if (tickCount % statusCheckInterval == 0)
        updateStatusLine();

    // The mixer's activity badges and the Sampler's playhead.
    mixerPage.tick (viewTick);
    samplerPage.tick (viewTick);
}

//==============================================================================
// The transport

std::unique_ptr<StandaloneSequencer> DrumWindow::makeStandaloneSequencer()
{
    if (! context.standalone || transportClock == nullptr)
        return {};
    return std::make_unique<StandaloneSequencer> (*ringModel, engine, *transportClock, [this] { return host.getAudioPlayer(); },
                                                  static_cast<StandaloneSequencer::Output&> (*this));
}

void DrumWindow::togglePlay()
{
    headerBar.togglePlay();
}

void DrumWindow::stopAndCutTails()
{
    if (standaloneSequencer != nullptr)
        standaloneSequencer->stopAndCutTails();
}

double DrumWindow::transportBeat() const noexcept
{
    return standaloneSequencer != nullptr ? standaloneSequencer->currentBeat() : hostMirror.beat();
}

std::int32_t DrumWindow::displayStep() const noexcept
{
    return standaloneSequencer != nullptr ? standaloneSequencer->displayStep() : hostMirror.step();
}

int DrumWindow::clockSource() const noexcept
{
    return standaloneSequencer != nullptr ? standaloneSequencer->clockSource() : TransportClock::internal;
}

void DrumWindow::flashPad (int pad, int series)
{
    if (tickGate.shows())
        padArea.flashPad (pad, series);
}

void DrumWindow::flashCell (std::int32_t cell)
{
    if (tickGate.shows())
        ringArea.flashCell (cell);
}

void DrumWindow::silenceNotes()
{
    silenceMidiOutputs();
}

void DrumWindow::silenceMidiOutputs()
{
    if (midiOutputs != nullptr)
        midiOutputs->silence();
}

void DrumWindow::sendHitNotes (const PadHit& hit, double delaySeconds)
{
    if (midiOutputs != nullptr)
        midiOutputs->sendHitNotes (hit, delaySeconds);
}

void DrumWindow::updateTempoArc()
{
    headerBar.showClockSetsTempo (clockSource() == TransportClock::midiIn);
}

void DrumWindow::playStateChanged()
{
    updatePlayButton();
    updateStatusLine();
}

//==============================================================================
void DrumWindow::updatePlayButton()
{
    headerBar.showPlayState (isPlaying());
}

void DrumWindow::updateStatusLine()
{
    settingsPage.refreshStatus();
}

} // namespace zem::tovens
