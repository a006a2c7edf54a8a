#pragma once

// Keys the plug-in's editor does not use go on to the host, which owns the
// transport there (Space starts and stops the song in the host).
//
// JUCE does this itself on Windows: a key that no component used is posted
// to the editor's parent window. On Linux the editor's X window takes the
// keyboard focus with every click into it, and JUCE drops the keys no
// component used, so the host never saw them. HostKeys sends such a key on,
// as an X key event, to the nearest window above the editor's that listens
// for keys (the host's own), and its release once the key goes up. On other
// platforms it sends nothing and the editor leaves the key to JUCE.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace zem::tovens
{

class HostKeys
{
public:
    HostKeys() = default;
    /** Releases what is still held: the host never keeps a key down for a closed editor. */
    ~HostKeys();

    /** Sends `key` to the host window around `editor`'s own window. False
        when nothing was sent (not on X11, no window above, a key X cannot
        name): the caller then leaves the key to JUCE. */
    bool passOn (juce::Component& editor, const juce::KeyPress& key);
    /** Sends the release of each key passed on that is no longer down. */
    void releaseKeysUp();
    /** Sends the release of every key passed on and still held. */
    void releaseAll();

    /** The X keysym of a key press as JUCE's X11 peer reported it (the
        inverse of its mapping), or nothing for a key without one. */
    [[nodiscard]] static std::optional<unsigned long> x11KeysymFor (const juce::KeyPress& key) noexcept;
    /** X's modifier state bits for the modifiers: Shift 1, Control 4, Alt (Mod1) 8. */
    [[nodiscard]] static unsigned int x11StateFor (juce::ModifierKeys mods) noexcept;

    /** A key that comes back this soon after it was passed on is not passed
        again (a host that hands it straight back cannot make it circle);
        faster than any key repeat, ms. */
    static constexpr double bounceGuardMs = 10.0;

private:
    struct HeldKey
    {
        int keyCode = 0;             // JUCE's key code, to ask whether it is still down
        unsigned int xKeycode = 0;
        unsigned long window = 0, root = 0; // where its press went
        unsigned int state = 0;
    };

    std::vector<HeldKey> held;
    juce::KeyPress lastPassed;
    double lastPassedMs = -1.0e9;

    JUCE_DECLARE_NON_COPYABLE (HostKeys)
};

} // namespace zem::tovens
