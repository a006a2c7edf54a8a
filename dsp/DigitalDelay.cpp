/*
 * Runs a stereo echo in place, block by block. The parameter setters store values and raise dirty;
 * beginBlock turns these into smoother targets and a read delay before the first sample. A block
 * then takes the fast loop if nothing is moving, or the per-sample loop if a fade, smoother or
 * time crossfade is under way, and both must give the same signal. The silent flag ties the rest
 * together: while it holds, zero input only advances positions and ramps, so whatever writes to
 * the lines has to drop it first.
 */
#include "dsp/DigitalDelay.h"

#include "dsp/SendSilence.h"

#include <algorithm>
#include <cmath>

namespace zem::dsp
{

namespace
{
constexpr float pi = 3.14159265358979f;
constexpr float smoothingSeconds = 0.008f;
constexpr float fadeSeconds = 0.03f;
// Limit on the tone states, tested once per block; beyond it process empties the lines.
constexpr float runawayLevel = 8.0f;
// Far above the smallest normal float (about 1.2e-38), so a decaying tone state becomes exactly 0
// before it reaches slow denormal arithmetic.
constexpr float denormalFloor = 1.0e-20f;

constexpr std::array<float, DigitalDelay::numDivisions> divisionBeats { 0.25f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f,
                                                                        0.75f, 1.0f, 1.5f, 2.0f };

/** One step of a line's tone low-pass, flushed to 0 below the floor. */
inline void followTone (float& tone, float delayed, float coefficient) noexcept
{
    tone += (delayed - tone) * coefficient;
    if (std::abs (tone) < denormalFloor)
        tone = 0.0f;
}

// Lands exactly on the target instead of stepping past it. The settled checks compare enableGain
// with == and rely on that.
float towards (float value, float target, float step) noexcept
{
    if (std::abs (target - value) <= step)
        return target;
    return value < target ? value + step : value - step;
}
} // namespace

void DigitalDelay::setEnabled (bool on) noexcept
{
    // Only a finished fade-out starts afresh. Switching on again during the fade keeps the echoes
    // and ramps up from the current gain. Clearing primed makes the next block snap to the
    // settings instead of gliding from old ones.
    if (on && ! enabled && enableGain <= 0.0f)
    {
        clearLines();
        primed = false;
    }
    enabled = on;
}

void DigitalDelay::setTime (float seconds) noexcept
{
    if (std::isfinite (seconds))
        timeSeconds = std::clamp (seconds, minTimeSeconds, maxTimeSeconds);
    dirty = true;
}

void DigitalDelay::setFeedback (float amount) noexcept
{
    if (std::isfinite (amount))
        feedback = std::clamp (amount, 0.0f, maxFeedback);
    dirty = true;
}

void DigitalDelay::setTone (float hz) noexcept
{
    if (std::isfinite (hz))
        toneHz = std::clamp (hz, minToneHz, maxToneHz);
    dirty = true;
}

void DigitalDelay::setMix (float amount) noexcept
{
    if (std::isfinite (amount))
        mix = std::clamp (amount, 0.0f, 1.0f);
    dirty = true;
}

void DigitalDelay::setPingPong (bool on) noexcept
{
    pingPong = on;
    dirty = true;
}

float DigitalDelay::syncedTime (int division, float bpm) noexcept
{
    const auto index = std::clamp (division, 0, numDivisions - 1);
    // A tempo that is not a number would otherwise give a non-number time.
    const auto tempo = (std::isfinite (bpm) && bpm > 1.0f) ? bpm : 120.0f;
    // Division 5 at 120 bpm gives 1 * 60 / 120 = 0.5 s; division 7 at 50 bpm gives 2.4 s and is
    // held at 2 s.
    return std::clamp (divisionBeats[(size_t) index] * 60.0f / tempo, minTimeSeconds, maxTimeSeconds);
}

void DigitalDelay::prepare (float newSampleRate) noexcept
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0f) ? newSampleRate : 48000.0f;
    for (auto* s : { &feedbackSmoother, &toneSmoother, &drySmoother, &wetSmoother, &pingPongSmoother })
        s->setTimeConstant (smoothingSeconds, sampleRate);
    // At 48000 Hz this is 1 / 1440, so a fade lasts 1440 samples.
    crossfadeStep = 1.0f / (fadeSeconds * sampleRate);
    enableStep = crossfadeStep;
    dirty = true;
    reset();
}

