/*
 * Checks the component that scales its content to fit an area. The scale is the smaller of the
 * width and height ratios to the design size, capped by a maximum, and the content is then resized
 * to the area divided by that scale, so that it fills the area in both directions. A separate
 * static function picks a starting size for a given screen area.
 */
#include "ui/ScaleToFit.h"

#include <gtest/gtest.h>

using zem::ui::ScaleToFit;

namespace
{
// The first three fields are the input, the rest the expected result.
struct Layout
{
    int width, height;
    float maxScale;
    float scale;
    int contentWidth, contentHeight;
};
} // namespace

TEST (ScaleToFit, ContentCoversTheArea)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // For 1000 x 700 the width decides: 1000 / 1440 = 0.694 is less than 700 / 932 = 0.751. The
    // height is 1008 by exact arithmetic and 1009 is expected; the content may be slightly too
    // large but must not fall short of the area. For 4000 x 4000 both ratios exceed 2, so the cap
    // applies and gives 4000 / 2 = 2000.
    const Layout cases[] = {
        { 1440, 932, 1.0f, 1.0f, 1440, 932 },
        { 2000, 932, 1.0f, 1.0f, 2000, 932 },
        { 1000, 700, 1.0f, 1000.0f / 1440.0f, 1440, 1009 },
        { 3000, 1864, 2.0f, 2.0f, 1500, 932 },
        { 4000, 4000, 2.0f, 2.0f, 2000, 2000 },
        { 0, 1, 1.0f, 1.0f / 1440.0f, 1440, 1440 }, // 0 and 1 count as 1: no division by zero
    };
    for (const auto& c : cases)
    {
        // Declared before the scaler that lays it out, so it is destroyed after it.
        juce::Component content;
        ScaleToFit fit (content, 1440, 932);
        fit.setMaxScale (c.maxScale);
        fit.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (fit.getScale(), c.scale) << c.width << "x" << c.height;
        EXPECT_EQ (content.getWidth(), c.contentWidth) << c.width << "x" << c.height;
        EXPECT_EQ (content.getHeight(), c.contentHeight) << c.width << "x" << c.height;
        // At scale 1 the content must carry no transform at all.
        EXPECT_EQ (content.getTransform().isIdentity(), juce::approximatelyEqual (c.scale, 1.0f));
        if (! content.getTransform().isIdentity())
            EXPECT_FLOAT_EQ (content.getTransform().mat00, c.scale);
    }
}

TEST (ScaleToFit, MaxScaleIsAtLeastOneAndOnlyRelaysOutOnChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component content;
    ScaleToFit fit (content, 100, 100);
    fit.setSize (400, 400);
    // 0.5 is raised to 1, so the scale is 1 although 400 / 100 would allow 4.
    fit.setMaxScale (0.5f);
    EXPECT_FLOAT_EQ (fit.getScale(), 1.0f);
    // A marker size: a new layout would overwrite it with 400 x 400.
    content.setBounds (0, 0, 5, 5);
    fit.setMaxScale (1.0f); // unchanged: no new layout
    EXPECT_EQ (content.getWidth(), 5);
    fit.setMaxScale (3.0f);
    EXPECT_FLOAT_EQ (fit.getScale(), 3.0f);
    // 400 / 3 = 133.3 is rounded up so that no strip stays uncovered.
    EXPECT_EQ (content.getWidth(), 134);
}

TEST (ScaleToFit, FitSizeShrinksToTheAreaButNotBelowSixtyPercent)
{
    struct Case { int areaW, areaH, w, h; };
    // An area larger than the design does not enlarge it. For 1000 x 600 the factor is 600 / 932 =
    // 0.644, giving 927 x 600. For 500 x 400 it would be 0.347, but the floor of 0.6 gives 864 x
    // 559, larger than the area.
    for (const auto c : { Case { 1920, 1040, 1440, 932 }, Case { 1000, 600, 927, 600 }, Case { 500, 400, 864, 559 } })
    {
        const auto size = ScaleToFit::fitSize (1440, 932, { 0, 0, c.areaW, c.areaH });
        EXPECT_EQ (size.x, c.w) << c.areaW << "x" << c.areaH;
        EXPECT_EQ (size.y, c.h) << c.areaW << "x" << c.areaH;
    }
}
