/*
 * Records the live input into a ring while letting it through, then replays that slice as shaped,
 * pitched and filtered repeats mixed over the input in place. start and stop only set countdowns;
 * process counts them down sample by sample, and beginSlice turns a due start into a new current
 * voice while the old one fades out as previous. Stretches where nothing but the position changes
 * go through steadyRun and playSteady instead of the per-sample path. prepare derives the fade
 * lengths from the sample rate and must come before playing.
 */
#include "dsp/StutterProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zem::dsp
{

namespace
{
constexpr float twoPi = 6.28318530717959f;
constexpr float wetFadeSeconds = 0.005f;
constexpr float crossfadeSeconds = 0.002f;
constexpr int minCrossfade = 8;
constexpr float sweepBeats = 4.0f;
constexpr float filterFloor = 1.0e-15f;
constexpr int32_t counterLimit = std::numeric_limits<int32_t>::max();

/** start and offset both lie in 0..ringLength - 1, so one subtraction wraps. */
inline int32_t ringIndex (int32_t start, int32_t offset) noexcept
{
    const auto k = start + offset;
    return k >= StutterProcessor::ringLength ? k - StutterProcessor::ringLength : k;
}
} // namespace

void StutterProcessor::setSettings (const stutter::Settings& newSettings) noexcept
{
    // Cleaned once here, so the per-sample code can use the fields unchecked.
    settings = stutter::sanitize (newSettings);
}

void StutterProcessor::start (int sliceSamples, int offsetSamples, int autoStopSamples, int beatSamples) noexcept
{
    startCountdown = std::max (offsetSamples, 0);
    requestedSlice = sliceSamples;
    requestedAutoStop = autoStopSamples;
    requestedBeat = beatSamples;
    // The later call wins: with a stop pending at 50, a start at 100 drops it and the old stutter
    // runs straight into the new one. A stop pending at 200 stays and ends the new stutter.
    if (stopCountdown >= 0 && startCountdown >= stopCountdown)
        stopCountdown = -1;
}

void StutterProcessor::stop (int offsetSamples) noexcept
{
    stopCountdown = std::max (offsetSamples, 0);
    // A start due at the same sample as the stop, or after it, is cancelled.
    if (startCountdown >= stopCountdown)
        startCountdown = -1;
}

bool StutterProcessor::isBusy() const noexcept
{
    // wet keeps the processor busy after a stop until the fade-out has finished.
    return current.playing || startCountdown >= 0 || wet > 0.0f || crossfadeLeft > 0;
}

float StutterProcessor::getFilterState (int channel) const noexcept
{
    return channel >= 0 && channel < maxChannels ? filterState[(size_t) channel] : 0.0f;
}

int StutterProcessor::maxSlice() const noexcept
{
    // Four seconds up to 96 kHz; above that the count stays at 384000 samples, so 192 kHz gives
    // two seconds. maxSliceSamples caps both.
    const auto seconds = 4.0 * std::min (96000.0 / (double) sampleRate, 1.0);
    const auto samples = std::min (std::floor (seconds * (double) sampleRate), (double) maxSliceSamples);
    return std::max ((int) samples, minSliceSamples);
}

void StutterProcessor::prepare (float newSampleRate) noexcept
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0f) ? newSampleRate : 48000.0f;
    wetStep = 1.0f / std::max (wetFadeSeconds * sampleRate, 1.0f);
    // Limited while still a double, so a huge rate cannot overflow the int. 48 kHz gives 96
    // samples.
    const auto xfade = std::min (std::floor ((double) crossfadeSeconds * (double) sampleRate), (double) maxSliceSamples);
    crossfadeLength = std::max ((int) xfade, minCrossfade);
    reset();
}

void StutterProcessor::reset() noexcept
{
    // -1 means nothing pending. The ring needs no clearing, because the first pass overwrites the
    // whole slice before a repeat reads it.
    startCountdown = stopCountdown = -1;
    holding = false;
    current = {};
    previous = {};
    crossfadeLeft = 0;
    wet = 0.0f;
    elapsed = 0;
    autoStopLeft = -1;
    writePos = 0;
    filterState = {};
    filterPrevIn = {};
}

