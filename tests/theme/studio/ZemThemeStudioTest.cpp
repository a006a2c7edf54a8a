// The editor's working theme: previews and their baseline, undo and redo,
// the token tree, the status line and the theme chooser.
#include "ThemeStudioTestSupport.h"

using namespace zem::ui;

namespace
{
using ZemThemeStudioTest = zem::ui::test::StudioTest;

// Names come in the order shown. A tree without a root gives an empty list, but each child of the
// root has to be a GroupItem.
juce::StringArray groupNames (juce::TreeView& tree)
{
    juce::StringArray names;
    auto* root = tree.getRootItem();
    for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
        names.add (dynamic_cast<ZemThemeStudio::GroupItem*> (root->getSubItem (i))->name);
    return names;
}

// Searches two levels, groups and their rows, and passes over rows that are not TokenItems. The
// tree owns the row, so fetch it again after a search has rebuilt the rows. Null means that the
// token is filtered out or unknown.
ZemThemeStudio::TokenItem* tokenRow (juce::TreeView& tree, std::string_view id)
{
    auto* root = tree.getRootItem();
    for (int g = 0; g < root->getNumSubItems(); ++g)
        for (int i = 0; i < root->getSubItem (g)->getNumSubItems(); ++i)
            if (auto* t = dynamic_cast<ZemThemeStudio::TokenItem*> (root->getSubItem (g)->getSubItem (i)))
                if (t->tokenId == id)
                    return t;
    return nullptr;
}
} // namespace

TEST_F (ZemThemeStudioTest, GridClicksShareOneBaselineAndRevertPutsItBack)
{
    auto& studio = open();
    // A copy, since theme() changes with each preview.
    const auto before = themes().theme();
    studio.selectToken (indexOf ("accent.major"));
    // Mode 1 means that a token is selected, mode 2 a palette slot.
    ASSERT_EQ (studio.getSelectionMode(), 1);

    // The arguments are slot and variant, with 0 for dark, 1 for base and 2 for light. Each click
    // replaces the preview before it, so (5, 2) is what remains: slot 5, light. The baseline is
    // still the theme from before the first click.
    studio.paletteGridPicked (3, 0);
    studio.paletteGridPicked (4, 1);
    studio.paletteGridPicked (5, 2);
    EXPECT_TRUE (studio.isPreviewActive());
    EXPECT_EQ (themes().assignmentFor ("accent.major"), (TokenAssignment { 5, PaletteVariant::light, 1.0f }));
    EXPECT_EQ (studio.getStatusText(), "Preview: accent.major -> slot 6"); // slots counted as the rows show them
    EXPECT_TRUE (studio.controls().undoButton.isEnabled()); // empty stack, but a preview to take back

    studio.revertPreview();
    EXPECT_FALSE (studio.isPreviewActive());
    EXPECT_EQ (themes().theme().assignments, before.assignments);
    // A reverted preview leaves no undo step.
    EXPECT_EQ (studio.getUndoDepth(), 0u);
    EXPECT_EQ (studio.getStatusText(), "Reverted preview");
    EXPECT_FALSE (studio.controls().undoButton.isEnabled());
}

TEST_F (ZemThemeStudioTest, AnEditIsKeptAcrossARowChangeAndUndoneByUndo)
{
    auto& studio = open();
    const auto original = themes().theme();

    // A token edit, then another row: the edit stays, as one undo step.
    studio.selectToken (indexOf ("accent.major"));
    studio.paletteGridPicked (9, 2);
    const auto edited = themes().assignmentFor ("accent.major");
    // Selecting another row accepts the pending preview. The status says "Kept" for this and
    // "Saved" when commitPreview is called.
    studio.selectToken (indexOf ("text.primary"));
    EXPECT_FALSE (studio.isPreviewActive());
    EXPECT_EQ (themes().assignmentFor ("accent.major"), edited);
    EXPECT_EQ (studio.getUndoDepth(), 1u);
    EXPECT_TRUE (studio.isDirty());
    EXPECT_EQ (studio.getStatusText(), "Kept assignment: accent.major");

    // A slot edit, then another shade of the slot, then another slot: each kept.
    studio.selectSlot (7);
    // No variant was picked for this slot, so the edit goes to its base shade.
    pickColour (studio, juce::Colour (0xff123456));
    studio.variantPicked (2);
    EXPECT_EQ (studio.getStatusText(), "Kept palette slot 8 base");
    pickColour (studio, juce::Colour (0xff654321));
    studio.selectSlot (3);
    EXPECT_EQ (themes().palette()[7].base, juce::Colour (0xff123456));
    EXPECT_EQ (themes().palette()[7].light, juce::Colour (0xff654321));
    // Three steps: the token assignment, then the base and then the light shade of slot 8.
    EXPECT_EQ (studio.getUndoDepth(), 3u);

    // Undo takes them back one by one, newest first, to the theme as it was.
    ASSERT_TRUE (studio.undo());
    EXPECT_EQ (themes().palette()[7].light, original.palette[7].light);
    EXPECT_EQ (themes().palette()[7].base, juce::Colour (0xff123456));
    ASSERT_TRUE (studio.undo());
    // The third undo takes back the token assignment, which was the first edit.
    ASSERT_TRUE (studio.undo());
    EXPECT_EQ (themes().theme().palette, original.palette);
    EXPECT_EQ (themes().theme().assignments, original.assignments);
    EXPECT_FALSE (studio.undo());
}

