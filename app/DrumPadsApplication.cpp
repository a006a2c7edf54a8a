#include "app/DrumPadsApplication.h"

#include "app/InstanceLock.h"
#include "library/StarterPack.h"
#include "theme/studio/ThemeStorage.h"

#include <iostream>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace juce
{
// The process's own arguments as the system gave them, kept by JUCE's start-up code.
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

using zem::tovens::CommandLineOptions;
using zem::tovens::DrumMainWindow;

DrumPadsApplication::~DrumPadsApplication()
{
    window.reset();
}

zem::tovens::ProgramArguments DrumPadsApplication::commandLineArguments (const juce::String& commandLine)
{
    // On Linux the framework rebuilds the text from argv, quoting only tokens
    // with blanks, and its own list of them has read every argument as UTF-8;
    // argv itself is exact.
    auto arguments = zem::tovens::programArguments (juce::juce_argc, juce::juce_argv);
    if (arguments.tokens.isEmpty())
        arguments.tokens = zem::tovens::splitCommandLine (commandLine);
    return arguments;
}

namespace
{
/** Started by an update of the program that ran before: let that one end
    first (it quits right after starting this one), or this start would find
    it still running and end at once. Waits at most ten seconds. */
void waitForTheUpdatedProgram()
{
    const char* name = zem::tovens::Updater::restartAfterVariable;
    const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
    ::unsetenv (name);
    const auto pid = text.getLargeIntValue();
    if (! text.containsOnly ("0123456789") || pid <= 1 || pid == (juce::int64) ::getpid())
        return;
    const auto deadline = juce::Time::getMillisecondCounter() + 10'000u;
    while (::kill ((pid_t) pid, 0) == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (50);
}
} // namespace

void DrumPadsApplication::initialise (const juce::String& commandLine)
{
    const auto arguments = commandLineArguments (commandLine);
    const auto options = zem::tovens::parseCommandLine (arguments.tokens, juce::File::getCurrentWorkingDirectory(),
                                                        arguments.notText);
    for (const auto& warning : options.warnings)
        std::cerr << "ZEM Tovens: " << warning << std::endl;
    if (! options.errors.isEmpty())
    {
        for (const auto& error : options.errors)
            std::cerr << "ZEM Tovens: " << error << std::endl;
        std::cerr << "Usage: zem-tovens [--snapshots <folder>] [--export-loop <file.wav>]" << std::endl;
        setApplicationReturnValue (zem::tovens::badArgumentsExitCode);
        quit();
        return;
    }

    batchJob = options.hasBatchJob();

    // One interactive program per user: a second start says so and ends
    // (exit 0); the first, just restarted by an update, is waited for.
    if (! batchJob)
    {
        waitForTheUpdatedProgram();
        instanceLock = zem::tovens::takeInstanceLock();
        if (! instanceLock.isHeld())
        {
            std::cerr << zem::tovens::alreadyRunningMessage << std::endl;
            setApplicationReturnValue (0);
            quit();
            return;
        }
    }

    // Without a screen there is nothing to place the window on (JUCE would crash centring it).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "ZEM Tovens: no display to open the window on (is DISPLAY set? "
                     "scripts/with-display gives a virtual one)." << std::endl;
        setApplicationReturnValue (zem::tovens::noDisplayExitCode);
        quit();
        return;
    }

    // What a start can do for an installation of the pack killed half-way:
    // remove its private folders and copies (completing the pack is offered
    // by the view).
    (void) zem::tovens::removeStalePackLeftovers (zem::tovens::defaultPackFolder(),
                                                  juce::File::getSpecialLocation (juce::File::tempDirectory));

    zem::ui::installThemeStorage();
    window.reset();
    window = std::make_unique<DrumMainWindow> (windowTitle);

    // Both are scheduled for the same moment; the snapshots go first and the
    // program ends at the first quit.
    if (options.snapshotsFolder)
        scheduleSnapshots (*options.snapshotsFolder);
    if (options.exportFile)
        scheduleExport (*options.exportFile);
}

void DrumPadsApplication::shutdown()
{
    window.reset();
    instanceLock.release();
}

void DrumPadsApplication::systemRequestedQuit()
{
    // A batch job quits when it is done, and has nobody to ask.
    auto* view = window != nullptr ? window->getView() : nullptr;
    if (batchJob || view == nullptr)
    {
        requestQuit();
        return;
    }
    view->askBeforeQuitting ([this] { requestQuit(); });
}

void DrumPadsApplication::requestQuit()
{
    quitRequested = true;
    quit();
}

void DrumPadsApplication::reportStartupFailures()
{
    // A batch job has no one to read the view's notice: the same lines go to
    // standard error, and the job goes on with the pads that did load.
    if (startupFailuresReported || window == nullptr)
        return;
    startupFailuresReported = true;
    if (auto* view = window->getView())
        for (const auto& line : view->viewState().startupFailures)
            std::cerr << "ZEM Tovens: " << line << std::endl;
}

void DrumPadsApplication::scheduleSnapshots (const juce::File& folder)
{
    juce::Timer::callAfterDelay (batchDelayMs, [this, folder]
    {
        if (quitRequested)
            return;
        reportStartupFailures();
        if (window != nullptr)
            if (auto* view = window->getView())
                if (const auto result = view->saveSnapshots (folder); result.failed())
                {
                    std::cerr << "ZEM Tovens: snapshots: " << result.getErrorMessage() << std::endl;
                    setApplicationReturnValue (zem::tovens::exportFailedExitCode);
                }
        requestQuit();
    });
}

void DrumPadsApplication::scheduleExport (const juce::File& file)
{
    juce::Timer::callAfterDelay (batchDelayMs, [this, file]
    {
        // Both jobs given: the snapshots ran first and ended the program.
        if (quitRequested)
            return;
        auto* view = window != nullptr ? window->getView() : nullptr;
        if (view == nullptr)
        {
            requestQuit();
            return;
        }
        reportStartupFailures();
        // The view prints "Exported " or "Export failed: " with the path, then calls back.
        view->exportLoopForCommandLine (file, [this] (bool succeeded)
        {
            if (! succeeded)
                setApplicationReturnValue (zem::tovens::exportFailedExitCode);
            requestQuit();
        });
    });
}
