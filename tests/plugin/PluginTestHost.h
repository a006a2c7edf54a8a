#pragma once

// Shared by the plug-in tests: a host of our own on JUCE's VST3 hosting,
// and small WAV and chunk helpers.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zem::test
{

/** The first component below `root` (depth first) of type T that matches. */
template <typename T>
T* findInTree (juce::Component& root, const std::function<bool (T&)>& matches = [] (T&) { return true; })
{
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && matches (*t))
            return t;
        if (auto* below = findInTree<T> (*child, matches))
            return below;
    }
    return nullptr;
}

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

/** Prepares the plug-in at 48 kHz, then plays `blocks` blocks of the host's
    timeline from its start: the left channel. */
std::vector<float> renderFromStart (juce::AudioProcessor& plugin, int blocks = 190, int blockSize = 512);

/** Renders `blocks` stereo blocks; returns the largest absolute sample (NaN for a non-finite one). */
float renderBlocks (juce::AudioProcessor& plugin, int blocks, int blockSize = 512);

/** The host's transport as the plug-in asks for it each block. */
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    bool playing = true;
    bool reportsPosition = true;
    double bpm = 120.0;
    double ppq = 0.0;
    /** A loop the host plays: it reports it and, at the next block, wraps past its end (it never splits a block). */
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;

    juce::Optional<PositionInfo> getPosition() const override;
    /** Moves the position on by a block at the current tempo, round the loop when one plays. */
    void advance (int samples, double sampleRate) noexcept
    {
        ppq += samples / sampleRate * bpm / 60.0;
        while (looping && loopEnd > loopStart && ppq >= loopEnd)
            ppq -= loopEnd - loopStart;
    }
};

/** One MIDI event at its sample in the whole run. */
struct TimedMidi
{
    std::int64_t sample = 0;
    juce::MidiMessage message;
};

/** What a host saw over a run of blocks: every MIDI event at its absolute
    sample and the left channel's audio. */
struct HostRun
{
    std::int64_t samples = 0;
    std::vector<TimedMidi> midi;
    std::vector<float> audio;

    /** Renders blocks of blockSize, moving the play head on after each (when
        it plays); `before` runs ahead of every block with the block's index. */
    void play (juce::AudioProcessor& plugin, TestPlayHead& head, int blocks, int blockSize,
               const std::function<void (int)>& before = {});
    /** The note-ons (velocity above 0) in order. */
    [[nodiscard]] std::vector<TimedMidi> noteOns() const;
};

/** Every note-on is followed by its note-off (same channel and note), no
    note-off comes without a sounding note, and nothing is left sounding.
    Returns an empty string or the first fault. */
std::string unbalancedNotes (const std::vector<TimedMidi>& events);

/** No note-on for a note already sounding on its channel (what a synth
    receiving the stream would otherwise take for two voices). Returns an
    empty string or the first fault. */
std::string repeatedNoteOns (const std::vector<TimedMidi>& events);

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
