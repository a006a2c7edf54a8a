/*
 * Builds a readable name for a key press by collecting its modifiers in a fixed order, adding the
 * key's own name last and joining the parts with plus signs.
 */
#include "ui/Shortcuts.h"

namespace zem::ui
{

namespace
{
   #if JUCE_MAC
    constexpr bool isMac = true;
   #else
    constexpr bool isMac = false;
   #endif

    juce::String keyName (int code)
    {
        using KP = juce::KeyPress;
        struct Named
        {
            int code;
            const char* name;
        };
        // JUCE defines these codes per platform, so they are compared by name and never by number.
        static const Named named[] {
            { KP::spaceKey, "Space" },       { KP::escapeKey, "Esc" },       { KP::returnKey, "Enter" },
            { KP::tabKey, "Tab" },           { KP::deleteKey, "Delete" },    { KP::backspaceKey, "Backspace" },
            { KP::leftKey, "Left" },         { KP::rightKey, "Right" },      { KP::upKey, "Up" },
            { KP::downKey, "Down" },         { KP::homeKey, "Home" },        { KP::endKey, "End" },
            { KP::pageUpKey, "Page Up" },    { KP::pageDownKey, "Page Down" },
        };
        for (const auto& n : named)
            if (n.code == code)
                return n.name;
        // Letter codes may arrive in lower case: 'z' becomes "Z". Other codes outside the table
        // are taken as the character itself, so '5' gives "5".
        if (code >= 'a' && code <= 'z')
            return juce::String::charToString ((juce::juce_wchar) (code - 'a' + 'A'));
        return juce::String::charToString ((juce::juce_wchar) code);
    }
} // namespace

juce::String shortcutText (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    juce::StringArray parts;
    // Windows and Linux: Ctrl+Alt+Shift+key; macOS names Alt "Option" and puts Cmd last.
    if (mods.isCtrlDown())
        parts.add ("Ctrl");
    if (mods.isAltDown())
        parts.add (isMac ? "Option" : "Alt");
    if (mods.isShiftDown())
        parts.add ("Shift");
    // On Windows and Linux JUCE's command modifier is Ctrl itself, so without the platform test
    // Ctrl+Z would read "Ctrl+Cmd+Z".
    if (isMac && mods.isCommandDown())
        parts.add ("Cmd");
    parts.add (keyName (key.getKeyCode()));
    return parts.joinIntoString ("+");
}

} // namespace zem::ui
