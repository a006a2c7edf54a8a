// The view's single-key commands: what each key does in either role, the
// number keys on and off the Stutter page with their held flags, clearing the
// selected pad, rescanning, the theme keys, and Escape over an open card.

#include "WindowTestSupport.h"

#include "documents/KitDocument.h"
#include "theme/studio/ThemeCatalog.h"
#include "view/PackOfferOverlay.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zem::tovens
{
/** The view's key state, for these tests only. */
struct KeysTestAccess
{
    // False leads to the Sampler page, where the number keys play pads.
    static void showStutterPage (DrumWindow& w, bool shown) { w.showPage (shown ? Page::stutter : Page::sampler); }
    // Takes the number on the key, not the slot index: key 3 holds slot 2.
    static bool held (DrumWindow& w, int key) { return w.isStutterKeyHeld (key); }
    // Writes the index unchecked, so a test can also select a pad that does not exist.
    static void select (DrumWindow& w, int pad) { w.sharedState().selectedPad = pad; }
    static zem::ui::SampleLibrary& library (DrumWindow& w) { return w.parts().library.library; }
    static DocumentCommands& commands (DrumWindow& w) { return w.parts().commands; }
    static PackOfferOverlay& quitQuestion (DrumWindow& w) { return w.parts().closeQuestion.questionCard(); }
    /** The plug-in's card for the pack offer and notices (null until first shown). */
    static PackOfferOverlay* packCard (DrumWindow& w) { return w.parts().workspace.offerCard(); }
    static void showNotice (DrumWindow& w, const juce::String& title) { w.actions().showNotice (title, "Something to read."); }
    static DocumentView& docs (DrumWindow& w) { return w.docs(); }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = KeysTestAccess;

namespace
{
// Writes 10 ms of mono audio at 48 kHz. The ASSERT leaves only this helper: the test is marked as
// failed but its body runs on.
void writeWav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, 480);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::WavAudioFormat wav;
    // The writer takes over the stream and completes the file when it is destroyed at the end of
    // the function, so the sample is whole before a view scans the folder.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::KeyPress ctrl (int code, bool shift = false)
{
    // The text character is 0 because these combinations type no letter; the key code and the
    // modifiers identify the command.
    return juce::KeyPress (code, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0)), 0);
}
} // namespace

class DrumWindowKeysTest : public WindowTest
{
};

TEST_F (DrumWindowKeysTest, WhichKeysAreHandledInEachRole)
{
    // The flags are the expected results of keyPressed. False means the view leaves the key to its
    // parent or the host.
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool standalone, plugin;
    };
    // All rows run in order on one window, so what a key does stays in effect for the rows after
    // it. True means only that the key was taken: Delete is handled even on a pad without a
    // sample.
    const Case cases[] {
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey), true, false },
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true, false },
        { "Ctrl+Z", ctrl ('Z'), true, true },
        { "Ctrl+Shift+Z", ctrl ('Z', true), true, true },
        { "Ctrl+Y", ctrl ('Y'), true, true },
        { "Z alone", juce::KeyPress ('z'), false, false },
        { "Y alone", juce::KeyPress ('y'), false, false },
        { "R", juce::KeyPress ('r'), true, true },
        { "Ctrl+R falls through to R", ctrl ('R'), true, true },
        { "Delete without a sample", juce::KeyPress (juce::KeyPress::deleteKey), true, true },
        { "Backspace without a sample", juce::KeyPress (juce::KeyPress::backspaceKey), true, true },
        { "D without a device manager", juce::KeyPress ('d'), false, false },
        { "9", juce::KeyPress ('9'), false, false },
        { "0", juce::KeyPress ('0'), false, false },
        { "Q", juce::KeyPress ('q'), false, false },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), false, false },
    };
    for (bool standalone : { true, false })
    {
        FakeHost h (standalone);
        auto w = makeWindow (h);
        for (const auto& c : cases)
            EXPECT_EQ (w->keyPressed (c.key), standalone ? c.standalone : c.plugin)
                << c.what << (standalone ? " (stand-alone)" : " (plug-in)");
    }
}

