/*
 * Checks the drawing helpers of the compressor cards one by one: decibel text, badge and title
 * positions, value pills, waveform decimation and the knob row. Most are called with plain numbers
 * or rectangles and compared with exact results, including narrow, empty and non-finite input. The
 * pill is drawn into a small image, because its returned rectangle and its pixels must agree.
 */
#include "cards/CompCardDrawing.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>
#include <limits>

using namespace zem::ui;

namespace
{
struct CompCardDrawingTest : zem::ui::test::WidgetTest
{
};
} // namespace

TEST_F (CompCardDrawingTest, FormatDbSignsDecimalsAndMinusInfinity)
{
    struct Case
    {
        double db;
        int decimals;
        bool plus;
        const char* text;
    };
    // The cut to -inf looks at the value before rounding: -99.0 is already -inf, while -98.95
    // still prints as -99.0 dB. The sign is decided after rounding, so -0.04 and +0.04 both print
    // as a bare 0.0 dB.
    const Case cases[] = {
        { -120.0, 1, false, "-inf" }, { -99.0, 1, true, "-inf" },  { -98.95, 1, false, "-99.0 dB" },
        { -0.04, 1, false, "0.0 dB" }, { -0.04, 1, true, "0.0 dB" }, { 0.04, 1, true, "0.0 dB" },
        { 1.5, 1, true, "+1.5 dB" },   { 1.5, 1, false, "1.5 dB" },  { -18.0, 1, false, "-18.0 dB" },
        { 3.0, 1, true, "+3.0 dB" },   { -6.25, 2, false, "-6.25 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDb (c.db, c.decimals, c.plus), c.text) << c.db;
    EXPECT_EQ (formatDb (std::numeric_limits<double>::quiet_NaN(), 1, true), "-inf");
}

TEST_F (CompCardDrawingTest, FrameBadgeAndTitlePositions)
{
    const juce::Rectangle<int> bounds (0, 0, 440, 420);
    EXPECT_EQ (numberBadgeBounds (bounds), juce::Rectangle<int> (14, 18, 22, 22));
    const auto title = numberedTitleBounds (bounds, "Output", false);
    // 14 margin + 22 badge + 10 gap = 46; the flag set to true below moves the title 44 further
    // right.
    EXPECT_FLOAT_EQ (title.getX(), 46.0f);
    EXPECT_FLOAT_EQ (title.getY(), 14.0f);
    EXPECT_FLOAT_EQ (title.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (title.getWidth(), textWidth (uiFont (18.0f).boldened(), "Output") + 2.0f);
    EXPECT_FLOAT_EQ (numberedTitleBounds (bounds, "Output", true).getX(), 90.0f);

    // A card narrower than the badge centres it and pulls the title back.
    const juce::Rectangle<int> narrow (0, 0, 40, 40); // inner 12 x 12
    // The inner area runs from 14 to 26 with its centre at 20, so a 22-pixel badge starts at 20 -
    // 11 = 9, outside that area.
    EXPECT_EQ (numberBadgeBounds (narrow), juce::Rectangle<int> (9, 9, 22, 22));
    EXPECT_FLOAT_EQ (numberedTitleBounds (narrow, "X", true).getX(), 14.0f + 22.0f - 10.0f);
}

TEST_F (CompCardDrawingTest, PillIsTextWidthPlusFourteenAndFontPlusTen)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    const auto pill = drawValuePill (g, "Heat 40%", 10.0f, 5.0f, colours().shellCard, colours().shellText, 12.0f);
    EXPECT_FLOAT_EQ (pill.getWidth(), textWidth (uiFont (12.0f).boldened(), "Heat 40%") + 14.0f);
    EXPECT_FLOAT_EQ (pill.getHeight(), 22.0f);
    // pillWidth() must match what is drawn, so that a caller can reserve the room beforehand.
    EXPECT_FLOAT_EQ (pill.getWidth(), pillWidth ("Heat 40%", 12.0f));
    EXPECT_PIXEL (image, 10, 5, colours().shellBorder);
    // The pill covers rows 5 to 26, so this point lies inside the border and near the bottom, in
    // the padding left of the text.
    EXPECT_PIXEL (image, 13, 24, colours().shellCard);
}

TEST_F (CompCardDrawingTest, WaveformDecimationTakesTheNewestSamples)
{
    std::array<float, waveformPoints> points {};
    std::vector<float> samples (5000);
    // Each sample holds its own index, so a point's value tells which sample was read.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) i;

    EXPECT_EQ (decimateWaveform (samples.data(), 300, points), 192);
    // Integer division picks the sample: point 1 reads 300 / 192 = 1, point 2 reads 3, point 191
    // reads 298.
    for (int i = 0; i < 192; ++i)
        ASSERT_EQ (points[(size_t) i], (float) (300 * i / 192)) << i;

    EXPECT_EQ (decimateWaveform (samples.data(), 5000, points), 192);
    // Only the last 1024 samples are used: point 0 reads index 3976 and point 191 reads 3976 +
    // 1018 = 4994.
    EXPECT_EQ (points[0], 5000.0f - 1024.0f);
    EXPECT_EQ (points[191], 5000.0f - 1024.0f + (float) (1024 * 191 / 192));

    // Fewer samples than points repeat them; one sample fills every point.
    EXPECT_EQ (decimateWaveform (samples.data() + 7, 1, points), 192);
    EXPECT_EQ (points[0], 7.0f);
    EXPECT_EQ (points[191], 7.0f);

    EXPECT_EQ (decimateWaveform (samples.data(), 0, points), 0);
    EXPECT_EQ (decimateWaveform (nullptr, 100, points), 0);

    samples[4999] = std::numeric_limits<float>::quiet_NaN();
    // Index 3976 is the one point 0 reads, so the infinity has to come out as 0.
    samples[3976] = std::numeric_limits<float>::infinity();
    EXPECT_EQ (decimateWaveform (samples.data(), 5000, points), 192);
    EXPECT_EQ (points[0], 0.0f);
    for (float v : points)
        EXPECT_TRUE (std::isfinite (v));
}

TEST_F (CompCardDrawingTest, KnobRowSharesTheWidthAmongVisibleKnobs)
{
    juce::Component parent;
    RingKnob a ("A"), b ("B"), c ("C");
    for (auto* k : { &a, &b, &c })
        parent.addAndMakeVisible (*k);
    layoutKnobRow ({ &a, &b, &c }, { 14, 314, 412, 92 });
    // Three cells of about 137 pixels, with each 72-pixel knob 32 into its cell: 14 + 32 = 46, 151
    // + 32 = 183, 289 + 32 = 321.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (46, 314, 72, 92));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (183, 314, 72, 92));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (321, 314, 72, 92));

    // A hidden knob gets no cell: two cells of 100 remain, with (100 - 72) / 2 = 14 on each side.
    b.setVisible (false);
    layoutKnobRow ({ &a, &b, &c }, { 0, 0, 200, 50 });
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (14, 0, 72, 50));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (114, 0, 72, 50));

    layoutKnobRow ({ &a, &c }, { 0, 0, 60, 92 });
    // A cell of 30 is narrower than the knob, which shrinks to fit instead of overlapping its
    // neighbour.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 30, 92));
}