void StutterProcessor::beginSlice() noexcept
{
    const auto wasPlaying = current.playing;
    const auto continueSweep = wasPlaying && wet > 0.0f;
    // Only a voice that has reached its repeats has a complete slice to fade out from. In its
    // first pass it still plays the live input, which the new voice carries on.
    if (wasPlaying && current.repeat > 0)
    {
        previous = current;
        crossfadeLeft = crossfadeLength;
    }
    const auto slice = std::clamp (requestedSlice, minSliceSamples, maxSlice());
    // Record behind the slice just used, so it can still be read for the crossfade.
    if (wasPlaying)
        writePos = (current.start + current.sliceLength) % ringLength;

    current = {};
    current.playing = true;
    current.start = writePos;
    current.sliceLength = slice;
    current.repeatLength = slice;
    // The first pass fades in only against an outgoing voice; otherwise it starts as the plain
    // input at full level.
    current.fadeIn = crossfadeLeft >= 1;

    holding = true;
    autoStopLeft = requestedAutoStop >= 1 ? requestedAutoStop : -1;
    // At least 1, since process divides by it for the filter sweep.
    samplesPerBeat = requestedBeat >= 2 ? requestedBeat : 1;
    // A retrigger while still audible carries the sweep and filter memory on, so the tone does not
    // jump back; a fresh stutter starts both over.
    if (! continueSweep)
    {
        elapsed = 0;
        filterState = {};
        filterPrevIn = {};
    }
}

void StutterProcessor::advance (StutterVoice& v) noexcept
{
    if (++v.position < v.repeatLength)
        return;
    v.position = 0;
    if (v.repeat < counterLimit)
        ++v.repeat;
    // Shape values are fetched only when a repeat begins, so changed ramp, decay, pitch or reverse
    // settings wait for the next one, while gate and mix act at once. A slice of 12000 with ramp
    // 0.5 gives 9000, then 6750.
    const auto shaped = (int) std::floor (settings.repeatLength ((double) v.sliceLength, v.repeat) + 0.5);
    // The floor inside repeatLength is a fraction of a sample here, so these two lines set the
    // real minimum: minSliceSamples or four crossfades, but never more than the slice itself.
    v.repeatLength = std::max (std::min (v.sliceLength, minSliceSamples), shaped);
    v.repeatLength = std::max (v.repeatLength, std::min (4 * crossfadeLength, v.sliceLength));
    // repeatPitch is bounded, so the rate stays within 1/16..16.
    v.rate = std::exp2 (settings.repeatPitch (v.repeat) / 12.0f);
    v.gain = settings.repeatGain (v.repeat);
    v.reversed = settings.isReversed (v.repeat);
}

inline float StutterProcessor::envelope (const StutterVoice& v) const noexcept
{
    if (v.repeat == 0)
    {
        // The first pass fades out over its last d samples, so the live input does not click into
        // the first repeat. Half the slice is the longest fade.
        const auto d = (float) std::max (std::min (v.sliceLength / 2, crossfadeLength), 1);
        auto e = std::min ((float) (v.sliceLength - v.position) / d, 1.0f);
        if (v.fadeIn)
            e = std::min (e, (float) (v.position + 1) / d);
        return e;
    }
    const auto a = (float) v.repeatLength * settings.gate;
    const auto pos = (float) v.position;
    if (pos >= a)
        return 0.0f;
    const auto d = std::max (std::min (a / 2.0f, (float) crossfadeLength), 1.0f);
    // With repeatLength 12000, gate 0.5 and a 96-sample fade, a is 6000: position 0 gives 1/96, 95
    // gives 1, 5999 gives 1/96, and from 6000 on it is silent.
    return std::min ({ 1.0f, (pos + 1.0f) / d, (a - pos) / d }) * v.gain;
}

inline StutterProcessor::SliceRead StutterProcessor::locate (const StutterVoice& v) const noexcept
{
    const auto length = v.sliceLength;
    if (length < 1)
        return {};
    const auto last = (float) (length - 1);
    // fmod of a position inside the slice is the position itself.
    const auto at = (float) v.position * v.rate;
    const auto span = (float) length;
    auto p = at >= 0.0f && at < span ? at : remainderInSlice (at, span);
    // Mirrored after wrapping. In a slice of 1000 at rate 2, position 600 reads at 1200, wraps to
    // 200 and, reversed, becomes 799.
    if (v.reversed)
        p = last - p;
    // Whatever the rate gives (NaN included), the read stays inside the slice.
    p = p >= 0.0f ? std::min (p, last) : 0.0f;
    const auto i = (int) p;
    // The last sample interpolates with itself, so nothing beyond the slice is read.
    const auto next = i + 1 < length ? i + 1 : i;
    return { ringIndex (v.start, i), ringIndex (v.start, next), p - (float) i, false };
}

