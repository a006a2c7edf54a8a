#include "view/DrumWindowParts.h"

// The stand-alone step sequencer. It runs on the message thread from the
// 60 Hz timer, a little ahead of the audio thread: each tick it turns the
// player's sample clock into a beat through the anchor (time, beat, tempo),
// schedules every sixteenth step up to one audio block plus 50 ms ahead as
// PlayerEvents stamped in the player's samples, and queues a display record
// per step that flashes its pads and ring cells once the playhead gets there.
// Without a live player (no device, stopped, or no block for 250 ms) the
// clock falls back to the millisecond counter and the hits go to the engine
// as delayed commands.

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

namespace
{
constexpr double lookAheadSeconds = 0.05;    // on top of one audio block
constexpr double lateLimitSeconds = 0.1;     // a step later than this is shown but not played
constexpr double reachTolerance = 1e-9;      // beats

double secondsPerBeat (const RingModel& model) noexcept
{
    return 60.0 / std::max (model.bpm, 1.0);
}
} // namespace

void DrumWindow::bindTransportControls()
{
    playButton.setTooltip ("Start / stop the sequencer (Shift-click or Esc also cuts the FX tails)");
    playButton.onClick = [this] { togglePlay(); };
}

DrumAudioPlayer* DrumWindow::activePlayer()
{
    auto* player = host.getAudioPlayer();
    return player != nullptr && player->isAlive (millisecondCounter()) ? player : nullptr;
}

double DrumWindow::playerClockSeconds (const DrumAudioPlayer* player) const
{
    if (player != nullptr && player->getDeviceSampleRate() > 0.0)
        return player->getClockSeconds();
    return millisecondCounter() * 0.001;
}

//==============================================================================
void DrumWindow::togglePlay()
{
    // With MIDI In as the clock source the clock decides.
    if (! host.isStandalone() || clockSourceIndex != 0)
        return;

    if (playing && juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        stopAndCutTails();
        return;
    }

    const bool wasPlaying = playing;
    playing = ! playing;
    if (wasPlaying)
        stopTransport();
    // Starting needs nothing more: the next tick anchors at the current beat.
    updatePlayButton();
    updateStatusLine();
}

void DrumWindow::stopTransport()
{
    anchorValid = false;
    clockedStarted = false;
    if (auto* player = host.getAudioPlayer())
        player->invalidateQueuedEvents();
    clearDisplayQueue();
    lastStutterStart = 0.0;
    if (engine != nullptr)
        engine->core.postFinishLoops();
    silenceMidiOutputs();
    resetStutter();
}

void DrumWindow::stopAndCutTails()
{
    if (playing && clockSourceIndex != TransportClock::midiIn)
    {
        playing = false;
        anchorValid = false;
        if (auto* player = host.getAudioPlayer())
            player->invalidateQueuedEvents();
        clearDisplayQueue();
        lastStutterStart = 0.0;
        resetStutter();
        updatePlayButton();
        updateStatusLine();
    }
    if (engine != nullptr)
        engine->core.postPanic();
    silenceMidiOutputs();
}

void DrumWindow::resetStutter()
{
    stutterScheduler.reset();
    if (engine != nullptr)
        engine->core.postStutterStop (0.0f);
    stutterDisplayDirty = true;
}

