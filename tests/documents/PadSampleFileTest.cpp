/*
 * Takes sound files from a workspace folder through scanWorkspaceSounds and fillPadsFromWorkspace
 * onto the pads, and checks what the pads then hold and play. The scan result has to be stored in
 * the view state before the pads are filled, and again after a file changes. Filling returns one
 * line of text for each sound that was refused. Refused sounds use up no pad, and a second fill
 * leaves nothing behind from the first.
 */
#include "documents/PadSampleFile.h"
#include "documents/ViewServices.h"
#include "documents/WorkspaceScan.h"

#include "DocumentViewFixture.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using zem::test::WavEncoding;

constexpr double engineRate = 48000.0;
constexpr int hitFrames = 9600; // 0.2 s

/** One sound of the workspace: how it is written and what a pad must play. */
struct SoundCase
{
    const char* fileName;
    int channels;
    // Gets the channel count and the fill from the test, so the written file and the expected
    // signal come from the same values.
    std::function<juce::File (const juce::File&, int channels, const zem::test::SoundFill&)> write;
    int keptChannel = -1; // only this channel sounds; -1: all of them
};

// Fixes length and rate for the WAV cases, so they differ only in encoding, channels and fill.
juce::File viaWav (const juce::File& f, WavEncoding e, int channels, const zem::test::SoundFill& fill)
{
    return zem::test::writeWav (f, e, channels, hitFrames, engineRate, fill);
}

std::vector<SoundCase> everyReadableKind()
{
    // File names have to be unique, because the test finds a sound's pad by its path. The list
    // must also not outgrow the number of pads, since each sound needs one of its own.
    return {
        { "flac kick.flac", 1, [] (const juce::File& f, int ch, const auto& fill)
          { juce::FlacAudioFormat flac; return zem::test::writeWithJuce (flac, f, ch, hitFrames, engineRate, 24, fill); } },
        { "aiff snare.aiff", 1, [] (const juce::File& f, int ch, const auto& fill)
          { juce::AiffAudioFormat aiff; return zem::test::writeWithJuce (aiff, f, ch, hitFrames, engineRate, 16, fill); } },
        { "ogg hat.ogg", 1, [] (const juce::File& f, int ch, const auto& fill)
          { juce::OggVorbisAudioFormat ogg; return zem::test::writeWithJuce (ogg, f, ch, hitFrames, engineRate, 16, fill, 8); } },
        { "wav 16.wav", 1, [] (const juce::File& f, int ch, const auto& fill) { return viaWav (f, WavEncoding::pcm16, ch, fill); } },
        { "wav 24.wav", 1, [] (const juce::File& f, int ch, const auto& fill) { return viaWav (f, WavEncoding::pcm24, ch, fill); } },
        { "wav 32 int.wav", 1, [] (const juce::File& f, int ch, const auto& fill) { return viaWav (f, WavEncoding::pcm32, ch, fill); } },
        { "wav 32 float.wav", 1, [] (const juce::File& f, int ch, const auto& fill) { return viaWav (f, WavEncoding::float32, ch, fill); } },
        { "wav extensible.wav", 2, [] (const juce::File& f, int ch, const auto& fill) { return viaWav (f, WavEncoding::extensiblePcm24, ch, fill); } },
        { "stereo right only.wav", 2, [] (const juce::File& f, int ch, const auto& fill) { return viaWav (f, WavEncoding::pcm16, ch, fill); }, 1 },
        { "stereo flac.flac", 2, [] (const juce::File& f, int ch, const auto& fill)
          { juce::FlacAudioFormat flac; return zem::test::writeWithJuce (flac, f, ch, hitFrames, engineRate, 16, fill); } },
    };
}

/** The engine's output for one hit of the pad at full velocity, from its first sample. */
std::vector<float> renderHit (DrumEngine& engine, int pad, int frames)
{
    // Silences what an earlier hit may still be playing; otherwise its tail would be mixed into
    // this recording.
    engine.stop();
    engine.triggerPad (pad, 1.0f, 0.0);
    std::vector<float> out (static_cast<std::size_t> (frames));
    constexpr int block = 512;
    std::vector<float> left (block), right (block);
    // Renders whole blocks and cuts the last one to fit: 9600 frames take 19 blocks, and the last
    // gives 9600 - 18 * 512 = 384 frames.
    for (int done = 0; done < frames; done += block)
    {
        float* channels[] { left.data(), right.data() };
        engine.process (channels, 2, block);
        // Only the left output is kept, which is enough to compare with a mono mix.
        std::copy_n (left.begin(), std::min (block, frames - done), out.begin() + done);
    }
    return out;
}

