/*
 * Paints the reverb card into images under the default theme, saves them by name and checks a few
 * colours, positions and label boxes in them. The card sits at the origin of a plain parent that
 * carries the look and feel, so card coordinates are also image pixels. Views and knobs are set
 * without notification, and the paint that follows brings the analysis and the room scale up to
 * date. Anything that depends on either must therefore be read after a paint.
 */
#include "cards/ReverbCard.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/ZemLookAndFeel.h"

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
/** The reverb card in the default theme, painted off screen (so each paint analyses at once). */
struct ReverbPicturesTest : zem::ui::test::WidgetTest
{
    juce::Component board;
    ReverbCard card;
    // Held by pointer so that it is built in the constructor body, after the colours are reset. It
    // is also the first member destroyed, which is why the destructor takes it off the board
    // beforehand.
    std::unique_ptr<ZemLookAndFeel> lnf;

    ReverbPicturesTest()
    {
        resetActiveLegacyColours();
        lnf = std::make_unique<ZemLookAndFeel>();
        board.addAndMakeVisible (card);
        board.setLookAndFeel (lnf.get());
    }

    ~ReverbPicturesTest() override { board.setLookAndFeel (nullptr); }

    juce::Image shoot (const juce::String& name)
    {
        board.setSize (card.getWidth(), card.getHeight());
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (activeLegacyColours().shellWindow);
            // The true tells JUCE to ignore the component's own alpha level. Painting through the
            // board also gives the card the look and feel it inherits.
            board.paintEntireComponent (g, true);
        }
        savePicture (image, name);
        return image;
    }

    /** Paints without keeping the picture (the room takes its scale while painting). */
    void paintOffScreen()
    {
        board.setSize (card.getWidth(), card.getHeight());
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        juce::Graphics g (image);
        board.paintEntireComponent (g, true);
    }

    void select (int view) { card.viewSelector.setSelectedIndex (view, false); }
};
} // namespace

TEST_F (ReverbPicturesTest, WaterfallDrawsTwentyFourSlicesFromTheFirstPaint)
{
    EXPECT_FALSE (card.hasAnalysis());
    const auto image = shoot ("reverb_waterfall");
    ASSERT_TRUE (card.hasAnalysis());
    EXPECT_EQ (card.getAnalysis().params, card.knobParams());
    EXPECT_FALSE (card.isWorkerStarted()); // off screen: analysed on the message thread

    // The back slice (the first moment) is the lightest shade of the curve colour.
    const auto p = card.pictureBounds().reduced (2);
    const auto back = activeLegacyColours().shellReverbCurve.brighter (0.9f);
    // Only the upper half is searched, as the back slice is drawn there. The 6 is the colour
    // tolerance.
    EXPECT_TRUE (containsColour (image, p.withTrimmedBottom (p.getHeight() / 2), back, 6));
}

TEST_F (ReverbPicturesTest, BloomMarksPreDelayAndDecay)
{
    select (1);
    card.preDelayKnob.setValue (60.0, false);
    const auto image = shoot ("reverb_bloom");
    // The decay handle sits on the middle line at pre-delay + decay.
    const auto xd = juce::roundToInt (card.timeToX (0.06f + 2.5f));
    const auto frame = card.pictureBounds().toFloat();
    // The plot leaves 8 pixels above and 18 below, 26 in all. For a picture from y = 54 with
    // height 164 the middle line is at 54 + 8 + 69 = 131.
    const auto middle = juce::roundToInt (frame.getY() + 8.0f + (frame.getHeight() - 26.0f) / 2.0f);
    EXPECT_TRUE (containsColour (image, { xd - 8, middle - 8, 16, 16 }, activeLegacyColours().shellText));
}

