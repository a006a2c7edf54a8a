#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zem::ui
{

/** t clamped to 0..1; NaN and anything not above 0 give 0. */
float clampUnit (float t) noexcept;

/** Component-wise mix from one colour towards another by t (clamped to 0..1),
    alpha included, rounded the way juce::Colour::fromFloatRGBA rounds. */
juce::Colour mixColours (juce::Colour from, juce::Colour to, float t) noexcept;

/** The colour moved towards opaque black by t, keeping its own opacity. */
juce::Colour shadeTowardsBlack (juce::Colour colour, float t) noexcept;

/** The colour moved towards opaque white by t, keeping its own opacity. */
juce::Colour tintTowardsWhite (juce::Colour colour, float t) noexcept;

/** The colour's red, green and blue with the opacity replaced (clamped to 0..1). */
juce::Colour withClampedAlpha (juce::Colour colour, float alpha) noexcept;

/** WCAG 2.0 relative luminance, 0..1; alpha ignored. */
float relativeLuminance (juce::Colour colour) noexcept;

/** (La + 0.05) / (Lb + 0.05), the larger luminance on top. */
float contrastRatio (juce::Colour a, juce::Colour b) noexcept;

/** Of two candidates, the one whose WCAG 2.0 contrast ratio against the
    background is higher; a tie keeps the first. */
juce::Colour pickContrasting (juce::Colour background, juce::Colour first, juce::Colour second) noexcept;

} // namespace zem::ui
