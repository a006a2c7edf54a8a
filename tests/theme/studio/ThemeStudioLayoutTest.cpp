// The editor's layout, its detail panel per selection, and the palette grid,
// variant row, swatch and look it is built from.
#include "ThemeStudioTestSupport.h"
#include "ui/Profiling.h"

#include <set>
#include <string>

using namespace zem::ui;

namespace
{
using ThemeStudioLayoutTest = zem::ui::test::StudioTest;

// Paints a component and its children into an image without needing a window. The size is at least
// 1 x 1 because JUCE has no valid empty image, and the image starts cleared, so pixels nobody
// paints keep alpha 0.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// Builds a single left click, not a drag, at a position relative to the component. The position is
// not checked against its bounds, so tests can also click outside it.
juce::MouseEvent clickAt (juce::Component& c, int x, int y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at ((float) x, (float) y);
    return { source, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false };
}
} // namespace

// At 699 pixels the panels are stacked, from 700 they stand side by side. Stacked, the tree gets
// what the detail panel and a 10-pixel gap leave: 664 - 415 - 10 = 239. Side by side, the tree
// takes 42 % of the width, 294 of 700, and the detail panel starts after a 12-pixel gap at 306.
TEST_F (ThemeStudioLayoutTest, PanelsStandSideBySideFrom700Pixels)
{
    auto& studio = open (699, 728);
    EXPECT_FALSE (studio.isWideLayout());
    // 728 - 28 bar - 10 - 16 status - 10 = 664 of panel area; 5/8 of it is 415.
    EXPECT_EQ (studio.getDetailPanel(), juce::Rectangle<int> (0, 38, 699, 664).removeFromBottom (415));
    EXPECT_EQ (studio.getTreePanel(), juce::Rectangle<int> (0, 38, 699, 239));

    studio.setSize (700, 728);
    EXPECT_TRUE (studio.isWideLayout());
    EXPECT_EQ (studio.getTreePanel(), juce::Rectangle<int> (0, 38, 294, 664));
    EXPECT_EQ (studio.getDetailPanel(), juce::Rectangle<int> (306, 38, 394, 664));

    studio.setSize (1008, 728); // the host's first window, 16-pixel margins
    // 42 % of 1008 is 423.36, cut to 423.
    EXPECT_EQ (studio.getTreePanel().getWidth(), 423);

    // 5/8 of 236 would be just 147, so the split does not apply at this height.
    studio.setSize (699, 300); // 236 of area: the detail panel takes it all
    EXPECT_EQ (studio.getDetailPanel().getHeight(), 236);
    EXPECT_EQ (studio.getTreePanel().getHeight(), 0);
}

TEST_F (ThemeStudioLayoutTest, TopBarKeepsExportAtTheRightAndTheChooserAtTheLeft)
{
    auto& studio = open();
    auto c = studio.controls();
    EXPECT_EQ (c.exportButton.getRight(), 1008);
    // The right-hand buttons are placed from the edge inwards, 6 pixels apart.
    EXPECT_EQ (c.redoButton.getRight(), c.exportButton.getX() - 6);
    EXPECT_EQ (c.undoButton.getRight(), c.redoButton.getX() - 6);
    // Width left for the left-hand group: up to the gap before Undo, less another 12 pixels. The
    // chooser takes a third of it, held between 120 and 240.
    const int r = c.undoButton.getX() - 6 - 12;
    EXPECT_EQ (c.themeChooser.getBounds(), juce::Rectangle<int> (0, 0, juce::jlimit (120, 240, r / 3), 28));
    EXPECT_EQ (c.newButton.getX(), c.themeChooser.getRight() + 6);
    EXPECT_EQ (c.newButton.getWidth(), c.newButton.getPreferredWidth());
    EXPECT_EQ (c.statusLine.getBounds(), juce::Rectangle<int> (0, 712, 1008, 16));
}

