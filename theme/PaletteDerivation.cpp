/*
 * Converts a theme of the older model, a set of colour overrides, into a sixteen-slot palette with
 * tokens bound to it. The colours in use are gathered with weights, clustered by their distance in
 * Lab, padded to sixteen and sorted, and the clusters become named slots with three shades. Then
 * the visible tokens are matched to the nearest slot and shade. Slot numbers are final only after
 * the sort, so the assignments have to come last.
 */
#include "theme/PaletteDerivation.h"

#include "theme/ColourMath.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{
namespace
{

// Below this saturation a colour counts as grey, since its hue says little. Naming, slot order and
// the choice of series colours share the limit and must agree on it.
constexpr float greySaturation = 0.12f;

juce::Colour opaque (juce::Colour c) { return c.withAlpha ((juce::uint8) 0xff); }

// Equal colours become one candidate with the summed weight, in first-seen order.
void addCandidate (std::vector<WeightedColour>& list, juce::Colour colour, int32_t weight)
{
    for (auto& c : list)
        if (c.colour == colour)
        {
            c.weight += weight;
            return;
        }
    list.push_back ({ colour, weight });
}

// The root is left out: comparisons come out the same without it, and in the cluster costs the
// square makes distant colours count more.
float distanceSquared (const std::array<float, 3>& a, const std::array<float, 3>& b) noexcept
{
    const float dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
    return dl * dl + da * da + db * db;
}

bool isGrey (juce::Colour c) { return c.getSaturation() < greySaturation; }

// Greys come first, from dark to bright, then the colours by hue. Hues that are practically equal
// are ordered by brightness, so shades of one hue run from dark to bright.
bool paletteOrder (const PaletteCluster& x, const PaletteCluster& y)
{
    const auto a = x.centre, b = y.centre;
    const bool greyA = isGrey (a), greyB = isGrey (b);
    if (greyA != greyB)
        return greyA;
    if (greyA || std::abs (a.getHue() - b.getHue()) <= 0.0001f)
        return a.getBrightness() < b.getBrightness();
    return a.getHue() < b.getHue();
}

} // namespace

std::array<float, 3> toLab (juce::Colour colour) noexcept
{
    auto linear = [] (juce::uint8 component)
    {
        const float v = (float) component / 255.0f;
        // Undoes the sRGB transfer curve, because the matrix below holds for linear light only.
        return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
    };
    const float r = linear (colour.getRed()), g = linear (colour.getGreen()), b = linear (colour.getBlue());
    // Dividing by the white point brings white to about 1 on all three axes, which gives L near
    // 100 with a and b near 0.
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    // Near black a straight line replaces the cube root, whose slope would grow without bound.
    // Black yields 0.13793103 on each axis, and 116 times that less 16 is 0.
    auto f = [] (float v) { return v > 0.008856f ? std::cbrt (v) : 7.787f * v + 0.13793103f; };
    const float fx = f (x), fy = f (y), fz = f (z);
    return { 116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz) };
}

juce::String slotNameForColour (juce::Colour colour)
{
    if (isGrey (colour))
        return "Neutral";
    const float degrees = colour.getHue() * 360.0f;
    // Red spans the wrap of the hue circle, so 350 and 10 degrees both land here.
    if (degrees < 15.0f || degrees >= 345.0f) return "Red";
    if (degrees < 45.0f)  return "Orange";
    if (degrees < 70.0f)  return "Yellow";
    if (degrees < 165.0f) return "Green";
    if (degrees < 200.0f) return "Teal";
    if (degrees < 260.0f) return "Blue";
    if (degrees < 300.0f) return "Violet";
    return "Magenta";
}

