#pragma once

// Shared by the plug-in tests: a host of our own on JUCE's VST3 hosting,
// and small WAV and chunk helpers.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zem::test
{

/** The bundle built in this tree. */
juce::File pluginBundle();

/** A new instance of the built bundle, prepared at the rate and block size;
    fails the current test (and returns null) when it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512);

/** A hosted parameter by the plug-in's own parameter id (JUCE's VST3 wrapper
    publishes the id's hash as the VST3 parameter id). */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id);

/** The plug-in's own component chunk inside a JUCE host state (with the
    VST3 wrapper's trailer), and a host state with a replaced chunk. */
juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState);
juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk);

/** The chunk without the wrapper's trailer (the processor's own text). */
juce::String chunkText (const juce::MemoryBlock& chunk);

/** Writes a mono 16-bit WAV of `seconds` of a decaying sine. */
bool writeWav (const juce::File& file, double seconds, double sampleRate = 44100.0);

/** Renders `blocks` stereo blocks; returns the largest absolute sample (NaN for a non-finite one). */
float renderBlocks (juce::AudioProcessor& plugin, int blocks, int blockSize = 512);

/** A temporary drum-pack folder named by TOVENS_PACK_DIR for its lifetime. */
class ScopedPackFolder
{
public:
    ScopedPackFolder();
    ~ScopedPackFolder();
    [[nodiscard]] const juce::File& folder() const noexcept { return dir.getFile(); }
private:
    juce::TemporaryFile dir;
    juce::String previous;
    bool hadPrevious = false;
};

} // namespace zem::test
