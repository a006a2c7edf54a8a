/*
 * Runs a modulated echo over blocks of audio in place. Setters store clamped values and raise a
 * dirty flag; the next processed block turns them into smoother targets, which the sample loop
 * then approaches. For each sample two taps are read from one mono line and low-passed; both are
 * heard, but only the first is DC-blocked, saturated and written back with the input. The on/off
 * fade scales what enters the line and what is heard of it, and once it reaches zero the line is
 * emptied and processing returns early.
 */
#include "dsp/AnalogDelay.h"

#include "dsp/DigitalDelay.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace zem::dsp
{

namespace
{
constexpr float twoPi = 6.28318530717959f;
constexpr float smoothingSeconds = 0.008f;
constexpr float glideSeconds = 0.15f;
constexpr float fadeSeconds = 0.03f;
constexpr float wowHz = 0.55f, flutterHz = 6.3f;
constexpr float wowDepthSeconds = 0.004f, flutterDepthSeconds = 0.0004f;
constexpr float dcPoleRadiansPerSecond = 565.4867f; // 2 pi x 90 Hz
constexpr float runawayLevel = 8.0f;
constexpr float denormalFloor = 1.0e-20f;

// Lands exactly on the target once within a step, so the fade does reach 0 and the tests for a
// gain of zero succeed.
float towards (float value, float target, float step) noexcept
{
    if (std::abs (target - value) <= step)
        return target;
    return value < target ? value + step : value - step;
}

// A decaying echo would otherwise leave the filters working on denormals, which are slow on many
// processors. NaN passes through, which the check after the block relies on.
float flush (float v) noexcept
{
    return std::abs (v) < denormalFloor ? 0.0f : v;
}

/** Unity gain for small signals, bounded by 1 / drive for large ones. */
float saturate (float v, float drive) noexcept
{
    return fastmath::tanh (v * drive) / drive;
}
} // namespace

void AnalogDelay::setEnabled (bool on) noexcept
{
    // Only a start from full silence empties the line; switching on again during the fade-out
    // keeps the echoes still sounding. Clearing primed makes the next block jump to the current
    // settings instead of gliding from old ones.
    if (on && ! enabled && enableGain <= 0.0f)
    {
        clearLine();
        primed = false;
    }
    enabled = on;
}

void AnalogDelay::setTime (float seconds) noexcept
{
    // The finite test must come first, as std::clamp would let a NaN through into the delay time.
    if (std::isfinite (seconds))
        timeSeconds = std::clamp (seconds, minTimeSeconds, maxTimeSeconds);
    dirty = true;
}

void AnalogDelay::setFeedback (float amount) noexcept
{
    if (std::isfinite (amount))
        feedback = std::clamp (amount, 0.0f, maxFeedback);
    dirty = true;
}

void AnalogDelay::setWarmth (float amount) noexcept
{
    if (std::isfinite (amount))
        warmth = std::clamp (amount, 0.0f, 1.0f);
    dirty = true;
}

void AnalogDelay::setWobble (float amount) noexcept
{
    if (std::isfinite (amount))
        wobble = std::clamp (amount, 0.0f, 1.0f);
    dirty = true;
}

void AnalogDelay::setMix (float amount) noexcept
{
    if (std::isfinite (amount))
        mix = std::clamp (amount, 0.0f, 1.0f);
    dirty = true;
}

void AnalogDelay::setFreeze (bool on) noexcept
{
    freeze = on;
    dirty = true;
}

float AnalogDelay::toneHzForWarmth (float warmthAmount) noexcept
{
    // Geometric between the two ends: a warmth of 0.5 gives 7500 x 0.4 = 3000 Hz.
    return 7500.0f * std::pow (0.16f, warmthAmount);
}

void AnalogDelay::prepare (float newSampleRate) noexcept
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0f) ? newSampleRate : 48000.0f;
    for (auto* s : { &feedbackSmoother, &toneSmoother, &driveSmoother, &drySmoother, &wetSmoother, &wobbleSmoother,
                     &inputSmoother, &noiseSmoother })
        s->setTimeConstant (smoothingSeconds, sampleRate);
    // A one-pole step: at 48000 Hz it covers about 1/7200 of the remaining distance per sample.
    glideCoefficient = 1.0f - std::exp (-1.0f / (glideSeconds * sampleRate));
    wowIncrement = wowHz / sampleRate;
    flutterIncrement = flutterHz / sampleRate;
    dcPole = std::exp (-dcPoleRadiansPerSecond / sampleRate);
    enableStep = 1.0f / (fadeSeconds * sampleRate);
    dirty = true;
    // Comes last because the reset derives its targets from the new sample rate.
    reset();
}

