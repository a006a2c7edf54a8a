#pragma once

#include "view/DrumUiHost.h"

namespace zem::tovens
{

class ZemTovensAudioProcessor;

/** The plug-in side of DrumUiHost: every answer is the processor's (its live
    model, engine, readouts of the audio thread, pad paths and queues), except
    the transport clock, which belongs to the editor and stays in its initial
    state (the host's transport drives the rings). Message thread. */
class PluginDrumHost final : public DrumUiHost
{
public:
    PluginDrumHost (ZemTovensAudioProcessor& owner, TransportClock& editorClock) noexcept
        : processor (&owner), clock (&editorClock) {}

    RingModel* getRingModel() override;
    DrumEngine* getEngine() override;
    TransportClock* getTransportClock() override { return clock; }
    juce::AudioDeviceManager* getDeviceManager() override { return nullptr; }
    DrumAudioPlayer* getAudioPlayer() override { return nullptr; }
    bool isStandalone() override { return false; }

    std::int32_t getHostStep() override;
    double getHostStepPosition() override;
    bool isHostSynced() override;
    std::int32_t getStutterRate() override;
    double getStutterBeats() override;
    std::int32_t getStutterStep() override;

    void publishRingModel() override;
    juce::String getPadSamplePath (std::int32_t pad) override;
    void setPadSamplePath (std::int32_t pad, const juce::String& path) override;
    void setWorkspaceFolder (const juce::File& folder) override;
    void auditionPad (std::int32_t pad, float velocity) override;
    std::int32_t drainPadHits (HostPadHit* buffer, std::int32_t capacity) override;
    std::int32_t drainRingHits (std::int32_t* buffer, std::int32_t capacity) override;

    /** The processor's liveModelMutex(): host threads and state calls write the model too. */
    std::recursive_mutex* getRingModelMutex() override;
    bool holdsPadState() override;
    std::optional<KitViewState> getHostKitViewState() override;
    void setHostKitViewState (const KitViewState& state) override;
    juce::StringArray takeStartupFailures() override;
    loop_export::LoopExportRunner* getLoopExports() override;

private:
    ZemTovensAudioProcessor* processor;
    TransportClock* clock;
};

} // namespace zem::tovens
