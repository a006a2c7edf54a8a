#pragma once

// Tips of the interface: controls whose parts each have their own tip, and
// where a tip goes. A tip never covers the control (or part) it names and,
// where there is room, none of the controls beside it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zem::ui
{

/** A control whose parts act each in their own way (the pads of a grid, the
    segments of a row, the picture of a card): its tip is the tip of the part
    under the mouse, and the tip is placed clear of that part. Derived classes
    are juce::Components. */
class PartTooltipClient : public juce::TooltipClient
{
public:
    struct Part
    {
        juce::Rectangle<int> area; // in the component's own coordinates
        juce::String tip;
    };

    /** Every part that acts on a click, drag, wheel or key, with its tip. */
    [[nodiscard]] virtual std::vector<Part> tooltipParts() = 0;
    /** The first part holding the point, else a part with no area and no tip. */
    [[nodiscard]] Part tooltipPartAt (juce::Point<int> point);
    /** The tip of the part under the mouse. */
    juce::String getTooltip() override;
};

/** A tip's place: below the named area, else above, right or left of it (left
    or right aligned), the first inside `room` that covers no neighbour, else
    the one covering the fewest; never over the area itself while any place
    clear of it fits in the room. */
[[nodiscard]] juce::Rectangle<int> placeTooltip (juce::Point<int> tipSize, juce::Rectangle<int> named,
                                                 const std::vector<juce::Rectangle<int>>& neighbours,
                                                 juce::Rectangle<int> room);

/** The area a tip of `target` names with the mouse at `mouse` (target
    coordinates): the part there for a PartTooltipClient, else the whole target. */
[[nodiscard]] juce::Rectangle<int> tooltipNamedArea (juce::Component& target, juce::Point<int> mouse);

/** Every other showing control with a tip in the target's top-level
    component, in that component's coordinates: each part of a
    PartTooltipClient (the target's own other parts too), the bounds of any
    other component whose tip is not empty. */
[[nodiscard]] std::vector<juce::Rectangle<int>> tooltipNeighbours (juce::Component& target, juce::Rectangle<int> namedArea);

/** Where a tip of `tipSize` for `target` goes with the mouse at `mouse` (target
    coordinates), in the coordinates of the target's top-level component, inside `room`. */
[[nodiscard]] juce::Rectangle<int> tooltipBoundsFor (juce::Component& target, juce::Point<int> mouse,
                                                     juce::Point<int> tipSize, juce::Rectangle<int> room);

} // namespace zem::ui
