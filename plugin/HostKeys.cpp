// X11's declarations come with JUCE's own X11 layer: this file sends through
// JUCE's display connection, under its lock, with the libX11 it loaded, and
// links no X library of its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/HostKeys.h"

#include <algorithm>

namespace zem::tovens
{

std::optional<unsigned long> HostKeys::x11KeysymFor (const juce::KeyPress& key) noexcept
{
    // JUCE's X11 peer reports a key with a keysym in X's function-key page
    // (0xff00..0xffff) as its low byte plus extendedKeyModifier, except Tab,
    // Return, Escape and Backspace (their low byte alone); any other key as
    // the character it types.
    constexpr int functionKeyPage = 0xff00;
    constexpr int extendedKeyFlag = 0x10000000; // the X11 peer's own, not in JUCE's interface
    const auto code = key.getKeyCode();
    if (code <= 0)
        return std::nullopt;
    if ((code & extendedKeyFlag) != 0)
        return static_cast<unsigned long> (functionKeyPage | (code & 0xff));
    if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey
        || code == juce::KeyPress::escapeKey || code == juce::KeyPress::backspaceKey)
        return static_cast<unsigned long> (functionKeyPage | code);
    if (code < 0x20)
        return std::nullopt;
    if (code < 0x100)
        return static_cast<unsigned long> (code); // Latin-1 keysyms are the characters
    constexpr unsigned long unicodeKeysyms = 0x01000000;
    return unicodeKeysyms | static_cast<unsigned long> (code);
}

unsigned int HostKeys::x11StateFor (juce::ModifierKeys mods) noexcept
{
    constexpr unsigned int shift = 1u << 0, control = 1u << 2, alt = 1u << 3; // X.h's ShiftMask, ControlMask, Mod1Mask
    return (mods.isShiftDown() ? shift : 0u) | (mods.isCtrlDown() ? control : 0u) | (mods.isAltDown() ? alt : 0u);
}

#if (JUCE_LINUX || JUCE_BSD) && JUCE_GUI_BASICS_INCLUDE_XHEADERS

namespace
{
    constexpr int xKeyPressEvent = 2;   // X.h's KeyPress, which JUCE's headers undefine
    constexpr int xKeyReleaseEvent = 3; // X.h's KeyRelease

    /** The nearest window above `window` (below the root) that some client
        listens to for key presses, or 0. */
    ::Window keyListenerAbove (::Display* display, ::Window window, ::Window& root)
    {
        auto* x = juce::X11Symbols::getInstance();
        for (auto current = window;;)
        {
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned int childCount = 0;
            if (x->xQueryTree (display, current, &root, &parent, &children, &childCount) == 0)
                return 0;
            if (children != nullptr)
                x->xFree (children);
            if (parent == 0 || parent == root)
                return 0;
            XWindowAttributes attributes {};
            if (x->xGetWindowAttributes (display, parent, &attributes) != 0
                && (attributes.all_event_masks & KeyPressMask) != 0)
                return parent;
            current = parent;
        }
    }

    void sendKeyEvent (::Display* display, int type, ::Window window, ::Window root, unsigned int keycode, unsigned int state)
    {
        XEvent event {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = root;
        event.xkey.subwindow = 0;
        event.xkey.time = CurrentTime;
        event.xkey.state = state;
        event.xkey.keycode = keycode;
        event.xkey.same_screen = 1;
        auto* x = juce::X11Symbols::getInstance();
        x->xSendEvent (display, window, 0, type == xKeyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
        x->xFlush (display);
    }

    ::Display* juceDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }
} // namespace

bool HostKeys::passOn (juce::Component& editor, const juce::KeyPress& key)
{
    const auto keysym = x11KeysymFor (key);
    auto* peer = editor.getPeer();
    auto* display = juceDisplay();
    if (! keysym || peer == nullptr || display == nullptr)
        return false;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (key == lastPassed && now - lastPassedMs < bounceGuardMs)
        return true; // handed straight back: kept here
    lastPassed = key;
    lastPassedMs = now;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    const auto target = keyListenerAbove (display, reinterpret_cast<::Window> (peer->getNativeHandle()), root);
    const auto keycode = static_cast<unsigned int> (juce::X11Symbols::getInstance()->xKeysymToKeycode (display, static_cast<KeySym> (*keysym)));
    if (target == 0 || keycode == 0)
        return false;

    const auto state = x11StateFor (key.getModifiers());
    sendKeyEvent (display, xKeyPressEvent, target, root, keycode, state);
    const auto same = [&] (const HeldKey& k) { return k.xKeycode == keycode; };
    if (std::none_of (held.begin(), held.end(), same))
        held.push_back ({ key.getKeyCode(), keycode, static_cast<unsigned long> (target), static_cast<unsigned long> (root), state });
    return true;
}

void HostKeys::releaseKeysUp()
{
    auto* display = juceDisplay();
    if (display == nullptr)
        return;
    for (auto it = held.begin(); it != held.end();)
    {
        if (juce::KeyPress::isKeyCurrentlyDown (it->keyCode))
        {
            ++it;
            continue;
        }
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            sendKeyEvent (display, xKeyReleaseEvent, it->window, it->root, it->xKeycode, it->state);
        }
        it = held.erase (it);
    }
}

void HostKeys::releaseAll()
{
    auto* display = juceDisplay();
    if (display != nullptr)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        for (const auto& k : held)
            sendKeyEvent (display, xKeyReleaseEvent, k.window, k.root, k.xKeycode, k.state);
    }
    held.clear();
}

#else

bool HostKeys::passOn (juce::Component&, const juce::KeyPress&)
{
    return false; // JUCE's own peer forwards what no component used (Windows), or the system does
}

void HostKeys::releaseKeysUp() {}

void HostKeys::releaseAll()
{
    held.clear();
}

#endif

HostKeys::~HostKeys()
{
    releaseAll();
}

} // namespace zem::tovens