void DigitalDelay::reset() noexcept
{
    clearLines();
    // Has to come before the snap, which copies the targets set here. It may also start a
    // crossfade, which the assignments below cancel.
    applySettings();
    for (auto* s : { &feedbackSmoother, &toneSmoother, &drySmoother, &wetSmoother, &pingPongSmoother })
        s->snapTo (s->target);
    readDelay = previousReadDelay = delaySamplesFor (timeSeconds);
    pendingDelay = -1.0f;
    crossfadePosition = 1.0f;
    enableGain = enabled ? 1.0f : 0.0f;
    primed = true;
}

float DigitalDelay::delaySamplesFor (float seconds) const noexcept
{
    // At 48000 Hz 2 s is 96000 samples. At 192000 Hz it would be 384000, more than a line holds,
    // so the delay stops at 192004 samples, about 1 s.
    return std::min (seconds * sampleRate, maxDelaySamples);
}

void DigitalDelay::applySettings() noexcept
{
    dirty = false;
    feedbackSmoother.target = feedback;
    // One-pole coefficient for the cutoff: 5000 Hz at 48000 Hz gives 1 - exp(-0.654), about 0.48.
    // The cutoff is held to 0.45 of the rate for low sample rates.
    toneSmoother.target = 1.0f - std::exp (-2.0f * pi * std::min (toneHz, 0.45f * sampleRate) / sampleRate);
    // Both signals are at full level at mix 0.5 and only one drops on either side: 0.35 gives dry
    // 1 and wet 0.7, 0.75 gives dry 0.5 and wet 1.
    drySmoother.target = std::min (1.0f, 2.0f * (1.0f - mix));
    wetSmoother.target = std::min (1.0f, 2.0f * mix);
    pingPongSmoother.target = pingPong ? 1.0f : 0.0f;

    const auto d = delaySamplesFor (timeSeconds);
    // Already at, or fading towards, this delay: a different one still waiting is out of date and
    // is dropped.
    if (d == readDelay)
    {
        pendingDelay = -1.0f;
        return;
    }
    if (crossfadePosition >= 1.0f)
    {
        previousReadDelay = readDelay;
        readDelay = d;
        crossfadePosition = 0.0f;
        pendingDelay = -1.0f;
    }
    else
    {
        // A crossfade blends just two reads, so a third delay waits for it to end. Later changes
        // overwrite the waiting one, so only the latest is used.
        pendingDelay = d;
    }
}

void DigitalDelay::clearLines() noexcept
{
    // Filling both lines touches about 1.5 MB, so it is skipped when they are known to hold zeros.
    if (! silent)
    {
        leftLine.samples.fill (0.0f);
        rightLine.samples.fill (0.0f);
    }
    leftLine.writeIndex = rightLine.writeIndex = 0;
    leftTone = rightTone = 0.0f;
    silent = true;
    quietSamples = 0;
}

