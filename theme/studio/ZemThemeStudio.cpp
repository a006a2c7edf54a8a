// The editor's working theme: selection, previews with their baseline, undo
// and redo of whole-theme copies, the token tree, the theme chooser and the
// status line. Actions on theme files live in ZemThemeStudioActions.cpp, the
// layout and the detail panel in ZemThemeStudioLayout.cpp.
#include "theme/studio/ZemThemeStudio.h"

#include "theme/DesignTokens.h"
#include "theme/ThemeManager.h"
#include "theme/studio/ThemeCatalog.h"
#include "theme/studio/ZemThemeStudioParts.h"
#include "ui/Fonts.h"

namespace zem::ui
{

namespace
{
// Applies to each stack on its own, so undo and redo may hold 64 whole themes each.
constexpr size_t maxUndoSteps = 64;

// The newest copy stays at the back, where undo and redo take it. A 65th push brings the size to
// 65 and drops the one at the front, the oldest.
void pushBounded (std::vector<TokenTheme>& stack, const TokenTheme& theme)
{
    stack.push_back (theme);
    if (stack.size() > maxUndoSteps)
        stack.erase (stack.begin());
}

// The length is passed along because a string_view need not end in a null character.
juce::String toJuce (std::string_view text) { return juce::String (text.data(), text.size()); }
} // namespace

//==============================================================================
ZemThemeStudio::ZemThemeStudio()
    : look (std::make_unique<StudioLook>()),
      dialogs (std::make_unique<NativeThemeStudioDialogs>()),
      swatch (std::make_unique<ColourSwatch>()),
      paletteGrid (std::make_unique<PaletteSwatchGrid>()),
      variantRow (std::make_unique<VariantRow>()),
      contrast (std::make_unique<ContrastList>()),
      colourPicker (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::editableColour
                        | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace,
                    4, 7)
{
    applyLookColours();
    themeChooser.onChange = [this] { themeChooserChanged(); };
    newButton.onClick = [this] { newTheme(); };
    saveButton.onClick = [this] { saveClicked(); };
    deleteButton.onClick = [this] { deleteClicked(); };
    restoreButton.onClick = [this] { restoreClicked(); };
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    exportButton.onClick = [this] { exportClicked(); };
    themeChooser.setTooltip ("The theme to edit");
    newButton.setTooltip ("A new theme, copied from this one");
    saveButton.setTooltip ("Save this theme, over itself or as a new one");
    restoreButton.setTooltip ("Put the themes back as the last backup or the original kept them");
    undoButton.setTooltip ("Undo the last colour change");
    redoButton.setTooltip ("Redo the colour change undone");
    exportButton.setTooltip ("Save this theme to a file of its own");
    searchBox.setTooltip ("Show only the colours whose name holds this text");
    opacityKnob.setTooltip ("Opacity of the chosen colour");
    detailSave.setTooltip ("Keep the colour tried here");
    revertButton.setTooltip ("Go back to the colour before trying this one");
    resetButton.setTooltip ("Try the colour this theme gives it by default");
    paletteGrid->getGrid().setTooltip ("Click a shade to use it here");
    variantRow->setTooltip ("Click the dark, base or light shade of this colour");

    heading.setFont (uiFont (18.0f).boldened());
    heading.setJustificationType (juce::Justification::centredLeft);
    heading.setBorderSize ({});

    searchBox.setLookAndFeel (look.get());
    searchBox.setFont (uiFont (13.0f));
    searchBox.setIndents (8, 6);
    // Every keystroke rebuilds the tree, but the selection lives in the editor's own fields and
    // not in the rows, so a token filtered out of sight stays selected.
    searchBox.onTextChange = [this] {
        rebuildTree();
        updateDetail();
    };

    tree.setLookAndFeel (look.get());
    // The root is a nameless group that only holds the others, so it is not drawn.
    tree.setRootItemVisible (false);
    tree.setIndentSize (16);
    tree.getViewport()->setScrollBarThickness (8);

    title.setFont (uiFont (18.0f).boldened());
    title.setJustificationType (juce::Justification::centredLeft);
    subtitle.setFont (uiFont (12.0f));
    subtitle.setJustificationType (juce::Justification::centredLeft);
    state.setFont (uiFont (12.0f).boldened());
    state.setJustificationType (juce::Justification::centredRight);
    statusLine.setFont (uiFont (12.0f));
    statusLine.setJustificationType (juce::Justification::centredLeft);

    paletteGrid->setLookAndFeel (look.get());
    paletteGrid->onPick = [this] (int slot, int variant) { paletteGridPicked (slot, variant); };
    variantRow->onPick = [this] (int variant) { variantPicked (variant); };

    colourPicker.setLookAndFeel (look.get());
    colourPicker.addChangeListener (this);

    opacityKnob.setCompact (true);
    // The knob works in the 0 to 1 range of an assignment's alpha; only the formatter turns it
    // into a percentage, so 0.37 reads "37%".
    opacityKnob.setRange (0.0, 1.0, 0.01, false);
    opacityKnob.defaultValue = 1.0;
    opacityKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; });
    opacityKnob.onChange = [this] (double v) { previewOpacity (v); };

    detailSave.setActive (true);
    detailSave.onClick = [this] { commitPreview(); };
    revertButton.onClick = [this] {
        if (previewActive)
            revertPreview();
    };
    resetButton.onClick = [this] { previewDefaultAssignment(); };

    for (auto* c : std::initializer_list<juce::Component*> {
             &themeChooser, &newButton, &saveButton, &deleteButton, &restoreButton, &undoButton, &redoButton,
             &exportButton, &heading, &searchBox, &tree, &title, &subtitle, &state, swatch.get(), paletteGrid.get(),
             variantRow.get(), &colourPicker, &opacityKnob, contrast.get(), &detailSave, &revertButton, &resetButton,
             &statusLine })
        addAndMakeVisible (c);

    // This only fills statusMessage and the tooltip; the text reaches the label through
    // updateStatus at the end, so the two must keep this order.
    showFileReport();
    populateThemeChooser();
    applyStudioColours();
    rebuildTree();
    updateHeading();
    updateDetail();
    updateUndoRedo();
    updateDeleteButton();
    updateStatus();
}

