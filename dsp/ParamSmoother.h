#pragma once

#include <cmath>

namespace zem::dsp
{

/** Glides a control value (gain, mix, 0/1 switch) toward its target through two
    cascaded one-pole stages, so that parameter changes never click.

    A plain aggregate: owners may write `target` directly or brace-initialise all
    four fields ({1, 1, 1, 1} for a gain that starts at unity). Runs on its owner's
    thread (in practice the audio thread); no allocation, no locks. A settled
    smoother costs two comparisons per `next`. */
struct ParamSmoother
{
    float target = 0.0f;      // value being approached
    float stage = 0.0f;       // first one-pole stage
    float output = 0.0f;      // second stage: the value the owner uses
    float coefficient = 1.0f; // per-sample step of both stages, (0, 1]; 1 follows at once

    /** Sets the coefficient for a time constant in seconds at a rate in Hz; at most one
        sample of time constant gives 1. Non-finite arguments are ignored. */
    void setTimeConstant (float seconds, float sampleRate) noexcept
    {
        const float n = seconds * sampleRate;
        if (! std::isfinite (n))
            return;
        coefficient = n > 1.0f ? 1.0f - std::exp (-1.0f / n) : 1.0f;
    }

    /** Sets a new target; the glide starts at the next `next`. A non-finite value is ignored. */
    void setTarget (float value) noexcept
    {
        if (std::isfinite (value))
            target = value;
    }

    /** Jumps target and both stages to a value (owners call it on reset). A non-finite value is ignored. */
    void snapTo (float value) noexcept
    {
        if (! std::isfinite (value))
            return;
        target = value;
        stage = value;
        output = value;
    }

    [[nodiscard]] bool isSettled() const noexcept { return output == target && stage == target; }

    /** Advances both stages one sample and returns the output. */
    float next() noexcept
    {
        if (output == target && stage == target)
            return output;

        const float previousStage = stage, previousOutput = output;
        stage += (target - stage) * coefficient;
        output += (stage - output) * coefficient;

        // Snap once both stages are within a relative hair of the target, so a settled
        // smoother stops doing arithmetic and lands exactly on the value. A slow glide
        // toward a large value can stall in float short of that hair (its steps round
        // to nothing); a step that moves neither stage has arrived as well.
        const float eps = 1.0e-6f * (1.0f + std::abs (target));
        if ((std::abs (target - stage) < eps && std::abs (target - output) < eps)
            || (stage == previousStage && output == previousOutput))
        {
            output = target;
            stage = target;
        }
        return output;
    }
};

} // namespace zem::dsp
