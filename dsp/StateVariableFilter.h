#pragma once

#include <cstdint>

namespace zem::dsp
{

/** One-channel resonant filter, one sample at a time: a trapezoidal-integrator
    (topology-preserving) state-variable filter with three response types and four
    styles. Cutoff and resonance glide over 1.5 ms, a change of type or style
    crossfades over 5 ms, and the output is softly limited above 0.85.

    Types: 0 low-pass, 1 band-pass, 2 high-pass (others pass the input through).
    Styles: 0 "Ladder" (two stages), 1 "Dual Stage" (one stage), 2 "Precision" (two
    stages), 3 "Smooth" (one stage).

    Not synchronised: an engine instance lives on the audio thread, a card's instance on
    the message thread. Plain value class; no allocation anywhere. Integrator states and
    stage outputs are double precision; tan and 1/Q are cached behind tolerances so a
    settled filter pays for neither. */
class StateVariableFilter
{
public:
    /** Sample rate in Hz (below 1 counts as 1; a non-finite rate keeps the previous one),
        sets the glide and crossfade steps, then resets. */
    void prepare (float sampleRate) noexcept;

    /** Clears states, cached coefficients and the crossfade; the next sample adopts the
        requested type and style at once. Smoothed cutoff and resonance are kept. */
    void reset() noexcept;

    /** Hz, clamped by the type held now: low-pass 20..0.45 x rate, band-pass 40..0.4 x rate,
        high-pass 60..0.35 x rate. Write a new type first. Non-finite values are ignored. */
    void setCutoff (float hz) noexcept;

    /** Filter Q, clamped to 0.1..30. Non-finite values are ignored. */
    void setResonance (float q) noexcept;

    [[nodiscard]] float cutoffTarget() const noexcept { return cutoffTargetHz; }
    [[nodiscard]] float resonanceTarget() const noexcept { return resonanceTargetQ; }
    [[nodiscard]] float sampleRate() const noexcept { return rate; }

    /** One output sample. A non-finite input or result resets the filter and yields 0. */
    float processSample (float x) noexcept;

    /** count samples in place, each exactly as processSample would give it; while
        the cutoff, resonance, type and style have settled, without their
        per-sample bookkeeping. */
    void processBlock (float* samples, int count) noexcept;

    /** Two filters over their own samples, each exactly as its processBlock
        would give them. While both have settled on the same type and style
        their integrators (each a chain of dependent steps) run side by side
        in the two lanes of a register; otherwise one after the other. */
    static void processBlockPair (StateVariableFilter& a, float* aSamples, StateVariableFilter& b, float* bSamples,
                                  int count) noexcept;

    /** Linear magnitude of the analog prototype at hz, from the target cutoff and Q, for
        drawing (squared for the two-stage styles). Reads the object only. */
    [[nodiscard]] float magnitudeAt (float hz) const noexcept;

    static constexpr float minResonance = 0.1f;
    static constexpr float maxResonance = 30.0f;

private:
    struct StageOut
    {
        double low, band, high;
    };

    struct StageCoefficients
    {
        double g, k, a1, a2, a3;
    };

    static StageOut runStage (double u, const StageCoefficients& c, double& s1, double& s2) noexcept
    {
        const double d = u - s2;
        const double bandOut = c.a1 * s1 + c.a2 * d;
        const double lowOut = s2 + c.a2 * s1 + c.a3 * d;
        s1 = 2.0 * bandOut - s1;
        s2 = 2.0 * lowOut - s2;
        return { lowOut, bandOut, u - c.k * bandOut - lowOut };
    }

    /** True while the next samples would neither glide nor crossfade nor
        recompute a coefficient: processSettled may run them. */
    [[nodiscard]] bool isSettled() const noexcept;
    /** Samples of a settled filter with one (type, style): returns how many it
        took (fewer than count when a non-finite value reset the filter, the
        sample that did so included). */
    template <std::uint8_t settledType, std::uint8_t settledStyle>
    int processSettled (float* samples, int count) noexcept;
    int processSettledAnyStyle (float* samples, int count) noexcept;
    /** processSettled of two filters at once (both settled, on this type and
        style); both take the same number of samples, which it returns. */
    template <std::uint8_t settledType, std::uint8_t settledStyle>
    static int processSettledPair (StateVariableFilter& a, float* aSamples, StateVariableFilter& b, float* bSamples,
                                   int count) noexcept;
    static int processSettledPairAnyStyle (StateVariableFilter& a, float* aSamples, StateVariableFilter& b,
                                           float* bSamples, int count) noexcept;
    float pairOutput (std::uint8_t pairType, std::uint8_t pairStyle, double x, const StageOut& one) const noexcept;
    [[nodiscard]] static constexpr bool isTwoStage (std::uint8_t s) noexcept { return s == 0 || s == 2; }

    float rate = 48000.0f;
    double low = 0.0, band = 0.0, high = 0.0; // last stage that ran
    double s1a = 0.0, s2a = 0.0;              // stage 1 integrators
    double s1b = 0.0, s2b = 0.0;              // stage 2 integrators
    float cutoffTargetHz = 2000.0f;
    float cutoffHz = 2000.0f;                 // smoothed
    float cutoffCoefficient = 1.0f;
    float resonanceCoefficient = 1.0f;
    float cutoffGlideMs = 0.0f;               // longer than 1.5 ms gives the cutoff its own glide
    float resonanceTargetQ = 5.0f;
    float resonanceQ = 5.0f;                  // smoothed
    bool running = false;

public:
    std::uint8_t type = 0;  // requested type, written by the owner
    std::uint8_t style = 1; // requested style, written by the owner

private:
    std::uint8_t activeType = 0, activeStyle = 1;
    std::uint8_t previousType = 0, previousStyle = 1;
    float crossfade = 0.0f;          // weight of the previous setting, 1 falling to 0
    float crossfadeStep = 1.0f / 240.0f;
    double cachedG = 0.0;
    float cutoffOfCachedG = -1.0f;   // -1: compute at the next sample
    double cachedK = 0.0;
    float resonanceOfCachedK = -1.0f;
    StageCoefficients stageCoefficients {}; // derived from cached g and k whenever either moves
};

} // namespace zem::dsp
