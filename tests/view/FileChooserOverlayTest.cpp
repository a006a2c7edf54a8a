// The plug-in's file chooser card: what it answers for each mode, the
// overwrite question, and that it lives inside its parent and goes with it.
#include "view/FileChooserOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <optional>

using zem::tovens::FileChooserOverlay;

namespace
{
// Each test starts from a real folder holding a "Kits" subfolder and one file, old.zkit, with the
// card as a hidden child of a 1440 by 932 parent. The requests are driven through show(), which
// records what the card answers and how often.
class FileChooserOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.getFile().createDirectory());
        ASSERT_TRUE (folder.getFile().getChildFile ("Kits").createDirectory());
        ASSERT_TRUE (folder.getFile().getChildFile ("old.zkit").replaceWithText ("{}"));
        parent.setSize (1440, 932);
        // addChildComponent leaves the card invisible, so the card becomes visible only through
        // its own show().
        parent.addChildComponent (card);
    }

    /** Shows the request; the answer lands in `answer` (an empty File: cancelled). */
    void show (FileChooserOverlay::Mode mode, const juce::File& start, const juce::String& patterns = "*.zkit")
    {
        // Cleared before card.show(), because a request that replaces an open one first answers
        // the old one as cancelled. If the old one was also made here, its empty File would land
        // in `answer` and count as 1.
        answer.reset();
        answers = 0;
        card.show ({ mode, "Save kit", start, patterns }, [this] (const juce::File& f) { answer = f; ++answers; });
    }

    juce::File dir() const { return folder.getFile(); }

    // Declared first, so JUCE's message manager exists before the components below are built and
    // is still there when they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    // TemporaryFile only picks an unused path ending in this text and creates nothing, which is
    // why SetUp has to make the directory.
    juce::TemporaryFile folder { "zem-chooser" };
    juce::Component parent;
    FileChooserOverlay card;
    std::optional<juce::File> answer;
    // Counts the calls, since a second answer would merely overwrite `answer` and go unseen.
    int answers = 0;
};
} // namespace

TEST_F (FileChooserOverlayTest, ASaveProposesItsNameAndAnswersWithTheFieldsFile)
{
    // The start is a file that does not exist yet: its name fills the field and its parent folder
    // becomes the browser's root.
    show (FileChooserOverlay::Mode::saveFile, dir().getChildFile ("ZEM Tovens Loop - 120 BPM.wav"), "*.wav");
    ASSERT_TRUE (card.isOpen());
    EXPECT_EQ (card.getParentComponent(), &parent);
    EXPECT_EQ (card.getBounds(), parent.getLocalBounds());
    auto* field = card.getFileNameField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "ZEM Tovens Loop - 120 BPM.wav");
    EXPECT_EQ (card.getBrowser()->getRoot(), dir());

    field->setText ("groove", true);
    card.getOkButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // a click's onClick comes posted
    ASSERT_TRUE (answer.has_value());
    // The typed name comes back as it stands: "groove" stays "groove" although the pattern is
    // *.wav, so the card adds no extension.
    EXPECT_EQ (*answer, dir().getChildFile ("groove"));
    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (card.isVisible());
}

