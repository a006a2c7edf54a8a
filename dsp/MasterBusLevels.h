#pragma once

// Level arithmetic shared by the master-bus processor's setters and its
// sample loop (internal to dsp/). Pure; any thread.

#include "dsp/FastMath.h"

#include <cmath>

namespace zem::dsp::masterbus
{
    constexpr float dbToGainFactor = 0.11512925f; // ln(10) / 20

    [[nodiscard]] inline float dbToGain (float db) noexcept { return fastmath::exp (db * dbToGainFactor); }

    /** Lower bound first, then the upper bound against the unclamped value. The
        setters ignore a NaN before clamping: stored, it would reach the signal
        and silence the bus until the next finite value. */
    [[nodiscard]] inline float clampSetting (float v, float lo, float hi) noexcept
    {
        float r = v;
        if (v < lo) r = lo;
        if (v > hi) r = hi;
        return r;
    }

    /** The compressors' level keeps the C library's log10: the gain they derive
        from it passes up to 30 dB of make-up, drive and output gain, so a
        rounding of the level one ulp off moves the output by about 1e-6. */
    [[nodiscard]] inline float levelDb (float magnitude) noexcept
    {
        return magnitude > 1.0e-6f ? 20.0f * std::log10 (magnitude) : -120.0f;
    }

    [[nodiscard]] inline float larger (float a, float b) noexcept { return b > a ? b : a; }
} // namespace zem::dsp::masterbus
