/*
 * Drives a StutterCard the way its owner and user would and checks what comes back: pixel layout,
 * value texts, reported records and slot events. A control moved with its notify flag set ends in
 * onChange, which the fixture appends to a list, while setState travels the other way, from record
 * to controls and graph, and must leave that list empty. Mouse presses go through slotBounds, so
 * the slot tests follow the layout. The layout tests depend on the size the card is built with,
 * 1400 by 262.
 */
#include "cards/StutterCard.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

using namespace zem::ui;
namespace stutter = zem::dsp::stutter;

namespace
{
// Records the card's callbacks in arrival order. The lambdas capture this, so they write into the
// lists of the fixture that owns the card. Press and release share one string list, which lets a
// test check their order and their total number with a single comparison.
struct StutterCardTest : zem::ui::test::WidgetTest
{
    StutterCard card;
    std::vector<StutterCard::State> changes;
    juce::StringArray slotEvents;

    StutterCardTest()
    {
        card.onChange = [this] (const StutterCard::State& s) { changes.push_back (s); };
        card.onSlotPressed = [this] (int i) { slotEvents.add ("pressed " + juce::String (i)); };
        card.onSlotReleased = [this] (int i) { slotEvents.add ("released " + juce::String (i)); };
    }

    // Sends only the press. A test that wants the slot let go must call release as well, possibly
    // at another position.
    void click (juce::Point<int> at) { card.mouseDown (mouse (card, at.toFloat(), left())); }
    void release (juce::Point<int> at) { card.mouseUp (mouse (card, at.toFloat(), left())); }
};
} // namespace

TEST_F (StutterCardTest, BuiltSizeGivesTheSectionsAndNinetyTwoPixelSlots)
{
    EXPECT_EQ (card.getWidth(), 1400);
    EXPECT_EQ (card.getHeight(), 262);
    EXPECT_EQ (card.stutterSection(), juce::Rectangle<int> (0, 0, 426, 262));
    // The sections are 12 pixels apart: 426 + 12 = 438, 438 + 650 + 12 = 1100, and 1100 + 300
    // reaches the card's width of 1400.
    EXPECT_EQ (card.shapeSection(), juce::Rectangle<int> (438, 0, 650, 262));
    EXPECT_EQ (card.autoSection(), juce::Rectangle<int> (1100, 0, 300, 262));
    // The grid is inset 14 pixels at the sides and bottom and starts at 54, leaving 426 - 28 = 398
    // by 262 - 54 - 14 = 194. Four 92-pixel slots with three 10-pixel gaps fill 398, and two rows
    // with one gap fill 194.
    EXPECT_EQ (card.slotGrid(), juce::Rectangle<int> (14, 54, 398, 194));
    EXPECT_EQ (card.slotSide(), 92);
    EXPECT_EQ (card.slotBounds (0), juce::Rectangle<int> (14, 54, 92, 92));
    // Slots count along the rows, four to a row, so index 7 is column 3 of row 1. The step of 102
    // is the slot side plus the gap.
    EXPECT_EQ (card.slotBounds (7), juce::Rectangle<int> (14 + 3 * 102, 54 + 102, 92, 92));

    // Knobs: three 72-pixel columns at the right of the body, rows 92 high 5 apart.
    EXPECT_EQ (card.gateKnob.getBounds(), juce::Rectangle<int> (842, 54, 72, 92));
    // Columns step by 80, the knob's 72 plus 8, so the third starts at 842 + 160 = 1002 and ends
    // at 1074, 14 pixels inside the section's right edge at 1088.
    EXPECT_EQ (card.pitchKnob.getBounds(), juce::Rectangle<int> (1002, 54, 72, 92));
    EXPECT_EQ (card.mixKnob.getBounds(), juce::Rectangle<int> (1002, 151, 72, 92));
    EXPECT_EQ (card.graph.getBounds(), juce::Rectangle<int> (452, 54, 374, 194));

    // Auto rows: 42 high, (194 - 168) / 3 = 8 apart; the stepper 28 high.
    ASSERT_EQ (card.captions().size(), 4u);
    const char* texts[] = { "Every", "Length", "Rate", "Chance" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (card.captions()[(size_t) i].text, texts[i]);
        EXPECT_EQ (card.captions()[(size_t) i].area, juce::Rectangle<int> (1114, 54 + i * 50, 272, 16));
    }
    EXPECT_EQ (card.autoEvery.getY(), 70);
    // The last row starts at 204 and its caption ends at 220, leaving 26 pixels. The 28-pixel
    // stepper overhangs that space by one pixel above and below, hence 219.
    EXPECT_EQ (card.chanceStepper.getBounds(), juce::Rectangle<int> (1114, 219, 132, 28));
    EXPECT_EQ (card.autoSwitch.getRight(), 1386);
    EXPECT_EQ (card.reverseMode.getRight(), 1074);
    EXPECT_EQ (card.startGrid.getRight(), card.reverseMode.getX() - 12);
}

