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

bool same (double a, double b) noexcept { return a == b || (std::isnan (a) && std::isnan (b)); }

/** Equal field by field, a NaN equal to a NaN (a record holding one would otherwise never match itself). */
bool sameKit (const KitViewState& a, const KitViewState& b)
{
    for (size_t p = 0; p < a.padRecords.size(); ++p)
    {
        const auto& x = a.padRecords[p];
        const auto& y = b.padRecords[p];
        if (x.params.start != y.params.start || x.params.end != y.params.end || ! same (x.params.gain, y.params.gain)
            || ! same (x.params.attack, y.params.attack) || ! same (x.params.release, y.params.release)
            || x.params.reverse != y.params.reverse || x.params.playMode != y.params.playMode || x.pitch != y.pitch
            || x.fine != y.fine || x.choke != y.choke || x.poly != y.poly || ! same (x.pan, y.pan) || ! same (a.pans[p], b.pans[p]))
            return false;
    }
    return a.multiSource == b.multiSource && a.multiInput == b.multiInput && a.playOnSelect == b.playOnSelect
           && a.delaySync == b.delaySync && a.delayDivision == b.delayDivision && a.kitName == b.kitName;
}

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

    // Off screen only the transport runs (the stand-alone's sequencer plays
    // on, the output device is still watched); at rest the tick slows.
    const auto pace = tickGate.pace ({ isPlaying(), clockSource() == TransportClock::midiIn,
                                       engine != nullptr && (engine->activeVoiceCount() > 0 || engine->previewPosition() >= 0.0f),
                                       standaloneSequencer != nullptr });
    if (pace.intervalMs != getTimerInterval())
        startTimer (pace.intervalMs);
    if (! pace.shown)
    {
        if (audioWatch != nullptr)
            audioWatch->tick();
        if (standaloneSequencer != nullptr)
            standaloneSequencer->tick (frameSeconds);
        return;
    }
    if (pace.resumed && standaloneSequencer == nullptr)
    {
        // The hits the plug-in's audio side queued while nothing showed are old news.
        while (host.drainPadHits (hostPadHits.data(), static_cast<std::int32_t> (hostPadHits.size())) > 0) {}
        while (host.drainRingHits (hostRingHits.data(), static_cast<std::int32_t> (hostRingHits.size())) > 0) {}
    }

    ViewTick viewTick;
    viewTick.count = tickCount;
    viewTick.frameSeconds = frameSeconds;
    viewTick.pads = &padArea.padGrid.pads;

    // The Main Out meters (every second tick) and the cards' sample rate, a
    // tempo-synced delay in step.
    mainOutPage.tick (viewTick);
    fxBusPage.tick (viewTick);

    // The audio-output watch.
    if (audioWatch != nullptr)
        audioWatch->tick();

    // The transport: the stand-alone's own sequencer, or the plug-in host's.
    if (standaloneSequencer != nullptr)
        standaloneSequencer->tick (frameSeconds);
    else
        mirrorHostTransport();

    stutterPage.tick (viewTick);
    settingsPage.midiSection.updateStatus();
    updateTempoArc();

    // The step the rings show: while a stutter repeats, the replayed one.
    std::int32_t shownStep = hostStep;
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
    if (! host.isStandalone() || transportClock == nullptr)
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
    return standaloneSequencer != nullptr ? standaloneSequencer->currentBeat() : hostBeat;
}

