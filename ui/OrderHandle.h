#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** The grip at the top of an effect card: a six-dot grip and a badge with
    the card's place in the processing order. Presses, drags and releases go
    to the owner, which moves the card and sets the tip. Message thread only. */
class OrderHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    std::function<void (const juce::MouseEvent&)> onDragStart;
    std::function<void (const juce::MouseEvent&)> onDrag;
    std::function<void (const juce::MouseEvent&)> onDragEnd;

    OrderHandle();
    ~OrderHandle() override;

    /** Repaints only on a change. */
    void setOrderNumber (int number);
    [[nodiscard]] int getOrderNumber() const noexcept { return orderNumber; }
    [[nodiscard]] bool isHovered() const noexcept { return hovered; }
    [[nodiscard]] bool isPressed() const noexcept { return pressed; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Lays the card out again when the handle is shown or hidden. */
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

private:
    int orderNumber = 1;
    bool hovered = false, pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrderHandle)
};

} // namespace zem::ui
