// Keys as a real window delivers them: to the focused child first, then up
// to the library.
#include "library/SampleLibrary.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

using zem::ui::SampleLibrary;

TEST (SampleLibraryDesktop, KeysGoToTheFocusedChildFirstThenTheLibrary)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::test::TempFolder temp;
    const auto kicks = temp.folder.getChildFile ("Kicks");
    kicks.createDirectory();
    for (const char* name : { "Kick 1.wav", "Kick 2.wav" })
        zem::test::writeWav (kicks.getChildFile (name), 1, 480, 48000.0, [] (int, int i) { return (i % 40) / 40.0f; });

    SampleLibrary library;
    library.setBounds (60, 60, 1100, 520);
    library.setLibraryFolder (temp.folder);
    library.openFolder (kicks);
    library.addToDesktop (0);
    library.setVisible (true);
    juce::Desktop::setMousePosition (library.getScreenBounds().getCentre());
    ASSERT_TRUE (zem::test::pumpUntil ([&] {
        library.toFront (true);
        return library.getPeer() != nullptr && library.getPeer()->isFocused();
    }));
    auto* peer = library.getPeer();
    const auto focus = [] (juce::Component& c) {
        return zem::test::pumpUntil ([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    };
    const juce::KeyPress backspace (juce::KeyPress::backspaceKey);

    // In the search box Backspace edits the text; the folder stays.
    auto& box = library.getSearchBox();
    ASSERT_TRUE (focus (box));
    for (const char c : { 'k', 'i', 'c' })
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (c, {}, (juce::juce_wchar) c)));
    EXPECT_TRUE (zem::test::pumpUntil ([&] { return library.getSearchText() == "kic"; }));
    EXPECT_TRUE (peer->handleKeyPress (backspace));
    EXPECT_TRUE (zem::test::pumpUntil ([&] { return library.getSearchText() == "ki"; })) << box.getText();
    EXPECT_EQ (library.getCurrentFolder(), kicks);
    EXPECT_FALSE (library.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));

    // Return in the search box hands the focus to the sound list.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (zem::test::pumpUntil ([&] { return library.getSoundList().hasKeyboardFocus (true); }));

    // From the folder list (its rows are never selected) Backspace goes up,
    // and at the library folder nobody uses it.
    auto& folders = library.getFolderPane().getFolderList();
    ASSERT_TRUE (focus (folders));
    library.openFolder (kicks);
    EXPECT_TRUE (peer->handleKeyPress (backspace));
    EXPECT_EQ (library.getCurrentFolder(), temp.folder);
    EXPECT_FALSE (peer->handleKeyPress (backspace));

    // Opening the folder emptied the typed search for good.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_TRUE (library.getSearchText().isEmpty());

    library.removeFromDesktop();
}
