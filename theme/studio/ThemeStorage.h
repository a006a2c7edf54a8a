#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Start-up of the theme system and the interface settings file "ui.json".
    Both deliverables call installThemeStorage before any window exists: the
    stand-alone once, the plug-in each time its factory makes a processor and
    each time an editor opens. Message thread only. */
namespace zem::ui
{

/** Registers the embedded fonts (once per process), parses the built-in
    catalogue, points the theme system at the user themes file, rebuilds the
    catalogue, connects the settings hooks to ui.json and takes the stored
    application font. Every call repeats all but the font registration;
    nothing is reported and no theme is selected. */
void installThemeStorage();

/** "themes.json" in "ZEM_Tovens" of the user application-data folder. */
[[nodiscard]] juce::File defaultUserThemesFile();

/** "ui.json" in "ZEM/Tovens" of the user application-data folder (not created). */
[[nodiscard]] juce::File uiSettingsFile();

/** The stored "app_font" as text; nothing for any other key, for a missing or
    damaged file and for an empty value. */
[[nodiscard]] std::optional<juce::String> appFontSetting (const juce::String& key);

/** Stores "app_font" in ui.json, keeping the file's other properties; any
    other key is ignored without touching the file. A file that exists but
    cannot be read is left alone; one that holds no object is replaced. */
void setAppFontSetting (const juce::String& key, const juce::String& value);

} // namespace zem::ui
