/*
 * Dims the parent view behind a centred card and handles showing, closing and resizing it. Bounds
 * follow the parent, and each layout asks for the card's size again.
 */
#include "view/ViewOverlay.h"

namespace zem::tovens
{

void ViewOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (backdropAlpha));
}

void ViewOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A mouse listener can also receive a child's clicks; eventComponent then names the child, so
    // those do not count as backdrop clicks.
    if (e.eventComponent == this && onBackdropClick)
        onBackdropClick();
}

void ViewOverlay::escape()
{
    if (onEscape)
        onEscape();
    else
        setVisible (false);
}

ViewOverlay* ViewOverlay::topmostShown (juce::Component& parent)
{
    // Children paint in order, so the last one shown is in front.
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (auto* overlay = dynamic_cast<ViewOverlay*> (parent.getChildComponent (i)); overlay != nullptr && overlay->isVisible())
            return overlay;
    return nullptr;
}

void ViewOverlay::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void ViewOverlay::showThrough (const std::function<void (ViewOverlay&)>& present)
{
    if (present)
    {
        present (*this);
        return;
    }
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
    // setBounds lays out only when the size changes, so this call picks up a new card size at
    // unchanged bounds.
    resized();
    setVisible (true);
    toFront (false);
}

CardOverlay::CardOverlay (juce::Component& c, std::function<juce::Point<int>()> size) : card (c), cardSize (std::move (size))
{
    // The overlay does not own the card, which must outlive it.
    addAndMakeVisible (card);
}

void CardOverlay::resized()
{
    const auto size = cardSize();
    card.setBounds (getLocalBounds().withSizeKeepingCentre (size.x, size.y));
}

} // namespace zem::tovens