std::vector<PaletteCluster> clusterColours (const std::vector<WeightedColour>& candidates, int k)
{
    std::vector<WeightedColour> points;
    // Merging again lets callers pass repeated colours; from here on the points are distinct and
    // carry the summed weights.
    for (const auto& c : candidates)
        addCandidate (points, c.colour, c.weight);
    const size_t m = points.size();
    // A negative k counts as 0, and a k above the number of distinct colours is cut to it, so no
    // cluster has to share a medoid.
    const size_t clusters = std::min ((size_t) std::max (k, 0), m);
    if (clusters == 0)
        return {};

    std::vector<std::array<float, 3>> lab;
    for (const auto& p : points)
        lab.push_back (toLab (p.colour));

    std::vector<size_t> medoids;
    size_t darkest = 0;
    for (size_t i = 1; i < m; ++i)
        if (lab[i][0] < lab[darkest][0])
            darkest = i;
    medoids.push_back (darkest);
    while (medoids.size() < clusters)
    {
        size_t best = 0;
        float bestDistance = -1.0f;
        for (size_t i = 0; i < m; ++i)
        {
            // A point's score is the distance to its closest medoid, and the highest score becomes
            // the next one. A point already chosen scores 0, so it loses to one that stands apart;
            // ties go to the earlier point, which keeps the result repeatable.
            float nearest = distanceSquared (lab[i], lab[medoids[0]]);
            for (size_t j = 1; j < medoids.size(); ++j)
                nearest = std::min (nearest, distanceSquared (lab[i], lab[medoids[j]]));
            if (nearest > bestDistance)
            {
                bestDistance = nearest;
                best = i;
            }
        }
        medoids.push_back (best);
    }

    std::vector<size_t> owner (m, 0);
    // Each round assigns the points to their nearest medoid and then moves the medoids. It ends
    // once none moves; the limit of 32 bounds the work.
    for (int round = 0; round < 32; ++round)
    {
        for (size_t i = 0; i < m; ++i)
        {
            size_t nearest = 0;
            for (size_t j = 1; j < medoids.size(); ++j)
                if (distanceSquared (lab[i], lab[medoids[j]]) < distanceSquared (lab[i], lab[medoids[nearest]]))
                    nearest = j;
            owner[i] = nearest;
        }
        bool changed = false;
        for (size_t j = 0; j < medoids.size(); ++j)
        {
            size_t best = medoids[j];
            // The new medoid is the member with the smallest weighted sum of squared distances to
            // its cluster; the negative cost marks that none was tried yet. With two members 10
            // apart and weights 1 and 3, the first costs 300 and the second 100, so the heavier
            // one wins.
            double bestCost = -1.0;
            for (size_t p = 0; p < m; ++p)
            {
                if (owner[p] != j)
                    continue;
                double cost = 0.0;
                for (size_t q = 0; q < m; ++q)
                    if (owner[q] == j)
                        cost += (double) points[q].weight * (double) distanceSquared (lab[p], lab[q]);
                if (bestCost < 0.0 || cost < bestCost)
                {
                    bestCost = cost;
                    best = p;
                }
            }
            if (best != medoids[j])
            {
                medoids[j] = best;
                changed = true;
            }
        }
        if (! changed)
            break;
    }

    std::vector<PaletteCluster> result (medoids.size());
    for (size_t j = 0; j < medoids.size(); ++j)
        result[j].centre = points[medoids[j]].colour;
    for (size_t i = 0; i < m; ++i)
        result[owner[i]].members.push_back (points[i].colour);
    return result;
}