//==============================================================================
void DrumWindow::advanceTransport()
{
    if (! host.isStandalone())
        return;

    auto* player = activePlayer();
    const double now = playerClockSeconds (player);

    if (clockSourceIndex == TransportClock::midiIn)
    {
        const bool present = transportClock->getMode() == TransportClock::midiIn ? transportClock->isClockPresent() : true;
        const bool run = present && transportClock->isRunning();
        if (run != playing)
        {
            playing = run;
            if (! run)
                stopTransport();
            updatePlayButton();
        }

        if (present)
        {
            ringModel->bpm = static_cast<double> (static_cast<float> (transportClock->getTempo()));
            const auto place = transportClock->getPlace();
            const double newBeat = place.beat();
            anchorValid = false; // the internal clock re-anchors when it takes over again
            if (place.pass != clockPass)
            {
                // A Start or a Song Position since the last tick, perhaps
                // with Stop and Continue around it and pulses after it: a new
                // pass, played from the step where it began.
                clockPass = place.pass;
                scheduledUntil = place.passStartBeat() - reachTolerance;
                passFromItsStart = true;
                clearDisplayQueue();
                resetStutter();
            }
            if (playing && ! clockedStarted)
            {
                // Continued or switched over while running: play from the
                // step at the clock's position, unless this pass already
                // played it or a new pass waits to be played from its start.
                clockedStarted = true;
                const bool alreadyHere = scheduledUntil >= newBeat - reachTolerance && scheduledUntil <= newBeat;
                if (! passFromItsStart && ! alreadyHere)
                    scheduledUntil = newBeat - reachTolerance;
            }
            currentBeat = newBeat;
            // scheduledUntil is the pass's high-water mark: no step plays
            // twice at one position within a pass.
            if (playing && currentBeat > scheduledUntil)
            {
                const double from = scheduledUntil;
                scheduledUntil = currentBeat;
                passFromItsStart = false;
                scheduleClockedSteps (from, currentBeat, player, now);
            }
        }
    }
    else
    {
        clockedStarted = false;
        // Passes of the external clock from before do not count once it is chosen.
        clockPass = transportClock->getPlace().pass;
        passFromItsStart = false;
        if (! playing)
        {
            anchorValid = false;
            return;
        }

        const double tempo = std::max (ringModel->bpm, 1.0);
        const double rate = player != nullptr ? player->getDeviceSampleRate() : 0.0;

        if (! anchorValid)
        {
            anchorBeat = currentBeat;
            anchorValid = true;
            anchorTempo = tempo;
            scheduledUntil = currentBeat - reachTolerance;
            anchorTime = now;
            anchorRate = rate;
        }
        else if (rate != anchorRate)
        {
            // New time base (device change, or the player came or went).
            anchorBeat = currentBeat;
            lastStutterStart = 0.0;
            anchorTime = now;
            anchorRate = rate;
        }
        else if (tempo != anchorTempo)
        {
            // Keep the beat continuous across the tempo change.
            anchorBeat += (now - anchorTime) * anchorTempo / 60.0;
            anchorTime = now;
            anchorTempo = tempo;
        }

        currentBeat = std::max (currentBeat, (now - anchorTime) * anchorTempo / 60.0 + anchorBeat);

        const double ahead = std::max (0.0, (player != nullptr ? player->getBlockSeconds() : 0.0) + lookAheadSeconds);
        const double target = (ahead + now - anchorTime) * anchorTempo / 60.0 + anchorBeat;
        if (scheduledUntil < target)
        {
            const double from = scheduledUntil;
            scheduledUntil = target;
            scheduleSteps (from, target, player, now);
        }
    }

    applyStutterAction (stutterScheduler.releaseIfHeldEnded (*ringModel), now, player, now);
    showReachedSteps (currentBeat);
}

namespace
{
/** Calls step (i, beat) for every sixteenth with from < beat(i) <= to, in order. */
template <typename StepFn>
void forEachStepIn (const RingSequencer& sequencer, double from, double to, StepFn&& stepFn)
{
    const double swing = sequencer.stepStartBeat (1) - 0.25;
    const auto first = static_cast<std::int64_t> (std::floor ((from - swing) * 4.0)) - 1;
    const auto last = static_cast<std::int64_t> (std::floor ((to + swing) * 4.0)) + 1;
    for (auto i = first; i <= last; ++i)
    {
        const double beat = sequencer.stepStartBeat (i);
        if (from < beat && beat <= to)
            stepFn (i, beat);
    }
}
} // namespace

void DrumWindow::scheduleSteps (double fromBeat, double toBeat, DrumAudioPlayer* player, double now)
{
    forEachStepIn (sequencer, fromBeat, toBeat, [&] (std::int64_t step, double beat)
    {
        const double t = (beat - anchorBeat) * 60.0 / anchorTempo + anchorTime;
        const auto action = stutterScheduler.onStep (*ringModel, step, beat);
        if (action.kind != StutterAction::none)
            applyStutterAction (action, t, player, now);
        playStep (step, beat, t, player, now);
    });
}

void DrumWindow::scheduleClockedSteps (double fromBeat, double toBeat, DrumAudioPlayer* player, double now)
{
    // The external clock has already passed these steps: each plays now.
    forEachStepIn (sequencer, fromBeat, toBeat, [&] (std::int64_t step, double beat)
    {
        const auto action = stutterScheduler.onStep (*ringModel, step, beat);
        if (action.kind != StutterAction::none)
            applyStutterAction (action, now, player, now);
        playStep (step, beat, now, player, now);
    });
}

void DrumWindow::applyStutterAction (const StutterAction& action, double timeSeconds, DrumAudioPlayer* player, double now)
{
    if (action.kind == StutterAction::none)
        return;

    double stamp = timeSeconds;
    if (action.kind == StutterAction::start)
        lastStutterStart = timeSeconds;
    else
        stamp = std::max (lastStutterStart, timeSeconds); // a stop never lands before the start it ends

    const double spb = secondsPerBeat (*ringModel);
    const bool starting = action.kind == StutterAction::start;
    const auto slice = static_cast<float> (action.sliceBeats * spb);
    const auto total = static_cast<float> (action.lengthBeats * spb);

    if (player != nullptr)
    {
        PlayerEvent event;
        event.sampleTime = DrumAudioPlayer::toSampleTime (stamp, player->getDeviceSampleRate());
        event.kind = starting ? PlayerEvent::stutterStart : PlayerEvent::stutterStop;
        if (starting)
        {
            event.sliceSeconds = slice;
            event.autoStopSeconds = total;
            event.beatSeconds = static_cast<float> (spb);
        }
        player->pushEvent (event);
    }
    else if (engine != nullptr)
    {
        const auto delay = static_cast<float> (std::max (stamp - now, 0.0));
        if (starting)
            engine->core.postStutterStart (slice, delay, total, static_cast<float> (spb));
        else
            engine->core.postStutterStop (delay);
    }
    stutterDisplayDirty = true;
}