TEST (PadSamples, EveryReadableKindOfSoundLoadsOntoAPadAndPlaysItsWholeMonoMix)
{
    TempFolder workspace;
    const auto cases = everyReadableKind();
    for (const auto& c : cases)
    {
        auto fill = zem::test::drumHit (engineRate);
        if (c.keptChannel >= 0)
            fill = zem::test::onlyChannel (fill, c.keptChannel);
        ASSERT_TRUE (c.write (workspace / c.fileName, c.channels, fill).existsAsFile()) << c.fileName;
    }

    TestView view;
    // The engine runs at the rate the files are written at, so output frame n can be compared with
    // file frame n.
    view.drum->prepare (static_cast<float> (engineRate));
    auto& state = view.state();
    state.workspaceFolder = workspace.dir;
    state.workspaceSamples = scanWorkspaceSounds (workspace.dir);
    ASSERT_EQ (state.workspaceSamples.size(), static_cast<int> (cases.size())) << "every kind is listed";
    const auto failures = fillPadsFromWorkspace (view);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = workspace / c.fileName;
        // Looks the pad up by path instead of relying on the order of the scan; -1 stays if no pad
        // took the file.
        int pad = -1;
        for (int p = 0; p < DocumentViewState::padCount; ++p)
            if (state.padPaths[static_cast<std::size_t> (p)] == file.getFullPathName())
                pad = p;
        ASSERT_GE (pad, 0) << "not on any pad";
        ASSERT_TRUE (view.drum->padHasSample (pad));
        EXPECT_EQ (state.padFrames[static_cast<std::size_t> (pad)], hitFrames) << "the whole sample";

        // Has to build the same fill as the loop that wrote the files, or the comparison would be
        // with another sound.
        auto fill = zem::test::drumHit (engineRate);
        if (c.keptChannel >= 0)
            fill = zem::test::onlyChannel (fill, c.keptChannel);
        const auto expected = zem::test::monoMix (fill, c.channels, hitFrames);
        const auto played = renderHit (*view.drum, pad, hitFrames);
        // A correlation instead of equality leaves room for 16-bit rounding and for Ogg Vorbis,
        // which does not give back the exact samples.
        EXPECT_GT (zem::test::correlation (played.data(), expected.data(), hitFrames), 0.99);
    }
}

TEST (PadSamples, FilesNoReaderDecodesAreRefusedWithTheirReasonAndTakeNoPad)
{
    TempFolder workspace;
    const auto silent = [] (int, int) { return 0.0f; };
    // The leading letters fix the order of the scan, and with it the order of the messages
    // expected below.
    zem::test::writeWav (workspace / "a float64.wav", WavEncoding::float64, 1, 4800, engineRate, silent);
    zem::test::writeWav (workspace / "b alaw.wav", WavEncoding::aLaw, 1, 4800, engineRate, silent);
    zem::test::writeWav (workspace / "c adpcm.wav", WavEncoding::imaAdpcm, 1, 4800, engineRate, silent);
    zem::test::writeWav (workspace / "d good.wav", WavEncoding::pcm16, 1, 4800, engineRate, zem::test::drumHit (engineRate));
    (workspace / "e noise.flac").replaceWithText ("not a FLAC stream");

    TestView view;
    auto& state = view.state();
    state.workspaceFolder = workspace.dir;
    state.workspaceSamples = scanWorkspaceSounds (workspace.dir);
    // The count includes the undecodable files: the scan lists them, and only the attempt to load
    // them turns them down.
    ASSERT_EQ (state.workspaceSamples.size(), 5);

    // The extra argument carries names the scan could not use; their messages come before those of
    // the files. fromUTF8 is needed because the plain String constructor is meant for ASCII.
    const auto lines = fillPadsFromWorkspace (view, { juce::String::fromUTF8 ("Snare\xef\xbf\xbd.wav") });
    const juce::StringArray expected {
        juce::String::fromUTF8 ("Sample \"Snare\xef\xbf\xbd.wav\" skipped: its name is not UTF-8 text"),
        "Sample \"a float64.wav\" skipped: no audio reader opens it",
        "Sample \"b alaw.wav\" skipped: no audio reader opens it",
        "Sample \"c adpcm.wav\" skipped: no audio reader opens it",
        "Sample \"e noise.flac\" skipped: no audio reader opens it"
    };
    EXPECT_EQ (lines, expected);
    EXPECT_EQ (state.padPaths[0], (workspace / "d good.wav").getFullPathName()) << "the one that loads takes the first pad";
    // Three files fail before "d good.wav" and one after it, yet it sits on pad 0 and the other
    // pads stay empty, so a failure leaves no gap.
    for (int p = 1; p < DocumentViewState::padCount; ++p)
        EXPECT_FALSE (view.drum->padHasSample (p)) << p;
}

TEST (PadSamples, AFailedFileAtARescanLeavesNoOldSoundOnThePads)
{
    TempFolder workspace;
    const auto hit = zem::test::drumHit (engineRate);
    zem::test::writeWav (workspace / "a.wav", WavEncoding::pcm16, 1, 2400, engineRate, hit);
    zem::test::writeWav (workspace / "b.wav", WavEncoding::pcm16, 1, 2400, engineRate, hit);

    TestView view;
    auto& state = view.state();
    state.workspaceFolder = workspace.dir;
    state.workspaceSamples = scanWorkspaceSounds (workspace.dir);
    EXPECT_TRUE (fillPadsFromWorkspace (view).isEmpty());
    // Makes sure pad 1 really held b.wav; without that, the last two checks would pass on a pad
    // that was never filled.
    ASSERT_TRUE (view.drum->padHasSample (1));

    // a.wav is damaged since: b.wav moves up to pad 0, and pad 1 no longer plays it.
    (workspace / "a.wav").replaceWithText ("damaged");
    state.workspaceSamples = scanWorkspaceSounds (workspace.dir);
    EXPECT_EQ (fillPadsFromWorkspace (view).size(), 1);
    EXPECT_EQ (state.padPaths[0], (workspace / "b.wav").getFullPathName());
    // The engine's sample and the view's path are separate records of the same pad, so both have
    // to be cleared.
    EXPECT_FALSE (view.drum->padHasSample (1));
    EXPECT_TRUE (state.padPaths[1].isEmpty());
}

} // namespace
} // namespace zem::tovens
