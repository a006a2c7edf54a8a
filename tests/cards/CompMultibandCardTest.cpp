/*
 * Checks the multiband compressor card: its full and compact layouts, the mapping between pixels
 * and frequency or decibels, dragging in the plot, spectrum analysis, meters and reported edits.
 * Gestures go straight to the card's mouse handlers, and the tests then read its public fields,
 * such as the crossovers and the drag target, or its knobs. Spectrum tests push samples with a
 * level known in advance and compare single display points. The display is smoothed from push to
 * push, so the order of pushes within a test matters.
 */
#include "cards/CompMultibandCard.h"
#include "dsp/MasterMeterSnapshot.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <random>

using namespace zem::ui;

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

struct CompMultibandCardTest : zem::ui::test::WidgetTest
{
    CompMultibandCard card;
    // Counts onChange calls. Drag tests rely on it to tell how many drag steps really changed a
    // value.
    int changes = 0;

    CompMultibandCardTest() { card.onChange = [this] { ++changes; }; }

    // The three gesture helpers call the handlers directly, in card coordinates, so their effect
    // is there on return and no messages need pumping.
    void press (juce::Point<float> at) { card.mouseDown (mouse (card, at, left())); }
    void drag (juce::Point<float> to) { card.mouseDrag (mouse (card, to, left(), to, true)); }
    void release (juce::Point<float> at) { card.mouseUp (mouse (card, at, left())); }

    /** A press on the grab point of a target, a drag to a point, a release. */
    void dragFrom (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        drag (to);
        release (to);
    }

    // A height that suits crossover drags: in the full layout it is 181, above the split handle's
    // zone from 272 down and well below the default threshold lines at about 133 and 142.
    float midY() const { return card.plotArea().getCentreY(); }

    // Starts at phase 0. The phase is computed in double from the sample index, so rounding does
    // not build up over a long block.
    static std::vector<float> sine (int count, double hz, double rate, float amplitude)
    {
        std::vector<float> s ((size_t) count);
        for (int i = 0; i < count; ++i)
            s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        return s;
    }

    // Frequency of display point k: 200 points in equal ratios from 20 Hz at k = 0 to 20 kHz at k
    // = 199. It mirrors the card's axis, so a change to the number of points must be made here
    // too.
    static float pointFrequency (int k) { return 20.0f * std::pow (1000.0f, (float) k / 199.0f); }
};
} // namespace

