/*
 * Loads the built VST3 bundle through JUCE's hosting and drives it block by block for the tests. A
 * test gets a prepared instance, may take apart or rebuild its saved state, and then renders it
 * either plainly for a peak or through a HostRun with a play head. HostRun adds up samples over
 * successive calls, so its MIDI times and audio share one timeline, which the note checks then
 * walk in order. A GoogleTest environment keeps JUCE initialised around the tests, and the pack
 * folder works through a process-wide environment variable that is put back afterwards.
 */
#include "PluginTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace zem::test
{
namespace
{
/** JUCE's message manager for the whole run. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    // JUCE is shut down here, while the test program is still running, and not during static
    // destruction.
    void TearDown() override { juce.reset(); }
private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment, so nothing here deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
} // namespace

juce::File pluginBundle()
{
    return juce::File (ZEM_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, pluginBundle().getFullPathName());
    // This only records a failure and goes on. With several types the test fails but the first is
    // still loaded; with none, the check below returns null.
    EXPECT_EQ (types.size(), 1) << pluginBundle().getFullPathName();
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    if (instance == nullptr)
        return {};
    // No inputs and two outputs. The layout and rate are set before prepareToPlay so that the
    // instance prepares for them.
    instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    // Hash as the wrapper makes it, top bit cleared (its Studio One compatible ids).
    const auto vstId = static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu;
    // The hosted id is the number as decimal text. A hash of -1, for example, becomes 0x7fffffff
    // and is looked up as "2147483647".
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == juce::String (vstId))
                return p;
    return nullptr;
}

juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    // A state that is not JUCE's binary XML, or has no IComponent element, leaves the chunk empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
    {
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            // The old text has to go first, since reading the element joins all its text and would
            // mix both chunks.
            component->deleteAllTextElements();
            // This is MemoryBlock's own encoding, which componentChunk decodes with the matching
            // call. Standard Base64 would not be read back.
            component->addTextElement (chunk.toBase64Encoding());
        }
        // Without an IComponent element the state is written back with its content unchanged.
        // Unreadable input gives an empty block.
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
    }
    return result;
}

juce::String chunkText (const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());
    std::size_t length = 0;
    // The size is tested before the byte, so a chunk without a zero byte is read only up to its
    // end.
    while (length < chunk.getSize() && bytes[length] != 0)
        ++length;
    return juce::String::fromUTF8 (bytes, static_cast<int> (length));
}

bool writeWav (const juce::File& file, double seconds, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    // A file output stream continues at the end of an existing file, so an old WAV must be removed
    // first.
    file.deleteFile();
    const auto length = static_cast<int> (seconds * sampleRate);
    // At least one sample is written, even when the length rounds down to 0.
    juce::AudioBuffer<float> buffer (1, std::max (length, 1));
    // The decay follows time, falling to about 2% after one second, but the sine moves 0.05
    // radians per sample. Its pitch thus depends on the rate: about 351 Hz at 44100.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::exp (-4.0f * static_cast<float> (i / sampleRate))
                                    * std::sin (0.05f * static_cast<float> (i)));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    // The writer takes over the stream only when it is created. On failure the unique_ptr still
    // owns the stream and frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

float renderBlocks (juce::AudioProcessor& plugin, int blocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = buffer.getSample (ch, i);
                // A NaN has to be caught here, because std::max (peak, NaN) returns peak and would
                // hide it.
                if (! std::isfinite (s))
                    return std::nanf ("");
                peak = std::max (peak, std::abs (s));
            }
    }
    return peak;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    // An unset position tells the plug-in that the host does not know it, which differs from
    // reporting 0.
    if (reportsPosition)
        info.setPpqPosition (ppq);
    if (looping)
    {
        info.setIsLooping (true);
        info.setLoopPoints (LoopPoints { loopStart, loopEnd });
    }
    return info;
}

std::vector<float> renderFromStart (juce::AudioProcessor& plugin, int blocks, int blockSize)
{
    plugin.setRateAndBufferSizeDetails (48000.0, blockSize);
    plugin.prepareToPlay (48000.0, blockSize);
    TestPlayHead head;
    HostRun run;
    // The new head plays from 0 at 120 bpm. The default 190 blocks of 512 samples last about 2.03
    // seconds, just over four quarter notes.
    run.play (plugin, head, blocks, blockSize);
    return run.audio;
}

void HostRun::play (juce::AudioProcessor& plugin, TestPlayHead& head, int blocks, int blockSize,
                    const std::function<void (int)>& before)
{
    // The plug-in is given a pointer to the head, so the head must stay alive while blocks are
    // processed with it.
    plugin.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer block;
    for (int b = 0; b < blocks; ++b)
    {
        // Runs before the plug-in asks for the position, so a change to the head already applies
        // to this block.
        if (before)
            before (b);
        block.clear();
        plugin.processBlock (buffer, block);
        // Event positions count from the start of the block, so the sum must be taken before
        // samples moves on. Position 10 in the third block of 512 becomes 1034.
        for (const auto meta : block)
            midi.push_back ({ samples + meta.samplePosition, meta.getMessage() });
        audio.insert (audio.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        samples += blockSize;
        // A stopped head stays where it is, while samples keeps counting. A playing one moves
        // about 0.0213 quarter notes for 512 samples at 48 kHz and 120 bpm.
        if (head.playing)
            head.advance (blockSize, plugin.getSampleRate());
    }
}

std::vector<TimedMidi> HostRun::noteOns() const
{
    std::vector<TimedMidi> ons;
    for (const auto& e : midi)
        if (e.message.isNoteOn())
            ons.push_back (e);
    return ons;
}

std::string unbalancedNotes (const std::vector<TimedMidi>& events)
{
    // Counts open notes by channel and note number, so two note-ons need two note-offs.
    std::map<std::pair<int, int>, int> sounding;
    for (const auto& e : events)
    {
        const auto key = std::make_pair (e.message.getChannel(), e.message.getNoteNumber());
        // JUCE treats a note-on with velocity 0 as a note-off, so it closes a note here.
        if (e.message.isNoteOn())
            ++sounding[key];
        else if (e.message.isNoteOff() && --sounding[key] < 0)
            return "note-off without a note at sample " + std::to_string (e.sample) + ", channel "
                 + std::to_string (key.first) + ", note " + std::to_string (key.second);
    }
    for (const auto& [key, count] : sounding)
        if (count != 0)
            return std::to_string (count) + " notes left sounding on channel " + std::to_string (key.first)
                 + ", note " + std::to_string (key.second);
    return {};
}

std::string repeatedNoteOns (const std::vector<TimedMidi>& events)
{
    // A flag is enough, as one note-off ends the note. Surplus note-offs pass here and are left to
    // unbalancedNotes.
    std::map<std::pair<int, int>, bool> sounding;
    for (const auto& e : events)
    {
        const auto key = std::make_pair (e.message.getChannel(), e.message.getNoteNumber());
        if (e.message.isNoteOn())
        {
            if (sounding[key])
                return "a second note-on at sample " + std::to_string (e.sample) + ", channel "
                     + std::to_string (key.first) + ", note " + std::to_string (key.second);
            sounding[key] = true;
        }
        else if (e.message.isNoteOff())
        {
            sounding[key] = false;
        }
    }
    return {};
}

ScopedPackFolder::ScopedPackFolder()
    : dir (juce::String(), juce::TemporaryFile::useHiddenFile)
{
    // TemporaryFile only chooses a free name, so the folder itself is made here.
    dir.getFile().createDirectory();
    if (const char* old = std::getenv ("TOVENS_PACK_DIR"))
    {
        // The value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag keeps a variable set to empty text apart from one that was not set.
        previous = old;
        hadPrevious = true;
    }
    ::setenv ("TOVENS_PACK_DIR", dir.getFile().getFullPathName().toRawUTF8(), 1);
}

ScopedPackFolder::~ScopedPackFolder()
{
    if (hadPrevious)
        ::setenv ("TOVENS_PACK_DIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("TOVENS_PACK_DIR");
    // The temporary file's own destructor does not remove a folder that still has files in it, so
    // the contents are deleted here.
    dir.getFile().deleteRecursively();
}

} // namespace zem::test
