#pragma once

#include "documents/KitViewState.h"
#include "documents/LoopExportRunner.h"
#include "engine/RingModel.h"
#include "engine/RingSequencer.h"
#include "engine/StutterScheduler.h"
#include "plugin/HostQueue.h"
#include "plugin/PluginParameters.h"
#include "view/DrumUiHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zem::tovens
{

class DrumEngine;

/** The VST3 instrument's processor: the engine, the ring model in three
    copies, the 41 host parameters, the pad sample paths, the state chunk
    and the queues between the audio thread and the main view.

    The ring model's three copies:
    - `liveModel`: edited by the view, the parameters and the state calls,
      always under `liveModelMutex()` (message thread and host threads; the
      main view takes the same mutex around its edits). Never touched by the
      audio thread.
    - `stagingModel`: the copy in transit, under `settingsLock`.
    - `audioModel`: the audio thread's own; written only at the top of a block.

    Parameter changes may arrive on any thread, the audio thread included
    (JUCE's VST3 wrapper applies the host's automation inside its process
    call). A change is stored as a pending value with a bit for each side;
    the audio thread applies pending values to its own copy at the top of the
    next block, and `liveModel` takes them under its mutex at the next
    publish (at once when the change came on a thread that may wait). So the
    audio thread never waits and `liveModel` is never written by two threads
    at once. A change the model clamps goes back to the host as the value
    that plays (echoClampedParameters).

    One lock order throughout: JUCE's parameter listener lock (a host's
    change arrives inside it), then `liveModelMutex()`, then the staging lock.
    So nothing here tells the parameters anything (setValueNotifyingHost)
    while it holds `liveModelMutex()`; the audio thread takes no lock but
    tries the staging lock once.

    The pads are kept as the files they name, so that their stored paths stay
    right when the workspace changes; a pad emptied by the user stays empty
    through editors and saved states. The audio thread's side (the host-synced
    sequencer, its MIDI and bypass) is in HostSyncedSequencer.cpp. */
class ZemTovensAudioProcessor final : public juce::AudioProcessor,
                                      public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int padCount = 16;
    static constexpr int padHitSlots = 512;
    static constexpr int ringHitSlots = 512;
    static constexpr int auditionSlots = 64;
    /** Hit records of one step (and, behind them, of a replayed step). */
    static constexpr int hitScratchSize = 4 * RingSequencer::maxPadHitsPerStep;
    /** Most MIDI channels one hit goes out on: 1, its voice's and 7..16. */
    static constexpr int maxChannelsPerHit = 12;
    /** Note-offs waiting for their beat: at most one for each note of each
        channel, as a note is ended before it starts again. */
    static constexpr int maxPendingNoteOffs = 16 * 128;
    /** Centre sub-hits that fall past the end of their block. */
    static constexpr int maxKeptHits = 256;
    /** MIDI events gathered before they go into the host's buffer (more are committed in batches). */
    static constexpr int maxBlockEvents = 8192;
    /** The fastest host tempo whose blocks the MIDI storage is reserved for. */
    static constexpr double maxReservedTempoBpm = 999.0;
    /** Bytes one short MIDI message takes in a juce::MidiBuffer: time, size, data. */
    static constexpr std::size_t midiEventBytes = sizeof (std::int32_t) + sizeof (std::uint16_t) + 3;
    /** Events of the host's own in a block that fit beside ours without allocating. */
    static constexpr int reservedHostEvents = 2048;
    /** Longest sample a pad takes, in seconds (as the main view caps it). */
    static constexpr double maxSampleSeconds = 600.0;

    // message thread -------------------------------------------------------------------
    ZemTovensAudioProcessor();
    ~ZemTovensAudioProcessor() override;

    const juce::String getName() const override { return "ZEM Tovens"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override { return tailSeconds.load (std::memory_order_relaxed); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The one program's name; a host's program list shows it. */
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The state chunk: the rhythm document, the samples marker, the pad paths. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Restores what it can read of a chunk; never fails, never crashes. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Any thread, the audio thread included: a host parameter changed. */
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Hands `liveModel` (with every pending parameter change) to the audio
        thread. Takes `liveModelMutex()`; may spin briefly on the staging lock. */
    void publishSettings();
    /** Sets every parameter from `liveModel`, notifying the host; the model
        itself is left as it is. Called after a restore. */
    void pushParametersFromSettings();
    /** Message thread (a timer calls it): every parameter changed since the
        last call, and those its change clamped (a ring's onsets, rotation and
        multiplier follow its steps), whose host value no longer plays as it
        says is set to the value that plays (a multiply value between two
        multipliers becomes the one it plays). Changes it makes are not read
        back into the model, so host and model settle at once. */
    void echoClampedParameters();

    /** "TOVENS_PACK_DIR" when it names a folder, else the pack in the music folder. */
    [[nodiscard]] static juce::File findPackFolder();
    /** The folder stored pad paths are relative to: the pack folder, then the
        workspace an editor's view last told. */
    void setWorkspaceFolder (const juce::File& folder);
    [[nodiscard]] juce::File getWorkspaceFolder();
    /** Loads the whole file into the pad, its channels mixed down to mono, as
        the view loads a sample; false (pad unchanged) for no engine, a pad
        outside 0..15, or a file readPadSample refuses (missing, unreadable,
        empty, too long). Does not set the pad's path. */
    bool loadPadSample (int pad, const juce::File& file);
    /** The sounds the constructor tried for its default kit and could not
        load, one line each as the view's notices word them; handed out once
        (the first editor shows them) and empty after that. Message thread. */
    [[nodiscard]] juce::StringArray takeStartupFailures();

    /** The engine; null when it could not be allocated. */
    [[nodiscard]] DrumEngine* getEngine() noexcept { return engine.get(); }
    /** Message thread: reports the engine's delay (the master-bus processor's
        while it is on) to the host as the latency when it has changed. A
        timer calls it five times a second. */
    void refreshLatency();
    /** Guards `liveModel` and the pad paths. Recursive. */
    [[nodiscard]] std::recursive_mutex& liveModelMutex() noexcept { return modelMutex; }
    /** The model the view edits; only under liveModelMutex(). */
    [[nodiscard]] RingModel& getLiveModel() noexcept { return liveModel; }
    /** A consistent copy of `liveModel` with every pending parameter change. */
    [[nodiscard]] RingModel copyLiveModel();
    /** The pad's file relative to the workspace when inside it, else its full
        path; a path that named no file here as it came; empty for an empty pad. */
    [[nodiscard]] juce::String getPadPath (int pad);
    /** A path in that form (relative to the workspace). Also marks the pads as
        set: an editor opened later loads none over them. */
    void setPadPath (int pad, const juce::String& path);
    /** True once the pads are the user's: the default kit loaded something,
        a state with pad lines was restored, or a view loaded or emptied a pad. */
    [[nodiscard]] bool holdsPadState() const noexcept { return padStateSet.load (std::memory_order_relaxed); }
    /** What the kit holds of the view's own editing state (pad records,
        pans, routing switches, delay sync, the kit's name), kept here for
        views that come and go and saved with the state; the pad records as
        the engine plays them. Message thread. */
    [[nodiscard]] KitViewState getKitViewState();
    /** The view's record after its edits (the engine holds the rest). */
    void setKitViewState (const KitViewState& state);
    [[nodiscard]] juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

    /** The loop export an editor's view started: it goes on when the editor
        closes and the next editor shows its result; destroying the processor
        cancels it. Message thread. */
    [[nodiscard]] loop_export::LoopExportRunner& getLoopExports() noexcept { return loopExports; }

    /** Message thread: a pad played in the view (dropped when the queue is full). */
    void auditionPad (int pad, float velocity) noexcept;
    /** Message thread: at most min(capacity, 64) waiting hits, oldest first. */
    int drainPadHits (HostPadHit* out, int capacity) noexcept;
    int drainRingHits (std::int32_t* out, int capacity) noexcept;

    // readouts of the audio thread (relaxed: each a whole value, at most a block old)
    [[nodiscard]] std::int32_t getHostStep() const noexcept { return hostStep.load (std::memory_order_relaxed); }
    [[nodiscard]] double getHostStepPosition() const noexcept { return hostStepPosition.load (std::memory_order_relaxed); }
    [[nodiscard]] bool isHostSynced() const noexcept { return hostSyncedReadout.load (std::memory_order_relaxed); }
    [[nodiscard]] std::int32_t getStutterRate() const noexcept { return stutterRateReadout.load (std::memory_order_relaxed); }
    [[nodiscard]] double getStutterBeats() const noexcept { return stutterBeatsReadout.load (std::memory_order_relaxed); }
    [[nodiscard]] std::int32_t getStutterStep() const noexcept { return stutterStepReadout.load (std::memory_order_relaxed); }

    // audio thread ------------------------------------------------------------------------
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: every sounding note ends in this block, the host's MIDI passes. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    /** The audio copy as of the last block (tests and the sequencer). */
    [[nodiscard]] const RingModel& getAudioModel() const noexcept { return audioModel; }
    /** Audio thread (or tests between blocks): note-offs and kept hits waiting. */
    [[nodiscard]] int pendingNoteOffCount() const noexcept { return pendingCount; }
    [[nodiscard]] int keptHitCount() const noexcept { return keptCount; }

private:
    struct EngineDeleter
    {
        void operator() (DrumEngine* e) const noexcept;
    };

    /** A spin lock whose every access is in this file, so that the thread
        sanitizer sees both sides. */
    class SettingsLock
    {
    public:
        bool tryEnter() noexcept { return ! held.exchange (true, std::memory_order_acquire); }
        void enter() noexcept;
        void exit() noexcept { held.store (false, std::memory_order_release); }
    private:
        std::atomic<bool> held { false };
    };

    static std::unique_ptr<DrumEngine, EngineDeleter> makeEngine() noexcept;
    /** After pushParametersFromSettings: the multiply parameters take the
        saved host values that play the model's multipliers. */
    void restoreMultiplyValues (const std::optional<std::array<float, RingModel::ringCount>>& values);
    void loadDefaultKit();
    void applyPackDefaultKit (const juce::File& folder);
    /** loadPadSample with the reason it failed ("Sample "<name>" skipped: ..."). */
    juce::Result decodeIntoPad (int pad, const juce::File& file);
    void setMasterSectionToFxChainDefaults();
    /** Audio thread, top of a block: a waiting publish (lock tried once) and pending parameters. */
    void takeSettings() noexcept;

    // The host-synced sequencer (audio thread, HostSyncedSequencer.cpp) ---------------
    /** A note-off waiting for its beat. */
    struct PendingNoteOff
    {
        double beat = 0.0;
        std::uint64_t block = 0;    // block of the note-on ...
        std::int32_t onOffset = 0;  // ... and its offset there
        std::uint8_t channel = 1;
        std::uint8_t note = 0;
    };

    /** A centre sub-hit due in a later block, on one channel. */
    struct KeptHit
    {
        double beat = 0.0;
        double gate = 0.0;
        float velocity = 0.0f;
        std::int32_t pad = -1;      // the pad on the first channel's record, -1 on the others
        std::uint8_t channel = 1;
        std::uint8_t note = 0;
    };

    /** The host's loop, in beats (end above start). */
    struct LoopRange
    {
        double start = 0.0, end = 0.0;
    };

    /** A stretch of the host's timeline inside the block: samples
        [firstSample, endSample) play beats [startBeat, endBeat). */
    struct Span
    {
        double firstSample = 0.0, endSample = 0.0;
        double startBeat = 0.0, endBeat = 0.0;
    };

    /** Clears the buffer, takes the settings and the engine's commands, ends
        the notes left from before a release. */
    void startBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    /** Notes of the pads played in the view; their note-offs at offBeat. */
    void drainAuditionQueue (juce::MidiBuffer& midi, int n, double offBeat) noexcept;
    void runHostSync (juce::MidiBuffer& midi, int n, double tempo, double position, std::optional<LoopRange> loop) noexcept;
    void sequenceSpan (juce::MidiBuffer& midi, int n, const Span& span, double samplesPerBeat, double beatsPerSecond) noexcept;
    /** At a loop end: what sounds on keeps its length, what was kept for later is dropped. */
    void wrapTimeline (const LoopRange& loop) noexcept;
    /** The transport stopped (or bypass began): notes end, the stutter stops. */
    void leaveHostSync (juce::MidiBuffer& midi) noexcept;
    void emitStepHits (juce::MidiBuffer& midi, std::int64_t step, int stepOffset, double stepBeat, int n) noexcept;
    void emitScheduledHits (juce::MidiBuffer& midi, int n) noexcept;
    /** Every pending note-off at the offset, now. */
    void flushNoteOffs (juce::MidiBuffer& midi, int offset) noexcept;
    /** The pending note-offs due in the current span. */
    void emitDueNoteOffs (juce::MidiBuffer& midi, int n) noexcept;
    /** The sample of a beat in the current span, or INT_MAX when it is not due in it. */
    [[nodiscard]] int dueOffset (double beat, int n) const noexcept;
    void addPending (const PendingNoteOff& off) noexcept;
    void removePending (int index) noexcept;
    void pushRingHits (std::int64_t step) noexcept;
    void applyStutterAction (const StutterAction& action, int offset, double beatsPerSecond) noexcept;
    /** A note-on now and its note-off at offBeat. The same note sounding on
        the channel ends first (or, started at the same sample, is one note). */
    void noteOnWithNoteOff (juce::MidiBuffer& midi, int channel, int note, float velocity, int offset,
                            double offBeat, int n) noexcept;
    /** One MIDI event of this block, in the order made. */
    struct BlockEvent
    {
        std::int32_t time = 0;
        std::uint32_t order = 0;
        std::array<std::uint8_t, 3> bytes {};
    };

    void addNoteOn (juce::MidiBuffer& midi, int channel, int note, juce::uint8 velocity, int offset) noexcept;
    void addNoteOff (juce::MidiBuffer& midi, int channel, int note, int offset) noexcept;
    void addShortMessage (juce::MidiBuffer& midi, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          int offset) noexcept;
    /** Puts the block's events into the host's buffer, sorted by time, after the
        host's own events of the same time. */
    void commitMidi (juce::MidiBuffer& midi) noexcept;
    static void appendMidiEvent (juce::MidiBuffer& midi, int time, const juce::uint8* bytes, int size) noexcept;
    /** Message thread, in prepareToPlay: MIDI storage for the worst case of
        a block of up to maximumBlockSize samples at up to maxReservedTempoBpm. */
    void reserveMidi (double rate, int maximumBlockSize);
    /** Audio thread, top of a block: the host's buffer gets reserved storage. */
    void useReservedMidi (juce::MidiBuffer& midi) noexcept;

    std::unique_ptr<DrumEngine, EngineDeleter> engine;
    RingModel liveModel;
    RingModel audioModel;
    SettingsLock settingsLock;
    RingModel stagingModel;
    RingSequencer sequencer { audioModel };
    std::atomic<std::int32_t> publishGeneration { 0 };
    std::int32_t appliedGeneration = -1;
    std::recursive_mutex modelMutex;

    // Parameter changes waiting for each side: bit i for parameter i.
    std::array<std::atomic<float>, 41> pendingValues {};
    std::atomic<std::uint64_t> pendingForLive { 0 };
    std::atomic<std::uint64_t> pendingForAudio { 0 };
    std::atomic<std::thread::id> audioThread {};
    /** Parameters to compare with the model on the message thread: bit i for parameter i. */
    std::atomic<std::uint64_t> parametersToCheck { 0 };
    struct ParameterEcho final : juce::Timer
    {
        explicit ParameterEcho (ZemTovensAudioProcessor& p) : owner (p) {}
        void timerCallback() override { owner.echoClampedParameters(); }
        ZemTovensAudioProcessor& owner;
    };
    ParameterEcho parameterEcho { *this };
    loop_export::LoopExportRunner loopExports;

    /** Each ring's steps as `liveModel` holds them (or as the host just set
        them), for the multiply parameters' texts; any thread reads them. */
    params::RingStepCounts ringSteps {};
    juce::AudioProcessorValueTreeState parameters;
    double sampleRate = 44100.0;
    double expectedBlockStart = -1.0;
    bool hostSynced = false;
    /** Set by releaseResources: the notes still sounding end in the next block. */
    bool flushPendingAtNextBlock = false;
    bool bypassed = false;
    std::array<PadHit, hitScratchSize> hitScratch {};
    std::array<double, RingSequencer::maxPadHitsPerStep> hitOffsets {};
    std::array<PendingNoteOff, maxPendingNoteOffs> pendingNoteOffs {};
    int pendingCount = 0;
    /** The pending note-off of channel x 128 + note, -1 none. */
    std::array<std::int16_t, maxPendingNoteOffs> pendingSlot = [] { std::array<std::int16_t, maxPendingNoteOffs> a {}; a.fill (-1); return a; }();
    Span span;                      // the span being sequenced, while spanActive
    double spanSamplesPerBeat = 0.0;
    bool spanActive = false;
    std::array<KeptHit, maxKeptHits> keptHits {};
    int keptCount = 0;
    std::array<BlockEvent, maxBlockEvents> blockEvents {};
    int blockEventCount = 0;
    juce::MidiBuffer mergedMidi;
    /** Storage reserved for the host's buffer: handed over by swapping (two,
        for hosts that alternate two buffers). */
    std::array<juce::MidiBuffer, 2> spareMidi;
    /** The storage reserveMidi gave the spares, wherever it is now. */
    std::array<const juce::uint8*, 2> reservedMidiStorage {};
    std::uint64_t blockCounter = 0;
    std::atomic<double> tailSeconds { 0.0 };
    /** Set by a restore: the next block applies the engine's commands settled
        (effects and smoothers start at the restored settings, voices stop). */
    std::atomic<bool> settleAtNextBlock { false };
    /** What a pad holds: the file it names (which may be missing), or the
        stored text of a path that names no file here (kept to be saved again). */
    struct PadSource
    {
        juce::File file;
        juce::String unresolved;
    };
    [[nodiscard]] juce::String storedForm (const PadSource& source) const;
    /** One pad line of a restored chunk; under liveModelMutex(). */
    void restorePad (int pad, const juce::String& path, const juce::File& savedWorkspace,
                     juce::Array<juce::File>& sounds, bool& scanned);

    std::array<PadSource, padCount> padSources;     // under modelMutex
    KitViewState kitState;                          // under modelMutex
    juce::File workspace;                           // under modelMutex
    juce::StringArray startupFailures;              // under modelMutex; see takeStartupFailures
    std::atomic<bool> padStateSet { false };
    StutterScheduler stutterScheduler;
    std::atomic<std::int32_t> stutterRateReadout { -1 };
    std::atomic<double> stutterBeatsReadout { -1.0 };
    std::atomic<std::int32_t> stutterStepReadout { -1 };
    std::atomic<bool> hostSyncedReadout { false };

public:
    HostQueue<RingCellHit, ringHitSlots> ringHitQueue;
    HostQueue<HostPadHit, padHitSlots> padHitQueue;
    HostQueue<AuditionRequest, auditionSlots> auditionQueue;

private:
    std::atomic<std::int32_t> hostStep { 0 };
    std::atomic<double> hostStepPosition { 0.0 };

    /** Follows the master-bus switch (set by the view, a restored state or a kit). */
    struct LatencyWatch final : private juce::Timer
    {
        explicit LatencyWatch (ZemTovensAudioProcessor& p) : processor (p) {}
        ~LatencyWatch() override { stopTimer(); }
        /** Once the processor is built: in a plug-in its message thread is
            one of its own, which would otherwise call back into a half-made
            processor. */
        void start() { startTimerHz (5); }
        void timerCallback() override { processor.refreshLatency(); }
        ZemTovensAudioProcessor& processor;
    };
    LatencyWatch latencyWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZemTovensAudioProcessor)
};

} // namespace zem::tovens
