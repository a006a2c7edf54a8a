// What the editor shows: the top bar, the tree panel and the detail panel
// (side by side from 700 pixels, stacked below), the detail panel's content
// for each selection, the colours handed to the children and the panels'
// own painting. All layout is integer arithmetic on the local bounds.
#include "theme/studio/ZemThemeStudio.h"

#include "theme/DesignTokens.h"
#include "theme/Legibility.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "theme/studio/ZemThemeStudioParts.h"
#include "ui/Profiling.h"

namespace zem::ui
{

namespace
{
constexpr int wideFromWidth = 700;
constexpr int panelInset = 14;
// With less height than this the palette grid is left out instead of being squeezed.
constexpr int minimumGridHeight = 90;

// A string_view need not end in a null character, so the length goes along with the pointer.
juce::String toJuce (std::string_view text) { return juce::String (text.data(), text.size()); }

// Variants run 0 dark, 1 base, 2 light; any other number gives a transparent colour instead of a
// wrong shade.
juce::Colour shadeOf (const PaletteSlot& slot, int variant)
{
    if (variant == 0)
        return slot.dark;
    if (variant == 1)
        return slot.base;
    if (variant == 2)
        return slot.light;
    return juce::Colours::transparentBlack;
}
} // namespace

//==============================================================================
void ZemThemeStudio::resized()
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::resized");
    // Each strip is cut from what is left of this rectangle, so the order of the cuts is the
    // layout: moving one shifts everything after it.
    auto area = getLocalBounds();
    const int w = area.getWidth(), h = area.getHeight();
    wide = w >= wideFromWidth;

    auto bar = area.removeFromTop (std::min (h, 28));
    // Cut from the right, so the list reads backwards: on screen the order is undo, redo, export.
    for (auto* b : { &exportButton, &redoButton, &undoButton })
    {
        b->setBounds (bar.removeFromRight (b->getPreferredWidth()));
        bar.removeFromRight (6);
    }
    bar.removeFromRight (12);
    const int r = bar.getWidth();
    // A third of what the right-hand buttons leave, within 120 to 240 and never more than there
    // is: 600 gives 200, 900 gives 240, and 90 gives 90.
    themeChooser.setBounds (bar.removeFromLeft (std::min (r, juce::jlimit (120, 240, r / 3))));
    bar.removeFromLeft (6);
    // These share what remains from left to right. In a narrow window the rectangle runs out and
    // the last ones get little or no width.
    for (auto* b : { &newButton, &saveButton, &deleteButton, &restoreButton })
    {
        b->setBounds (bar.removeFromLeft (b->getPreferredWidth()));
        bar.removeFromLeft (6);
    }

    area.removeFromTop (10);
    // Taken before the panels are divided, so the status line keeps its place at the bottom in
    // both arrangements.
    statusLine.setBounds (area.removeFromBottom (16));
    area.removeFromBottom (10);

    if (wide)
    {
        // 42 percent of the full width within 280 to 440: 1000 pixels give 420, while 1100 would
        // give 462 and are held at 440.
        treePanel = area.removeFromLeft (std::min (area.getWidth(), juce::jlimit (280, 440, w * 42 / 100)));
        area.removeFromLeft (12);
        detailPanel = area;
    }
    else
    {
        // Five eighths of the height within 260 to 460: 640 gives 400. With only 200 left the
        // lower limit asks for 260, so the detail panel takes all 200 and the tree gets none.
        detailPanel = area.removeFromBottom (
            std::min (area.getHeight(), juce::jlimit (260, 460, area.getHeight() * 5 / 8)));
        // The 10 pixels not taken are the gap above the detail panel; the max keeps the height
        // from going negative when nothing is left.
        treePanel = area.removeFromTop (std::max (0, area.getHeight() - 10));
    }

    auto treeContent = treePanel.reduced (panelInset);
    heading.setBounds (treeContent.removeFromTop (30));
    treeContent.removeFromTop (10);
    searchBox.setBounds (treeContent.removeFromTop (28));
    treeContent.removeFromTop (10);
    tree.setBounds (treeContent);

