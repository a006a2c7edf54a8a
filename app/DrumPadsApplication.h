#pragma once

// The stand-alone program's application object: theme start-up, the one
// window, and the command line's batch jobs ("--snapshots", "--export-loop"),
// which run 800 ms after start-up and then quit. Message thread only.

#include "app/CommandLine.h"
#include "app/DrumMainWindow.h"
#include "documents/FileLock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DrumPadsApplication final : public juce::JUCEApplication
{
public:
    DrumPadsApplication() = default;
    ~DrumPadsApplication() override;

    const juce::String getApplicationName() override { return "ZEM Tovens"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    /** Always: JUCE's own one-instance lock is a file in /var/tmp shared by
        every user of the machine. One interactive instance per user is kept
        by `initialise` instead (app/InstanceLock.h); a batch run (snapshots,
        loop export) writes its files and quits, so it may run beside an
        open program. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    /** The window's close button, the update row, the system: asks first when edits are not saved. */
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    [[nodiscard]] zem::tovens::DrumMainWindow* getWindow() noexcept { return window.get(); }

    /** The title of the program's window. */
    static constexpr const char* windowTitle = "ZEM Tovens - MIDI Sequencer";
    /** Delay between start-up and a batch job, so the view is built, laid out and ticking. */
    static constexpr int batchDelayMs = 800;

private:
    /** The command-line tokens: the process's own arguments (as bytes, so a
        name that is not UTF-8 text is known as such) when it has any, else
        `commandLine` split as text. */
    [[nodiscard]] static zem::tovens::ProgramArguments commandLineArguments (const juce::String& commandLine);
    void scheduleSnapshots (const juce::File& folder);
    void scheduleExport (const juce::File& file);
    /** Quits once; a batch job due after a quit was asked for does not start. */
    void requestQuit();
    /** Once, before the first batch job: the view's start-up failures on standard error. */
    void reportStartupFailures();

    std::unique_ptr<zem::tovens::DrumMainWindow> window;
    zem::tovens::FileLock instanceLock; // held by an interactive run while it lives
    bool quitRequested = false;
    bool batchJob = false; // the command line named a job: it never asks before quitting
    bool startupFailuresReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPadsApplication)
};
