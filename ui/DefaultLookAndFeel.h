#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::ui
{

/** Makes a look-and-feel JUCE's default for as long as this object lives, so
    that what has no parent of ours (pop-up menus, file choosers, alert
    windows, other top-level windows) is drawn in the program's theme.
    Scopes nest across every main view of the process (the plug-in opens one
    per editor): when one ends, the newest remaining one's look-and-feel is
    the default again, and with none left JUCE's own default returns, so a
    closing editor never leaves a dangling default behind. Message thread. */
class DefaultLookAndFeel
{
public:
    explicit DefaultLookAndFeel (juce::LookAndFeel& lookAndFeel);
    ~DefaultLookAndFeel();

private:
    juce::LookAndFeel& lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultLookAndFeel)
};

} // namespace zem::ui
