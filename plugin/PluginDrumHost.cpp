/*
 * Passes the view's requests straight to the processor, keeping no copy of its data, so two reads
 * in a row may differ when the processor has moved on. The object holds the processor by raw
 * pointer, which must stay valid for as long as the view calls in. The bodies sit here because the
 * header only forward-declares the processor.
 */
#include "plugin/PluginDrumHost.h"

#include "plugin/ZemTovensAudioProcessor.h"

namespace zem::tovens
{

// The address of the processor's own model, not a copy: what the view writes through it changes
// the live model at once, so such access belongs under the mutex from getRingModelMutex().
RingModel* PluginDrumHost::getRingModel() { return &processor->getLiveModel(); }
DrumEngine* PluginDrumHost::getEngine() { return processor->getEngine(); }

std::int32_t PluginDrumHost::getHostStep() { return processor->getHostStep(); }
double PluginDrumHost::getHostStepPosition() { return processor->getHostStepPosition(); }
bool PluginDrumHost::isHostSynced() { return processor->isHostSynced(); }
std::int32_t PluginDrumHost::getStutterRate() { return processor->getStutterRate(); }
double PluginDrumHost::getStutterBeats() { return processor->getStutterBeats(); }
std::int32_t PluginDrumHost::getStutterStep() { return processor->getStutterStep(); }

void PluginDrumHost::publishRingModel() { processor->publishSettings(); }
juce::String PluginDrumHost::getPadSamplePath (std::int32_t pad) { return processor->getPadPath (pad); }
void PluginDrumHost::setPadSamplePath (std::int32_t pad, const juce::String& path) { processor->setPadPath (pad, path); }
void PluginDrumHost::setWorkspaceFolder (const juce::File& folder) { processor->setWorkspaceFolder (folder); }
void PluginDrumHost::auditionPad (std::int32_t pad, float velocity) { processor->auditionPad (pad, velocity); }

// The caller owns the buffer, and capacity counts entries, not bytes.
std::int32_t PluginDrumHost::drainPadHits (HostPadHit* buffer, std::int32_t capacity)
{
    return processor->drainPadHits (buffer, capacity);
}

std::int32_t PluginDrumHost::drainRingHits (std::int32_t* buffer, std::int32_t capacity)
{
    return processor->drainRingHits (buffer, capacity);
}

// Being recursive, it can be locked again by a thread that already holds it.
std::recursive_mutex* PluginDrumHost::getRingModelMutex() { return &processor->liveModelMutex(); }
bool PluginDrumHost::holdsPadState() { return processor->holdsPadState(); }
std::optional<KitViewState> PluginDrumHost::getHostKitViewState() { return processor->getKitViewState(); }
void PluginDrumHost::setHostKitViewState (const KitViewState& state) { processor->setKitViewState (state); }
juce::StringArray PluginDrumHost::takeStartupFailures() { return processor->takeStartupFailures(); }
loop_export::LoopExportRunner* PluginDrumHost::getLoopExports() { return &processor->getLoopExports(); }

} // namespace zem::tovens