// Takes outside connections down before the members go. The tree does not own its root item, so it
// must let go of it before rootItem deletes it. The four children reset at the end are the ones
// the constructor gave the studio look.
ZemThemeStudio::~ZemThemeStudio()
{
    dialogs->closeDialog(); // an open dialog goes without an answer
    colourPicker.removeChangeListener (this);
    tree.setRootItem (nullptr);
    rootItem.reset();
    for (auto* c : std::initializer_list<juce::Component*> { &searchBox, &tree, paletteGrid.get(), &colourPicker })
        c->setLookAndFeel (nullptr);
}

// Null is ignored, so dialogs is never empty and the destructor can call it without a check. The
// old object is told to close its dialog before the move destroys it.
void ZemThemeStudio::setDialogs (std::unique_ptr<ThemeStudioDialogs> newDialogs)
{
    if (newDialogs == nullptr)
        return;
    dialogs->closeDialog();
    dialogs = std::move (newDialogs);
}

// The entries fill the struct by position. Many neighbours share a type, so swapping two buttons
// or labels would still compile and hand out the wrong control; keep this order equal to the one
// in Controls. The references last as long as the editor.
ZemThemeStudio::Controls ZemThemeStudio::controls()
{
    return { themeChooser, newButton,    saveButton,  deleteButton, restoreButton, undoButton,  redoButton,
             exportButton, heading,      searchBox,   tree,         title,         subtitle,    state,
             *swatch,      *paletteGrid, *variantRow, colourPicker, opacityKnob,   *contrast,   detailSave,
             revertButton, resetButton,  statusLine };
}

