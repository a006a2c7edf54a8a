// The inline math functions against the C library's long-double forms (64-bit
// mantissas, far more exact than either): each stays inside its stated error
// bound over a dense sweep of its range, the float forms round to within one
// ulp of the exact value, and the special values come out as the C library's.
// The overdrive's tanh instead equals the C library's float tanh to the bit,
// one at a time and over blocks.
#include "dsp/CpuFeatures.h"
#include "dsp/FastMath.h"
#include "dsp/FastMathBlock.h"
#include "dsp/LibmTanhf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace fm = zem::dsp::fastmath;

namespace
{
/** Largest relative error of f against the exact g over a geometric and a
    linear sweep of [lo, hi], both signs when asked. */
template <typename F, typename G>
double worstRelativeError (F f, G g, double lo, double hi, bool bothSigns)
{
    double worst = 0.0;
    auto check = [&] (double x) {
        const long double exact = g (static_cast<long double> (x));
        if (exact == 0.0L)
            return;
        const long double e = std::fabs ((static_cast<long double> (f (x)) - exact) / exact);
        worst = std::max (worst, static_cast<double> (e));
    };
    constexpr int steps = 400000;
    for (int i = 0; i <= steps; ++i)
    {
        const double x = lo + (hi - lo) * i / steps;
        check (x);
        if (bothSigns)
            check (-x);
    }
    if (lo > 0.0)
        for (int i = 0; i <= steps; ++i)
        {
            const double x = lo * std::pow (hi / lo, static_cast<double> (i) / steps);
            check (x);
            if (bothSigns)
                check (-x);
        }
    return worst;
}

/** Distance in ulps between two finite floats of the same sign. */
std::int64_t ulps (float a, float b)
{
    auto key = [] (float v) {
        const auto bits = static_cast<std::int64_t> (std::bit_cast<std::int32_t> (v));
        return bits < 0 ? -(bits & 0x7FFFFFFF) : bits;
    };
    return std::abs (key (a) - key (b));
}
} // namespace

TEST (FastMath, DoubleFormsStayInsideTheirErrorBounds)
{
    EXPECT_LT (worstRelativeError ([] (double x) { return fm::expm1 (x); }, [] (long double x) { return expm1l (x); },
                                   1.0e-12, 80.0, true), 3.5e-11);
    EXPECT_LT (worstRelativeError ([] (double x) { return fm::exp (x); }, [] (long double x) { return expl (x); },
                                   1.0e-12, 690.0, true), 3.5e-11);
    EXPECT_LT (worstRelativeError ([] (double x) { return fm::tanh (x); }, [] (long double x) { return tanhl (x); },
                                   1.0e-300, 40.0, true), 3.5e-11);
    EXPECT_LT (worstRelativeError ([] (double x) { return fm::atan (x); }, [] (long double x) { return atanl (x); },
                                   1.0e-300, 1.0e12, true), 3.0e-11);

    // The logarithm's bound is absolute (its value passes through 0 at 1).
    double worstLog = 0.0;
    for (int i = 0; i <= 2000000; ++i)
    {
        const double x = 1.0e-30 * std::pow (1.0e60, i / 2000000.0);
        worstLog = std::max (worstLog, static_cast<double> (std::fabs (fm::log (x) - logl (static_cast<long double> (x)))));
    }
    EXPECT_LT (worstLog, 2.0e-11);
}

