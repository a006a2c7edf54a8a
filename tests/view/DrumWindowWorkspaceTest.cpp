// The drum-pack workspace the user chose is kept with the library settings
// and taken again at the next start while it exists; the document choosers
// list the program's files whatever the letter case of their extension.
#include "LayoutProbe.h"

#include "documents/LibrarySettingsFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
using Probe = LayoutProbe;

/** Folder choosers that pick the given folder; nothing else opens. */
class PickingDialogs final : public DrumWindow::Dialogs
{
public:
    explicit PickingDialogs (juce::File f) : folder (std::move (f)) {}
    void showOffer (const juce::String&, const juce::String&, std::function<void (int)>) override { ++offers; }
    std::optional<juce::File> chooseFolder (const juce::String&, const juce::File&) override { return folder; }
    void showInformation (const juce::String&, const juce::String&) override {}

    juce::File folder;
    int offers = 0;
};

void writeWav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, 480);
    buffer.clear();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, 480);
}

class DrumWindowWorkspaceTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // As a user starts the program: no pack folder named from outside.
        ::unsetenv ("TOVENS_PACK_DIR");
    }
};
} // namespace

TEST_F (DrumWindowWorkspaceTest, AWorkspaceChosenWithChangeIsUsedAtTheNextStartWhileItExists)
{
    const auto drums = home.getChildFile ("Elsewhere/My Drums");
    writeWav (drums.getChildFile ("Kick.wav"));
    const auto fallback = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("ZEM/Sprigpack 1");

    for (bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        libraryStateFile().deleteFile();
        {
            FakeHost h (standalone);
            auto w = makeWindow (h);
            EXPECT_EQ (w->viewState().workspaceFolder, fallback);
            w->setDialogs (std::make_unique<PickingDialogs> (drums));
            Probe (*w).changeWorkspaceButton().onClick();
            EXPECT_EQ (w->viewState().workspaceFolder, drums);
            EXPECT_EQ (w->viewState().workspaceSamples.size(), 1);
        }
        EXPECT_EQ (rememberedWorkspace(), drums);
        EXPECT_TRUE (libraryStateFile().loadFileAsString().contains (drums.getFullPathName()));

        // The next start (a new view: the program, or a plug-in editor) takes it again,
        // loads its sounds and so offers no starter pack.
        FakeHost h (standalone);
        auto w = makeWindow (h);
        EXPECT_EQ (w->viewState().workspaceFolder, drums);
        EXPECT_EQ (w->viewState().workspaceSamples.size(), 1);
        if (standalone)
            EXPECT_TRUE (w->viewState().padPaths[0].endsWith ("Kick.wav"));
    }

    // Gone: the default folder again, and the stored choice is left for when it returns.
    ASSERT_TRUE (drums.deleteRecursively());
    FakeHost h (true);
    auto w = makeWindow (h);
    EXPECT_EQ (w->viewState().workspaceFolder, fallback);
    EXPECT_EQ (rememberedWorkspace(), juce::File());
    EXPECT_TRUE (libraryStateFile().loadFileAsString().contains (drums.getFullPathName()));

    // A pack folder named from outside comes first.
    const auto named = home.getChildFile ("named");
    ASSERT_TRUE (named.createDirectory());
    ASSERT_TRUE (drums.createDirectory());
    ::setenv ("TOVENS_PACK_DIR", named.getFullPathName().toRawUTF8(), 1);
    FakeHost h2 (true);
    auto w2 = makeWindow (h2);
    EXPECT_EQ (w2->viewState().workspaceFolder, named);
}

TEST (DocumentChoosers, ListTheProgramsFilesInAnyLetterCase)
{
    EXPECT_EQ (DrumWindow::anyCasePattern ("*.zkit"), "*.zkit;*.ZKIT;*.Zkit");
    EXPECT_EQ (DrumWindow::anyCasePattern ("*.zrings"), "*.zrings;*.ZRINGS;*.Zrings");
    EXPECT_EQ (DrumWindow::anyCasePattern ("*.wav;*.aif"), "*.wav;*.WAV;*.Wav;*.aif;*.AIF;*.Aif");
    for (const auto* name : { "kit.zkit", "KIT.ZKIT", "Kit.Zkit" })
        EXPECT_TRUE (juce::WildcardFileFilter (DrumWindow::anyCasePattern ("*.zkit"), "*", {}).isFileSuitable (juce::File ("/x/" + juce::String (name))))
            << name;
}