TEST_F (DrumWindowKeysTest, NumberKeysOffTheStutterPagePlayPadsOneToEightOnEveryPress)
{
    FakeHost h (false); // the plug-in host records what the view auditions
    auto w = makeWindow (h);
    // Key 1 has the code '0' + 1 and plays pad index 0, so key 8 plays index 7.
    for (int key = 1; key <= 8; ++key)
        EXPECT_TRUE (w->keyPressed (juce::KeyPress ('0' + key)));
    EXPECT_TRUE (w->keyPressed (juce::KeyPress ('3'))); // a key repeat plays again
    // Eight first presses and one repeat; the repeat of key 3 comes last, as pad index 2.
    ASSERT_EQ (h.auditions.size(), 9u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (h.auditions[(size_t) i].pad, i);
        EXPECT_FLOAT_EQ (h.auditions[(size_t) i].velocity, 1.0f);
    }
    EXPECT_EQ (h.auditions[8].pad, 2);
    // Off the Stutter page a press sets no held flag, so a change of key state finds nothing to
    // release.
    EXPECT_FALSE (w->keyStateChanged (false)) << "no key was held";
}

TEST_F (DrumWindowKeysTest, NumberKeysOnTheStutterPageHoldASlotUntilReleased)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Access::showStutterPage (*w, true);
    bool threeDown = true;
    // Stands in for the keyboard when the view asks whether a key is still down. Setting threeDown
    // to false is the release, which the view notices at the next keyStateChanged.
    w->keyDownTest = [&] (int code) { return code == '3' && threeDown; };

    h.ringModel.stutterRate = 0;
    for (int repeat = 0; repeat < 4; ++repeat)
    {
        EXPECT_TRUE (w->keyPressed (juce::KeyPress ('3')));
        h.ringModel.stutterRate = 0; // a repeat that selected again would set it back to 2
    }
    // On this page the same keys play no pad.
    EXPECT_TRUE (h.auditions.empty());
    EXPECT_TRUE (Access::held (*w, 3));
    // Slots count from zero, so key 3 gives division 2.
    EXPECT_EQ (h.ringModel.heldStutterDivision, 2);
    EXPECT_EQ (h.ringModel.stutterRate, 0) << "only the first press selects the slot";
    EXPECT_FALSE (w->keyStateChanged (true)) << "3 is still down";
    EXPECT_EQ (h.ringModel.heldStutterDivision, 2);

    // Released after the page was left: the slot still ends.
    Access::showStutterPage (*w, false);
    // The release must work on any page. If it were tied to the Stutter page, switching pages with
    // the key down would leave the slot held.
    threeDown = false;
    EXPECT_TRUE (w->keyStateChanged (false));
    EXPECT_FALSE (Access::held (*w, 3));
    // -1 means that no slot is held.
    EXPECT_EQ (h.ringModel.heldStutterDivision, -1);
    // The flag was cleared by the call before, so the same release is not reported twice.
    EXPECT_FALSE (w->keyStateChanged (false));

    // With latch on, a release leaves the slot held; the key's flag still clears.
    Access::showStutterPage (*w, true);
    h.ringModel.stutterLatch = true;
    threeDown = true;
    EXPECT_TRUE (w->keyPressed (juce::KeyPress ('3')));
    EXPECT_EQ (h.ringModel.heldStutterDivision, 2);
    threeDown = false;
    // Still true, because the key's own flag was cleared, although the latched slot stays at 2.
    EXPECT_TRUE (w->keyStateChanged (false));
    EXPECT_EQ (h.ringModel.heldStutterDivision, 2);
}

