#pragma once

#include "ui/RingKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** The frame shared by the two cards of the filter and drive rack: a heading row
    with the order handle, the on switch and a switch at the right; a picture area;
    a knob row; in the normal layout a caption row and a selector row at the bottom.
    The cards place their own selectors. Message thread. */
namespace zem::ui
{

struct RackCardLayout
{
    bool compact = false;
    juce::Rectangle<int> inner;      // the card less its 14-pixel margins
    juce::Rectangle<int> heading;    // at most 30 high
    juce::Rectangle<int> handle;     // empty when the handle is hidden
    juce::Rectangle<int> onSwitch;
    juce::Rectangle<int> sideSwitch; // right-aligned in the heading (normal layout only)
    juce::Rectangle<int> picture;
    juce::Rectangle<int> knobRow;
    juce::Rectangle<int> captionRow; // empty in the compact layout
    juce::Rectangle<int> bottomRow;  // the selector row of the normal layout
};

/** Card height from which the compact layout is never used. */
inline constexpr int rackCardCompactBelow = 306;

/** The frame for a card of these bounds. The compact layout applies when the side
    switch is hidden and the card is lower than rackCardCompactBelow. */
[[nodiscard]] RackCardLayout layoutRackCard (juce::Rectangle<int> bounds, bool handleVisible, bool sideSwitchVisible,
                                             int sideSwitchPreferredWidth);

/** The visible knobs in equal columns of the row, each at its preferred width (at
    most the column), 92 high (34 when compact), at most the row's height. */
void placeRackCardKnobs (juce::Rectangle<int> row, std::initializer_list<RingKnob*> knobs, bool compact);

/** The heading text's left edge: after the on switch, and the handle when it shows. */
[[nodiscard]] int rackCardHeadingX (juce::Rectangle<int> bounds, bool handleVisible) noexcept;

} // namespace zem::ui
