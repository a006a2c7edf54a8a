// The stand-alone window's size rules (no window is opened here).
#include "app/DrumMainWindow.h"

#include <gtest/gtest.h>

using namespace zem::tovens;

TEST (StandaloneWindowSize, OpensAtTheDesignSizeOrFittedButNeverBelowSixtyPercent)
{
    const juce::BorderSize<int> frame (30, 4, 4, 4);
    struct Case { std::optional<juce::Rectangle<int>> userArea; juce::Point<int> size; };
    const Case cases[] {
        // Large displays: exactly the design size, never scaled up at the start.
        { juce::Rectangle<int> (0, 0, 3840, 2160), { 1440, 932 } },
        { juce::Rectangle<int> (0, 0, 1440 + 8 + 16, 932 + 34 + 8), { 1440, 932 } },
        // One pixel less in height scales down: (932 - 1) / 932.
        { juce::Rectangle<int> (0, 0, 1440 + 8 + 16, 932 + 34 + 8 - 1), { 1438, 931 } },
        // 1280 x 800: room for 1252 x 758, so 758 / 932 of the design.
        { juce::Rectangle<int> (0, 0, 1280, 800), { 1171, 758 } },
        // Smaller than 60 % plus the frame: 864 x 559 all the same.
        { juce::Rectangle<int> (0, 0, 800, 500), { 864, 559 } },
        { juce::Rectangle<int> (0, 0, 10, 10), { 864, 559 } },
        // No display: 8192 x 8192 of room, so the design size.
        { std::nullopt, { 1440, 932 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (windowsize::initialSize (c.userArea, frame), c.size)
            << (c.userArea ? c.userArea->toString() : juce::String ("no display"));
}

TEST (StandaloneWindowSize, TakesTheNativeFrameOrFortyEightEightEight)
{
    EXPECT_EQ (windowsize::frameOrDefault (std::nullopt), juce::BorderSize<int> (40, 8, 8, 8));
    EXPECT_EQ (windowsize::frameOrDefault (juce::BorderSize<int> (22, 1, 2, 3)), juce::BorderSize<int> (22, 1, 2, 3));
    EXPECT_EQ (windowsize::availableSize (juce::Rectangle<int> (0, 0, 1920, 1080), windowsize::frameOrDefault (std::nullopt)),
               juce::Point<int> (1920 - 16 - 16, 1080 - 48 - 8));
    EXPECT_EQ (windowsize::availableSize (std::nullopt, {}), juce::Point<int> (8192, 8192));
}
