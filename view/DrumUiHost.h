#pragma once

#include "documents/KitViewState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <optional>

namespace juce
{
class AudioDeviceManager;
}

namespace zem::tovens
{
namespace loop_export
{
class LoopExportRunner;
}

class DrumEngine;
class TransportClock;
class DrumAudioPlayer;
struct RingModel;

/** The master volume a host's engine starts at (the view's "Volume" 75 %). */
inline constexpr float defaultMasterGain = 0.75f;

/** A pad hit reported by the plug-in's audio thread to the view. */
struct HostPadHit
{
    std::int32_t pad = 0;         // 0..15
    std::int32_t ring = -1;       // ring 0..3 that played it; -1 the centre lane or a hit kept past its block
    float velocity = 1.0f;        // 0..1
};

/** Ring cells as the audio side reports them to the view: 0 is the centre
    lane; rings 0..3 are drawn for this numbering with 8, 12, 16 and 24 cells
    numbered from 1, 9, 21 and 37, so 1..60 cover the four rings. */
namespace ringcells
{
    inline constexpr std::int32_t centre = 0;
    inline constexpr std::int32_t last = 60;
    inline constexpr std::int32_t cellCounts[4] { 8, 12, 16, 24 };
    inline constexpr std::int32_t firstCells[4] { 1, 9, 21, 37 };

    /** The cell of step s of a ring of n steps: floor(s x cells / n) mod cells
        plus the ring's first number; -1 for a ring outside 0..3 or n < 1. */
    [[nodiscard]] constexpr std::int32_t cellOf (int ring, int step, int steps) noexcept
    {
        if (ring < 0 || ring > 3 || steps < 1)
            return -1;
        const auto cells = static_cast<std::int64_t> (cellCounts[ring]);
        const auto scaled = static_cast<std::int64_t> (step) * cells;
        auto cell = scaled / steps;
        if (scaled % steps != 0 && scaled < 0)
            --cell; // floor, also for steps before 0
        cell = ((cell % cells) + cells) % cells;
        return static_cast<std::int32_t> (cell) + firstCells[ring];
    }

    /** Whether the view draws this number (0..60). */
    [[nodiscard]] constexpr bool isDrawn (std::int32_t cell) noexcept { return cell >= centre && cell <= last; }
} // namespace ringcells

/** What the main view needs of the program that shows it: the stand-alone
    (AppDrumHost) or the plug-in (PluginDrumHost). The view holds a reference
    and never deletes it; every call comes from the message thread.

    The ring model, engine, clock and device manager are cached by the view
    when it is built and must stay valid for its whole life. Answers that the
    plug-in's audio thread writes (host step and position, sync, stutter) are
    single relaxed loads, at most one block old. */
class DrumUiHost
{
public:
    virtual ~DrumUiHost() = default;

    /** The model the view edits and saves; never null. */
    virtual RingModel* getRingModel() = 0;
    /** Null only when the plug-in could not allocate one. */
    virtual DrumEngine* getEngine() = 0;
    virtual TransportClock* getTransportClock() = 0;
    /** The role, read once by the view when it is built. */
    virtual bool isStandalone() = 0;

    // What only one of the two roles answers; the defaults are the other
    // role's "no answer", so a host or a stand-in writes only what it uses.

    /** Stand-alone: the audio device (null hides the audio-output settings). */
    virtual juce::AudioDeviceManager* getDeviceManager() { return nullptr; }
    /** Stand-alone: the player (null: Play/Stop and the keys skip it). */
    virtual DrumAudioPlayer* getAudioPlayer() { return nullptr; }

    /** Plug-in: the current sixteenth step of the host transport. */
    virtual std::int32_t getHostStep() { return 0; }
    /** Plug-in: the host position in sixteenths. */
    virtual double getHostStepPosition() { return 0.0; }
    virtual bool isHostSynced() { return false; }
    /** Plug-in: division slot 0..7 of the running stutter, -1 when none. */
    virtual std::int32_t getStutterRate() { return -1; }
    /** Plug-in: beats since the running stutter started, -1.0 when none. */
    virtual double getStutterBeats() { return -1.0; }
    /** Plug-in: the step the rings should show while a stutter replays, -1 for the host step. */
    virtual std::int32_t getStutterStep() { return -1; }

    /** Plug-in: hands the edited ring model to the audio side; may block briefly. */
    virtual void publishRingModel() {}
    /** Plug-in: the path held for pads 0..15; empty for any other index. */
    virtual juce::String getPadSamplePath (std::int32_t) { return {}; }
    /** Plug-in: relative to the workspace with "/" separators when inside it,
        else absolute; empty when the pad was cleared. Other indices are ignored. */
    virtual void setPadSamplePath (std::int32_t, const juce::String&) {}
    /** The view's workspace folder, which the relative paths of
        setPadSamplePath and getPadSamplePath are relative to; told before
        every scan of it. */
    virtual void setWorkspaceFolder (const juce::File&) {}
    /** Plug-in: a pad played from the view (the view triggers the engine itself). */
    virtual void auditionPad (std::int32_t, float) {}
    /** Plug-in: pad hits, oldest first, at most min(capacity, 64); returns the count written. */
    virtual std::int32_t drainPadHits (HostPadHit*, std::int32_t) { return 0; }
    /** Plug-in: ring cell numbers (see ringcells), oldest first, at most min(capacity, 64). */
    virtual std::int32_t drainRingHits (std::int32_t*, std::int32_t) { return 0; }

    /** The mutex that every writer of the ring model holds, or null when the
        model has only one thread (the stand-alone). In the plug-in, host
        threads and state calls also write it; the view holds this (through
        RingModelEdit) around each of its own edits and reads of several
        fields, never while it waits for anything else. */
    virtual std::recursive_mutex* getRingModelMutex() { return nullptr; }

    /** True when the host already holds the pads (the plug-in restored them,
        loaded its default kit or an earlier view set them): the view then
        loads none at construction and shows the host's. */
    virtual bool holdsPadState() { return false; }

    /** The sounds the host tried to load before any view was built (the
        plug-in's default kit) and could not, one line each, worded as the
        view's "Some Samples Were Not Loaded" lines; handed out once, so only
        the first view shows them. */
    virtual juce::StringArray takeStartupFailures() { return {}; }

    /** What the host keeps of the view's kit state (the pad panel's records,
        pans, routing switches, delay sync, the kit's name): the plug-in
        restores it with a project and keeps it while no editor is open. A
        view built on a host that holds its pads takes it in place of its
        own defaults; nothing when the view alone owns it (the stand-alone). */
    virtual std::optional<KitViewState> getHostKitViewState() { return std::nullopt; }
    /** The view's kit state after it changed, for the host to keep and save. */
    virtual void setHostKitViewState (const KitViewState&) {}

    /** The loop export of the program, which outlives the view (closing the
        view or the editor neither cancels nor loses it); null: the view runs
        its own. */
    virtual loop_export::LoopExportRunner* getLoopExports() { return nullptr; }
};

/** Holds the host's ring-model mutex, when it has one, for one edit. */
class RingModelEdit
{
public:
    explicit RingModelEdit (DrumUiHost& host)
    {
        if (auto* m = host.getRingModelMutex())
            lock = std::unique_lock (*m);
    }

private:
    std::unique_lock<std::recursive_mutex> lock;
};

} // namespace zem::tovens
