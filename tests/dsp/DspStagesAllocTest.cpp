// Every per-sample path of the shared filter pieces, the filter and the drive runs
// without touching the heap: global operator new is counted around them.
#include "dsp/Biquad.h"
#include "dsp/DriveStage.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/ParamSmoother.h"
#include "dsp/StateVariableFilter.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>


// The objects are built before the first count is read, so their constructors are not measured,
// while preparing, designing, processing and resetting are.
TEST (DspStagesAlloc, ProcessPathsNeverAllocate)
{
    using namespace zem::dsp;
    StateVariableFilter filter;
    DriveStage drive;
    ParamSmoother smoother;
    Biquad section;
    HalfBandTaps taps;
    OversamplerChannel oversampler;

    const auto before = zem::test::allocationCount();
    filter.prepare (48000.0f);
    drive.prepare (48000.0f);
    smoother.setTimeConstant (0.008f, 48000.0f);
    section.designLowPass (1000.0f, 0.70710677f, 48000.0f);
    designHalfBand (taps);

    float sink = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = 0.8f * std::sin (0.01f * static_cast<float> (n));
        // Settings change while audio runs, so the setters and redesigns are counted too.
        if (n % 500 == 0)
        {
            filter.type = static_cast<std::uint8_t> ((n / 500) % 4);
            // The type advances every 500 samples and the style every 1500. The pairs repeat after
            // 60 changes and the loop makes 96, so all 20 combinations of type and style are run.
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
        // Six NaN samples, starting with the first, take the recovery paths through the count as
        // well.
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
    // The count is taken before the checks, since the test macros may allocate.
    const auto during = zem::test::allocationCount() - before;

    EXPECT_EQ (during, 0);
    // A NaN from one stage would stay in the sum, so this also shows that the bad samples did not
    // reach an output.
    EXPECT_TRUE (std::isfinite (sink));
}