TEST_F (FileChooserOverlayTest, ASaveOverAnExistingFileAsksOnTheCardFirst)
{
    show (FileChooserOverlay::Mode::saveFile, dir().getChildFile ("old.zkit"));
    // confirm() acts at once, with no message loop, unlike triggerClick(). For an existing file
    // the first call only raises the question and the second one answers.
    card.confirm();
    EXPECT_FALSE (answer.has_value()) << "the existing file is not replaced unasked";
    EXPECT_EQ (card.getQuestion(), "\"old.zkit\" already exists. Replace it?");
    EXPECT_EQ (card.getOkButton().getButtonText(), "Replace");

    // Another name drops the question; back to the existing one asks again.
    card.getFileNameField()->setText ("new", true);
    // The field's change reaches the card as a posted message, so the question and the button text
    // are reset only once the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (card.getQuestion().isEmpty());
    EXPECT_EQ (card.getOkButton().getButtonText(), "OK");
    card.getFileNameField()->setText ("old.zkit", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    card.confirm();
    EXPECT_FALSE (answer.has_value());
    card.confirm(); // "Replace"
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (*answer, dir().getChildFile ("old.zkit"));
}

TEST_F (FileChooserOverlayTest, AnOpenTakesOnlyAFileThatExistsAndAFolderChooserItsFolder)
{
    show (FileChooserOverlay::Mode::openFile, dir());
    card.getFileNameField()->setText ("missing.zkit", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (card.getOkButton().isEnabled());
    // Called past the disabled button, to show that confirm() itself refuses a missing file.
    card.confirm();
    EXPECT_FALSE (answer.has_value());
    card.getFileNameField()->setText ("old.zkit", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (card.getOkButton().isEnabled());
    card.confirm();
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (*answer, dir().getChildFile ("old.zkit"));

    show (FileChooserOverlay::Mode::chooseFolder, dir());
    card.confirm(); // nothing typed: the folder shown
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (*answer, dir());
    show (FileChooserOverlay::Mode::chooseFolder, dir());
    card.getFileNameField()->setText ("Kits", true);
    // No message loop runs after setText(), so confirm() has to read "Kits" from the field itself
    // and resolve it against the folder shown.
    card.confirm();
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (*answer, dir().getChildFile ("Kits"));
}

TEST_F (FileChooserOverlayTest, CancelEscapeABackdropClickAndANewRequestEachAnswerCancelledOnce)
{
    // True only for exactly one answer that is an empty File. show() resets the count, so each way
    // of cancelling is judged alone.
    const auto cancelled = [this] { return answer.has_value() && *answer == juce::File() && answers == 1; };

    show (FileChooserOverlay::Mode::openFile, dir());
    card.cancel();
    EXPECT_TRUE (cancelled()) << "Cancel";

    show (FileChooserOverlay::Mode::openFile, dir());
    EXPECT_TRUE (card.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (cancelled()) << "Escape";

    // A click on the card itself is no answer; beside it, a cancel.
    show (FileChooserOverlay::Mode::openFile, dir());
    // The overlay's centre is (720, 466); going up half the card's height and back down 20 gives a
    // point 20 pixels inside the top edge of a centred card.
    const auto onCard = card.getLocalBounds().getCentre().translated (0, -FileChooserOverlay::cardHeight / 2 + 20);
    const auto beside = juce::Point<int> (10, 10);
    // Both clicks go to the same request, so the order matters: the one on the card must leave it
    // open for the one beside it to cancel.
    for (const auto at : { onCard, beside })
    {
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &card, &card, juce::Time::getCurrentTime(), at.toFloat(),
                                      juce::Time::getCurrentTime(), 1, false);
        card.mouseDown (click);
        if (at == onCard)
            EXPECT_FALSE (answer.has_value()) << "a click on the card";
    }
    EXPECT_TRUE (cancelled()) << "a click beside the card";

    // A second request answers the first as cancelled, the second later.
    std::optional<juce::File> first;
    // The first request gets its own callback, so its cancellation cannot be mistaken for an
    // answer to the second.
    card.show ({ FileChooserOverlay::Mode::openFile, "Load kit", dir(), "*.zkit" }, [&] (const juce::File& f) { first = f; });
    show (FileChooserOverlay::Mode::chooseFolder, dir());
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (*first, juce::File());
    EXPECT_FALSE (answer.has_value());
    EXPECT_TRUE (card.isOpen());
}

TEST_F (FileChooserOverlayTest, ItIsAChildOfItsParentOnlyAndGoesWithoutAnAnswer)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();
    bool answered = false;
    {
        juce::Component view;
        view.setSize (1440, 932);
        auto chooser = std::make_unique<FileChooserOverlay>();
        view.addChildComponent (*chooser);
        chooser->show ({ FileChooserOverlay::Mode::saveFile, "Export Audio Loop", dir().getChildFile ("a.wav"), "*.wav" },
                       [&] (const juce::File&) { answered = true; });
        EXPECT_TRUE (chooser->isOpen());
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore) << "no window of its own";
        EXPECT_TRUE (view.isParentOf (chooser->getFileNameField()));
        // Destroying the card drops the pending callback without calling it, not even with an
        // empty File, so callers cannot count on an answer for clean-up.
        chooser.reset(); // the view (the editor) closes with the chooser open
    }
    EXPECT_FALSE (answered);
    EXPECT_EQ (desktop.getNumComponents(), windowsBefore);
}
