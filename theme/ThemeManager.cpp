/*
 * Keeps a working copy of the active theme beside a table of its finished colours, so that
 * painting needs only an index lookup. A setter changes the copy first and then rebuilds the whole
 * table; changing active without that rebuild would leave stale colours. The static
 * resolveTokenColour holds the one rule from token to colour, for the active theme or any other.
 */
#include "theme/ThemeManager.h"

namespace zem::ui
{

ThemeManager& ThemeManager::instance()
{
    static ThemeManager manager;
    return manager;
}

ThemeManager::ThemeManager()
{
    setTheme (defaultTheme());
}

TokenTheme ThemeManager::defaultTheme()
{
    TokenTheme theme;
    theme.id = "default";
    theme.name = "Default";
    theme.palette = defaultPalette();
    return theme;
}

void ThemeManager::resetToDefault()
{
    setTheme (defaultTheme());
}

juce::Colour ThemeManager::colour (std::string_view tokenId) const noexcept
{
    const int index = tokenIndex (tokenId);
    return index >= 0 ? resolved[(size_t) index] : juce::Colour (0xff000000);
}

void ThemeManager::setTheme (const TokenTheme& theme)
{
    active = theme;
    rebuildResolved();
}

void ThemeManager::setPalette (const Palette& palette)
{
    active.palette = palette;
    rebuildResolved();
}

void ThemeManager::setAssignment (std::string_view tokenId, const TokenAssignment& assignment)
{
    if (! isKnownToken (tokenId))
    {
        active.warnings.add ("setAssignment: unknown token '"
                             + juce::String (tokenId.data(), tokenId.size()) + "' ignored");
        return;
    }
    if (auto it = active.assignments.find (tokenId); it != active.assignments.end())
        it->second = assignment;
    else
        active.assignments.emplace (std::string (tokenId), assignment);
    rebuildResolved();
}

TokenAssignment ThemeManager::assignmentFor (std::string_view tokenId) const
{
    if (auto it = active.assignments.find (tokenId); it != active.assignments.end() && it->second.slot >= 0)
        return it->second;
    return defaultAssignmentFor (tokenId);
}

bool ThemeManager::isOverridden (std::string_view tokenId) const
{
    auto it = active.assignments.find (tokenId);
    if (it == active.assignments.end() || it->second.slot < 0)
        return false;
    // An entry equal to the default is no override here, yet resolveTokenColour still reads it
    // from the theme's own palette, while a missing entry is read from the built-in one.
    return ! (it->second == defaultAssignmentFor (tokenId));
}

juce::Colour ThemeManager::resolveTokenColour (const TokenTheme& theme, std::string_view tokenId)
{
    const int index = tokenIndex (tokenId);
    if (index < 0)
        return juce::Colour (0xff000000);

    juce::Colour colour;
    if (auto it = theme.assignments.find (tokenId); it != theme.assignments.end() && it->second.slot >= 0)
    {
        colour = paletteColour (theme.palette, it->second);
    }
    else
    {
        // Tokens without a set entry ignore the theme's palette, so setPalette on a theme with no
        // assignments changes no resolved colour.
        static const Palette builtIn = defaultPalette();
        colour = paletteColour (builtIn, defaultAssignmentAt (index));
    }
    return colour.getAlpha() == 0 ? juce::Colour (0x00000000) : colour;
}

void ThemeManager::rebuildResolved()
{
    const auto& table = designTokens();
    // Slot i must belong to the token that tokenIndex maps to i, because colour() reads it that
    // way.
    for (size_t i = 0; i < table.size(); ++i)
        resolved[i] = resolveTokenColour (active, table[i].id);
}

} // namespace zem::ui
