#pragma once

#include "documents/LoopExportDriver.h"

#include <functional>
#include <memory>
#include <optional>

/** The loop export as a program runs it: at most one at a time, owned by the
    host that outlives every view (the stand-alone's host, the plug-in's
    processor), so that closing the view or the plug-in's editor neither
    cancels nor loses it.

    A view starts the export and listens while it is open; a result that
    comes while no view listens is kept for the next one. Destroying the
    runner cancels a running export and waits for its thread; a host that
    would rather finish it waits first (waitForRunning). Message thread. */
namespace zem::tovens::loop_export
{

class LoopExportRunner
{
public:
    using Listener = std::function<void (const LoopExportResult&)>;

    LoopExportRunner() = default;
    ~LoopExportRunner();
    LoopExportRunner (const LoopExportRunner&) = delete;
    LoopExportRunner& operator= (const LoopExportRunner&) = delete;

    /** Copies the model and the engine and starts the render; false (nothing
        started) while another export runs. */
    bool start (const RingModel& model, const DrumEngine& liveEngine, const juce::File& wavFile,
                const LoopExportOptions& options);
    /** Renders and writes on a thread of its own and waits for it; the result
        goes to the caller only (the command line's export). A failed result
        without files while another export runs. */
    [[nodiscard]] LoopExportResult exportAndWait (const RingModel& model, const DrumEngine& liveEngine,
                                                  const juce::File& wavFile, const LoopExportOptions& options);

    [[nodiscard]] bool isRunning() const noexcept { return running; }

    /** Called on the message thread with each result from now on; empty detaches. */
    void setListener (Listener listener);
    /** The result of an export that ended while nobody listened, once. */
    [[nodiscard]] std::optional<LoopExportResult> takeUnseenResult();

    /** Blocks until the running export has ended (its files are written). */
    void waitForRunning();

private:
    void finished (const LoopExportResult& result);

    std::unique_ptr<LoopExportTask> task;   // the last one; kept until the next starts
    bool running = false;
    Listener listener;
    std::optional<LoopExportResult> unseen;
};

} // namespace zem::tovens::loop_export