    layoutDetail (detailPanel.reduced (panelInset));
    repaint();
}

// Places the detail panel's children for the current selection. It reads selectionMode, the
// visibility of knob and grid and the height the contrast list wants, so those must be set first;
// updateDetail therefore calls resized last.
void ZemThemeStudio::layoutDetail (juce::Rectangle<int> area)
{
    // Kept from before the cuts, since the separator and the spacing below are worked out from the
    // whole area.
    const int y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int headerHeight = std::min (h, 48);
    auto header = area.removeFromTop (headerHeight);
    swatch->setBounds (header.removeFromRight (std::min (w, 64)));
    header.removeFromRight (12);
    const int r = header.getWidth();
    auto topLine = header.removeFromTop (std::min (headerHeight, 30));
    // The state label gets a third of the line but at most 110: 300 pixels give it 100. The title
    // has the rest.
    state.setBounds (topLine.removeFromRight (std::min (r / 3, 110)));
    title.setBounds (topLine);
    subtitle.setBounds (header);
    separatorY = y + headerHeight + 10;

    // 21 is the 10 pixels above the separator, its own pixel and 10 below it, so the body starts
    // clear of the line.
    area.removeFromTop (std::min (h - headerHeight, 21));
    auto body = area;
    auto buttons = body.removeFromBottom (std::min (body.getHeight(), 28));
    // Narrow captions still get 72 pixels, which keeps the row of buttons even.
    detailSave.setBounds (buttons.removeFromRight (std::max (detailSave.getPreferredWidth(), 72)));
    buttons.removeFromRight (6);
    revertButton.setBounds (buttons.removeFromRight (std::max (revertButton.getPreferredWidth(), 72)));
    const auto resetArea = buttons.removeFromLeft (std::max (resetButton.getPreferredWidth(), 72));
    // A palette shade has no reset, so the button gets empty bounds in that mode.
    resetButton.setBounds (selectionMode == 2 ? juce::Rectangle<int>() : resetArea);

    body.removeFromBottom (10);
    auto content = body;
    // The contrast of the pairs the selection takes part in, above the buttons.
    if (const int wanted = contrast->wantedHeight(); wanted > 0)
    {
        // The list gets the height it asks for but at most half the content: 200 wanted out of 300
        // gives 150, leaving the rest for the grid or the picker.
        contrast->setBounds (content.removeFromBottom (std::min (wanted, content.getHeight() / 2)));
        content.removeFromBottom (10);
    }
    else
    {
        // Empty bounds take the list off the screen, and no gap is cut for it.
        contrast->setBounds ({});
    }
    // Measured after the contrast list is placed, so the sizes below share only what is left.
    const int b = content.getHeight();
    if (selectionMode == 2)
    {
        opacityKnob.setBounds ({});
        paletteGrid->setBounds ({});
        // A fifth of the height within 48 to 72, so 300 gives 60; the colour picker takes
        // everything under it.
        variantRow->setBounds (content.removeFromTop (std::min (b, juce::jlimit (48, 72, b / 5))));
        content.removeFromTop (10);
        colourPicker.setBounds (content);
        return;
    }

    variantRow->setBounds ({});
    colourPicker.setBounds ({});
    if (opacityKnob.isVisible())
    {
        // The strip is cut at full width and then narrowed, so the knob stays at the left and
        // nothing else moves into the rest of the row.
        opacityKnob.setBounds (content.removeFromBottom (std::min (b, 34)).withWidth (opacityKnob.getPreferredWidth()));
        content.removeFromBottom (10);
    }
    else
    {
        opacityKnob.setBounds ({});
    }
    // The grid's height is tested after knob and contrast list have had theirs, so either can be
    // the reason it disappears.
    paletteGrid->setBounds (paletteGrid->isVisible() && content.getHeight() >= minimumGridHeight ? content
                                                                                                 : juce::Rectangle<int>());
}

