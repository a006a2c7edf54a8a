#pragma once

// A float phase advanced by a fixed increment many steps at once (internal to
// dsp/; the plate reverb's modulation while its tank rests). Pure; any thread.

#include <cmath>

namespace zem::dsp
{

/** The phase after count steps of `phase += increment; if (phase >= wrap)
    phase -= wrap;`, bit for bit as those steps give it, for 0 < increment <
    wrap. Between 2^e and 2^(e+1) every sum rounds to the same grid, so each
    step adds the same amount as long as the sum stays in that octave and below
    the wrap (and the increment is not halfway between two grid points, where
    the rounding would follow the phase's last bit): such a run is taken at
    once, and the step across an octave or the wrap one at a time. */
[[nodiscard]] inline float advancePhase (float phase, float increment, float wrap, int count) noexcept
{
    const auto step = [increment, wrap] (float p) noexcept
    {
        p += increment;
        return p >= wrap ? p - wrap : p;
    };
    while (count > 0)
    {
        int exponent = 0;
        const double mantissa = std::frexp (static_cast<double> (phase), &exponent); // phase = mantissa 2^exponent
        if (! (mantissa >= 0.5) || ! (increment > 0.0f) || ! (increment < wrap))
        {
            phase = step (phase);
            --count;
            continue;
        }
        const double top = std::ldexp (1.0, exponent);          // the octave is [top / 2, top)
        const double grid = std::ldexp (1.0, exponent - 24);    // a float's spacing in it
        const double steps = static_cast<double> (increment) / grid;
        const double whole = std::floor (steps);
        if (steps - whole == 0.5)
        {
            phase = step (phase); // a tie: the rounding follows the phase
            --count;
            continue;
        }
        const double added = (steps - whole < 0.5 ? whole : whole + 1.0) * grid;
        // Steps whose sum, and half a grid beyond it, stays below the octave's
        // top and the wrap: each rounds to phase + added.
        const double room = std::fmin (top, static_cast<double> (wrap)) - static_cast<double> (phase) - grid;
        const double fits = added > 0.0 ? std::floor (room / added) - 1.0 : 0.0;
        const int run = fits >= 1.0 ? static_cast<int> (std::fmin (fits, static_cast<double> (count))) : 0;
        if (run > 0)
        {
            phase = static_cast<float> (static_cast<double> (phase) + run * added);
            count -= run;
        }
        if (count > 0)
        {
            phase = step (phase);
            --count;
        }
    }
    return phase;
}

} // namespace zem::dsp
