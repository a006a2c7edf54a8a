#pragma once

// The stand-alone program's step sequencer. It runs on the message thread,
// from the view's 60 Hz tick: each tick it works out the current beat from
// the audio player's sample clock, schedules every sixteenth step that falls
// before now plus one audio block plus 50 ms, and hands each step's hits to
// the audio thread as time-stamped player events (or, with no live player,
// as delayed engine commands), to the MIDI outputs as timed notes, and to a
// display queue that flashes the pads and ring cells once the playhead
// reaches the step. With "MIDI In" as the clock source the beat, tempo and
// running state come from the transport clock, and each step passed since
// the last tick plays at once.
//
// The clocks are passed in (the high-resolution millisecond counter), so a
// test steps time by hand. Message thread only; in the plug-in the processor
// sequences inside the audio callback instead.

#include "view/DisplayStep.h"
#include "view/DrumAudioPlayer.h"

#include "engine/RingSequencer.h"
#include "engine/StutterScheduler.h"
#include "engine/TransportClock.h"

#include <array>
#include <cstdint>
#include <functional>

namespace zem::tovens
{

class DrumEngine;
struct RingModel;

class StandaloneSequencer
{
public:
    /** Where the sequencer's results go besides the audio thread. */
    class Output
    {
    public:
        virtual ~Output() = default;
        /** A pad played by a ring (series 0..3) or the centre lane (4), as the playhead reaches it. */
        virtual void flashPad (int pad, int series) = 0;
        /** A ring cell in the ring view's numbering (ringcells), as the playhead reaches it. */
        virtual void flashCell (std::int32_t cell) = 0;
        /** A hit's note pairs on all of its channels, `delaySeconds` from now. */
        virtual void sendHitNotes (const PadHit& hit, double delaySeconds) = 0;
        /** Every MIDI output's sounding notes end now. */
        virtual void silenceNotes() = 0;
        /** The transport started or stopped without a click of Play (the clock, a clock-source change). */
        virtual void playStateChanged() = 0;
    };

    struct Clocks
    {
        /** The high-resolution millisecond counter: the player's liveness and the clock without a player. */
        std::function<double()> milliseconds;
    };

    /** `player` answers the host's audio player (null without one); the engine may be null. */
    StandaloneSequencer (RingModel& model, DrumEngine* engine, TransportClock& clock,
                         std::function<DrumAudioPlayer*()> player, Output& output);

    /** The clock source: TransportClock::internal (0) or TransportClock::midiIn (1). */
    void setClockSource (int source);
    [[nodiscard]] int clockSource() const noexcept { return clockSourceIndex; }
    /** Replaces the clocks (tests step time by hand). */
    void setClocks (Clocks newClocks) { clocks = std::move (newClocks); }

    /** One tick of the view: drives the internal clock by `frameSeconds` (or
        checks the MIDI clock for loss), then advances the sequencer. */
    void tick (double frameSeconds);
    /** Schedules the steps now due and shows those the playhead reached. */
    void advance();

    /** Play or Stop with the internal clock (the MIDI clock decides otherwise); false when it did nothing. */
    bool togglePlay();
    /** Stops and drops what was scheduled; loops finish, MIDI notes end, the stutter stops. */
    void stop();
    /** Escape: stops (internal clock) and cuts every tail at once. */
    void stopAndCutTails();
    /** A held stutter whose slot or key was let go ends now, not on the next step. */
    void releaseHeldStutter();

    [[nodiscard]] bool isPlaying() const noexcept { return playing; }
    [[nodiscard]] double currentBeat() const noexcept { return beat; }
    [[nodiscard]] std::int32_t displayStep() const noexcept { return shownStepIndex; }
    /** The step the rings show: while a stutter repeats, the replayed one. */
    [[nodiscard]] std::int32_t shownStep() const;
    [[nodiscard]] const StutterScheduler& stutter() const noexcept { return stutterScheduler; }
    /** True once after the stutter started, stopped or was reset. */
    [[nodiscard]] bool takeStutterChange() noexcept { return std::exchange (stutterChanged, false); }
    /** Scheduled steps the playhead has not reached yet. */
    [[nodiscard]] int pendingDisplaySteps() const noexcept { return displayCount; }
    /** Whether the internal clock's anchor was taken since the last start. */
    [[nodiscard]] bool isAnchored() const noexcept { return anchorValid; }
    /** The step evaluator (cycle length, MIDI notes and channels of a hit). */
    [[nodiscard]] const RingSequencer& steps() const noexcept { return sequencer; }

private:
    [[nodiscard]] DrumAudioPlayer* activePlayer();
    [[nodiscard]] double playerClockSeconds (const DrumAudioPlayer* p) const;
    void resetStutter();
    void dropScheduled();
    void scheduleSteps (double fromBeat, double toBeat, DrumAudioPlayer* p, double now);
    void scheduleClockedSteps (double fromBeat, double toBeat, DrumAudioPlayer* p, double now);
    void applyStutterAction (const StutterAction& action, double timeSeconds, DrumAudioPlayer* p, double now);
    void playStep (std::int64_t step, double stepBeat, double timeSeconds, DrumAudioPlayer* p, double now);
    void showReachedSteps (double upToBeat);
    void showDisplayStep (const DisplayStep& record);
    void flashRingCell (std::int64_t step);

    RingModel& model;
    DrumEngine* engine;
    TransportClock& transportClock;
    std::function<DrumAudioPlayer*()> player;
    Output& output;
    Clocks clocks;
    RingSequencer sequencer;
    StutterScheduler stutterScheduler;
    std::array<PadHit, RingSequencer::maxPadHitsPerStep> stepHits {}; // scratch of one step's hits

    int clockSourceIndex = TransportClock::internal;
    bool playing = false;
    double beat = 0.0;                // the playhead in beats
    std::int32_t shownStepIndex = 0;  // the step last reached by the playhead
    bool stutterChanged = true;

    // The anchor: at `anchorTime` seconds on the player clock the playhead stood
    // at `anchorBeat`, moving at `anchorTempo` BPM since. Re-taken on start,
    // on a change of device rate (or the player coming or going) and on a tempo change.
    double anchorTime = 0.0;
    double anchorBeat = 0.0;
    double anchorTempo = 120.0;
    double scheduledUntil = 0.0;       // beat up to which steps have been scheduled
    bool anchorValid = false;
    double anchorRate = 0.0;           // player rate when the anchor was taken, 0 without a player
    double lastStutterStart = 0.0;     // seconds of the last stutter start issued

    static constexpr int displayQueueSize = 64;
    std::array<DisplayStep, displayQueueSize> displayQueue {}; // scheduled steps waiting for the playhead
    std::int32_t displayHead = 0;      // oldest record
    std::int32_t displayCount = 0;

    bool clockedStarted = false;       // MIDI In: playing from a start mark; scheduledUntil is the high-water mark
    std::uint32_t clockPass = 0;       // MIDI In: the clock's pass (Start, Song Position) last seen
    bool passFromItsStart = false;     // MIDI In: a new pass waits to be played from where it began

    JUCE_DECLARE_NON_COPYABLE (StandaloneSequencer)
};

} // namespace zem::tovens
