#pragma once

#include "documents/LoopExportOptions.h"
#include "documents/LoopRender.h"
#include "engine/RingModel.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

/** The loop export without its dialogs: from the live model and engine to a
    WAV file and a standard MIDI file, rendered on a thread of its own.

    Message thread: LoopExportTask::start copies the model, lists the loop's events
    and builds a private engine that copies the live engine's settings and
    samples (with or without effects), so playback goes on undisturbed.
    Export thread: render, normalise, write the WAV file, then the MIDI file,
    each to a temporary file, put both in place together once both were
    written, and post one result back to the message thread. No lock is taken; the engine and the events are written by nobody
    else once the thread runs.

    Whatever goes wrong in the job (a failed write, running out of memory,
    any exception) comes back as a failed result naming the files that
    failed; nothing escapes the thread. The owner of a running export can
    cancel it or wait for it; destroying the task cancels and waits, so no
    export outlives the engine or the plug-in that started it. */
namespace zem::tovens
{

class DrumEngine;

namespace loop_export
{

/** Everything one export thread works on; shared with nobody mutable. */
struct LoopExportJob
{
    std::shared_ptr<DrumEngine> engine;                     // private, prepared, state copied
    std::shared_ptr<const std::vector<PadEvent>> events;
    RingModel model;
    std::int64_t lengthSteps = 0;                           // steps of one exported cycle
    std::int32_t repeats = 1;                               // 1..8
    double sampleRate = 48000.0;
    juce::File wavFile;
    double loopBeats = 0.0;                                 // lengthSteps x 0.25 x repeats
    LoopExportOptions options;
};

struct LoopExportResult
{
    bool ok = false;
    bool cancelled = false;                 // stopped by its owner; nothing was replaced
    juce::File wavFile;
    juce::File midiFile;                    // empty when no MIDI file was asked for
    std::vector<juce::File> failedFiles;    // the WAV, or the MIDI file when only it failed
    std::vector<juce::String> failureReasons; // beside failedFiles: why each one failed (may be empty)
};

// Option and naming rules -------------------------------------------------------------------------
/** Repeats clamped to 1..8. */
[[nodiscard]] int exportRepeats (const LoopExportOptions& options) noexcept;
/** 16 or 32 as given, any other depth 24. */
[[nodiscard]] int exportBitDepth (const LoopExportOptions& options) noexcept;
/** The cycle of loopLengthSteps in bars, for the card's length stepper. */
[[nodiscard]] double loopCycleBars (const RingModel& model) noexcept;
/** "ZEM Tovens Loop - 120 BPM.wav": the tempo rounded, halves to even. */
[[nodiscard]] juce::String defaultExportFileName (double bpm);
/** The remembered folder when it exists, else the user's music folder. */
[[nodiscard]] juce::File exportStartFolder (const juce::File& lastExportFolder);
/** The dialog's choice with the extension "wav" (any other one replaced). */
[[nodiscard]] juce::File withWavExtension (const juce::File& chosen);
/** The MIDI file beside a WAV file. */
[[nodiscard]] juce::File midiFileFor (const juce::File& wavFile);
/** The stand-alone's output line: "Exported " or "Export failed: ", the WAV path, a line feed. */
[[nodiscard]] juce::String exportReportLine (bool ok, const juce::File& wavFile);
/** For a failed export (not a cancelled one): "Could not write " and the
    file that failed, both when both failed, each with the reason it failed
    ("Could not write /a/take.wav: Permission denied"). */
[[nodiscard]] juce::String exportFailureMessage (const LoopExportResult& result);

// The export itself --------------------------------------------------------------------------------
/** Message thread: the job for the live model and engine. Throws what the
    allocations throw (the sample copies, the event list). */
[[nodiscard]] LoopExportJob prepareLoopExport (const RingModel& model, const DrumEngine& liveEngine,
                                               const juce::File& wavFile, const LoopExportOptions& options);

/** Renders and writes the files on the calling thread, making the WAV file's
    folder first when it does not exist yet; never throws. */
[[nodiscard]] LoopExportResult runLoopExportJob (const LoopExportJob& job,
                                                 const std::atomic<bool>* cancel = nullptr) noexcept;

/** One export running on its own thread. Create, cancel, wait for and
    destroy it on the message thread. */
class LoopExportTask
{
public:
    /** Called on the message thread with the result, unless the task has
        been destroyed before the message arrives. */
    using Completion = std::function<void (const LoopExportResult&)>;

    /** Message thread: prepares the job and starts the thread. A failure to
        prepare (out of memory) or to start the thread is reported through
        the completion like any other failed export. */
    static std::unique_ptr<LoopExportTask> start (const RingModel& model, const DrumEngine& liveEngine,
                                                  const juce::File& wavFile, const LoopExportOptions& options,
                                                  Completion onFinished);
    /** Starts a prepared job. */
    static std::unique_ptr<LoopExportTask> start (LoopExportJob job, Completion onFinished);

    /** Cancels and waits for the thread. */
    ~LoopExportTask();
    LoopExportTask (const LoopExportTask&) = delete;
    LoopExportTask& operator= (const LoopExportTask&) = delete;

    /** Asks the job to stop at its next block or chunk of the write; it then
        replaces neither file. */
    void cancel() noexcept;
    /** Waits until the job has ended (-1: for ever); true when it has. */
    bool waitForFinish (int timeoutMs = -1);
    [[nodiscard]] bool isFinished() const noexcept { return finished.load (std::memory_order_acquire); }
    /** The job's result; valid once isFinished(). */
    [[nodiscard]] const LoopExportResult& result() const noexcept { return outcome; }

private:
    struct Link;

    LoopExportTask (LoopExportJob job, bool prepared, Completion onFinished);
    void run() noexcept;

    LoopExportJob job;
    bool prepared;
    LoopExportResult outcome;
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> finished { false };       // release: outcome is written before
    std::shared_ptr<Link> link;                 // the posted result reaches the completion only while it lives
    std::thread worker;                         // joined by waitForFinish or the destructor
};

} // namespace loop_export
} // namespace zem::tovens
