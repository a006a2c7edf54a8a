/*
 * Lays two effect cards out in a left and a right slot and lets either be dragged into the other's
 * place. The handles' drag events run through dragStarted, dragMoved and dragEnded. filterFirst is
 * the one record of the order: the slots, the handle numbers and the reported order follow from
 * it. During a drag draggedCard keeps that card out of the layout, so it follows the mouse while
 * the other one slides.
 */
#include "cards/FxPairRack.h"

#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
constexpr int cardGap = 8;

juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }
} // namespace

FxPairRack::FxPairRack()
{
    addAndMakeVisible (filterCard);
    addAndMakeVisible (distortionCard);

    const auto bind = [this] (OrderHandle& handle, juce::Component& card) {
        handle.onDragStart = [this, &card] (const juce::MouseEvent& e) { dragStarted (card, e); };
        handle.onDrag = [this, &card] (const juce::MouseEvent& e) { dragMoved (card, e); };
        handle.onDragEnd = [this, &card] (const juce::MouseEvent&) { dragEnded (card); };
        handle.setTooltip ("Drag sideways to put this effect before or after the other one");
    };
    bind (filterCard.orderHandle, filterCard);
    bind (distortionCard.orderHandle, distortionCard);

    setFilterFirst (false, false);
}

// A slide still running holds the card by weak reference and ends by itself.
FxPairRack::~FxPairRack() = default;

juce::Rectangle<int> FxPairRack::leftSlot() const noexcept
{
    const auto b = getLocalBounds();
    // An odd pixel goes to the gap: at 409 wide each half is 200 and the right slot starts at 209.
    // A rack narrower than the gap gets halves of 0, not negative ones.
    const int half = std::max ((b.getWidth() - cardGap) / 2, 0);
    return b.withWidth (std::min (b.getWidth(), half));
}

juce::Rectangle<int> FxPairRack::rightSlot() const noexcept
{
    const auto b = getLocalBounds();
    const int half = std::max ((b.getWidth() - cardGap) / 2, 0);
    const int w = std::min (b.getWidth() - leftSlot().getWidth(), half);
    return { b.getRight() - w, b.getY(), w, b.getHeight() };
}

juce::Rectangle<int> FxPairRack::slotFor (const juce::Component& card) const noexcept
{
    // The equality covers both cards: the filter is left when filterFirst is true, the other card
    // when it is false.
    return ((&card == &filterCard) == filterFirst) ? leftSlot() : rightSlot();
}

void FxPairRack::numberHandles()
{
    filterCard.setOrderNumber (filterFirst ? 1 : 2);
    distortionCard.setOrderNumber (filterFirst ? 2 : 1);
}

void FxPairRack::setFilterFirst (bool shouldFilterBeFirst, bool animate)
{
    filterFirst = shouldFilterBeFirst;
    numberHandles();
    layoutCards (animate);
}

void FxPairRack::moveToSlot (juce::Component& card, bool animate)
{
    const auto slot = slotFor (card);
    if (animate && isShowing())
    {
        animator().animateComponent (&card, slot, 1.0f, slideMilliseconds, false, 1.0, 0.0);
        return;
    }
    // A slide still running would overwrite the bounds set here on its next timer step.
    animator().cancelAnimation (&card, false);
    card.setBounds (slot);
}

void FxPairRack::layoutCards (bool animate)
{
    for (juce::Component* card : { static_cast<juce::Component*> (&filterCard), static_cast<juce::Component*> (&distortionCard) })
        if (card != draggedCard)
            moveToSlot (*card, animate);
}

void FxPairRack::dragStarted (juce::Component& card, const juce::MouseEvent& e)
{
    orderAtDragStart = filterFirst;
    draggedCard = &card;
    animator().cancelAnimation (&card, false);
    // The event comes from the handle inside the card; dragMoved needs the distance from the
    // card's left edge to the mouse.
    grabOffset = e.getEventRelativeTo (&card).getPosition().x;
    card.toFront (false);
}

void FxPairRack::dragMoved (juce::Component& card, const juce::MouseEvent& e)
{
    if (draggedCard != &card)
        return;
    // Measured against the rack, since the card itself moves under the mouse.
    const int mouseX = e.getEventRelativeTo (this).getPosition().x;
    const int x = std::clamp (mouseX - grabOffset, 0, std::max (getWidth() - card.getWidth(), 0));
    card.setTopLeftPosition (x, card.getY());

    const auto centre = card.getBounds().toFloat().getCentreX();
    const auto dl = std::abs (centre - leftSlot().toFloat().getCentreX());
    const auto dr = std::abs (centre - rightSlot().toFloat().getCentreX());
    // The nearer slot wins, a tie counting as left. At 408 wide the slot centres are 100 and 308,
    // so a card 200 wide takes the left slot up to x = 104 and the right one from 105.
    const bool newOrder = &card == &filterCard ? dr >= dl : dr < dl;
    if (newOrder != filterFirst)
    {
        filterFirst = newOrder;
        numberHandles();
        layoutCards (true);
    }
}

void FxPairRack::dragEnded (juce::Component& card)
{
    if (draggedCard != &card)
        return;
    // Cleared first, so that onCardMoved and onOrderChanged already find isDragging() false.
    draggedCard = nullptr;
    moveToSlot (card, true);
    if (filterFirst != orderAtDragStart && onOrderChanged)
        onOrderChanged (filterFirst);
}

void FxPairRack::paint (juce::Graphics&)
{
    ZEM_PROFILE_ZONE ("FxPairRack::paint");
}

void FxPairRack::resized()
{
    ZEM_PROFILE_ZONE ("FxPairRack::resized");
    layoutCards (false);
}

void FxPairRack::childBoundsChanged (juce::Component*)
{
    if (onCardMoved)
        onCardMoved();
}

} // namespace zem::ui
