#pragma once

// The looks the main view's parts give their own buttons, in the active
// theme's colours. Message thread only.

#include "view/MainPanels.h"

#include "ui/RuledButton.h"

namespace zem::tovens::looks
{

/** A ruled button that shows an on state: card colour off, `onColour` on. */
void setToggleLook (zem::ui::RuledButton& button, bool on, juce::Colour onColour);
/** A previous / next pair in the card colours. */
void setChevronLook (ChevronButton& previous, ChevronButton& next);
/** Sets the toggle state without a notification, and only when it changes. */
void setToggleStateQuietly (juce::Button& button, bool on);
/** The "series.0".."series.4" colours: rings from the innermost, then the centre lane. */
[[nodiscard]] juce::Colour ringSeriesColour (int index);

} // namespace zem::tovens::looks
