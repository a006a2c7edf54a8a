#include "ui/HoverTooltips.h"

#include "ui/Tooltips.h"

#include <algorithm>

namespace zem::ui
{

namespace
{
    constexpr float restRadius = 12.0f;       // pixels the pointer may drift while a tip waits
    constexpr juce::uint32 changeAtOnceMs = 500; // after a tip went, the next one shows at once for this long
    constexpr int recheckMs = 250;               // while a tip shows: whether it still applies (a menu or dialog over it)

    juce::uint32 nowMs() noexcept { return juce::Time::getApproximateMillisecondCounter(); }
} // namespace

HoverTooltips::HoverTooltips (juce::Component* parent, int millisecondsBeforeTipAppears)
    : juce::Component ("tooltip"), delayMs (std::max (0, millisecondsBeforeTipAppears))
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
    setInterceptsMouseClicks (false, false);
    if (parent != nullptr)
        parent->addChildComponent (this);
}

HoverTooltips::~HoverTooltips()
{
    hideTip();
    for (auto& c : watched)
        if (c != nullptr)
            c->removeMouseListener (this);
}

void HoverTooltips::watch (juce::Component& c)
{
    if (isWatched (&c))
        return;
    watched.erase (std::remove (watched.begin(), watched.end(), nullptr), watched.end());
    watched.emplace_back (&c);
    c.addMouseListener (this, true);
}

void HoverTooltips::unwatch (juce::Component& c)
{
    c.removeMouseListener (this);
    watched.erase (std::remove_if (watched.begin(), watched.end(), [&c] (const auto& w) { return w == &c || w == nullptr; }),
                   watched.end());
    if (! isWatched (lastComponent.getComponent()))
        hideTip();
}

bool HoverTooltips::isWatched (const juce::Component* c) const noexcept
{
    if (c == nullptr)
        return false;
    for (const auto& w : watched)
        if (w != nullptr && (w == c || w->isParentOf (c)))
            return true;
    return false;
}

juce::String HoverTooltips::getTipFor (juce::Component& c) const
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    // A control of parts names the part under the last position the mouse
    // reported, without asking the window system where the pointer is now.
    if (auto* parts = dynamic_cast<PartTooltipClient*> (&c); parts != nullptr && hasPosition)
        return parts->tooltipPartAt (c.getLocalPoint (nullptr, lastPosition).roundToInt()).tip;
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

void HoverTooltips::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, tipShowing, getWidth(), getHeight());
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e) { update (e.getScreenPosition().toFloat()); }
void HoverTooltips::mouseExit (const juce::MouseEvent& e) { update (e.getScreenPosition().toFloat()); }
void HoverTooltips::mouseMove (const juce::MouseEvent& e) { update (e.getScreenPosition().toFloat()); }
void HoverTooltips::mouseDrag (const juce::MouseEvent& e) { update (e.getScreenPosition().toFloat()); }
void HoverTooltips::mouseUp (const juce::MouseEvent& e) { update (e.getScreenPosition().toFloat()); }

void HoverTooltips::mouseDown (const juce::MouseEvent& e)
{
    // A press or the wheel puts a tip on show away.
    dismissed = dismissed || isVisible();
    update (e.getScreenPosition().toFloat());
}

void HoverTooltips::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) { mouseDown (e); }

void HoverTooltips::timerCallback()
{
    stopTimer();
    if (hasPosition)
        update (lastPosition);
}

void HoverTooltips::update (juce::Point<float> screenPosition)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    if (! isWatched (under) || ! under->isShowing())
        under = nullptr; // elsewhere, or a page or window that has gone under a still pointer
    lastPosition = screenPosition;
    hasPosition = true;
    const auto tip = under != nullptr ? getTipFor (*under) : juce::String();

    const auto now = nowMs();
    const bool tipChanged = tip != lastTip || under != lastComponent.getComponent();
    lastComponent = under;
    lastTip = tip;
    if (tipChanged || dismissed || screenPosition.getDistanceFrom (restPosition) > restRadius)
    {
        restSince = now;
        restPosition = screenPosition;
    }

    if (isVisible() || now < lastHideTime + changeAtOnceMs)
    {
        // A tip on show (or only just gone) follows the pointer at once.
        if (under == nullptr || dismissed || tip.isEmpty())
            hideTip();
        else if (tipChanged)
            show (tip);
    }
    else if (tip.isNotEmpty() && tip != tipShowing && now > restSince + (juce::uint32) delayMs)
    {
        show (tip);
    }

    // A tip on show is checked now and then (a menu or dialog may come over
    // it, its control may go or change its tip with the pointer still); a tip
    // still to come waits until the pointer has rested long enough. Else
    // nothing runs.
    const auto due = std::max (restSince + (juce::uint32) delayMs, lastHideTime + changeAtOnceMs) + 1;
    if (isVisible())
        startTimer (recheckMs);
    else if (tip.isNotEmpty() && due > now)
        startTimer ((int) (due - now));
    else
        stopTimer();
}

void HoverTooltips::show (const juce::String& tip)
{
    // Placed from where the pointer is now, as the look-and-feel reads it (a
    // host's window may report events a frame's width away from it).
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto screenPosition = source.getScreenPosition();
    // Not where a button was just pressed: the click answered the control.
    if (source.getLastMouseDownPosition() == screenPosition)
        return;

    if (tipShowing != tip)
    {
        tipShowing = tip;
        repaint();
    }
    const auto at = screenPosition.roundToInt();
    if (auto* parent = getParentComponent())
    {
        setBounds (getLookAndFeel().getTooltipBounds (tip, parent->getLocalPoint (nullptr, at), parent->getLocalBounds()));
        setVisible (true);
    }
    else
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (at);
        const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (at.x - 400, at.y - 300, 800, 600);
        setBounds (getLookAndFeel().getTooltipBounds (tip, at, area));
        setVisible (true); // before it goes on the desktop, so that its window is shown at once
        addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);
    }
    toFront (false);
    dismissed = false;
}

void HoverTooltips::hideTip()
{
    if (! isVisible())
        return;
    tipShowing = {};
    dismissed = false;
    if (isOnDesktop())
        removeFromDesktop();
    setVisible (false);
    lastHideTime = nowMs();
}

} // namespace zem::ui