TEST_F (DrumWindowKeysTest, DeleteAndBackspaceClearTheSelectedPad)
{
    const auto pack = home.getChildFile ("pack");
    // The files must exist before the view is made, as it fills its pads from the workspace while
    // starting up.
    writeWav (pack.getChildFile ("kick.wav"));
    writeWav (pack.getChildFile ("snare.wav"));
    FakeHost h (true);
    auto w = makeWindow (h);
    ASSERT_TRUE (w->viewState().padPaths[0].isNotEmpty());
    ASSERT_TRUE (w->viewState().padPaths[1].isNotEmpty());

    Access::select (*w, 1);
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (w->viewState().padPaths[1].isEmpty());
    // The engine must drop the sound too; an empty path alone would leave the pad playing.
    EXPECT_FALSE (h.engine.padHasSample (1));
    EXPECT_TRUE (w->viewState().padPaths[0].isNotEmpty());

    // One undo step: Ctrl+Z brings the sound back, Ctrl+Shift+Z and Ctrl+Y redo.
    const auto snare = pack.getChildFile ("snare.wav").getFullPathName();
    const auto kick = pack.getChildFile ("kick.wav").getFullPathName();
    const auto pathOfPad1 = [&] { return w->viewState().padPaths[1]; };
    EXPECT_TRUE (w->keyPressed (ctrl ('Z')));
    // Either file will do, since the test does not rely on the order in which the scan assigns
    // files to pads.
    EXPECT_TRUE (pathOfPad1() == snare || pathOfPad1() == kick) << pathOfPad1();
    EXPECT_TRUE (w->keyPressed (ctrl ('Z', true)));
    EXPECT_TRUE (pathOfPad1().isEmpty());
    EXPECT_TRUE (w->keyPressed (ctrl ('Z')));
    EXPECT_TRUE (pathOfPad1().isNotEmpty());
    EXPECT_TRUE (w->keyPressed (ctrl ('Y')));
    EXPECT_TRUE (pathOfPad1().isEmpty());

    Access::select (*w, 0);
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (w->viewState().padPaths[0].isEmpty());

    // The pads have indices 0 to 15, so 16 is the first one past the end.
    Access::select (*w, 16); // outside the grid: handled, nothing changes
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}

TEST_F (DrumWindowKeysTest, RRescansTheWorkspace)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    ASSERT_TRUE (w->viewState().padPaths[0].isEmpty());
    // Written after the view has started with an empty pad 0, so only the rescan can bring it in.
    writeWav (home.getChildFile ("pack").getChildFile ("clap.wav"));
    EXPECT_TRUE (w->keyPressed (juce::KeyPress ('R')));
    EXPECT_TRUE (w->viewState().padPaths[0].endsWith ("clap.wav"));
}

TEST_F (DrumWindowKeysTest, BracketsStepThroughTheThemeCatalogue)
{
    FakeHost h (false);
    auto w = makeWindow (h);
    const auto first = zem::ui::currentThemeId();
    // With a single theme the step below would lead back to the same one and the check for a
    // change would fail.
    ASSERT_GT (zem::ui::themeCatalog().size(), 1u);

    EXPECT_TRUE (w->keyPressed (juce::KeyPress (']')));
    const auto next = zem::ui::currentThemeId();
    EXPECT_NE (next, first);
    EXPECT_TRUE (w->keyPressed (juce::KeyPress ('[')));
    EXPECT_EQ (zem::ui::currentThemeId(), first);
    // Going back first tests the wrap-around when the starting theme is entry 0: '[' must go to
    // the last entry. If it stopped at 0, ']' would end on entry 1 and the last check would fail.
    EXPECT_TRUE (w->keyPressed (juce::KeyPress ('[')));
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (']')));
    EXPECT_EQ (zem::ui::currentThemeId(), first);
}