//==============================================================================
void ZemThemeStudio::updateDetail()
{
    // Fills the detail panel for one of three cases: a palette shade, a token, or the palette as a
    // whole. Each case sets visibility and enablement of every control the others use, so nothing
    // of the previous selection stays behind.
    auto& themes = ThemeManager::instance();
    const auto& c = activeLegacyColours();
    const auto& palette = themes.palette();
    // -1 stands for no token. The token case below requires a valid index, so an empty selection
    // shows the whole palette.
    const int tokenAt = selectedTokenId.empty() ? -1 : tokenIndex (selectedTokenId);

    if (selectionMode == 2 && selectedSlot >= 0 && selectedSlot < paletteSize)
    {
        const auto& slot = palette[(size_t) selectedSlot];
        // While a preview is active the edited colour is shown rather than the palette's, as it
        // has not been saved yet.
        const auto colour = previewActive ? editedColour : shadeOf (slot, selectedVariant);
        title.setText (slot.name, juce::dontSendNotification);
        // Slots count from 0 in the code and from 1 on screen, so index 0 reads "Palette Slot 1".
        subtitle.setText ("Palette Slot " + juce::String (selectedSlot + 1) + " / " + variantTitle (selectedVariant),
                          juce::dontSendNotification);
        state.setText (previewActive ? "Unsaved" : "", juce::dontSendNotification);
        state.setColour (juce::Label::textColourId, studioTextOn (c.shellCard, c.shellText));
        swatch->setColour (colour);
        variantRow->setSlot (slot, selectedVariant);
        variantRow->setVisible (true);
        // Set without a notification, or showing a shade would come back as an edit made by the
        // user.
        colourPicker.setCurrentColour (colour, juce::dontSendNotification);
        colourPicker.setVisible (true);
        paletteGrid->setVisible (false);
        opacityKnob.setVisible (false);
        // Saving and reverting apply to a pending preview only, so both buttons follow
        // previewActive.
        detailSave.setEnabled (previewActive);
        revertButton.setEnabled (previewActive);
        resetButton.setEnabled (false);
    }
    else if (selectionMode == 1 && tokenAt >= 0)
    {
        const auto& token = designTokens()[(size_t) tokenAt];
        const bool overridden = themes.isOverridden (selectedTokenId);
        // The pending assignment goes before the theme's own, and everything below, from the
        // swatch to the marked cell, follows from this one value.
        const auto assignment = previewActive ? editedAssignment : themes.assignmentFor (selectedTokenId);
        const auto colour = paletteColour (palette, assignment);
        // The slot is limited to the palette before it is used as an index, so an assignment
        // outside it shows the nearest slot's name instead of reading past the end.
        const auto& slotName = palette[(size_t) juce::jlimit (0, paletteSize - 1, (int) assignment.slot)].name;

        title.setText (titleCase (toJuce (token.label)), juce::dontSendNotification);
        subtitle.setText (toJuce (token.id) + " / " + tokenGroupName (token.group) + " / " + slotName + " "
                              + variantTitle (assignment.variant),
                          juce::dontSendNotification);
        // Only an untouched token is dimmed: a preview counts as changed even where the theme has
        // no override yet.
        const bool isDefault = ! previewActive && ! overridden;
        state.setText (previewActive ? "Unsaved" : overridden ? "Custom" : "Default", juce::dontSendNotification);
        state.setColour (juce::Label::textColourId, studioTextOn (c.shellCard, isDefault ? c.shellTextDim : c.shellText));
        swatch->setColour (colour);
        paletteGrid->setPalette (palette);
        paletteGrid->setMarked (assignment.slot, assignment.variant);
        paletteGrid->setMarking (true);
        paletteGrid->setHighlight (colour);
        paletteGrid->setVisible (true);
        variantRow->setVisible (false);
        colourPicker.setVisible (false);
        // Shown when the token is translucent by default or at present. Testing the default too
        // keeps the knob there after a token of 0.6 is turned up to 1. The limit just under 1
        // allows for float rounding.
        const bool translucent = defaultAssignmentFor (selectedTokenId).alpha < 0.999f || assignment.alpha < 0.999f;
        opacityKnob.setVisible (translucent);
        opacityKnob.setValue (assignment.alpha, false);
        detailSave.setEnabled (previewActive);
        revertButton.setEnabled (previewActive);
        // Enabled by a preview as well, so a pending change can be reset before it has become an
        // override.
        resetButton.setEnabled (overridden || previewActive);
    }
    else
    {
        title.setText ("Palette", juce::dontSendNotification);
        subtitle.setText (juce::String (paletteSize) + " Slots / Dark, Base, Light", juce::dontSendNotification);
        state.setText ({}, juce::dontSendNotification);
        swatch->setColour (juce::Colours::transparentBlack);
        paletteGrid->setPalette (palette);
        // Slot -1 marks no cell, since the grid only displays the palette here.
        paletteGrid->setMarked (-1, PaletteVariant::base);
        paletteGrid->setMarking (false);
        paletteGrid->setVisible (true);
        variantRow->setVisible (false);
        colourPicker.setVisible (false);
        opacityKnob.setVisible (false);
        detailSave.setEnabled (false);
        revertButton.setEnabled (false);
        resetButton.setEnabled (false);
    }
    // The rows must be in place before resized, because layoutDetail asks the contrast list how
    // much height it wants.
    updateContrast();
    resized();
}