TEST_F (CompMultibandCardTest, BuiltStateTextsAndFullLayout)
{
    EXPECT_EQ (card.getWidth(), 900);
    EXPECT_EQ (card.getHeight(), 480);
    EXPECT_TRUE (card.enableSwitch.getToggleState());
    EXPECT_TRUE (card.bassMonoSwitch.getToggleState());
    const char* thresholds[] = { "-18.0 dB", "-16.0 dB", "-18.0 dB" };
    const char* ratios[] = { "2.5:1", "2.0:1", "2.0:1" };
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (card.thresholdKnob (b).getValueText(), thresholds[b]);
        EXPECT_EQ (card.ratioKnob (b).getValueText(), ratios[b]);
        EXPECT_EQ (card.gainKnob (b).getValueText(), "0.0 dB");
        EXPECT_TRUE (card.ratioKnob (b).isLogarithmic());
        EXPECT_FALSE (card.bandSwitch (b).getToggleState());
    }
    card.gainKnob (1).setValue (1.5, false);
    EXPECT_EQ (card.gainKnob (1).getValueText(), "+1.5 dB");
    EXPECT_EQ (&card.thresholdKnob (7), &card.thresholdKnob (2)); // clamped
    EXPECT_EQ (&card.bandSwitch (-1), &card.bandSwitch (0));

    EXPECT_FALSE (card.bandSelector.isVisible());
    EXPECT_EQ (card.enableSwitch.getBounds(), juce::Rectangle<int> (46, 17, 34, 24));
    EXPECT_EQ (card.bassMonoSwitch.getRight(), 886);
    EXPECT_EQ (card.spectrumArea, juce::Rectangle<int> (14, 54, 872, 270));
    // The plot is the spectrum area less 10 at the left, top and right and 26 at the bottom: 270 -
    // 36 = 234 high.
    EXPECT_EQ (card.plotArea(), juce::Rectangle<float> (24, 64, 852, 234));
    // Three bands with gaps of 10 share the inner width of 872: (872 - 20) / 3 = 284.
    EXPECT_EQ (card.bands[0].area, juce::Rectangle<int> (14, 334, 284, 132));
    EXPECT_EQ (card.bands[1].area, juce::Rectangle<int> (308, 334, 284, 132));
    EXPECT_EQ (card.bands[2].area, juce::Rectangle<int> (602, 334, 284, 132));
    EXPECT_EQ (card.bandSwitch (0).getBounds(), juce::Rectangle<int> (262, 341, 28, 24));
    EXPECT_EQ (card.thresholdKnob (0).getBounds(), juce::Rectangle<int> (30, 368, 72, 92));
    EXPECT_EQ (card.ratioKnob (0).getBounds(), juce::Rectangle<int> (119, 368, 72, 92));
    EXPECT_EQ (card.gainKnob (0).getBounds(), juce::Rectangle<int> (209, 368, 72, 92));

    // Axis: 20 Hz at the plot's left, 20 kHz at its right; 0 dB at its top, -48 dB 26 above its bottom.
    EXPECT_FLOAT_EQ (card.xForFrequency (20.0f), 24.0f);
    // Frequencies below the axis stop at the plot's left edge.
    EXPECT_FLOAT_EQ (card.xForFrequency (5.0f), 24.0f);
    EXPECT_FLOAT_EQ (card.xForFrequency (20000.0f), 876.0f);
    // 450 is the middle of the plot, 24 + 426; on a logarithmic axis that is the root of 20 x
    // 20000.
    EXPECT_NEAR (card.frequencyAtX (450.0f), 632.456f, 0.01f);
    EXPECT_FLOAT_EQ (card.yForThreshold (0.0f), 64.0f);
    // The 48 dB scale takes 234 - 26 = 208 pixels, about 4.33 per dB.
    EXPECT_FLOAT_EQ (card.yForThreshold (-48.0f), 272.0f);
}

TEST_F (CompMultibandCardTest, CompactLayoutShowsTheSelectedBand)
{
    card.setSize (600, 300);
    EXPECT_TRUE (card.isCompactLayout());
    EXPECT_TRUE (card.bandSelector.isVisible());
    EXPECT_EQ (card.spectrumArea, juce::Rectangle<int> (14, 54, 572, 130));
    // The compact plot has smaller insets, 8 at the sides and 6 at top and bottom.
    EXPECT_EQ (card.plotArea(), juce::Rectangle<float> (22, 60, 556, 118));
    for (int b = 0; b < 3; ++b)
    {
        // The compact layout leaves the band areas empty, so code that reads them has to expect
        // empty rectangles.
        EXPECT_TRUE (card.bands[(size_t) b].area.isEmpty());
        EXPECT_EQ (card.thresholdKnob (b).isVisible(), b == 0);
        EXPECT_EQ (card.bandSwitch (b).isVisible(), b == 0);
    }
    EXPECT_EQ (card.thresholdKnob (0).getY(), 194);
    EXPECT_EQ (card.bandSwitch (0).getWidth(), 28);
    EXPECT_EQ (card.bandSelector.getRight(), card.bandSwitch (0).getX() - 8);

    // An index past the last band is clamped to 2, and the selector follows.
    card.selectBand (5);
    EXPECT_EQ (card.selectedBand, 2);
    EXPECT_EQ (card.bandSelector.getSelectedIndex(), 2);
    EXPECT_TRUE (card.gainKnob (2).isVisible());
    EXPECT_FALSE (card.gainKnob (0).isVisible());
    EXPECT_EQ (changes, 0); // choosing a band is no edit

    // A press in the picture selects the band under it, but only in the compact layout.
    press ({ card.xForFrequency (60.0f), card.plotArea().getY() + 2.0f });
    release ({});
    EXPECT_EQ (card.selectedBand, 0);
    card.setSize (900, 480);
    press ({ card.xForFrequency (5000.0f), card.plotArea().getY() + 2.0f });
    EXPECT_EQ (card.selectedBand, 0);
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE (card.gainKnob (b).isVisible());
}

