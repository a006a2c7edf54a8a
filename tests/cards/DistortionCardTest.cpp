/*
 * Verifies DistortionCard's controls and layouts, and that its picture is a real DriveStage run on
 * a test sine. The card's own render() computes the dry and shaped samples from the controls,
 * while the fixture's render (card) paints the card and triggers that computation when it is
 * needed. The display range follows the peak of the shaped signal, so it is current only after one
 * of the two. Auto Level cuts across many tests: while it is on, the Level knob is dimmed and has
 * no effect on the picture.
 */
#include "cards/DistortionCard.h"

#include "dsp/DriveStage.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
struct DistortionCardTest : zem::ui::test::WidgetTest
{
    DistortionCard card;
    int changes = 0;

    DistortionCardTest() { card.onChange = [this] { ++changes; }; }

    // Largest distance between a and b scaled by scaleB, used to show that one picture is a
    // multiple of another. The loop follows a, so b must be at least as long, and an empty a gives
    // 0.
    static float maxDifference (const std::vector<float>& a, const std::vector<float>& b, float scaleB = 1.0f)
    {
        float d = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, std::abs (a[i] - b[i] * scaleB));
        return d;
    }
};
} // namespace

TEST_F (DistortionCardTest, BuiltCardHasItsControlsAndTheNormalLayout)
{
    EXPECT_EQ (card.getWidth(), 400);
    EXPECT_EQ (card.getHeight(), 326);
    EXPECT_TRUE (card.onSwitch.getToggleState() && card.autoLevel.getToggleState());
    EXPECT_EQ (card.getStyle(), 2);
    EXPECT_EQ (card.driveKnob.getValueText(), "2.0");
    EXPECT_EQ (card.levelKnob.getValueText(), "50%");
    // Auto Level starts on, so the Level knob is dimmed from the beginning.
    EXPECT_NEAR (card.levelKnob.getAlpha(), 0.45f, 1.0f / 255.0f); // stored in 8 bits
    EXPECT_EQ (card.orderHandle.getOrderNumber(), 1);
    EXPECT_FALSE (card.isCompactLayout());
    EXPECT_EQ (card.curveArea(), juce::Rectangle<int> (14, 54, 372, 94));
    EXPECT_EQ (card.captionArea(), juce::Rectangle<int> (14, 264, 372, 18));
    EXPECT_EQ (card.styleSelector.getBounds(), juce::Rectangle<int> (14, 282, 372, 30));
    // 372 pixels make three slots of 124, and a 72-pixel knob centred in the first starts at 14 +
    // 26 = 40.
    EXPECT_EQ (card.driveKnob.getBounds(), juce::Rectangle<int> (40, 169, 72, 92));
    EXPECT_EQ (card.autoLevel.getRight(), 386);
}

TEST_F (DistortionCardTest, StyleSegmentsMapToTheDriveStage)
{
    // Segments and stage styles are numbered differently: segment 2 is style 0 and segment 0 is
    // style 2, while 4 is 4 in both. Code that mixes the two numbers up would pick the wrong
    // shape.
    card.styleSelector.setSelectedIndex (2, true); // "Soft Clip"
    EXPECT_EQ (card.getStyle(), 0);
    EXPECT_EQ (changes, 1);
    card.setStyle (2, juce::dontSendNotification);
    EXPECT_EQ (card.styleSelector.getSelectedIndex(), 0);
    // An unknown style is ignored completely: the selection stays and nothing is reported, even
    // though notification was asked for.
    card.setStyle (9, juce::sendNotification);
    EXPECT_EQ (card.styleSelector.getSelectedIndex(), 0);
    card.setStyle (4, juce::sendNotification);
    EXPECT_EQ (card.styleSelector.getSelectedIndex(), 4);
    EXPECT_EQ (changes, 2);
    card.styleSelector.setSelectedIndex (-1, false);
    // Without a selection the card falls back to the style of the first segment.
    EXPECT_EQ (card.getStyle(), 2);
}

TEST_F (DistortionCardTest, LevelMapsFiftyPercentToUnityAndReachesDouble)
{
    EXPECT_FLOAT_EQ (DistortionCard::outputLevelFor (0.0), 0.0f);
    EXPECT_FLOAT_EQ (DistortionCard::outputLevelFor (50.0), 1.0f);
    EXPECT_FLOAT_EQ (DistortionCard::outputLevelFor (75.0), 1.5f);
    EXPECT_FLOAT_EQ (DistortionCard::outputLevelFor (100.0), 2.0f);
    card.levelKnob.setValue (100.0, false);
    // Percent / 50 is the gain, so the knob's top meets the stage's own limit exactly and no part
    // of its travel is lost.
    EXPECT_FLOAT_EQ (card.outputLevel(), zem::dsp::DriveStage::maxLevel);
}

