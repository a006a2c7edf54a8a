#pragma once

#include "theme/DesignTokens.h"
#include "theme/TokenTheme.h"

#include <array>
#include <string_view>

namespace zem::ui
{

/** The one process-wide owner of the active theme: a working copy of one
    TokenTheme and the resolved colour of each of the 112 tokens, rebuilt
    whenever the theme, its palette or an assignment changes.

    Message thread only, no locks: paint code reads the colours while the same
    thread's handlers change the theme. */
class ThemeManager
{
public:
    /** The process-wide manager, starting with the built-in "default" theme. */
    static ThemeManager& instance();

    /** The resolved colour of a token; opaque black for an id that is no token.
        Called throughout painting: constant time, never allocates. */
    juce::Colour colour (std::string_view tokenId) const noexcept;

    const TokenTheme& theme() const noexcept { return active; }
    const Palette& palette() const noexcept { return active.palette; }
    static const std::array<DesignToken, designTokenCount>& tokens() { return designTokens(); }

    /** Installs a copy of the theme and resolves every token. */
    void setTheme (const TokenTheme& theme);

    /** Replaces all 16 slots (names and colours) of the active theme. */
    void setPalette (const Palette& palette);

    /** Stores the assignment (unchecked) for a known token and re-resolves; for
        any other id only appends a warning to the active theme. */
    void setAssignment (std::string_view tokenId, const TokenAssignment& assignment);

    /** The theme's entry when its slot is 0 or more, else the token's default. */
    TokenAssignment assignmentFor (std::string_view tokenId) const;

    /** True when the theme has a set entry (slot >= 0) that differs from the default. */
    bool isOverridden (std::string_view tokenId) const;

    /** The colour of one token for any theme: the theme's set entry against its
        own palette, else the built-in default against the default palette;
        fully transparent results become 00000000, unknown ids FF000000. */
    static juce::Colour resolveTokenColour (const TokenTheme& theme, std::string_view tokenId);

    /** Puts the built-in "default" theme back, as at first use (for tests). */
    void resetToDefault();

    /** The built-in "default" theme the manager starts with. */
    static TokenTheme defaultTheme();

private:
    ThemeManager();
    void rebuildResolved();

    TokenTheme active;
    std::array<juce::Colour, designTokenCount> resolved {}; // indexed like designTokens()
};

} // namespace zem::ui
