// The view's loop export ("--export-loop") read back by libsndfile, a reader
// that is not ours: format, channels, rate and the length the pattern asks for.

#include "../DocumentsTestAccess.h"
#include "../WindowTestSupport.h"

#include "documents/LoopExportDriver.h"
#include "documents/LoopRender.h"
#include "documents/ViewServices.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = DrumWindowDocumentsAccess;

namespace
{

// The defaults describe a file that libsndfile refused, so opened has to be checked before the
// other fields mean anything.
struct WavInfo
{
    bool opened = false;
    int subtype = 0, channels = 0, rate = 0;
    sf_count_t frames = 0;
    float peak = 0.0f;
};

// Reads the whole file into memory for the peak. A file that cannot be opened comes back as the
// defaults, which leaves the failing to the caller's ASSERT.
WavInfo readWithSndfile (const juce::File& file)
{
    WavInfo w;
    // Zeroed because sf_open in read mode expects format to be 0 on entry and fills the fields in
    // itself.
    SF_INFO info {};
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sf == nullptr)
        return w;
    // The format word packs container and sample encoding together, so each needs its own mask.
    w.opened = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    w.subtype = info.format & SF_FORMAT_SUBMASK;
    w.channels = info.channels;
    w.rate = info.samplerate;
    w.frames = info.frames;
    std::vector<float> samples (static_cast<std::size_t> (info.frames * info.channels));
    // Counts frames, not single samples, and scales integer files to -1..1, so one peak threshold
    // serves every bit depth.
    sf_readf_float (sf, samples.data(), info.frames);
    for (auto s : samples)
        w.peak = std::max (w.peak, std::abs (s));
    sf_close (sf);
    return w;
}

class DrumWindowExportReaderTest : public WindowTest
{
};

} // namespace

TEST_F (DrumWindowExportReaderTest, ExportLoopWritesTheWholeLoopAsAWavOthersRead)
{
    // One loud sound on pad 0, played by the innermost ring.
    const auto sound = home.getChildFile ("pack/kick.wav");
    {
        // The pack has to be on disk before makeWindow builds the view. This block ends first,
        // which destroys the writer and so completes the WAV header.
        sound.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 4800);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (sound), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    struct Case
    {
        int repeats, bars, bitDepth, subtype;
        double bpm;
    };
    const Case cases[] {
        { 1, 0, 24, SF_FORMAT_PCM_24, 120.0 },  // the whole cycle once
        { 3, 2, 16, SF_FORMAT_PCM_16, 90.0 },   // two bars, three times
        { 2, 1, 32, SF_FORMAT_FLOAT, 140.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bitDepth);
        // Declared before the window, so the host is destroyed after the view that refers to it.
        FakeHost h (true);
        auto w = makeWindow (h);
        ASSERT_TRUE (h.engine.padHasSample (0));
        h.ringModel.bpm = c.bpm;
        // Bit 0 is pad 0.
        Access::state (*w).ringPadMasks[0] = 0x0001;
        applyRingPadRouting (Access::documents (*w));

        LoopExportOptions options;
        options.repeats = c.repeats;
        options.bars = c.bars;
        options.bitDepth = c.bitDepth;
        // A ringing tail would make the file longer than the pattern and spoil the length check
        // below.
        options.letTailRingOut = false;
        options.midiFile = false;
        const auto file = home.getChildFile ("out/loop " + juce::String (c.bitDepth) + ".wav");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());

        const auto result = w->exportLoop (file, options);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto steps = exportLengthSteps (h.ringModel, c.bars);
        // A step is a quarter of a beat. If two bars come to 32 steps, that is 8 beats, 24 over
        // three repeats, 16 seconds at 90 BPM and 768000 frames.
        const auto expectedFrames = std::llround ((double) steps * 0.25 * c.repeats * 60.0 / c.bpm * 48000.0);
        const auto wav = readWithSndfile (file);
        ASSERT_TRUE (wav.opened);
        EXPECT_EQ (wav.subtype, c.subtype);
        EXPECT_EQ (wav.channels, 2);
        EXPECT_EQ (wav.rate, 48000);
        // One frame of slack allows for a different rounding of a length that is not whole.
        EXPECT_NEAR ((double) wav.frames, (double) expectedFrames, 1.0);
        EXPECT_GT (wav.peak, 0.01f); // the ring played the pad
        EXPECT_FALSE (loop_export::midiFileFor (file).exists());
    }
}