//==============================================================================
void ZemThemeStudio::selectToken (int tokenTableIndex)
{
    // Calls that arrive while rebuildTree is replacing the rows are dropped, so a rebuild cannot
    // move the selection.
    if (treeRebuilding || tokenTableIndex < 0 || tokenTableIndex >= designTokenCount)
        return;
    const auto id = std::string (designTokens()[(size_t) tokenTableIndex].id);
    // Choosing the selected token again returns before keepPreview, so a pending preview can still
    // be reverted.
    if (id == selectedTokenId && selectionMode == 1)
        return;
    // Must come before the fields change: the status text of the kept edit is built from the old
    // selection.
    keepPreview();
    selectedTokenId = id;
    selectedSlot = -1;
    selectionMode = 1;
    updateDetail();
}

// Selects a palette slot and clears the token, so slot and token are never both held. The shade in
// selectedVariant carries over: with the light shade chosen, the next slot also opens on light.
void ZemThemeStudio::selectSlot (int slot)
{
    if (treeRebuilding || slot < 0 || slot >= paletteSize || (selectionMode == 2 && selectedSlot == slot))
        return;
    keepPreview();
    selectedSlot = slot;
    selectedTokenId.clear();
    selectionMode = 2;
    updateDetail();
}

void ZemThemeStudio::paletteGridPicked (int slot, int variant)
{
    // With something selected, the click goes on to previewAssignment, which acts only while a
    // token id is held. With nothing selected, it chooses the slot and shade instead.
    if (selectionMode != 0)
    {
        previewAssignment (slot, variant);
        return;
    }
    if (slot < 0 || slot >= paletteSize)
        return;
    keepPreview();
    selectedVariant = juce::jlimit (0, 2, variant);
    selectedSlot = slot;
    selectedTokenId.clear();
    selectionMode = 2;
    updateDetail();
    // The choice came from the grid and not from a tree row, so the row has to be marked here.
    selectCurrentTreeItem();
}

void ZemThemeStudio::variantPicked (int variant)
{
    if (selectionMode != 2)
        return;
    // A colour tried on one shade becomes its own undo step before another shade is edited;
    // otherwise both edits would share one baseline.
    keepPreview();
    selectedVariant = juce::jlimit (0, 2, variant);
    updateDetail();
}

// Marks the row for the held selection without notifying, so it does not come back as a new
// selection. slotItems can be indexed by slot because the search never filters slots. Tokens have
// to be looked up by id, and when the search hides the token no row is marked.
void ZemThemeStudio::selectCurrentTreeItem()
{
    if (selectionMode == 2 && selectedSlot >= 0 && selectedSlot < (int) slotItems.size())
    {
        slotItems[(size_t) selectedSlot]->setSelected (true, true, juce::dontSendNotification);
        return;
    }
    if (selectedTokenId.empty())
        return;
    for (auto* item : tokenItems)
        if (item->tokenId == selectedTokenId)
        {
            item->setSelected (true, true, juce::dontSendNotification);
            return;
        }
}

//==============================================================================
void ZemThemeStudio::resetEditedAssignment() { editedAssignment = TokenAssignment {}; }

// Only the first edit copies the theme; later ones return early. Dragging opacity from 1.0 over
// 0.8 to 0.5 therefore keeps the baseline at 1.0, and one Undo goes back there.
void ZemThemeStudio::beginPreview()
{
    if (previewActive)
        return;
    baseline = ThemeManager::instance().theme();
    previewActive = true;
}

void ZemThemeStudio::repaintTree() { tree.repaint(); }

// Shared end of every preview edit. The host is called last, when the editor's own controls
// already show the new theme.
void ZemThemeStudio::finishPreviewEdit()
{
    updateStatus();
    // A preview of a shell colour changes what the labels and the search box show.
    applyStudioColours();
    updateDetail();
    updateUndoRedo(); // Undo takes a preview back even with an empty stack
    repaintTree();
    if (onThemeChanged)
        onThemeChanged();
}