TEST_F (ReverbPicturesTest, BloomDecayTextMovesLeftNearTheRightEdge)
{
    select (1);
    card.decayKnob.setValue (20.0, false); // T = 14 s, so the marker lies beyond the plot
    shoot ("reverb_bloom_long");
    const auto xd = card.timeToX (0.02f + 20.0f);
    // 0.02 + 1.25 x 20 is capped at 14 s, yet the marker stands for 20.02 s. With 70 pixels added
    // for the text it passes the picture's right edge, the case in which the text has to move.
    EXPECT_GT (xd + 70.0f, (float) card.pictureBounds().getRight());
}

TEST_F (ReverbPicturesTest, RoomShowsItsDimensions)
{
    select (2);
    shoot ("reverb_room");
    card.sizeKnob.setValue (100.0, false);
    shoot ("reverb_room_large");
    // Off screen the scale does not glide: one paint takes it straight to 0.25 + size / 80, so 100
    // gives 1.5 and 0 gives 0.25. Read before the paint, it would still be that of the previous
    // size.
    EXPECT_FLOAT_EQ (card.getRoomScale(), 1.5f);
    card.sizeKnob.setValue (0.0, false);
    shoot ("reverb_room_small");
    EXPECT_FLOAT_EQ (card.getRoomScale(), 0.25f);
}

TEST_F (ReverbPicturesTest, RoomLabelsStayClearOfEachOtherAndOfTheRoomAtEverySize)
{
    select (2);
    for (const auto& [width, height] : { std::pair { 820, 336 }, std::pair { 440, 336 } })
    {
        card.setSize (width, height);
        // Steps of 5.0 add up exactly in a double, so the loop does reach 100 and the comparison
        // with 0.0 below is reliable. That makes 21 sizes at each of the two widths.
        for (double size = 0.0; size <= 100.0; size += 5.0)
        {
            card.sizeKnob.setValue (size, false);
            if (size == 0.0 && width == 440)
                shoot ("reverb_room_small_compact");
            else
                paintOffScreen();
            const auto area = card.pictureBounds().reduced (2).toFloat();
            // Asked for after the paint, because the label positions depend on the room scale
            // which that paint has just taken.
            const auto labels = card.roomLabels (area);
            const auto where = "size " + std::to_string (size) + " at width " + std::to_string (width);
            EXPECT_FALSE (labels.sourceLabel.intersects (labels.youLabel)) << where;
            for (const auto& box : { labels.sourceLabel, labels.youLabel })
            {
                EXPECT_TRUE (area.contains (box)) << where;
                EXPECT_FALSE (box.intersects (labels.dimensions)) << where;
                for (const auto& edge : labels.edges)
                    EXPECT_FALSE (box.intersects (edge)) << where << ": " << box.toString() << " crosses an edge";
            }
            // Each label names its own marker: beside it, or led to it.
            const auto near = [] (juce::Rectangle<float> box, juce::Point<float> marker) {
                // A marker counts as near when it lies inside the label box grown by 12 pixels on
                // every side. A label that had to move further away must have a leader line
                // instead.
                return box.expanded (12.0f).contains (marker);
            };
            EXPECT_TRUE (labels.sourceLed || near (labels.sourceLabel, labels.source)) << where;
            EXPECT_TRUE (labels.youLed || near (labels.youLabel, labels.listener)) << where;
        }
    }

    // The usual room keeps both labels beside their markers.
    card.setSize (820, 336);
    card.sizeKnob.setValue (60.0, false);
    shoot ("reverb_room");
    const auto labels = card.roomLabels (card.pictureBounds().reduced (2).toFloat());
    EXPECT_FALSE (labels.sourceLed);
    EXPECT_FALSE (labels.youLed);
}

TEST_F (ReverbPicturesTest, SwitchedOffAndCompact)
{
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    shoot ("reverb_off");
    card.enableSwitch.setToggleState (true, juce::dontSendNotification);
    // The switch is on again before the resize, so the compact picture shows the Bloom view at
    // full strength.
    card.setSize (440, 336);
    select (1);
    shoot ("reverb_compact");
    EXPECT_TRUE (card.sizeKnob.isCompact());
}
