// Legibility through the theme editor: the contrast of the pairs a selection
// edits, warnings below 4.5:1 and none in the built-in themes, the editor's
// own texts readable in a theme that is not, and the question before such a
// theme is saved.
#include "FileDialogTestSupport.h"
#include "ThemeStudioTestSupport.h"

using namespace zem::ui;

namespace
{
using ThemeStudioLegibilityTest = zem::ui::test::StudioTest;

juce::StringArray labelsOf (const ZemThemeStudio::ContrastList& list)
{
    juce::StringArray labels;
    for (const auto& row : list.getRows())
        labels.add (juce::String (row.pair.label.data(), row.pair.label.size()));
    return labels;
}

juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST_F (ThemeStudioLegibilityTest, BuiltInThemesShowTheirPairsWithoutAWarning)
{
    auto& studio = open();
    auto& list = studio.controls().contrast;
    EXPECT_TRUE (list.getRows().empty()) << "without a selection only what cannot be read is listed";
    EXPECT_TRUE (list.getBounds().isEmpty());
    for (const auto& entry : studio.getStore().entries())
    {
        ASSERT_TRUE (studio.openTheme (entry.id));
        for (const auto& pair : textPairs())
            for (auto token : { pair.text, pair.background })
            {
                studio.selectToken (tokenIndex (token));
                EXPECT_FALSE (list.getRows().empty()) << entry.id << " " << token;
                EXPECT_EQ (list.warningCount(), 0) << entry.id << " " << token;
            }
        for (int slot = 0; slot < paletteSize; ++slot)
            for (int variant = 0; variant < 3; ++variant)
            {
                studio.selectSlot (slot);
                studio.variantPicked (variant);
                EXPECT_EQ (list.warningCount(), 0) << entry.id << " slot " << slot + 1 << " variant " << variant;
            }
    }
    // Text of every pair is listed under its own token: text.primary draws on five fills.
    studio.selectToken (tokenIndex ("text.primary"));
    EXPECT_EQ (labelsOf (list), juce::StringArray ({ "Text on Window", "Text on Card", "Text on Elevated",
                                                     "Text on Controls", "Text in a focused field" }));
    EXPECT_EQ (list.getHeight(), list.wantedHeight());
    EXPECT_EQ (list.getBottom(), studio.controls().resetButton.getY() - 10);
}

TEST_F (ThemeStudioLegibilityTest, APairBelowTheMinimumIsShownWithItsRatioAndAWarning)
{
    auto& studio = open();
    makeUnreadableCopy (studio);
    auto& list = studio.controls().contrast;

    // The ink slot being edited: every pair drawn in ink, each below 4.5:1.
    studio.selectSlot (4);
    studio.variantPicked (1);
    EXPECT_GE (labelsOf (list).size(), 4) << labelsOf (list).joinIntoString (", ");
    EXPECT_TRUE (labelsOf (list).contains ("Text on Window"));
    EXPECT_EQ (list.warningCount(), list.getRows().size());
    for (const auto& row : list.getRows())
        EXPECT_LT (row.ratio, minimumTextContrast) << row.pair.label;

    // A live preview updates the ratios: a dark ink mends the pairs.
    pickColour (studio, juce::Colour (0xff1c1b1a));
    EXPECT_EQ (list.warningCount(), 0);
    studio.revertPreview();
    EXPECT_GT (list.warningCount(), 0);

    // Nothing selected (an editor opened on this theme): the pairs that cannot
    // be read, under their own heading.
    const auto theme = themes().theme();
    auto& fresh = open();
    EXPECT_EQ (fresh.getSelectionMode(), 0);
    EXPECT_EQ (fresh.controls().contrast.getHeading(), "Text of this theme that cannot be read (4.5:1 needed)");
    EXPECT_EQ (fresh.controls().contrast.warningCount(), (int) illegibleTextPairs (theme).size());
}

TEST_F (ThemeStudioLegibilityTest, TheEditorsOwnTextsReadInAThemeThatDoesNot)
{
    auto& studio = open();
    makeUnreadableCopy (studio);
    ASSERT_FALSE (illegibleTextPairs (themes().theme()).empty());
    studio.selectSlot (4);
    const auto& c = activeLegacyColours();
    auto parts = studio.controls();

    // The labels' colours, each on the fill it lies on.
    const std::pair<juce::Label*, juce::Colour> labels[] = {
        { &parts.heading, c.shellCard }, { &parts.title, c.shellCard }, { &parts.subtitle, c.shellCard },
        { &parts.state, c.shellCard },   { &parts.statusLine, c.shellWindow },
    };
    for (const auto& [label, fill] : labels)
        EXPECT_GE (contrastRatio (label->findColour (juce::Label::textColourId), fill), textContrast)
            << label->getText();
    EXPECT_GE (contrastRatio (parts.searchBox.findColour (juce::TextEditor::textColourId), c.shellElevated), textContrast);

    // Painted: the heading, a top-bar button, the first tree row and the contrast list.
    drain();
    const auto image = paintOf (studio);
    using zem::ui::test::commonestColour, zem::ui::test::strongestContrast;
    const juce::Rectangle<int> areas[] = {
        parts.heading.getBounds(), parts.newButton.getBounds().reduced (3), parts.contrast.getBounds(),
        parts.tree.getBounds().withHeight (56).translated (0, 28), // the first slot rows under "Theme Colors"
    };
    for (const auto& area : areas)
        EXPECT_GE (strongestContrast (image, area, commonestColour (image, area)), textContrast) << area.toString();
}

TEST_F (ThemeStudioLegibilityTest, SavingAThemeThatCannotBeReadAsksFirst)
{
    auto& studio = open();
    makeUnreadableCopy (studio);

    studio.saveClicked();
    ASSERT_NE (script->dialog(), nullptr);
    EXPECT_EQ (script->title(), "Save A Theme That Cannot Be Read?");
    EXPECT_EQ (script->buttonTexts(), juce::StringArray ("Keep Editing", "Save Anyway"));
    EXPECT_TRUE (script->dialog()->message.contains ("Text on Window 1.0:1")) << script->dialog()->message;
    script->answer (0);
    EXPECT_EQ (studio.getStatusText(), "Not saved: some text of this theme cannot be read.");
    EXPECT_FALSE (themesJson().exists());
    EXPECT_TRUE (studio.isDirty());

    studio.saveClicked();
    script->answer (1);
    EXPECT_EQ (studio.getStatusText(), "Saved theme: Natural Copy");
    EXPECT_TRUE (readThemesFile (themesJson()).themes.count ("natural_copy"));

    // A readable theme is saved without the question.
    ASSERT_TRUE (studio.openTheme ("midnight"));
    studio.newTheme();
    script->answer (1);
    studio.saveClicked();
    EXPECT_EQ (script->dialog(), nullptr);
    EXPECT_EQ (studio.getStatusText(), "Saved theme: Midnight Copy");
}
