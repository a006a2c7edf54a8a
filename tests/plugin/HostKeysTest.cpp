// The X key a passed-on key becomes: the keysym JUCE's X11 peer read it
// from, and the modifier bits, so the host reads the key the user pressed.
#include "plugin/HostKeys.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using zem::tovens::HostKeys;

#if JUCE_LINUX || JUCE_BSD
TEST (HostKeys, NamesEachKeyByTheKeysymItWasReadFrom)
{
    struct Case { juce::KeyPress key; unsigned long keysym; const char* what; };
    const Case cases[] {
        { juce::KeyPress (juce::KeyPress::spaceKey), XK_space, "Space" },
        { juce::KeyPress ('a'), XK_a, "a" },
        { juce::KeyPress ('A', juce::ModifierKeys::shiftModifier, 'A'), XK_A, "Shift+A" },
        { juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), XK_z, "Ctrl+Z" },
        { juce::KeyPress ('['), XK_bracketleft, "[" },
        { juce::KeyPress (juce::KeyPress::escapeKey), XK_Escape, "Escape" },
        { juce::KeyPress (juce::KeyPress::returnKey), XK_Return, "Return" },
        { juce::KeyPress (juce::KeyPress::tabKey), XK_Tab, "Tab" },
        { juce::KeyPress (juce::KeyPress::backspaceKey), XK_BackSpace, "Backspace" },
        { juce::KeyPress (juce::KeyPress::deleteKey), XK_Delete, "Delete" },
        { juce::KeyPress (juce::KeyPress::leftKey), XK_Left, "Left" },
        { juce::KeyPress (juce::KeyPress::homeKey), XK_Home, "Home" },
        { juce::KeyPress (juce::KeyPress::F5Key), XK_F5, "F5" },
        { juce::KeyPress (0x00e9), XK_eacute, "e acute (Latin-1)" },
        { juce::KeyPress (0x20ac), 0x010020ac, "euro sign (beyond Latin-1)" },
    };
    for (const auto& c : cases)
    {
        const auto keysym = HostKeys::x11KeysymFor (c.key);
        ASSERT_TRUE (keysym.has_value()) << c.what;
        EXPECT_EQ (*keysym, c.keysym) << c.what;
    }

    // Nothing to name: no key, or a control character without a key of its own.
    EXPECT_FALSE (HostKeys::x11KeysymFor (juce::KeyPress()).has_value());
    EXPECT_FALSE (HostKeys::x11KeysymFor (juce::KeyPress (0x01)).has_value());
}
#endif

TEST (HostKeys, CarriesShiftControlAndAltAsXModifierBits)
{
    using Mods = juce::ModifierKeys;
    EXPECT_EQ (HostKeys::x11StateFor (Mods()), 0u);
    EXPECT_EQ (HostKeys::x11StateFor (Mods (Mods::shiftModifier)), 1u);
    EXPECT_EQ (HostKeys::x11StateFor (Mods (Mods::ctrlModifier)), 4u);
    EXPECT_EQ (HostKeys::x11StateFor (Mods (Mods::altModifier)), 8u);
    EXPECT_EQ (HostKeys::x11StateFor (Mods (Mods::shiftModifier | Mods::ctrlModifier | Mods::altModifier)), 13u);
    // Mouse buttons are no key modifiers.
    EXPECT_EQ (HostKeys::x11StateFor (Mods (Mods::leftButtonModifier)), 0u);
}
