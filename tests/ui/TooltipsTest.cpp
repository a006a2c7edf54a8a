/*
 * Checks what a tooltip says and where it goes. The text comes from the control or from the part
 * of it under the mouse, with a value range or a row's name added where the control supports that.
 * The position comes from the area being named, its neighbours, the tip's size and the room
 * available. Placement is tested first on bare rectangles, then through real components that
 * supply those rectangles themselves.
 */
#include "ui/Tooltips.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/RingKnob.h"
#include "ui/RuledButton.h"
#include "ui/SegmentedControl.h"
#include "ui/Shortcuts.h"
#include "ui/ValueStepper.h"

using namespace zem::ui;

namespace
{
using TooltipsTest = zem::ui::test::WidgetTest;

/** A grid of four cells, each a part with its own tip. */
struct FourCells final : juce::Component, PartTooltipClient
{
    // The cells are 48 px wide and start 50 px apart, which leaves 2 px gaps that belong to no
    // part.
    std::vector<Part> tooltipParts() override
    {
        std::vector<Part> parts;
        for (int i = 0; i < 4; ++i)
            parts.push_back ({ { i * 50, 0, 48, 40 }, "Cell " + juce::String (i + 1) });
        return parts;
    }
};
} // namespace

TEST_F (TooltipsTest, ShortcutsAreSpelledAsThisPlatformSpellsThem)
{
    struct Case
    {
        juce::KeyPress key;
        const char* text;
    };
    const Case cases[] {
        { juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), "Ctrl+Z" },
        { juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), "Ctrl+Shift+Z" },
        { juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0), "Ctrl+Y" },
        { juce::KeyPress (juce::KeyPress::escapeKey), "Esc" },
        { juce::KeyPress (juce::KeyPress::spaceKey), "Space" },
        { juce::KeyPress ('3'), "3" },
        { juce::KeyPress (']'), "]" },
        { juce::KeyPress (juce::KeyPress::deleteKey), "Delete" },
    };
   #if ! JUCE_MAC
    // The table spells shortcuts with Ctrl, so it is compared only off the Mac, where the command
    // key is Ctrl. The Mac branch has its own check, with Shift named before Cmd.
    for (const auto& c : cases)
        EXPECT_EQ (shortcutText (c.key), c.text);
    EXPECT_FALSE (shortcutText (cases[0].key).contains ("Cmd"));
   #else
    EXPECT_EQ (shortcutText (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)), "Shift+Cmd+Z");
   #endif
}

TEST_F (TooltipsTest, ATipGoesBelowItsControlThenWhereverItCoversNoNeighbour)
{
    const juce::Rectangle<int> room (0, 0, 400, 300);
    const juce::Point<int> tip (120, 22);
    struct Case
    {
        const char* what;
        juce::Rectangle<int> named;
        std::vector<juce::Rectangle<int>> neighbours;
        juce::Rectangle<int> expected;
    };
    // The tip keeps 4 px away from its control: below is 128 + 4 = 132, above is 100 - 22 - 4 =
    // 74, and right is x 180 + 4 = 184 with y centred at 100 + (28 - 22) / 2 = 103. In the last
    // row, below covers two neighbours while above and right cover one each; above wins because it
    // is tried earlier.
    const Case cases[] {
        { "free: below, left-aligned", { 100, 100, 80, 28 }, {}, { 100, 132, 120, 22 } },
        { "below taken: above", { 100, 100, 80, 28 }, { { 100, 130, 80, 28 } }, { 100, 74, 120, 22 } },
        { "below and above taken: right", { 100, 100, 80, 28 }, { { 100, 130, 80, 28 }, { 100, 70, 80, 28 } }, { 184, 103, 120, 22 } },
        { "at the bottom edge: above", { 100, 276, 80, 24 }, {}, { 100, 250, 120, 22 } },
        { "at the right edge: shifted inside", { 350, 100, 50, 28 }, {}, { 280, 132, 120, 22 } },
        { "everything taken: the fewest covered",
          { 100, 100, 80, 28 },
          { { 100, 130, 80, 28 }, { 200, 130, 80, 28 }, { 100, 70, 80, 28 }, { 184, 100, 80, 28 }, { 0, 100, 96, 28 } },
          { 100, 74, 120, 22 } },
    };
    for (const auto& c : cases)
    {
        const auto placed = placeTooltip (tip, c.named, c.neighbours, room);
        EXPECT_EQ (placed, c.expected) << c.what << ": " << placed.toString();
        // Covering a neighbour is allowed as a last resort, but covering the named control or
        // leaving the room is not.
        EXPECT_FALSE (placed.intersects (c.named)) << c.what;
        EXPECT_TRUE (room.contains (placed)) << c.what;
    }
}

