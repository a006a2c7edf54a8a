// The former dsp/HalfBandOversampler.cpp, unchanged but for its namespace and includes: the
// reference that the equivalence tests hold the faster forms against.

#include "tests/dsp/reference/ReferenceHalfBandOversampler.h"

#include <numbers>

namespace zem::dsp::reference
{

void designHalfBand (HalfBandTaps& taps) noexcept
{
    constexpr double pi = std::numbers::pi;
    double t[31] {};
    double sum = 0.0;
    for (int n = 0; n < 31; ++n)
    {
        const int k = n - 15;
        const double ideal = k != 0 ? std::sin (pi * k / 2.0) / (pi * k) : 0.5;
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * n / 30.0) + 0.08 * std::cos (4.0 * pi * n / 30.0);
        t[n] = ideal * window;
        sum += t[n];
    }
    // The odd taps off the centre are zero up to rounding: they count in the sum
    // (so the stored filter keeps a DC gain of 1) but are not stored.
    for (std::size_t j = 0; j < 16; ++j)
        taps.even[j] = static_cast<float> (t[2 * j] / sum);
    taps.centre = static_cast<float> (t[15] / sum);
}

} // namespace zem::dsp::reference
