#pragma once

// A card shown over the whole view: a dimmed backdrop with one card in its
// middle. The view shows every overlay through one place (its showOverlay),
// which keeps it over the whole view and in front of everything else.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::tovens
{

class ViewOverlay : public juce::Component
{
public:
    ViewOverlay() = default;

    /** A click on the backdrop beside the card. */
    std::function<void()> onBackdropClick;
    /** Escape while this is the overlay in front: the card's own Cancel. */
    std::function<void()> onEscape;

    /** Closes the overlay as its Cancel does (onEscape; without one it only hides). */
    virtual void escape();
    /** The shown overlay in front of the parent's other children, or null. */
    [[nodiscard]] static ViewOverlay* topmostShown (juce::Component& parent);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentSizeChanged() override;

    static constexpr float backdropAlpha = 0.35f;

protected:
    /** Shows the overlay through `present` (the view's one place for
        overlays) or, when that is unset, over its parent's whole area. */
    void showThrough (const std::function<void (ViewOverlay&)>& present);
};

/** An overlay holding one card component of its own, centred at the size it asks for. */
class CardOverlay final : public ViewOverlay
{
public:
    /** `cardSize` is asked at every layout (a card's height may follow its contents). */
    CardOverlay (juce::Component& card, std::function<juce::Point<int>()> cardSize);

    void resized() override;

private:
    juce::Component& card;
    std::function<juce::Point<int>()> cardSize;
};

} // namespace zem::tovens
