// The "Rings" card: value clamps, edits and the mode selection, bar texts,
// the step strip's cells and repeats, its fallback level rule, the layout
// numbers of the main view's configuration and a picture.
#include "view/RingStepCard.h"

#include "RingViewTestSupport.h"
#include "engine/RingModel.h"
#include "engine/RingPatternMath.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"
#include "view/TovensRing.h"

#include "ui/Profiling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using zem::ui::RingStepCard;
using Values = std::array<RingStepCard::RingValues, 4>;

namespace
{
// gui comes first so that JUCE is running before the card is built and until after it is
// destroyed.
struct CardFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    RingStepCard card;
    int changes = 0;

    CardFixture()
    {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        // Counts the card's reports, which lets a test tell edits that report from values set
        // silently.
        card.onChange = [this] { ++changes; };
        card.setSize (560, 600);
    }

    /** The main view's set-up of the card. */
    void configureLikeTheMainView()
    {
        // An empty list also hides the mode control and leaves no mode selected.
        card.setModeOptions ({});
        card.setMultiplyVisible (true);
        card.setTripletVisible (false);
        card.accent.setVisible (false);
        card.setInlineStrips (true);
        card.setCentredSteppers (true);
        card.setFillHeight (true);
    }
};
} // namespace

TEST_F (CardFixture, StartsWithTheNativeModeSelected)
{
    EXPECT_EQ (card.getModeOptions().size(), 4u);
    EXPECT_EQ (card.modeControl().getSelectedIndex(), 0);
    // Each ring's values are steps, hits, rotate and multiply, in that order.
    const Values native { { { 8, 3, 0, 1 }, { 12, 5, 0, 1 }, { 16, 5, 0, 1 }, { 24, 7, 0, 1 } } };
    EXPECT_EQ (card.getRingValues(), native);
    EXPECT_TRUE (card.accent.getToggleState());
    // A ring index outside 0 to 3 falls back to the nearest ring: 9 reads ring 4 with its 7 hits,
    // -2 reads ring 1 with its 3.
    EXPECT_EQ (card.beatsStepper (9).getValue(), 7);  // clamped to ring 4
    EXPECT_EQ (card.beatsStepper (-2).getValue(), 3); // clamped to ring 1
    EXPECT_EQ (card.row (1).multiplyStepper.getValueText(), "x1");
}

TEST_F (CardFixture, SetRingValuesClampsRefreshesTheSteppersAndNeverCallsBack)
{
    card.setRingValues ({ { { 40, 50, 99, 0 }, { 2, -3, 5, 9 }, { 16, 4, 3, 20 }, { 7, 2, 6, 6 } } });
    // Steps stop at 32, hits lie between 0 and the steps, rotate ends at steps - 1 and multiply
    // runs from 1 to steps - 1. So { 2, -3, 5, 9 } becomes { 2, 0, 1, 1 }, and { 7, 2, 6, 6 }
    // passes unchanged because both sixes sit exactly on the limit.
    const Values expected { { { 32, 32, 31, 1 }, { 2, 0, 1, 1 }, { 16, 4, 3, 15 }, { 7, 2, 6, 6 } } };
    EXPECT_EQ (card.getRingValues(), expected);
    EXPECT_EQ (changes, 0);
    // Setting values from outside leaves the selected mode as it is, even though these values no
    // longer match it.
    EXPECT_EQ (card.modeControl().getSelectedIndex(), 0);
    auto& row = card.row (0);
    EXPECT_EQ (row.beatsStepper.getMaximum(), 32);
    EXPECT_EQ (row.rotateStepper.getMaximum(), 31);
    EXPECT_EQ (row.multiplyStepper.getMaximum(), 31);
    EXPECT_EQ (card.row (1).multiplyStepper.getMaximum(), 1);
    EXPECT_EQ (card.row (2).multiplyStepper.getValue(), 15);
}