void DigitalDelay::noticeSilence (int count) noexcept
{
    quietSamples += count;
    // Scanning the lines is costly, so it waits for enough quiet input in a row.
    if (quietSamples < silence::scanInterval)
        return;
    if (! (silence::isBelowFloor (&leftTone, 1) && silence::isBelowFloor (&rightTone, 1)))
        return; // still ringing: look again after the next quiet block
    // Restarting the count here means a line that still holds sound is not scanned again until
    // another full interval has passed.
    quietSamples = 0;
    // Only the part of a line that the longest time at this rate reads back
    // (plus the cubic read's neighbours) can ever be heard again.
    const auto reach = static_cast<int> (std::min (static_cast<float> (lineLength),
                                                   std::ceil (delaySamplesFor (maxTimeSeconds)) + 4.0f));
    const auto quiet = [reach] (const Line& line) {
        // A negative start means the stretch wraps. With writeIndex 100 and reach 96004 it is
        // -95904: the first 100 slots and the last 95904 are scanned.
        const int start = line.writeIndex - reach;
        if (start >= 0)
            return silence::isBelowFloor (line.samples.data() + start, static_cast<std::size_t> (reach));
        return silence::isBelowFloor (line.samples.data(), static_cast<std::size_t> (line.writeIndex))
               && silence::isBelowFloor (line.samples.data() + lineLength + start, static_cast<std::size_t> (-start));
    };
    if (! (quiet (leftLine) && quiet (rightLine)))
        return;
    // The whole line is filled, not just the scanned part, because silent promises exact zeros
    // everywhere and clearLines skips its fill on that promise.
    leftLine.samples.fill (0.0f);
    rightLine.samples.fill (0.0f);
    leftTone = rightTone = 0.0f;
    silent = true;
}

/** The time crossfade's step of one sample, as the sample loop takes it. */
void DigitalDelay::advanceCrossfade() noexcept
{
    if (crossfadePosition < 1.0f)
        crossfadePosition = std::min (1.0f, crossfadePosition + crossfadeStep);
    if (crossfadePosition >= 1.0f && pendingDelay >= 0.0f)
    {
        // The delay just faded in becomes the outgoing one, so the next crossfade starts from what
        // is being heard.
        previousReadDelay = readDelay;
        readDelay = pendingDelay;
        pendingDelay = -1.0f;
        crossfadePosition = 0.0f;
    }
}

void DigitalDelay::idle (int count) noexcept
{
    ParamSmoother* const smoothers[] = { &feedbackSmoother, &toneSmoother, &drySmoother, &wetSmoother, &pingPongSmoother };
    const auto target = enabled ? 1.0f : 0.0f;
    const auto still = [&] {
        for (const auto* s : smoothers)
            if (! s->isSettled())
                return false;
        return enableGain == target && crossfadePosition >= 1.0f && pendingDelay < 0.0f;
    };
    // Nothing but the write positions moves once the fade, the smoothers and
    // the time crossfade have come to rest.
    for (int i = 0; i < count && ! still(); ++i)
    {
        // Gain, smoothers and crossfade take the same steps as in the sample loop, so sound
        // arriving after a silent stretch meets the same values as if zeros had been processed.
        enableGain = towards (enableGain, target, enableStep);
        for (auto* s : smoothers)
            s->next();
        advanceCrossfade();
    }
    // Each line is written once per sample.
    leftLine.writeIndex = (leftLine.writeIndex + count) % lineLength;
    // A remainder rather than one subtraction, since count may be longer than the line.
    rightLine.writeIndex = (rightLine.writeIndex + count) % lineLength;
}

void DigitalDelay::write (Line& line, float value) noexcept
{
    line.samples[(size_t) line.writeIndex] = value;
    if (++line.writeIndex >= lineLength)
        line.writeIndex = 0;
}

void DigitalDelay::beginBlock() noexcept
{
    // Settings come before the priming below, so the snap uses fresh targets and a crossfade they
    // have just started is ended at once.
    if (dirty)
        applySettings();
    if (! primed)
    {
        for (auto* s : { &feedbackSmoother, &toneSmoother, &drySmoother, &wetSmoother, &pingPongSmoother })
            s->snapTo (s->target);
        previousReadDelay = readDelay;
        crossfadePosition = 1.0f;
        primed = true;
    }
}

