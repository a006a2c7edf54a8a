/*
 * Draws a grip with a numbered badge and passes mouse presses, drags and releases on to its owner
 * through callbacks. It moves nothing itself: it keeps only the number and the hover and press
 * flags, which paint reads to choose its colours. A callback that is not set is skipped.
 */
#include "ui/OrderHandle.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

namespace zem::ui
{

namespace
{
constexpr float badgeWidth = 22.0f;
constexpr float dotDiameter = 2.5f;
} // namespace

OrderHandle::OrderHandle()
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setWantsKeyboardFocus (false);
}

OrderHandle::~OrderHandle() = default;

void OrderHandle::setOrderNumber (int number)
{
    if (number == orderNumber)
        return;
    orderNumber = number;
    repaint();
}

void OrderHandle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void OrderHandle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void OrderHandle::mouseDown (const juce::MouseEvent& e)
{
    // The flag changes before the callback runs, so the owner sees isPressed() as true in
    // onDragStart and, by the same order in mouseUp, as false in onDragEnd.
    pressed = true;
    repaint();
    if (onDragStart)
        onDragStart (e);
}

void OrderHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (e);
}

void OrderHandle::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    if (onDragEnd)
        onDragEnd (e);
}

void OrderHandle::visibilityChanged()
{
    if (auto* parent = getParentComponent())
    {
        // Called directly, since showing or hiding a child does not change the parent's size and
        // so would not lay it out by itself.
        parent->resized();
        parent->repaint();
    }
}

void OrderHandle::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("OrderHandle::paint");
    const auto& c = activeLegacyColours();
    const auto b = getLocalBounds().toFloat();
    const bool lit = hovered || pressed;

    g.setColour (lit ? c.shellText : c.shellTextDim);
    const auto middle = b.getCentreY();
    // Two columns of three dots, placed by their centres. The right column ends at 5.5 + 1.25 =
    // 6.75 pixels, so the handle must be about 29 pixels wide to keep the 22 pixel badge off the
    // grip.
    for (const float cx : { b.getX() + 1.0f, b.getX() + 5.5f })
        for (const float cy : { middle - 5.0f, middle, middle + 5.0f })
            g.fillEllipse (juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre ({ cx, cy }));

    const juce::Rectangle<float> badge (b.getRight() - badgeWidth, b.getY(), badgeWidth, b.getHeight());
    g.setColour (c.shellText);
    g.fillRect (badge);
    g.setColour (c.shellCard);
    g.setFont (uiFont (12.0f).boldened());
    g.drawText (juce::String (orderNumber), badge, juce::Justification::centred, false);

    if (lit)
    {
        g.setColour (c.shellAccent);
        g.drawRect (badge.expanded (2.0f), 2.0f);
    }
}

} // namespace zem::ui