TEST_F (CardFixture, LoweringStepsPullsHitsAndRotateInAndClearsTheMode)
{
    card.setRingValues ({ { { 16, 7, 12, 1 }, { 12, 5, 0, 1 }, { 16, 5, 0, 1 }, { 24, 7, 0, 1 } } });
    card.row (0).stepsStepper.setValue (5, true);
    // With 5 steps the 7 hits drop to 5 and the rotation of 12 drops to 4, the last position.
    // Three values move, but the card reports one change.
    EXPECT_EQ (card.getRingValues()[0], (RingStepCard::RingValues { 5, 5, 4, 1 }));
    EXPECT_EQ (card.row (0).beatsStepper.getValue(), 5);
    EXPECT_EQ (card.row (0).rotateStepper.getMaximum(), 4);
    EXPECT_EQ (card.modeControl().getSelectedIndex(), -1);
    EXPECT_EQ (changes, 1);

    card.chooseMode (2);
    EXPECT_EQ (card.modeControl().getSelectedIndex(), 2);
    EXPECT_EQ (card.getRingValues()[3], (RingStepCard::RingValues { 32, 8, 0, 1 }));
    EXPECT_EQ (changes, 2);
    card.row (3).rotateStepper.setValue (3, true);
    card.row (3).multiplyStepper.setValue (5, true);
    EXPECT_EQ (card.modeControl().getSelectedIndex(), 2); // rotate and multiply keep the mode
    EXPECT_EQ (card.getRingValues()[3], (RingStepCard::RingValues { 32, 8, 3, 5 }));
    card.row (3).beatsStepper.setValue (9, true);
    EXPECT_EQ (card.modeControl().getSelectedIndex(), -1);
    // Each of the three edits since the mode was chosen reports once: 2 + 3 = 5.
    EXPECT_EQ (changes, 5);

    // Chips and switches only report; the mute greys the row's colour at its next paint.
    card.muteChip (1).setToggleState (true, juce::sendNotificationSync);
    card.soloChip (2).setToggleState (true, juce::sendNotificationSync);
    card.accent.setToggleState (false, juce::sendNotificationSync);
    card.tripletSwitch().setToggleState (true, juce::sendNotificationSync);
    // Four switches, four more reports: 5 + 4 = 9.
    EXPECT_EQ (changes, 9);
    EXPECT_EQ (card.modeControl().getSelectedIndex(), -1);
}

TEST_F (CardFixture, ModesOutOfRangeOrAbsentDoNothing)
{
    const auto before = card.getRingValues();
    // The built-in modes are 0 to 3, so 4 and -1 are the nearest indices outside.
    card.chooseMode (4);
    card.chooseMode (-1);
    card.setModeOptions ({});
    EXPECT_FALSE (card.modeControl().isVisible());
    EXPECT_EQ (card.modeControl().getSelectedIndex(), -1);
    // With the list emptied even index 0 is out of range, so the ring values must stay.
    card.chooseMode (0);
    EXPECT_EQ (card.getRingValues(), before);
    EXPECT_EQ (changes, 0);
}

TEST (RingStepCardText, BarTextsAndTheCycle)
{
    struct Case { int steps; bool triplets; const char* text; };
    // A bar is 16 steps, or 24 with triplets, and the fraction is reduced: 12 / 16 gives 3/4, 16 /
    // 24 gives 2/3 and 24 / 16 stays 3/2. Only whole counts above one take the plural.
    for (const auto c : { Case { 16, false, "1 Bar" }, Case { 48, false, "3 Bars" }, Case { 12, false, "3/4 Bar" },
                          Case { 7, false, "7/16 Bar" }, Case { 16, true, "2/3 Bar" }, Case { 24, false, "3/2 Bar" },
                          Case { 24, true, "1 Bar" }, Case { 32, false, "2 Bars" } })
        EXPECT_EQ (RingStepCard::barText (c.steps, c.triplets), c.text) << c.steps;

    juce::ScopedJuceInitialiser_GUI gui;
    RingStepCard card; // "Native": 8, 12, 16, 24
    // The cycle is the least common multiple of the four step counts: 8, 12, 16 and 24 meet again
    // after 48 steps, which is three bars of 16.
    EXPECT_EQ (card.cycleLength(), 48);
    EXPECT_EQ (RingStepCard::barText (card.cycleLength(), false), "3 Bars");
}

