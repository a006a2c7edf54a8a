/*
 * Checks CompSaturationCard's controls, its transfer curve and the values its picture is drawn
 * from, then renders it in several sizes and modes. The meter goes through setMeter, which stores
 * a cleaned target, and advance, which smooths it and also moves the animation clock and the
 * reels. The smoothed level and the drive together make the heat, while mode, drive and mix shape
 * the curve from which the harmonics come. The enable switch overrides these and leaves a straight
 * line. Each test starts from a fresh card, but steps inside a test build on one another.
 */
#include "cards/CompSaturationCard.h"
#include "dsp/MasterMeterSnapshot.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>
#include <limits>

using namespace zem::ui;

namespace
{
// The callback captures the fixture, and the card is a member of it, so the two live equally long.
// Tests compare the count to see whether a change was reported.
struct CompSaturationCardTest : zem::ui::test::WidgetTest
{
    CompSaturationCard card;
    int changes = 0;

    CompSaturationCardTest() { card.onChange = [this] { ++changes; }; }

    void run (int ticks)
    {
        // Each tick is 60 ms after the card's last one, so repeated calls add up on a single
        // clock.
        for (int i = 0; i < ticks; ++i)
            card.advance (card.lastTickMs + 60.0);
    }
};
} // namespace

TEST_F (CompSaturationCardTest, BuiltStateTextsAndLayout)
{
    EXPECT_EQ (card.getWidth(), 440);
    EXPECT_EQ (card.getHeight(), 420);
    EXPECT_EQ (card.orderNumber, 3);
    EXPECT_TRUE (card.enableSwitch.getToggleState());
    EXPECT_TRUE (card.modeSelector.isCompact());
    EXPECT_EQ (card.getMode(), 0);
    EXPECT_EQ (card.driveKnob.getValueText(), "+4.0 dB");
    EXPECT_EQ (card.toneKnob.getValueText(), "18 kHz");
    EXPECT_TRUE (card.toneKnob.isLogarithmic());
    EXPECT_EQ (card.mixKnob.getValueText(), "100%");

    EXPECT_EQ (card.enableSwitch.getBounds(), juce::Rectangle<int> (46, 17, 34, 24));
    EXPECT_EQ (card.modeSelector.getRight(), 426);
    EXPECT_EQ (card.pictureArea, juce::Rectangle<int> (14, 54, 412, 248));
    EXPECT_EQ (card.driveKnob.getBounds(), juce::Rectangle<int> (46, 314, 72, 92));
    EXPECT_EQ (card.mixKnob.getBounds(), juce::Rectangle<int> (321, 314, 72, 92));

    // Having no segment selected must still give a usable model index, so -1 falls back to mode 0.
    card.modeSelector.setSelectedIndex (-1, false);
    EXPECT_EQ (card.getMode(), 0);
    card.modeSelector.setSelectedIndex (2, false);
    EXPECT_EQ (card.getMode(), 2);
}

TEST_F (CompSaturationCardTest, TransferCurveValues)
{
    struct Case
    {
        float x;
        int model;
        // Drive is in dB and amount is the mix from 0 to 1; at amount 0 the input comes back
        // unchanged, as the case 0.7 gives 0.7.
        float drive, amount, expected;
    };
    // Values worked out independently from the three shapes, their normalisation and compensation.
    const Case cases[] = {
        { 1.0f, 0, 0.0f, 1.0f, 1.0f },          { -1.0f, 0, 0.0f, 1.0f, -1.0f },
        { 0.5f, 0, 6.0f, 1.0f, 0.6394260f },    { 0.5f, 1, 6.0f, 1.0f, 0.5886970f },
        { -0.5f, 1, 6.0f, 1.0f, -0.5636001f },  { 0.5f, 2, 12.0f, 1.0f, 0.0714636f },
        { -1.0f, 2, 12.0f, 1.0f, -0.6757717f }, { 0.3f, 0, 18.0f, 0.5f, 0.4354123f },
        { 0.0f, 2, 18.0f, 1.0f, 0.0f },         { 0.7f, 1, 9.0f, 0.0f, 0.7f },
    };
    // The cases also fix the symmetry of the shapes. Model 1 bends the halves differently, with
    // 0.5 giving 0.5887 and -0.5 giving -0.5636, and model 2 still maps 0 to 0 at 18 dB, so
    // silence gets no offset.
    for (const auto& c : cases)
        EXPECT_NEAR (CompSaturationCard::transfer (c.x, c.model, c.drive, c.amount), c.expected, 2e-6f)
            << c.x << " model " << c.model << " drive " << c.drive;

    // Drive 0, Mix 100 %, Console through the card's own controls: tanh (x) / tanh (1).
    card.driveKnob.setValue (0.0, false);
    // At 0 dB the gain is 1 but the curve still bends: 0.5 comes out as 0.4621 / 0.7616, about
    // 0.607.
    EXPECT_NEAR (card.transferAt (0.5f), std::tanh (0.5f) / std::tanh (1.0f), 1e-6f);
    // Off: the straight diagonal and no heat.
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    // The high drive comes after switching off, to show that it has no influence while the card is
    // off.
    card.driveKnob.setValue (18.0, false);
    EXPECT_EQ (card.transferAt (0.37f), 0.37f);
    EXPECT_EQ (card.heat(), 0.0f);
}