void ZemThemeStudio::updateContrast()
{
    const auto& theme = ThemeManager::instance().theme();
    auto pairs = measureTextPairs (theme);
    // A token's colour comes from the theme's palette only through an
    // assignment of the theme; an unassigned token keeps the built-in default.
    auto usesSelectedShade = [&] (std::string_view token) {
        // A token missing from the assignments matches no shade, so its pairs are not listed in
        // palette mode.
        const auto found = theme.assignments.find (token);
        return found != theme.assignments.end() && found->second.slot == selectedSlot
            && (int) found->second.variant == selectedVariant;
    };
    std::vector<TextPairContrast> rows;
    juce::String listHeading ("Text contrast (4.5:1 needed)");
    for (auto& p : pairs)
    {
        // A selected token lists the pairs it is text or background of, a selected shade those
        // with either side drawn in it, legible or not. With nothing selected only the failing
        // pairs are listed.
        const bool shown = selectionMode == 1 ? (p.pair.text == selectedTokenId || p.pair.background == selectedTokenId)
                         : selectionMode == 2 ? (usesSelectedShade (p.pair.text) || usesSelectedShade (p.pair.background))
                                              : ! p.isLegible();
        if (shown)
            rows.push_back (p);
    }
    if (selectionMode != 1 && selectionMode != 2)
        listHeading = "Text of this theme that cannot be read (4.5:1 needed)";
    contrast->setRows (listHeading, std::move (rows));
}