inline float StutterProcessor::read (const SliceRead& at, int channel) const noexcept
{
    if (at.empty)
        return 0.0f;
    // Each channel has its own stretch of ringLength samples, so one SliceRead serves them all.
    const auto* ring = memory + (size_t) channel * ringLength;
    const auto a = ring[at.a];
    const auto b = ring[at.b];
    return a + (b - a) * at.fraction;
}

namespace
{
// The repeats' tone filter, one sample of one channel: 1 the one-pole
// low-pass, 2 the one-pole high-pass (which keeps its last input), 0 none.
template <int filterMode>
[[gnu::always_inline]] inline float filterStep (float y, float& state, float& prevIn, float coefficient) noexcept
{
    if constexpr (filterMode == 1)
    {
        state += coefficient * (y - state);
        return state;
    }
    else if constexpr (filterMode == 2)
    {
        // A constant input leaves only the decaying state, which is how the high-pass removes it.
        state = coefficient * (state + y - prevIn);
        prevIn = y;
        return state;
    }
    return y;
}
} // namespace

int StutterProcessor::steadyRun (int left) const noexcept
{
    // A repeat sounding at full wet with no crossfade, no counter running out
    // and no wrap of the repeat within the run: every sample of it takes the
    // same branches, and only the position moves.
    if (! current.playing || ! holding || wet != 1.0f || current.repeat == 0 || crossfadeLeft > 0)
        return 0;
    // The repeat's last sample is left to the per-sample path, where advance does the wrap.
    auto run = std::min ({ left, steadyChunk, current.repeatLength - 1 - current.position });
    // A countdown of 10 allows 10 samples and ends at 0, so the next sample in process triggers
    // the event.
    if (startCountdown >= 0)
        run = std::min (run, startCountdown);
    if (stopCountdown >= 0)
        run = std::min (run, stopCountdown);
    if (autoStopLeft >= 0)
        run = std::min (run, autoStopLeft);
    return std::max (run, 0);
}

template <int filterMode>
void StutterProcessor::playSteady (const std::array<float*, maxChannels>& ch, int from, int run, float coefficient) noexcept
{
    std::array<SliceRead, steadyChunk> reads;
    std::array<float, steadyChunk> gains;
    // Positions and gains are worked out once for all channels, then each channel is filtered in
    // its own loop.
    for (int k = 0; k < run; ++k)
    {
        gains[(size_t) k] = envelope (current);
        reads[(size_t) k] = locate (current);
        ++current.position; // stays below repeatLength: the run ends before the wrap
    }
    const auto w = wet * settings.mix;
    for (int c = 0; c < maxChannels; ++c)
    {
        auto* out = ch[(size_t) c];
        auto state = filterState[(size_t) c];
        auto prevIn = filterPrevIn[(size_t) c];
        for (int k = 0; k < run; ++k)
        {
            const auto y = filterStep<filterMode> (read (reads[(size_t) k], c) * gains[(size_t) k], state, prevIn,
                                                   coefficient);
            if (out != nullptr)
            {
                const auto s = out[from + k];
                out[from + k] = s + (y - s) * w;
            }
        }
        filterState[(size_t) c] = state;
        filterPrevIn[(size_t) c] = prevIn;
    }
    // run never exceeds an active countdown, so none of them can slip to -1 and lose its event.
    if (startCountdown >= 0)
        startCountdown -= run;
    if (stopCountdown >= 0)
        stopCountdown -= run;
    if (autoStopLeft >= 0)
        autoStopLeft -= run;
    // Saturates at counterLimit instead of overflowing.
    elapsed += std::min (run, counterLimit - elapsed);
}