void AnalogDelay::reset() noexcept
{
    clearLine();
    // Targets must be current before snapAll copies them.
    applySettings();
    snapAll();
    wowPhase = flutterPhase = 0.0f;
    // Skips the fade: an enabled delay is at full level from the first sample after a reset.
    enableGain = enabled ? 1.0f : 0.0f;
    primed = true;
}

void AnalogDelay::snapAll() noexcept
{
    for (auto* s : { &feedbackSmoother, &toneSmoother, &driveSmoother, &drySmoother, &wetSmoother, &wobbleSmoother,
                     &inputSmoother, &noiseSmoother })
        s->snapTo (s->target);
    delay = targetDelay;
}

void AnalogDelay::applySettings() noexcept
{
    dirty = false;
    feedbackSmoother.target = freeze ? 1.0f : feedback;
    // The cap at 0.45 of the sample rate keeps the corner below Nyquist at low rates: at 8000 Hz
    // it is 3600 Hz, whatever brighter tone was asked for.
    toneSmoother.target = 1.0f - std::exp (-twoPi * std::min (toneHzForWarmth (warmth), 0.45f * sampleRate) / sampleRate);
    driveSmoother.target = 1.0f + 2.5f * warmth;
    // Both gains are 1 at a mix of 0.5, and only one drops to either side: 0.4 gives dry 1 and wet
    // 0.8.
    drySmoother.target = std::min (1.0f, 2.0f * (1.0f - mix));
    wetSmoother.target = std::min (1.0f, 2.0f * mix);
    wobbleSmoother.target = wobble;
    inputSmoother.target = freeze ? 0.0f : 1.0f;
    noiseSmoother.target = 0.0002f + 0.0008f * warmth;
    // Leaves room for the largest wow and flutter excursion above the target.
    targetDelay = std::min (timeSeconds * sampleRate, 96614.0f - 0.0044f * sampleRate);
}

void AnalogDelay::clearLine() noexcept
{
    line.fill (0.0f);
    writeIndex = 0;
    toneA = {};
    toneB = {};
    dcIn = dcOut = 0.0f;
    feedbackSignal = 0.0f;
}

float AnalogDelay::nextNoise() noexcept
{
    // Unsigned arithmetic wraps by definition; reading the result as signed spreads the noise over
    // -1 to 1.
    noiseState = noiseState * 1664525u + 1013904223u;
    return (float) (int32_t) noiseState * 4.656612873e-10f; // 2^-31
}

float AnalogDelay::readLine (float delaySamples) const noexcept
{
    return DigitalDelay::readCubic (line.data(), lineLength, writeIndex, delaySamples, maxReadDelay);
}