TEST_F (StutterCardTest, KnobMovesReportTheRecordEveryTime)
{
    // The flag true asks for a notification. The knob works in percent and the record in
    // fractions, so 55 must arrive as 0.55.
    card.gateKnob.setValue (55.0, true);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_FLOAT_EQ (changes[0].settings.gate, 0.55f);
    // Returning to the default value is still a change and must be reported, not treated as
    // nothing to say.
    card.gateKnob.setValue (100.0, true);
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_FLOAT_EQ (changes[1].settings.gate, 1.0f);

    card.pitchKnob.setValue (-3.5, true);
    // The filter is signed: a negative percentage reads as Low and a positive one as High, with
    // the sign dropped from the text, so -40 is stored as -0.4 and shown as "Low 40%".
    card.filterKnob.setValue (-40.0, true);
    EXPECT_FLOAT_EQ (changes.back().settings.pitch, -3.5f);
    EXPECT_FLOAT_EQ (changes.back().settings.filter, -0.4f);
    EXPECT_EQ (card.pitchKnob.getValueText(), "-3.5 st");
    EXPECT_EQ (card.filterKnob.getValueText(), "Low 40%");
    EXPECT_EQ (card.getState(), changes.back());
}

TEST_F (StutterCardTest, KnobTextsAndDefaults)
{
    EXPECT_EQ (StutterCard::pitchText (0.0), "0 st");
    EXPECT_EQ (StutterCard::pitchText (2.0), "+2 st");
    EXPECT_EQ (StutterCard::pitchText (1.5), "+1.5 st");
    EXPECT_EQ (StutterCard::filterText (0.0), "Off");
    EXPECT_EQ (StutterCard::filterText (63.0), "High 63%");
    EXPECT_EQ (card.gateKnob.getValueText(), "100%");
    EXPECT_DOUBLE_EQ (card.gateKnob.defaultValue, 100.0);
    EXPECT_DOUBLE_EQ (card.mixKnob.defaultValue, 100.0);
    // The lower end matches the record's own limit: setState raises a smaller gate to 0.1, which
    // is 10 on this knob.
    EXPECT_DOUBLE_EQ (card.gateKnob.getMinimum(), 10.0);
    EXPECT_DOUBLE_EQ (card.pitchKnob.getStep(), 0.5);
    EXPECT_EQ (card.chanceStepper.getValueText(), "60%");
    EXPECT_EQ (card.chanceStepper.largeStep, 10);
    EXPECT_EQ (card.startGrid.getSelectedIndex(), 1);
    // The selector holds an index, not the value: index 1 stands for every 2 and index 2 for every
    // 4, as the state tests below show.
    EXPECT_EQ (card.autoEvery.getSelectedIndex(), 1);
    EXPECT_FALSE (card.autoEvery.isEnabled());
}

