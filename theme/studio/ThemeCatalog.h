#pragma once

#include "theme/LegacyColourSet.h"
#include "theme/ThemeDocument.h"
#include "theme/TokenTheme.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class ZemLookAndFeel;

/** The process-wide theme catalogue: the built-in themes merged with the user
    themes file, every theme's TokenTheme and legacy colours, the current theme
    id, and the hooks through which the theme runtime reports the user's theme
    and font. Selecting a theme installs it into the ThemeManager, publishes
    its legacy colours and refreshes a look-and-feel's colour ids.

    Message thread only, no locks. Nothing here is written to a file: the
    settings hooks decide what is stored. */
namespace zem::ui
{

/** The two functions the theme runtime reports its settings through. Only
    `write` is called, and only with "color_theme" and "app_font". */
struct ThemeSettingsHooks
{
    std::function<std::optional<juce::String> (const juce::String& key)> read;
    std::function<void (const juce::String& key, const juce::String& value)> write;
};

/** The id of the current theme ("natural" at process start). */
[[nodiscard]] const juce::String& currentThemeId();

/** The catalogue list: built-in themes in document order, then the user's own. */
[[nodiscard]] const std::vector<ThemeDescriptor>& themeCatalog();

/** What the last rebuild found in the user themes file: a file that could
    not be read (it is then skipped, and kept as it is) or the problems it
    repaired, each naming the theme, the slot and the bad value. The view
    shows summary() as a notice after start-up when hasProblems(). */
[[nodiscard]] const ThemeFileReport& userThemesFileReport();

/** Stores the application font name and reports it as "app_font" to the write hook. */
void setAppFontName (const juce::String& name);

/** Replaces both hooks; an empty function removes that hook. */
void setThemeSettingsHooks (ThemeSettingsHooks hooks);

/** Rebuilds the list and both maps from the built-in document and the user
    themes file. False when no built-in document was loaded and the two-theme
    fallback is used. The ThemeManager's active theme is left alone. */
bool rebuildThemeCatalog();

/** The current id of a theme id that earlier versions used; any other id
    (the empty one included) unchanged. */
[[nodiscard]] std::string_view canonicalThemeId (std::string_view id);

/** Makes a theme current, installs it into the ThemeManager and applies it.
    An unknown id falls back to "natural", then the first catalogue theme,
    then a theme generated on the default palette. lookAndFeel may be null. */
void selectTheme (std::string_view id, ZemLookAndFeel* lookAndFeel);

/** Publishes the ThemeManager's active theme: derives its legacy colours,
    keeps them in the catalogue, makes them active and refreshes the
    look-and-feel's colour ids. lookAndFeel may be null. */
void applyCurrentTheme (ZemLookAndFeel* lookAndFeel);

/** Selects the theme `steps` places after the current one (negative steps go
    back), wrapping around, and reports it as "color_theme" to the write hook. */
void cycleTheme (int steps, ZemLookAndFeel* lookAndFeel);

/** The legacy colours of a theme for the swatches: the theme's own, else
    "natural", else "modern_lab", else the built-in defaults. Valid until the
    catalogue changes. */
[[nodiscard]] const LegacyColourSet& legacyColoursFor (std::string_view id);

/** Puts the catalogue, the current id and the hooks back to their state at
    process start (for tests). */
void resetThemeCatalogState();

} // namespace zem::ui
