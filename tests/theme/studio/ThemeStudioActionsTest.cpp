// The editor's theme actions, answered through scripted dialogs: new, save,
// save as new, reset and delete, restore, export and switching themes.
#include "ThemeStudioTestSupport.h"
#include "ui/TextWidth.h"

using namespace zem::ui;

namespace
{
using ThemeStudioActionsTest = zem::ui::test::StudioTest;

/** Accepts one assignment edit so the working theme differs from its file. */
void acceptAnEdit (ZemThemeStudio& studio)
{
    // The token has to be selected first, since the pick applies to the selected token. The pick
    // only starts a preview; commitPreview() turns it into an accepted edit.
    studio.selectToken (tokenIndex ("accent.major"));
    // The arguments are a palette slot and a shade: 9 and 2 give slot 9 in its light variant, as
    // the export test below reads back.
    studio.paletteGridPicked (9, 2);
    ASSERT_TRUE (studio.commitPreview());
}

} // namespace

TEST_F (ThemeStudioActionsTest, NewThemeCopiesTheSourceUnderAFreeIdAndSavesWithoutADialog)
{
    auto& studio = open();
    // The open theme is the source of the copy, so this decides both the proposed name and the
    // palette.
    ASSERT_TRUE (studio.openTheme ("midnight"));
    studio.newTheme();
    auto* dialog = script->dialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->title, "New Theme");
    EXPECT_TRUE (dialog->hasNameField);
    EXPECT_EQ (dialog->namePreset, "Midnight Copy");
    EXPECT_EQ (dialog->buttons[0].key, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (dialog->buttons[1].key, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Create", "Cancel"));
    // Answers count the buttons from 1 in the order shown, and 0 stands for Cancel. So 1 is
    // "Create" here, and in a three-button dialog 2 is the middle one.
    script->answer (1);

    EXPECT_EQ (studio.getStatusText(), "Editing new theme: Midnight Copy (unsaved)");
    EXPECT_EQ (themes().theme().id, "midnight_copy");
    // Until the save, the copy exists only as the working theme: it is dirty and has no saved id.
    EXPECT_EQ (themes().theme().palette, studio.getStore().themeFor ("midnight")->palette);
    EXPECT_TRUE (studio.isDirty());
    EXPECT_TRUE (studio.getSavedThemeId().empty());
    // One name for the theme being edited: the chooser says what the heading says.
    EXPECT_EQ (studio.controls().themeChooser.getSelectedId(), 0);
    EXPECT_EQ (studio.controls().themeChooser.getTextWhenNothingSelected(), "Midnight Copy (unsaved)");
    EXPECT_EQ (studio.controls().heading.getText(), "Midnight Copy");
    EXPECT_FALSE (studio.controls().deleteButton.isEnabled());

    studio.saveClicked();
    // A new theme has no stored version to overwrite, so the save asks nothing, unlike the save of
    // an edited built-in theme further down.
    EXPECT_EQ (script->dialog(), nullptr);
    EXPECT_EQ (studio.getStatusText(), "Saved theme: Midnight Copy");
    EXPECT_EQ (studio.getSavedThemeId(), "midnight_copy");
    EXPECT_FALSE (studio.isDirty());
    EXPECT_TRUE (readThemesFile (themesJson()).themes.count ("midnight_copy"));
    EXPECT_EQ (studio.controls().themeChooser.getText(), "Midnight Copy (User)");
    EXPECT_EQ (studio.controls().deleteButton.getButtonText(), "Delete");

    // The same source once more: "midnight_copy" is now taken, so the new id gets the suffix "_2"
    // instead of replacing the saved theme.
    ASSERT_TRUE (studio.openTheme ("midnight"));
    studio.newTheme();
    script->answer (1);
    EXPECT_EQ (themes().theme().id, "midnight_copy_2");
}

TEST_F (ThemeStudioActionsTest, NewThemeNamesThatGiveNoValidIdAreRefused)
{
    struct Case
    {
        const char* typed;
        const char* status;
    };
    // A name of nothing but spaces has its own message, separate from that for a name whose id is
    // not valid.
    const Case cases[] = {
        { "3D Look", "Invalid theme id; use lowercase letters, digits, '-' and '_'." },
        { "   ", "Name The Theme First" },
    };
    auto& studio = open();
    for (const auto& c : cases)
    {
        studio.newTheme();
        script->type (c.typed);
        script->answer (1);
        EXPECT_EQ (studio.getStatusText(), c.status) << c.typed;
        // A refusal must leave the working theme as it was, and clean, so that the next round
        // starts from the same place.
        EXPECT_EQ (themes().theme().id, "natural");
        EXPECT_FALSE (studio.isDirty());
    }
    // "!!!" has no id characters at all and becomes "theme".
    EXPECT_EQ (studio.uniqueThemeId ("!!!"), "theme");
}

TEST_F (ThemeStudioActionsTest, OverwritingABuiltInThemeMakesAUserCopyThatResetTakesBack)
{
    auto& studio = open();
    // Kept from before the edit, because after the save the user copy hides the built-in
    // assignment under the same id.
    const auto builtIn = themes().assignmentFor ("accent.major");
    acceptAnEdit (studio);
    studio.saveClicked();
    EXPECT_EQ (script->title(), "Save Natural");
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Overwrite", "Save As New", "Cancel"));
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Saved theme: Natural");
    // The user copy keeps the id "natural". Since a built-in theme stands behind it, the button
    // says "Reset" and not "Delete", as it would for a theme that only the user has.
    EXPECT_TRUE (studio.getStore().hasUserTheme ("natural"));
    EXPECT_EQ (studio.controls().deleteButton.getButtonText(), "Reset");
    EXPECT_TRUE (studio.controls().deleteButton.isEnabled());
    EXPECT_EQ (studio.controls().themeChooser.getText(), "Natural (User)");

    studio.deleteClicked();
    EXPECT_EQ (script->title(), "Reset Natural");
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Reset", "Cancel"));
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Reset theme: natural");
    EXPECT_EQ (themes().assignmentFor ("accent.major"), builtIn);
    EXPECT_EQ (studio.getSavedThemeId(), "natural");
    // With the user copy gone the built-in theme shows again, and a built-in theme alone has
    // nothing to reset.
    EXPECT_FALSE (studio.controls().deleteButton.isEnabled());
    EXPECT_FALSE (themesJson().existsAsFile()); // its last user theme went
}

TEST_F (ThemeStudioActionsTest, DeletingAUserOnlyThemeOpensTheFirstEntry)
{
    auto& studio = open();
    studio.newTheme();
    script->type ("My Theme");
    script->answer (1);
    studio.saveClicked();
    // The deletion below acts on the saved theme, so the test stops here if the save did not go
    // through.
    ASSERT_EQ (studio.getSavedThemeId(), "my_theme");

    studio.deleteClicked();
    EXPECT_EQ (script->title(), "Delete My Theme");
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Deleted theme: my_theme");
    // No built-in theme shares the id "my_theme", so there is nothing to fall back to under it and
    // the editor has to open another entry.
    EXPECT_EQ (themes().theme().id, "natural");
    EXPECT_EQ (studio.getSavedThemeId(), "natural");
    EXPECT_FALSE (studio.getStore().hasTheme ("my_theme"));
}

TEST_F (ThemeStudioActionsTest, SaveAsNewFromTheSaveDialogRenamesAndSaves)
{
    auto& studio = open();
    acceptAnEdit (studio);
    // Taken before the dialogs, to show that the edit travels with the renamed copy.
    const auto edited = themes().assignmentFor ("accent.major");
    studio.saveClicked();
    // The second button, "Save As New", does not save yet: it closes this question and opens the
    // one for the name.
    script->answer (2);
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Save As New Theme");
    EXPECT_EQ (script->dialog()->namePreset, "Natural Copy");
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Save", "Cancel"));
    script->answer (1);
    EXPECT_EQ (studio.getSavedThemeId(), "natural_copy");
    EXPECT_EQ (themes().theme().name, "Natural Copy");
    EXPECT_EQ (studio.getStore().themeFor ("natural_copy")->assignments.at ("accent.major"), edited);
    // The edit went to the new id alone, so no user copy of "natural" may have been left behind.
    EXPECT_FALSE (studio.getStore().hasUserTheme ("natural"));

    // An empty name is refused.
    studio.promptSaveAsNew ([this] (bool ok) { EXPECT_FALSE (ok); });
    script->type ("");
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Theme name is required.");
}

TEST_F (ThemeStudioActionsTest, RestoreMenuOffersOnlySnapshotsThatExist)
{
    auto& studio = open();
    studio.restoreClicked();
    // The bool of each pair says whether the item is enabled. Before the first save there are no
    // snapshots, so both items are shown but cannot be chosen.
    EXPECT_EQ (script->menuItems(), (std::vector<std::pair<juce::String, bool>> {
                                        { "Restore Last Backup", false }, { "Restore Original", false } }));
    script->menuResult (0); // dismissed
    EXPECT_EQ (script->dialog(), nullptr);

    // Two saves are needed to tell the snapshots apart. The first records the state without user
    // themes; the second moves the backup on to the first save, while the original stays at the
    // empty state.
    acceptAnEdit (studio);
    studio.saveClicked();
    script->answer (1); // the first save leaves empty snapshots
    acceptAnEdit (studio);
    studio.saveClicked();
    script->answer (1); // the backup now holds the first save
    studio.restoreClicked();
    EXPECT_EQ (script->menuItems(), (std::vector<std::pair<juce::String, bool>> {
                                        { "Restore Last Backup", true }, { "Restore Original", true } }));

    // Item 2 is "Restore Original". It leads to a confirmation first, and nothing is restored
    // until that is answered.
    script->menuResult (2);
    EXPECT_EQ (script->title(), "Restore Original Themes");
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Restore", "Cancel"));
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Restored original user themes.");
    // The original snapshot was taken before any user theme existed, so restoring it removes the
    // copy of "natural" and the built-in theme takes over.
    EXPECT_FALSE (studio.getStore().hasUserTheme ("natural"));
    EXPECT_EQ (themes().theme().id, "natural");
    EXPECT_FALSE (studio.isDirty());

    std::string error;
    // False asks for the last backup, not the original. It still holds a user copy of "natural"
    // even after the original was restored, so one restore does not use up the other.
    EXPECT_TRUE (studio.restoreThemes (false, error));
    EXPECT_EQ (studio.getStatusText(), "Restored last backup.");
    EXPECT_TRUE (studio.getStore().hasUserTheme ("natural"));
}

TEST_F (ThemeStudioActionsTest, FailedRestoreReportsTheStoreMessage)
{
    auto& studio = open();
    std::string error;
    // Nothing has been saved in this test, so there is no backup to go back to. The call returns
    // false and the reason lands in the status line.
    EXPECT_FALSE (studio.restoreThemes (false, error));
    EXPECT_EQ (studio.getStatusText(), "No backup available.");
}

TEST_F (ThemeStudioActionsTest, SwitchingWhileDirtyAsksAndCancelKeepsTheEditedTheme)
{
    auto& studio = open();
    acceptAnEdit (studio);
    // A copy, not a reference: the comparison after the dialog needs the assignments as they were
    // before the switch was tried.
    const auto edited = themes().theme();
    auto& chooser = studio.controls().themeChooser;

    // The synchronous notification runs the chooser's handler before this call returns, so the
    // dialog can be checked on the next line without a message loop.
    chooser.setSelectedItemIndex (3, juce::sendNotificationSync); // Ember
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Save Changes First?");
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Save", "Discard", "Cancel"));
    script->answer (0);
    // The chooser had already moved to the picked entry, so Cancel has to put its text back to the
    // theme that is still being edited.
    EXPECT_EQ (chooser.getText(), "Natural");
    EXPECT_EQ (themes().theme().assignments, edited.assignments);
    EXPECT_TRUE (studio.isDirty());

    chooser.setSelectedItemIndex (3, juce::sendNotificationSync);
    // Button 2 is "Discard": the switch goes ahead and the edit is dropped.
    script->answer (2);
    EXPECT_EQ (themes().theme().id, "ember");
    EXPECT_FALSE (studio.isDirty());
    EXPECT_EQ (chooser.getText(), "Ember");
    EXPECT_FALSE (studio.getStore().hasUserTheme ("natural")); // discarded, nothing written
}

TEST_F (ThemeStudioActionsTest, SwitchingWhileDirtyWithAFailingSaveStaysOnTheEditedTheme)
{
    auto& studio = open();
    acceptAnEdit (studio);
    const auto edited = themes().theme();
    // The themes folder cannot be created: a plain file stands where it would go.
    const auto blocker = home.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The path is changed after the editor has opened, so opening works as usual and only the save
    // meets the obstacle.
    setUserThemesFile (blocker.getChildFile ("themes.json"));

    studio.controls().themeChooser.setSelectedItemIndex (3, juce::sendNotificationSync);
    // "Save" is chosen but fails. The switch must then be given up, because going on to Ember
    // would lose an edit that was never written.
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Could not create the themes directory.");
    EXPECT_EQ (themes().theme().id, "natural");
    EXPECT_EQ (themes().theme().assignments, edited.assignments);
    EXPECT_TRUE (studio.isDirty());
    EXPECT_EQ (studio.controls().themeChooser.getText(), "Natural");
}

TEST_F (ThemeStudioActionsTest, SwitchingWithOnlyAPreviewAsksAsForAnyEdit)
{
    auto& studio = open();
    studio.selectToken (tokenIndex ("accent.major"));
    studio.paletteGridPicked (9, 2);
    // Read while the preview is still pending; the same value must be in place after Cancel, now
    // as an accepted edit.
    const auto previewed = themes().assignmentFor ("accent.major");
    studio.controls().themeChooser.setSelectedItemIndex (3, juce::sendNotificationSync);
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Save Changes First?");
    script->answer (0); // Cancel: the edited theme stays, its edit accepted
    EXPECT_EQ (themes().theme().id, "natural");
    EXPECT_EQ (themes().assignmentFor ("accent.major"), previewed);
    EXPECT_FALSE (studio.isPreviewActive());
    EXPECT_TRUE (studio.isDirty());
    // Accepting the preview counts as one undo step, so the user can still take it back after
    // cancelling the switch.
    EXPECT_EQ (studio.getUndoDepth(), 1u);
    EXPECT_EQ (studio.controls().themeChooser.getText(), "Natural");
}

TEST_F (ThemeStudioActionsTest, ExportWritesTheWorkingThemeOrReportsCancel)
{
    auto& studio = open();
    studio.selectToken (tokenIndex ("accent.major"));
    studio.paletteGridPicked (9, 2); // a pending preview is exported too
    studio.exportClicked();
    EXPECT_EQ (script->chooserTitle, "Export theme definition");
    EXPECT_EQ (script->chooserPatterns, "*.json");
    EXPECT_EQ (script->chooserStart.getFileName(), "zem-theme.json");

    // An empty File is what the chooser gives when the user cancels. The proposed file must not
    // appear on disk either.
    script->chooserResult (juce::File());
    EXPECT_EQ (studio.getStatusText(), "Export cancelled");
    EXPECT_FALSE (script->chooserStart.exists());

    // The test does not create the "out" folder, so the export has to make it before it can write.
    const auto target = home.getChildFile ("out/mine.json");
    studio.exportClicked();
    script->chooserResult (target);
    EXPECT_EQ (studio.getStatusText(), "Exported mine.json");
    const auto written = readThemesFile (target);
    ASSERT_TRUE (written.ok);
    // The pick of slot 9 and shade 2 comes back as slot 9, light, at full opacity, although
    // commitPreview() was never called.
    EXPECT_EQ (written.themes.at ("natural").assignments.at ("accent.major"),
               (TokenAssignment { 9, PaletteVariant::light, 1.0f }));

    // A plain file stands where the target's folder would have to be, so neither the folder nor
    // t.json can be created. The status names only the file, not its path.
    const auto blocked = home.getChildFile ("blocker");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    studio.exportClicked();
    script->chooserResult (blocked.getChildFile ("t.json"));
    EXPECT_EQ (studio.getStatusText(), "Export failed: t.json");
}

TEST_F (ThemeStudioActionsTest, ANewDialogReplacesTheOpenOneAndItsAnswerIsLost)
{
    auto& studio = open();
    studio.newTheme();
    // Asked while the name dialog is still open. The save question takes its place, and the answer
    // given below goes to this one, so no new theme is created.
    studio.saveClicked();
    EXPECT_EQ (script->title(), "Save Natural");
    EXPECT_NE (dynamic_cast<ZemThemeStudio::StudioLook*> (script->look), nullptr);
    script->answer (0);
    EXPECT_EQ (themes().theme().id, "natural");
}

TEST_F (ThemeStudioActionsTest, AnAnswerAfterTheEditorIsGoneDoesNothing)
{
    open().newTheme();
    // The callback is copied because closing the editor also closes the dialog. Calling the copy
    // afterwards imitates an answer that arrives late, when the editor it was meant for has been
    // destroyed.
    auto answer = script->onResult;
    editor.reset();
    EXPECT_EQ (script->dialog(), nullptr); // closed with the editor
    answer (1, "Late");
    EXPECT_EQ (themes().theme().id, "natural");
}

TEST_F (ThemeStudioActionsTest, NewWithoutAnySourceSaysSo)
{
    // Has to come before open(), so that the editor starts on a store without any theme.
    resetThemeDocumentState(); // no built-in document and no user file: an empty store
    auto& studio = open();
    // This theme is set straight into the theme manager and is in no store, so there is no stored
    // source for a copy. The refresh then lets the editor take note of it.
    themes().setTheme (zem::ui::test::makeTheme ("loose", "Loose", juce::Colours::black));
    studio.refreshFromTheme();
    studio.newTheme();
    EXPECT_EQ (script->dialog(), nullptr);
    EXPECT_EQ (studio.getStatusText(), "No source theme available to copy.");
}

TEST_F (ThemeStudioActionsTest, NamesAreAtMost64CharactersAndDialogsShortenTheNamesTheyShow)
{
    // Fourteen repeats of 15 characters give 210, which are cut to exactly 200.
    const auto longName = juce::String::repeatedString ("Very long name ", 14).substring (0, 200);
    ASSERT_EQ (longName.length(), 200);
    // A theme of that name in the user's file (written by hand, or by an older version).
    auto theme = *bundledThemeDocument().themes.find ("natural");
    theme.second.id = "long";
    theme.second.name = longName;
    ASSERT_TRUE (writeThemesFile (zem::ui::test::makeDocument ({ theme.second }), themesJson()));
    // The file was written behind the catalogue's back, so the catalogue is rebuilt before the
    // editor opens and looks for "long".
    rebuildThemeCatalog();
    auto& studio = open();
    ASSERT_TRUE (studio.openTheme ("long"));

    // The name field takes 64 characters, and proposes no more.
    studio.newTheme();
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->dialog()->maxNameLength, ZemThemeStudio::maxThemeNameLength);
    // The limit applies to the whole proposal. With a name this long nothing of a "Copy" ending is
    // left, only the first 64 characters of the name.
    EXPECT_EQ (script->dialog()->namePreset, longName.substring (0, 64));
    script->type (longName); // more than the field takes, as a paste past its limit would
    script->answer (1);
    // The length is checked again when the answer arrives, so the limit does not rest on the text
    // field alone. A refused name leaves the open theme in place.
    EXPECT_EQ (studio.getStatusText(), "Theme names are at most 64 characters.");
    EXPECT_EQ (themes().theme().id, "long");
    studio.promptSaveAsNew ({});
    // One character over the limit, to pin the boundary: 65 is refused where a name of 64 would
    // fit.
    script->type (juce::String::repeatedString ("x", 65));
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Theme names are at most 64 characters.");

    // Titles with the name are cut to fit, so the dialog keeps its size.
    const auto font = uiFont (18.0f).boldened();
    // Both actions put the theme's name into their title. They are called through member pointers
    // so that the same checks run on each.
    for (auto ask : { &ZemThemeStudio::deleteClicked, &ZemThemeStudio::saveClicked })
    {
        (studio.*ask)();
        ASSERT_NE (script->dialog(), nullptr);
        const auto title = script->title();
        // The title is measured in a bold font of height 18, since the width on screen is what
        // counts, not the number of characters.
        EXPECT_LE (textWidth (font, title), 360.0f) << title;
        EXPECT_TRUE (title.endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")))) << title;
        EXPECT_TRUE (title.startsWith ("Delete Very long name") || title.startsWith ("Save Very long name")) << title;
        script->answer (0);
    }
    // A title that fits is passed through whole, without a mark for a cut.
    EXPECT_EQ (ZemThemeStudio::dialogTitle ("Delete ", "Mine"), "Delete Mine");
}

TEST_F (ThemeStudioActionsTest, ExportProposesZemThemeJsonInAFolderThatExists)
{
    auto& studio = open();
    ASSERT_FALSE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).isDirectory()); // a fresh home
    studio.exportClicked();
    // With no documents folder yet, the proposal falls back to the home folder instead of pointing
    // into a folder that is not there.
    EXPECT_EQ (script->chooserStart, home.getChildFile ("zem-theme.json"));

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.createDirectory());
    // The folder is looked up at each export, so one created while the editor is open is used the
    // next time.
    studio.exportClicked();
    EXPECT_EQ (script->chooserStart, documents.getChildFile ("zem-theme.json"));
}
