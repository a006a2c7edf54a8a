// JUCE's file chooser in the theme: every text of it reaches its contrast in
// every built-in theme and in themes the user derives in the theme editor,
// readable ones and unreadable ones alike; and the browser, painted, shows
// its proposed file name and its list as the colours promise.
#include "FileDialogTestSupport.h"
#include "ThemeStudioTestSupport.h"

#include "tests/support/Pictures.h"
#include "ui/DefaultLookAndFeel.h"

using namespace zem::ui;

namespace
{

class FileDialogLegibilityTest : public zem::ui::test::StudioTest
{
protected:
    void expectLegible (const juce::String& theme)
    {
        for (const auto& pair : zem::ui::test::fileDialogPairs (lnf))
            EXPECT_GE (contrastRatio (pair.text, pair.fill), pair.minimumRatio)
                << theme << ": " << pair.what << ", " << pair.text.toDisplayString (true) << " on "
                << pair.fill.toDisplayString (true);
    }

    struct PaintedBrowser
    {
        juce::Image image;
        juce::String proposedName;
        juce::Rectangle<int> nameText, firstRow;
        int rows = 0;
    };

    /** A save-mode browser on a folder of two files, proposing zem-theme.json,
        on the chooser box's own fill, painted once its list is loaded. */
    PaintedBrowser paintBrowser()
    {
        const auto folder = home.getChildFile ("Documents");
        folder.createDirectory();
        folder.getChildFile ("groove.wav").replaceWithText (juce::String::repeatedString ("x", 3000));
        folder.getChildFile ("loop.mid").replaceWithText ("MThd");
        const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;
        juce::WildcardFileFilter filter ("*", "*", {});
        // Built, as the program builds every chooser, with the view's look as JUCE's default.
        const DefaultLookAndFeel asDefault (lnf);
        struct Box : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::AlertWindow::backgroundColourId)); }
        } box;
        box.setLookAndFeel (&lnf);
        juce::FileBrowserComponent browser (flags, folder.getChildFile ("zem-theme.json"), &filter, nullptr);
        box.addAndMakeVisible (browser);
        box.setSize (600, 400);
        browser.setBounds (box.getLocalBounds());

        PaintedBrowser painted;
        auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
        juce::TextEditor* field = nullptr;
        for (auto* child : browser.getChildren())
            if (auto* text = dynamic_cast<juce::TextEditor*> (child))
                field = text;
        if (list != nullptr && field != nullptr)
        {
            for (int i = 0; i < 300 && list->getModel()->getNumRows() < 2; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            list->updateContent();
            painted.image = box.createComponentSnapshot (box.getLocalBounds());
            painted.proposedName = field->getText();
            painted.nameText = field->getBounds().reduced (4);
            painted.rows = list->getModel()->getNumRows();
            painted.firstRow = list->getRowPosition (0, true).translated (list->getX(), list->getY()).withTrimmedLeft (32);
        }
        box.setLookAndFeel (nullptr);
        return painted;
    }

    /** The field's text and the first list row, painted, reach the contrast of text. */
    void expectPaintedTextReads (const juce::String& theme, const juce::String& picture)
    {
        using zem::ui::test::commonestColour, zem::ui::test::strongestContrast;
        const auto painted = paintBrowser();
        ASSERT_TRUE (painted.image.isValid());
        zem::test::savePicture (painted.image, picture);
        EXPECT_EQ (painted.proposedName, "zem-theme.json") << theme;
        const auto& image = painted.image;
        EXPECT_GE (strongestContrast (image, painted.nameText, commonestColour (image, painted.nameText)), textContrast)
            << theme << ": the proposed file name";
        ASSERT_GE (painted.rows, 2) << theme;
        EXPECT_GE (strongestContrast (image, painted.firstRow, commonestColour (image, painted.firstRow)), textContrast)
            << theme << ": the first file of the list";
    }

    ZemLookAndFeel lnf;
};

} // namespace

TEST_F (FileDialogLegibilityTest, EveryTextOfTheChooserReadsInEveryBuiltInTheme)
{
    ASSERT_EQ (themeCatalog().size(), 8u);
    for (const auto& theme : themeCatalog())
    {
        selectTheme (theme.id.toStdString(), &lnf);
        ASSERT_EQ (ThemeManager::instance().theme().id, theme.id);
        expectLegible (theme.id);
    }
    selectTheme ("natural", &lnf);
    expectPaintedTextReads ("natural", "file_browser_natural");
}

TEST_F (FileDialogLegibilityTest, EveryTextOfTheChooserReadsInThemesDerivedInTheEditor)
{
    auto& studio = open();
    studio.onThemeChanged = [this] { applyCurrentTheme (&lnf); };
    studio.newTheme();
    script->answer (1); // "Natural Copy"
    ASSERT_EQ (ThemeManager::instance().theme().id, "natural_copy");

    // A readable edit (a warmer accent), then the unreadable one: ink as pale
    // as the cream window and card (Natural's card is E5E3DA already).
    const struct
    {
        int slot;
        juce::Colour colour;
        const char* what;
    } edits[] = {
        { 6, juce::Colour (0xffc05010), "warm accent" },
        { 4, juce::Colour (0xffe8e8e8), "pale ink" },
        { 0, juce::Colour (0xfff4f0e0), "cream window" },
    };
    for (const auto& edit : edits)
    {
        studio.selectSlot (edit.slot);
        studio.variantPicked (1);
        pickColour (studio, edit.colour);
        ASSERT_TRUE (studio.commitPreview()) << edit.what << ": " << studio.getStatusText();
        expectLegible (edit.what);
    }
    EXPECT_FALSE (illegibleTextPairs (ThemeManager::instance().theme()).empty()) << "the theme itself cannot be read";
    expectPaintedTextReads ("pale ink", "file_browser_unreadable_theme");
}