void DigitalDelay::processSilence (int count) noexcept
{
    if (! silent || count <= 0 || (! enabled && enableGain <= 0.0f))
        return;
    beginBlock();
    idle (count);
    // The fade-out may have ended within idle. Later calls return early, so the lines are put back
    // to their starting state here.
    if (! enabled && enableGain <= 0.0f)
        clearLines();
}

void DigitalDelay::process (float* left, float* right, int count) noexcept
{
    if (left == nullptr || (! enabled && enableGain <= 0.0f))
        return;

    // Taken before any processing, because the output overwrites the input buffers.
    const bool quietInput = silence::isZero (left, right, count);
    if (silent && quietInput)
    {
        processSilence (count); // zeros in, zeros out
        return;
    }
    beginBlock();
    // Must be dropped before samples are written: clearLines would otherwise skip its fill and
    // leave old echoes in the lines.
    silent = false;

    if (isSettled())
        processSettled (left, right, count);
    else
        processMoving (left, right, count);

    // NaN compares false with any limit, so it needs the isfinite test. One sum covers both
    // channels, as opposite infinities add up to NaN.
    if (! std::isfinite (leftTone + rightTone) || std::abs (leftTone) > runawayLevel
        || std::abs (rightTone) > runawayLevel)
        clearLines();
    if (! enabled && enableGain <= 0.0f)
        clearLines();
    if (! silent)
    {
        if (quietInput)
            noticeSilence (count);
        else
            quietSamples = 0;
    }
}

bool DigitalDelay::isSettled() const noexcept
{
    for (const auto* s : { &feedbackSmoother, &toneSmoother, &drySmoother, &wetSmoother, &pingPongSmoother })
        if (! s->isSettled())
            return false;
    return enableGain == (enabled ? 1.0f : 0.0f) && crossfadePosition >= 1.0f && pendingDelay < 0.0f;
}

// Relies on isSettled: the gain, smoothed values and delay are read once and held for the block.
// The arithmetic has to match step, which still handles the samples near a wrap.
void DigitalDelay::processSettled (float* left, float* right, int count) noexcept
{
    // Nothing moves but the lines: the sample loop's values, taken once.
    const auto fb = feedbackSmoother.output;
    const auto tc = toneSmoother.output;
    const auto dry = drySmoother.output;
    const auto wet = wetSmoother.output;
    const auto pp = pingPongSmoother.output;
    const auto gain = enableGain;
    // At gain 0 this is 1, so the input passes unchanged; at gain 1 it is the dry level.
    const auto dryG = 1.0f + (dry - 1.0f) * gain;
    const auto wetG = wet * gain;
    // Same limits as readCubic. The minimum of 2 also ensures that the newest sample read, one
    // slot after the read position, has already been written.
    const auto d = readDelay > 2.0f ? (readDelay < maxReadDelay ? readDelay : maxReadDelay) : 2.0f;
    const auto whole = (int) d;
    const auto t = d - (float) whole;
    const auto cubic = [t] (const float* at) noexcept {
        // readCubic's sum, at pointing to its p1 with p0 after it and p2, p3 before.
        return cubicSum (at[1], at[0], at[-1], at[-2], t);
    };
    const auto readAt = [whole] (const Line& line) noexcept {
        const auto i = line.writeIndex - whole;
        return i < 0 ? i + lineLength : i;
    };

    for (int i = 0; i < count;)
    {
        // A stretch in which neither line's write nor any of its four reads wraps.
        const auto rl = readAt (leftLine), rr = readAt (rightLine);
        // The cubic read touches slots from two below the read position to one above. The last two
        // limits keep that upper neighbour inside the line; the first three stop at the block's
        // end or a write wrap.
        auto run = std::min ({ count - i, lineLength - leftLine.writeIndex, lineLength - rightLine.writeIndex,
                               lineLength - 1 - rl, lineLength - 1 - rr });
        // The two older neighbours would lie before the start of the line. Read positions 192007,
        // 0 and 1 therefore go through step, one sample each, before long runs resume.
        if (rl < 2 || rr < 2)
            run = 0;
        if (run <= 0)
        {
            step (left, right, i, fb, tc, dry, wet, pp);
            ++i;
            continue;
        }
        auto* const lineL = leftLine.samples.data();
        auto* const lineR = rightLine.samples.data();
        auto wl = leftLine.writeIndex, wr = rightLine.writeIndex;
        // Local copies for the inner loop, stored back after it because step and the next stretch
        // read the members.
        auto lt = leftTone, rt = rightTone;
        for (int k = 0; k < run; ++k)
        {
            const auto delayedL = cubic (lineL + rl + k);
            const auto delayedR = cubic (lineR + rr + k);
            followTone (lt, delayedL, tc);
            followTone (rt, delayedR, tc);
            feedAndOutput (left, right, i + k, lineL[wl++], lineR[wr++], lt, rt, gain, fb, pp, dryG, wetG);
        }
        leftTone = lt;
        rightTone = rt;
        // A run may end exactly at the line's end, leaving the index one past the last slot.
        leftLine.writeIndex = wl >= lineLength ? 0 : wl;
        rightLine.writeIndex = wr >= lineLength ? 0 : wr;
        i += run;
    }
}