TEST_F (DistortionCardTest, AutoLevelDimsTheLevelKnobAndThePictureIgnoresIt)
{
    card.render();
    // Kept as a copy, because the next render replaces the card's samples.
    const auto unity = card.shapedSamples();
    card.levelKnob.setValue (80.0, true);
    card.render();
    EXPECT_EQ (card.shapedSamples(), unity);
    EXPECT_NEAR (card.levelKnob.getAlpha(), 0.45f, 1.0f / 255.0f); // stored in 8 bits

    // The notification matters here, since it is what restores the knob's opacity and adds the
    // second reported change.
    card.autoLevel.setToggleState (false, juce::sendNotification);
    EXPECT_FLOAT_EQ (card.levelKnob.getAlpha(), 1.0f);
    card.render();
    // 80% is a gain of 80 / 50 = 1.6, so the new samples must equal 1.6 times the unity picture.
    EXPECT_LT (maxDifference (card.shapedSamples(), unity, 1.6f), 1e-4f);
    EXPECT_EQ (changes, 2);
}

TEST_F (DistortionCardTest, LevelAboveFiftyPercentIsDrawnLouder)
{
    card.autoLevel.setToggleState (false, juce::dontSendNotification);
    card.levelKnob.setValue (50.0, false);
    card.render();
    const auto half = card.shapedSamples();
    const auto halfDry = card.drySamples();
    card.levelKnob.setValue (100.0, false);
    card.render();
    // Twice the gain, not clamped back to the 50 % picture.
    EXPECT_LT (maxDifference (card.shapedSamples(), half, 2.0f), 1e-4f);
    // The dry line takes the same gain, which keeps the two lines comparable at any level.
    EXPECT_LT (maxDifference (card.drySamples(), halfDry, 2.0f), 1e-6f);
    // Guards the checks above: two silent pictures would also be exact multiples of each other.
    EXPECT_GT (maxDifference (card.shapedSamples(), half), 0.3f);
}

TEST_F (DistortionCardTest, PictureIsTheDriveStageRunOnTwoPeriodsOfTheTestSine)
{
    card.setStyle (1, juce::dontSendNotification);
    card.driveKnob.setValue (3.0, false);
    card.mixKnob.setValue (60.0, false);
    card.render();
    ASSERT_EQ (card.shapedSamples().size(), (size_t) DistortionCard::pictureSamples);

    zem::dsp::DriveStage reference;
    reference.prepare (48000.0f);
    reference.style = 1;
    reference.setDrive (3.0f);
    reference.setMix (0.6f);
    // Auto Level is on in the card, so the reference runs at unity whatever the Level knob says.
    reference.setLevel (1.0f);
    float peak = 0.0f, worst = 0.0f;
    // The first 8192 samples go through the stage without being compared; the 819 after them are
    // the picture. The reference needs the same lead-in, as earlier samples may still affect later
    // ones.
    for (int i = 0; i < 8192 + 819; ++i)
    {
        // 4096 samples hold 10 whole cycles, so restarting the index there leaves no jump. One
        // cycle is 409.6 samples, which makes 819 about two, and the picture starts at phase 0
        // because 8192 is 2 x 4096.
        const float t = 0.8f * std::sin ((float) (i % 4096) * 20.0f * juce::MathConstants<float>::pi / 4096.0f);
        const float u = reference.processSample (t);
        if (i >= 8192)
        {
            worst = std::max (worst, std::abs (u - card.shapedSamples()[(size_t) (i - 8192)]));
            EXPECT_FLOAT_EQ (card.drySamples()[(size_t) (i - 8192)], t);
            peak = std::max (peak, std::abs (u));
        }
    }
    EXPECT_LT (worst, 1e-4f);
    // The range leaves 8% above the peak but never falls below 1.15, so it starts to grow once the
    // peak passes about 1.065.
    EXPECT_FLOAT_EQ (card.getLevelRange(), std::max (1.08f * peak, 1.15f));
    EXPECT_NEAR (card.drySamples()[0], 0.0f, 1e-6f); // starts at phase 0
}

TEST_F (DistortionCardTest, NoDriveLeavesTheShapedLineOnTheDryLine)
{
    card.driveKnob.setValue (0.0, false);
    card.render();
    EXPECT_LT (maxDifference (card.shapedSamples(), card.drySamples()), 1e-5f);
    EXPECT_FLOAT_EQ (card.getLevelRange(), 1.15f); // a 0.8 sine never widens the range
}

