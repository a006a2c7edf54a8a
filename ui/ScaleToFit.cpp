/*
 * Lays its content out at design size or larger and resizes it by a transform, taking the smallest
 * of the width ratio, the height ratio and the maximum scale. It keeps only a pointer, so the
 * content must still exist whenever a layout runs.
 */
#include "ui/ScaleToFit.h"

#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

ScaleToFit::ScaleToFit (juce::Component& c, int w, int h)
    : content (&c), designWidth (w < 2 ? 1 : w), designHeight (h < 2 ? 1 : h)
{
    addAndMakeVisible (c);
    setSize (designWidth, designHeight);
}

ScaleToFit::~ScaleToFit() = default;

void ScaleToFit::setMaxScale (float newMaxScale)
{
    newMaxScale = std::max (newMaxScale, 1.0f);
    if (juce::approximatelyEqual (newMaxScale, maxScale))
        return;
    maxScale = newMaxScale;
    resized();
}

void ScaleToFit::resized()
{
    ZEM_PROFILE_ZONE ("ScaleToFit::resized");
    const float m = std::max (maxScale, 1.0f);
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    const float h = getHeight() < 2 ? 1.0f : (float) getHeight();
    scale = std::min ({ w / (float) designWidth, h / (float) designHeight, m });

    // Dividing by the scale hands spare room to the content: an 800 by 600 design in 1600 by 900
    // with maximum 2 scales by 1.5 and becomes 1067 by 600.
    const int contentWidth = std::max (designWidth, (int) std::ceil (w / scale));
    const int contentHeight = std::max (designHeight, (int) std::ceil (h / scale));
    // Reset first, since at scale 1 no transform is set below and an earlier one would remain.
    content->setTransform ({});
    content->setBounds (0, 0, contentWidth, contentHeight);
    if (! juce::approximatelyEqual (scale, 1.0f))
        content->setTransform (juce::AffineTransform::scale (scale));
}

juce::Point<int> ScaleToFit::fitSize (int w, int h, juce::Rectangle<int> area)
{
    const int dw = w < 2 ? 1 : w;
    const int dh = h < 2 ? 1 : h;
    auto s = std::min ({ (double) area.getWidth() / dw, (double) area.getHeight() / dh, 1.0 });
    // The floor wins over the area, so the result can be larger than it: 1000 by 800 in 500 by 400
    // gives 600 by 480.
    s = std::max (s, 0.6);
    return { (int) std::floor (s * dw), (int) std::floor (s * dh) };
}

} // namespace zem::ui