void ZemThemeStudio::previewAssignment (int slot, int variant)
{
    if (selectedTokenId.empty() || slot < 0 || slot >= paletteSize)
        return;
    auto& themes = ThemeManager::instance();
    // The first edit of a preview starts from the theme's current assignment, so a new shade keeps
    // the token's opacity. Later edits build on editedAssignment, which lets shade and opacity
    // changes add up within one preview.
    if (! previewActive)
    {
        beginPreview();
        editedAssignment = themes.assignmentFor (selectedTokenId);
    }
    editedAssignment.slot = slot;
    editedAssignment.variant = (PaletteVariant) juce::jlimit (0, 2, variant);
    themes.setAssignment (selectedTokenId, editedAssignment);
    // Slots count from 0 in the code and from 1 in the texts, so slot 0 reads "slot 1".
    statusMessage = "Preview: " + toJuce (selectedTokenId) + " -> slot " + juce::String (slot + 1);
    finishPreviewEdit();
}

// The counterpart of previewAssignment: it changes alpha alone and leaves slot and shade as they
// were. Values outside the range are clamped, so 1.3 becomes 1.0.
void ZemThemeStudio::previewOpacity (double value)
{
    if (selectedTokenId.empty())
        return;
    auto& themes = ThemeManager::instance();
    if (! previewActive)
    {
        beginPreview();
        editedAssignment = themes.assignmentFor (selectedTokenId);
    }
    editedAssignment.alpha = (float) juce::jlimit (0.0, 1.0, value);
    themes.setAssignment (selectedTokenId, editedAssignment);
    statusMessage = "Preview opacity: " + toJuce (selectedTokenId);
    finishPreviewEdit();
}

void ZemThemeStudio::previewDefaultAssignment()
{
    if (selectedTokenId.empty())
        return;
    // Inside a running preview this keeps the earlier baseline, so Revert goes back to before the
    // first edit and not just before the reset. No seeding is needed, since the default replaces
    // the whole assignment, opacity included.
    beginPreview();
    editedAssignment = defaultAssignmentFor (selectedTokenId);
    ThemeManager::instance().setAssignment (selectedTokenId, editedAssignment);
    statusMessage = "Preview reset: " + toJuce (selectedTokenId);
    finishPreviewEdit();
}

void ZemThemeStudio::previewPaletteColour (juce::Colour colour)
{
    // While a token is selected selectedSlot is -1, so a change from the colour picker ends here.
    if (selectedSlot < 0 || selectedSlot >= paletteSize)
        return;
    auto& themes = ThemeManager::instance();
    beginPreview();
    editedColour = colour;
    // A copy of the whole palette is changed and set back, so the other slots and the other two
    // shades of this one keep their colours.
    auto palette = themes.palette();
    auto& slot = palette[(size_t) selectedSlot];
    (selectedVariant == 0 ? slot.dark : selectedVariant == 2 ? slot.light : slot.base) = colour;
    themes.setPalette (palette);
    statusMessage = "Preview palette slot " + juce::String (selectedSlot + 1) + " "
                  + variantName ((PaletteVariant) selectedVariant);
    finishPreviewEdit();
}

// Puts the whole baseline back and leaves dirty and both stacks alone. The dropped preview cannot
// be redone, but redo steps from before it become available again.
void ZemThemeStudio::revertPreview()
{
    if (! previewActive)
        return;
    ThemeManager::instance().setTheme (baseline);
    // Cleared before the updates below, because updateUndoRedo reads it.
    previewActive = false;
    resetEditedAssignment();
    statusMessage = "Reverted preview";
    updateStatus();
    applyStudioColours();
    updateDetail();
    repaintTree();
    updateUndoRedo();
    if (onThemeChanged)
        onThemeChanged();
}

