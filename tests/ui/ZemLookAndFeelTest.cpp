/*
 * Paints single controls through the look-and-feel into off-screen images and checks chosen
 * pixels, and compares its colour ids with the active theme. No window is opened: the draw methods
 * are called directly, with the component only supplying state such as size, enablement and toggle
 * state. The active colour set is shared by the whole process, so a test that replaces it relies
 * on the fixture to restore it. A look-and-feel that already exists takes over a new set through
 * applyThemeColours().
 */
#include "ui/ZemLookAndFeel.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

using zem::ui::activeLegacyColours;
using zem::ui::LegacyColourSet;

namespace
{
struct LookAndFeelFixture : ::testing::Test
{
    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so fonts are registered and colours reset while JUCE is running.
    juce::ScopedJuceInitialiser_GUI gui;
    LookAndFeelFixture() { zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts()); }
    // Undoes any makeActive() call, so that the next test starts from the usual colours.
    ~LookAndFeelFixture() override { zem::ui::resetActiveLegacyColours(); }

    /** Paints with `paint` into a fresh transparent image. */
    template <typename Fn>
    static juce::Image render (int w, int h, Fn&& paint)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }
};
/** Equal but for the rounding of premultiplied pixels. */
bool nearly (juce::Colour a, juce::Colour b)
{
    // The channels are promoted to int before the subtraction, so a negative difference doesn't
    // wrap and std::abs works as expected.
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2;
}
} // namespace

TEST_F (LookAndFeelFixture, ColourIdsFollowTheActiveTheme)
{
    ZemLookAndFeel lnf;
    EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOnId),
               zem::ui::ThemeManager::instance().colour ("text.onActive"));
    EXPECT_EQ (lnf.findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0);
    EXPECT_EQ (lnf.findColour (juce::Label::textColourId), activeLegacyColours().shellText);
    // White on the default amber accent reads at 2.1:1 only: the on-accent text takes over.
    const auto onAccent = zem::ui::legibleTextOn (activeLegacyColours().shellAccent, juce::Colours::white, 4.5f);
    // Guards the two checks below: if white were legible here, they would pass without the
    // replacement colour ever being used.
    EXPECT_NE (onAccent, juce::Colours::white);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), onAccent);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::highlightedTextColourId), onAccent);
    EXPECT_EQ (lnf.findColour (juce::ScrollBar::trackColourId), activeLegacyColours().shellScrollbarBg);
}

TEST_F (LookAndFeelFixture, WindowTitleKeepsTheAccentOnlyWithEnoughContrast)
{
    auto set = LegacyColourSet::defaults();
    set.shellWindow = juce::Colour (0xff000000);
    // By the WCAG formula the ratio is about 9.8.
    set.shellAccent = juce::Colour (0xffe0a830); // ratio well above 3 on black
    LegacyColourSet::makeActive (set);
    ZemLookAndFeel bright;
    EXPECT_EQ (bright.findColour (juce::DocumentWindow::textColourId), set.shellAccent);

    set.shellAccent = juce::Colour (0xff202020); // about 1.3 on black
    LegacyColourSet::makeActive (set);
    // The same object is used again, so this proves that colours are refreshed after construction
    // and not just read once.
    bright.applyThemeColours();
    EXPECT_EQ (bright.findColour (juce::DocumentWindow::textColourId), juce::Colour (0xff000000).contrasting (0.95f));
}

TEST_F (LookAndFeelFixture, DisabledButtonIgnoresItsOwnColour)
{
    ZemLookAndFeel lnf;
    juce::TextButton button ("Go");
    button.setSize (60, 24);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setEnabled (false);
    const auto image = render (60, 24, [&] (juce::Graphics& g) {
        lnf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    });
    // Red is both the button's own colour and the colour passed in, so finding the cell fill here
    // means that the disabled state overrides both. Only the background is drawn, so no text can
    // cover the pixel.
    EXPECT_EQ (image.getPixelAt (6, 12), activeLegacyColours().chordCellFill);

    button.setEnabled (true);
    const auto own = render (60, 24, [&] (juce::Graphics& g) {
        lnf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    });
    EXPECT_EQ (own.getPixelAt (6, 12), juce::Colours::red);
}

TEST_F (LookAndFeelFixture, NarrowToggleCentresItsBox)
{
    ZemLookAndFeel lnf;
    juce::ToggleButton toggle;
    // The box is as wide as the toggle is high, so centring gives (10 - 18) / 2 = -4 for its left
    // edge.
    toggle.setSize (10, 18);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = render (30, 18, [&] (juce::Graphics& g) {
        // Shifted by 10 so that the part left of the toggle's own edge lands inside the image and
        // can be examined.
        g.setOrigin (10, 0);
        lnf.drawToggleButton (g, toggle, false, false);
    });
    // The box spans x = -4 .. 14 of the toggle, i.e. 6 .. 24 of the image.
    EXPECT_EQ (image.getPixelAt (8, 2).getAlpha(), 255);
    // Image x = 4 is -6 in the toggle, two pixels outside the box, so it must stay transparent.
    EXPECT_EQ (image.getPixelAt (4, 9).getAlpha(), 0);
    EXPECT_TRUE (nearly (image.getPixelAt (22, 16), activeLegacyColours().shellControlActive));
}

TEST_F (LookAndFeelFixture, VerticalSliderFillsFromTheBottom)
{
    ZemLookAndFeel lnf;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setSize (20, 100);
    const auto image = render (20, 100, [&] (juce::Graphics& g) {
        // The position is a pixel coordinate, not a value: 50 is half of the 100 pixel height. Row
        // 25 lies above it and shows the track, row 75 lies below it and shows the fill.
        lnf.drawLinearSlider (g, 0, 0, 20, 100, 50.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
    });
    EXPECT_EQ (image.getPixelAt (10, 25), activeLegacyColours().shellSliderTrack);
    EXPECT_EQ (image.getPixelAt (10, 75), activeLegacyColours().shellSliderFill);
}

TEST_F (LookAndFeelFixture, HighlightedMenuItemFillsWithTheAccent)
{
    ZemLookAndFeel lnf;
    // A green that the item is told to use for its text; highlighting must win over it.
    const juce::Colour given (0xff00ff00);
    const auto image = render (120, 24, [&] (juce::Graphics& g) {
        // The flags mean: no separator, active, highlighted, ticked, no submenu.
        lnf.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, true, true, false, "Item", {}, nullptr, &given);
    });
    EXPECT_EQ (image.getPixelAt (2, 2), activeLegacyColours().shellAccent);
    const auto legible = zem::ui::legibleTextOn (activeLegacyColours().shellAccent, juce::Colours::white, 4.5f);
    bool hasLegible = false, hasGiven = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
        {
            // Only an exact match counts. Antialiased edges blend with the fill, so the test needs
            // just one fully covered pixel.
            hasLegible |= image.getPixelAt (x, y) == legible;
            hasGiven |= image.getPixelAt (x, y) == given;
        }
    EXPECT_TRUE (hasLegible);
    EXPECT_FALSE (hasGiven);
}

TEST_F (LookAndFeelFixture, EmptyTabIsAtLeastEightyWide)
{
    ZemLookAndFeel lnf;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton empty ({}, bar);
    juce::TabBarButton named ("A much longer tab name", bar);
    // Without text there is nothing to measure, so the lower limit alone decides the width.
    EXPECT_EQ (lnf.getTabButtonBestWidth (empty, 30), 80);
    EXPECT_GT (lnf.getTabButtonBestWidth (named, 30), 120);
}