TEST_F (CompSaturationCardTest, HeatFollowsDriveAndTheSmoothedMeter)
{
    card.driveKnob.setValue (9.0, false);
    // The meter rests at -60 dB, an amplitude of 10^(-60 / 20) = 0.001, so the level adds just
    // 0.00035 to the 0.425 from the drive.
    EXPECT_NEAR (card.heat(), 0.425f + 0.35f * 0.001f, 1e-6f);
    card.setMeter (0.0f);
    EXPECT_EQ (card.smoothedMeter, -60.0f); // only stored
    run (1); // 60 ms against a 40 ms constant
    // 60 / 40 = 1.5 time constants leave exp (-1.5) = 0.223 of the way to go, so the meter stands
    // near -13.4 dB.
    EXPECT_NEAR (card.smoothedMeter, -60.0f * std::exp (-1.5f), 1e-3f);
    run (100);
    EXPECT_NEAR (card.level(), 1.0f, 1e-4f);
    card.driveKnob.setValue (18.0, false);
    EXPECT_EQ (card.heat(), 1.0f);

    // Smoothing feeds each result into the next, so a single NaN let in would never leave again.
    // It is replaced when it is stored.
    card.setMeter (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (card.meterLevel, -120.0f);
    run (3);
    EXPECT_TRUE (std::isfinite (card.smoothedMeter));
}

TEST_F (CompSaturationCardTest, AnimationAdvancesTheReelsAtTapeSpeed)
{
    run (10);
    EXPECT_NEAR (card.animationTime, 0.6, 1e-9);
    // The reel scale is the smaller of 0.3 x 248 = 74.4 and 0.12 x 412 = 49.44, so here the width
    // decides.
    const double s = std::min (0.3 * 248, 0.12 * 412); // 49.44
    // The tape runs at 34 pixels a second, and speed over radius gives the turn. After 0.6 s the
    // left reel, with radius 42.5, stands at -0.48 rad and the right one, with radius 27.7, at
    // -0.74.
    EXPECT_NEAR (card.leftReelPhase, -0.6 * 34.0 / (0.86 * s), 1e-9);
    EXPECT_NEAR (card.rightReelPhase, -0.6 * 34.0 / (0.56 * s), 1e-9);

    // A long hidden spell counts as 0.1 s; a picture of no size keeps the reels still.
    card.advance (card.lastTickMs + 5000.0);
    EXPECT_NEAR (card.animationTime, 0.7, 1e-9);
    // An empty picture makes the reel radius zero, and dividing the tape speed by it would ruin
    // the phases.
    card.pictureArea = {};
    const double left = card.leftReelPhase;
    run (3);
    EXPECT_EQ (card.leftReelPhase, left);
}

TEST_F (CompSaturationCardTest, HarmonicsOfTheCurve)
{
    card.setMeter (-3.0f);
    // Three seconds are 75 of the meter's 40 ms constants, so it has settled at -3 dB.
    run (50);
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    auto h = card.harmonicLevels();
    // Entry k holds harmonic k + 1 in dB relative to the fundamental, so h[0] is 0, h[1] the
    // second harmonic and h[2] the third.
    EXPECT_NEAR (h[0], 0.0f, 1e-5f);
    for (size_t k = 1; k < 8; ++k)
        EXPECT_LT (h[k], -100.0f) << k; // a straight line makes no harmonics

    card.enableSwitch.setToggleState (true, juce::dontSendNotification);
    card.driveKnob.setValue (12.0, false);
    h = card.harmonicLevels();
    EXPECT_GT (h[2], -30.0f);  // the symmetric console curve makes odd harmonics
    EXPECT_LT (h[1], -100.0f); // and no even ones
    card.modeSelector.setSelectedIndex (2, false);
    h = card.harmonicLevels();
    EXPECT_GT (h[1], -40.0f); // the biased tube makes the second
}

TEST_F (CompSaturationCardTest, WaveformAndUserChanges)
{
    std::vector<float> samples (300);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) i / 300.0f;
    card.pushWaveform (samples.data(), 300);
    EXPECT_EQ (card.waveformCount, 192);
    // 300 samples are thinned to 192 points, and point i takes sample 300 * i / 192 in whole
    // numbers. The last point therefore shows sample 298.
    EXPECT_EQ (card.waveform[191], samples[300 * 191 / 192]);
    card.pushWaveform (samples.data(), 0);
    EXPECT_EQ (card.waveformCount, 0);

    card.driveKnob.setValue (6.0, true);
    card.mixKnob.setValue (50.0, true);
    card.enableSwitch.triggerClick();
    drainMessages(); // clicks arrive as messages
    // The selector reports at once, so unlike the click it needs no message drain before the count
    // is read.
    card.modeSelector.setSelectedIndex (1, true);
    EXPECT_EQ (changes, 4);
    card.modeSelector.setSelectedIndex (0, false);
    EXPECT_EQ (changes, 4);
}

