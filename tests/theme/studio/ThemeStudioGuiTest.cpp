// The theme editor's real dialogs on a desktop: shown modally in the editor's
// look, answered from the keyboard, replaced by a newer one, and gone with
// the editor.
#include "ThemeStudioTestSupport.h"

#include "tests/app/XdoTool.h"
#include "tests/support/Pictures.h"

using namespace zem::ui;

namespace
{
// Fixture that puts a live editor with its native dialogs in a desktop window. The tests share one
// pattern: start an action, let shownDialog() pump the message loop until the dialog is up, answer
// it, then let noDialog() pump until it is gone.
class ThemeStudioDesktop : public zem::ui::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        installThemeStorage();
        selectTheme ("natural", nullptr);
        studio = std::make_unique<ZemThemeStudio>(); // native dialogs
        // The editor reports theme changes through this callback, and the fixture answers by
        // applying the current theme.
        studio->onThemeChanged = [] { applyCurrentTheme (nullptr); };
        studio->setBounds (16, 16, 1008, 728);
        // The window leaves a 16-pixel margin around the editor: 16 + 1008 + 16 = 1040 across and
        // 16 + 728 + 16 = 760 down.
        window.setBounds (100, 100, 1040, 760);
        window.addAndMakeVisible (*studio);
        window.addToDesktop (0);
        window.setVisible (true);
        // A window manager such as twm gives the keyboard to the window under the pointer, so the
        // pointer starts over this one.
        juce::Desktop::setMousePosition (window.getScreenBounds().getCentre());
        ASSERT_TRUE (waitFor ([this] { return window.isShowing(); }));
    }

    void TearDown() override
    {
        // The editor goes first, while the message loop can still run, so that a dialog left open
        // by a test is closed before the window leaves the desktop.
        studio.reset();
        waitFor ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        window.removeFromDesktop();
        TempHomeTest::TearDown();
    }

    // Polls for up to 300 rounds of about 10 ms, roughly three seconds. It runs the dispatch loop
    // instead of sleeping because dialogs, clicks and focus changes arrive as messages on this
    // same thread. The condition is evaluated once more for the result, so it must bear being
    // called again after it came true.
    static bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 300 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    // Returns the modal alert window without giving up its ownership. After a timeout the result
    // can be null, or an alert window that is not showing yet, so callers assert on it before use.
    static juce::AlertWindow* shownDialog()
    {
        juce::AlertWindow* dialog = nullptr;
        waitFor ([&dialog] {
            dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return dialog != nullptr && dialog->isShowing();
        });
        // Let the window manager finish framing it: twm, destroying a window
        // it is still adding, falls back to interactive placement and holds
        // the display until a click that never comes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        return dialog;
    }

    // True as soon as no component at all is modal, not just no alert window; false if one is
    // still modal when the wait runs out.
    static bool noDialog()
    {
        return waitFor ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    }

    // Members are destroyed in reverse order, so JUCE is initialised before the window and editor
    // exist and shut down after both are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component window;
    std::unique_ptr<ZemThemeStudio> studio;
};
} // namespace

TEST_F (ThemeStudioDesktop, NewThemeDialogIsShownInTheEditorsLookAndEscapeCancelsIt)
{
    // triggerClick() posts the click instead of running it here; the pumping in shownDialog()
    // delivers it.
    studio->controls().newButton.triggerClick();
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "New Theme");
    EXPECT_NE (dynamic_cast<ZemThemeStudio::StudioLook*> (&dialog->getLookAndFeel()), nullptr);
    EXPECT_EQ (dialog->findColour (juce::AlertWindow::textColourId), activeLegacyColours().shellText);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Natural Copy");
    // The whole proposal is selected, so the first typed character replaces it.
    EXPECT_EQ (field->getHighlightedRegion().getLength(), field->getText().length());

    // One flag per text button in child order. A button without the property reads as false, so {
    // true, false } means exactly two buttons with the first one primary.
    std::vector<bool> primary;
    for (auto* child : dialog->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            primary.push_back (static_cast<bool> (b->getProperties()["zemPrimary"]));
    EXPECT_EQ (primary, (std::vector<bool> { true, false }));

    // A picture of it, to look at: build/pictures/theme_studio_dialog.png.
    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile ("theme_studio_dialog.png");
    // A FileOutputStream on an existing file starts at its end, so a picture from an earlier run
    // has to go or the new one would be appended to it.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (dialog->createComponentSnapshot (dialog->getLocalBounds()), out));
    }

    // AlertWindow makes keyPressed() protected, hence the call through Component, where it is
    // public.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (noDialog());
    EXPECT_EQ (ThemeManager::instance().theme().id, "natural");
    EXPECT_EQ (studio->getStatusText(), "Ready");
}

TEST_F (ThemeStudioDesktop, ReturnCreatesTheTheme)
{
    studio->newTheme();
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Stage Night");
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (noDialog());
    // The id follows from the typed name: "Stage Night" becomes "stage_night". The theme is
    // current at once although it is still unsaved.
    EXPECT_EQ (ThemeManager::instance().theme().id, "stage_night");
    EXPECT_EQ (studio->getStatusText(), "Editing new theme: Stage Night (unsaved)");
}

