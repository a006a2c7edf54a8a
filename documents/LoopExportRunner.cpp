#include "documents/LoopExportRunner.h"

namespace zem::tovens::loop_export
{

LoopExportRunner::~LoopExportRunner()
{
    // The task's destructor cancels and joins; its posted result is dropped.
    task.reset();
}

bool LoopExportRunner::start (const RingModel& model, const DrumEngine& liveEngine, const juce::File& wavFile,
                              const LoopExportOptions& options)
{
    if (running)
        return false;
    task.reset(); // a finished one
    running = true;
    unseen.reset();
    // The completion arrives while the task lives, which is as long as this runner.
    task = LoopExportTask::start (model, liveEngine, wavFile, options,
                                  [this] (const LoopExportResult& result) { finished (result); });
    return true;
}

LoopExportResult LoopExportRunner::exportAndWait (const RingModel& model, const DrumEngine& liveEngine,
                                                  const juce::File& wavFile, const LoopExportOptions& options)
{
    if (running)
    {
        LoopExportResult busy;
        busy.wavFile = wavFile;
        return busy;
    }
    // Its posted completion is dropped: the task is gone before the message arrives.
    auto own = LoopExportTask::start (model, liveEngine, wavFile, options, {});
    own->waitForFinish();
    return own->result();
}

void LoopExportRunner::setListener (Listener newListener)
{
    listener = std::move (newListener);
}

std::optional<LoopExportResult> LoopExportRunner::takeUnseenResult()
{
    return std::exchange (unseen, std::nullopt);
}

void LoopExportRunner::waitForRunning()
{
    if (running && task != nullptr)
        task->waitForFinish();
    // Its posted result would find nobody to tell: keep it for whoever asks.
    if (running && task != nullptr && task->isFinished())
        finished (task->result());
}

void LoopExportRunner::finished (const LoopExportResult& result)
{
    if (! running)
        return; // already handed over by waitForRunning
    running = false;
    if (listener)
        listener (result);
    else
        unseen = result;
}

} // namespace zem::tovens::loop_export