bool ZemThemeStudio::commitPreview()
{
    if (! previewActive)
        return false;
    // Without a matching selection nothing is accepted: the preview stays pending and the result
    // is false.
    if (! ((selectionMode == 1 && ! selectedTokenId.empty()) || (selectionMode == 2 && selectedSlot >= 0)))
        return false;
    acceptPreview (selectionMode == 2 ? "Saved palette slot " + juce::String (selectedSlot + 1)
                                      : "Saved assignment: " + toJuce (selectedTokenId));
    return true;
}

// Does nothing without a preview, so callers run it before each move of the selection without
// checking. Unlike commitPreview it does not ask for a valid selection.
void ZemThemeStudio::keepPreview()
{
    if (! previewActive)
        return;
    acceptPreview (selectionMode == 2 ? "Kept palette slot " + juce::String (selectedSlot + 1) + " "
                                            + variantName ((PaletteVariant) selectedVariant)
                                      : "Kept assignment: " + toJuce (selectedTokenId));
}

// The theme manager already holds the edited theme, so accepting only records how to get back: the
// baseline goes on the undo stack, not the current theme.
void ZemThemeStudio::acceptPreview (const juce::String& status)
{
    pushUndo (baseline);
    dirty = true;
    previewActive = false;
    resetEditedAssignment();
    statusMessage = status;
    updateStatus();
    applyStudioColours();
    updateDetail();
    // pushUndo has already updated the buttons, but while previewActive was still true; Redo and
    // Undo need their state from after it was cleared.
    updateUndoRedo();
    repaintTree();
    if (onThemeChanged)
        onThemeChanged();
}

// A new edit empties the redo stack, since its copies would overwrite that edit.
void ZemThemeStudio::pushUndo (const TokenTheme& theme)
{
    pushBounded (undoStack, theme);
    redoStack.clear();
    updateUndoRedo();
}

void ZemThemeStudio::refreshAfterStackChange()
{
    updateStatus();
    applyStudioColours();
    // An undo or redo step can bring back a copy with another name, so the heading is refreshed
    // here, which accepting a preview does not do.
    updateHeading();
    updateDetail();
    updateUndoRedo();
    repaintTree();
    if (onThemeChanged)
        onThemeChanged();
}

// A pending preview counts as the newest step and is reverted first, without touching the stacks.
// Otherwise the active theme moves to redo and the last copy comes back: with A and B stacked and
// C active, B becomes active, undo holds A and redo holds C.
bool ZemThemeStudio::undo()
{
    if (previewActive)
    {
        revertPreview();
        return true;
    }
    if (undoStack.empty())
        return false;
    auto& themes = ThemeManager::instance();
    pushBounded (redoStack, themes.theme());
    const auto previous = std::move (undoStack.back());
    undoStack.pop_back();
    themes.setTheme (previous);
    // Set even when the step leads back to what was saved, as nothing is compared with the stored
    // theme.
    dirty = true;
    statusMessage = "Undo";
    refreshAfterStackChange();
    return true;
}

bool ZemThemeStudio::redo()
{
    // A pending edit is the user's newest step: redoing over it would drop it.
    if (previewActive || redoStack.empty())
        return false;
    auto& themes = ThemeManager::instance();
    // Pushed directly and not through pushUndo, which would clear the redo stack this step is
    // taken from.
    pushBounded (undoStack, themes.theme());
    const auto next = std::move (redoStack.back());
    redoStack.pop_back();
    themes.setTheme (next);
    dirty = true;
    statusMessage = "Redo";
    refreshAfterStackChange();
    return true;
}

void ZemThemeStudio::updateUndoRedo()
{
    undoButton.setEnabled (! undoStack.empty() || previewActive);
    redoButton.setEnabled (! redoStack.empty() && ! previewActive);
}

//==============================================================================
bool ZemThemeStudio::openTheme (const std::string& id)
{
    // Looked up before anything changes, so an unknown id leaves the theme and a pending preview
    // as they are.
    const auto theme = store.themeFor (id);
    if (! theme)
        return false;
    keepPreview(); // Undo brings the edited theme back
    ThemeManager::instance().setTheme (*theme);
    if (store.hasTheme (id))
        selectTheme (id, nullptr);
    // Set before refreshContents, which picks the chooser's entry by this id and would otherwise
    // take the change for a switch by the host.
    savedThemeId = id;
    dirty = false;
    refreshContents();
    if (onThemeChanged)
        onThemeChanged();
    return true;
}