TEST_F (StutterCardTest, SetStateSanitisesSilentlyAndRoundTrips)
{
    StutterCard::State s;
    s.settings.gate = 0.02f;
    // An unknown reverse mode falls back to 0 instead of being clamped to the highest mode, unlike
    // the chance, where 150 becomes 100.
    s.settings.reverse = 9;
    s.autoSettings.every = 3;
    s.autoSettings.chance = 150;
    s.autoSettings.enabled = true;
    s.autoSettings.seed = 1234;
    s.latch = true;
    card.setState (s);
    // The owner already knows the record it passes in, so a report here would only echo it back.
    EXPECT_TRUE (changes.empty());
    EXPECT_FLOAT_EQ (card.getState().settings.gate, 0.1f);
    EXPECT_EQ (card.getState().settings.reverse, 0);
    EXPECT_EQ (card.getState().autoSettings.every, 2);
    EXPECT_EQ (card.getState().autoSettings.chance, 100);
    EXPECT_EQ (card.getState().autoSettings.seed, 1234);
    EXPECT_DOUBLE_EQ (card.gateKnob.getValue(), 10.0);
    EXPECT_EQ (card.autoEvery.getSelectedIndex(), 1);
    EXPECT_EQ (card.chanceStepper.getValue(), 100);
    EXPECT_TRUE (card.latchSwitch.getToggleState());
    EXPECT_TRUE (card.autoSwitch.getToggleState());
    EXPECT_FLOAT_EQ (card.graph.getSettings().gate, 0.1f);

    // A clean record comes back as it went in.
    StutterCard::State clean;
    // These lists fill the members by position, so reordering the fields of either settings type
    // changes what is tested, possibly without a compile error.
    clean.settings = { 0.5f, 0.25f, -2.0f, 0.75f, 0.3f, 0.6f, 1 };
    clean.startQuantize = 2;
    clean.autoSettings = { true, 4, 0.5f, 2, 35, 99 };
    card.setState (clean);
    EXPECT_EQ (card.getState(), clean);
    EXPECT_EQ (card.autoLength.getSelectedIndex(), 0);
    EXPECT_EQ (card.autoRate.getSelectedIndex(), 2);
    EXPECT_EQ (card.reverseMode.getSelectedIndex(), 1);
    EXPECT_TRUE (changes.empty());
}

TEST_F (StutterCardTest, StartGridBeyondTheSegmentsIsKeptWithNoneSelected)
{
    card.startGrid.setSelectedIndex (3, true);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].startQuantize, 3);

    // Starting from the current record leaves startQuantize as the only field that differs.
    auto s = card.getState();
    s.startQuantize = 7;
    card.setState (s);
    EXPECT_EQ (card.startGrid.getSelectedIndex(), -1);
    // The selector has no segment for 7, yet the record must keep it. Reading the value back from
    // the selector would replace it with -1.
    EXPECT_EQ (card.getState().startQuantize, 7);
}

TEST_F (StutterCardTest, AutoControlsEditTheirFieldsAndFollowTheSwitch)
{
    card.autoSwitch.setToggleState (true, juce::sendNotification);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_TRUE (changes[0].autoSettings.enabled);
    EXPECT_TRUE (card.autoEvery.isEnabled() && card.chanceStepper.isEnabled());

    card.autoEvery.setSelectedIndex (2, true);
    card.autoLength.setSelectedIndex (2, true);
    card.autoRate.setSelectedIndex (1, true);
    card.chanceStepper.setValue (25, true);
    const auto a = card.getState().autoSettings;
    EXPECT_EQ (a.every, 4);
    EXPECT_FLOAT_EQ (a.length, 2.0f);
    EXPECT_EQ (a.target, 1);
    EXPECT_EQ (a.chance, 25);

    card.autoSwitch.setToggleState (false, juce::sendNotification);
    // The list type is spelled out because the pointers are to different classes and would not
    // deduce to one element type.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &card.autoEvery, &card.autoLength,
                                                                         &card.autoRate, &card.chanceStepper })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_EQ (card.getState().autoSettings.every, 4);
    EXPECT_EQ (card.getState().autoSettings.chance, 25);
    // One report for switching on, four for the edits and one for switching off. Disabling the
    // controls must neither add a report nor clear their values.
    EXPECT_EQ (changes.size(), 6u);

    card.latchSwitch.setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (changes.back().latch);
    card.reverseMode.setSelectedIndex (2, true);
    EXPECT_EQ (changes.back().settings.reverse, 2);
}

TEST_F (StutterCardTest, GraphEditsReachTheKnobsAndTheOwner)
{
    card.graph.keyPressed (key (juce::KeyPress::downKey, true));
    // Exactly one report is expected: bringing the decay knob into line with the graph must not
    // send a second one.
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_FLOAT_EQ (changes[0].settings.decay, 0.2f);
    EXPECT_DOUBLE_EQ (card.decayKnob.getValue(), 20.0);
}

TEST_F (StutterCardTest, SlotPressIsReleasedAnywhere)
{
    const auto slot2 = card.slotBounds (2).getCentre();
    click (slot2);
    EXPECT_EQ (card.getPressedSlot(), 2);
    release ({ 1300, 10 });
    EXPECT_EQ (card.getPressedSlot(), -1);
    // A release with no slot held must be ignored, as must the later one over slot 2, whose press
    // landed outside the grid.
    release ({ 1300, 10 });
    click ({ 1300, 10 }); // not on a slot
    release (slot2);
    // The 10-pixel gap between slots 0 and 1 is no slot.
    click ({ card.slotBounds (0).getRight() + 5, card.slotBounds (0).getCentreY() });
    release ({ 0, 0 });
    EXPECT_EQ (slotEvents, juce::StringArray ({ "pressed 2", "released 2" }));
}

