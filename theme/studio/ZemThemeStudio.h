#pragma once

#include "theme/TokenTheme.h"
#include "theme/studio/ThemeStudioDialogs.h"
#include "theme/studio/UserThemeStore.h"
#include "ui/RingKnob.h"
#include "ui/RuledButton.h"
#include "ui/SelectBox.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zem::ui
{

/** The theme editor. It edits the ThemeManager's active theme in place, so
    every preview shows at once in the editor and, through onThemeChanged, in
    the whole interface. A preview starts with the first edit after a
    selection and keeps a baseline copy of the theme; Save in the detail panel
    accepts it as one undo step (whole-theme copies, at most 64), and so does
    moving to another row, slot, shade or theme: only Revert (or Undo) puts
    the baseline back. The detail panel shows the contrast of every text pair
    the selection takes part in, and saving a theme whose text cannot be read
    asks first. The editor's own texts keep to 4.5:1 on their fills whatever
    the theme, so a theme can always be mended from inside it.

    Theme files change only through the UserThemeStore the editor owns; a
    damaged themes file is named at once, with an offer to start a new one
    beside it. Dialogs, the restore menu and the export chooser go through a
    ThemeStudioDialogs, the native one unless a test installs its own.

    Message thread only; no timers, no locks. */
class ZemThemeStudio : public juce::Component, private juce::ChangeListener
{
public:
    ZemThemeStudio();
    ~ZemThemeStudio() override;

    /** Called after every change of the active theme; the host re-applies it to the interface. */
    std::function<void()> onThemeChanged;

    /** Re-reads the active theme; the host calls it on showing the editor and
        after changing the theme by other means. A pending preview of the same
        theme is kept as an edit (an undo step); of a theme the host replaced,
        it stays with that theme. The first call with a themes file that
        cannot be read offers to start a new one. */
    void refreshFromTheme();

    /** Theme names are at most this many characters; longer ones are refused. */
    static constexpr int maxThemeNameLength = 64;

    /** Replaces how dialogs, menus and the file chooser are shown (tests). */
    void setDialogs (std::unique_ptr<ThemeStudioDialogs> newDialogs);

    // Selection, previews and undo (the controls call these).
    void selectToken (int tokenTableIndex);
    void selectSlot (int slot);
    void paletteGridPicked (int slot, int variant);
    void variantPicked (int variant);
    void previewAssignment (int slot, int variant);
    void previewOpacity (double value);
    void previewDefaultAssignment();
    void previewPaletteColour (juce::Colour colour);
    void revertPreview();
    bool commitPreview();
    /** Keeps a pending preview as an accepted edit, before the selection moves. */
    void keepPreview();
    void pushUndo (const TokenTheme& theme);
    bool undo();
    bool redo();
    bool openTheme (const std::string& id);

    // Theme actions of the top bar.
    void newTheme();
    void saveClicked();
    void deleteClicked();
    void restoreClicked();
    void exportClicked();
    void themeChooserChanged();
    bool createThemeFrom (const std::string& sourceId, const std::string& newId, const juce::String& name);
    bool saveWorkingTheme (bool overwrite, std::string& error);
    void promptSaveAsNew (std::function<void (bool)> continuation);
    bool saveAsNewTheme (const juce::String& name, const std::string& id);
    bool deleteTheme (const std::string& id, std::string& error);
    bool restoreThemes (bool original, std::string& error);
    void confirmSaveChanges (std::function<void()> continuation);
    void confirmRestore (bool original);
    /** Runs the save at once when every text pair of the working theme reads,
        else first asks whether to save a theme that cannot be read. */
    void confirmUnreadableSave (std::function<void()> save, std::function<void()> keptEditing = {});
    /** Offers to set a themes file that cannot be read aside and start a new one. */
    void offerNewThemesFile();
    /** "Delete " + a name shortened to fit a dialog's title. */
    [[nodiscard]] static juce::String dialogTitle (const juce::String& verb, const juce::String& name);
    [[nodiscard]] std::string uniqueThemeId (const juce::String& name) const;
    [[nodiscard]] juce::String displayNameFor (const std::string& id) const;

    // What the editor holds (the host's window and tests read it).
    [[nodiscard]] int getSelectionMode() const noexcept { return selectionMode; }
    [[nodiscard]] const std::string& getSelectedTokenId() const noexcept { return selectedTokenId; }
    [[nodiscard]] int getSelectedSlot() const noexcept { return selectedSlot; }
    [[nodiscard]] int getSelectedVariant() const noexcept { return selectedVariant; }
    [[nodiscard]] const std::string& getSavedThemeId() const noexcept { return savedThemeId; }
    [[nodiscard]] bool isDirty() const noexcept { return dirty; }
    [[nodiscard]] bool isPreviewActive() const noexcept { return previewActive; }
    [[nodiscard]] size_t getUndoDepth() const noexcept { return undoStack.size(); }
    [[nodiscard]] size_t getRedoDepth() const noexcept { return redoStack.size(); }
    [[nodiscard]] juce::String getStatusText() const { return statusLine.getText(); }
    [[nodiscard]] const UserThemeStore& getStore() const noexcept { return store; }

    /** "Dark", "Base" or "Light"; any value other than 0 and 2 is base. */
    [[nodiscard]] static juce::String variantTitle (int variant);
    /** Upper-cases the first character after each single space. */
    [[nodiscard]] static juce::String titleCase (const juce::String& text);
    /** White with light grey 6-pixel squares, for colours that are not opaque. */
    static void fillCheckerboard (juce::Graphics& g, juce::Rectangle<int> area);

    class GroupItem;
    class TokenItem;
    class SlotItem;
    class ColourSwatch;
    class PaletteSwatchGrid;
    class VariantRow;
    class ContrastList;
    class StudioLook;

    /** The child components, for the host's keyboard handling and for tests. */
    struct Controls
    {
        SelectBox& themeChooser;
        RuledButton &newButton, &saveButton, &deleteButton, &restoreButton, &undoButton, &redoButton, &exportButton;
        juce::Label& heading;
        juce::TextEditor& searchBox;
        juce::TreeView& tree;
        juce::Label &title, &subtitle, &state;
        ColourSwatch& swatch;
        PaletteSwatchGrid& paletteGrid;
        VariantRow& variantRow;
        juce::ColourSelector& colourPicker;
        RingKnob& opacityKnob;
        ContrastList& contrast;
        RuledButton &detailSave, &revertButton, &resetButton;
        juce::Label& statusLine;
    };
    [[nodiscard]] Controls controls();

    [[nodiscard]] juce::Rectangle<int> getTreePanel() const noexcept { return treePanel; }
    [[nodiscard]] juce::Rectangle<int> getDetailPanel() const noexcept { return detailPanel; }
    [[nodiscard]] bool isWideLayout() const noexcept { return wide; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void rebuildTree();
    void selectCurrentTreeItem();
    void populateThemeChooser();
    void updateStatus();
    void updateHeading();
    void updateUndoRedo();
    void updateDetail();
    void updateDeleteButton();
    void applyStudioColours();
    void applyLookColours();
    void layoutDetail (juce::Rectangle<int> area);
    void setStatus (const juce::String& message);
    void beginPreview();
    void finishPreviewEdit();
    void acceptPreview (const juce::String& status);
    void refreshContents();
    void showFileReport();
    void updateContrast();
    void resetEditedAssignment();
    void refreshAfterStackChange();
    void repaintTree();

    /** Shows the dialog; the handler gets the result and the name field's
        text, and is skipped when the editor is gone by then. */
    void showDialog (const ThemeStudioDialog& dialog, std::function<void (int, const juce::String&)> handler);

    std::unique_ptr<StudioLook> look; // first member: outlives every child that uses it
    std::unique_ptr<ThemeStudioDialogs> dialogs;
    UserThemeStore store;

    int selectionMode = 0; // 0 nothing, 1 a design token, 2 a palette slot
    std::string selectedTokenId;
    int selectedSlot = -1;
    int selectedVariant = 1;
    std::string savedThemeId;
    bool dirty = false;
    bool previewActive = false;
    TokenTheme baseline;
    TokenAssignment editedAssignment {};
    juce::Colour editedColour { juce::Colours::transparentBlack };
    std::vector<TokenTheme> undoStack, redoStack;
    juce::String statusMessage;
    bool treeRebuilding = false;
    bool offeredNewFile = false; // the offer for a damaged themes file comes up once by itself
    std::vector<TokenItem*> tokenItems; // owned by the tree's root
    std::vector<SlotItem*> slotItems;
    std::unique_ptr<GroupItem> rootItem;

    SelectBox themeChooser;
    RuledButton newButton { "New" }, saveButton { "Save" }, deleteButton { "Delete" }, restoreButton { "Restore" };
    RuledButton undoButton { "Undo" }, redoButton { "Redo" }, exportButton { "Export" };
    juce::Label heading, title, subtitle, state, statusLine;
    juce::TextEditor searchBox;
    juce::TreeView tree;
    std::unique_ptr<ColourSwatch> swatch;
    std::unique_ptr<PaletteSwatchGrid> paletteGrid;
    std::unique_ptr<VariantRow> variantRow;
    std::unique_ptr<ContrastList> contrast;
    juce::ColourSelector colourPicker;
    RingKnob opacityKnob { "Opacity" };
    RuledButton detailSave { "Save" }, revertButton { "Revert" }, resetButton { "Reset" };

    juce::Rectangle<int> treePanel, detailPanel;
    int separatorY = 0;
    bool wide = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZemThemeStudio)
};

} // namespace zem::ui
