/*
 * Measures how well the text of a theme stands out from the fills under it. A fixed table names
 * the token pairs; for a given theme the two tokens of a pair are resolved, flattened to the
 * colours as painted, and compared by contrast ratio. The list of failing pairs is the full
 * measurement with the legible ones removed, so the two results cannot disagree. Apart from the
 * constant table, no state is kept between calls.
 */
#include "theme/Legibility.h"

#include "theme/ColourMath.h"
#include "theme/ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
/** The top colour painted over an opaque base, exactly (JUCE's overlaidWith
    darkens by one step per channel even where the top is clear). */
juce::Colour paintedOver (juce::Colour base, juce::Colour top)
{
    if (top.isTransparent())
        return base;
    // The top's opacity becomes the mixing amount, so the colour itself goes in opaque.
    return mixColours (base, top.withAlpha ((juce::uint8) 0xff), top.getFloatAlpha());
}
} // namespace

const std::vector<TextPair>& textPairs()
{
    static const std::vector<TextPair> pairs {
        { "Text on Window", "text.primary", "surface.window" },
        { "Text on Card", "text.primary", "surface.card" },
        { "Text on Elevated", "text.primary", "surface.elevated" },
        { "Text on Controls", "text.primary", "control.background" },
        { "Text in a focused field", "text.primary", "textEditor.backgroundActive" },
        { "Dim text on Window", "text.dim", "surface.window" },
        { "Dim text on Card", "text.dim", "surface.card" },
        { "Dim text on Elevated", "text.dim", "surface.elevated" },
        { "Text on Accent", "text.onActive", "accent.major" },
        { "Text on active controls", "text.onActive", "control.active" },
    };
    return pairs;
}

std::vector<TextPairContrast> measureTextPairs (const TokenTheme& theme)
{
    // The window is the bottom layer, so its own opacity is dropped: nothing under it could show
    // through.
    const auto window = ThemeManager::resolveTokenColour (theme, "surface.window").withAlpha ((juce::uint8) 0xff);
    std::vector<TextPairContrast> measured;
    measured.reserve (textPairs().size());
    for (const auto& pair : textPairs())
    {
        const auto fill = paintedOver (window, ThemeManager::resolveTokenColour (theme, pair.background));
        // The fill must be flattened first, because translucent text is mixed with the fill as
        // painted.
        const auto text = paintedOver (fill, ThemeManager::resolveTokenColour (theme, pair.text));
        measured.push_back ({ pair, text, fill, contrastRatio (text, fill) });
    }
    return measured;
}

std::vector<TextPairContrast> illegibleTextPairs (const TokenTheme& theme)
{
    auto pairs = measureTextPairs (theme);
    pairs.erase (std::remove_if (pairs.begin(), pairs.end(), [] (const TextPairContrast& p) { return p.isLegible(); }),
                 pairs.end());
    return pairs;
}

juce::String contrastText (float ratio)
{
    // Rounding to nearest would show a failing 4.46 as 4.5:1; here 44.6 is floored to 44 and gives
    // 4.4:1.
    return juce::String (std::floor (ratio * 10.0f) / 10.0f, 1) + ":1";
}

} // namespace zem::ui