TEST_F (StutterCardTest, SlotStatesIgnoreIndicesOutsideTheGrid)
{
    card.setSlotState (9, StutterCard::slotRepeating);
    card.setSlotState (-1, StutterCard::slotRepeating);
    for (int i = 0; i < StutterCard::slotCount; ++i)
        EXPECT_EQ (card.getSlotState (i), StutterCard::slotIdle);
    card.setSlotState (3, StutterCard::slotSelected);
    EXPECT_EQ (card.getSlotState (3), StutterCard::slotSelected);

    const auto image = render (card);
    // Ten pixels in from the corner is on the slot's face, and remains so when the repeating face
    // moves by 2.
    EXPECT_PIXEL (image, card.slotBounds (3).getX() + 10, card.slotBounds (3).getY() + 10, colours().shellAccent);
    card.setSlotState (3, StutterCard::slotRepeating);
    // A repeating face sits 2 px down and right of the slot's corner.
    const auto lit = render (card);
    EXPECT_PIXEL (lit, card.slotBounds (3).getX() + 10, card.slotBounds (3).getY() + 10, colours().shellAccentAlert);
}

TEST_F (StutterCardTest, HidingTheExtendedControlsNarrowsTheKnobArea)
{
    const auto graphWidth = card.graph.getWidth();
    card.setExtendedControls (false);
    EXPECT_FALSE (card.pitchKnob.isVisible() || card.filterKnob.isVisible() || card.mixKnob.isVisible());
    // Hiding pitch, filter and mix frees one of three knob columns. Its 72 pixels and the 8-pixel
    // gap go to the graph, while the right edge stays at 1074.
    EXPECT_EQ (card.graph.getWidth(), graphWidth + 80);
    EXPECT_EQ (card.gateKnob.getY(), card.decayKnob.getY());
    EXPECT_EQ (card.rampKnob.getX(), card.gateKnob.getX());
    EXPECT_GT (card.rampKnob.getY(), card.gateKnob.getY());
    EXPECT_EQ (card.decayKnob.getRight(), 1074);

    card.setExtendedControls (true);
    EXPECT_TRUE (card.mixKnob.isVisible());
    EXPECT_EQ (card.graph.getWidth(), graphWidth);
}

TEST_F (StutterCardTest, SmallCardsLayOutWithoutNegativeSizes)
{
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (60, 40), juce::Point<int> (500, 120) })
    {
        card.setSize (size.x, size.y);
        for (auto* c : card.getChildren())
            EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0) << size.toString();
        // The image is discarded; painting at this size is the check. The release below ends a
        // press before the next resize.
        render (card);
        click ({ 20, 20 });
        release ({ 20, 20 });
    }
}

TEST_F (StutterCardTest, Pictures)
{
    // These pictures carry no expectations of their own. The card is painted inside a parent so
    // that it inherits the parent's look-and-feel.
    LegacyColourSet::makeActive (LegacyColourSet::defaults());
    juce::Component parent;
    ZemLookAndFeel look;
    parent.setSize (card.getWidth(), card.getHeight());
    parent.addAndMakeVisible (card);
    parent.setLookAndFeel (&look);
    savePicture (render (parent), "stutter_card_default");

    StutterCard::State s;
    s.settings = { 0.7f, 0.3f, 1.5f, 0.35f, -0.4f, 0.8f, 1 };
    s.autoSettings = { true, 4, 0.5f, 1, 45, 0 };
    s.latch = true;
    card.setState (s);
    card.setSlotState (1, StutterCard::slotSelected);
    card.setSlotState (3, StutterCard::slotRepeating);
    card.graph.setDivision (3);
    card.graph.setPlayhead (0.6);
    savePicture (render (parent), "stutter_card_running");

    card.setExtendedControls (false);
    savePicture (render (parent), "stutter_card_basic");
    // The look is declared after the parent and so is destroyed first; the parent has to let go of
    // it before that.
    parent.setLookAndFeel (nullptr);
}
