#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** A circular-arrow icon button that turns once (31 ticks at 60 Hz) when
    clicked and calls its owner. The owner sets the tooltip. Message thread only. */
class RefreshButton : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    std::function<void()> onClick;

    RefreshButton();
    ~RefreshButton() override;

    /** The current spin in radians; 0 at rest. */
    [[nodiscard]] float getAngle() const noexcept { return angle; }
    [[nodiscard]] bool isSpinning() const noexcept { return isTimerRunning(); }
    [[nodiscard]] bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One spin step; public so tests can drive the spin without a running timer. */
    void timerCallback() override;

private:
    float angle = 0.0f;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefreshButton)
};

} // namespace zem::ui