TEST_F (CompMultibandCardTest, SetCrossoversClampsAndReportsOnlyChanges)
{
    card.setCrossovers (40.0f, 50.0f, false);
    // The low crossover is raised to its minimum of 60, and the high one must be at least 1.6
    // times that, 96.
    EXPECT_EQ (card.lowCrossover, 60.0f);
    EXPECT_FLOAT_EQ (card.highCrossover, 96.0f);
    EXPECT_EQ (changes, 0);
    card.setCrossovers (40.0f, 50.0f, true); // same result: nothing
    EXPECT_EQ (changes, 0);
    card.setCrossovers (9000.0f, 20000.0f, true);
    // Both stop at their upper limits, which fit each other: 7500 x 1.6 = 12000.
    EXPECT_EQ (card.lowCrossover, 7500.0f);
    EXPECT_EQ (card.highCrossover, 12000.0f);
    EXPECT_EQ (changes, 1);
    // Non-finite values leave both crossovers as they were.
    card.setCrossovers (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), true);
    EXPECT_EQ (card.lowCrossover, 7500.0f);
    EXPECT_EQ (card.highCrossover, 12000.0f);
}

TEST_F (CompMultibandCardTest, CrossoverAndSplitDrags)
{
    const float y = midY();
    dragFrom ({ card.xForFrequency (150.0f), y }, { card.xForFrequency (8000.0f), y });
    // The low crossover stops at 7500 and pushes the high one ahead of it to 1.6 x 7500 = 12000.
    // The high one, dragged down further below, is stopped by the low one and does not push it.
    EXPECT_EQ (card.lowCrossover, 7500.0f);
    EXPECT_FLOAT_EQ (card.highCrossover, 12000.0f);
    EXPECT_EQ (changes, 1);
    // 0 means nothing is held; the release has to bring it back to that.
    EXPECT_EQ (card.dragTarget, 0);

    card.setCrossovers (200.0f, 2500.0f, false);
    dragFrom ({ card.xForFrequency (2500.0f), y }, { card.xForFrequency (250.0f), y });
    EXPECT_FLOAT_EQ (card.highCrossover, 320.0f); // stopped at 1.6 x low
    dragFrom ({ card.xForFrequency (320.0f), y }, { card.plotArea().getRight() + 50.0f, y });
    EXPECT_EQ (card.highCrossover, 12000.0f);
    EXPECT_EQ (card.lowCrossover, 200.0f);

    // The split handle lives in the bottom 26 pixels of the plot.
    const float bottom = card.plotArea().getBottom() - 5.0f;
    const int before = changes;
    press ({ card.xForFrequency (120.0f), bottom });
    EXPECT_EQ (card.dragTarget, CompMultibandCard::dragBassMono);
    drag ({ card.xForFrequency (1000.0f), bottom });
    // The split is held between 40 and 300 Hz, however far the pointer goes.
    EXPECT_EQ (card.bassMonoFrequency, 300.0f);
    drag ({ card.plotArea().getX() - 30.0f, bottom });
    EXPECT_EQ (card.bassMonoFrequency, 40.0f);
    release ({});
    // One report for each of the two drag steps; neither the press nor the release adds one.
    EXPECT_EQ (changes, before + 2);

    // Hidden, the split is never grabbed.
    card.bassMonoSwitch.setVisible (false);
    // The split was left at 40 Hz, so this press is right on it and only its hidden switch keeps
    // it from being grabbed.
    press ({ card.xForFrequency (40.0f), bottom });
    EXPECT_NE (card.dragTarget, CompMultibandCard::dragBassMono);
    release ({});
}

TEST_F (CompMultibandCardTest, ThresholdDragsSnapAndStopAtTheRange)
{
    const float x = card.xForFrequency (800.0f); // the mid band
    const float y = card.yForThreshold (-16.0f);
    // Three pixels off the line is still close enough to grab it.
    press ({ x, y + 3.0f });
    EXPECT_EQ (card.dragTarget, CompMultibandCard::dragThreshold);
    EXPECT_EQ (card.dragBand, 1);
    drag ({ x, card.plotArea().getY() - 100.0f });
    EXPECT_EQ (card.thresholdKnob (1).getValue(), 0.0);
    drag ({ x, 2000.0f });
    // The threshold stops at -40 although the scale is drawn down to -48.
    EXPECT_EQ (card.thresholdKnob (1).getValue(), -40.0);
    drag ({ x, card.yForThreshold (-12.34f) });
    // Dragged values snap to steps of 0.1 dB.
    EXPECT_NEAR (card.thresholdKnob (1).getValue(), -12.3, 1e-9);
    release ({});
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (card.thresholdKnob (0).getValue(), -18.0);

    // Away from every line and handle the press grabs nothing.
    press ({ card.xForFrequency (800.0f), card.yForThreshold (-40.0f) });
    // At -40 dB the press is some 120 pixels below the mid band's line, now at -12.3 dB. The next
    // press is outside the plot altogether.
    EXPECT_EQ (card.dragTarget, 0);
    press ({ 3.0f, 3.0f });
    EXPECT_EQ (card.dragTarget, 0);
}