void DigitalDelay::processMoving (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Stepped first, since step applies enableGain as it stands.
        enableGain = towards (enableGain, enabled ? 1.0f : 0.0f, enableStep);
        // The order in which arguments are evaluated is not fixed, which does no harm as each
        // smoother advances only its own state.
        step (left, right, i, feedbackSmoother.next(), toneSmoother.next(), drySmoother.next(), wetSmoother.next(),
              pingPongSmoother.next());
    }
}

// Taken into both loops: a call per sample costs the moving loop a tenth.
[[gnu::always_inline]] inline void DigitalDelay::step (float* left, float* right, int i, float fb, float tc, float dry, float wet,
                                                      float pp) noexcept
{
    const auto readLine = [] (const Line& line, float delay) noexcept {
        return readCubic (line.samples.data(), lineLength, line.writeIndex, delay, maxReadDelay);
    };

    float delayedL, delayedR;
    if (crossfadePosition < 1.0f)
    {
        crossfadePosition = std::min (1.0f, crossfadePosition + crossfadeStep);
        // Raised-cosine weight whose two shares sum to 1: position 0.25 gives the new delay about
        // 0.15 and the old one 0.85.
        const auto w = 0.5f - 0.5f * std::cos (pi * crossfadePosition);
        delayedL = readLine (leftLine, readDelay) * w + readLine (leftLine, previousReadDelay) * (1.0f - w);
        delayedR = readLine (rightLine, readDelay) * w + readLine (rightLine, previousReadDelay) * (1.0f - w);
    }
    else
    {
        delayedL = readLine (leftLine, readDelay);
        delayedR = readLine (rightLine, readDelay);
    }
    // Checked after the reads, so this sample is heard entirely at the finished delay and the
    // waiting one starts fading in on the next.
    if (crossfadePosition >= 1.0f && pendingDelay >= 0.0f)
    {
        previousReadDelay = readDelay;
        readDelay = pendingDelay;
        pendingDelay = -1.0f;
        crossfadePosition = 0.0f;
    }

    // Both tone states are updated before either is used, because ping-pong feeds each line from
    // the other's state.
    followTone (leftTone, delayedL, tc);
    followTone (rightTone, delayedR, tc);

    float intoLeft, intoRight;
    feedAndOutput (left, right, i, intoLeft, intoRight, leftTone, rightTone, enableGain, fb, pp,
                   1.0f + (dry - 1.0f) * enableGain, wet * enableGain);
    // The writes come last: they advance writeIndex, from which the reads above measure their
    // delay.
    write (leftLine, intoLeft);
    write (rightLine, intoRight);
}

} // namespace zem::dsp
