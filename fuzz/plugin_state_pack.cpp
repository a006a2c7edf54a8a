// fuzz-libs: zem::plugin
// Feeds arbitrary bytes to setStateInformation of a processor whose pack
// folder exists and is hostile: a pipe and a device named like sounds, links
// that lead back into the pack, a WAV whose header claims 300 channels, one
// that claims to be longer than it is, and two real sounds. Whatever the chunk
// names, the restore returns (libFuzzer's time-out catches a read waiting on
// the pipe), reads nothing but regular files, and the pads together stay
// within the engine's sample budget.
#include "engine/DrumEngine.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void writeWav (const juce::File& file, int frames, int channels)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned int) channels, 16, {}, 0));
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.25f * (float) ((i % 9) - 4) / 4.0f);
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** The pack: made once in a private temporary folder, removed by nobody (the
    fuzzer ends the process). */
juce::File makePack()
{
    char pattern[] = "/tmp/zem-fuzz-pack-XXXXXX";
    const juce::File pack (juce::String (::mkdtemp (pattern)));
    writeWav (pack.getChildFile ("kick.wav"), 64, 1);
    writeWav (pack.getChildFile ("kits/snare.wav"), 48, 2);
    ::mkfifo (pack.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600);
    ::symlink ("/dev/zero", pack.getChildFile ("zero.wav").getFullPathName().toRawUTF8());
    ::symlink ("..", pack.getChildFile ("kits/up").getFullPathName().toRawUTF8());
    ::symlink (pack.getFullPathName().toRawUTF8(), pack.getChildFile ("kits/again").getFullPathName().toRawUTF8());

    // A header of 300 channels, and a data chunk far longer than the file.
    juce::MemoryOutputStream many;
    many.write ("RIFF", 4);
    many.writeInt (36 + 16);
    many.write ("WAVEfmt ", 8);
    many.writeInt (16);
    many.writeShort (1);
    many.writeShort (300);
    many.writeInt (48000);
    many.writeInt (48000 * 600);
    many.writeShort (600);
    many.writeShort (16);
    many.write ("data", 4);
    many.writeInt (0x7ffffff0);
    many.writeRepeatedByte (0, 16);
    pack.getChildFile ("many.wav").replaceWithData (many.getData(), many.getDataSize());
    return pack;
}

zem::tovens::ZemTovensAudioProcessor& processor()
{
    static auto* const instance = []
    {
        new juce::ScopedJuceInitialiser_GUI();
        ::setenv ("TOVENS_PACK_DIR", makePack().getFullPathName().toRawUTF8(), 1);
        ::setenv ("HOME", "/nonexistent-zem-fuzz-home", 1);
        auto* p = new zem::tovens::ZemTovensAudioProcessor();
        p->getEngine()->setSampleMemoryBudget (1u << 20);
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, static_cast<int> (size));

    auto* engine = p.getEngine();
    std::size_t held = 0;
    for (int pad = 0; pad < 16; ++pad)
        held += engine->padSample (pad).size() * sizeof (float);
    if (held > engine->sampleMemoryBudget())
        std::abort();

    // One block, so that the audio side lets go of replaced samples.
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    return 0;
}