TEST (RingStepCardStrip, ARingShorterThanTheLongestRepeatsDimmedAfterADivider)
{
    const juce::Rectangle<int> strip (10, 20, 16 * 30, 32);
    EXPECT_EQ (RingStepCard::cellCount (strip, 16), 16);
    // 480 pixels for 16 steps make cells 30 wide. Cell 12 starts at 10 + 360 = 370 and is drawn 28
    // wide, leaving a 2-pixel gap; its height is the strip's less 8.
    EXPECT_EQ (RingStepCard::cellRect (strip, 16, 12), juce::Rectangle<float> (10 + 12 * 30, 20, 28, 24));
    // Narrow cells get a 1-pixel gap; very wide strips stop at 30-pixel cells and repeat.
    EXPECT_EQ (RingStepCard::cellRect ({ 0, 0, 256, 30 }, 32, 1), juce::Rectangle<float> (8, 0, 7, 22));
    // 16 steps over 900 pixels would give cells of 56, so the width is capped at 30 and 900 / 30 =
    // 30 cells fit.
    EXPECT_EQ (RingStepCard::cellCount ({ 0, 0, 900, 30 }, 16), 30);

    // Painted: 12 full cells, 4 dimmed repeats and the divider before the first repeat.
    juce::ScopedJuceInitialiser_GUI gui;
    RingStepCard card;
    // The longest ring has 16 steps, so the first row shows 16 cells and its 12 steps start again
    // at cell 12. With no hits anywhere each cell is a rest, which leaves just two colours to
    // compare.
    card.setRingValues ({ { { 12, 0, 0, 1 }, { 16, 0, 0, 1 }, { 8, 0, 0, 1 }, { 8, 0, 0, 1 } } });
    // The card's and the row's margins take 48 pixels, which leaves the strip the same 480 as
    // above.
    card.setSize (20 + 28 + 480, 400);
    const auto& rowStrip = card.row (0).strip;
    ASSERT_EQ (rowStrip.getWidth(), 480);
    card.setCurrentStep (100);
    const auto image = paintToImage (card);
    const auto& legacy = zem::ui::activeLegacyColours();
    const auto centreOf = [&] (int cell) { return RingStepCard::cellRect (rowStrip, 16, cell).getCentre().roundToInt(); };
    const auto full = legacy.shellCard.overlaidWith (legacy.shellElevated);
    const auto dim = legacy.shellCard.overlaidWith (legacy.shellElevated.withMultipliedAlpha (0.5f));
    for (int i = 0; i < 16; ++i)
    {
        const auto p = centreOf (i);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), i < 12 ? full : dim, 2)) << "cell " << i;
    }
    // Cell 11 ends 2 pixels before cell 12 starts, so this is the first pixel of the gap between
    // them.
    const auto dividerX = static_cast<int> (RingStepCard::cellRect (rowStrip, 16, 12).getX()) - 2;
    EXPECT_TRUE (near (image.getPixelAt (dividerX, rowStrip.getY() + 10), legacy.shellTextDim, 2));
}

TEST (RingStepCardStrip, LevelsComeFromTheSourceOrTheEvenPattern)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RingStepCard card;
    card.setRingValues ({ { { 8, 3, 1, 1 }, { 12, 5, 0, 1 }, { 16, 5, 0, 1 }, { 24, 7, 0, 1 } } });
    const auto pattern = zem::tovens::RingPatternMath::evenPattern (3, 8, 1, true);
    // The pattern's array is longer than the ring, so only its first 8 levels are compared. No
    // levelSource is set yet, so this is the card's own rule.
    EXPECT_EQ (card.stripLevels (0), std::vector<float> (pattern.levels.begin(), pattern.levels.begin() + 8));
    // Set without a notification: the levels follow the switch's state when they are asked for,
    // not a callback.
    card.accent.setToggleState (false, juce::dontSendNotification);
    const auto plain = zem::tovens::RingPatternMath::evenPattern (3, 8, 1, false);
    EXPECT_EQ (card.stripLevels (0), std::vector<float> (plain.levels.begin(), plain.levels.begin() + 8));

    // The main view binds the ring view's rule; lists are fitted to the ring's steps.
    zem::tovens::RingModel model;
    model.rings[2].n = 16;
    model.rings[2].k = 4;
    card.levelSource = [&model] (int r) { return zem::tovens::ringStepLevels (model, r); };
    EXPECT_EQ (card.stripLevels (2), zem::tovens::ringStepLevels (model, 2));
    EXPECT_EQ (card.stripLevels (1).size(), 12u); // the model's ring 1 has 8 steps: padded with rests
    EXPECT_EQ (card.stripLevels (1)[10], 0.0f);
    // A source that returns too much is cut: 40 levels become the ring's 24.
    card.levelSource = [] (int) { return std::vector<float> (40, 1.0f); };
    EXPECT_EQ (card.stripLevels (3).size(), 24u);
}