TEST_F (TooltipsTest, TheRightHandOfTwoButtonsHasItsTipClearOfTheOther)
{
    // "Change" and "Get Pack" side by side at the right of a section, a path below them.
    juce::Component section;
    section.setSize (300, 120);
    RuledButton change ("Change"), getPack ("Get Pack");
    juce::Label path;
    // The list's type is spelled out because the pointers have different types, from which a plain
    // braced list could not deduce a common one.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &change, &getPack, &path })
        section.addAndMakeVisible (c);
    change.setBounds (120, 14, 80, 28);
    getPack.setBounds (210, 14, 80, 28);
    path.setBounds (14, 50, 272, 40);
    change.setTooltip ("Choose the drum pack workspace folder");
    getPack.setTooltip ("Download and install ZEM Sprigpack 1");

    // The arguments are the control, the mouse position within it, the tip's size and the room.
    // The result is compared with the buttons' bounds, so it is in the section's coordinates.
    const auto placed = tooltipBoundsFor (getPack, { 40, 14 }, { 220, 22 }, { 0, 0, 1000, 800 });
    EXPECT_FALSE (placed.intersects (getPack.getBounds())) << placed.toString();
    EXPECT_FALSE (placed.intersects (change.getBounds())) << placed.toString();
    // The tip stays directly below at y 46 although it then overlaps the path label, which has no
    // tip of its own.
    EXPECT_EQ (placed.getY(), getPack.getBottom() + 4);
}

TEST_F (TooltipsTest, APartsTipNamesThePartAndStaysClearOfItAndOfTheOtherParts)
{
    juce::Component board;
    board.setSize (400, 200);
    FourCells cells;
    board.addAndMakeVisible (cells);
    cells.setBounds (50, 50, 200, 40);
    EXPECT_EQ (cells.tooltipPartAt ({ 60, 10 }).tip, "Cell 2");
    EXPECT_EQ (cells.tooltipPartAt ({ 49, 10 }).tip, "") << "the gap between cells names none";
    // The named area is the part's rectangle in the control's own coordinates, not the whole
    // control.
    EXPECT_EQ (tooltipNamedArea (cells, { 60, 10 }), juce::Rectangle<int> (50, 0, 48, 40));
    const auto neighbours = tooltipNeighbours (cells, { 50, 0, 48, 40 });
    EXPECT_EQ (neighbours.size(), 3u) << "the other three cells";
    const auto placed = tooltipBoundsFor (cells, { 60, 10 }, { 80, 22 }, board.getLocalBounds());
    // Cell 2 starts at 50 + 50 = 100 on the board and ends at y 90, so the tip goes 4 px lower, at
    // 94.
    EXPECT_EQ (placed, juce::Rectangle<int> (100, 94, 80, 22));
}

TEST_F (TooltipsTest, KnobsAndSteppersNameWhatTheySetAndTheirRange)
{
    RingKnob cutoff ("Cutoff");
    cutoff.setRange (20.0, 20000.0, 0.0, true);
    cutoff.setValueFormatter ([] (double hz) { return hz < 1000.0 ? juce::String (hz, 0) + " Hz" : juce::String (hz / 1000.0, 1) + " kHz"; });
    EXPECT_EQ (cutoff.getTooltip(), "Cutoff (20 Hz to 20.0 kHz)") << "the label when no text was given";
    cutoff.setTooltip ("Cutoff frequency of the filter");
    EXPECT_EQ (cutoff.getTooltip(), "Cutoff frequency of the filter (20 Hz to 20.0 kHz)");
    // Without a label or a text there is no tip at all, not even a bare range.
    RingKnob unnamed ({});
    EXPECT_EQ (unnamed.getTooltip(), "");

    ValueStepper pad (true);
    pad.setRange (0, 15);
    pad.setValueFormatter ([] (int v) { return juce::String (v + 1); });
    // Unlike the knob, the stepper has no label to fall back on, so a range alone yields nothing.
    EXPECT_EQ (pad.getTooltip(), "") << "no text: no tip";
    pad.setTooltip ("Pad the centre pulse plays");
    // The range shows formatted values, so 0 to 15 reads as 1 to 16.
    EXPECT_EQ (pad.getTooltip(), "Pad the centre pulse plays (1 to 16)");
    pad.tooltipShowsRange = false;
    EXPECT_EQ (pad.getTooltip(), "Pad the centre pulse plays");
}

TEST_F (TooltipsTest, ASegmentWithoutATipOfItsOwnShowsWhatTheRowChooses)
{
    SegmentedControl type ({ "Low Pass", "High Pass", "Band Pass" }, 0);
    // The preferred width leaves room for the segments, so they are laid out and can be hit.
    type.setSize (type.getPreferredWidth(), 28);
    type.setSegmentTooltip (2, "Passes a band around the cutoff");
    // Until the row has a tip, a segment without one stays silent. Afterwards it shows the row's
    // tip followed by its own name, while segment 2 keeps the text it was given.
    EXPECT_EQ (type.tooltipAt (type.segmentRectangles()[0].getCentre()), "");
    type.setTooltip ("Filter type");
    const auto parts = type.tooltipParts();
    ASSERT_EQ (parts.size(), 3u);
    EXPECT_EQ (parts[0].tip, "Filter type: Low Pass");
    EXPECT_EQ (parts[1].tip, "Filter type: High Pass");
    EXPECT_EQ (parts[2].tip, "Passes a band around the cutoff");
    EXPECT_EQ (type.tooltipAt (type.segmentRectangles()[1].getCentre()), "Filter type: High Pass");

    // Too narrow for its segments: the list stands in and carries the row's tip.
    type.setSize (60, 28);
    ASSERT_TRUE (type.isShowingList());
    // No parts may be reported in this state, since the segments they describe are not on show.
    EXPECT_TRUE (type.tooltipParts().empty());
    EXPECT_EQ (type.fallbackList().getTooltip(), "Filter type");
}