TEST (FastMath, FloatFormsRoundWithinOneUlpOfTheExactValue)
{
    // Every 613th float from 1e-30 to beyond the saturation of tanh, both signs.
    std::int64_t worstTanh = 0, worstAtan = 0, worstExp = 0, worstLog = 0;
    const auto first = std::bit_cast<std::int32_t> (1.0e-30f);
    const auto last = std::bit_cast<std::int32_t> (60.0f);
    for (std::int32_t bits = first; bits <= last; bits += 613)
    {
        for (const float x : { std::bit_cast<float> (bits), -std::bit_cast<float> (bits) })
        {
            const long double lx = x;
            worstTanh = std::max (worstTanh, ulps (fm::tanh (x), static_cast<float> (tanhl (lx))));
            worstAtan = std::max (worstAtan, ulps (fm::atan (x), static_cast<float> (atanl (lx))));
            if (std::fabs (x) < 80.0f)
                worstExp = std::max (worstExp, ulps (fm::exp (x), static_cast<float> (expl (lx))));
            if (x > 0.0f)
                worstLog = std::max (worstLog, ulps (fm::log10 (x), static_cast<float> (log10l (lx))));
        }
    }
    EXPECT_LE (worstTanh, 1);
    EXPECT_LE (worstAtan, 1);
    EXPECT_LE (worstExp, 1);
    EXPECT_LE (worstLog, 1);
}

TEST (FastMath, SpecialValuesAsTheCLibraryGivesThem)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (std::isnan (fm::tanh (nan)));
    EXPECT_TRUE (std::isnan (fm::tanh (static_cast<float> (nan))));
    EXPECT_EQ (fm::tanh (inf), 1.0);
    EXPECT_EQ (fm::tanh (-inf), -1.0);
    EXPECT_EQ (fm::tanh (25.0), 1.0);
    EXPECT_EQ (fm::tanh (10.0f), 1.0f);
    EXPECT_TRUE (std::signbit (fm::tanh (-0.0)));
    EXPECT_EQ (fm::tanh (0.0), 0.0);

    EXPECT_EQ (fm::exp (0.0), 1.0);
    EXPECT_EQ (fm::exp (-inf), 0.0);
    EXPECT_EQ (fm::exp (inf), inf);
    EXPECT_EQ (fm::exp (-800.0), std::exp (-800.0));
    EXPECT_TRUE (std::isnan (fm::exp (nan)));
    EXPECT_EQ (fm::expm1 (0.0), 0.0);
    EXPECT_EQ (fm::expm1 (-inf), -1.0);

    EXPECT_EQ (fm::log (1.0), 0.0);
    EXPECT_EQ (fm::log (0.0), -inf);
    EXPECT_TRUE (std::isnan (fm::log (-1.0)));
    EXPECT_EQ (fm::log (inf), inf);
    EXPECT_EQ (fm::log (4.9e-324), std::log (4.9e-324));

    EXPECT_EQ (fm::atan (0.0), 0.0);
    EXPECT_NEAR (fm::atan (inf), 1.5707963267948966, 1.0e-15);
    EXPECT_NEAR (fm::atan (-inf), -1.5707963267948966, 1.0e-15);
    EXPECT_TRUE (std::isnan (fm::atan (nan)));
}

