/*
 * Draws waves and chips into off-screen images and reads the pixels back. The wave images start
 * transparent, so the inked rows of a column are the height of its bar, which is compared with the
 * gain arithmetic to within a pixel. The chip test checks a single pixel and saves the picture for
 * viewing.
 */
#include "library/SampleDrawing.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

using zem::ui::drawWaveColumns;
using zem::ui::SampleWave;

namespace
{

/** Rows of column x that are not transparent: (first, count). */
std::pair<int, int> inkedRows (const juce::Image& image, int x)
{
    // The first row stays -1 when the column is empty. The count includes every inked row, even
    // across gaps.
    int first = -1, count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
        {
            first = first < 0 ? y : first;
            ++count;
        }
    return { first, count };
}

} // namespace

TEST (DrawWaveColumns, OneBarPerColumnScaledByTheDisplayGainAndTheCurve)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // +0.5 then -0.5 in every other 100-frame run: gain 0.98 / 0.5 = 1.96.
    std::vector<float> mono (1000);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (i / 100) % 2 == 0 ? 0.5f : -0.5f;
    const auto wave = SampleWave::fromMono (mono.data(), (int) mono.size(), 48000.0);

    // The image is 20 px wider than the drawing area, which gives the test columns that must stay
    // empty.
    juce::Image image (juce::Image::ARGB, 120, 100, true);
    {
        juce::Graphics g (image);
        // 1000 frames over 100 px put 10 frames in a column: column 15 covers frames 150 to 159.
        // The curve is 1 over the left half and 0 over the right.
        drawWaveColumns (g, *wave, 0.0, 1000.0, { 0.0f, 0.0f, 100.0f, 100.0f }, juce::Colours::white,
                         [] (float t) { return t < 0.5f ? 1.0f : 0.0f; });
    }
    // half 50, gain 1.96 x 50 x 0.92 = 90.2: 0.5 reaches 45 px from the centre.
    const auto [top, rows] = inkedRows (image, 5); // frames 0..9, all +0.5
    EXPECT_NEAR (top, 50 - 45, 1);
    EXPECT_NEAR (rows, 45, 1);
    const auto [lowTop, lowRows] = inkedRows (image, 15); // frames 150..159, all -0.5
    // Negative audio hangs from the centre line: 0.5 x 90.2 is again 45 rows, now starting at row
    // 50.
    EXPECT_NEAR (lowTop, 50, 1);
    EXPECT_NEAR (lowRows, 45, 1);
    EXPECT_EQ (inkedRows (image, 75).second, 1); // curve 0: the 1 px floor
    EXPECT_EQ (inkedRows (image, 110).second, 0); // right of the area: nothing

    juce::Image blank (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (blank);
        // Neither an empty span of frames nor an area narrower than one pixel may leave ink.
        drawWaveColumns (g, *wave, 500.0, 500.0, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::white, {});
        drawWaveColumns (g, *wave, 0.0, 500.0, { 0.0f, 0.0f, 0.4f, 20.0f }, juce::Colours::white, {});
    }
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ (inkedRows (blank, x).second, 0);
}

TEST (DrawSampleChip, TypeSizeFollowsTheChipWidth)
{
    EXPECT_EQ (zem::ui::sampleChipFontHeight (24.0f), 10.0f);
    EXPECT_EQ (zem::ui::sampleChipFontHeight (84.0f), 12.0f);
    EXPECT_EQ (zem::ui::sampleChipFontHeight (200.0f), 13.0f);
}

TEST (DrawSampleChip, DrawsCardNameAndBars)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<float> peaks (120);
    // 37 and 120 share no factor, so the 120 peaks take each value from 0/119 to 119/119 once, in
    // scrambled order.
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = (float) ((i * 37) % 120) / 119.0f;
    juce::Image image (juce::Image::ARGB, 260, 110, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::darkgrey);
        zem::ui::drawSampleChip (g, "Kick Deep 01.wav", peaks, { 10.0f, 10.0f, 110.0f, 80.0f });
        zem::ui::drawSampleChip (g, "No peaks", {}, { 140.0f, 10.0f, 110.0f, 80.0f });
        zem::ui::drawSampleChip (g, "Tiny", {}, { 20.0f, 95.0f, 24.0f, 10.0f }); // insides clamp to nothing
    }
    // The point lies inside the first chip, which covers x 10 to 120 and y 10 to 90, so the
    // background must be painted over there.
    EXPECT_NE (image.getPixelAt (60, 50), juce::Colour (juce::Colours::darkgrey));
    zem::test::writePicture (image, "sample_chip");
}
