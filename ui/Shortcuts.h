#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::ui
{

/** A key with its modifiers as this platform spells it in menus and tips:
    "Ctrl+Shift+Z", "Esc", "Space" on Windows and Linux; "Shift+Cmd+Z" on
    macOS. Letters are upper case. */
[[nodiscard]] juce::String shortcutText (const juce::KeyPress& key);

} // namespace zem::ui
