#include "documents/LoopExportDriver.h"

#include "documents/FolderPaths.h"
#include "documents/LoopExportFiles.h"
#include "documents/MidiFileWriter.h"
#include "engine/DrumEngine.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zem::tovens::loop_export
{

// Option and naming rules -------------------------------------------------------------------------

int exportRepeats (const LoopExportOptions& options) noexcept
{
    return std::clamp (options.repeats, 1, 8);
}

int exportBitDepth (const LoopExportOptions& options) noexcept
{
    return options.bitDepth == 16 || options.bitDepth == 32 ? options.bitDepth : 24;
}

double loopCycleBars (const RingModel& model) noexcept
{
    return static_cast<double> (loopLengthSteps (model)) / 16.0;
}

juce::String defaultExportFileName (double bpm)
{
    // Halves go to the even neighbour (the default rounding mode of nearbyint).
    const double tempo = std::isfinite (bpm) ? std::clamp (bpm, -1.0e9, 1.0e9) : 120.0;
    const auto rounded = static_cast<long long> (std::nearbyint (tempo));
    return "ZEM Tovens Loop - " + juce::String (rounded) + " BPM.wav";
}

juce::File exportStartFolder (const juce::File& lastExportFolder)
{
    if (lastExportFolder.isDirectory())
        return lastExportFolder;
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

// Named from the bytes of the path: JUCE's own extension change misreads a
// folder whose name is not UTF-8 text.
juce::File withWavExtension (const juce::File& chosen)
{
    return fileNameOf (chosen).endsWithIgnoreCase (".wav") ? chosen : siblingOf (chosen, fileStemOf (chosen) + ".wav");
}

juce::File midiFileFor (const juce::File& wavFile)
{
    return siblingOf (wavFile, fileStemOf (wavFile) + ".mid");
}

juce::String exportReportLine (bool ok, const juce::File& wavFile)
{
    return juce::String (ok ? "Exported " : "Export failed: ") + wavFile.getFullPathName() + "\n";
}

juce::String exportFailureMessage (const LoopExportResult& result)
{
    juce::StringArray paths, reasons;
    for (size_t i = 0; i < result.failedFiles.size(); ++i)
    {
        paths.add (result.failedFiles[i].getFullPathName());
        reasons.add (i < result.failureReasons.size() ? result.failureReasons[i] : juce::String());
    }
    if (paths.isEmpty())
        paths.add (result.wavFile.getFullPathName());

    reasons.removeEmptyStrings();
    reasons.removeDuplicates (false);
    if (reasons.isEmpty())
        return "Could not write " + paths.joinIntoString (" and ");
    if (reasons.size() == 1) // one reason for all of them
        return "Could not write " + paths.joinIntoString (" and ") + ": " + reasons[0];

    juce::StringArray each;
    for (size_t i = 0; i < result.failedFiles.size(); ++i)
        each.add (paths[(int) i] + " (" + result.failureReasons[i] + ")");
    return "Could not write " + each.joinIntoString (" and ");
}

// The export itself --------------------------------------------------------------------------------

namespace
{
    constexpr const char* prepareFailure = "not enough memory to prepare the export";
} // namespace

LoopExportJob prepareLoopExport (const RingModel& model, const DrumEngine& liveEngine, const juce::File& wavFile,
                                 const LoopExportOptions& options)
{
    LoopExportJob job;
    job.model = model;
    job.lengthSteps = exportLengthSteps (job.model, options.bars);
    job.repeats = exportRepeats (options);
    job.events = std::make_shared<const std::vector<PadEvent>> (collectPadEvents (job.model, job.lengthSteps, job.repeats));
    job.loopBeats = static_cast<double> (job.lengthSteps) * 0.25 * job.repeats;
    job.sampleRate = liveEngine.sampleRate() > 0.0f ? static_cast<double> (liveEngine.sampleRate()) : 48000.0;

    // Plain new: the engine is 64-byte aligned, which aligned operator new honours.
    job.engine = std::shared_ptr<DrumEngine> (new DrumEngine());
    job.engine->prepare (static_cast<float> (job.sampleRate));
    job.engine->copyStateFrom (liveEngine, options.withFx);

    job.wavFile = wavFile;
    job.options = options;
    return job;
}

LoopExportResult runLoopExportJob (const LoopExportJob& job, const std::atomic<bool>* cancel) noexcept
{
    const auto isCancelled = [cancel] { return cancel != nullptr && cancel->load (std::memory_order_relaxed); };

    // The WAV and MIDI files are a pair: each is written to a temporary file
    // beside its target, and the two replace their targets together, only
    // once both were written. Any failure leaves both earlier files as they
    // were (a full disk, say, that takes the MIDI file but not the WAV).
    LoopExportResult result;
    bool wavOk = false;
    bool midiOk = true;
    juce::String wavReason, midiReason;
    double renderedBeats = 0.0;
    std::unique_ptr<TemporaryBeside> wavTemporary, midiTemporary;
    const auto pathOf = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    const auto text = [] (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); };
    try
    {
        result.wavFile = job.wavFile;
        if (job.options.midiFile)
            result.midiFile = midiFileFor (job.wavFile);

        // A folder that does not exist yet (a fresh machine has no music folder) is made.
        const auto folder = parentFolderOf (job.wavFile);
        if (const auto made = createFolders (folder); made.failed())
            wavReason = "the folder " + folder.getFullPathName() + " could not be made (" + made.getErrorMessage() + ")";

        if (job.engine == nullptr || job.events == nullptr)
            wavReason = prepareFailure;
        else if (job.wavFile.isDirectory())
            wavReason = "a folder has that name";
        else if (wavReason.isEmpty())
        {
            // The channels live only for the WAV write, so the MIDI file is
            // written with the loop's memory already given back.
            std::vector<std::vector<float>> channels;
            const auto rendered = renderLoop (*job.engine, job.model, *job.events, job.lengthSteps, job.sampleRate,
                                              channels, job.repeats, job.options.letTailRingOut, cancel);
            if (! isCancelled())
            {
                renderedBeats = static_cast<double> (rendered.totalSamples) / job.sampleRate
                              * std::max (1.0, job.model.bpm) / 60.0;
                if (job.options.normalize)
                    normalizeLoop (channels);
                wavTemporary = std::make_unique<TemporaryBeside> (pathOf (job.wavFile));
                const auto written = writeLoopWav (*wavTemporary, channels, job.sampleRate, exportBitDepth (job.options), cancel);
                wavOk = written.wasOk();
                wavReason = written.getErrorMessage();
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        wavOk = false;
        wavReason = "not enough memory for the whole loop";
    }
    catch (...)
    {
        wavOk = false;
    }

    if (isCancelled())
    {
        result.cancelled = true;
        return result;
    }

    // Without its WAV file the MIDI file is not written at all: the earlier pair stays.
    if (job.options.midiFile && wavOk)
    {
        try
        {
            // Ends where the WAV ends (tail rounded up to a whole beat) or at the loop end, whichever is later.
            if (result.midiFile.isDirectory())
            {
                midiOk = false;
                midiReason = "a folder has that name";
            }
            else
            {
                midiTemporary = std::make_unique<TemporaryBeside> (pathOf (result.midiFile));
                const auto written = writeLoopMidiFile (*midiTemporary, job.model, *job.events,
                                                        std::max (job.loopBeats, renderedBeats));
                midiOk = written.wasOk();
                midiReason = written.getErrorMessage();
            }
        }
        catch (...)
        {
            midiOk = false;
        }
    }

    if (wavOk && midiOk && ! isCancelled())
    {
        const auto placed = midiTemporary != nullptr ? replaceTargetsTogether (*wavTemporary, *midiTemporary)
                                                     : wavTemporary->replaceTarget();
        if (! placed.ok)
        {
            // Neither replaced its target.
            wavOk = false;
            wavReason = text (placed.error);
        }
    }

    try
    {
        if (! wavOk)
        {
            result.failedFiles.push_back (result.wavFile);
            result.failureReasons.push_back (wavReason);
        }
        if (wavOk && ! midiOk)
        {
            result.failedFiles.push_back (result.midiFile);
            result.failureReasons.push_back (midiReason);
        }
    }
    catch (...)
    {
        // The flag below still tells the failure.
    }
    result.cancelled = isCancelled();
    result.ok = wavOk && midiOk && ! result.cancelled;
    return result;
}

// The export thread -----------------------------------------------------------------------------------

struct LoopExportTask::Link
{
    Completion completion;
};

std::unique_ptr<LoopExportTask> LoopExportTask::start (const RingModel& model, const DrumEngine& liveEngine,
                                                       const juce::File& wavFile, const LoopExportOptions& options,
                                                       Completion onFinished)
{
    LoopExportJob job;
    bool prepared = false;
    try
    {
        job = prepareLoopExport (model, liveEngine, wavFile, options);
        prepared = true;
    }
    catch (...)
    {
        // Out of memory copying samples or listing events: a failed export.
        job = {};
        job.wavFile = wavFile;
        job.options = options;
    }
    return std::unique_ptr<LoopExportTask> (new LoopExportTask (std::move (job), prepared, std::move (onFinished)));
}

std::unique_ptr<LoopExportTask> LoopExportTask::start (LoopExportJob job, Completion onFinished)
{
    return std::unique_ptr<LoopExportTask> (new LoopExportTask (std::move (job), true, std::move (onFinished)));
}

LoopExportTask::LoopExportTask (LoopExportJob j, bool isPrepared, Completion onFinished)
    : job (std::move (j)), prepared (isPrepared), link (std::make_shared<Link>())
{
    link->completion = std::move (onFinished);
    try
    {
        worker = std::thread ([this] { run(); });
    }
    catch (...)
    {
        // No thread: report the failure the same way, from here.
        prepared = false;
        run();
    }
}

LoopExportTask::~LoopExportTask()
{
    cancel();
    if (worker.joinable())
        worker.join();
}

void LoopExportTask::cancel() noexcept
{
    cancelRequested.store (true, std::memory_order_relaxed);
}

bool LoopExportTask::waitForFinish (int timeoutMs)
{
    // The job ends by setting `finished`; after it the thread only posts its message.
    const auto start = juce::Time::getMillisecondCounter();
    while (! isFinished())
    {
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() - start >= static_cast<juce::uint32> (timeoutMs))
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    if (worker.joinable())
        worker.join();
    return true;
}

void LoopExportTask::run() noexcept
{
    juce::Thread::setCurrentThreadName ("Loop export");
    if (prepared)
    {
        outcome = runLoopExportJob (job, &cancelRequested);
    }
    else
    {
        try
        {
            outcome.wavFile = job.wavFile;
            if (job.options.midiFile)
                outcome.midiFile = midiFileFor (job.wavFile);
            const juce::String reason (prepareFailure);
            outcome.failedFiles.push_back (outcome.wavFile);
            outcome.failureReasons.push_back (reason);
            if (job.options.midiFile)
            {
                outcome.failedFiles.push_back (outcome.midiFile);
                outcome.failureReasons.push_back (reason);
            }
        }
        catch (...)
        {
        }
        outcome.ok = false;
    }

    // The private engine and the events go with the job, here on its thread.
    job.engine.reset();
    job.events.reset();

    const std::weak_ptr<Link> target = link;
    try
    {
        LoopExportResult copy = outcome;
        finished.store (true, std::memory_order_release);
        juce::MessageManager::callAsync ([target, copy = std::move (copy)]
        {
            if (const auto alive = target.lock())
                if (alive->completion)
                    alive->completion (copy);
        });
    }
    catch (...)
    {
        // Not even the message could be built: the owner still sees isFinished().
        finished.store (true, std::memory_order_release);
    }
}

} // namespace zem::tovens::loop_export