void DrumWindow::playStep (std::int64_t step, double beat, double timeSeconds, DrumAudioPlayer* player, double now)
{
    const int hitCount = sequencer.collectPadHits (step, stepHits.data(), static_cast<int> (stepHits.size()));
    const bool late = timeSeconds < now - lateLimitSeconds;
    const bool replaying = RingSequencer::stutterMayRetrigger (*ringModel, stutterScheduler, step, true);

    if (displayCount == displayQueueSize)
    {
        // Full: the oldest is shown early rather than lost.
        showDisplayStep (displayQueue[(size_t) displayHead]);
        displayHead = (displayHead + 1) % displayQueueSize;
        --displayCount;
    }
    auto& record = displayQueue[(size_t) ((displayHead + displayCount) % displayQueueSize)];
    ++displayCount;
    record.step = step;
    record.beat = beat;
    record.replaying = replaying;
    record.hitCount = 0;
    record.replayCount = 0;

    const double spb = secondsPerBeat (*ringModel);
    const double rate = player != nullptr ? player->getDeviceSampleRate() : 0.0;

    for (int h = 0; h < hitCount; ++h)
    {
        const auto& hit = stepHits[(size_t) h];
        double offsetBeats = hit.offset;
        if (hit.voice < 0 && hit.subCount > 1)
            offsetBeats += static_cast<double> (hit.sub) / static_cast<double> (hit.subCount) * sequencer.stepLength (step);

        if (! late)
        {
            const double delay = spb * offsetBeats + std::max (timeSeconds - now, 0.0);
            if (player != nullptr)
            {
                PlayerEvent event;
                event.sampleTime = DrumAudioPlayer::toSampleTime (timeSeconds + spb * offsetBeats, rate);
                event.kind = PlayerEvent::padTrigger;
                event.pad = hit.pad;
                event.velocity = hit.velocity;
                player->pushEvent (event); // a full queue loses the hit; display and MIDI still happen
            }
            else if (engine != nullptr)
            {
                engine->triggerPad (hit.pad, hit.velocity, delay);
            }
            sendHitNotes (hit, delay);
        }

        if (! replaying && record.hitCount < DisplayStep::maxHits)
            record.hits[(size_t) record.hitCount++] = { static_cast<std::uint8_t> (hit.pad),
                                                        static_cast<std::int8_t> (hit.voice) };
    }

    record.replayCount = RingSequencer::stutterReplaySteps (*ringModel, stutterScheduler, step,
                                                            record.replaySteps.data(), DisplayStep::maxReplaySteps);
}

//==============================================================================
void DrumWindow::showReachedSteps (double beat)
{
    while (displayCount > 0 && displayQueue[(size_t) displayHead].beat <= beat + reachTolerance)
    {
        showDisplayStep (displayQueue[(size_t) displayHead]);
        displayHead = (displayHead + 1) % displayQueueSize;
        --displayCount;
    }
}

void DrumWindow::showDisplayStep (const DisplayStep& record)
{
    displayStep = static_cast<std::int32_t> (record.step);

    for (int h = 0; h < record.hitCount; ++h)
    {
        const auto& hit = record.hits[(size_t) h];
        padGrid.flashPadWithColour (hit.pad, ringSeriesColour (hit.voice < 0 ? 4 : hit.voice));
    }

    if (! record.replaying)
        flashRingCell (record.step);

    for (int r = 0; r < record.replayCount; ++r)
    {
        const auto source = record.replaySteps[(size_t) r];
        flashRingCell (source);
        const int count = sequencer.collectPadHits (source, stepHits.data(), static_cast<int> (stepHits.size()));
        for (int h = 0; h < count; ++h)
        {
            const auto& hit = stepHits[(size_t) h];
            padGrid.flashPadWithColour (hit.pad, ringSeriesColour (hit.voice < 0 ? 4 : hit.voice));
        }
    }
}

void DrumWindow::flashRingCell (std::int64_t step)
{
    // Muted rings flash too: the cells show the pattern, the pads what sounds.
    std::array<RingHit, RingModel::ringCount> hits {};
    const int count = sequencer.ringHitsAtStep (step, hits.data(), static_cast<int> (hits.size()));
    for (int i = 0; i < count; ++i)
        flashCellNumber (hits[(size_t) i].cell);

    if (ringModel->centreAudible (ringModel->centre))
    {
        std::array<float, 8> pulses {};
        if (sequencer.centreHits (step, pulses.data(), static_cast<int> (pulses.size())) > 0)
            flashCellNumber (ringcells::centre);
    }
}

} // namespace zem::tovens
