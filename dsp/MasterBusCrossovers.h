#pragma once

// The master bus's mono crossovers over one pass of its sample loop, as a
// pipeline (internal to dsp/; MasterBusSampleLoop.cpp runs it). Audio thread.

#include "dsp/Biquad.h"
#include "dsp/ParamSmoother.h"

namespace zem::dsp::masterbus
{

/** A smoother over one pass: one that has settled hands out its value
    without touching itself, which is what its next() would return. Not for
    a smoother whose target the pass itself moves. */
struct PassSmoother
{
    explicit PassSmoother (ParamSmoother& s) noexcept : smoother (s), settled (s.isSettled()), value (s.output) {}
    float next() noexcept { return settled ? value : smoother.next(); }

    ParamSmoother& smoother;
    const bool settled;
    const float value;
};

/** The mono crossovers' sections (the left ones; the right copies them). */
struct LinkedCrossovers
{
    Biquad *bassLp1, *bassHp1, *bassLp2, *bassHp2;
    Biquad *lowLp1, *lowHp1, *lowLp2, *lowHp2;
    Biquad *highAllPass, *highLp1, *highHp1, *highLp2, *highHp2;
};

/** The mono crossovers over a pass without their non-finite recovery,
    as a pipeline: in each step every section works on its own sample
    (bass mono's first stages on sample t, their second on t - 1, the low
    split's on t - 2 and t - 3, the high split's on t - 4 and t - 5), fed
    the outputs of the step before, so the four vectors of sections in a
    step need nothing of each other and run side by side. Each section
    meets the same samples in the same order as one sample through all of
    them at a time, so every band is the same bits. True with every state
    finite and stored back; false (nothing stored) when one went
    non-finite, for a run with the recovery from the same start. */
bool runLinkedCrossovers (const LinkedCrossovers& s, const float* x, int count, PassSmoother& bassMono, float* band0,
                          float* band1, float* band2) noexcept;

} // namespace zem::dsp::masterbus
