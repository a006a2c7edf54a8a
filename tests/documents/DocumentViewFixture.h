#pragma once

#include "documents/DocumentView.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

/** A main view without a window for the document tests: it owns an engine
    (audio never runs, so the message-side records are what the tests read),
    a ring model and the view state, and counts the refresh calls. */
namespace zem::tovens::testing
{

class TestView : public DocumentView
{
public:
    DrumEngine& engine() override { return *drum; }
    RingModel& ringModel() override { return model; }
    DocumentViewState& state() override { return viewState; }

    void publishRingModel() override { ++publishCount; }
    void setHostPadSamplePath (int pad, const juce::String& path) override { hostPaths[static_cast<std::size_t> (pad)] = path; }
    void padSampleLoaded (int pad, const std::vector<float>& mono, double, const juce::String& name) override
    {
        loadedNames[static_cast<std::size_t> (pad)] = name;
        ++loadCount;
    }
    void padSampleCleared (int pad) override { loadedNames[static_cast<std::size_t> (pad)] = {}; }
    void refreshMixer() override { ++mixerRefreshes; restoringSeen = viewState.restoring; }
    void refreshMasterCards() override { ++masterRefreshes; }
    void refreshKitBox (const juce::StringArray& names, int selectedId) override { kitBox = names; kitBoxSelected = selectedId; }
    void refreshRingsPresetBox (const juce::StringArray& names, int selectedId) override { presetBox = names; presetBoxSelected = selectedId; }

    std::unique_ptr<DrumEngine> drum = std::make_unique<DrumEngine>();
    RingModel model;
    DocumentViewState viewState;

    int publishCount = 0, loadCount = 0, mixerRefreshes = 0, masterRefreshes = 0;
    bool restoringSeen = false;
    std::array<juce::String, 16> hostPaths, loadedNames;
    juce::StringArray kitBox, presetBox;
    int kitBoxSelected = -1, presetBoxSelected = -1;
};

/** A folder that is removed with everything in it at the end of the test. */
struct TempFolder
{
    TempFolder()
        // A unique name: ctest runs the cases of one executable in parallel processes.
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("zem-documents-" + juce::Uuid().toString()))
    {
        dir.createDirectory();
    }
    ~TempFolder() { dir.deleteRecursively(); }

    [[nodiscard]] juce::File operator/ (const juce::String& relative) const { return dir.getChildFile (relative); }

    juce::File dir;
};

/** A mono 16-bit WAV of a sine, for pads that must load. */
inline juce::File writeWav (const juce::File& file, int frames, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * static_cast<float> (i)));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** Text written as the whole file. */
inline juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

/** A mono 16-bit WAV whose header claims `frames` frames while its data is a
    hole in the file: it takes no disk, but decodes to the full length. */
inline juce::File writeSparseWav (const juce::File& file, std::uint32_t frames, std::uint32_t rate)
{
    const auto dataBytes = frames * 2u;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt (static_cast<int> (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);      // PCM
    header.writeShort (1);      // mono
    header.writeInt (static_cast<int> (rate));
    header.writeInt (static_cast<int> (rate * 2));
    header.writeShort (2);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (static_cast<int> (dataBytes));
    file.getParentDirectory().createDirectory();
    file.replaceWithData (header.getData(), header.getDataSize());
    std::filesystem::resize_file (file.getFullPathName().toStdString(), header.getDataSize() + dataBytes);
    return file;
}

} // namespace zem::tovens::testing
