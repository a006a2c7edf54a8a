// fuzz-libs: zem::documents
// Reads arbitrary bytes as a kit file the way the main view does (the last
// complete JSON block, JUCE's parser, then the routing, pads, mixer and FX
// parts picked by the first byte) into a fresh view whose workspace holds one
// short sample. Nothing may crash, hang or leave a value outside its range.
#include "documents/DocumentFiles.h"
#include "documents/KitDocument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace zem::tovens;

/** Engines are costly to build: one is reset per input to the state of a
    pristine one, which also applies its pending commands and frees the
    samples the last input replaced. */
DrumEngine& freshEngine()
{
    static const auto pristine = std::make_unique<DrumEngine>();
    static const auto working = std::make_unique<DrumEngine>();
    working->copyStateFrom (*pristine, true);
    working->collectRetiredSamples();
    return *working;
}

struct FuzzView final : DocumentView
{
    DrumEngine& engine() override { return drum; }
    RingModel& ringModel() override { return model; }
    DocumentViewState& state() override { return viewState; }

    DrumEngine& drum = freshEngine();
    RingModel model;
    DocumentViewState viewState;
};

/** A workspace with "kick.wav" (64 frames) that the seeds name. */
const juce::File& workspace()
{
    static const juce::File dir = []
    {
        auto d = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zem-fuzz-kit-" + juce::String (juce::Time::currentTimeMillis()));
        d.createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (d.getChildFile ("kick.wav")), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 64);
        return d;
    }();
    return dir;
}

void check (bool ok)
{
    if (! ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    FuzzView view;
    view.viewState.workspaceFolder = workspace();
    view.viewState.workspaceSamples.add (workspace().getChildFile ("kick.wav"));

    const auto flags = data[0];
    const auto read = parseDocumentText (std::string (reinterpret_cast<const char*> (data + 1), size - 1));

    if (! read.isObject())
        return 0;

    applyKitDocument (view, read.value, { (flags & 1) != 0, (flags & 2) != 0 }, (flags & 4) != 0 ? KitFx::apply : KitFx::keep);

    const auto& s = view.viewState;
    check (s.centrePad >= 0 && s.centrePad < 16);
    check (s.delayDivision >= 0 && s.delayDivision <= 7);
    for (int p = 0; p < 16; ++p)
    {
        const auto& params = s.padRecords[static_cast<std::size_t> (p)].params;
        check (params.start >= 0 && params.start <= params.end && params.end <= s.padFrames[static_cast<std::size_t> (p)]);
        check (params.playMode >= 0 && params.playMode <= 2);
        check (params.gain >= -24.0f && params.gain <= 6.0f);
        check (s.pans[static_cast<std::size_t> (p)] >= -1.0f && s.pans[static_cast<std::size_t> (p)] <= 1.0f);
        for (auto send : s.sends[static_cast<std::size_t> (p)])
            check (send >= 0.0f && send <= 1.0f);
    }

    // What was read writes again into a document that reads back.
    check (parseJsonDocument (jsonText (makeKitJson (view), JsonLayout::singleLine)).isObject());
    return 0;
}
