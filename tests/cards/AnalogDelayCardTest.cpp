/*
 * Checks the analog delay card without opening a window: its starting values, the echo levels and
 * shapes behind its picture, the painted signs, tiny sizes and a few saved images. Tests set knobs
 * and switches, mostly without notification, then read the result from echoLevels(), from the
 * shapes after rebuild(), or from rendered pixels. The shapes are cached in the card, so a test
 * about them has to call rebuild() after a change.
 */
#include "cards/AnalogDelayCard.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/ZemLookAndFeel.h"

#include <algorithm>
#include <cmath>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
struct AnalogDelayCardTest : zem::ui::test::WidgetTest
{
    AnalogDelayCard card;
    // Counts onChange calls; setters told not to notify must leave it alone.
    int changes = 0;

    AnalogDelayCardTest()
    {
        card.onChange = [this] { ++changes; };
    }

    // Largest absolute sample, so a negative swing counts too; an empty vector gives 0.
    static float peak (const std::vector<float>& v)
    {
        float p = 0.0f;
        for (const auto x : v)
            p = std::max (p, std::abs (x));
        return p;
    }

    /** The card in the default theme, written to build/pictures. */
    void picture (const juce::String& name)
    {
        resetActiveLegacyColours();
        ZemLookAndFeel lnf;
        juce::Component board;
        board.setSize (card.getWidth(), card.getHeight());
        board.addAndMakeVisible (card);
        board.setLookAndFeel (&lnf);
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        {
            // The Graphics ends with this block, so drawing is finished before the image is saved.
            juce::Graphics g (image);
            g.fillAll (activeLegacyColours().shellWindow);
            board.paintEntireComponent (g, true);
        }
        savePicture (image, name);
        // The card is a fixture member and outlives the board and the look-and-feel, so both ties
        // are undone here and the next picture() call can build its own.
        board.setLookAndFeel (nullptr);
        board.removeChildComponent (&card);
    }
};
} // namespace

TEST_F (AnalogDelayCardTest, StartsWithItsDefaults)
{
    EXPECT_EQ (card.getWidth(), 440);
    EXPECT_EQ (card.getHeight(), 332);
    EXPECT_TRUE (card.enableSwitch.getToggleState());
    EXPECT_FALSE (card.freezeSwitch.getToggleState());
    EXPECT_EQ (card.orderHandle.getOrderNumber(), 2);
    EXPECT_DOUBLE_EQ (card.timeKnob.getValue(), 280.0);
    EXPECT_TRUE (card.timeKnob.isLogarithmic());
    EXPECT_DOUBLE_EQ (card.feedbackKnob.getMaximum(), 110.0);
    EXPECT_EQ (card.timeKnob.getValueText(), "280 ms");
    // From 280 ms to 1000 ms the text changes unit, to seconds with two decimals.
    EXPECT_EQ (card.timeKnob.formatValue (1000.0), "1.00 s");
    EXPECT_EQ (card.feedbackKnob.getValueText(), "60%");
    // Construction alone builds no shapes.
    EXPECT_TRUE (card.getEchoShapes().empty());
    EXPECT_FALSE (card.isAnimating()); // not showing
}

TEST_F (AnalogDelayCardTest, BurstRisesFromSilenceAndPeaksAt085)
{
    const auto& burst = card.getSourceBurst();
    EXPECT_FLOAT_EQ (burst[0], 0.0f);
    float p = 0.0f;
    for (const auto v : burst)
        p = std::max (p, std::abs (v));
    EXPECT_FLOAT_EQ (p, 0.85f);
}

TEST_F (AnalogDelayCardTest, EchoLevelsFollowTheSaturatingLoop)
{
    struct Case
    {
        double feedback;
        bool freeze;
        size_t count;
    };
    // Freeze at 0% feedback gives the same 14 echoes as 110% feedback, while 0% without Freeze
    // leaves only the first echo at full level.
    for (const auto& k : { Case { 0.0, false, 1 }, Case { 60.0, false, 6 }, Case { 0.0, true, 14 }, Case { 110.0, false, 14 },
                           Case { 30.0, false, 3 } })
    {
        card.feedbackKnob.setValue (k.feedback, false);
        card.freezeSwitch.setToggleState (k.freeze, juce::dontSendNotification);
        const auto levels = card.echoLevels();
        EXPECT_EQ (levels.size(), k.count) << k.feedback << (k.freeze ? " frozen" : "");
        EXPECT_FLOAT_EQ (levels.front(), 1.0f);
        for (size_t i = 1; i < levels.size(); ++i)
        {
            EXPECT_LT (levels[i], levels[i - 1]);
            EXPECT_GE (levels[i], 0.04f);
        }
    }
    // The last case left Feedback at 30%, so 60% is set again; its six levels also keep the loop
    // below inside the vector.
    card.freezeSwitch.setToggleState (false, juce::dontSendNotification);
    card.feedbackKnob.setValue (60.0, false);
    const auto levels = card.echoLevels();
    // Saturation takes most from loud echoes: the first step falls to 0.52 instead of 0.60, while
    // 0.30 to 0.18 is the plain 60%.
    const float expected[] = { 1.0f, 0.52f, 0.30f, 0.18f, 0.11f, 0.06f };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (levels[i], expected[i], 0.01f) << i;
}

