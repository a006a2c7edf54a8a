// The plug-in's file and folder choosers are cards inside the main view: no
// window of their own, the view's look-and-feel, and they go with the view.
#include "WindowTestSupport.h"

#include "tests/support/Pictures.h"

#include "view/DocumentCommands.h"
#include "view/FileChooserOverlay.h"
#include "view/WorkspaceController.h"
#include "view/pages/SettingsPage.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
class PluginChoosersTest : public WindowTest
{
protected:
    /** A plug-in view with its own dialogs and choosers (none scripted), on
        a workspace of one sound, so no starter-pack offer opens. */
    std::unique_ptr<DrumWindow> openPluginView (FakeHost& h)
    {
        // Written before the view is built, so the sound is already there when the view first
        // looks at its workspace.
        writeSound (home.getChildFile ("pack/kick.wav"));
        auto w = std::make_unique<DrumWindow> (h);
        // Messages go to an empty function, so none of them can open a window and upset the window
        // counts.
        w->setMessageFunction ([] (const juce::String&, const juce::String&) {});
        w->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
        // Lets messages posted while the view was built run before a test looks at it.
        runMessages (50);
        return w;
    }

    // A failed ASSERT returns from this helper only; the test is marked as failed but its caller
    // runs on.
    static void writeSound (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::AudioBuffer<float> buffer (1, 2400);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, i % 2 == 0 ? 0.2f : -0.2f);
        juce::WavAudioFormat wav;
        // The writer owns the stream, and its destruction at the end of the function completes the
        // file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    static void runMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};
} // namespace

TEST_F (PluginChoosersTest, TheExportAsksOnACardInsideTheViewAndWritesTheTypedName)
{
    // The host is declared before the view, so the view that refers to it is destroyed first.
    // False makes it a plug-in host, not the stand-alone one.
    FakeHost h (false);
    auto w = openPluginView (h);
    auto& commands = w->parts().commands;
    // Counted with the view already built, so a difference later can only come from the chooser.
    const auto windows = juce::Desktop::getInstance().getNumComponents();

    commands.showLoopExportCard();
    auto options = commands.exportCard.getOptions();
    // One repeat without tail or MIDI file keeps the export short and limits it to one audio file.
    options.repeats = 1;
    options.letTailRingOut = false;
    options.midiFile = false;
    commands.exportCard.setOptions (options);
    commands.exportCard.exportButton.onClick();

    auto* card = commands.getChooserCard();
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->isOpen());
    EXPECT_EQ (card->getParentComponent(), w.get());
    EXPECT_EQ (card->getBounds(), w->getLocalBounds());
    EXPECT_EQ (card->getTitle(), "Export Audio Loop");
    EXPECT_EQ (&card->getBrowser()->getLookAndFeel(), &w->getLookAndFeel()) << "drawn in the view's theme";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows) << "no window of the plug-in's own";
    auto* field = card->getFileNameField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "ZEM Tovens Loop - 120 BPM.wav");
    zem::test::savePicture (paintToImage (*w), "plugin-export-chooser-card");

    // Typed into the field: the export goes to that folder, with the extension added.
    const auto out = home.getChildFile ("exports");
    ASSERT_TRUE (out.createDirectory());
    field->setText (out.getChildFile ("groove").getFullPathName(), true);
    card->confirm();
    EXPECT_FALSE (card->isVisible());
    // The export goes on after confirm returns, so messages are dispatched until it ends. The 60 s
    // limit makes a stuck export fail the file check instead of hanging the run.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (commands.isExporting() && juce::Time::getMillisecondCounter() < deadline)
        runMessages (20);
    EXPECT_TRUE (out.getChildFile ("groove.wav").existsAsFile());
}

TEST_F (PluginChoosersTest, TheWorkspaceAndTheVst3FolderAreChosenOnACardToo)
{
    FakeHost h (false);
    auto w = openPluginView (h);
    const auto other = home.getChildFile ("other");
    writeSound (other.getChildFile ("snare.wav"));

    w->settingsActions().chooseWorkspaceFolder();
    auto* folders = w->parts().workspace.folderCard();
    ASSERT_NE (folders, nullptr);
    ASSERT_TRUE (folders->isOpen());
    EXPECT_EQ (folders->getParentComponent(), w.get());
    EXPECT_EQ (folders->getTitle(), "Choose drum pack workspace");
    folders->getFileNameField()->setText (other.getFullPathName(), true);
    folders->confirm();
    // The folder in use and the folder the user chose are kept separately; confirming has to set
    // both.
    EXPECT_EQ (w->viewState().workspaceFolder, other);
    EXPECT_EQ (w->viewState().chosenWorkspace, other);

    auto& update = *w->parts().settings.updateControls;
    update.getChooseButton().onClick();
    // The same card serves both choosers, so the earlier pointer still holds and the title tells
    // which question is open.
    ASSERT_TRUE (folders->isOpen());
    EXPECT_EQ (folders->getTitle(), "VST3 Folder");
    folders->cancel();
    EXPECT_FALSE (folders->isVisible());
}

TEST_F (PluginChoosersTest, ClosingTheViewWithAChooserOpenLeavesNoWindowAndExportsNothing)
{
    FakeHost h (false);
    // Counted before the view exists, so the count after the block must match it exactly.
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    // A SafePointer turns null when its component is deleted, which lets the test ask about the
    // card after the view is gone.
    juce::Component::SafePointer<FileChooserOverlay> card;
    {
        auto w = openPluginView (h);
        w->parts().commands.showLoopExportCard();
        w->parts().commands.exportCard.exportButton.onClick();
        card = w->parts().commands.getChooserCard();
        ASSERT_NE (card.getComponent(), nullptr);
        ASSERT_TRUE (card->isOpen());
        // A name is typed but never confirmed, so a file of that name could only come from the
        // closing itself.
        card->getFileNameField()->setText (home.getChildFile ("late").getFullPathName(), true);
    }
    EXPECT_EQ (card.getComponent(), nullptr) << "the card went with the view";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
    // Gives callbacks left over from the closed view time to run before the check that no file was
    // written.
    runMessages (100);
    EXPECT_FALSE (home.getChildFile ("late.wav").exists());
}