std::int32_t DrumWindow::displayStep() const noexcept
{
    return standaloneSequencer != nullptr ? standaloneSequencer->displayStep() : hostStep;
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
void DrumWindow::mirrorHostTransport()
{
    // 1. Position and sync.
    hostStep = host.getHostStep();
    hostBeat = host.getHostStepPosition() / 4.0;
    hostPlaying = host.isHostSynced();
    updatePlayButton();

    // 2. Pad hits: the rest of a burst comes on later ticks.
    hostPadHits.fill (HostPadHit { 0, -1, 1.0f });
    const int padHits = std::clamp (host.drainPadHits (hostPadHits.data(), static_cast<std::int32_t> (hostPadHits.size())),
                                    0, static_cast<int> (hostPadHits.size()));
    for (int i = 0; i < padHits; ++i)
    {
        const auto& hit = hostPadHits[(size_t) i];
        padArea.padGrid.flashPadWithColour (hit.pad, hit.ring >= 0 ? looks::ringSeriesColour (hit.ring)
                                                                    : zem::ui::activeLegacyColours().shellAccent);
    }

    // 3. Ring cells.
    const int cells = std::clamp (host.drainRingHits (hostRingHits.data(), static_cast<std::int32_t> (hostRingHits.size())),
                                  0, static_cast<int> (hostRingHits.size()));
    for (int i = 0; i < cells; ++i)
        ringArea.flashCell (hostRingHits[(size_t) i]);

    // 4. The audio side takes the model as edited so far.
    host.publishRingModel();

    // 5. Routing changed on the host side (parameters, restored state).
    bool routingChanged = false;
    {
        const RingModelEdit edit (host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            const auto& ring = ringModel->rings[(size_t) r];
            if (ringPadMasks[(size_t) r] != static_cast<std::uint16_t> (ring.pads)
                || ringPadInverts[(size_t) r] != static_cast<std::uint16_t> (ring.padInverts))
                routingChanged = true;
        }
        if (routingChanged)
        {
            for (int r = 0; r < RingModel::ringCount; ++r)
            {
                ringPadMasks[(size_t) r] = static_cast<std::uint16_t> (ringModel->rings[(size_t) r].pads);
                ringPadInverts[(size_t) r] = static_cast<std::uint16_t> (ringModel->rings[(size_t) r].padInverts);
            }
            centrePad = ringModel->centre.pad;
        }
    }
    if (routingChanged)
        padedits::publishRouting (context);

    // 6. Pads restored or changed by the host, and its volume.
    if (const auto missing = mirrorHostPads(); missing.isNotEmpty())
        showFailure ("Some Samples Were Not Loaded", missing);
    headerBar.showEngineVolume();

    // 7. The kit's settings the host keeps: a restored record comes in, the view's edits go out.
    if (const auto record = host.getHostKitViewState(); record.has_value() && ! sameKit (*record, lastHostKit))
        takeHostKitViewState (*record);
    else if (auto mine = kitViewStateOf (docState); ! sameKit (mine, lastHostKit))
    {
        host.setHostKitViewState (mine);
        lastHostKit = std::move (mine);
    }
}

void DrumWindow::takeHostKitViewState (const KitViewState& record)
{
    applyKitViewState (docState, record);
    if (engine != nullptr)
        for (int p = 0; p < padCount; ++p)
            docState.sends[(size_t) p] = engine->padSettings (p).sendLevel;
    selectKitNamed (docs(), record.kitName);
    lastHostKit = record;
    announce (ViewChange::selectedPad | ViewChange::mixer);
    announce (ViewChange::routingSwitches | ViewChange::delay);
}

juce::String DrumWindow::mirrorHostPads()
{
    juce::StringArray missing;
    for (int p = 0; p < padCount; ++p)
        if (! mirrorHostPad (p))
            missing.add ("Pad " + juce::String (p + 1) + ": sample \"" + host.getPadSamplePath (p) + "\" not found");
    return missing.joinIntoString ("\n");
}

bool DrumWindow::mirrorHostPad (int p)
{
    const auto index = (size_t) p;
    const auto hostPath = host.getPadSamplePath (p);
    bool holdsWhatItNames = true;

    // Only what changed on the host side since the last look; the view's own
    // loads and clears hand the host the path in its own form.
    if (hostPath != mirroredHostPaths[index])
    {
        mirroredHostPaths[index] = hostPath;
        const auto& viewPath = padSamplePaths[index];
        const juce::File viewFile = viewPath.isNotEmpty() ? juce::File (viewPath) : juce::File();
        const auto viewForm = viewPath.isNotEmpty() ? hostSamplePath (viewFile) : juce::String();

        if (hostPath.isEmpty() && viewPath.isNotEmpty())
        {
            // Emptied on the host side (a restored state).
            padSamplePaths[index] = {};
            docState.padWorkspaceIndex[index] = -1;
            docState.padFrames[index] = 0;
            docState.padSampleRates[index] = 0.0;
            padSampleCleared (p);
            if (p == selectedPad)
                announce (ViewChange::selectedPad);
        }
        else if (hostPath.isNotEmpty() && hostPath != viewForm && hostPath != viewFile.getFileName())
        {
            const auto file = resolveSamplePath (hostPath);
            docState.padWorkspaceIndex[index] = docState.workspaceSamples.indexOf (file);
            padSamplePaths[index] = file.getFullPathName();

            // What the view shows is what the engine holds (the host loaded
            // it), never a file read again behind its back.
            const bool loaded = engine != nullptr && engine->padHasSample (p);
            holdsWhatItNames = loaded;
            if (loaded)
            {
                const auto& samples = engine->padSample (p);
                const auto rate = static_cast<double> (engine->padSampleRate (p));
                padWaves[index] = zem::ui::SampleWave::fromMono (samples.data(), static_cast<int> (samples.size()), rate);
                docState.padSampleRates[index] = rate;
                docState.padFrames[index] = static_cast<std::int32_t> (samples.size());
                cachePadTuning (p);
                auto& params = docState.padRecords[index].params;
                params.start = 0;
                params.end = static_cast<std::int32_t> (samples.size());
            }
            else
            {
                padWaves[index].reset();
                docState.padSampleRates[index] = 0.0;
                docState.padFrames[index] = 0;
            }

            auto name = file.getFileNameWithoutExtension();
            if (name.isEmpty())
            {
                // Named after the host's path when it names no file here.
                name = hostPath.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
                if (name.containsChar ('.'))
                    name = name.upToLastOccurrenceOf (".", false, false);
            }
            padArea.showPadSample (p, loaded, name);
            if (p == selectedPad)
                announce (ViewChange::selectedPad);
        }
    }

    bool muted = false, soloed = false;
    {
        const RingModelEdit edit (host);
        muted = ringModel->padMute[index];
        soloed = ringModel->padSolo[index];
    }
    if (muted != padMuted[index] || soloed != padSoloed[index])
    {
        padMuted[index] = muted;
        padSoloed[index] = soloed;
        if (engine != nullptr)
        {
            engine->setPadMuted (p, muted);
            engine->setPadSoloed (p, soloed);
        }
        announce (ViewChange::padMuteSolo);
    }
    return holdsWhatItNames;
}

void DrumWindow::cachePadTuning (int p)
{
    if (engine == nullptr || p < 0 || p >= padCount)
        return;
    const auto& settings = engine->padSettings (p);
    auto& record = docState.padRecords[(size_t) p];
    const auto cents = static_cast<int> (std::nearbyint (static_cast<double> (settings.tune) * 100.0)); // halves to even
    const int semitones = std::clamp (cents / 100, -24, 24);
    record.pitch = semitones;
    record.fine = std::clamp (cents - semitones * 100, -100, 100);
    record.choke = std::min<int> (settings.muteGroup, 4);
    record.poly = settings.polyphony > 1;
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
