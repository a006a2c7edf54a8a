#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zem::dsp
{

/** Inline exp, expm1, tanh, log and atan for the per-sample paths (pad and
    master filters and drives, the analog delay's saturation, the master bus's
    compressors, saturation and ceiling). They are evaluated in double
    precision with error bounds far below a float's precision, so a float
    caller gets the correctly rounded result in all but the rarest cases and
    never more than one unit in the last place from it; the C library's
    float functions are themselves up to an ulp or two off.

    Error bounds (relative, before the final rounding to the caller's type; a
    float's precision is 6e-8):
    - expm1, exp: 3.5e-11. The argument is reduced to r = x - k ln 2 with
      |r| <= ln 2 / 2 (ln 2 split in two parts, so r is exact to a few ulp)
      and e^r - 1 is its Taylor polynomial to r^9, whose remainder is at most
      |r|^10 / 10! (1 + |r| / 11 + ...) < 7.2e-12; relative to e^r - 1 that is
      2.5e-11, and 2^k (1 + p) - 1 adds at most a factor 1.41 for k = 1.
    - tanh: tanh t = m / (m + 2) with m = expm1(2t); a relative error d of m
      changes the quotient by d x 2 / (m + 2) <= d: 3.5e-11. Beyond |t| =
      19.1 the double result is +-1 exactly, as the C library's is.
    - log: x = 2^e m with m in [sqrt(1/2), sqrt(2)), log m = 2 atanh s with
      s = (m - 1) / (m + 1), |s| <= 0.1716, through s^11: the remainder is
      below 2 |s|^13 / 13 / (1 - s^2) < 1.8e-11 absolute.
    - atan: reduced to |u| <= tan(pi / 8) by pi/2 - atan(1/t) and
      pi/4 + atan((t - 1) / (t + 1)), then its series to u^23, remainder
      below |u|^25 / 25, 2.6e-11 relative.
    Arguments outside the reduced ranges (|x| >= 700 for exp and expm1, a
    non-positive or non-finite log argument) and NaNs go to the C library,
    so the special values come out exactly as before. Pure; any thread. */
namespace fastmath
{
    namespace detail
    {
        constexpr double invLn2 = 1.4426950408889634074;
        constexpr double ln2Hi = 6.93147180369123816490e-01; // 32 significant bits: k ln2Hi is exact
        constexpr double ln2Lo = 1.90821492927058770002e-10;
        constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer

        /** e^r - 1 for |r| <= ln 2 / 2, Taylor to r^9 in Estrin's scheme. */
        [[nodiscard]] inline double expm1Reduced (double r) noexcept
        {
            const double r2 = r * r;
            const double r4 = r2 * r2;
            const double q01 = 1.0 / 2.0 + r * (1.0 / 6.0);
            const double q23 = 1.0 / 24.0 + r * (1.0 / 120.0);
            const double q45 = 1.0 / 720.0 + r * (1.0 / 5040.0);
            const double q67 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
            const double q = (q01 + r2 * q23) + r4 * (q45 + r2 * q67);
            return r + r2 * q;
        }

        /** 2^k for -1022 <= k <= 1023. */
        [[nodiscard]] inline double powerOfTwo (std::int64_t k) noexcept
        {
            return std::bit_cast<double> (static_cast<std::uint64_t> (k + 1023) << 52);
        }

        /** x = k ln 2 + r with |r| <= ln 2 / 2, for |x| < 700. */
        inline double reduce (double x, std::int64_t& k) noexcept
        {
            const double kd = (x * invLn2 + roundingShift) - roundingShift;
            k = static_cast<std::int64_t> (kd);
            return (x - kd * ln2Hi) - kd * ln2Lo;
        }
    } // namespace detail

    /** e^x - 1. */
    [[nodiscard]] inline double expm1 (double x) noexcept
    {
        if (! (std::fabs (x) < 700.0))
            return std::expm1 (x);
        std::int64_t k = 0;
        const double r = detail::reduce (x, k);
        const double p = detail::expm1Reduced (r);
        if (k == 0)
            return p;
        const double scale = detail::powerOfTwo (k);
        return (scale - 1.0) + scale * p;
    }

    /** e^x. */
    [[nodiscard]] inline double exp (double x) noexcept
    {
        if (! (std::fabs (x) < 700.0))
            return std::exp (x);
        std::int64_t k = 0;
        const double r = detail::reduce (x, k);
        return detail::powerOfTwo (k) * (1.0 + detail::expm1Reduced (r));
    }

    [[nodiscard]] inline float exp (float x) noexcept
    {
        return static_cast<float> (exp (static_cast<double> (x)));
    }

    /** Hyperbolic tangent. */
    [[nodiscard]] inline double tanh (double x) noexcept
    {
        const double t = std::fabs (x);
        if (! (t < 19.1))
            return t == t ? std::copysign (1.0, x) : x; // NaN stays NaN
        const double m = expm1 (2.0 * t);
        return std::copysign (m / (m + 2.0), x);
    }

    [[nodiscard]] inline float tanh (float x) noexcept
    {
        return static_cast<float> (tanh (static_cast<double> (x)));
    }

    /** Natural logarithm. */
    [[nodiscard]] inline double log (double x) noexcept
    {
        if (! (x >= 2.2250738585072014e-308 && x <= 1.7976931348623157e308))
            return std::log (x); // zero, negative, subnormal, infinite or NaN
        const auto bits = std::bit_cast<std::uint64_t> (x);
        std::int64_t e = static_cast<std::int64_t> (bits >> 52) - 1023;
        double m = std::bit_cast<double> ((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull); // 1..2
        if (m > 1.4142135623730951)
        {
            m *= 0.5;
            ++e;
        }
        const double s = (m - 1.0) / (m + 1.0);
        const double z = s * s;
        const double z2 = z * z;
        const double series = (1.0 + z * (1.0 / 3.0)) + z2 * ((1.0 / 5.0 + z * (1.0 / 7.0)) + z2 * (1.0 / 9.0 + z * (1.0 / 11.0)));
        const double ed = static_cast<double> (e);
        return (ed * detail::ln2Hi + 2.0 * s * series) + ed * detail::ln2Lo;
    }

    /** Base-10 logarithm of a float, computed in double. */
    [[nodiscard]] inline float log10 (float x) noexcept
    {
        constexpr double invLn10 = 0.43429448190325182765;
        return static_cast<float> (log (static_cast<double> (x)) * invLn10);
    }

    /** Arc tangent. */
    [[nodiscard]] inline double atan (double x) noexcept
    {
        constexpr double tanThreeEighthsPi = 2.4142135623730951;
        constexpr double tanEighthPi = 0.41421356237309503;
        constexpr double halfPi = 1.5707963267948966;
        constexpr double quarterPi = 0.78539816339744831;
        const double t = std::fabs (x);
        if (t != t)
            return x;
        double base = 0.0, u = t;
        if (t > tanThreeEighthsPi)
        {
            base = halfPi;
            u = -1.0 / t;
        }
        else if (t > tanEighthPi)
        {
            base = quarterPi;
            u = (t - 1.0) / (t + 1.0);
        }
        // u - u^3/3 + u^5/5 - ... - u^23/23, in u^2 by Estrin's scheme.
        const double z = u * u;
        const double z2 = z * z;
        const double z4 = z2 * z2;
        const double z8 = z4 * z4;
        const double p01 = 1.0 - z * (1.0 / 3.0);
        const double p23 = 1.0 / 5.0 - z * (1.0 / 7.0);
        const double p45 = 1.0 / 9.0 - z * (1.0 / 11.0);
        const double p67 = 1.0 / 13.0 - z * (1.0 / 15.0);
        const double p89 = 1.0 / 17.0 - z * (1.0 / 19.0);
        const double p1011 = 1.0 / 21.0 - z * (1.0 / 23.0);
        const double p03 = p01 + z2 * p23;
        const double p47 = p45 + z2 * p67;
        const double p811 = p89 + z2 * p1011;
        const double p = (p03 + z4 * p47) + z8 * p811;
        return std::copysign (base + u * p, x);
    }

    [[nodiscard]] inline float atan (float x) noexcept
    {
        return static_cast<float> (atan (static_cast<double> (x)));
    }
} // namespace fastmath

} // namespace zem::dsp
