#pragma once

#include "cards/DistortionCard.h"
#include "cards/FilterCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** A filter card and a distortion card side by side in signal order: the left card
    processes first. Dragging either card by its order handle past the other swaps
    them; the cards slide to their slots (140 ms) and the rack reports the new order
    when the drag ends. The owner binds the cards' onChange itself. Message thread;
    the slides run on JUCE's animator timer. */
class FxPairRack : public juce::Component
{
public:
    /** Called with filter-first when a drag ends in another order than it began. */
    std::function<void (bool)> onOrderChanged;
    /** Called whenever a card's bounds change (while it slides, too). */
    std::function<void()> onCardMoved;

    /** Milliseconds a card takes to slide to its slot. */
    static constexpr int slideMilliseconds = 140;

    FilterCard filterCard;
    DistortionCard distortionCard;

    FxPairRack();
    ~FxPairRack() override;

    /** Stores the order, renumbers the handles and lays the cards out (sliding when
        asked and showing); never calls onOrderChanged. */
    void setFilterFirst (bool shouldFilterBeFirst, bool animate);
    [[nodiscard]] bool isFilterFirst() const noexcept { return filterFirst; }
    [[nodiscard]] bool isDragging() const noexcept { return draggedCard != nullptr; }

    [[nodiscard]] juce::Rectangle<int> leftSlot() const noexcept;
    [[nodiscard]] juce::Rectangle<int> rightSlot() const noexcept;
    /** The slot a card belongs in under the current order. */
    [[nodiscard]] juce::Rectangle<int> slotFor (const juce::Component& card) const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void numberHandles();
    /** Every card but the dragged one to its slot. */
    void layoutCards (bool animate);
    void moveToSlot (juce::Component& card, bool animate);
    void dragStarted (juce::Component& card, const juce::MouseEvent&);
    void dragMoved (juce::Component& card, const juce::MouseEvent&);
    void dragEnded (juce::Component& card);

    bool filterFirst = false;
    bool orderAtDragStart = false;
    juce::Component* draggedCard = nullptr;
    int grabOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPairRack)
};

} // namespace zem::ui
