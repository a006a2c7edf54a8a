/*
 * Checks a KitLoadCard's options, keyboard handling, layout and painting. The toggles hold the
 * choice: setOptions() writes them, getOptions() reads them, and loading by key or button hands
 * the result to onLoad. Button clicks are delivered through the message queue, so tests that use
 * triggerClick() must drain it before looking at the result, while keyPressed() acts at once.
 */
#include "cards/KitLoadCard.h"
#include "ui/Profiling.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <set>
#include <string>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
struct KitLoadCardTest : zem::ui::test::WidgetTest
{
    KitLoadCard card;
    std::vector<KitLoadCard::Options> loads;
    int cancels = 0;

    KitLoadCardTest() { card.setBounds (0, 0, 400, card.getIdealHeight()); }

    // Kept out of the constructor so that a test can first use the card with no callbacks set.
    void bind()
    {
        card.onLoad = [this] (const KitLoadCard::Options& o) { loads.push_back (o); };
        card.onCancel = [this] { ++cancels; };
    }
};
} // namespace

TEST_F (KitLoadCardTest, StartsWithTheRecordDefaultsAndRoundTrips)
{
    EXPECT_EQ (card.getIdealHeight(), 252);
    EXPECT_TRUE (card.getWantsKeyboardFocus());
    EXPECT_EQ (card.getOptions(), KitLoadCard::Options {});
    EXPECT_FALSE (card.getOptions().replaceMixer);
    EXPECT_TRUE (card.getOptions().ringAssignments);
    EXPECT_EQ (card.replaceMixer.getTooltip(), "Levels, pans, mute, solo, sends and the FX Bus");
    EXPECT_EQ (card.ringAssignments.getTooltip(), "Which pads each ring plays");

    for (const bool mixer : { false, true })
        for (const bool rings : { false, true })
        {
            // The values are in member order, replaceMixer first and then ringAssignments. The
            // loops cover all four combinations.
            const KitLoadCard::Options o { mixer, rings };
            card.setOptions (o);
            EXPECT_EQ (card.getOptions(), o);
        }
}

TEST_F (KitLoadCardTest, DrumCellsStayOn)
{
    EXPECT_TRUE (card.drumCells.getToggleState());
    EXPECT_FALSE (card.drumCells.isEnabled());
    card.drumCells.triggerClick();
    // The click is only queued until here. Without this the next check would pass before the click
    // had any chance to act.
    drainMessages();
    EXPECT_TRUE (card.drumCells.getToggleState());
    card.setOptions ({ true, false });
    // The options have no entry for the drum cells, so applying them must leave this toggle alone.
    EXPECT_TRUE (card.drumCells.getToggleState());
}

TEST_F (KitLoadCardTest, ReturnLoadsEscapeCancelsOtherKeysPass)
{
    // Unbound: both keys are still taken and nothing happens.
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::escapeKey)));
    // Returning false lets the key travel on to the parent components.
    EXPECT_FALSE (card.keyPressed (key ('a')));

    bind();
    card.replaceMixer.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::returnKey)));
    ASSERT_EQ (loads.size(), 1u);
    // The options are read from the toggles at the moment of loading, so the change made just
    // before is included.
    EXPECT_TRUE (loads[0].replaceMixer);
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (cancels, 1);
    EXPECT_FALSE (card.keyPressed (key (juce::KeyPress::spaceKey)));

    card.loadButton.triggerClick();
    card.cancelButton.triggerClick();
    drainMessages();
    // One load from the Return key and one from the button; both routes end in the same callback.
    EXPECT_EQ (loads.size(), 2u);
    EXPECT_EQ (cancels, 2);
}

