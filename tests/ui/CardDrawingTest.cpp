/*
 * Checks the texts that frequencies and percentages turn into, and the pixels and widths that card
 * drawing yields. The value texts are tested without a fixture, while the drawing tests run in
 * WidgetTest. These draw into images in memory and read single pixels back, or compare a returned
 * width with what textWidth measures.
 */
#include "ui/CardDrawing.h"

#include "WidgetTestSupport.h"
#include "ui/TextWidth.h"

using namespace zem::ui;
using zem::ui::test::WidgetTest;

TEST (ValueTexts, FrequencyAndPercent)
{
    struct Case
    {
        double hz;
        const char* text;
    };
    // The form changes with size: 9949 Hz is 9.949 kHz and gets one decimal, 9.9, while 12345.67
    // Hz keeps six significant digits, 12.3457. At the low end 0.994 rounds to 0.99, but 0.995
    // becomes a plain 1.
    for (const auto& c : { Case { 2000.0, "2.0 kHz" }, Case { 12000.0, "12 kHz" }, Case { 12500.0, "12.5 kHz" },
                           Case { 999.4, "999 Hz" }, Case { 0.5, "0.50 Hz" }, Case { 1000.0, "1.0 kHz" },
                           Case { 9949.0, "9.9 kHz" }, Case { 20000.0, "20 kHz" }, Case { 12345.67, "12.3457 kHz" },
                           Case { 0.994, "0.99 Hz" }, Case { 0.995, "1 Hz" }, Case { 440.0, "440 Hz" } })
        EXPECT_EQ (frequencyText (c.hz), c.text) << c.hz;

    EXPECT_EQ (percentText (0.4), "0%");
    EXPECT_EQ (percentText (99.6), "100%");
    EXPECT_EQ (percentText (50.0), "50%");
}

using CardDrawing = WidgetTest;

TEST_F (CardDrawing, PanelHasAThreePixelBorderInsideTheCard)
{
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        g.fillAll (colours().shellWindow);
        drawCardPanel (g, { 5.0f, 5.0f, 30.0f, 20.0f });
    }
    EXPECT_PIXEL (image, 4, 10, colours().shellWindow);
    EXPECT_PIXEL (image, 5, 10, colours().shellBorder);
    EXPECT_PIXEL (image, 7, 10, colours().shellBorder);
    EXPECT_PIXEL (image, 8, 10, colours().shellCard);
    // The panel ends at y = 5 + 20 = 25, so its lower border fills rows 22 to 24.
    EXPECT_PIXEL (image, 20, 22, colours().shellBorder);
    EXPECT_PIXEL (image, 20, 21, colours().shellCard);
}

TEST_F (CardDrawing, HeadingWidthIsTheTextWidthPlusTwo)
{
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    juce::Graphics g (image);
    // An empty heading measures 0 and still returns the added 2.
    EXPECT_FLOAT_EQ (drawCardHeading (g, {}, { 0.0f, 0.0f, 100.0f, 20.0f }), 2.0f);
    const auto w = drawCardHeading (g, "Reverb", { 10.0f, 0.0f, 100.0f, 20.0f });
    EXPECT_FLOAT_EQ (w, textWidth (uiFont (18.0f).boldened(), "Reverb") + 2.0f);
    EXPECT_GT (w, 30.0f);
    EXPECT_FLOAT_EQ (cardTextWidth ("MIX"), textWidth (cardLabelFont(), "MIX") + 4.0f);
    EXPECT_GT (cardTextWidth ("MIX"), textWidth (uiFont (11.0f), "MIX") + 4.0f); // letter spacing widens it
}

TEST_F (CardDrawing, TextWidthCountsSpaces)
{
    const auto f = uiFont (13.0f);
    EXPECT_EQ (textWidth (f, {}), 0.0f);
    EXPECT_GT (textWidth (f, "a b"), textWidth (f, "ab"));
    EXPECT_GT (textWidth (f, "ab  "), textWidth (f, "ab"));
}
