/*
 * Turns the running clock into beats and plays each sixteenth step once as the beat window moves
 * forward. advance() does the work on each tick: it finds the playhead beat, passes the stretch
 * since scheduledUntil to one of the two schedule functions, then shows the queued steps the
 * playhead has reached. The internal clock derives beats from an anchor and schedules ahead; the
 * MIDI clock supplies the beat itself and schedules up to it. For each step the stutter scheduler
 * is asked before the hits are played, because playing and display both depend on its state.
 */
#include "view/StandaloneSequencer.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "view/DrumUiHost.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
constexpr double lookAheadSeconds = 0.05;    // on top of one audio block
constexpr double lateLimitSeconds = 0.1;     // a step later than this is shown but not played
// Windows exclude their lower edge, so a start is placed this far below a beat to let a step
// exactly on that beat play.
constexpr double reachTolerance = 1e-9;      // beats
constexpr int centreSeries = 4;

// The floor of 1 BPM keeps a zero or negative tempo from dividing by zero or running time
// backwards; 120 BPM gives 0.5 s.
double secondsPerBeat (const RingModel& model) noexcept
{
    return 60.0 / std::max (model.bpm, 1.0);
}

int seriesOf (const DisplayStep::Hit& hit) noexcept { return hit.voice < 0 ? centreSeries : hit.voice; }
int seriesOf (const PadHit& hit) noexcept { return hit.voice < 0 ? centreSeries : hit.voice; }

/** Calls step (i, beat) for every sixteenth with from < beat(i) <= to, in order. */
template <typename StepFn>
void forEachStepIn (const RingSequencer& sequencer, double from, double to, StepFn&& stepFn)
{
    // Swing moves a step away from its straight place, so the index range is widened by that shift
    // plus one step at each end, and the real start beat decides. With no swing, from 1.0 and to
    // 1.5 try steps 3 to 7 and keep 5 (1.25) and 6 (1.5).
    const double swing = sequencer.stepStartBeat (1) - 0.25;
    const auto first = static_cast<std::int64_t> (std::floor ((from - swing) * 4.0)) - 1;
    const auto last = static_cast<std::int64_t> (std::floor ((to + swing) * 4.0)) + 1;
    for (auto i = first; i <= last; ++i)
    {
        const double stepBeat = sequencer.stepStartBeat (i);
        // Open below and closed above, so adjoining windows never play a step on their shared edge
        // twice.
        if (from < stepBeat && stepBeat <= to)
            stepFn (i, stepBeat);
    }
}
} // namespace

StandaloneSequencer::StandaloneSequencer (RingModel& m, DrumEngine* e, TransportClock& clock,
                                          std::function<DrumAudioPlayer*()> p, Output& out)
    : model (m), engine (e), transportClock (clock), player (std::move (p)), output (out),
      clocks { [] { return juce::Time::getMillisecondCounterHiRes(); } }, sequencer (m)
{
}

//==============================================================================
DrumAudioPlayer* StandaloneSequencer::activePlayer()
{
    // The host is asked afresh on each call, so a player that appears, goes away or stops being
    // alive takes effect on the next tick.
    auto* p = player ? player() : nullptr;
    return p != nullptr && p->isAlive (clocks.milliseconds()) ? p : nullptr;
}

// The result is only comparable with other times from the same source. advance() watches the
// device rate, taken as 0 without a player, to notice a switch between the two and anchor again.
double StandaloneSequencer::playerClockSeconds (const DrumAudioPlayer* p) const
{
    if (p != nullptr && p->getDeviceSampleRate() > 0.0)
        return p->getClockSeconds();
    return clocks.milliseconds() * 0.001;
}

std::int32_t StandaloneSequencer::shownStep() const
{
    return static_cast<std::int32_t> (RingSequencer::stutterSourceStep (model, stutterScheduler, shownStepIndex, beat));
}