TEST_F (KitLoadCardTest, Layout)
{
    // Inner 14..386 x 14..238; the rows start under the 36 px heading.
    ASSERT_EQ (card.captions().size(), 4u);
    const char* texts[] { "Kit", "Samples", "Rhythm", "Mixer" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (card.captions()[(size_t) i].text, texts[i]);
        // Rows are 30 high with 8 between them, so they start at 50, 88, 126 and 164.
        EXPECT_EQ (card.captions()[(size_t) i].area, juce::Rectangle<int> (14, 50 + 38 * i, 96, 30));
    }
    EXPECT_EQ (card.getKitNameArea(), juce::Rectangle<int> (110, 50, 276, 30));
    // A 24-pixel toggle is centred in its 30-pixel row: 88 + 3 = 91. The two below follow at 126 +
    // 3 and 164 + 3.
    EXPECT_EQ (card.drumCells.getBounds(), juce::Rectangle<int> (110, 91, card.drumCells.getPreferredWidth(), 24));
    EXPECT_EQ (card.ringAssignments.getY(), 129);
    EXPECT_EQ (card.replaceMixer.getY(), 167);
    EXPECT_EQ (card.loadButton.getBounds(), juce::Rectangle<int> (386 - 96, 210, 96, 28));
    // The buttons are placed from the right edge inwards with 8 between them, which puts Cancel at
    // 186.
    EXPECT_EQ (card.cancelButton.getBounds(), juce::Rectangle<int> (386 - 96 - 8 - 96, 210, 96, 28));
}

TEST_F (KitLoadCardTest, LongKitNameStaysOnOneLine)
{
    card.setKitName ("An Extremely Long Kit Name That Will Never Fit In This Small Card At All");
    const auto image = render (card);
    const auto area = card.getKitNameArea();
    const auto& c = colours();
    // Proves that the name was drawn at all; the two checks that follow would also pass on a blank
    // image.
    EXPECT_TRUE (containsColour (image, area, c.shellText, 8));
    // Nothing of it below the row (no second line) and nothing past its right edge.
    EXPECT_FALSE (containsColour (image, { area.getX(), area.getBottom(), area.getWidth(), 8 }, c.shellText, 8));
    // This strip is the card's 14-pixel right margin.
    EXPECT_FALSE (containsColour (image, { area.getRight(), area.getY(), 400 - area.getRight(), 30 }, c.shellText, 8));
}

TEST_F (KitLoadCardTest, Pictures)
{
    resetActiveLegacyColours();
    ZemLookAndFeel lnf;
    card.setLookAndFeel (&lnf);
    card.setKitName ("Dusty Breaks Vol. 2");
    savePicture (render (card), "kit_load_card");
    card.setKitName ("An Extremely Long Kit Name That Will Never Fit In This Small Card At All");
    card.setOptions ({ true, false });
    savePicture (render (card), "kit_load_card_long_name");
    card.setLookAndFeel (nullptr);
}

TEST_F (KitLoadCardTest, PaintAndLayoutOpenTheirZones)
{
    // Differs from the fixture's 400 because setSize() with an unchanged size does not call
    // resized().
    card.setSize (420, card.getIdealHeight());
    (void) render (card);
    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    // The set drops repeats, so this tests that the zone is present and not how often it was
    // opened.
    EXPECT_EQ (names.count ("KitLoadCard::paint"), 1u);
    EXPECT_EQ (names.count ("KitLoadCard::resized"), 1u);
}

TEST_F (KitLoadCardTest, TinySizesLayOutAndPaintWithoutFault)
{
    card.setKitName ("Kit");
    // In turn: no area at all, barely more than the two 14-pixel margins, too narrow for both
    // buttons (122 inside, 200 needed), and too low for the rows.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (30, 30), juce::Point<int> (150, 252), juce::Point<int> (400, 80) })
    {
        card.setSize (size.x, size.y);
        EXPECT_GE (card.loadButton.getWidth(), 0);
        // The right limit is the inner edge but never less than the left margin: 16 at a width of
        // 30, and 14 at a width of 0.
        EXPECT_LE (card.loadButton.getRight(), std::max (size.x - 14, 14));
        (void) render (card);
    }
}
