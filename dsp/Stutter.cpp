/*
 * Works out stutters as plain numbers, with no audio and no state kept between calls. The Settings
 * methods give length, gain, pitch and direction of one repeat; repeatEventsBetween and
 * repeatShape clean the settings first, then add up those lengths to place the repeats in time.
 * autoTriggerAt draws its chance from seed and bar number alone, so replaying a bar with the same
 * settings gives the same result.
 */
#include "dsp/Stutter.h"

#include <algorithm>
#include <cmath>

namespace zem::dsp::stutter
{
namespace
{
    // std::clamp lets a NaN through, so sanitize replaces non-finite values before it clamps.
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    // Events closer than this to a window edge count as outside it.
    constexpr double edgeBeats = 1e-9;
}

double Settings::repeatLength (double base, int i) const noexcept
{
    if (i <= 0 || ! (ramp > 0.0f))
        return base;
    const float shrink = std::pow (1.0f - 0.5f * ramp, static_cast<float> (i));
    // Base 1 with ramp 1 runs 1, 1/2, 1/4, 1/8, 1/16, 1/32 and then stays there. The floor never
    // exceeds base, so a shorter base is not lengthened.
    return std::max (base * static_cast<double> (shrink), std::min (base, minRampedRepeatBeats));
}

float Settings::repeatGain (int i) const noexcept
{
    if (i <= 0 || ! (decay > 0.0f))
        return 1.0f;
    return std::pow (1.0f - 0.85f * decay, static_cast<float> (i));
}

float Settings::repeatPitch (int i) const noexcept
{
    if (i <= 0 || ! std::isfinite (pitch))
        return 0.0f;
    return std::clamp (pitch * static_cast<float> (i), -maxRepeatPitchSemitones, maxRepeatPitchSemitones);
}

bool Settings::isReversed (int i) const noexcept
{
    if (i <= 0)
        return false;
    if (reverse == 1)
        return (i & 1) != 0;
    return reverse == 2;
}

Settings sanitize (const Settings& in) noexcept
{
    const Settings defaults;
    Settings s = in;
    s.gate = std::clamp (finiteOr (in.gate, defaults.gate), 0.1f, 1.0f);
    s.decay = std::clamp (finiteOr (in.decay, defaults.decay), 0.0f, 1.0f);
    s.pitch = std::clamp (finiteOr (in.pitch, defaults.pitch), -12.0f, 12.0f);
    s.ramp = std::clamp (finiteOr (in.ramp, defaults.ramp), 0.0f, 1.0f);
    s.filter = std::clamp (finiteOr (in.filter, defaults.filter), -1.0f, 1.0f);
    s.mix = std::clamp (finiteOr (in.mix, defaults.mix), 0.0f, 1.0f);
    if (s.reverse > 2)
        s.reverse = 0;
    return s;
}

AutoSettings sanitizeAuto (const AutoSettings& in) noexcept
{
    AutoSettings a = in;
    // 0 or less gives 1, 3 gives 2 and 9 gives 4. The result is at least 1, which the modulo in
    // autoTriggerAt needs.
    a.every = in.every >= 4 ? 4 : (in.every >= 2 ? 2 : 1);
    // Written as comparisons that fail for NaN, so a non-number lands on 0.5.
    if (in.length >= 2.0f)
        a.length = 2.0f;
    else if (in.length >= 1.0f)
        a.length = 1.0f;
    else
        a.length = 0.5f;
    if (a.target > 2)
        a.target = 0;
    a.chance = std::clamp (in.chance, 0, 100);
    return a;
}

int repeatEventsBetween (const Settings& settings, double a, double b, double c,
                         RepeatEvent* out, int capacity) noexcept
{
    if (out == nullptr || capacity <= 0 || ! (a > 0.0) || ! (b < c))
        return 0;

    const Settings s = sanitize (settings);
    int written = 0;
    double t = a;
    // Each start depends on the lengths before it, so the walk begins at the first repeat even for
    // a late window. Base 0.5 without ramp and window 1..2 skips 0.5 and writes 1.0 and 1.5. Both
    // edges shift by edgeBeats, so a repeat on the border of two adjoining windows lands in just
    // one.
    for (int j = 1; j < maxRepeatIndex && written < capacity && t < c - edgeBeats; ++j)
    {
        const double length = s.repeatLength (a, j);
        if (t >= b - edgeBeats)
            out[written++] = { t, length, s.repeatGain (j), s.repeatPitch (j), s.isReversed (j) };
        t += length;
    }
    return written;
}

int repeatShape (const Settings& settings, double a, double total, RepeatEvent* out, int capacity) noexcept
{
    if (out == nullptr || capacity <= 0 || ! (a > 0.0))
        return 0;

    const Settings s = sanitize (settings);
    int written = 0;
    double t = 0.0;
    for (int k = 0; written < capacity && t < total - edgeBeats; ++k)
    {
        const double length = s.repeatLength (a, k);
        out[written++] = { t, length, s.repeatGain (k), s.repeatPitch (k), s.isReversed (k) };
        t += length;
    }
    return written;
}

bool autoTriggerAt (const AutoSettings& a, std::int64_t step, std::uint8_t division,
                    AutoTrigger& trigger) noexcept
{
    const AutoSettings s = sanitizeAuto (a);
    if (! s.enabled || s.chance < 1 || step < 0)
        return false;

    // The decision falls `lengthSteps` sixteenths before the bar line, so the
    // stutter ends exactly on it.
    const auto lengthSteps = static_cast<std::int64_t> (s.length * 4.0f + 0.5f);
    // Length 0.5 fires at step 14 of the bar, 1 at step 12 and 2 at step 8.
    if (step % 16 != 16 - lengthSteps)
        return false;

    const std::int64_t bar = step / 16;
    // Bars count from 0: with every = 4, bars 3, 7 and 11 decide.
    if ((bar + 1) % s.every != 0)
        return false;

    const std::uint32_t seedMix = static_cast<std::uint32_t> (s.seed) * 0x9E3779B9u;
    const std::uint32_t h = mixHash (seedMix ^ static_cast<std::uint32_t> (bar) ^ 0x5BD1E995u);
    // The draw does not depend on chance, so raising chance adds stutters and keeps those that
    // already fired.
    if (static_cast<std::int32_t> (h % 100u) >= s.chance)
        return false;

    trigger.length = s.length;
    trigger.division = s.target == targetRandom ? static_cast<std::uint8_t> (mixHash (h) % 6u + 1u)
                                                : division;
    trigger.laterDivision = s.target == targetBuild
                                ? static_cast<std::uint8_t> (finerDivision (trigger.division, 2))
                                : trigger.division;
    return true;
}

double divisionBeats (std::uint8_t index) noexcept
{
    // From 1/2 on, two steps finer halves the length and stays straight or triplet (1/3, 1/6,
    // 1/12) until the cap at index 7.
    static constexpr double beats[divisionCount] = { 1.0,       1.0 / 2.0, 1.0 / 3.0,  1.0 / 4.0,
                                                     1.0 / 6.0, 1.0 / 8.0, 1.0 / 12.0, 1.0 / 16.0 };
    return index < divisionCount ? beats[index] : 0.25;
}

double quantizeBeats (std::uint8_t index) noexcept
{
    static constexpr double grid[4] = { 0.25, 0.5, 1.0, 4.0 };
    return index < 4 ? grid[index] : 0.25;
}

int finerDivision (int index, int steps) noexcept
{
    return std::min (index + steps, maxDivision);
}

std::uint32_t mixHash (std::uint32_t x) noexcept
{
    // Every step is reversible, so two different inputs never share a hash.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace zem::dsp::stutter
