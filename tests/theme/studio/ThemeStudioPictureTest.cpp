// Paints the theme editor headless into build/pictures/: wide (the host's
// first window) with a translucent token selected, narrow with a palette slot
// being edited, and the "Midnight" theme with the whole palette showing.
#include "ThemeStudioTestSupport.h"

using namespace zem::ui;

namespace
{
class ThemeStudioPicture : public zem::ui::test::StudioTest
{
protected:
    void write (const juce::String& name, ZemThemeStudio& studio)
    {
        constexpr int margin = 16; // the host's window around the editor
        drain();                   // the tree lays its rows out on a message
        juce::Image image (juce::Image::ARGB, studio.getWidth() + 2 * margin, studio.getHeight() + 2 * margin, true);
        {
            juce::Graphics g (image);
            g.fillAll (activeLegacyColours().shellWindow);
            g.setOrigin (margin, margin);
            studio.paintEntireComponent (g, false);
        }
        // Something besides the window colour was drawn inside the panels.
        const auto panel = studio.getDetailPanel().translated (margin, margin);
        EXPECT_EQ (image.getPixelAt (panel.getX() + 1, panel.getY() + 1), activeLegacyColours().shellBorder);

        const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
};
} // namespace

TEST_F (ThemeStudioPicture, WideWithATranslucentToken)
{
    auto& studio = open (1008, 728);
    studio.selectToken (tokenIndex ("accent.majorSubtle"));
    studio.paletteGridPicked (7, 2);
    write ("theme_studio_wide.png", studio);
}

TEST_F (ThemeStudioPicture, NarrowEditingASlot)
{
    auto& studio = open (600, 760);
    studio.selectSlot (6);
    studio.variantPicked (2);
    search (studio, "accent");
    studio.selectSlot (6);
    write ("theme_studio_narrow.png", studio);
}

TEST_F (ThemeStudioPicture, MidnightPaletteOverview)
{
    auto& studio = open (1008, 728);
    selectTheme ("midnight", nullptr);
    studio.refreshFromTheme();
    write ("theme_studio_midnight.png", studio);
}

TEST_F (ThemeStudioPicture, UnreadableUserThemeApplied)
{
    // Ink as pale as the cream window and card, saved anyway: the editor keeps
    // its own texts readable and lists what cannot be read.
    auto& studio = open (1008, 728);
    makeUnreadableCopy (studio);
    studio.saveClicked();
    script->answer (1); // "Save Anyway"
    ASSERT_TRUE (studio.getStore().hasUserTheme ("natural_copy"));
    auto* colours = studio.controls().tree.getRootItem()->getSubItem (0);
    colours->getSubItem (4)->setSelected (true, true); // the "Ink" row, as a click selects it
    write ("theme_studio_unreadable_ink.png", studio);
    colours->setOpen (false);
    studio.selectToken (tokenIndex ("surface.window"));
    write ("theme_studio_unreadable_window.png", studio);
}