TEST_F (ThemeStudioLayoutTest, WithoutSelectionThePanelShowsThePaletteAndAClickSelectsASlot)
{
    auto& studio = open();
    // The struct refers to the live controls, so values read through it later reflect the calls
    // made in between.
    auto c = studio.controls();
    EXPECT_EQ (c.title.getText(), "Palette");
    EXPECT_EQ (c.subtitle.getText(), "16 Slots / Dark, Base, Light");
    EXPECT_TRUE (c.state.getText().isEmpty());
    EXPECT_TRUE (c.paletteGrid.isVisible());
    EXPECT_FALSE (c.paletteGrid.getGrid().isMarking());
    EXPECT_FALSE (c.colourPicker.isVisible());
    EXPECT_FALSE (c.detailSave.isEnabled());
    EXPECT_FALSE (c.resetButton.isEnabled());
    EXPECT_TRUE (c.swatch.getColour().isTransparent());

    // Slots count from 0 here and from 1 in the texts, so slot 7 reads "Palette Slot 8". Variant 2
    // is Light.
    studio.paletteGridPicked (7, 2);
    EXPECT_EQ (studio.getSelectionMode(), 2);
    EXPECT_EQ (studio.getSelectedSlot(), 7);
    EXPECT_EQ (studio.getSelectedVariant(), 2);
    // Selecting a slot changes no colour, so no preview starts.
    EXPECT_FALSE (studio.isPreviewActive());
    EXPECT_EQ (c.subtitle.getText(), "Palette Slot 8 / Light");
    EXPECT_EQ (c.swatch.getColour(), themes().palette()[7].light);
    EXPECT_TRUE (c.tree.getRootItem()->getSubItem (0)->getSubItem (7)->isSelected());
    // Slot editing: a variant row over the colour picker, no grid, no knob, no Reset.
    EXPECT_TRUE (c.variantRow.isVisible() && c.colourPicker.isVisible());
    EXPECT_FALSE (c.paletteGrid.isVisible() || c.opacityKnob.isVisible());
    EXPECT_TRUE (c.resetButton.getBounds().isEmpty());
    EXPECT_EQ (c.colourPicker.getY(), c.variantRow.getBottom() + 10);
    // The variant row takes a fifth of the content, held between 48 and 72. The content height is
    // put together again from the row, the 10-pixel gap and the picker: 300 pixels would give a
    // row of 60, and 400 would stop at 72.
    EXPECT_EQ (c.variantRow.getHeight(), juce::jlimit (48, 72, (c.variantRow.getHeight() + 10 + c.colourPicker.getHeight()) / 5));
}

