/*
 * Checks the bus strip: where it puts its name plate, tap selector, hosted control and content
 * area, when it reports a tap change, and that it does not own what is added to it. The fixture
 * records tap reports and layout calls through the strip's two callbacks, and the tests compare
 * those records after resizing, clicking or calling setters. Components handed to the strip belong
 * to the tests.
 */
#include "cards/BusChannel.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

using namespace zem::ui;

namespace
{
struct BusChannelTest : zem::ui::test::WidgetTest
{
    BusChannel strip { "Aux A" };
    // The values passed to onTapChanged in order, true for pre-fader.
    std::vector<bool> taps;
    int layouts = 0;

    BusChannelTest()
    {
        strip.onTapChanged = [this] (bool pre) { taps.push_back (pre); };
        strip.onLayout = [this] { ++layouts; };
        // Comes after the callbacks are set, so this layout is counted and each test starts with
        // layouts at 1.
        strip.setSize (900, 300);
    }

    // Presses the middle of a segment by calling the handler directly, so the result is there on
    // return. Segment 0 is pre, 1 is post; the index is not checked.
    void clickSegment (int index)
    {
        const auto at = strip.tapSelector.segmentRectangles()[(size_t) index].getCentre();
        strip.tapSelector.mouseDown (mouse (strip.tapSelector, at, left()));
    }
};
} // namespace

TEST_F (BusChannelTest, LayoutOfColumnTapAndContent)
{
    EXPECT_EQ (strip.getName(), "Aux A");
    EXPECT_EQ (strip.getBusName(), "Aux A");
    EXPECT_EQ (strip.tapSelector.getSelectedIndex(), 1);
    EXPECT_TRUE (strip.tapSelector.isCompact());
    // Measured from the bottom: 300 less the 8 margin and the height of 26 gives 266.
    EXPECT_EQ (strip.tapSelector.getBounds(), juce::Rectangle<int> (8, 266, 120, 26));
    // The left edge is 8 + 120 + 8 = 136; the width is 900 - 136 - 8 = 756.
    EXPECT_EQ (strip.getContentArea(), juce::Rectangle<int> (136, 8, 756, 284));
    EXPECT_EQ (strip.namePlate(), juce::Rectangle<int> (8, 8, 120, 28));
    EXPECT_EQ (layouts, 1);

    juce::Component selector;
    strip.setContent (&selector);
    EXPECT_EQ (selector.getParentComponent(), &strip);
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (8, 66, 120, 26));
    EXPECT_EQ (layouts, 2);

    // The same control again only lays out again; none removes it without deleting it.
    strip.setContent (&selector);
    EXPECT_EQ (layouts, 3);
    EXPECT_EQ (strip.getContent(), &selector);
    strip.setContent (nullptr);
    EXPECT_EQ (selector.getParentComponent(), nullptr);
    EXPECT_EQ (strip.getContent(), nullptr);

    // Narrow and short strips keep every size non-negative.
    strip.setContent (&selector);
    strip.setSize (100, 40);
    EXPECT_EQ (strip.namePlate().getWidth(), 84);
    // The left edge stays at 136 although the strip is 100 wide; the width would be -44 and is
    // held at 0.
    EXPECT_EQ (strip.getContentArea(), juce::Rectangle<int> (136, 8, 0, 24));
    EXPECT_EQ (strip.tapSelector.getBounds(), juce::Rectangle<int> (8, 8, 84, 24));
    // The hosted control is pulled up from 66 to the inner bottom edge at 32, where no height is
    // left.
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (8, 32, 84, 0));
    strip.setSize (10, 10);
    EXPECT_EQ (strip.getContentArea(), juce::Rectangle<int> (136, 8, 0, 0));
    EXPECT_EQ (strip.tapSelector.getBounds(), juce::Rectangle<int> (8, 8, 0, 0));
}

TEST_F (BusChannelTest, TapChoiceReportsOnlyUserAndNotifyingChanges)
{
    // Moves the strip off its post-fader default in silence, so that the first click below is a
    // real change.
    strip.setPreFader (true, false);
    EXPECT_TRUE (strip.isPreFader());
    EXPECT_TRUE (taps.empty());

    clickSegment (1);
    ASSERT_EQ (taps, std::vector<bool> { false });
    clickSegment (0);
    EXPECT_EQ (taps, (std::vector<bool> { false, true }));

    strip.setPreFader (true, true); // unchanged: silent
    EXPECT_EQ (taps.size(), 2u);
    strip.setPreFader (false, true);
    EXPECT_EQ (taps, (std::vector<bool> { false, true, false }));
}

TEST_F (BusChannelTest, RenameAndCardsAreKeptNotOwned)
{
    strip.setName ("Aux B");
    EXPECT_EQ (strip.getBusName(), "Aux B");
    EXPECT_EQ (strip.getName(), "Aux B");

    auto card = std::make_unique<juce::Component>();
    strip.addCard (*card, false);
    EXPECT_EQ (card->getParentComponent(), &strip);
    EXPECT_FALSE (card->isVisible());
    EXPECT_TRUE (card->getBounds().isEmpty()); // the owner places it
    // Adding the same card again just applies the new visibility.
    strip.addCard (*card, true);
    EXPECT_TRUE (card->isVisible());
    // The card is taken out before its unique_ptr deletes it, as the strip lives on.
    strip.removeChildComponent (card.get());
}

TEST_F (BusChannelTest, PictureWithAHostedSelectorAndACard)
{
    juce::Component parent;
    ZemLookAndFeel look;
    SegmentedControl model { { "Digital", "Analog" }, 0 };
    model.setCompact (true);
    juce::Label card ("card", "reverb card");
    strip.setSize (520, 260);
    strip.setContent (&model);
    strip.addCard (card, true);
    // Replaces the fixture's counter and captures local variables, so it is valid only within this
    // test body.
    strip.onLayout = [&] { card.setBounds (strip.getContentArea()); };
    // The size was set before the callback existed, so the layout is run by hand to place the
    // card.
    strip.resized();
    parent.setSize (strip.getWidth(), strip.getHeight());
    parent.addAndMakeVisible (strip);
    parent.setLookAndFeel (&look);
    const auto image = render (parent);
    savePicture (image, "bus_channel_aux");
    EXPECT_PIXEL (image, 4, 150, colours().shellElevated);
    EXPECT_PIXEL (image, 10, 10, colours().shellText); // name plate
    // The look-and-feel is declared after the parent and is destroyed first, so the parent must
    // let go of it here.
    parent.setLookAndFeel (nullptr);
}
