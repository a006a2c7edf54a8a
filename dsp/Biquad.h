#pragma once

#include <cmath>

namespace zem::dsp
{

/** One second-order section in transposed direct form II, with the RBJ cookbook
    low-pass, high-pass and all-pass designs. A new section is the identity.

    Plain aggregate: owners that need other designs (the K-weighting) write the five
    coefficients directly. Coefficients are already divided by a0. Designs are computed
    in double precision outside the per-sample loop; `process` is allocation-free and
    runs on the owner's thread. Redesigning keeps the state words, so a moving
    crossover continues from where it is. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    /** Frequency in Hz (limited to 0..0.49 x rate), q > 0, rate in Hz > 0.
        Non-finite or out-of-domain arguments leave the section as it was. */
    void designLowPass (float frequencyHz, float q, float sampleRate) noexcept;
    void designHighPass (float frequencyHz, float q, float sampleRate) noexcept;
    void designAllPass (float frequencyHz, float q, float sampleRate) noexcept;

    /** One sample through the section. A sample that would leave a state word
        non-finite (a NaN or infinite input, or an overflow) clears the state and
        yields 0, so the section recovers at once instead of ringing NaN forever. */
    float process (float v) noexcept
    {
        const float y = processUnchecked (v);
        if (! (std::isfinite (z1) && std::isfinite (z2)))
        {
            clear();
            return 0.0f;
        }
        return y;
    }

    /** process's step without the recovery: for a loop that checks the
        state words once at its end (a non-finite state stays non-finite). */
    float processUnchecked (float v) noexcept
    {
        const float y = b0 * v + z1;
        z1 = b1 * v - a1 * y + z2;
        z2 = b2 * v - a2 * y;
        return y;
    }

    /** Zeroes the state words; the coefficients stay. */
    void clear() noexcept
    {
        z1 = 0.0f;
        z2 = 0.0f;
    }
};

} // namespace zem::dsp
