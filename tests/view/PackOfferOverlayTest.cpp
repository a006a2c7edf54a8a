/*
 * Checks that the offer card breaks a long message so that its last line keeps company for the
 * final word and no line is wider than the text area. The test first searches for a path that
 * plain line filling breaks badly, then shows that same message and inspects the card's lines.
 */
#include "view/PackOfferOverlay.h"

#include "WindowTestSupport.h"

#include "library/StarterPack.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/LineBreaks.h"
#include "ui/TextWidth.h"

#include "tests/support/Pictures.h"

using namespace zem::tovens;

namespace
{
class PackOfferOverlayTest : public ::testing::Test
{
protected:
    // The fonts must be registered before any text is measured, since the line breaks depend on
    // their widths.
    PackOfferOverlayTest() { zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts()); }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (PackOfferOverlayTest, TheOfferBalancesItsLinesSoNoWordStandsAlone)
{
    juce::Component view;
    view.setSize (1440, 932);
    PackOfferOverlay offer;
    view.addChildComponent (offer);

    // A user's music folder long enough that line-by-line filling leaves "1?" alone.
    const auto font = zem::ui::uiFont (16.0f);
    const float width = (float) PackOfferOverlay::cardWidth - 36.0f;
    juce::String message, user = "someone";
    // Grows the user name a letter at a time, because the length that strands the last word
    // depends on the font's widths.
    for (int i = 0; i < 80; ++i, user << "e")
    {
        message = "No drum samples were found. Install ZEM Sprigpack 1 to:\n/home/" + user + "/Music/ZEM/Sprigpack 1?";
        const auto greedy = zem::ui::breakLines (message, font, width);
        if (greedy[greedy.size() - 1] == "1?")
            break;
    }
    // Stops here if the search found no such length; the checks below would then prove nothing.
    ASSERT_EQ (zem::ui::breakLines (message, font, width).strings.getLast(), juce::String ("1?"));

    offer.show ("ZEM Sprigpack 1", message, { { "Install", 1, {} }, { "Change Folder...", 2, {} }, { "Not Now", 0, {} } }, 0, {});
    const auto lines = offer.shownMessageLines();
    ASSERT_GE (lines.size(), 3);
    EXPECT_TRUE (lines[lines.size() - 1].endsWith ("Sprigpack 1?")) << lines.joinIntoString ("|");
    for (const auto& line : lines)
        EXPECT_LE (zem::ui::textWidth (font, line), width) << line;

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        view.paintEntireComponent (g, true);
    }
    zem::test::savePicture (image, "pack-offer-long-path");
}