TEST_F (ZemThemeStudioTest, AcceptingIsOneUndoStepAndANewEditClearsRedo)
{
    auto& studio = open();
    const auto original = themes().assignmentFor ("accent.major");
    studio.selectToken (indexOf ("accent.major"));
    studio.paletteGridPicked (2, 0);
    // The second click changes the same preview, so the accept below makes one step from the
    // original straight to slot 3.
    studio.paletteGridPicked (3, 0);
    ASSERT_TRUE (studio.commitPreview());
    EXPECT_EQ (studio.getStatusText(), "Saved assignment: accent.major");
    EXPECT_EQ (studio.getUndoDepth(), 1u);
    EXPECT_TRUE (studio.isDirty());
    const auto accepted = themes().assignmentFor ("accent.major");
    EXPECT_EQ (accepted.slot, 3);

    EXPECT_TRUE (studio.undo());
    EXPECT_EQ (themes().assignmentFor ("accent.major"), original);
    // An undone step moves to the redo stack, which is what lets redo() bring back the accepted
    // assignment exactly.
    EXPECT_EQ (studio.getRedoDepth(), 1u);
    EXPECT_TRUE (studio.redo());
    EXPECT_EQ (themes().assignmentFor ("accent.major"), accepted);
    EXPECT_EQ (studio.getStatusText(), "Redo");

    EXPECT_TRUE (studio.undo());
    // An edit made after an undo starts a new branch; once it is accepted, the undone step no
    // longer fits and is dropped.
    studio.paletteGridPicked (7, 1);
    studio.commitPreview();
    EXPECT_EQ (studio.getRedoDepth(), 0u);
    EXPECT_FALSE (studio.redo());
    EXPECT_FALSE (studio.controls().redoButton.isEnabled());
}

TEST_F (ZemThemeStudioTest, UndoKeepsTheNewest64Steps)
{
    auto& studio = open();
    studio.selectToken (indexOf ("accent.major"));
    // One commit more than the limit. Each step holds the state before its edit, so the 65
    // baselines have alpha 1, 0.01, 0.02 and so on up to 0.64. The 65th commit pushes out the
    // alpha of 1, which leaves 0.01 as the oldest.
    for (int i = 0; i < 65; ++i)
    {
        studio.previewOpacity ((i + 1) / 100.0);
        ASSERT_TRUE (studio.commitPreview());
    }
    EXPECT_EQ (studio.getUndoDepth(), 64u);
    // undo() returns false once the stack is empty, which ends the loop.
    while (studio.undo())
    {
    }
    // The first baseline (alpha 1) is gone: the oldest kept step is after the first edit.
    EXPECT_FLOAT_EQ (themes().assignmentFor ("accent.major").alpha, 0.01f);
    // Each of the 64 undone steps went to the redo stack, so none is lost on the way back.
    EXPECT_EQ (studio.getRedoDepth(), 64u);
}