//==============================================================================
void StandaloneSequencer::setClockSource (int source)
{
    // Any value other than midiIn selects the internal clock, and doing so stops playback even if
    // it was selected already.
    const bool midi = source == TransportClock::midiIn;
    clockSourceIndex = midi ? TransportClock::midiIn : TransportClock::internal;
    transportClock.setMode (midi ? TransportClock::midiIn : TransportClock::internal);
    if (! midi)
    {
        // Stops at once; loops are left to finish and MIDI is not silenced here.
        dropScheduled();
        playing = false;
        output.playStateChanged();
    }
}

void StandaloneSequencer::tick (double frameSeconds)
{
    if (clockSourceIndex == TransportClock::internal)
    {
        // The transport clock is kept running alongside; with the internal source, advance() takes
        // its beat from the anchor and not from here.
        transportClock.setInternalTempo (model.bpm, playing);
        transportClock.advance (frameSeconds);
    }
    else
    {
        // The counter the MIDI thread stamps its clock ticks with.
        transportClock.checkForLostClock (TransportClock::nowSeconds());
    }
    advance();
}

bool StandaloneSequencer::togglePlay()
{
    // With MIDI In as the clock source the clock decides.
    if (clockSourceIndex != TransportClock::internal)
        return false;
    const bool wasPlaying = playing;
    playing = ! playing;
    if (wasPlaying)
        stop();
    // Starting needs nothing more: the next tick anchors at the current beat.
    return true;
}

// The next running tick anchors again and sets scheduledUntil back to the playhead, so steps
// dropped here while still ahead can be scheduled anew.
void StandaloneSequencer::dropScheduled()
{
    anchorValid = false;
    // Asks for the player directly, not through activePlayer(), so the queue of one that no longer
    // counts as alive is invalidated too.
    if (auto* p = player ? player() : nullptr)
        p->invalidateQueuedEvents();
    displayHead = 0;
    displayCount = 0;
    // Otherwise a stop in the next run could be held back to the start time of an old stutter.
    lastStutterStart = 0.0;
}

// Leaves `playing` alone; togglePlay() and advance() clear it before calling. The beat is kept as
// well, so the next start resumes where the playhead stood.
void StandaloneSequencer::stop()
{
    dropScheduled();
    clockedStarted = false;
    if (engine != nullptr)
        engine->core.postFinishLoops();
    output.silenceNotes();
    resetStutter();
}

void StandaloneSequencer::stopAndCutTails()
{
    // Under the MIDI clock the transport runs on, and only the sounding tails and notes are cut.
    if (playing && clockSourceIndex != TransportClock::midiIn)
    {
        playing = false;
        dropScheduled();
        resetStutter();
        output.playStateChanged();
    }
    if (engine != nullptr)
        engine->core.postPanic();
    output.silenceNotes();
}

void StandaloneSequencer::resetStutter()
{
    stutterScheduler.reset();
    if (engine != nullptr)
        engine->core.postStutterStop (0.0f);
    stutterChanged = true;
}

void StandaloneSequencer::releaseHeldStutter()
{
    auto* p = activePlayer();
    const double now = playerClockSeconds (p);
    applyStutterAction (stutterScheduler.releaseIfHeldEnded (model), now, p, now);
}