TEST (LibmTanhf, GivesTheCLibrarysFloatTanhBitForBit)
{
    // Every 257th bit pattern: all signs, ranges and special values.
    std::int64_t mismatches = 0;
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 257)
    {
        const float x = std::bit_cast<float> (static_cast<std::uint32_t> (bits));
        const float ours = zem::dsp::libm::tanhf (x), theirs = std::tanh (x);
        if (std::bit_cast<std::uint32_t> (ours) != std::bit_cast<std::uint32_t> (theirs) && ! (std::isnan (ours) && std::isnan (theirs)))
            ++mismatches;
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (LibmTanhf, BlockFormGivesTanhfToTheBit)
{
    // Every 257th bit pattern (every sign, range and special value: zeros,
    // denormals, the x (1 + x) and expm1 ranges, saturation, infinities, NaN),
    // every pattern around the range edges and expm1's reduction steps, and the
    // overdrive's own span densely; in order (lanes of one range) and shuffled
    // (lanes of mixed ranges, odd tail).
    std::vector<float> x;
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 257)
        x.push_back (std::bit_cast<float> (static_cast<std::uint32_t> (bits)));
    std::vector<float> edges { 0x1p-55f, 0x1p-26f, 0.17329f, 0.51986f, 1.0f, 22.0f, std::numeric_limits<float>::max() };
    for (int k = 3; k <= 64; ++k)
        edges.push_back (static_cast<float> ((k - 0.5) * 0.6931471805599453 / 2.0)); // where 2|x| moves to the next k
    for (const float edge : edges)
        for (int step = -600; step <= 600; ++step)
            for (const float sign : { 1.0f, -1.0f })
                x.push_back (sign * std::bit_cast<float> (std::bit_cast<std::uint32_t> (edge) + static_cast<std::uint32_t> (step)));
    for (int i = -400000; i <= 400000; ++i)
        x.push_back (static_cast<float> (i) * 1.0e-4f);
    for (const float special : { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() })
        x.push_back (special);

    // A prime stride through the sweep puts far-apart values side by side.
    std::vector<float> shuffled;
    constexpr std::uint64_t stride = 1000003;
    ASSERT_NE (x.size() % stride, 0u);
    for (std::uint64_t i = 0; i < x.size(); ++i)
        shuffled.push_back (x[(i * stride) % x.size()]);
    shuffled.push_back (0.3f); // a tail that is not a whole number of lanes

    for (const bool wide : { false, true }) // the SSE2 form, and the AVX2 one where the processor has it
    for (const auto* input : { &x, &shuffled })
    {
        zem::dsp::cpu::allowAvx2 (wide);
        auto block = *input;
        zem::dsp::libm::tanhfBlock (block.data(), static_cast<int> (block.size()));
        std::int64_t mismatches = 0;
        float first = 0.0f;
        for (std::size_t i = 0; i < block.size(); ++i)
            if (std::bit_cast<std::uint32_t> (block[i]) != std::bit_cast<std::uint32_t> (zem::dsp::libm::tanhf ((*input)[i])))
                if (mismatches++ == 0)
                    first = (*input)[i];
        EXPECT_EQ (mismatches, 0) << "first at " << first << " (" << std::bit_cast<std::uint32_t> (first) << ")";
    }
    zem::dsp::cpu::allowAvx2 (true);
}

TEST (FastMath, BlockFormsGiveTheScalarResultsToTheBit)
{
    // Odd lengths (the tail runs one at a time), both signs, saturation, overflow, NaN and infinities.
    std::vector<float> x;
    for (int i = -4000; i <= 4000; ++i)
        x.push_back (static_cast<float> (i) * 0.0071f);
    x.push_back (std::numeric_limits<float>::quiet_NaN());
    x.push_back (std::numeric_limits<float>::infinity());
    x.push_back (-std::numeric_limits<float>::infinity());
    x.push_back (1.0e30f);
    x.push_back (-0.0f);
    // The SSE2 forms and, where the processor has AVX2, the wider ones.
    for (const bool wide : { false, true })
    {
        zem::dsp::cpu::allowAvx2 (wide);
        for (const float scale : { 1.0f, 3.7f })
        {
            auto t = x, a = x, e = x;
            for (auto& v : e)
                v *= -scale;
            zem::dsp::fastmath::tanhBlock (t.data(), static_cast<int> (t.size()), scale);
            zem::dsp::fastmath::expBlock (e.data(), static_cast<int> (e.size()));
            zem::dsp::fastmath::atanBlock (a.data(), static_cast<int> (a.size()));
            for (std::size_t i = 0; i < x.size(); ++i)
            {
                const float tanhOne = fm::tanh (x[i] * scale), atanOne = fm::atan (x[i]);
                EXPECT_EQ (std::bit_cast<std::uint32_t> (t[i]), std::bit_cast<std::uint32_t> (tanhOne)) << x[i];
                EXPECT_EQ (std::bit_cast<std::uint32_t> (a[i]), std::bit_cast<std::uint32_t> (atanOne)) << x[i];
                const float expOne = fm::exp (x[i] * -scale);
                EXPECT_EQ (std::bit_cast<std::uint32_t> (e[i]), std::bit_cast<std::uint32_t> (expOne)) << x[i];
            }
        }
    }
    zem::dsp::cpu::allowAvx2 (true);
}
