// The cycle bar's wrapping, its text and where its gradient starts, painted headless.
#include "view/CycleBar.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/Profiling.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using zem::ui::test::WidgetTest;

namespace
{
class CycleBarTest : public WidgetTest
{
protected:
    CycleBar bar;
};
} // namespace

TEST_F (CycleBarTest, StartsAtTheCycleStart)
{
    EXPECT_EQ (bar.position, 0.0);
    EXPECT_EQ (bar.length, 1);
    EXPECT_EQ (bar.tempo, 120.0);
    EXPECT_EQ (bar.text(), "1/1 [00:00]");
}

TEST_F (CycleBarTest, WrapsThePositionAndReadsBarAndDuration)
{
    // The text reads current bar / bars [duration], with 16 steps to a bar and four to a beat.
    // Position 20 of 48 is in bar 2 of 3, and 48 steps are 12 beats, 6 s at 120 BPM. A part bar
    // counts as a bar, so 20 steps show two.
    struct Case { double position; std::int64_t length; double tempo; double stored; std::int64_t storedLength; const char* text; };
    for (const auto& c : {
             Case { 20.0, 48, 120.0, 20.0, 48, "2/3 [00:06]" },
             Case { 47.9, 48, 120.0, 47.9, 48, "3/3 [00:06]" },
             Case { -1.0, 16, 120.0, 15.0, 16, "1/1 [00:02]" },
             Case { 35.0, 16, 120.0, 3.0, 16, "1/1 [00:02]" },
             Case { 0.5, 0, 120.0, 0.5, 1, "1/1 [00:00]" },
             Case { 0.25, -5, 120.0, 0.25, 1, "1/1 [00:00]" },
             Case { 4.0, 16, 0.0, 4.0, 16, "1/1 [00:02]" },     // no tempo: timed at 120 BPM
             Case { 4.0, 16, 90.0, 4.0, 16, "1/1 [00:03]" },    // 2.67 s
             Case { 17.0, 20, 120.0, 17.0, 20, "2/2 [00:03]" }, // 2.5 s rounds away from zero
             Case { 0.0, 16 * 100, 60.0, 0.0, 1600, "1/100 [06:40]" },
             Case { -1e-20, 16, 120.0, 0.0, 16, "1/1 [00:02]" }, // wraps to the start, never to the length
         })
    {
        // Positions wrap into the length: -1 of 16 becomes 15 and 35 becomes 35 - 32 = 3. A length
        // of 0 or -5 is stored as 1.
        bar.setPosition (c.position, c.length, c.tempo);
        EXPECT_NEAR (bar.position, c.stored, 1e-9) << c.text;
        EXPECT_EQ (bar.length, c.storedLength) << c.text;
        EXPECT_EQ (bar.text(), c.text) << c.position;
        EXPECT_GE (bar.position, 0.0);
        // The upper bound is strict: -1e-20 + 16 rounds to exactly 16.0 in a double, so a plain
        // wrap would store the length itself.
        EXPECT_LT (bar.position, (double) bar.length);
    }
}

TEST_F (CycleBarTest, TinyMovesAreIgnored)
{
    bar.setPosition (20.0, 48, 120.0);
    // Position and tempo both differ too little here, so the call leaves the stored values as they
    // were.
    bar.setPosition (20.0 + 5e-7, 48, 120.005);
    EXPECT_EQ (bar.position, 20.0);
    EXPECT_EQ (bar.tempo, 120.0);
    bar.setPosition (20.0 + 2e-6, 48, 120.005);
    EXPECT_EQ (bar.position, 20.0 + 2e-6);
    bar.setPosition (20.0, 48, 120.0);
    // One step more of length counts as a change even with the same position and tempo.
    bar.setPosition (20.0, 49, 120.0);
    EXPECT_EQ (bar.length, 49);
    // Values that are not finite fall back to the start and to 120 BPM.
    bar.setPosition (std::numeric_limits<double>::quiet_NaN(), 48, std::numeric_limits<double>::infinity());
    EXPECT_EQ (bar.position, 0.0);
    EXPECT_EQ (bar.tempo, 120.0);
}

TEST_F (CycleBarTest, TheGradientStartsOnlyPastTwoPixels)
{
    const auto& c = colours();
    bar.setSize (104, 20); // 100 pixels of travel
    // Position 2 of 100 fills exactly two pixels, which is not yet past the limit, so column 3
    // still shows the card.
    bar.setPosition (2.0, 100, 120.0);
    auto image = render (bar);
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (3, 10), c.shellCard));
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (0, 10), c.shellBorder));

    bar.setPosition (50.0, 100, 120.0);
    image = render (bar);
    const auto& theme = zem::ui::ThemeManager::instance();
    // The gradient spans the whole bar: pixel column 3 is 3.5 / 34.67 of the way to "series.1".
    const auto expected = theme.colour ("series.0").interpolatedWith (theme.colour ("series.1"), 3.5f / (104.0f / 3.0f));
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (3, 4), expected, 6)) << image.getPixelAt (3, 4).toDisplayString (true);
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (60, 4), c.shellCard));
    // Half of the 104 - 4 = 100 pixels of travel. A width of 3 would leave -1, which is held at 0.
    EXPECT_FLOAT_EQ (bar.progressWidth (104.0f), 50.0f);
    EXPECT_FLOAT_EQ (bar.progressWidth (3.0f), 0.0f);

    bar.setSize (0, 0);
    (void) render (bar);
}

TEST_F (CycleBarTest, PictureOfTheBar)
{
    zem::ui::ThemeManager::instance().resetToDefault();
    zem::ui::resetActiveLegacyColours();
    bar.setSize (640, 22);
    juce::Image strip (juce::Image::ARGB, 640, 3 * 30, true);
    {
        juce::Graphics g (strip);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        const double positions[] { 1.0, 20.0, 47.9 };
        for (int i = 0; i < 3; ++i)
        {
            bar.setPosition (positions[i], 48, 120.0);
            g.saveState();
            // Rows are 30 high: 4 pixels, the 22 of the bar, 4 more. Origins add up, so the state
            // is restored before the next row.
            g.setOrigin (0, 4 + i * 30);
            bar.paintEntireComponent (g, false);
            g.restoreState();
        }
    }
    savePicture (strip, "cycle_bar");
}

TEST_F (CycleBarTest, PaintingOpensItsNamedZone)
{
    bar.setSize (100, 20);
    (void) render (bar);
    bool found = false;
    // A null name is skipped, as std::string cannot be built from one.
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* n = zem::profiling::zoneTable[(size_t) i].name.load())
            found = found || std::string (n) == "CycleBar::paint";
    EXPECT_TRUE (found);
}