TEST_F (ThemeStudioLayoutTest, TokenDetailShowsItsAssignmentAndTheKnobOnlyWhenTranslucent)
{
    auto& studio = open();
    auto c = studio.controls();
    studio.selectToken (tokenIndex ("accent.major"));
    // The expected slot and variant are read from the theme, so the test does not depend on which
    // colour the theme assigns to this token.
    const auto a = themes().assignmentFor ("accent.major");
    EXPECT_EQ (c.title.getText(), "Accent");
    EXPECT_EQ (c.subtitle.getText(), "accent.major / Accent / " + themes().palette()[(size_t) a.slot].name + " "
                                         + ZemThemeStudio::variantTitle (a.variant));
    EXPECT_EQ (c.state.getText(), "Default");
    EXPECT_EQ (c.state.findColour (juce::Label::textColourId), activeLegacyColours().shellTextDim);
    EXPECT_FALSE (c.opacityKnob.isVisible());
    // A hidden knob also gives up its space, leaving it to the rest of the panel.
    EXPECT_TRUE (c.opacityKnob.getBounds().isEmpty());
    EXPECT_EQ (c.paletteGrid.getGrid().getMarkedSlot(), a.slot);
    EXPECT_TRUE (c.paletteGrid.getGrid().isMarking());
    EXPECT_EQ (c.paletteGrid.getGrid().getHighlight(), themes().colour ("accent.major"));
    EXPECT_FALSE (c.resetButton.isEnabled());

    studio.selectToken (tokenIndex ("accent.majorSubtle"));
    EXPECT_TRUE (c.opacityKnob.isVisible());
    EXPECT_NEAR (c.opacityKnob.getValue(), 0.22, 1e-6);
    EXPECT_EQ (c.opacityKnob.getValueText(), "22%");
    // The panel is stacked upwards from the buttons: Reset, 10 pixels, knob, 10 pixels, grid.
    EXPECT_EQ (c.opacityKnob.getBottom(), c.resetButton.getY() - 10);
    EXPECT_EQ (c.paletteGrid.getBottom(), c.opacityKnob.getY() - 10);

    // The second argument asks for the change callback, without which the editor would not hear of
    // the new value.
    c.opacityKnob.setValue (0.5, true); // the knob previews
    EXPECT_TRUE (studio.isPreviewActive());
    EXPECT_EQ (c.state.getText(), "Unsaved");
    EXPECT_TRUE (c.detailSave.isEnabled() && c.revertButton.isEnabled() && c.resetButton.isEnabled());
    EXPECT_FLOAT_EQ (themes().assignmentFor ("accent.majorSubtle").alpha, 0.5f);
    EXPECT_EQ (studio.getStatusText(), "Preview opacity: accent.majorSubtle");

    // Committing ends the preview, and since 0.5 differs from the default 0.22 the state becomes
    // "Custom".
    studio.commitPreview();
    EXPECT_EQ (c.state.getText(), "Custom");
    c.resetButton.triggerClick();
    // The click is posted, so the loop has to run briefly before its effect can be seen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (studio.getStatusText(), "Preview reset: accent.majorSubtle");
    EXPECT_EQ (themes().assignmentFor ("accent.majorSubtle"), defaultAssignmentFor ("accent.majorSubtle"));
}

// The grid needs at least 90 pixels of content. Everything around it takes 64 + 28 + 69 + 38 =
// 199, so a height of 289 leaves exactly 90 and 288 leaves 89, where the grid gets empty bounds.
TEST_F (ThemeStudioLayoutTest, AShortEditorDropsThePaletteGrid)
{
    auto& studio = open (900, 330);
    auto c = studio.controls();
    // 330 - 64 = 266 of area, 238 inside; header 48 + 21, buttons 28 + 10: 131 of content.
    EXPECT_EQ (c.paletteGrid.getHeight(), 131);
    studio.setSize (900, 288); // 89 of content
    EXPECT_TRUE (c.paletteGrid.getBounds().isEmpty());
    studio.setSize (900, 289);
    EXPECT_EQ (c.paletteGrid.getHeight(), 90);
}

TEST_F (ThemeStudioLayoutTest, PaletteGridCellsAndClicks)
{
    ZemThemeStudio::PaletteSwatchGrid::Grid grid;
    grid.setSize (300, 448);
    EXPECT_EQ (grid.labelWidth(), 100);
    EXPECT_EQ (grid.cellWidth(), 59);
    // 448 pixels over 16 slots give rows of 28, with the cell inset by 4 above and below: 2 * 28 +
    // 4 = 60, height 20. Columns repeat every 59 + 8 = 67 pixels after the label, so column 1
    // starts at 100 + 67 = 167.
    EXPECT_EQ (grid.cellBounds (2, 1), juce::Rectangle<int> (167, 60, 59, 20));

    std::vector<std::pair<int, int>> picks;
    grid.onPick = [&picks] (int slot, int variant) { picks.emplace_back (slot, variant); };
    // A gap belongs to the cell on its left: x = 166 is 66 past the label and still column 0, 167
    // is column 1. Rows outside the grid are clamped, so y = 900 picks slot 15 and y = -5 picks
    // slot 0.
    const std::pair<juce::Point<int>, std::pair<int, int>> cases[] = {
        { { 100, 10 }, { 0, 0 } }, { { 166, 40 }, { 1, 0 } }, { { 167, 40 }, { 1, 1 } },
        { { 299, 447 }, { 15, 2 } }, { { 120, 900 }, { 15, 0 } }, { { 120, -5 }, { 0, 0 } },
    };
    for (const auto& [at, expected] : cases)
    {
        picks.clear();
        grid.mouseDown (clickAt (grid, at.x, at.y));
        ASSERT_EQ (picks.size(), 1u) << at.toString();
        EXPECT_EQ (picks[0], expected) << at.toString();
    }
    picks.clear();
    // One pixel left of the first column lies on the label, which picks nothing.
    grid.mouseDown (clickAt (grid, 99, 10));
    EXPECT_TRUE (picks.empty());

    grid.setSize (1000, 448); // cells stop at 96 pixels: right of the third column is no cell
    // At this width the label takes 120 pixels and the pitch is 96 + 8 = 104, so the point lies
    // just past three full columns.
    grid.mouseDown (clickAt (grid, 120 + 3 * 104 + 1, 10));
    EXPECT_TRUE (picks.empty());
}

