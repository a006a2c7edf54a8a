#pragma once

// The stand-alone program's side of DrumUiHost: it owns everything the
// plug-in gets from its VST3 host, namely the ring model, the engine, the
// transport clock, the audio player and the audio device. The view runs the
// sequencer itself, so the host-position, stutter and queue operations have
// nothing to report.

#include "documents/LoopExportRunner.h"
#include "view/DrumAudioPlayer.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "engine/TransportClock.h"
#include "view/DrumUiHost.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace zem::tovens
{

/** Created before the main view and deleted after it. The engine inside
    needs 64-byte alignment, which the class inherits: allocate it with plain
    new or make_unique (aligned new), never in raw storage. Message thread. */
class AppDrumHost final : public DrumUiHost
{
public:
    /** Registers the player as the audio callback, then opens the default
        output (no inputs, two outputs). A missing or failing device leaves
        the program running silent; the view's audio settings retry. */
    AppDrumHost();
    /** Removes the callback and closes the device before the engine goes. */
    ~AppDrumHost() override;

    RingModel* getRingModel() override { return &ringModel; }
    DrumEngine* getEngine() override { return &engine; }
    TransportClock* getTransportClock() override { return &transportClock; }
    juce::AudioDeviceManager* getDeviceManager() override { return &deviceManager; }
    DrumAudioPlayer* getAudioPlayer() override { return &player; }
    bool isStandalone() override { return true; }
    // The view's own sequencer reads the model and triggers the engine, so
    // the plug-in's answers (host transport, hits, pad paths) keep their defaults.

    /** Outlives the view; quitting waits for a running export to write its files. */
    loop_export::LoopExportRunner* getLoopExports() override { return &loopExports; }

private:
    // Destroyed in reverse: the device manager (already closed) first, the ring model last.
    RingModel ringModel;
    DrumEngine engine;
    TransportClock transportClock;    // internal source, 120 BPM, stopped
    DrumAudioPlayer player { engine };
    juce::AudioDeviceManager deviceManager;
    loop_export::LoopExportRunner loopExports;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppDrumHost)
};

} // namespace zem::tovens
