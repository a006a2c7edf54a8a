#pragma once

// The former dsp/HalfBandOversampler.h, unchanged but for its namespace and includes: the
// reference that the equivalence tests hold the faster forms against.

#include <array>
#include <cmath>
#include <cstdint>

namespace zem::dsp::reference
{

/** Taps of the 31-tap Blackman-windowed half-band FIR: the sixteen even-indexed taps in
    order, then the centre tap. The odd taps other than the centre are zero and not stored.
    Owned by the user of the oversampler; undesigned taps are 0 with a centre of 0.5. */
struct HalfBandTaps
{
    std::array<float, 16> even {};
    float centre = 0.5f;
};

/** Fills the taps (normalised to a DC gain of 1). Independent of the sample rate;
    computed in double precision, outside the audio loop. */
void designHalfBand (HalfBandTaps& taps) noexcept;

/** Runs a waveshaping curve at twice the sample rate for one channel: half-band
    upsampling, the curve on both phases, half-band decimation. Latency 7 samples.

    Each ring keeps the newest 16 values twice (at index and index + 16), so the 16 values
    ending at index + 16 read as one straight run. No allocation; owner's thread. */
struct OversamplerChannel
{
    std::array<float, 32> in {}; // input ring
    std::array<float, 32> od {}; // odd-phase curve outputs
    std::array<float, 32> ev {}; // even-phase curve outputs
    std::int32_t index = 0;      // 0..15

    /** One input sample through upsampling, `curve` (a pure float -> float function) times
        `gain`, and downsampling. A non-finite input or curve value enters the rings as 0,
        so one bad sample never poisons the next sixteen. */
    template <typename Curve>
    float process (float v, const HalfBandTaps& taps, Curve&& curve, float gain) noexcept
    {
        const auto i = static_cast<std::size_t> (index);
        if (! std::isfinite (v))
            v = 0.0f;
        in[i] = v;
        in[i + 16] = v;

        float a = 0.0f;
        for (std::size_t j = 0; j < 16; ++j)
            a += taps.even[j] * in[i + 16 - j];
        a *= 2.0f; // restores the level lost by zero-stuffing
        const float b = 2.0f * taps.centre * in[i + 9];

        float ga = curve (a) * gain;
        float gb = curve (b) * gain;
        if (! std::isfinite (ga))
            ga = 0.0f;
        if (! std::isfinite (gb))
            gb = 0.0f;
        ev[i] = ga;
        ev[i + 16] = ga;
        od[i] = gb;
        od[i + 16] = gb;

        float y = taps.centre * ev[i + 9];
        for (std::size_t j = 0; j < 16; ++j)
            y += taps.even[j] * od[i + 16 - j];

        index = (index + 1) & 15;
        return y;
    }

    /** Zeroes the three rings and the index. */
    void clear() noexcept
    {
        in.fill (0.0f);
        od.fill (0.0f);
        ev.fill (0.0f);
        index = 0;
    }
};

} // namespace zem::dsp::reference