TEST_F (CompSaturationCardTest, SmallPicturesShowOnlyTheFrame)
{
    card.pictureArea = { 14, 54, 150, 248 }; // inner width 130
    auto image = render (card);
    // The column at x = 90 runs down the middle of the frame, where a reel, curve or trace would
    // show as another colour.
    for (int y = 70; y < 290; y += 11)
        EXPECT_PIXEL (image, 90, y, colours().shellElevated);
    card.pictureArea = { 14, 54, 412, 63 }; // inner height 43
    image = render (card);
    EXPECT_PIXEL (image, 400, 80, colours().shellElevated);
    card.pictureArea = { 14, 54, 412, 110 }; // inner 392 x 90: the low layout, curve box at the right
    image = render (card);
    // The curve box is a square limited by 0.38 of the width, 148.96, or by the height, 90. The
    // pixel checked lies 4 in from its top left corner, at (330, 68).
    const int e = (int) std::min (0.38f * 392.0f, 90.0f); // 90
    EXPECT_PIXEL (image, 24 + 392 - e + 4, 64 + 4, colours().shellCard);
}

TEST_F (CompSaturationCardTest, PicturesOfEachModelWithALiveSignal)
{
    juce::Component parent;
    ZemLookAndFeel look;
    card.orderNumber = 2;
    parent.setSize (card.getWidth(), card.getHeight());
    parent.addAndMakeVisible (card);
    parent.setLookAndFeel (&look);

    zem::dsp::MasterMeterSnapshot snap;
    snap.saturationInputPeak = -4.5f;
    card.setMeter (snap.saturationInputPeak);
    card.driveKnob.setValue (9.0, false);
    run (40);
    std::vector<float> samples (1024);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.9f * std::sin ((float) i * 0.035f) * (0.6f + 0.4f * std::sin ((float) i * 0.004f));
    card.pushWaveform (samples.data(), (int) samples.size());

    const char* names[] = { "console", "tape", "tube" };
    for (int model = 0; model < 3; ++model)
    {
        // Between these pictures the mode alone changes; the meter, the waveform and the reels
        // stay as they were.
        card.modeSelector.setSelectedIndex (model, false);
        savePicture (render (parent), juce::String ("comp_saturation_card_") + names[model]);
    }
    card.setSize (440, 270); // a 98-pixel picture: the low layout
    parent.setSize (440, 270);
    for (int model = 0; model < 3; ++model)
    {
        card.modeSelector.setSelectedIndex (model, false);
        savePicture (render (parent), juce::String ("comp_saturation_card_low_") + names[model]);
    }
    card.setSize (440, 420);
    parent.setSize (440, 420);
    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    card.modeSelector.setSelectedIndex (0, false);
    savePicture (render (parent), "comp_saturation_card_off");
    parent.setLookAndFeel (nullptr);
}
