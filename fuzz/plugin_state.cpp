// fuzz-libs: zem::plugin
// Feeds arbitrary bytes to the processor's setStateInformation, as a host
// restoring a damaged or foreign chunk would: it must never crash, never
// leave the model outside its ranges, and always write a chunk that reads
// back to itself.
#include "plugin/ZemTovensAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// Both live until the process ends: JUCE's own statics are gone by the time
// function-local statics would be destroyed.
zem::tovens::ZemTovensAudioProcessor& processor()
{
    static auto* const instance = []
    {
        new juce::ScopedJuceInitialiser_GUI();
        // No default kit: sample loads would make the runs slow and depend on the machine.
        ::setenv ("TOVENS_PACK_DIR", "/nonexistent-zem-fuzz-pack", 1);
        ::setenv ("HOME", "/nonexistent-zem-fuzz-home", 1);
        return new zem::tovens::ZemTovensAudioProcessor();
    }();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, static_cast<int> (size));

    const auto model = p.copyLiveModel();
    for (const auto& ring : model.rings)
        if (ring.n < 2 || ring.n > 32 || ring.k < 1 || ring.k > ring.n - 1)
            std::abort();

    // Whatever was restored, the chunk written now reads back to itself.
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (! (again == chunk))
        std::abort();
    return 0;
}