TEST_F (AnalogDelayCardTest, ShapesDarkenPerEchoAndRebuildOnlyForTheirKey)
{
    card.rebuild();
    const auto& shapes = card.getEchoShapes();
    ASSERT_EQ (shapes.size(), 6u);
    const auto& burst = card.getSourceBurst();
    // The first echo is the burst unchanged. Later ones are brought back to its 0.85 peak although
    // echoLevels() falls, so the shapes differ in form, not size.
    EXPECT_TRUE (std::equal (burst.begin(), burst.end(), shapes[0].begin()));
    for (size_t j = 1; j < shapes.size(); ++j)
    {
        EXPECT_NEAR (peak (shapes[j]), 0.85f, 1e-5f) << j;
        EXPECT_NE (shapes[j], shapes[j - 1]);
    }
    EXPECT_EQ (card.getRebuildCount(), 1);

    // Time and Mix leave the shapes alone; Warmth, Feedback and Freeze rebuild them.
    card.timeKnob.setValue (700.0, true);
    card.mixKnob.setValue (10.0, true);
    (void) render (card);
    EXPECT_EQ (card.getRebuildCount(), 1);
    card.warmthKnob.setValue (0.0, true);
    card.rebuild();
    EXPECT_EQ (card.getRebuildCount(), 2);
    card.freezeSwitch.setToggleState (true, juce::dontSendNotification);
    card.rebuild();
    EXPECT_EQ (card.getRebuildCount(), 3);
    EXPECT_EQ (card.getEchoShapes().size(), 14u);
    // Time, Mix and Warmth notified; the Freeze toggle was set silently.
    EXPECT_EQ (changes, 3);
}

TEST_F (AnalogDelayCardTest, SignsShowFreezeOrSelfOscillation)
{
    const auto p = card.pictureBounds();
    const auto warning = juce::Rectangle<int> (p.getX() + 11, p.getY() + 11, 6, 6);
    const auto sign = juce::Rectangle<int> (p.getRight() - 30, p.getY() + 10, 4, 4);

    card.feedbackKnob.setValue (105.0, false);
    auto image = render (card);
    EXPECT_TRUE (containsColour (image, warning, colours().shellAnalogDelayCurve, 0));
    EXPECT_FALSE (containsColour (image, sign, colours().shellDelayCurve, 0));

    // Feedback is still 105%, so this shows that Freeze replaces the warning with its own sign.
    card.freezeSwitch.setToggleState (true, juce::dontSendNotification);
    image = render (card);
    EXPECT_FALSE (containsColour (image, warning, colours().shellAnalogDelayCurve, 0));
    EXPECT_TRUE (containsColour (image, sign, colours().shellDelayCurve, 0));
}

TEST_F (AnalogDelayCardTest, NarrowPictureShowsOnlyItsFrame)
{
    card.setSize (100, 332); // a 72-pixel picture
    // Guards the premise: with wider margins or a new size the pixel loop would test something
    // else.
    ASSERT_LT (card.pictureBounds().getWidth(), 80);
    const auto image = render (card);
    const auto inside = card.pictureBounds().reduced (2);
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), colours().shellElevated) << x << ", " << y;
    // Painting a picture this narrow does not build the shapes either.
    EXPECT_TRUE (card.getEchoShapes().empty());
    // Nothing is asserted for the empty card; painting it just has to return.
    card.setSize (0, 0);
    (void) render (card);
}

TEST_F (AnalogDelayCardTest, Pictures)
{
    picture ("analog_delay_default");
    card.freezeSwitch.setToggleState (true, juce::dontSendNotification);
    card.warmthKnob.setValue (100.0, false);
    card.wobbleKnob.setValue (0.0, false);
    picture ("analog_delay_freeze");
    // Warmth 100 and Wobble 0 carry over from the second picture into the third.
    card.freezeSwitch.setToggleState (false, juce::dontSendNotification);
    card.feedbackKnob.setValue (0.0, false);
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    picture ("analog_delay_dry_off");
}