void ZemThemeStudio::applyStudioColours()
{
    // The theme's own colours wherever its text reads on them, legible ones
    // where not: the editor stays usable while the theme is unreadable.
    const auto& c = activeLegacyColours();
    // All rows get the card colour, so the only tree row that stands out is the selected one.
    tree.setColour (juce::TreeView::backgroundColourId, c.shellCard);
    tree.setColour (juce::TreeView::oddItemsColourId, c.shellCard);
    tree.setColour (juce::TreeView::evenItemsColourId, c.shellCard);
    tree.setColour (juce::TreeView::selectedItemBackgroundColourId, c.shellControlActive);
    tree.setColour (juce::TreeView::linesColourId, juce::Colours::transparentBlack);

    const auto searchText = studioTextOn (c.shellElevated, c.shellText);
    // Half transparent, so selected text lies on a mix of highlight and field.
    const auto searchHighlight = c.shellControlActive.withAlpha (0.5f);
    searchBox.setColour (juce::TextEditor::backgroundColourId, c.shellElevated);
    searchBox.setColour (juce::TextEditor::textColourId, searchText);
    searchBox.setColour (juce::TextEditor::highlightColourId, searchHighlight);
    // The text is therefore checked against that mix, not against either colour alone.
    searchBox.setColour (juce::TextEditor::highlightedTextColourId,
                         studioTextOn (c.shellElevated.overlaidWith (searchHighlight), c.shellText));
    searchBox.setColour (juce::CaretComponent::caretColourId, searchText);
    searchBox.setTextToShowWhenEmpty ("Search", studioTextOn (c.shellElevated, c.shellTextDim));
    // Typed text keeps the colour it was typed in; a theme change recolours it.
    searchBox.applyColourToAllText (searchText);

    colourPicker.setColour (juce::ColourSelector::backgroundColourId, c.shellCard);
    colourPicker.setColour (juce::ColourSelector::labelTextColourId, studioTextOn (c.shellCard, c.shellTextDim));
    applyLookColours();

    heading.setColour (juce::Label::textColourId, studioTextOn (c.shellCard, c.shellText));
    title.setColour (juce::Label::textColourId, studioTextOn (c.shellCard, c.shellText));
    for (auto* label : { &subtitle, &state })
        label->setColour (juce::Label::textColourId, studioTextOn (c.shellCard, c.shellTextDim));
    // The status line lies outside the panels, on the window's own colour.
    statusLine.setColour (juce::Label::textColourId, studioTextOn (c.shellWindow, c.shellTextDim));
    repaint();
}

// Sets the colours on the shared look rather than on single children, so that parts made later
// find them there.
void ZemThemeStudio::applyLookColours()
{
    // The picker's sliders take these when they are given the look; the
    // dialogs' fields and the picker's value boxes read them when they are made.
    const auto& c = activeLegacyColours();
    const auto highlight = c.shellControlActive.withAlpha (0.5f);
    look->setColour (juce::Label::textColourId, studioTextOn (c.shellCard, c.shellTextDim));
    look->setColour (juce::Slider::textBoxTextColourId, studioTextOn (c.shellElevated, c.shellText));
    look->setColour (juce::Slider::textBoxBackgroundColourId, c.shellElevated);
    look->setColour (juce::Slider::textBoxOutlineColourId, c.shellBorder);
    look->setColour (juce::Slider::backgroundColourId, c.shellBorder);
    look->setColour (juce::Slider::trackColourId, c.shellControlActive);
    look->setColour (juce::Slider::thumbColourId, c.shellAccent);
    look->setColour (juce::TextEditor::textColourId, studioTextOn (c.shellElevated, c.shellText));
    look->setColour (juce::TextEditor::highlightColourId, highlight);
    // Worked out as for the search box, so selected text in a dialog's field is readable on the
    // half-transparent highlight as well.
    look->setColour (juce::TextEditor::highlightedTextColourId,
                     studioTextOn (c.shellElevated.overlaidWith (highlight), c.shellText));
}

void ZemThemeStudio::lookAndFeelChanged()
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::lookAndFeelChanged");
    // The order matters: this dims the state label, and updateDetail then sets the full text
    // colour again for "Custom" or "Unsaved".
    applyStudioColours();
    updateDetail();
    repaint();
}

void ZemThemeStudio::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ZemThemeStudio::paint");
    const auto& c = activeLegacyColours();
    for (const auto& panel : { treePanel, detailPanel })
    {
        // A small window can leave a panel without width or height, and then neither fill nor
        // border is drawn.
        if (panel.getWidth() <= 0 || panel.getHeight() <= 0)
            continue;
        g.setColour (c.shellCard);
        g.fillRect (panel);
        g.setColour (c.shellBorder);
        // The border is drawn inside the panel, 3 pixels thick, and the inset of 14 keeps the
        // children clear of it.
        g.drawRect (panel, 3);
    }
    // Set by layoutDetail; without a positive position there is no line to draw.
    if (separatorY > 0)
    {
        g.setColour (c.shellBorder.withAlpha (0.25f));
        g.fillRect (detailPanel.getX() + panelInset, separatorY,
                    std::max (0, detailPanel.getWidth() - 2 * panelInset), 1);
    }
}

} // namespace zem::ui