TEST_F (ThemeStudioDesktop, ANewerDialogReplacesTheOpenOneAndTheEditorsEndClosesIt)
{
    studio->newTheme();
    // A SafePointer turns null when its component is deleted, which lets the test ask about a
    // dialog that may be gone.
    juce::Component::SafePointer<juce::AlertWindow> first (shownDialog());
    ASSERT_NE (first.getComponent(), nullptr);
    studio->saveClicked();
    // No messages are pumped since saveClicked(), so the first dialog has to be deleted within
    // that call.
    EXPECT_EQ (first.getComponent(), nullptr);
    juce::Component::SafePointer<juce::AlertWindow> second (shownDialog());
    ASSERT_NE (second.getComponent(), nullptr);
    EXPECT_EQ (second->getName(), "Save Natural");

    studio.reset();
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_TRUE (noDialog());
    EXPECT_EQ (ThemeManager::instance().theme().id, "natural"); // the first dialog's answer never came
    EXPECT_FALSE (themesJson().existsAsFile());
}

TEST_F (ThemeStudioDesktop, TheProposedNameTakesTypedKeysAtOnce)
{
    // Real keys through the X server, typed as soon as the dialog is up and
    // the pointer over it: they replace the selected proposal.
    using zem::tovens::test::xdotool;
    auto pointAt = [] (juce::Component& dialog) {
        ASSERT_TRUE (zem::tovens::test::waitUntilPlaced (dialog));
        const auto centre = dialog.getScreenBounds().getCentre();
        ASSERT_TRUE (xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) }));
        // Passing true also counts a focused child, so this holds when the name field inside the
        // dialog has the keyboard.
        ASSERT_TRUE (waitFor ([&dialog] { return dialog.hasKeyboardFocus (true); }));
    };
    // The rounds build on each other: the first leaves "Stage Night" current and unsaved, and the
    // second saves it and then saves it again under another name.
    for (auto open : { &ZemThemeStudio::newTheme, &ZemThemeStudio::saveClicked })
    {
        if (open == &ZemThemeStudio::saveClicked)
            studio->saveClicked(); // a new theme is saved without a question; the second Save asks
        (studio.get()->*open)();
        auto* dialog = shownDialog();
        ASSERT_NE (dialog, nullptr);
        if (open == &ZemThemeStudio::saveClicked)
        {
            pointAt (*dialog);
            ASSERT_TRUE (xdotool ({ "key", "n" })) << "Save As New"; // the save dialog has no field
            // The save dialog may still be modal for a moment after the key, so the wait goes by
            // title and repoints dialog at the window that follows.
            ASSERT_TRUE (waitFor ([&dialog] {
                dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                return dialog != nullptr && dialog->isShowing() && dialog->getName() == "Save As New Theme";
            }));
            // The same settling time as in shownDialog(), which this path does not go through.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        }
        pointAt (*dialog);
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (waitFor ([field] { return field->hasKeyboardFocus (false); })) << "the name field holds the keyboard";
        const auto typed = open == &ZemThemeStudio::newTheme ? juce::String ("Stage Night") : juce::String ("Late Show");
        ASSERT_TRUE (xdotool ({ "type", "--delay", "20", typed }));
        // The keys arrive one by one through the message loop. Exact equality also shows that they
        // replaced the proposal instead of being added to it.
        ASSERT_TRUE (waitFor ([field, typed] { return field->getText() == typed; })) << field->getText();
        ASSERT_TRUE (xdotool ({ "key", "Return" }));
        ASSERT_TRUE (noDialog());
        EXPECT_EQ (ThemeManager::instance().theme().name, typed);
    }
    EXPECT_EQ (ThemeManager::instance().theme().id, "late_show");
    EXPECT_TRUE (readThemesFile (themesJson()).themes.count ("late_show"));
}

TEST_F (ThemeStudioDesktop, ALongNameKeepsTheDialogNarrowAndSelectedTextReads)
{
    auto theme = *bundledThemeDocument().themes.find ("natural");
    theme.second.id = "long";
    // 14 times 15 characters is 210, cut to 200.
    theme.second.name = juce::String::repeatedString ("Very long name ", 14).substring (0, 200);
    ASSERT_TRUE (writeThemesFile (zem::ui::test::makeDocument ({ theme.second }), themesJson()));
    // The catalogue is rebuilt after the file is written and before the new editor is made, so
    // that openTheme() can find "long".
    rebuildThemeCatalog();
    studio = std::make_unique<ZemThemeStudio>();
    studio->onThemeChanged = [] { applyCurrentTheme (nullptr); };
    window.addAndMakeVisible (*studio);
    studio->setBounds (16, 16, 1008, 728);
    ASSERT_TRUE (studio->openTheme ("long"));

    studio->deleteClicked();
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_LE (dialog->getWidth(), 520) << dialog->getName();
    zem::test::savePicture (dialog->createComponentSnapshot (dialog->getLocalBounds()), "theme_studio_long_name_dialog");
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (noDialog());

    // The proposed name, selected: its text against the selection under it.
    studio->newTheme();
    dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText().length(), ZemThemeStudio::maxThemeNameLength);
    // The highlight may be translucent, so it is laid over the field's fill to get the colour that
    // really lies behind the selected text.
    const auto selection = activeLegacyColours().shellElevated.overlaidWith (field->findColour (juce::TextEditor::highlightColourId));
    EXPECT_GE (contrastRatio (field->findColour (juce::TextEditor::highlightedTextColourId), selection), textContrast);
    zem::test::savePicture (dialog->createComponentSnapshot (dialog->getLocalBounds()), "theme_studio_new_dialog_selected");
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}
