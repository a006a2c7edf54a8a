#pragma once

#include "theme/Legibility.h"
#include "theme/Palette.h"
#include "theme/studio/ZemThemeStudio.h"

#include <functional>
#include <string>
#include <vector>

/** The theme editor's tree rows, detail-panel widgets and look-and-feel.
    Rows and widgets keep no theme state beyond the copy the editor hands
    them; rows read their colours from the ThemeManager while painting. */
namespace zem::ui
{

/** A heading row (or the hidden root); cannot be selected, a click opens or closes it. */
class ZemThemeStudio::GroupItem : public juce::TreeViewItem
{
public:
    explicit GroupItem (juce::String groupName) : name (std::move (groupName)) {}

    bool mightContainSubItems() override { return true; }
    bool canBeSelected() const override { return false; }
    int getItemHeight() const override { return 30; }
    juce::String getUniqueName() const override { return "group:" + name; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override { setOpen (! isOpen()); }

    const juce::String name;
};

/** One design token with its current colour and an override mark. */
class ZemThemeStudio::TokenItem : public juce::TreeViewItem
{
public:
    TokenItem (ZemThemeStudio& owner, int index, std::string id, juce::String shownLabel)
        : editor (&owner), tokenIndex (index), tokenId (std::move (id)), label (std::move (shownLabel))
    {
    }

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 26; }
    juce::String getUniqueName() const override { return "token:" + juce::String (tokenId); }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemSelectionChanged (bool isNowSelected) override;

    ZemThemeStudio* const editor;
    const int tokenIndex;
    const std::string tokenId;
    const juce::String label;
};

/** One palette slot with its three shades. */
class ZemThemeStudio::SlotItem : public juce::TreeViewItem
{
public:
    SlotItem (ZemThemeStudio& owner, int slotIndex) : editor (&owner), slot (slotIndex) {}

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 26; }
    juce::String getUniqueName() const override { return "palette:" + juce::String (slot); }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemSelectionChanged (bool isNowSelected) override;

    ZemThemeStudio* const editor;
    const int slot;
};

/** One colour over a checkerboard; a fully transparent colour paints nothing. */
class ZemThemeStudio::ColourSwatch : public juce::Component
{
public:
    void setColour (juce::Colour newColour);
    [[nodiscard]] juce::Colour getColour() const noexcept { return colour; }
    void paint (juce::Graphics&) override;

private:
    juce::Colour colour { juce::Colours::transparentBlack };
};

/** The sixteen slots in three shades, scrolled vertically; a click picks (slot, variant). */
class ZemThemeStudio::PaletteSwatchGrid : public juce::Component
{
public:
    class Grid : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        std::function<void (int slot, int variant)> onPick;

        void setPalette (const Palette& newPalette);
        void setMarked (int slot, int variant);
        void setMarking (bool shouldMark);
        void setHighlight (juce::Colour colour);

        [[nodiscard]] int labelWidth() const noexcept;
        [[nodiscard]] int cellWidth() const noexcept;
        [[nodiscard]] juce::Rectangle<int> cellBounds (int slot, int variant) const noexcept;
        [[nodiscard]] int getMarkedSlot() const noexcept { return markedSlot; }
        [[nodiscard]] int getMarkedVariant() const noexcept { return markedVariant; }
        [[nodiscard]] bool isMarking() const noexcept { return marking; }
        [[nodiscard]] juce::Colour getHighlight() const noexcept { return highlight; }
        [[nodiscard]] const Palette& getPalette() const noexcept { return palette; }

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        Palette palette {};
        int markedSlot = -1, markedVariant = 1;
        bool marking = false;
        juce::Colour highlight { juce::Colours::transparentBlack };
    };

    std::function<void (int slot, int variant)> onPick;

    PaletteSwatchGrid();
    void setPalette (const Palette& newPalette) { grid.setPalette (newPalette); }
    void setMarked (int slot, int variant) { grid.setMarked (slot, variant); }
    void setMarking (bool shouldMark) { grid.setMarking (shouldMark); }
    void setHighlight (juce::Colour colour) { grid.setHighlight (colour); }
    [[nodiscard]] Grid& getGrid() noexcept { return grid; }
    [[nodiscard]] juce::Viewport& getViewport() noexcept { return viewport; }
    void resized() override;

private:
    juce::Viewport viewport;
    Grid grid;
};

/** The dark, base and light shades of one slot side by side; a click picks a shade. */
class ZemThemeStudio::VariantRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    std::function<void (int variant)> onPick;

    void setSlot (const PaletteSlot& newSlot, int selected);
    [[nodiscard]] int getSelectedVariant() const noexcept { return selectedVariant; }
    [[nodiscard]] const PaletteSlot& getSlot() const noexcept { return slot; }
    /** The variant a click at x picks. */
    [[nodiscard]] int variantAt (int x) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    PaletteSlot slot;
    int selectedVariant = 1;
};

/** The text pairs the selection takes part in, one row each: a sample of the
    text on its fill, the pair's name, its contrast ratio and, below 4.5:1, a
    warning. Shows nothing without rows. */
class ZemThemeStudio::ContrastList : public juce::Component
{
public:
    static constexpr int rowHeight = 20;

    void setRows (const juce::String& newHeading, std::vector<TextPairContrast> newRows);
    [[nodiscard]] const juce::String& getHeading() const noexcept { return heading; }
    [[nodiscard]] const std::vector<TextPairContrast>& getRows() const noexcept { return rows; }
    /** A heading line and one line per row; 0 without rows. */
    [[nodiscard]] int wantedHeight() const noexcept;
    /** The rows shown with a warning. */
    [[nodiscard]] int warningCount() const noexcept;

    void paint (juce::Graphics&) override;

private:
    juce::String heading;
    std::vector<TextPairContrast> rows;
};

/** Text for the editor's own labels and rows: the preferred colour where it
    reaches 4.5:1 on the fill under it, else a legible one. */
[[nodiscard]] juce::Colour studioTextOn (juce::Colour fill, juce::Colour preferred);

/** Draws the editor's dialogs, search box, tree and scroll bars in the active legacy colours. */
class ZemThemeStudio::StudioLook : public juce::LookAndFeel_V4
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    bool areScrollbarButtonsVisible() override { return false; }
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView (juce::TreeView&) override { return false; }
    int getTreeViewIndentSize (juce::TreeView&) override { return 16; }
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
};

} // namespace zem::ui