TEST_F (DistortionCardTest, DashedUnityLinesOnlyWhenThePeakPassesThem)
{
    // Paints first and reads the range afterwards, because painting is what brings the range up to
    // date.
    const auto dashPixel = [this] {
        // The +1 line at 1.6 x 1.08 range: plot 78 high, middle at 101.
        const auto image = render (card);
        const auto plot = card.curveArea().toFloat().reduced (10.0f, 8.0f);
        // With a range of 1.728 the line lies 39 / 1.728 = 22.6 pixels above the middle, at y =
        // 78. The strip searched is 3 rows high to allow for rounding and 40 pixels wide so that a
        // gap between dashes cannot hide the line.
        const int y = juce::roundToInt (plot.getCentreY() - (plot.getHeight() / 2.0f) / card.getLevelRange());
        return card.getLevelRange() > 1.2f && containsColour (image, { 30, y - 1, 40, 3 },
                                                               zem::ui::test::blended (colours().shellElevated,
                                                                                       colours().shellDistortionCurve.withMultipliedAlpha (0.4f)),
                                                               12);
    };
    card.driveKnob.setValue (0.0, false);
    EXPECT_FALSE (dashPixel());
    // With Auto Level off, a level of 100% doubles the 0.8 sine to the 1.6 peak.
    card.autoLevel.setToggleState (false, juce::dontSendNotification);
    card.levelKnob.setValue (100.0, false); // a 1.6 peak
    EXPECT_TRUE (dashPixel());
    EXPECT_NEAR (card.getLevelRange(), 1.08f * 1.6f, 1e-3f);
}

TEST_F (DistortionCardTest, RepaintsWithUnchangedControlsReuseThePicture)
{
    render (card);
    render (card);
    EXPECT_EQ (card.renderCount(), 1);
    card.mixKnob.setValue (50.0, false);
    render (card);
    EXPECT_EQ (card.renderCount(), 2);
    // The reuse goes by what affects the samples, not by knob positions, so a Level change without
    // effect must not cost a new computation.
    card.levelKnob.setValue (90.0, false); // ignored under Auto Level
    render (card);
    EXPECT_EQ (card.renderCount(), 2);
}

TEST_F (DistortionCardTest, LowCurveAreaShowsOnlyItsPanel)
{
    // Hidden before the resize, so that the layout done by setSize already takes it into account.
    card.autoLevel.setVisible (false);
    card.setSize (400, 90);
    ASSERT_TRUE (card.isCompactLayout());
    ASSERT_LT (card.curveArea().getHeight(), 30);
    render (card);
    // Below 30 pixels no curve is drawn, so painting must not compute one either.
    EXPECT_EQ (card.renderCount(), 0);
}

TEST_F (DistortionCardTest, CompactLayoutPutsTheStylesInTheHeading)
{
    card.autoLevel.setVisible (false);
    card.setSize (400, 200);
    EXPECT_TRUE (card.isCompactLayout());
    EXPECT_TRUE (card.captionArea().isEmpty());
    // The selector ends at 236 + 150 = 386, the card's right margin, and the caption row is given
    // up.
    EXPECT_EQ (card.styleSelector.getBounds(), juce::Rectangle<int> (236, 14, 150, 30));
    EXPECT_EQ (card.curveArea(), juce::Rectangle<int> (14, 54, 372, 40));
    EXPECT_TRUE (card.driveKnob.isCompact());
}

TEST_F (DistortionCardTest, Pictures)
{
    // The colour set is shared, so the defaults are made active before anything is painted.
    LegacyColourSet::makeActive (LegacyColourSet::defaults());
    juce::Component parent;
    ZemLookAndFeel look;
    parent.setSize (card.getWidth(), card.getHeight());
    parent.addAndMakeVisible (card);
    parent.setLookAndFeel (&look);
    savePicture (render (parent), "distortion_card_default");

    card.setStyle (1, juce::dontSendNotification);
    // Sent with notification so that the Level knob appears at full opacity in the picture.
    card.autoLevel.setToggleState (false, juce::sendNotification);
    card.levelKnob.setValue (100.0, false);
    card.driveKnob.setValue (3.5, false);
    savePicture (render (parent), "distortion_card_hardclip_loud");

    card.setStyle (3, juce::dontSendNotification);
    card.levelKnob.setValue (50.0, false);
    card.mixKnob.setValue (70.0, false);
    card.onSwitch.setToggleState (false, juce::dontSendNotification);
    savePicture (render (parent), "distortion_card_foldback_off");

    card.autoLevel.setVisible (false);
    card.setStyle (4, juce::dontSendNotification);
    card.onSwitch.setToggleState (true, juce::dontSendNotification);
    card.setSize (400, 230);
    parent.setSize (400, 230);
    savePicture (render (parent), "distortion_card_compact_bitcrusher");
    // Takes the look off before the local object is destroyed; the card itself outlives both
    // locals.
    parent.setLookAndFeel (nullptr);
}