TokenTheme deriveTokenTheme (const LegacyTheme& legacy)
{
    const auto& rules = derivationRules();

    std::vector<WeightedColour> candidates;
    // Explicit overrides count double against derived colours. Opacity is dropped because it
    // belongs to the assignment, not to the palette.
    for (const auto& [token, colour] : legacy.overrides)
        if (colour.getAlpha() > 0)
            addCandidate (candidates, opaque (colour), 2);
    // Too few distinct overrides would give a thin palette, so the colours of all rules join in.
    // The size is tested once, before the loop, so reaching 8 on the way does not stop it.
    if (candidates.size() < 8)
        for (const auto& rule : rules)
            if (const auto c = deriveTokenColour (legacy, rule.token); c.getAlpha() > 0)
                addCandidate (candidates, opaque (c), 1);

    auto clusters = clusterColours (candidates, paletteSize);
    const size_t found = clusters.size();
    jassert (found > 0); // shadow always derives a visible colour
    for (size_t j = found; j < (size_t) paletteSize && found > 0; ++j)
    {
        // The centre is copied because push_back may move the vector's storage. With 5 clusters
        // found, entries 5 to 9 are tints of them, 10 to 14 are shades, and 15 is a tint again.
        const auto centre = clusters[j % found].centre;
        clusters.push_back ({ (j / found) % 2 == 1 ? tintTowardsWhite (centre, 0.3f) : shadeTowardsBlack (centre, 0.3f), {} });
    }
    while (clusters.size() < (size_t) paletteSize)
        clusters.push_back ({ juce::Colour (0xff000000), {} });
    std::sort (clusters.begin(), clusters.end(), paletteOrder);

    TokenTheme theme;
    theme.id = legacy.id;
    theme.name = legacy.name;
    std::vector<juce::String> namesSoFar;
    for (size_t s = 0; s < (size_t) paletteSize; ++s)
    {
        const auto& cluster = clusters[s];
        // A padded slot has no members, so its centre stands in as the single shade.
        auto shades = cluster.members.empty() ? std::vector<juce::Colour> { cluster.centre } : cluster.members;
        std::stable_sort (shades.begin(), shades.end(),
                          [] (juce::Colour a, juce::Colour b) { return a.getBrightness() < b.getBrightness(); });
        const double n = (double) shades.size() - 1.0;
        auto& slot = theme.palette[s];
        // Takes the shades near the 10th and 90th percentile, so one extreme colour does not set
        // them. With 11 shades n is 10 and the indices are 1 and 9; with a single shade both are
        // 0.
        slot.dark = shades[(size_t) std::floor (std::min (0.1 * n + 0.5, n))];
        slot.light = shades[(size_t) std::floor (std::min (0.9 * n + 0.5, n))];
        slot.base = cluster.centre;
        const float brightness = cluster.centre.getBrightness();
        // Dark and light must lie at least 0.08 in brightness from the centre to be told apart.
        // With a centre of 0.50, a dark shade of 0.45 is replaced by one mixed from the centre.
        if (slot.dark.getBrightness() > brightness - 0.08f)
            slot.dark = shadeTowardsBlack (cluster.centre, 0.3f);
        if (slot.light.getBrightness() < brightness + 0.08f)
            slot.light = tintTowardsWhite (cluster.centre, 0.3f);

        const auto name = slotNameForColour (cluster.centre);
        const auto repeats = std::count (namesSoFar.begin(), namesSoFar.end(), name);
        slot.name = repeats == 0 ? name : name + " " + juce::String ((int) repeats + 1);
        // The bare name is remembered, not the numbered one, so a third blue counts two repeats
        // and becomes "Blue 3".
        namesSoFar.push_back (name);
    }

    std::array<std::array<float, 3>, paletteSize> baseLab {};
    for (size_t s = 0; s < (size_t) paletteSize; ++s)
        baseLab[s] = toLab (theme.palette[s].base);
    for (const auto& rule : rules)
    {
        const auto c = deriveTokenColour (legacy, rule.token);
        // A fully transparent token has no colour to match, so it stays without an assignment.
        if (c.getAlpha() == 0)
            continue;
        const auto lab = toLab (opaque (c));
        size_t nearest = 0;
        for (size_t s = 1; s < (size_t) paletteSize; ++s)
            if (distanceSquared (lab, baseLab[s]) < distanceSquared (lab, baseLab[nearest]))
                nearest = s;
        const float dl = lab[0] - baseLab[nearest][0];
        // The nearest slot is found by its base; the lightness difference then picks the shade. A
        // token at L 57 on a base at L 50 is 7 lighter and takes light, while one at 53 stays with
        // base.
        const auto variant = dl > 4.0f ? PaletteVariant::light : (dl < -4.0f ? PaletteVariant::dark : PaletteVariant::base);
        theme.assignments[std::string (rule.token)] = { (int32_t) nearest, variant, c.getFloatAlpha() };
    }

    std::vector<int32_t> coloured;
    for (int s = 0; s < paletteSize; ++s)
        if (theme.palette[(size_t) s].base.getSaturation() >= greySaturation)
            coloured.push_back (s);
    for (int j = 0; j < 8; ++j)
    {
        // Spreads the eight series over the coloured slots: 12 of them give positions 0, 1, 3, 4,
        // 6, 7, 9 and 10. With fewer than 8, slots 0, 2 up to 14 are used, grey or not. An
        // assignment already made under the same name is replaced.
        const int32_t slot = coloured.size() < 8 ? 2 * j : coloured[(size_t) (j * (int) coloured.size() / 8)];
        theme.assignments["series." + std::to_string (j)] = { slot, PaletteVariant::base, 1.0f };
    }

    theme.warnings = legacy.warnings;
    return theme;
}

} // namespace zem::ui