void StutterProcessor::process (float* const* channels, int numChannels, int count) noexcept
{
    if (channels == nullptr || count <= 0)
        return;
    const auto n = std::clamp (numChannels, 0, maxChannels);
    // Without a ring, pending requests are dropped and the audio stays untouched.
    if (memory == nullptr)
    {
        startCountdown = stopCountdown = -1;
        return;
    }
    if (! isBusy())
        return;

    // Channels the caller did not supply stay null; they are processed as silence and never
    // written.
    std::array<float*, maxChannels> ch {};
    for (int c = 0; c < n; ++c)
        ch[(size_t) c] = channels[c];

    const auto amount = settings.filter;
    const auto filterOn = amount != 0.0f;
    const auto lowPass = amount < 0.0f;
    auto coefficient = 0.0f;
    if (filterOn)
    {
        // The coefficient is computed once per call, so the sweep moves in block-sized steps and
        // ends after four beats.
        const auto progress = std::min ((float) elapsed / (sweepBeats * (float) samplesPerBeat), 1.0f);
        const auto k = std::abs (amount) * progress;
        const auto limit = 0.45f * sampleRate;
        if (lowPass)
        {
            // At full amount the cutoff falls from 18000 Hz through about 1643 Hz halfway to 150
            // Hz.
            const auto cutoff = std::min (18000.0f * std::pow (1.0f / 120.0f, k), limit);
            coefficient = 1.0f - std::exp (-twoPi * cutoff / sampleRate);
        }
        else
        {
            // At full amount it rises from 30 Hz through about 424 Hz halfway to 6000 Hz.
            const auto cutoff = std::min (30.0f * std::pow (200.0f, k), limit);
            coefficient = std::exp (-twoPi * cutoff / sampleRate);
        }
    }

    for (int i = 0; i < count; ++i)
    {
        const auto run = steadyRun (count - i);
        if (run > 0)
        {
            switch (filterOn ? (lowPass ? 1 : 2) : 0)
            {
                case 0:  playSteady<0> (ch, i, run, coefficient); break;
                case 1:  playSteady<1> (ch, i, run, coefficient); break;
                default: playSteady<2> (ch, i, run, coefficient); break;
            }
            // The loop's own ++i adds the last sample of the run.
            i += run - 1;
            continue;
        }
        // The post-decrement fires at 0 and leaves -1, so each event happens once.
        if (startCountdown >= 0 && startCountdown-- == 0)
            beginSlice();
        // Releasing holding only starts the wet fade; the voice keeps repeating until that reaches
        // 0.
        if (stopCountdown >= 0 && stopCountdown-- == 0)
            holding = false;
        if (current.playing && holding && autoStopLeft >= 0 && autoStopLeft-- == 0)
            holding = false;

        wet = (holding && current.playing) ? std::min (wet + wetStep, 1.0f) : std::max (wet - wetStep, 0.0f);
        const auto w = wet * settings.mix;

        if (current.playing)
        {
            const auto share = crossfadeLeft >= 1 ? (float) crossfadeLeft / (float) crossfadeLength : 0.0f;
            const auto e = envelope (current);
            const auto p = crossfadeLeft >= 1 ? envelope (previous) * share : 0.0f;
            const auto recordAt = ringIndex (current.start, current.position);
            const auto readAt = current.repeat == 0 ? SliceRead {} : locate (current);
            const auto previousAt = crossfadeLeft > 0 ? locate (previous) : SliceRead {};

            for (int c = 0; c < maxChannels; ++c)
            {
                auto* out = ch[(size_t) c];
                const auto s = out != nullptr ? out[i] : 0.0f;
                float y;
                if (current.repeat == 0)
                {
                    // Stored before out[i] is overwritten, so the ring holds the dry input without
                    // fade, filter or mix.
                    memory[(size_t) c * ringLength + (size_t) recordAt] = s;
                    y = s * e;
                }
                else
                {
                    y = read (readAt, c) * e;
                }
                if (crossfadeLeft > 0)
                    y += read (previousAt, c) * p;

                if (filterOn)
                    y = lowPass ? filterStep<1> (y, filterState[(size_t) c], filterPrevIn[(size_t) c], coefficient)
                                : filterStep<2> (y, filterState[(size_t) c], filterPrevIn[(size_t) c], coefficient);
                if (out != nullptr)
                    out[i] = s + (y - s) * w;
            }

            // Advanced after the channel loop, so all channels use the same position.
            advance (current);
            if (elapsed < counterLimit)
                ++elapsed;
            if (! holding && wet <= 0.0f)
                current.playing = false;
        }

        if (crossfadeLeft > 0)
        {
            // The outgoing voice keeps moving through its own repeats while it fades.
            advance (previous);
            --crossfadeLeft;
        }
    }

    for (int c = 0; c < maxChannels; ++c)
    {
        auto& state = filterState[(size_t) c];
        // A non-finite state would feed back into every later sample, and a tiny one would decay
        // into slow denormal numbers.
        if (! std::isfinite (state) || std::abs (state) < filterFloor)
            state = 0.0f;
        if (! std::isfinite (filterPrevIn[(size_t) c]))
            filterPrevIn[(size_t) c] = 0.0f;
    }
}

} // namespace zem::dsp