void ZemThemeStudio::refreshFromTheme()
{
    refreshContents();
    if (store.fileReport().isUnreadable() && ! offeredNewFile)
    {
        // Set before the offer is made, so a later refresh does not ask again.
        offeredNewFile = true;
        offerNewThemesFile();
    }
}

void ZemThemeStudio::refreshContents()
{
    // A preview of the theme still active is the user's edit: it is kept. One
    // of a theme the host has since replaced stays with that theme (the
    // catalogue keeps its working copy) and is no step of this one.
    if (previewActive && ThemeManager::instance().theme().id == baseline.id)
    {
        pushUndo (baseline);
        dirty = true;
    }
    // Cleared in both cases; a baseline of a replaced theme must not be restored over the new one.
    previewActive = false;
    resetEditedAssignment();
    if (! selectedTokenId.empty() && ! isKnownToken (selectedTokenId))
        selectedTokenId.clear();

    // The host switched to another stored theme (its list, '[' and ']'): the
    // editor follows, so Save, Reset and Delete act on the theme it shows.
    const auto activeId = ThemeManager::instance().theme().id.toStdString();
    // An empty savedThemeId is left to populateThemeChooser, which adopts the active theme only
    // while there are no edits. A theme the store does not know is not followed either.
    if (! savedThemeId.empty() && activeId != savedThemeId && store.hasTheme (activeId))
    {
        savedThemeId = activeId;
        dirty = false;
    }

    // Has to follow the change of savedThemeId above, since the chooser's selected entry is found
    // by that id.
    populateThemeChooser();
    applyStudioColours();
    rebuildTree();
    updateHeading();
    updateDetail();
    updateUndoRedo();
    updateDeleteButton();
    statusLine.setTooltip (store.fileReport().details()); // the file as the store last read it
    updateStatus();
}

// Leaves the label itself alone: callers run updateStatus afterwards. The tooltip is set even when
// the report has no problems.
void ZemThemeStudio::showFileReport()
{
    const auto& report = store.fileReport();
    statusLine.setTooltip (report.details());
    if (! report.hasProblems())
        return;
    statusMessage = report.summary();
    if (report.isUnreadable())
        statusMessage << " Save offers a new file beside it.";
}

void ZemThemeStudio::rebuildTree()
{
    treeRebuilding = true;
    // The tree must drop the old root first, because assigning the new rootItem deletes it
    // together with its rows. The two vectors hold plain pointers to those rows and are emptied
    // for the same reason.
    tree.setRootItem (nullptr);
    tokenItems.clear();
    slotItems.clear();
    rootItem = std::make_unique<GroupItem> (juce::String());

    // Created with plain new because addSubItem hands ownership to the parent item.
    auto* colourGroup = new GroupItem ("Theme Colors");
    rootItem->addSubItem (colourGroup);
    colourGroup->setOpen (true);
    for (int slot = 0; slot < paletteSize; ++slot)
    {
        auto* item = new SlotItem (*this, slot);
        colourGroup->addSubItem (item);
        slotItems.push_back (item);
    }

    const auto search = searchBox.getText().trim().toLowerCase();
    // A group is created when its first matching token turns up, so a search leaves no empty
    // groups, and groups appear in the order the table first reaches them.
    std::array<GroupItem*, 11> groups {}; // indexed by TokenGroup; the last stands for any other value
    const auto& table = designTokens();
    for (int i = 0; i < designTokenCount; ++i)
    {
        const auto& token = table[(size_t) i];
        const auto id = toJuce (token.id);
        const auto label = toJuce (token.label);
        if (search.isNotEmpty() && ! id.toLowerCase().contains (search) && ! label.toLowerCase().contains (search))
            continue;

        // Keeps the index within the 11 entries: a group value of 14 would land on 10.
        const auto groupIndex = (size_t) juce::jlimit (0, 10, (int) token.group);
        // A reference to the array entry, so the group created below is found again by the next
        // token of that group.
        auto*& group = groups[groupIndex];
        if (group == nullptr)
        {
            group = new GroupItem (tokenGroupName (token.group));
            rootItem->addSubItem (group);
            group->setOpen (true);
        }
        // The row gets its index in the full table, not its place among the matches, so it stays
        // right while a search is active.
        auto* item = new TokenItem (*this, i, std::string (token.id), titleCase (label));
        group->addSubItem (item);
        tokenItems.push_back (item);
    }

    tree.setRootItem (rootItem.get());
    // Marks the held selection in the new rows while treeRebuilding still blocks selection calls.
    selectCurrentTreeItem();
    treeRebuilding = false;
}