void AnalogDelay::process (float* left, float* right, int count) noexcept
{
    // While off and faded out the buffer is left untouched, and the glide and wobble phases stand
    // still.
    if (left == nullptr || (! enabled && enableGain <= 0.0f))
        return;

    // Has to precede the snap below, which would otherwise jump to outdated targets.
    if (dirty)
        applySettings();
    if (! primed)
    {
        snapAll();
        primed = true;
    }

    const auto wowDepth = wowDepthSeconds * sampleRate;
    const auto flutterDepth = flutterDepthSeconds * sampleRate;

    for (int i = 0; i < count; ++i)
    {
        enableGain = towards (enableGain, enabled ? 1.0f : 0.0f, enableStep);

        const auto fb = feedbackSmoother.next();
        const auto tc = toneSmoother.next();
        // Holding the drive at 1 or more keeps the saturated loop signal within 1, since its bound
        // is 1 / k.
        const auto k = std::max (1.0f, driveSmoother.next());
        const auto dry = drySmoother.next();
        const auto wet = wetSmoother.next();
        const auto wob = wobbleSmoother.next();
        const auto inGain = inputSmoother.next();
        const auto noiseLevel = noiseSmoother.next();

        delay += (targetDelay - delay) * glideCoefficient;

        wowPhase += wowIncrement;
        if (wowPhase >= 1.0f)
            wowPhase -= 1.0f;
        flutterPhase += flutterIncrement;
        if (flutterPhase >= 1.0f)
            flutterPhase -= 1.0f;

        const auto fl = std::sin (twoPi * flutterPhase);
        // Adding the full depth up front means the wobble only lengthens the delay. At 48000 Hz
        // and full wobble that is 211.2 samples, so the taps swing between delay and delay +
        // 422.4.
        const auto base = delay + wob * (wowDepth + flutterDepth);
        const auto tapA = readLine (base + wob * (std::sin (twoPi * wowPhase) * wowDepth + fl * flutterDepth));
        // Cosine against tap A's sine puts the wow a quarter cycle apart, while both taps share
        // the flutter.
        const auto tapB = readLine (base + wob * (std::cos (twoPi * wowPhase) * wowDepth + fl * flutterDepth));

        toneA[0] = flush (toneA[0] + (tapA - toneA[0]) * tc);
        toneA[1] = flush (toneA[1] + (toneA[0] - toneA[1]) * tc);
        toneB[0] = flush (toneB[0] + (tapB - toneB[0]) * tc);
        toneB[1] = flush (toneB[1] + (toneB[0] - toneB[1]) * tc);

        // Uses the previous input, so dcIn may only be updated afterwards.
        dcOut = flush (dcPole * (dcOut + toneA[1] - dcIn));
        dcIn = toneA[1];
        feedbackSignal = saturate (dcOut, k);

        // The heard signal is taken ahead of the DC blocker, which acts on the loop alone.
        const auto wetA = saturate (toneA[1], k);
        const auto wetB = saturate (toneB[1], k);

        const auto inL = left[i];
        const auto inR = right != nullptr ? right[i] : inL;

        // Written after both taps were read. The noise bypasses inGain, so it still enters while
        // frozen, and the feedback is not scaled by the fade, so echoes keep circulating until the
        // wet gain has closed.
        line[(size_t) writeIndex] = 0.5f * (inL + inR) * inGain * enableGain + nextNoise() * noiseLevel * enableGain
                                    + fb * feedbackSignal;
        if (++writeIndex >= lineLength)
            writeIndex = 0;

        // Moves from 1 to the dry gain with the fade, so the input passes unchanged at zero: with
        // a dry gain of 0 and the fade at 0.5 it is 0.5.
        const auto dryG = 1.0f + (dry - 1.0f) * enableGain;
        const auto wetG = wet * enableGain;
        if (right != nullptr)
        {
            left[i] = inL * dryG + wetA * wetG;
            right[i] = inR * dryG + wetB * wetG;
        }
        else
        {
            left[i] = inL * dryG + 0.5f * (wetA + wetB) * wetG;
        }
    }

    // A NaN or infinity in the loop would recirculate for good, so the line and filters are
    // emptied. Checked once per block, with the settings and glide left as they are.
    if (! std::isfinite (feedbackSignal + toneA[1] + toneB[1]) || std::abs (toneA[1]) > runawayLevel)
        clearLine();
    // Emptied as soon as the fade ends, because later blocks return early and never get here.
    if (! enabled && enableGain <= 0.0f)
        clearLine();
}

} // namespace zem::dsp
