/*
 * Turns a frequency, a q and a sample rate into the five coefficients of one section. The three
 * public methods differ only in the kind they pass to a shared helper, which rejects unusable
 * arguments before its first write, so a section never ends up half redesigned.
 */
#include "dsp/Biquad.h"

#include <algorithm>
#include <numbers>

namespace zem::dsp
{
namespace
{
enum class Design { lowPass, highPass, allPass };

void design (Biquad& s, Design kind, float frequencyHz, float q, float sampleRate) noexcept
{
    // A zero or negative q or rate has no meaningful section (alpha would be infinite
    // or the poles would leave the unit circle): keep the previous design.
    if (! (std::isfinite (frequencyHz) && std::isfinite (q) && std::isfinite (sampleRate))
        || q <= 0.0f || sampleRate <= 0.0f)
        return;

    const double fs = sampleRate;
    // Stopping short of half the rate keeps w below pi, so the sine and alpha never go negative:
    // at 48000 Hz a request for 30000 Hz is designed at 23520 Hz.
    const double f = std::clamp (static_cast<double> (frequencyHz), 0.0, 0.49 * fs);
    const double w = 2.0 * std::numbers::pi * f / fs;
    const double c = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * static_cast<double> (q));
    const double a0 = 1.0 + alpha;

    switch (kind)
    {
        case Design::lowPass:
            s.b0 = static_cast<float> ((1.0 - c) / 2.0 / a0);
            // b0 + b1 + b2 equals 1 + a1 + a2, which gives unity gain at 0 Hz.
            s.b1 = static_cast<float> ((1.0 - c) / a0);
            s.b2 = s.b0;
            s.a1 = static_cast<float> (-2.0 * c / a0);
            s.a2 = static_cast<float> ((1.0 - alpha) / a0);
            break;
        case Design::highPass:
            s.b0 = static_cast<float> ((1.0 + c) / 2.0 / a0);
            // The three b terms sum to 0, so a constant input is removed.
            s.b1 = static_cast<float> (-(1.0 + c) / a0);
            s.b2 = s.b0;
            s.a1 = static_cast<float> (-2.0 * c / a0);
            s.a2 = static_cast<float> ((1.0 - alpha) / a0);
            break;
        case Design::allPass:
            s.b0 = static_cast<float> ((1.0 - alpha) / a0);
            s.b1 = static_cast<float> (-2.0 * c / a0);
            // (1 + alpha) / a0 is exactly 1. The b terms are the a terms in reverse order, which
            // keeps the gain at 1 for every frequency.
            s.b2 = 1.0f;
            s.a1 = s.b1;
            s.a2 = s.b0;
            break;
    }
}
} // namespace

void Biquad::designLowPass (float frequencyHz, float q, float sampleRate) noexcept
{
    design (*this, Design::lowPass, frequencyHz, q, sampleRate);
}

void Biquad::designHighPass (float frequencyHz, float q, float sampleRate) noexcept
{
    design (*this, Design::highPass, frequencyHz, q, sampleRate);
}

void Biquad::designAllPass (float frequencyHz, float q, float sampleRate) noexcept
{
    design (*this, Design::allPass, frequencyHz, q, sampleRate);
}

} // namespace zem::dsp