TEST_F (ThemeStudioLayoutTest, VariantRowPicksByPitch)
{
    ZemThemeStudio::VariantRow row;
    row.setSize (320, 60); // cells of 100, pitch 110
    EXPECT_EQ (row.variantAt (-4), 0);
    // The 10 pixels after a cell count as part of it, and positions beyond either end go to the
    // nearest variant.
    EXPECT_EQ (row.variantAt (109), 0);
    EXPECT_EQ (row.variantAt (110), 1);
    EXPECT_EQ (row.variantAt (900), 2);
    // Two gaps of 10 leave 5 pixels for three cells, so each is 1 wide and the pitch is 1 + 10 =
    // 11.
    row.setSize (25, 60); // narrower than 26: pitch 11
    EXPECT_EQ (row.variantAt (10), 0);
    EXPECT_EQ (row.variantAt (11), 1);
    EXPECT_EQ (row.variantAt (22), 2);
    row.setSize (0, 0);
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (image);
    row.paint (g); // no size: paints without fault
}

TEST_F (ThemeStudioLayoutTest, SwatchPaintsNothingWhenTransparentAndACheckerboardUnderTranslucentColours)
{
    ZemThemeStudio::ColourSwatch swatch;
    swatch.setSize (40, 40);
    // No colour has been set yet; the default is transparent, which suppresses even the outline.
    const auto empty = paintOf (swatch);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (empty.getPixelAt (x, y).getAlpha(), 0);

    swatch.setColour (juce::Colour (0x80000000));
    const auto half = paintOf (swatch);
    // Inside the 2-pixel outline: a white square (6..11) and a grey square (12..17) under 50 % black.
    EXPECT_NE (half.getPixelAt (8, 14), half.getPixelAt (14, 14));
    EXPECT_TRUE (half.getPixelAt (8, 14).isOpaque());
    EXPECT_EQ (half.getPixelAt (0, 20), activeLegacyColours().shellBorder);
}

TEST_F (ThemeStudioLayoutTest, CheckerboardSquaresAreCutAtTheEdges)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // The area covers pixels 2 to 10. Squares are 6 wide and start at its corner, so the first
    // spans 2 to 7 and the second is cut to 8 to 10; pixel 11 stays unpainted.
    ZemThemeStudio::fillCheckerboard (g, { 2, 2, 9, 9 });
    const juce::Colour grey (0xffc8c8c8), white (0xffffffff);
    EXPECT_EQ (image.getPixelAt (2, 2), grey);  // square (0, 0)
    EXPECT_EQ (image.getPixelAt (8, 2), white); // square (0, 1)
    EXPECT_EQ (image.getPixelAt (8, 8), grey);  // square (1, 1), cut to 3 x 3
    EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 0);
}