TEST_F (CompMultibandCardTest, TinyPlotsIgnoreThresholdGestures)
{
    // A plot shorter than the threshold scale's 26-pixel foot has no dB per pixel.
    for (int height : { 62, 36, 20 }) // plots of 26, 0 and 0 pixels
    {
        // Sets the area directly, without resized(), to reach plot sizes that the layout itself
        // might not produce.
        card.spectrumArea = { 14, 54, 872, height };
        // The drag is put in place by hand too, since a plot this small may leave nothing to press
        // on.
        card.dragTarget = CompMultibandCard::dragThreshold;
        card.dragBand = 0;
        drag ({ 300.0f, 60.0f });
        drag ({ 300.0f, 70.0f });
        EXPECT_EQ (card.thresholdKnob (0).getValue(), -18.0) << height;
        card.mouseUp (mouse (card, {}, left()));
    }
    EXPECT_EQ (changes, 0);

    // Zero-width plots map every x to 20 Hz and every frequency to the plot's left.
    card.spectrumArea = { 14, 54, 10, 300 };
    // With no width to divide by, x falls to one end of the axis: 500 reads as 20 kHz and 10 as 20
    // Hz.
    EXPECT_EQ (card.frequencyAtX (500.0f), 20000.0f);
    EXPECT_EQ (card.frequencyAtX (10.0f), 20.0f);
    EXPECT_TRUE (std::isfinite (card.xForFrequency (1000.0f)));
    press ({ 24.0f, 100.0f });
    drag ({ 400.0f, 100.0f });
    // The values themselves do not matter here, just that no division by a zero width leaves NaN
    // or infinity in the card's settings.
    EXPECT_TRUE (std::isfinite (card.lowCrossover) && std::isfinite (card.highCrossover));
    EXPECT_TRUE (std::isfinite (card.bassMonoFrequency));
    EXPECT_TRUE (std::isfinite ((float) card.thresholdKnob (0).getValue()));
}

