/*
 * Turns a ring's step count, onsets, multiplier and rotation into the steps it hits, and holds the
 * model's rules for presets, names, mute and solo. A hit list is made in two stages: evenStepsInto
 * spreads the onsets, then transformStepsInto multiplies, turns, sorts and thins them, and
 * RingSettings::hitStepsInto runs both in one stack buffer. The Into functions write to the
 * caller's array without allocating; the vector versions wrap them. The ring setters clamp against
 * the current n, so n has to be set before the fields that depend on it.
 */
#include "engine/RingModel.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace zem::tovens
{

static_assert (std::is_trivially_copyable_v<RingModel>, "the model is handed over by plain copies");
// Size alone is checked: a new field that fits into padding, or two swapped fields of equal size,
// still gives 400 bytes and passes.
static_assert (sizeof (RingModel) == 400, "the model's record layout changed");

namespace
{
    // primeRow and doublesRow address rows by position, so a row inserted above them shifts what
    // presetByName falls back to and what doublesPreset returns.
    constexpr std::array<RingPreset, rings::presetCount> presets { {
        { { 8, 12, 16, 24 }, { 3, 5, 5, 7 }, -1, 4, "native" },
        { { 7, 11, 16, 23 }, { 3, 4, 5, 9 }, 2, 4, "prime" },
        { { 7, 11, 13, 23 }, { 3, 4, 5, 9 }, -1, 4, "allprime" },
        { { 8, 8, 8, 8 }, { 2, 2, 2, 2 }, -1, 4, "all8" },
        { { 16, 16, 16, 16 }, { 4, 4, 4, 4 }, -1, 4, "all16" },
        { { 4, 8, 16, 32 }, { 1, 3, 4, 8 }, -1, 4, "doubles" },
        { { 4, 8, 16, 32 }, { 1, 3, 4, 8 }, -1, 5, "triple" },
    } };
    constexpr int primeRow = 1;
    constexpr int doublesRow = 5;

    constexpr int maxCentreRate = 10;

    // C++ gives the remainder the sign of x, so n is added once: for x = -3 and n = 8, -3 becomes
    // 5. n must be above 0.
    int mathMod (std::int64_t x, int n) noexcept
    {
        return static_cast<int> (((x % n) + n) % n);
    }

    int sortUnique (int* v, int count) noexcept
    {
        std::sort (v, v + count);
        return static_cast<int> (std::unique (v, v + count) - v);
    }
} // namespace

//==============================================================================
int RingSettings::multiplier() const noexcept
{
    const int top = std::max (n - 2, 0);
    return std::clamp (multIndex, 0, top) + 1;
}

void RingSettings::setSteps (int steps) noexcept
{
    // n goes first because the three setters below clamp against it. Going from 16 steps with 12
    // onsets to 8 leaves 7 onsets, and a return to 16 does not bring the 12 back.
    n = std::clamp (steps, minSteps, maxSteps);
    setOnsets (k);
    setRotation (rotate);
    setMultiplierIndex (multIndex);
}

void RingSettings::setOnsets (int onsets) noexcept
{
    // std::clamp needs its upper bound at or above the lower one; taking n as at least 2 keeps the
    // range at 1..1 or wider even when the record holds n = 0.
    k = std::clamp (onsets, 1, std::max (n, minSteps) - 1);
}

void RingSettings::setRotation (int rotation) noexcept
{
    rotate = std::clamp (rotation, 0, std::max (n, minSteps) - 1);
}

void RingSettings::setMultiplierIndex (int index) noexcept
{
    multIndex = std::clamp (index, 0, rings::multiplierCount (std::max (n, minSteps)) - 1);
}

int RingSettings::hitStepsInto (int* out, int capacity) const noexcept
{
    if (out == nullptr || capacity < 1 || n < 1 || n > maxSteps)
        return 0;

    // Onsets beyond n land on every step anyway, so n is the same pattern and
    // keeps the loop bounded whatever the record holds.
    const int onsets = std::min (k, n);
    std::array<int, maxSteps> steps {};
    const int even = rings::evenStepsInto (onsets, n, steps.data(), maxSteps);
    // Reads and writes the same buffer, which transformStepsInto allows. With n = 8 and k = 3 the
    // even steps are 0, 2, 5; multiplier 3 and rotation 1 make them 1, 7 and 16 mod 8 = 0, so the
    // result is 0, 1, 7.
    const int count = rings::transformStepsInto (steps.data(), even, n, multiplier(), rotate,
                                                 steps.data(), maxSteps);
    const int written = std::min (count, capacity);
    std::copy_n (steps.begin(), written, out);
    return written;
}

std::vector<int> RingSettings::hitSteps() const
{
    std::array<int, maxSteps> steps {};
    const int count = hitStepsInto (steps.data(), maxSteps);
    return { steps.begin(), steps.begin() + count };
}

//==============================================================================
RingModel::RingModel() noexcept
{
    constexpr std::array<int, ringCount> notes { 39, 46, 38, 42 };
    for (int i = 0; i < ringCount; ++i)
        rings[(size_t) i].note = notes[(size_t) i];
    setConfigName ("native");
}

void RingModel::applyPreset (const RingPreset& preset) noexcept
{
    for (size_t i = 0; i < rings.size(); ++i)
    {
        auto& r = rings[i];
        r.n = preset.steps[i];
        r.k = std::max (1, std::min (preset.onsets[i], r.n - 1));
        r.rotate = 0;
        r.multIndex = 0;
    }
    anchor = preset.anchor;
    centre.rate = std::clamp (preset.rate, 0, maxCentreRate);
    setConfigName (preset.name);
}

void RingModel::setConfigName (std::string_view name) noexcept
{
    size_t length = std::min (name.size(), static_cast<size_t> (configCapacity - 1));
    // Back off over UTF-8 continuation bytes when the cut falls inside a character.
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char> (name[length]) & 0xC0u) == 0x80u)
            --length;
    // Clearing the whole array supplies the terminating NUL and wipes the tail of a longer old
    // name, which the defaulted operator== would otherwise compare.
    config.fill ('\0');
    std::copy_n (name.begin(), length, config.begin());
}

