#pragma once

// The former dsp/MasterBusSaturation.h, unchanged but for its namespace and includes: the
// reference that the equivalence tests hold the faster forms against.

#include <cmath>
#include <cstdint>

namespace zem::dsp::reference
{

/** The master bus's waveshapers and its output ceiling. Pure; any thread. */
namespace masterbus
{
    enum SaturationModel : uint8_t { console = 0, tape = 1, tube = 2 };

    /** Model 1 tape, 2 tube, anything else console, at linear drive d. */
    [[nodiscard]] inline float saturationCurve (uint8_t model, float v, float d) noexcept
    {
        switch (model)
        {
            case tape: return std::atan (1.1f * d * v + 0.08f * d * v * v) * 0.63661975f;
            case tube: return std::tanh (d * (v + 0.28f)) - std::tanh (0.28f * d);
            default:   return std::tanh (d * v);
        }
    }

    /** Brings the curve's larger excursion at +-1 to 1 at 0 dB of drive and lowers
        the level as drive rises (about 0.58 at 18 dB). */
    [[nodiscard]] inline float saturationNormaliser (uint8_t model, float d) noexcept
    {
        const float lo = std::fabs (saturationCurve (model, -1.0f, d));
        const float hi = std::fabs (saturationCurve (model, 1.0f, d));
        float peak = lo > hi ? lo : hi;
        if (! (peak >= 1.0e-6f))
            peak = 1.0e-6f;
        float comp = 0.35f + 0.65f / std::sqrt (d);
        if (comp > 1.0f)
            comp = 1.0f;
        return comp / peak;
    }

    /** Linear below 0.7 c, then a tanh knee whose magnitude never exceeds c. */
    [[nodiscard]] inline float ceilingSoftClip (float v, float c) noexcept
    {
        const float k = 0.7f * c;
        const float a = std::fabs (v);
        if (a <= k)
            return v;
        const float y = k + (c - k) * std::tanh ((a - k) / (c - k));
        return v < 0.0f ? -y : y;
    }
} // namespace masterbus

} // namespace zem::dsp::reference
