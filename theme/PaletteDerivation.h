#pragma once

#include "theme/TokenDerivation.h"
#include "theme/TokenTheme.h"

#include <array>
#include <vector>

namespace zem::ui
{

/** A clustering candidate: an opaque colour and how often it is used. */
struct WeightedColour
{
    juce::Colour colour;
    int32_t weight = 1;
};

/** A cluster's centre (one of the candidates) and its member colours. */
struct PaletteCluster
{
    juce::Colour centre;
    std::vector<juce::Colour> members;
};

/** CIE 1976 L*a*b* (D65) of a colour's red, green and blue; alpha ignored. */
std::array<float, 3> toLab (juce::Colour colour) noexcept;

/** "Neutral" for greys, else the hue's name: "Red", "Orange", "Yellow",
    "Green", "Teal", "Blue", "Violet" or "Magenta". */
juce::String slotNameForColour (juce::Colour colour);

/** Weighted k-medoids in Lab: at most k clusters, one per medoid, in the
    order the medoids were seeded (darkest first, then farthest-first). */
std::vector<PaletteCluster> clusterColours (const std::vector<WeightedColour>& candidates, int k);

/** A 16-slot palette and an assignment per visible token for a theme of the
    older model, from the colours it actually uses; its warnings carry over. */
TokenTheme deriveTokenTheme (const LegacyTheme& legacy);

} // namespace zem::ui
