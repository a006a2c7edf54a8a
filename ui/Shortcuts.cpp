#include "ui/Shortcuts.h"

namespace zem::ui
{

namespace
{
    juce::String keyName (int code)
    {
        using KP = juce::KeyPress;
        struct Named
        {
            int code;
            const char* name;
        };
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
        if (code >= 'a' && code <= 'z')
            return juce::String::charToString ((juce::juce_wchar) (code - 'a' + 'A'));
        return juce::String::charToString ((juce::juce_wchar) code);
    }
} // namespace

juce::String shortcutText (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    juce::StringArray parts;
   #if JUCE_MAC
    if (mods.isCtrlDown())
        parts.add ("Ctrl");
    if (mods.isAltDown())
        parts.add ("Option");
    if (mods.isShiftDown())
        parts.add ("Shift");
    if (mods.isCommandDown())
        parts.add ("Cmd");
   #else
    if (mods.isCtrlDown())
        parts.add ("Ctrl");
    if (mods.isAltDown())
        parts.add ("Alt");
    if (mods.isShiftDown())
        parts.add ("Shift");
   #endif
    parts.add (keyName (key.getKeyCode()));
    return parts.joinIntoString ("+");
}

} // namespace zem::ui