TEST_F (CardFixture, SetCurrentStepRepaintsOnlyThePlayingCellsAndOnlyOnAChange)
{
    configureLikeTheMainView();
    // Painted before the probe goes in, so the probe records only what setCurrentStep asks for.
    auto picture = paintToImage (card);
    auto& probe = installRepaintProbe (card);
    // 8, 12, 16 and 24 steps: from step 0 to 5 every ring's playing cell moves,
    // from 5 to 13 only the 8-step ring's stays (13 mod 8 is 5).
    struct Case { int step; int moved; };
    // A ring that moves asks for two areas, the cell it leaves and the one it enters: four moving
    // rings give 8 and three give 6. Setting step 5 again must ask for none.
    for (const auto c : { Case { 5, 4 }, Case { 5, 0 }, Case { 13, 3 }, Case { -1, 4 } })
    {
        SCOPED_TRACE (c.step);
        card.setCurrentStep (c.step);
        EXPECT_EQ (probe.whole, 0);
        ASSERT_EQ (probe.areas.size(), static_cast<size_t> (2 * c.moved));
        for (const auto& area : probe.areas)
        {
            EXPECT_LE (area.getHeight(), card.row (0).strip.getHeight());
            EXPECT_LE (area.getWidth(), 32);
        }
        // What the repainted areas show over the last picture is what a whole paint shows.
        repaintRecorded (card, picture, probe);
        EXPECT_EQ (differingPixels (picture, paintToImage (card)), 0);
    }
}

TEST_F (CardFixture, MainViewLayoutPlacesRowsChipsStripsAndSpreadsSpareHeight)
{
    configureLikeTheMainView();
    card.setSize (560, 600);
    const int natural = card.naturalHeight (560);
    // Measured rather than fixed, because the strip starts after the ring's label and so depends
    // on the font.
    const auto tR = static_cast<int> (zem::ui::textWidth (zem::ui::uiFont (15.0f), "Ring 4"));
    const int stepper = 36 + 68;
    const int cw = 560 - 28 - 20;
    // Four steppers of 104 px with 14-px gaps fit one line (458 <= 512): one line, centred.
    const int rowHeight = 40 + 16 + 28 + 10;
    EXPECT_TRUE (card.isHeaderInline());
    // The header takes 42, four rows of 94 take 376 and the foot 14, so the natural height is 432.
    EXPECT_EQ (natural, 42 + 4 * rowHeight + 14);

    // Here 610 - 432 = 178 pixels are spare. A quarter, rounded down to 44, goes between the rows,
    // and the 46 left over go above the first row, which starts at 88.
    const int slack = 600 + 10 - natural;
    EXPECT_EQ (card.getRowGap(), slack / 4);
    int y = 42 + slack - 3 * (slack / 4);
    for (int r = 0; r < 4; ++r)
    {
        SCOPED_TRACE (r);
        auto& row = card.row (r);
        EXPECT_EQ (row.bounds, juce::Rectangle<int> (14, y, 532, rowHeight));
        EXPECT_EQ (row.strip, juce::Rectangle<int> (14 + tR + 44, y + 7, 532 - tR - 212, 28));
        EXPECT_EQ (card.soloChip (r).getBounds(), juce::Rectangle<int> (14 + 532 - 38, y + 10, 28, 22));
        EXPECT_EQ (card.muteChip (r).getBounds(), juce::Rectangle<int> (14 + 532 - 70, y + 10, 28, 22));
        // The four steppers and their gaps take 4 * 104 + 3 * 14 = 458 of the 512 pixels, so 27
        // are left on each side and the first starts at 51.
        const int left = 24 + (cw - (4 * stepper + 3 * 14)) / 2;
        EXPECT_EQ (row.stepsStepper.getBounds(), juce::Rectangle<int> (left, y + 56, stepper, 28));
        EXPECT_EQ (row.multiplyStepper.getBounds(), juce::Rectangle<int> (left + 3 * (stepper + 14), y + 56, stepper, 28));
        EXPECT_EQ (row.labels[1], juce::Rectangle<int> (left + stepper + 14, y + 40, stepper, 16));
        EXPECT_TRUE (row.multiplyStepper.isVisible());
        y += rowHeight + slack / 4;
    }
}