// Only a space starts a new word and other letters keep their case: "VU meter" becomes "VU Meter",
// while "low-cut" becomes "Low-cut".
juce::String ZemThemeStudio::titleCase (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    bool startOfWord = true;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto ch = *p;
        result += startOfWord ? juce::CharacterFunctions::toUpperCase (ch) : ch;
        startOfWord = ch == ' ';
    }
    return result;
}

juce::String ZemThemeStudio::variantTitle (int variant)
{
    return variant == 0 ? "Dark" : variant == 2 ? "Light" : "Base";
}

void ZemThemeStudio::populateThemeChooser()
{
    const auto& active = ThemeManager::instance().theme();
    // Adopts the active theme as the saved one only when none is set, nothing was edited and the
    // store knows it.
    if (savedThemeId.empty() && ! dirty && store.hasTheme (active.id.toStdString()))
        savedThemeId = active.id.toStdString();

    themeChooser.clear (juce::dontSendNotification);
    const auto& entries = store.entries();
    int selectedItemId = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        auto text = juce::String (entry.name.empty() ? entry.id : entry.name);
        if (entry.user)
            text << " (User)";
        // Item ids are the index plus one, which leaves 0 to mean that no entry matches
        // savedThemeId; the box then shows the "(unsaved)" text. Should two entries share an id,
        // the first is selected.
        themeChooser.addItem (text, (int) i + 1);
        if (entry.id == savedThemeId && selectedItemId == 0)
            selectedItemId = (int) i + 1;
    }
    // The theme being edited goes by one name: the heading's, marked while it is in no file.
    themeChooser.setTextWhenNothingSelected ((active.name.isNotEmpty() ? active.name : active.id) + " (unsaved)");
    // Set without notification, so filling the list does not run themeChooserChanged.
    themeChooser.setSelectedId (selectedItemId, juce::dontSendNotification);
}

void ZemThemeStudio::updateHeading()
{
    const auto& active = ThemeManager::instance().theme();
    heading.setText (active.name.isNotEmpty() ? active.name : active.id, juce::dontSendNotification);
}

void ZemThemeStudio::setStatus (const juce::String& message)
{
    statusMessage = message;
    updateStatus();
}

void ZemThemeStudio::updateStatus()
{
    // Works on a copy, so the warning count is never added to statusMessage twice. "Undo" with two
    // warnings reads "Undo - warnings: 2"; no message and no warnings reads "Ready".
    auto text = statusMessage;
    const int warnings = ThemeManager::instance().theme().warnings.size();
    if (warnings > 0)
    {
        if (text.isNotEmpty())
            text << " - ";
        text << "warnings: " << warnings;
    }
    statusLine.setText (text.isEmpty() ? juce::String ("Ready") : text, juce::dontSendNotification);
}

// A change message carries no colour and several may arrive as one, so the picker is asked for its
// current colour.
void ZemThemeStudio::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &colourPicker)
        previewPaletteColour (colourPicker.getCurrentColour());
}

} // namespace zem::ui