TEST_F (DrumWindowKeysTest, EscapeClosesTheCardInFrontAndLeavesTheTransportAlone)
{
    writeWav (home.getChildFile ("pack/kick.wav")); // a sound: no pack offer
    FakeHost h (true);
    auto w = makeWindow (h);
    auto& commands = Access::commands (*w);
    const auto kit = home.getChildFile ("pack/Kit.zkit");
    // Saving makes this kit the selected one, which the check after the loop relies on. It comes
    // before the tempo edit, so that the edit is still unsaved when the quit question is asked.
    ASSERT_TRUE (saveKitFile (Access::docs (*w), kit).wasOk());
    int quits = 0;
    h.ringModel.bpm = 133.0; // an edit, so quitting asks

    // Pairs the way to open a card with the card itself. The references point into the view, so
    // the table must not outlive it.
    struct Card
    {
        const char* name;
        std::function<void()> open;
        juce::Component& card;
    };
    const Card cards[] {
        { "export card", [&] { commands.showLoopExportCard(); }, commands.exportOverlay },
        { "kit load card", [&] { commands.openKitLoadCard (kit.getFullPathName()); }, commands.kitLoadOverlay },
        { "quit question", [&] { w->askBeforeQuitting ([&quits] { ++quits; }); }, Access::quitQuestion (*w) },
    };
    const auto escape = [&w] { return w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); };
    for (const auto& c : cards)
    {
        SCOPED_TRACE (c.name);
        // Space would stop a transport that is already playing, so it is pressed only if needed.
        // Each card then opens while playing, and an Escape that also stopped the transport would
        // show.
        if (! w->isPlaying())
            ASSERT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        c.open();
        ASSERT_TRUE (c.card.isVisible());
        w->grabKeyboardFocus(); // the key reaches the view, as after a click beside the card's controls
        EXPECT_TRUE (escape());
        EXPECT_FALSE (c.card.isVisible());
        EXPECT_TRUE (w->isPlaying()) << "Escape closed the card and did nothing else";
    }
    // The callback runs only if quitting goes ahead, so the count stays at 0 however often the
    // question is closed.
    EXPECT_EQ (quits, 0) << "Escape on the question is Cancel";
    EXPECT_EQ (w->viewState().selectedKit, 1) << "the kit load was cancelled: the kit saved is still the one held";

    // Two cards: the one in front goes first, then the other, then the transport stops.
    commands.showLoopExportCard();
    // Opened second, so it lies in front of the export card. The three Escapes that follow each do
    // one thing: close the question, close the export card, stop the transport.
    w->askBeforeQuitting ([&quits] { ++quits; });
    EXPECT_TRUE (escape());
    EXPECT_FALSE (Access::quitQuestion (*w).isVisible());
    EXPECT_TRUE (commands.exportOverlay.isVisible());
    EXPECT_TRUE (escape());
    EXPECT_FALSE (commands.exportOverlay.isVisible());
    EXPECT_TRUE (w->isPlaying());
    EXPECT_TRUE (escape());
    EXPECT_FALSE (w->isPlaying());
    EXPECT_EQ (quits, 0);
}

TEST_F (DrumWindowKeysTest, InThePlugInEscapeClosesTheViewsCardsAndIsOtherwiseTheHosts)
{
    // The plug-in's own dialogs (the offer and the notices on the view's card):
    // an empty workspace is offered the pack.
    FakeHost h (false);
    auto w = std::make_unique<DrumWindow> (h);
    w->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
    // Lets queued messages be delivered before the card is fetched, as its pointer is null until
    // it is first shown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto* card = Access::packCard (*w);
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->isVisible());
    const auto workspace = w->viewState().workspaceFolder;
    const auto escape = [&w] { return w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); };

    EXPECT_TRUE (escape());
    EXPECT_FALSE (card->isVisible()) << "Escape is \"Not Now\"";
    // The same folder as before shows that Escape did not accept the offer.
    EXPECT_EQ (w->viewState().workspaceFolder, workspace);

    // Notices reuse the offer's card, so the pointer fetched above serves for both and only the
    // title tells them apart.
    Access::showNotice (*w, "A Notice");
    ASSERT_TRUE (card->isVisible());
    EXPECT_EQ (card->getTitle(), "A Notice");
    EXPECT_TRUE (escape());
    EXPECT_FALSE (card->isVisible());

    Access::commands (*w).showLoopExportCard();
    EXPECT_TRUE (escape());
    EXPECT_FALSE (Access::commands (*w).exportOverlay.isVisible());

    // In the stand-alone the same key would stop the transport. Here it must return false, or the
    // host would never receive Escape while the editor has the focus.
    EXPECT_FALSE (escape()) << "nothing open: the host's key";
}