TEST_F (ZemThemeStudioTest, UndoDuringAPreviewOnlyRevertsIt)
{
    auto& studio = open();
    studio.selectToken (indexOf ("accent.major"));
    studio.paletteGridPicked (2, 0);
    studio.commitPreview();
    const auto accepted = themes().assignmentFor ("accent.major");
    studio.paletteGridPicked (4, 2);
    // Returns true although no step was taken from the stack: the pending preview is what was
    // undone. The accepted edit needs a second undo.
    EXPECT_TRUE (studio.undo());
    EXPECT_EQ (themes().assignmentFor ("accent.major"), accepted);
    EXPECT_EQ (studio.getUndoDepth(), 1u);
}

TEST_F (ZemThemeStudioTest, PaletteSlotsAreNumberedAsTheRowsEverywhere)
{
    auto& studio = open();
    studio.selectSlot (2); // the third row
    studio.variantPicked (2);
    const juce::Colour red (0xffff0000);
    pickColour (studio, red);
    EXPECT_TRUE (studio.isPreviewActive());
    // The API counts slots from 0 and the texts from 1, so index 2 is written to here and shown as
    // slot 3 below.
    EXPECT_EQ (themes().palette()[2].light, red);
    EXPECT_EQ (studio.getStatusText(), "Preview palette slot 3 light");
    EXPECT_EQ (studio.controls().subtitle.getText(), "Palette Slot 3 / Light");
    // "Unsaved" stands for a preview that is still pending; an accepted edit shows "Custom".
    EXPECT_EQ (studio.controls().state.getText(), "Unsaved");
    ASSERT_TRUE (studio.commitPreview());
    EXPECT_EQ (studio.getStatusText(), "Saved palette slot 3");
    EXPECT_EQ (themes().palette()[2].light, red);
}

