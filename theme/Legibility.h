#pragma once

#include "theme/TokenTheme.h"

#include <string_view>
#include <vector>

/** Whether a theme's text can be read: the pairs of design tokens on which
    the program draws its text, each measured as the WCAG 2.0 contrast ratio
    of its two resolved colours. The built-in themes reach the minimum on
    every pair; the theme editor shows the pairs it edits and asks before a
    theme below it is saved. Pure; any thread. */
namespace zem::ui
{

/** The contrast body text needs against its fill (WCAG 2.0 AA). */
inline constexpr float minimumTextContrast = 4.5f;

/** Text drawn in one token on a fill drawn in another. */
struct TextPair
{
    std::string_view label;      // "Text on Card"
    std::string_view text;       // token id of the text
    std::string_view background; // token id of the fill under it
};

/** The pairs the program draws text on: body and dim text on the window,
    card and raised surfaces and on controls, text in a focused field, and
    text on the accent and on active controls. */
[[nodiscard]] const std::vector<TextPair>& textPairs();

struct TextPairContrast
{
    TextPair pair;
    juce::Colour text, background; // as painted: translucent colours laid over what lies under them
    float ratio = 0.0f;

    [[nodiscard]] bool isLegible() const noexcept { return ratio >= minimumTextContrast; }
};

/** Every pair of the theme, in the order of textPairs(). A translucent fill
    is laid over the window colour and translucent text over its fill. */
[[nodiscard]] std::vector<TextPairContrast> measureTextPairs (const TokenTheme& theme);

/** The pairs below minimumTextContrast. */
[[nodiscard]] std::vector<TextPairContrast> illegibleTextPairs (const TokenTheme& theme);

/** "4.5:1": a ratio as the editor shows it, one decimal, rounded down so that
    a pair shown as 4.5:1 really reaches 4.5. */
[[nodiscard]] juce::String contrastText (float ratio);

} // namespace zem::ui
