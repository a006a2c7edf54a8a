/*
 * Draws a circular arrow and spins it once for each left click. mouseDown starts the timer,
 * timerCallback advances the angle and stops after a full turn, and paint rotates the shape by
 * that angle. The spin only answers the click and does not follow the work that onClick starts.
 */
#include "ui/RefreshButton.h"

#include "theme/LegacyColourSet.h"
#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

namespace
{
constexpr float spinStep = 0.20933f;     // radians per tick: one turn in 31 ticks
constexpr float fullTurn = 6.2831855f;
constexpr float arcStart = 0.9f, arcEnd = 5.9331856f; // clockwise from twelve o'clock
constexpr int spinHz = 60;
} // namespace

RefreshButton::RefreshButton()
{
    setInterceptsMouseClicks (true, false);
}

RefreshButton::~RefreshButton()
{
    stopTimer();
}

void RefreshButton::mouseEnter (const juce::MouseEvent&)
{
    if (hovered)
        return;
    hovered = true;
    repaint();
}

void RefreshButton::mouseExit (const juce::MouseEvent&)
{
    if (! hovered)
        return;
    hovered = false;
    repaint();
}

void RefreshButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;
    // A click during a spin starts the turn over and calls the owner again.
    angle = 0.0f;
    startTimerHz (spinHz);
    if (onClick)
        onClick();
}

void RefreshButton::timerCallback()
{
    angle += spinStep;
    // 30 steps reach 6.2799, just short of a turn, so the 31st ends the spin after about half a
    // second. Setting exactly 0 lets paint test for rest with a plain comparison.
    if (angle >= fullTurn)
    {
        angle = 0.0f;
        stopTimer();
    }
    repaint();
}

void RefreshButton::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("RefreshButton::paint");
    const auto b = getLocalBounds().toFloat();
    const auto innerW = std::max (b.getWidth() - 2.0f, 0.0f), innerH = std::max (b.getHeight() - 2.0f, 0.0f);
    const auto s = std::min (innerW, innerH);
    if (s < 6.0f)
        return;

    const juce::Point<float> c (b.getX() + 1.0f + innerW / 2.0f, b.getY() + 1.0f + innerH / 2.0f);
    const auto r = 0.31f * s;
    // The stroke is at least 2 pixels. A 24 pixel square has s = 22, r = 6.82 and k = 2.42; the
    // minimum applies when s is below about 18.
    const auto k = std::max (0.11f * s, 2.0f);

    juce::Path arc;
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, arcStart, arcEnd, true);

    const auto sa = std::sin (arcEnd), ca = std::cos (arcEnd);
    const juce::Point<float> end (c.x + r * sa, c.y - r * ca);
    // Angles run clockwise from the top with y downwards, so along is the direction of travel at
    // the arc's end and across points to the centre. The head's base thus straddles the stroke and
    // its tip leads the turn.
    const juce::Point<float> across (-sa, ca), along (ca, sa);
    juce::Path head;
    head.addTriangle (end + across * (1.7f * k), end - across * (1.7f * k), end + along * (2.4f * k));

    if (angle != 0.0f)
    {
        const auto spin = juce::AffineTransform::rotation (angle, c.x, c.y);
        arc.applyTransform (spin);
        head.applyTransform (spin);
    }

    const auto& colours = activeLegacyColours();
    g.setColour (hovered ? colours.shellAccent : colours.shellText);
    g.strokePath (arc, juce::PathStrokeType (k, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillPath (head);
}

} // namespace zem::ui