TEST_F (ZemThemeStudioTest, ThePickersSlidersFollowTheChosenSlotAndShade)
{
    auto& studio = open();
    // Reads the sliders inside the picker, because they are what the user sees and could lag
    // behind the colour that the picker reports. Both are checked below.
    auto sliders = [&studio] {
        std::vector<int> values;
        for (auto* child : studio.controls().colourPicker.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                values.push_back ((int) slider->getValue());
        return values;
    };
    // The vectors are compared item by item, so the order has to be that of the picker's sliders:
    // red, green, blue, alpha.
    auto argbOf = [] (juce::Colour c) { return std::vector<int> { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() }; };

    studio.selectSlot (4);
    pickColour (studio, juce::Colour (0x80112233)); // a pending edit of this slot
    // The first step leaves the slot with the pending edit. Going from { 6, 1 } to { 6, 0 }
    // changes the shade alone, { 4, 1 } comes back to the edited slot, and 15 is the last of the
    // 16 slots.
    const struct { int slot, variant; } steps[] = { { 0, 1 }, { 6, 1 }, { 6, 0 }, { 4, 1 }, { 15, 2 } };
    for (const auto& step : steps)
    {
        studio.selectSlot (step.slot);
        studio.variantPicked (step.variant);
        // Looked up in each round, after the selection, since moving on from a pending edit can
        // change the palette.
        const auto& slot = themes().palette()[(size_t) step.slot];
        const auto shade = step.variant == 0 ? slot.dark : step.variant == 2 ? slot.light : slot.base;
        EXPECT_EQ (sliders(), argbOf (shade)) << "slot " << step.slot + 1 << " variant " << step.variant;
        EXPECT_EQ (studio.controls().colourPicker.getCurrentColour(), shade);
    }
    EXPECT_EQ (themes().palette()[4].base, juce::Colour (0x80112233)); // kept, and shown again on return
}

TEST_F (ZemThemeStudioTest, SearchFiltersTokensInAnyCaseAndKeepsThemeColors)
{
    auto& studio = open();
    auto& tree = studio.controls().tree;

    search (studio, "ACCENT");
    const auto names = groupNames (tree);
    // Groups in table order of their first shown token: "text.onAccent" comes before the accents.
    ASSERT_GE (names.size(), 3);
    EXPECT_EQ (names[0], "Theme Colors");
    EXPECT_EQ (names[1], "Text");
    EXPECT_EQ (names[2], "Accent");
    EXPECT_NE (tokenRow (tree, "accent.major"), nullptr);
    EXPECT_EQ (tokenRow (tree, "surface.window"), nullptr);
    // The palette group is not filtered: its 16 slots stay although the search is for a token.
    EXPECT_EQ (tree.getRootItem()->getSubItem (0)->getNumSubItems(), 16);
    // Starts at 1 because group 0 holds the palette slots, which are not TokenItems.
    for (int g = 1; g < names.size(); ++g)
        for (int i = 0; i < tree.getRootItem()->getSubItem (g)->getNumSubItems(); ++i)
        {
            auto* row = dynamic_cast<ZemThemeStudio::TokenItem*> (tree.getRootItem()->getSubItem (g)->getSubItem (i));
            ASSERT_NE (row, nullptr);
            EXPECT_TRUE (juce::String (row->tokenId).containsIgnoreCase ("accent") || row->label.containsIgnoreCase ("accent"))
                << row->tokenId;
        }

    search (studio, "no such token");
    // Groups without a matching token disappear altogether, headings included.
    EXPECT_EQ (groupNames (tree), juce::StringArray ("Theme Colors"));

    search (studio, "");
    EXPECT_EQ (groupNames (tree)[1], "Surface");
    // The label differs from the id, which is why the search above accepts a match in either.
    EXPECT_EQ (tokenRow (tree, "accent.majorSubtle")->label, "Accent Subtle");
}

TEST_F (ZemThemeStudioTest, TreeRowsSelectWhatTheyShow)
{
    auto& studio = open();
    auto& tree = studio.controls().tree;
    tokenRow (tree, "accent.major")->setSelected (true, true);
    EXPECT_EQ (studio.getSelectionMode(), 1);
    EXPECT_EQ (studio.getSelectedTokenId(), "accent.major");

    auto* colours = tree.getRootItem()->getSubItem (0);
    // A group heading refuses selection, so the token chosen before stays the current one until a
    // slot row is selected.
    colours->setSelected (true, true);
    EXPECT_FALSE (colours->isSelected());
    colours->getSubItem (4)->setSelected (true, true);
    EXPECT_EQ (studio.getSelectionMode(), 2);
    EXPECT_EQ (studio.getSelectedSlot(), 4);
    // Selecting a slot clears the token id, so the two kinds of selection do not overlap.
    EXPECT_TRUE (studio.getSelectedTokenId().empty());

    // A rebuild (a search) selects the same row again without re-entering the selection.
    search (studio, " ");
    EXPECT_TRUE (tree.getRootItem()->getSubItem (0)->getSubItem (4)->isSelected());
}

TEST_F (ZemThemeStudioTest, StatusLineShowsWarningsAfterTheMessage)
{
    auto theme = themes().theme();
    theme.warnings = { "one", "two", "three" };
    // Set before the editor opens, so that its first status line already has warnings to count.
    themes().setTheme (theme);
    auto& studio = open();
    EXPECT_EQ (studio.getStatusText(), "warnings: 3");

    studio.selectToken (indexOf ("accent.major"));
    studio.paletteGridPicked (1, 1);
    studio.commitPreview();
    studio.undo();
    // The undo brings back a theme that still carries its three warnings, so the count follows the
    // message.
    EXPECT_EQ (studio.getStatusText(), "Undo - warnings: 3");

    themes().setTheme (zem::ui::test::makeTheme ("plain", "Plain", juce::Colours::black));
    studio.refreshFromTheme();
    // The new theme has no warnings, so that part goes while the last message stays.
    EXPECT_EQ (studio.getStatusText(), "Undo");
}

TEST_F (ZemThemeStudioTest, ReadyWithoutMessageOrWarnings)
{
    // The built-in theme that the fixture selects has no warnings, and a new editor has no message
    // yet.
    EXPECT_EQ (open().getStatusText(), "Ready");
}

TEST_F (ZemThemeStudioTest, RefreshKeepsAPendingPreviewOfTheSameThemeAsAnEdit)
{
    auto& studio = open();
    studio.selectToken (indexOf ("accent.major"));
    studio.paletteGridPicked (11, 2);
    const auto previewed = themes().assignmentFor ("accent.major");
    // The theme id is unchanged, so the refresh treats the pending preview as a row change would:
    // it is accepted as one undo step.
    studio.refreshFromTheme(); // the host shows the window again
    EXPECT_FALSE (studio.isPreviewActive());
    EXPECT_EQ (themes().assignmentFor ("accent.major"), previewed);
    EXPECT_EQ (studio.getUndoDepth(), 1u);
    EXPECT_TRUE (studio.isDirty());
    EXPECT_EQ (studio.controls().state.getText(), "Custom");

    // The host switched to another theme meanwhile: the preview stays with
    // the theme it was made on (in the catalogue) and is no step of this one.
    studio.paletteGridPicked (10, 2);
    selectTheme ("ember", nullptr);
    studio.refreshFromTheme();
    EXPECT_FALSE (studio.isPreviewActive());
    // Still the one step from the first refresh. Had the second preview been kept as an edit of
    // "ember", the depth would be 2.
    EXPECT_EQ (studio.getUndoDepth(), 1u);
    EXPECT_EQ (themes().theme().id, "ember");
}

TEST_F (ZemThemeStudioTest, ChooserNamesEntriesAndMarksUserCopies)
{
    // This one shares its id with a built-in theme, and the chooser then shows the built-in name
    // "Ocean" with the mark, not "Ocean Mine". The nameless one falls back to its id.
    auto ocean = zem::ui::test::makeTheme ("ocean", "Ocean Mine", juce::Colours::navy);
    auto nameless = zem::ui::test::makeTheme ("nameless", "", juce::Colours::grey);
    // Writes the file directly and not through the store, so the catalogue has to be rebuilt
    // before the editor fills its chooser.
    ASSERT_TRUE (writeThemesFile (zem::ui::test::makeDocument ({ ocean, nameless }), themesJson()));
    rebuildThemeCatalog();

    auto& chooser = open().controls().themeChooser;
    juce::StringArray texts;
    for (int i = 0; i < chooser.getNumItems(); ++i)
        texts.add (chooser.getItemText (i));
    EXPECT_TRUE (texts.contains ("Ocean (User)")) << texts.joinIntoString (", ").toStdString();
    EXPECT_TRUE (texts.contains ("nameless (User)"));
    EXPECT_TRUE (texts.contains ("Natural"));
    EXPECT_EQ (chooser.getText(), "Natural"); // the editor opens on the active theme
}

TEST_F (ZemThemeStudioTest, UndoAfterSwitchingBringsBackTheEarlierThemeWithItsId)
{
    auto& studio = open();
    studio.selectToken (indexOf ("accent.major"));
    studio.paletteGridPicked (5, 0);
    studio.commitPreview();
    // Opening another theme is an undo step too, on top of the accepted edit. The newly opened
    // theme has no edits, so it is not dirty.
    ASSERT_TRUE (studio.openTheme ("ember"));
    EXPECT_EQ (themes().theme().id, "ember");
    EXPECT_EQ (currentThemeId(), "ember");
    EXPECT_FALSE (studio.isDirty());
    EXPECT_EQ (studio.controls().heading.getText(), "Ember");

    ASSERT_TRUE (studio.undo());
    EXPECT_EQ (themes().theme().id, "natural");
    // The undo takes back just the switch. The accepted edit of accent.major is still in the
    // theme, which makes it dirty.
    EXPECT_TRUE (studio.isDirty());
    // An unknown id is refused before the current theme is touched.
    EXPECT_FALSE (studio.openTheme ("no_such_theme"));
    EXPECT_EQ (themes().theme().id, "natural");
}

TEST_F (ZemThemeStudioTest, EveryChangeTellsTheHost)
{
    auto& studio = open();
    studio.selectToken (indexOf ("accent.major"));
    // Reset here so that notices from opening the editor and selecting the token do not count.
    themeChanges = 0;
    studio.paletteGridPicked (5, 0); // preview
    studio.commitPreview();
    studio.undo();
    studio.redo();
    // One notice each for the preview, the accept, the undo and the redo.
    EXPECT_EQ (themeChanges, 4);
    studio.commitPreview(); // nothing to accept: no change
    EXPECT_EQ (themeChanges, 4);
}

TEST_F (ZemThemeStudioTest, FollowsTheHostToAnotherStoredTheme)
{
    auto& studio = open();
    selectTheme ("midnight", nullptr); // the host cycled with ']'
    // selectTheme goes past the editor, so the editor has to be told to read the current theme
    // again. With no edit pending, it takes over the new id, chooser entry and heading.
    studio.refreshFromTheme();
    EXPECT_EQ (studio.getSavedThemeId(), "midnight");
    EXPECT_EQ (studio.controls().themeChooser.getText(), "Midnight");
    EXPECT_EQ (studio.controls().heading.getText(), "Midnight");
}
