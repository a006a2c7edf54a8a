// JUCE declares its X11 access only for files that ask for the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/WindowState.h"

namespace zem::tovens
{

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** IsViewable: the window and every ancestor mapped; anything else, or no answer, is off screen. */
bool isMappedAndViewable (void* nativeHandle)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || nativeHandle == nullptr)
        return true;
    XWindowAttributes attributes {};
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) nativeHandle,
                                                               &attributes)
        == 0)
        return false;
    return attributes.map_state == IsViewable;
}
#endif
} // namespace

bool isWindowOnScreen (const juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return true;
#if JUCE_LINUX || JUCE_BSD
    // One question to the X server: a minimised window is unmapped by its
    // window manager (its iconic state is not viewable), so IsViewable covers
    // it without JUCE's own minimised check, a second round trip.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return isMappedAndViewable (peer->getNativeHandle());
#else
    return component.isShowing(); // visible up to its window, which is not minimised
#endif
}

} // namespace zem::tovens
