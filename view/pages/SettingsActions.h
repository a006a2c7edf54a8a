#pragma once

#include "ui/ZemLookAndFeel.h"

#include <juce_core/juce_core.h>

namespace zem::tovens
{

/** What the Settings page asks of the view as a whole: the theme and the
    font reach every part, the workspace choices reload the pads. */
class SettingsActions
{
public:
    virtual ~SettingsActions() = default;

    /** The look-and-feel the view installed on itself. */
    [[nodiscard]] virtual ZemLookAndFeel& themedLookAndFeel() = 0;
    /** A new theme is current: every part of the view and the theme studio take its colours. */
    virtual void applyThemeEverywhere() = 0;
    /** Shows the theme studio's window. */
    virtual void openThemeStudio() = 0;
    /** The whole view in the font of that name. */
    virtual void applyAppFont (const juce::String& name) = 0;
    /** "Change": asks for a workspace folder, keeps it and rescans. */
    virtual void chooseWorkspaceFolder() = 0;
    /** "Get Pack": installs the starter pack. */
    virtual void installStarterPack() = 0;
};

} // namespace zem::tovens
