// Every per-sample path of the shared filter pieces, the filter and the drive runs
// without touching the heap: global operator new counts while a flag is raised.
#include "dsp/Biquad.h"
#include "dsp/DriveStage.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/ParamSmoother.h"
#include "dsp/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
} // namespace

#if defined(__GNUC__) && ! defined(__clang__)
// GCC pairs the inlined malloc with the sized delete below and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (DspStagesAlloc, ProcessPathsNeverAllocate)
{
    using namespace zem::dsp;
    StateVariableFilter filter;
    DriveStage drive;
    ParamSmoother smoother;
    Biquad section;
    HalfBandTaps taps;
    OversamplerChannel oversampler;

    counting = true;
    filter.prepare (48000.0f);
    drive.prepare (48000.0f);
    smoother.setTimeConstant (0.008f, 48000.0f);
    section.designLowPass (1000.0f, 0.70710677f, 48000.0f);
    designHalfBand (taps);

    float sink = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = 0.8f * std::sin (0.01f * static_cast<float> (n));
        if (n % 500 == 0)
        {
            filter.type = static_cast<std::uint8_t> ((n / 500) % 4);
            filter.style = static_cast<std::uint8_t> ((n / 1500) % 5);
            filter.setCutoff (200.0f + static_cast<float> (n % 7000));
            filter.setResonance (0.5f + static_cast<float> (n % 13));
            drive.style = static_cast<std::uint8_t> ((n / 500) % 6);
            drive.setDrive (static_cast<float> (n % 6));
            drive.setMix (0.5f);
            drive.setLevel (1.5f);
            smoother.setTarget (static_cast<float> (n % 3));
            section.designHighPass (100.0f + static_cast<float> (n % 900), 0.7f, 48000.0f);
        }
        const float bad = n % 9000 == 0 ? std::numeric_limits<float>::quiet_NaN() : x;
        sink += filter.processSample (bad);
        sink += drive.processSample (bad);
        sink += smoother.next();
        sink += section.process (bad);
        sink += oversampler.process (bad, taps, [] (float v) noexcept { return std::tanh (v); }, 0.9f);
        sink += filter.magnitudeAt (1000.0f);
    }
    filter.reset();
    drive.reset();
    section.clear();
    oversampler.clear();
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_TRUE (std::isfinite (sink));
}