TEST_F (CardFixture, NarrowCardsWrapTheHeaderAndTheSteppers)
{
    card.setSize (300, 800); // built-in modes shown, strips below the steppers
    EXPECT_FALSE (card.isHeaderInline());
    EXPECT_EQ (card.modeControl().getBounds().getTopLeft(), juce::Point<int> (14, 45));
    EXPECT_EQ (card.accent.getBounds().getTopLeft(), juce::Point<int> (14, 82)); // next line, 36 lower
    auto& row = card.row (0);
    // Two more header lines of 36 pixels each push the first row down from 44 to 116.
    EXPECT_EQ (row.bounds.getY(), 44 + 36 + 36);
    // cw = 252: Steps and Hits share a line, Rotate wraps 52 pixels lower.
    EXPECT_EQ (row.stepsStepper.getY(), row.bounds.getY() + 56);
    // Two steppers need 222 of the 252 pixels and a third would need 340, so Rotate starts again
    // at the left edge.
    EXPECT_EQ (row.rotateStepper.getBounds().getTopLeft(), juce::Point<int> (24, row.bounds.getY() + 56 + 52));
    EXPECT_EQ (row.strip, juce::Rectangle<int> (24, row.bounds.getY() + 40 + 52 + 44 + 8, 252, 32));
    // The strip starts 144 below the row's top; with its height of 32 and 10 of padding the row is
    // 186 high.
    EXPECT_EQ (row.bounds.getHeight(), row.strip.getBottom() - row.bounds.getY() + 10);
    // Filling the height is off by default, so no spare height is spread between the rows.
    EXPECT_EQ (card.getRowGap(), 0);
}

TEST_F (CardFixture, PaintAndLayoutOpenTheirNamedZones)
{
    // A size other than the fixture's, so resized and the layout run again; the paint below opens
    // the third zone.
    card.setSize (500, 700);
    (void) paintToImage (card);
    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* n = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (n);
    for (const char* zone : { "RingStepCard::paint", "RingStepCard::resized", "RingStepCard::layout" })
        EXPECT_EQ (names.count (zone), 1u) << zone;
}

TEST_F (CardFixture, Picture)
{
    // Two cards of 560 side by side with 20 pixels between them.
    juce::Image board (juce::Image::ARGB, 1140, 620, true);
    {
        // Scoped so that the drawing is finished before the picture is written out.
        juce::Graphics g (board);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        card.setSize (560, 620);
        card.setCurrentStep (3);
        // Set without a notification, since the paint reads the chip's state itself.
        card.row (1).mute.setToggleState (true, juce::dontSendNotification);
        card.paintEntireComponent (g, true);

        RingStepCard main;
        zem::tovens::RingModel model;
        const int steps[4] { 8, 12, 16, 24 }, hits[4] { 3, 5, 4, 7 };
        Values values {};
        for (int r = 0; r < 4; ++r)
        {
            // Steps and hits go to the model and to the card alike: the card's values decide how
            // many cells a row has, the model supplies their levels.
            model.rings[static_cast<size_t> (r)].n = steps[r];
            model.rings[static_cast<size_t> (r)].k = hits[r];
            values[static_cast<size_t> (r)] = { steps[r], hits[r], 0, 1 };
        }
        main.setModeOptions ({});
        main.setMultiplyVisible (true);
        main.setTripletVisible (false);
        main.accent.setVisible (false);
        main.setInlineStrips (true);
        main.setCentredSteppers (true);
        main.setFillHeight (true);
        main.levelSource = [&model] (int r) { return zem::tovens::ringStepLevels (model, r); };
        main.setRingValues (values);
        main.setSize (560, 520);
        main.setCurrentStep (5);
        // Moves the origin past the first card and the gap, so the second card paints at its own
        // 0, 0.
        g.setOrigin (580, 0);
        main.paintEntireComponent (g, true);
    }
    EXPECT_TRUE (writePng (board, "ring_step_card.png"));
}