TEST_F (ThemeStudioLayoutTest, OnlyPrimaryButtonsGetTheActiveFill)
{
    // Declared before the buttons so that it outlives them: setLookAndFeel() does not take
    // ownership.
    ZemThemeStudio::StudioLook look;
    juce::TextButton plain ("Cancel"), primary ("Create");
    primary.getProperties().set ("zemPrimary", true);
    for (auto* b : { &plain, &primary })
    {
        b->setLookAndFeel (&look);
        b->setSize (80, 28);
    }
    // (6, 6) lies inside the border and away from the centred caption, so it shows the plain fill.
    EXPECT_EQ (paintOf (primary).getPixelAt (6, 6), activeLegacyColours().shellControlActive);
    EXPECT_EQ (paintOf (plain).getPixelAt (6, 6), activeLegacyColours().shellControlInactive);
    EXPECT_EQ (paintOf (plain).getPixelAt (0, 0), activeLegacyColours().shellControlBorder);
    for (auto* b : { &plain, &primary })
        b->setLookAndFeel (nullptr);
}

TEST_F (ThemeStudioLayoutTest, PaintsPanelsAndIsFreeOfFaultsAtTinySizes)
{
    auto& studio = open();
    const auto image = paintOf (studio);
    const auto panel = studio.getTreePanel();
    // One pixel in from the corner is still border; five pixels in is the card's fill.
    EXPECT_EQ (image.getPixelAt (panel.getX() + 1, panel.getY() + 1), activeLegacyColours().shellBorder);
    EXPECT_EQ (image.getPixelAt (panel.getX() + 5, panel.getBottom() - 5), activeLegacyColours().shellCard);
    // Slot and token selections lay out different controls, so both are painted at every size. The
    // images are dropped, since the point is that layout and painting get through areas shrunk to
    // nothing.
    for (const auto size : { juce::Point<int> (0, 0), { 1, 1 }, { 30, 500 }, { 700, 20 } })
    {
        studio.setSize (size.x, size.y);
        studio.selectSlot (1);
        paintOf (studio);
        studio.selectToken (tokenIndex ("shadow"));
        paintOf (studio);
    }
}

TEST_F (ThemeStudioLayoutTest, PaintLayoutAndLookChangesOpenTheirZones)
{
    auto& studio = open();
    // The two selections between them bring up the variant row, the swatch and the palette grid,
    // which have to be painted before their zones are looked up.
    studio.selectSlot (3); // variant row and swatch showing
    paintOf (studio);
    studio.selectToken (tokenIndex ("accent.major"));
    paintOf (studio);
    studio.sendLookAndFeelChange();

    std::set<std::string> names;
    // Collects the zone names recorded so far, passing over entries whose name is still null.
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    for (const char* zone : { "ZemThemeStudio::paint", "ZemThemeStudio::resized", "ZemThemeStudio::lookAndFeelChanged",
                              "ZemThemeStudio::ColourSwatch::paint", "ZemThemeStudio::PaletteGrid::paint",
                              "ZemThemeStudio::VariantRow::paint" })
        EXPECT_TRUE (names.count (zone)) << zone;
}

TEST_F (ThemeStudioLayoutTest, ClickingAGroupRowOpensOrClosesIt)
{
    auto& studio = open();
    auto* colours = dynamic_cast<ZemThemeStudio::GroupItem*> (studio.controls().tree.getRootItem()->getSubItem (0));
    ASSERT_NE (colours, nullptr);
    EXPECT_FALSE (colours->canBeSelected());
    EXPECT_EQ (colours->getUniqueName(), "group:Theme Colors");
    EXPECT_EQ (colours->getSubItem (3)->getUniqueName(), "palette:3");
    ASSERT_TRUE (colours->isOpen());
    // The handler is called directly, so the event's position and component need not match the
    // row.
    colours->itemClicked (clickAt (studio, 0, 0));
    EXPECT_FALSE (colours->isOpen());
    colours->itemClicked (clickAt (studio, 0, 0));
    EXPECT_TRUE (colours->isOpen());
    // Mode 0 means nothing is selected: opening and closing a group leaves the selection alone.
    EXPECT_EQ (studio.getSelectionMode(), 0);
}