//==============================================================================
void StandaloneSequencer::advance()
{
    // Player and time are read once, so every step scheduled in this tick is measured against the
    // same now.
    auto* p = activePlayer();
    const double now = playerClockSeconds (p);

    if (clockSourceIndex == TransportClock::midiIn)
    {
        const bool present = transportClock.getMode() == TransportClock::midiIn ? transportClock.isClockPresent() : true;
        const bool run = present && transportClock.isRunning();
        if (run != playing)
        {
            playing = run;
            if (! run)
                stop();
            output.playStateChanged();
        }

        if (present)
        {
            // Stutter lengths and hit offsets are converted to seconds through model.bpm, so the
            // external tempo has to be stored before any step is scheduled.
            model.bpm = static_cast<double> (static_cast<float> (transportClock.getTempo()));
            const auto place = transportClock.getPlace();
            const double newBeat = place.beat();
            anchorValid = false; // the internal clock re-anchors when it takes over again
            if (place.pass != clockPass)
            {
                // A Start or a Song Position since the last tick, perhaps
                // with Stop and Continue around it and pulses after it: a new
                // pass, played from the step where it began.
                clockPass = place.pass;
                // If the pass began at beat 4 and the clock already stands at 4.3, the window
                // opens just below 4, and the steps at 4 and 4.25 (without swing) both play now.
                scheduledUntil = place.passStartBeat() - reachTolerance;
                passFromItsStart = true;
                displayHead = 0;
                displayCount = 0;
                resetStutter();
            }
            if (playing && ! clockedStarted)
            {
                // Continued or switched over while running: play from the
                // step at the clock's position, unless this pass already
                // played it or a new pass waits to be played from its start.
                clockedStarted = true;
                // Stopped after playing up to beat 2 and continued at 2, the mark stays and that
                // step is not repeated. Continued at 3, the mark jumps to just below 3: the steps
                // between are skipped and the one at 3 plays.
                const bool alreadyHere = scheduledUntil >= newBeat - reachTolerance && scheduledUntil <= newBeat;
                if (! passFromItsStart && ! alreadyHere)
                    scheduledUntil = newBeat - reachTolerance;
            }
            beat = newBeat;
            // scheduledUntil is the pass's high-water mark: no step plays
            // twice at one position within a pass.
            if (playing && beat > scheduledUntil)
            {
                const double from = scheduledUntil;
                scheduledUntil = beat;
                passFromItsStart = false;
                scheduleClockedSteps (from, beat, p, now);
            }
        }
    }
    else
    {
        clockedStarted = false;
        // Passes of the external clock from before do not count once it is chosen.
        clockPass = transportClock.getPlace().pass;
        passFromItsStart = false;
        if (! playing)
        {
            // Stopped: the next start must take a fresh anchor, or the time spent standing still
            // would count as beats.
            anchorValid = false;
            return;
        }

        const double tempo = std::max (model.bpm, 1.0);
        const double rate = p != nullptr ? p->getDeviceSampleRate() : 0.0;

        if (! anchorValid)
        {
            anchorBeat = beat;
            anchorValid = true;
            anchorTempo = tempo;
            // Just below the playhead, so a step exactly on the starting beat is played.
            scheduledUntil = beat - reachTolerance;
            anchorTime = now;
            anchorRate = rate;
        }
        else if (rate != anchorRate)
        {
            // New time base (device change, or the player came or went).
            anchorBeat = beat;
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

        // The playhead never moves back, even if the clock reading does.
        beat = std::max (beat, (now - anchorTime) * anchorTempo / 60.0 + anchorBeat);

        const double ahead = std::max (0.0, (p != nullptr ? p->getBlockSeconds() : 0.0) + lookAheadSeconds);
        // At 120 BPM with a 10 ms block, the window reaches 0.06 s ahead, which is 0.12 beats past
        // the clock's position.
        const double target = (ahead + now - anchorTime) * anchorTempo / 60.0 + anchorBeat;
        // After a slower tempo is set the target can fall below what is already scheduled; nothing
        // is added until it catches up.
        if (scheduledUntil < target)
        {
            const double from = scheduledUntil;
            scheduledUntil = target;
            scheduleSteps (from, target, p, now);
        }
    }

    applyStutterAction (stutterScheduler.releaseIfHeldEnded (model), now, p, now);
    showReachedSteps (beat);
}

void StandaloneSequencer::scheduleSteps (double fromBeat, double toBeat, DrumAudioPlayer* p, double now)
{
    forEachStepIn (sequencer, fromBeat, toBeat, [&] (std::int64_t step, double stepBeat)
    {
        // The inverse of the playhead formula: anchored at beat 8 and 10 s with 120 BPM, a step at
        // beat 8.25 falls at 10.125 s.
        const double t = (stepBeat - anchorBeat) * 60.0 / anchorTempo + anchorTime;
        // Has to come before playStep(), which asks the scheduler whether this step is being
        // replayed.
        const auto action = stutterScheduler.onStep (model, step, stepBeat);
        if (action.kind != StutterAction::none)
            applyStutterAction (action, t, p, now);
        playStep (step, stepBeat, t, p, now);
    });
}

void StandaloneSequencer::scheduleClockedSteps (double fromBeat, double toBeat, DrumAudioPlayer* p, double now)
{
    // The external clock has already passed these steps: each plays now.
    forEachStepIn (sequencer, fromBeat, toBeat, [&] (std::int64_t step, double stepBeat)
    {
        // With the step time equal to now, the late test in playStep() never drops a hit, however
        // many steps are caught up at once.
        const auto action = stutterScheduler.onStep (model, step, stepBeat);
        if (action.kind != StutterAction::none)
            applyStutterAction (action, now, p, now);
        playStep (step, stepBeat, now, p, now);
    });
}

void StandaloneSequencer::applyStutterAction (const StutterAction& action, double timeSeconds, DrumAudioPlayer* p, double now)
{
    if (action.kind == StutterAction::none)
        return;

    double stamp = timeSeconds;
    if (action.kind == StutterAction::start)
        lastStutterStart = timeSeconds;
    else
        stamp = std::max (lastStutterStart, timeSeconds); // a stop never lands before the start it ends

    const double spb = secondsPerBeat (model);
    const bool starting = action.kind == StutterAction::start;
    const auto slice = static_cast<float> (action.sliceBeats * spb);
    const auto total = static_cast<float> (action.lengthBeats * spb);

    // The player takes an absolute sample time, the engine a delay from now that is clamped to
    // zero. With neither, only the change flag is set.
    if (p != nullptr)
    {
        PlayerEvent event;
        event.sampleTime = DrumAudioPlayer::toSampleTime (stamp, p->getDeviceSampleRate());
        event.kind = starting ? PlayerEvent::stutterStart : PlayerEvent::stutterStop;
        if (starting)
        {
            event.sliceSeconds = slice;
            event.autoStopSeconds = total;
            event.beatSeconds = static_cast<float> (spb);
        }
        p->pushEvent (event);
    }
    else if (engine != nullptr)
    {
        const auto delay = static_cast<float> (std::max (stamp - now, 0.0));
        if (starting)
            engine->core.postStutterStart (slice, delay, total, static_cast<float> (spb));
        else
            engine->core.postStutterStop (delay);
    }
    stutterChanged = true;
}

void StandaloneSequencer::playStep (std::int64_t step, double stepBeat, double timeSeconds, DrumAudioPlayer* p, double now)
{
    const int hitCount = sequencer.collectPadHits (step, stepHits.data(), static_cast<int> (stepHits.size()));
    // After a stall, a step due at 9.85 s when it is already 10 s is 0.15 s late: it is queued for
    // display but makes no sound and sends no notes.
    const bool late = timeSeconds < now - lateLimitSeconds;
    const bool replaying = RingSequencer::stutterMayRetrigger (model, stutterScheduler, step, true);

    if (displayCount == displayQueueSize)
    {
        // Full: the oldest is shown early rather than lost.
        showDisplayStep (displayQueue[(size_t) displayHead]);
        displayHead = (displayHead + 1) % displayQueueSize;
        --displayCount;
    }
    // The slot after the newest record, wrapping round: head 62 with 5 waiting gives 67 % 64 = 3.
    auto& record = displayQueue[(size_t) ((displayHead + displayCount) % displayQueueSize)];
    ++displayCount;
    record.step = step;
    record.beat = stepBeat;
    record.replaying = replaying;
    record.hitCount = 0;
    record.replayCount = 0;

    const double spb = secondsPerBeat (model);
    const double rate = p != nullptr ? p->getDeviceSampleRate() : 0.0;

    for (int h = 0; h < hitCount; ++h)
    {
        const auto& hit = stepHits[(size_t) h];
        double offsetBeats = hit.offset;
        // A centre hit can be split into several pulses spread over the step: pulse 1 of 3 in a
        // step of 0.25 beats comes about 0.083 beats later.
        if (hit.voice < 0 && hit.subCount > 1)
            offsetBeats += static_cast<double> (hit.sub) / static_cast<double> (hit.subCount) * sequencer.stepLength (step);

        if (! late)
        {
            // For the engine and the MIDI notes, counted from now. At 120 BPM, an offset of 0.125
            // beats in a step 0.04 s ahead gives 0.0625 + 0.04 = 0.1025 s.
            const double delay = spb * offsetBeats + std::max (timeSeconds - now, 0.0);
            if (p != nullptr)
            {
                PlayerEvent event;
                event.sampleTime = DrumAudioPlayer::toSampleTime (timeSeconds + spb * offsetBeats, rate);
                event.kind = PlayerEvent::padTrigger;
                event.pad = hit.pad;
                event.velocity = hit.velocity;
                p->pushEvent (event); // a full queue loses the hit; display and MIDI still happen
            }
            else if (engine != nullptr)
            {
                engine->triggerPad (hit.pad, hit.velocity, delay);
            }
            output.sendHitNotes (hit, delay);
        }

        // During a replay the step's own hits are left out, since the replayed source steps are
        // flashed in their place.
        if (! replaying && record.hitCount < DisplayStep::maxHits)
            record.hits[(size_t) record.hitCount++] = { static_cast<std::uint8_t> (hit.pad),
                                                        static_cast<std::int8_t> (hit.voice) };
    }

    // Stored now because the scheduler may have moved on to later steps by the time the playhead
    // gets here.
    record.replayCount = RingSequencer::stutterReplaySteps (model, stutterScheduler, step,
                                                            record.replaySteps.data(), DisplayStep::maxReplaySteps);
}

//==============================================================================
void StandaloneSequencer::showReachedSteps (double upToBeat)
{
    // Records wait in the order they were scheduled, so the first one not yet reached ends the
    // loop. One tick can show several, and the last becomes the shown step.
    while (displayCount > 0 && displayQueue[(size_t) displayHead].beat <= upToBeat + reachTolerance)
    {
        showDisplayStep (displayQueue[(size_t) displayHead]);
        displayHead = (displayHead + 1) % displayQueueSize;
        --displayCount;
    }
}

void StandaloneSequencer::showDisplayStep (const DisplayStep& record)
{
    shownStepIndex = static_cast<std::int32_t> (record.step);

    for (int h = 0; h < record.hitCount; ++h)
        output.flashPad (record.hits[(size_t) h].pad, seriesOf (record.hits[(size_t) h]));

    if (! record.replaying)
        flashRingCell (record.step);

    for (int r = 0; r < record.replayCount; ++r)
    {
        const auto source = record.replaySteps[(size_t) r];
        flashRingCell (source);
        // Only the source step numbers were queued, so their pads are looked up in the pattern as
        // it is at the moment of showing.
        const int count = sequencer.collectPadHits (source, stepHits.data(), static_cast<int> (stepHits.size()));
        for (int h = 0; h < count; ++h)
            output.flashPad (stepHits[(size_t) h].pad, seriesOf (stepHits[(size_t) h]));
    }
}

void StandaloneSequencer::flashRingCell (std::int64_t step)
{
    // Muted rings flash too: the cells show the pattern, the pads what sounds.
    std::array<RingHit, RingModel::ringCount> hits {};
    const int count = sequencer.ringHitsAtStep (step, hits.data(), static_cast<int> (hits.size()));
    for (int i = 0; i < count; ++i)
        output.flashCell (hits[(size_t) i].cell);

    // Unlike the rings, the centre cell stays dark while its lane is not audible. Only the number
    // of pulses matters here, not their values.
    if (model.centreAudible (model.centre))
    {
        std::array<float, 8> pulses {};
        if (sequencer.centreHits (step, pulses.data(), static_cast<int> (pulses.size())) > 0)
            output.flashCell (ringcells::centre);
    }
}

} // namespace zem::tovens
