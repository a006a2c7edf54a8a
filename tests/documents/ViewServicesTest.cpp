/*
 * Checks what a view does with sample files and their paths: loading one into a pad, turning a
 * path into its stored form, and choosing the status line. A load spreads one file over the pad
 * record and paths in the view state, the settings and audio in the engine, and the names passed
 * on to the host, and the first test reads all of these back.
 */
#include "documents/ViewServices.h"

#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeWav;

TEST (LoadPadSample, ResetsTheRegionAtMinusSixDecibelsAndKeepsThePlayback)
{
    TempFolder temp;
    TestView view;
    auto& s = view.viewState;
    s.workspaceFolder = temp / "pack";
    const auto clap = writeWav (temp / "pack/Hits/clap.wav", 1234, 32000.0);
    s.workspaceSamples.add (temp / "pack/other.wav");
    // Second in the list, hence the workspace index 1 expected below.
    s.workspaceSamples.add (clap);

    auto& record = s.padRecords[7];
    // Each value differs from the one a load sets, so a field left as it was shows up.
    record.params = { 5, 10, 3.0f, 40.0, 50.0, true, 1 };
    record.pitch = 3;
    record.fine = -20;
    record.choke = 2;
    record.pan = 0.25f;
    s.padLooping[7] = true;

    ASSERT_TRUE (loadPadSample (view, 7, clap).wasOk());
    EXPECT_EQ (record.params, (SampleParams { 0, 1234, -6.0f, 0.0, 0.0, false, 0 }));
    EXPECT_EQ (record.pitch, 3);
    EXPECT_EQ (record.choke, 2);
    EXPECT_EQ (record.pan, 0.25f);
    EXPECT_FALSE (s.padLooping[7]);

    const auto& p = view.engine().padSettings (7);
    EXPECT_NEAR (p.gain, loadedPadGain, 1e-7f);
    // The record counts the region in frames, the engine in milliseconds: 1234 * 1000 / 32000 =
    // 38.5625.
    EXPECT_NEAR (p.endMs, 1234 * 1000.0f / 32000.0f, 1e-3f);
    // Attack and release are 0 in the record, yet the engine gets 0.7 and 2.7 ms.
    EXPECT_EQ (p.attackMs, 0.7f);
    EXPECT_EQ (p.releaseMs, 2.7f);
    // Pitch 3 with fine -20 gives 3 - 0.20 = 2.8, so fine counts in hundredths.
    EXPECT_FLOAT_EQ (p.tune, 2.8f);
    EXPECT_EQ (p.muteGroup, 2);
    EXPECT_EQ (view.engine().padSampleRate (7), 32000.0f);
    EXPECT_EQ (view.engine().padSample (7).size(), 1234u);

    EXPECT_EQ (s.padPaths[7], clap.getFullPathName());
    EXPECT_EQ (s.padWorkspaceIndex[7], 1);
    EXPECT_EQ (view.hostPaths[7], "Hits/clap.wav");
    EXPECT_EQ (view.loadedNames[7], "clap");
}

TEST (LoadPadSample, HeaderClaimingMoreThanTheFileHoldsIsRefused)
{
    TempFolder temp;
    TestView view;
    // Written by hand; JUCE's writeInt and writeShort are little-endian, as WAV needs.
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (0x7ffffff0);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);          // PCM
    wav.writeShort (1);          // mono
    wav.writeInt (44100);
    wav.writeInt (88200);
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt (40000000);     // 7.5 minutes at 44.1 kHz, in a file of a few bytes
    // 128 bytes of samples after a 44-byte header, so the file ends at 172 bytes.
    for (int i = 0; i < 64; ++i)
        wav.writeShort (static_cast<short> (i));
    const auto file = temp / "liar.wav";
    file.replaceWithData (wav.getData(), wav.getDataSize());

    const auto loaded = loadPadSample (view, 0, file);
    EXPECT_TRUE (loaded.getErrorMessage().contains ("shorter than its header")) << loaded.getErrorMessage();
    // Not even the 64 frames that are there reach the pad.
    EXPECT_FALSE (view.engine().padHasSample (0));
}

TEST (StoredSamplePath, RelativeInsideTheWorkspaceElseFull)
{
    TempFolder temp;
    DocumentViewState s;
    s.workspaceFolder = temp / "pack";
    // The folder has to exist, or the first path would come back in full as the last one does. The
    // samples themselves need not exist.
    s.workspaceFolder.createDirectory();
    EXPECT_EQ (storedSamplePath (s, temp / "pack/a/b.wav"), "a/b.wav");
    EXPECT_EQ (storedSamplePath (s, temp / "b.wav"), (temp / "b.wav").getFullPathName());
    s.workspaceFolder = temp / "gone";
    EXPECT_EQ (storedSamplePath (s, temp / "gone/b.wav"), (temp / "gone/b.wav").getFullPathName())
        << "a missing workspace gives full paths";
}

TEST (StatusLine, AudioMessageThenWorkspaceThenHint)
{
    TempFolder temp;
    DocumentViewState s;
    const juce::String hint = "No drum pack workspace set - click Change to pick a folder containing sound files";
    EXPECT_EQ (statusLineText (s, {}), hint);
    s.workspaceFolder = temp.dir;
    EXPECT_EQ (statusLineText (s, {}), hint) << "no samples scanned";
    // Never written to disk: the line depends on the list of samples.
    s.workspaceSamples.add (temp / "kick.wav");
    EXPECT_EQ (statusLineText (s, {}), temp.dir.getFullPathName());
    EXPECT_EQ (statusLineText (s, "device lost"), "Audio: device lost");
}

} // namespace
} // namespace zem::tovens
