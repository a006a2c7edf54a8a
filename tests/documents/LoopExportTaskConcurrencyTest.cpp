#include "documents/LoopExportDriver.h"

#include "engine/DrumEngine.h"
#include "LoopExportTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <optional>

namespace zem::tovens::loop_export
{
namespace
{

/** A message loop on this thread, a live engine and a short export set-up. */
struct LoopExportTaskTest : ::testing::Test
{
    LoopExportTaskTest()
    {
        model = testing::silentModel();
        testing::routeRing (model, 0, 16, 5, 0b11);
        live = testing::engineWithPads (48000.0f, { 0, 1 }, 3000);
        options.bars = 2;
        options.repeats = 2;
    }

    /** Runs the message loop until the completion came or 60 s passed. */
    bool pumpUntilCompleted()
    {
        for (int i = 0; i < 600 && ! completed.has_value(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        return completed.has_value();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    testing::ScratchFolder scratch;
    RingModel model;
    std::unique_ptr<DrumEngine> live;
    LoopExportOptions options;
    std::optional<LoopExportResult> completed;
    bool onMessageThread = false;
};

TEST_F (LoopExportTaskTest, PostsItsResultToTheMessageThread)
{
    const auto wav = scratch.file ("take.wav");
    auto task = LoopExportTask::start (model, *live, wav, options, [this] (const LoopExportResult& r)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        completed = r;
    });
    // The live engine may go on (and go away) while the export runs on its private copy.
    live.reset();

    ASSERT_TRUE (pumpUntilCompleted());
    EXPECT_TRUE (onMessageThread);
    EXPECT_TRUE (completed->ok);
    EXPECT_EQ (completed->wavFile, wav);
    EXPECT_TRUE (task->isFinished());
    EXPECT_TRUE (task->result().ok);
    EXPECT_TRUE (wav.existsAsFile());
    EXPECT_TRUE (midiFileFor (wav).existsAsFile());
}

TEST_F (LoopExportTaskTest, TheOwnerCanWaitAndThenDropTheResult)
{
    int calls = 0;
    auto task = LoopExportTask::start (model, *live, scratch.file ("take.wav"), options,
                                       [&] (const LoopExportResult&) { ++calls; });
    EXPECT_TRUE (task->waitForFinish());
    EXPECT_TRUE (task->isFinished());
    EXPECT_TRUE (task->result().ok);
    task.reset();       // before the posted result is delivered
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (calls, 0);
}

TEST_F (LoopExportTaskTest, DestroyingARunningTaskCancelsAndWaits)
{
    // A long export: 64 bars, 8 times, at 60 BPM.
    model.bpm = 60.0;
    options.bars = 64;
    options.repeats = 8;
    const auto wav = scratch.file ("long.wav");
    ASSERT_TRUE (wav.replaceWithText ("old take"));
    int calls = 0;
    auto task = LoopExportTask::start (model, *live, wav, options, [&] (const LoopExportResult&) { ++calls; });
    live.reset();
    task.reset();       // returns only once the thread has ended
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (wav.loadFileAsString(), "old take");
    EXPECT_EQ (scratch.names(), juce::StringArray ("long.wav"));
}

TEST_F (LoopExportTaskTest, ACancelledExportReportsItselfAndKeepsTheOldFile)
{
    model.bpm = 60.0;
    options.bars = 64;
    options.repeats = 8;
    const auto wav = scratch.file ("long.wav");
    ASSERT_TRUE (wav.replaceWithText ("old take"));
    auto task = LoopExportTask::start (model, *live, wav, options,
                                       [this] (const LoopExportResult& r) { completed = r; });
    task->cancel();
    ASSERT_TRUE (pumpUntilCompleted());
    EXPECT_TRUE (completed->cancelled);
    EXPECT_FALSE (completed->ok);
    EXPECT_EQ (wav.loadFileAsString(), "old take");
    EXPECT_EQ (scratch.names(), juce::StringArray ("long.wav"));
}

TEST_F (LoopExportTaskTest, AnExceptionOnTheThreadComesBackAsAFailure)
{
    const auto wav = scratch.file ("take.wav");
    auto job = prepareLoopExport (model, *live, wav, options);
    job.lengthSteps = 1'000'000'000'000'000;    // the render's buffers cannot exist
    std::unique_ptr<LoopExportTask> task;
    task = LoopExportTask::start (std::move (job), [&] (const LoopExportResult& r)
    {
        completed = r;
        task.reset();   // owners often let go of the task from its own completion
    });
    ASSERT_TRUE (pumpUntilCompleted());
    EXPECT_FALSE (completed->ok);
    EXPECT_EQ (completed->failedFiles, (std::vector<juce::File> { wav }));
    EXPECT_EQ (task, nullptr);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ZEM_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ZEM_SANITIZER_ALLOCATOR 1
 #endif
#endif

TEST_F (LoopExportTaskTest, RunningOutOfMemoryOnTheThreadIsAFailedExport)
{
#ifdef ZEM_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator ends the process on a request this large";
#else
    // With "always overcommit" the request could succeed and be filled page by page.
    if (juce::File ("/proc/sys/vm/overcommit_memory").loadFileAsString().trim() == "1")
        GTEST_SKIP() << "this kernel grants any allocation";
    // A loop of 2^48 samples: its buffers (a petabyte) cannot be had, so
    // operator new throws std::bad_alloc inside the render.
    const auto wav = scratch.file ("huge.wav");
    auto job = prepareLoopExport (model, *live, wav, options);
    job.lengthSteps = (std::int64_t { 1 } << 48) / 6000;
    job.repeats = 1;
    auto task = LoopExportTask::start (std::move (job), [this] (const LoopExportResult& r) { completed = r; });
    ASSERT_TRUE (pumpUntilCompleted());
    EXPECT_FALSE (completed->ok);
    EXPECT_EQ (completed->failedFiles, (std::vector<juce::File> { wav }));
    EXPECT_FALSE (wav.exists());
#endif
}

} // namespace
} // namespace zem::tovens::loop_export
