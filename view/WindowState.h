#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::tovens
{

/** Whether a component's window is on screen: the component and its parents
    visible, its window not minimised and, under X11, mapped with all of its
    ancestors (a plug-in host that closes an editor without destroying it
    unmaps the window it lent, which JUCE does not notice). A component in no
    window counts as on screen. Asks the window system (a round trip to the X
    server); message thread only. */
[[nodiscard]] bool isWindowOnScreen (const juce::Component& component);

} // namespace zem::tovens
