/*
 * Blends colours and measures their contrast, keeping no state. Shading and tinting go through
 * mixColours, which limits the amount with clampUnit, and contrast is built on relative luminance,
 * which ignores opacity.
 */
#include "theme/ColourMath.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

float clampUnit (float t) noexcept
{
    if (t > 1.0f)
        return 1.0f;
    // Written as a negation because every comparison with NaN is false; t <= 0.0f would let NaN
    // through.
    if (! (t > 0.0f)) // catches NaN as well
        return 0.0f;
    return t;
}

juce::Colour mixColours (juce::Colour from, juce::Colour to, float t) noexcept
{
    t = clampUnit (t);
    auto mix = [t] (float a, float b) { return a + (b - a) * t; };
    return juce::Colour::fromFloatRGBA (mix (from.getFloatRed(), to.getFloatRed()),
                                        mix (from.getFloatGreen(), to.getFloatGreen()),
                                        mix (from.getFloatBlue(), to.getFloatBlue()),
                                        mix (from.getFloatAlpha(), to.getFloatAlpha()));
}

juce::Colour shadeTowardsBlack (juce::Colour colour, float t) noexcept
{
    // The mix also pulls alpha towards the opaque end colour, so the original alpha is put back:
    // 0x80 at t = 0.5 would otherwise end near 0xc0.
    return mixColours (colour, juce::Colour (0xff000000), t).withAlpha (colour.getAlpha());
}

juce::Colour tintTowardsWhite (juce::Colour colour, float t) noexcept
{
    return mixColours (colour, juce::Colour (0xffffffff), t).withAlpha (colour.getAlpha());
}

juce::Colour withClampedAlpha (juce::Colour colour, float alpha) noexcept
{
    return colour.withAlpha (clampUnit (alpha));
}

float relativeLuminance (juce::Colour colour) noexcept
{
    auto linear = [] (juce::uint8 component)
    {
        const float c = (float) component / 255.0f;
        // Undoes the sRGB curve, which is linear near black.
        return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear (colour.getRed()) + 0.7152f * linear (colour.getGreen())
         + 0.0722f * linear (colour.getBlue());
}

float contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    // The 0.05 keeps the divisor above zero. Black against white gives 1.05 / 0.05 = 21, equal
    // luminances give 1.
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour pickContrasting (juce::Colour background, juce::Colour first, juce::Colour second) noexcept
{
    return contrastRatio (first, background) >= contrastRatio (second, background) ? first : second;
}

} // namespace zem::ui