TEST_F (CompMultibandCardTest, SpectrumOfAKnownSineIsZeroDbPlusTheTilt)
{
    // At 48 kHz a 4096-point analysis has 11.72 Hz bins; put the sine on the centre of the bin read by point 144.
    const double rate = 48000.0;
    const int k = 144;
    const float f = pointFrequency (k);
    // Point 144 is at about 2964 Hz, which is bin 252.9, cut to 252. The sine is therefore made at
    // 252 x 48000 / 4096 = 2953.125 Hz, so that it falls exactly on that bin.
    const int bin = (int) (f / 24000.0f * 2048.0f);
    const auto samples = sine (5000, bin * rate / 4096.0, rate, 1.0f);

    // 63 samples are one too few for the smallest analysis, 64. The calls after it fail on a zero
    // rate, a null pointer and a NaN rate, and none may create a spectrum.
    card.pushSpectrum (samples.data(), 63, rate);
    EXPECT_TRUE (card.spectrum.empty());
    card.pushSpectrum (samples.data(), 5000, 0.0);
    card.pushSpectrum (nullptr, 5000, rate);
    card.pushSpectrum (samples.data(), 5000, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE (card.spectrum.empty());

    card.pushSpectrum (samples.data(), 5000, rate);
    ASSERT_EQ (card.spectrum.size(), 200u);
    const float tilt = 4.5f * std::log2 (f / 1000.0f);
    // The first accepted push is shown at once, without smoothing. A full-scale sine is 0 dB, so
    // only the tilt remains: 4.5 dB per octave above 1 kHz, here about 7.05 dB.
    EXPECT_NEAR (card.spectrum[(size_t) k], tilt, 0.05f);
    // Far from the sine only the window's leakage and the floor remain.
    EXPECT_LT (card.spectrum[40], -80.0f);
    // The tilt adds about 19 dB at 20 kHz but takes away about 16 at point 40, near 80 Hz, so what
    // remains reads higher here.
    EXPECT_LT (card.spectrum[199], -60.0f);

    // Display smoothing: falls by 0.12 of the step, rises by 0.45.
    const std::vector<float> silence (4096, 0.0f);
    const float held = card.spectrum[(size_t) k];
    card.pushSpectrum (silence.data(), 4096, rate);
    const float floor = -120.0f + tilt; // the peak search starts at -120 dB, above the 1e-7 floor
    // From about 7.05 the target is 120 dB lower; 0.12 of that is 14.4, which gives about -7.35.
    EXPECT_NEAR (card.spectrum[(size_t) k], held + 0.12f * (floor - held), 0.01f);
    const float fallen = card.spectrum[(size_t) k];
    card.pushSpectrum (samples.data(), 5000, rate);
    // Rising covers 0.45 of the 14.4 dB back, about 6.5, which ends near -0.87.
    EXPECT_NEAR (card.spectrum[(size_t) k], fallen + 0.45f * (tilt - fallen), 0.05f);
}

TEST_F (CompMultibandCardTest, SpectrumUsesTheNewestPowerOfTwoSamples)
{
    // 100 samples give a 64-point analysis (750 Hz bins at 48 kHz): a sine on bin 8 reads 0 dB at 6 kHz,
    // less the symmetric window's coherent gain of 63/64.
    const auto short64 = sine (100, 6000.0, 48000.0, 1.0f);
    card.pushSpectrum (short64.data(), 100, 48000.0);
    const int k = 165; // about 6.3 kHz, inside bin 8
    // Guards the choice of point: at about 6144 Hz it gives 8.19, cut to bin 8. Another point
    // could read a neighbouring bin and make the expected level wrong.
    ASSERT_EQ ((int) (pointFrequency (k) / 24000.0f * 32.0f), 8);
    EXPECT_NEAR (card.spectrum[(size_t) k], 4.5f * std::log2 (pointFrequency (k) / 1000.0f) + 20.0f * std::log10 (63.0f / 64.0f), 0.02f);

    // Only the last 4096 of 5000 samples count: a loud start followed by silence reads as silence.
    CompMultibandCard fresh;
    std::vector<float> samples (5000, 0.0f);
    // 904 = 5000 - 4096, so the loud part ends just where the analysed samples begin.
    for (int i = 0; i < 904; ++i)
        samples[(size_t) i] = 1.0f;
    fresh.pushSpectrum (samples.data(), 5000, 48000.0);
    EXPECT_NEAR (fresh.spectrum[100], -120.0f + 4.5f * std::log2 (pointFrequency (100) / 1000.0f), 0.01f);

    // A non-finite sample is taken as silence instead of filling the display with NaN.
    auto noisy = sine (4096, 1000.0, 48000.0, 0.5f);
    // A single NaN in the input would spread to every bin of the transform, and the smoothing
    // would then carry it into later pushes.
    noisy[100] = std::numeric_limits<float>::quiet_NaN();
    noisy[2000] = std::numeric_limits<float>::infinity();
    fresh.pushSpectrum (noisy.data(), 4096, 48000.0);
    for (float v : fresh.spectrum)
        ASSERT_TRUE (std::isfinite (v));
}

TEST_F (CompMultibandCardTest, MetersAndLabels)
{
    card.setBandMeter (1, 3.26f);
    // Negative and NaN reductions are stored as 0.
    card.setBandMeter (0, -2.0f);
    card.setBandMeter (2, std::numeric_limits<float>::quiet_NaN());
    // Band numbers outside 0 to 2 are ignored here, not clamped as in the knob accessors: clamping
    // would have put 5.0 into band 2 or band 0.
    card.setBandMeter (3, 5.0f);
    card.setBandMeter (-1, 5.0f);
    EXPECT_EQ (card.bandMeters[1], 3.26f);
    EXPECT_EQ (card.bandMeters[0], 0.0f);
    EXPECT_EQ (card.bandMeters[2], 0.0f);
    // A value that rounds to zero gets no minus sign; 3.26 is rounded to 3.3 and shown as a
    // reduction.
    EXPECT_EQ (CompMultibandCard::gainReductionLabel (0.04f), "GR 0.0");
    EXPECT_EQ (CompMultibandCard::gainReductionLabel (3.26f), "GR -3.3");
    EXPECT_EQ (CompMultibandCard::thresholdLabel (-17.6), "-18 dB");

    // The placeholder curve: -30 - 6 (L - 1.9)^2 - 7 (L - 2) + 2.2 sin 9L, less 0.25 (70 - f) below 70 Hz.
    const float L = std::log10 (20.0f);
    // Point 0 is 20 Hz, so the low-end term is 0.25 x (70 - 20) = 12.5.
    EXPECT_NEAR (CompMultibandCard::placeholderLevel (0),
                 -30.0f - 6.0f * (L - 1.9f) * (L - 1.9f) - 7.0f * (L - 2.0f) + 2.2f * std::sin (9.0f * L) - 12.5f, 1e-3f);
}

TEST_F (CompMultibandCardTest, UserEditsReport)
{
    card.enableSwitch.triggerClick();
    card.bandSwitch (2).triggerClick();
    // Without this the two clicks would not have been counted yet.
    drainMessages(); // clicks arrive as messages
    card.ratioKnob (0).setValue (4.0, true);
    card.bandSelector.setSelectedIndex (1, true);
    // Two clicks and the ratio knob make three; choosing a band through the selector moves
    // selectedBand but is not reported as an edit.
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (card.selectedBand, 1);
}

TEST_F (CompMultibandCardTest, PicturesWithALiveSpectrum)
{
    juce::Component parent;
    ZemLookAndFeel look;
    parent.setSize (card.getWidth(), card.getHeight());
    parent.addAndMakeVisible (card);
    parent.setLookAndFeel (&look);
    savePicture (render (parent), "comp_multiband_card_placeholder");

    // A drum-bus-like signal: a kick, a bass line, a snare's noise and hats, analysed 30 times over.
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const double rate = 48000.0;
    std::vector<float> block (4096);
    for (int frame = 0; frame < 30; ++frame)
    {
        for (int i = 0; i < 4096; ++i)
        {
            // Each frame moves on by 1600 samples, 1/30 s, while a block holds 4096, so
            // neighbouring blocks overlap as they would in a live display. The repeated pushes let
            // the smoothing settle.
            const double t = (frame * 1600 + i) / rate;
            // The decay starts again every half second and falls to about 5% (e to the power -3)
            // before the next hit.
            const float kick = 0.6f * (float) std::sin (twoPi * 55.0 * t) * (float) std::exp (-std::fmod (t, 0.5) * 6.0);
            const float bass = 0.25f * (float) std::sin (twoPi * 110.0 * t);
            const float mid = 0.08f * (float) std::sin (twoPi * 880.0 * t) + 0.05f * (float) std::sin (twoPi * 2200.0 * t);
            block[(size_t) i] = kick + bass + mid + 0.02f * noise (rng);
        }
        card.pushSpectrum (block.data(), (int) block.size(), rate);
    }
    zem::dsp::MasterMeterSnapshot snap;
    snap.bandGainReduction[0] = 6.5f;
    snap.bandGainReduction[1] = 2.1f;
    snap.bandGainReduction[2] = 0.04f;
    for (int b = 0; b < 3; ++b)
        card.setBandMeter (b, snap.bandGainReduction[b]);
    card.bandSwitch (1).setToggleState (true, juce::dontSendNotification);
    savePicture (render (parent), "comp_multiband_card_live");

    card.enableSwitch.setToggleState (false, juce::dontSendNotification);
    savePicture (render (parent), "comp_multiband_card_off");
    // Turned on again so that the compact picture does not show the disabled card.
    card.enableSwitch.setToggleState (true, juce::dontSendNotification);

    card.setSize (640, 300);
    // The parent is what gets rendered, so it has to shrink along with the card.
    parent.setSize (640, 300);
    card.selectBand (1);
    savePicture (render (parent), "comp_multiband_card_compact");
    // The look-and-feel is destroyed before the parent, which was declared first, so it must be
    // detached here.
    parent.setLookAndFeel (nullptr);
}
