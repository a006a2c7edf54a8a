// A loop export started in the plug-in's editor belongs to the processor:
// closing the editor, routine in a host, neither cancels nor loses it.
#include "PluginTestHost.h"

#include "engine/DrumEngine.h"
#include "plugin/DrumPluginEditor.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "tests/view/DocumentsTestAccess.h"

#include <gtest/gtest.h>

#include <sndfile.h>

using zem::tovens::DrumWindow;
using Access = zem::tovens::DrumWindowDocumentsAccess;

namespace
{
// Both casts are to references, so an editor or view of another type throws std::bad_cast and
// fails the test at once.
DrumWindow& viewOf (juce::AudioProcessorEditor& editor)
{
    return dynamic_cast<DrumWindow&> (dynamic_cast<zem::tovens::DrumPluginEditor&> (editor).getView());
}
} // namespace

// Starts an export through the view, destroys the editor while it runs, waits on the processor,
// then checks the written file and the message a second editor shows.
TEST (PluginExport, AnExportStartedInTheEditorIsWrittenAfterTheEditorClosed)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.2, 48000.0));
    // TemporaryFile only picks an unused name; the folder itself is made by createDirectory below.
    const juce::TemporaryFile outDir;
    const auto target = outDir.getFile().getChildFile ("from the editor.wav");
    ASSERT_TRUE (outDir.getFile().createDirectory());

    zem::tovens::ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        auto& view = viewOf (*editor);
        // Answers the file request at once with the target, so the export button needs no dialog.
        view.setFileChooser ([&] (const DrumWindow::FileRequest&, std::function<void (const juce::File&)> answer) { answer (target); });
        Access::showLoopExportCard (view);
        auto& card = Access::exportCard (view);
        auto options = card.getOptions();
        // Changed on a copy, which takes effect through setOptions.
        options.repeats = 2;
        card.setOptions (options);
        card.exportButton.onClick();
        // The export must still be running here, or closing the editor would test nothing.
        ASSERT_TRUE (p.getLoopExports().isRunning());
    } // the host closes the editor at once

    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    // Runs the message loop in slices of 20 ms, so that work posted to the message thread is
    // delivered during the wait. The deadline of 120 seconds keeps a stuck export from hanging the
    // test.
    while (p.getLoopExports().isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_FALSE (p.getLoopExports().isRunning());

    // Read by a reader that is not ours.
    SF_INFO info {};
    SNDFILE* file = sf_open (target.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr) << sf_strerror (nullptr);
    EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ (info.channels, 2);
    // More than one second at 48000 frames per second.
    EXPECT_GT (info.frames, 48000);
    std::vector<float> samples (static_cast<std::size_t> (info.frames * info.channels));
    // sf_readf_float counts frames, not samples, while the buffer holds frames times channels.
    EXPECT_EQ (sf_readf_float (file, samples.data(), info.frames), info.frames);
    sf_close (file);
    EXPECT_GT (*std::max_element (samples.begin(), samples.end()), 0.01f) << "the default kit sounds in it";

    // The next editor tells how it ended.
    std::vector<juce::String> notes;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    // Installed before the message loop runs again, so the note goes to the test's list.
    viewOf (*editor).setDialogs (std::make_unique<zem::tovens::test::NotingDialogs> (notes));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Exactly one note: the outcome is told once.
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes.front(), "Export Audio Loop: Exported " + target.getFullPathName());
}
