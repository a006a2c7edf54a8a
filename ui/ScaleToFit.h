#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::ui
{

/** Shows one fixed-design content component scaled uniformly (up to a maximum
    scale) so that it always covers the whole area: where the proportions
    differ, the content gets more room than its design size in its own units.
    The content is not owned. Message thread. */
class ScaleToFit : public juce::Component
{
public:
    ScaleToFit (juce::Component& content, int designWidth, int designHeight);
    ~ScaleToFit() override;

    /** Raised to at least 1; lays out again when it changed. */
    void setMaxScale (float newMaxScale);
    [[nodiscard]] float getScale() const noexcept { return scale; }

    /** A starting window size: the design scaled down to fit the area, never below 60 %. */
    [[nodiscard]] static juce::Point<int> fitSize (int designWidth, int designHeight, juce::Rectangle<int> area);

    void resized() override;

private:
    juce::Component* content;
    int designWidth, designHeight;
    float scale = 1.0f;
    float maxScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleToFit)
};

} // namespace zem::ui