std::string_view RingModel::configName() const noexcept
{
    const auto end = std::find (config.begin(), config.end(), '\0');
    return { config.data(), static_cast<size_t> (end - config.begin()) };
}

bool RingModel::ringAudible (const RingSettings& ring) const noexcept
{
    if (ring.mute)
        return false;
    if (ring.solo)
        return true;
    // A soloed ring counts here even if it is muted, so a ring with both flags set is silent and
    // still silences the rings without solo.
    const bool anyRingSolo = std::any_of (rings.begin(), rings.end(), [] (const auto& r) { return r.solo; });
    return ! anyRingSolo && ! centre.solo;
}

bool RingModel::centreAudible (const CentreSettings& c) const noexcept
{
    if (c.mute)
        return false;
    if (c.solo)
        return true;
    return std::none_of (rings.begin(), rings.end(), [] (const auto& r) { return r.solo; });
}

StutterSetup RingModel::stutterSetup() const noexcept
{
    return { stutter, stutterStart, stutterAuto, stutterLatch, stutterRate };
}

void RingModel::setStutterSetup (const StutterSetup& setup) noexcept
{
    stutter = setup.stutter;
    stutterStart = setup.stutterStart;
    stutterAuto = setup.stutterAuto;
    stutterLatch = setup.stutterLatch;
    stutterRate = setup.stutterRate;
}

//==============================================================================
namespace rings
{
const std::array<RingPreset, presetCount>& builtInPresets() noexcept { return presets; }

const RingPreset& presetByName (std::string_view name) noexcept
{
    for (const auto& p : presets)
        if (p.name == name)
            return p;
    return presets[primeRow];
}

const RingPreset& doublesPreset() noexcept { return presets[doublesRow]; }

std::vector<int> multiplierChoices (int n)
{
    n = std::min (n, RingSettings::maxSteps);
    if (n < 2)
        return { 1 };
    std::vector<int> v;
    for (int m = 1; m < n; ++m)
        v.push_back (m);
    return v;
}

std::vector<int> unitMultipliers (int n)
{
    n = std::min (n, RingSettings::maxSteps);
    std::vector<int> v;
    // A multiplier coprime to n maps the steps one to one, so no hits merge; n = 8 gives 1, 3, 5,
    // 7.
    for (int m = 1; m < n; ++m)
        if (gcd (m, n) == 1)
            v.push_back (m);
    return v;
}

int gcd (int a, int b) noexcept
{
    a = std::abs (a);
    b = std::abs (b);
    while (b != 0)
    {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int lcm (int a, int b) noexcept
{
    if (a == 0 || b == 0)
        return 0;
    return a / gcd (a, b) * b;
}

int evenStepsInto (int k, int n, int* out, int capacity) noexcept
{
    if (out == nullptr || k < 1 || n < 1 || capacity < k)
        return 0;
    // floor(j n / k) never decreases and stays below n, so the list is
    // already ascending and only neighbours can repeat.
    int count = 0;
    for (int j = 0; j < k; ++j)
    {
        const int p = static_cast<int> ((static_cast<std::int64_t> (j) * n / k) % n);
        // Neighbours repeat when k exceeds n: k = 4 over n = 2 gives 0, 0, 1, 1, stored as 0, 1.
        if (count == 0 || out[count - 1] != p)
            out[count++] = p;
    }
    return count;
}

std::vector<int> evenSteps (int k, int n)
{
    if (k < 1 || n < 1)
        return {};
    k = std::min (k, n);   // more onsets than steps fill every step: same pattern
    std::vector<int> v ((size_t) k);
    v.resize ((size_t) evenStepsInto (k, n, v.data(), k));
    return v;
}

int transformStepsInto (const int* steps, int count, int n, int m, int r, int* out, int capacity) noexcept
{
    if (steps == nullptr || out == nullptr || count < 1 || n < 1 || capacity < count)
        return 0;
    for (int i = 0; i < count; ++i)
        out[i] = mathMod (static_cast<std::int64_t> (r) + static_cast<std::int64_t> (m) * steps[i], n);
    // A factor shared by m and n can land several onsets on one step: 0, 2, 5 times 4 in 8 steps
    // gives 0, 0, 4, hence two hits.
    return sortUnique (out, count);
}

std::vector<int> transformSteps (const std::vector<int>& steps, int n, int m, int r)
{
    if (steps.empty())
        return {};
    std::vector<int> v (steps.size());
    v.resize ((size_t) transformStepsInto (steps.data(), (int) steps.size(), n, m, r, v.data(), (int) v.size()));
    return v;
}
} // namespace rings

} // namespace zem::tovens
