/*
 * Turns queued commands and sequencer triggers into audio, one block at a time, on 32 voices
 * shared by 16 pads. In each block process() applies the waiting commands, mixes the active voices
 * into channel 0 through the effect path the block needs, limits the result and copies it to the
 * other channels. Triggers pass through triggerPad(), which applies mute, solo, choke and
 * polyphony before it picks a voice. At the end of the block the audio side publishes voice, pad
 * and command-count readouts in atomics. The message thread reads those to draw its display and to
 * learn when a sample buffer may be freed.
 */
#include "engine/EngineCore.h"

#include "dsp/CpuFeatures.h"
#include "dsp/MasterBusProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zem::tovens
{

EngineCore::EngineCore()
{
    // A zeroed atomic would read as pad 0 here, and as a voice standing at frame 0 in the
    // playheads below, so both get their "none" value before anyone polls them.
    for (auto& p : publishedVoicePad)
        p.store (SampleVoice::noPad, std::memory_order_relaxed);
    for (auto& p : publishedPadPlayhead)
        p.store (-1.0f, std::memory_order_relaxed);
    // triggerAt() raises offsets to at least 0, so -1 matches no real trigger.
    padTriggerOffset.fill (-1);
    // The effects must exist before setSampleRate(), whose last step prepares them for the rate.
    allocateEffects();
    setSampleRate (defaultRate);
}

// audio thread ------------------------------------------------------------------

void EngineCore::process (float* const* channels, int channelCount, int sampleCount) noexcept
{
    render (channels, channelCount, sampleCount);
    // Cleared after the render, so that a trigger at the same offset in the next block is taken as
    // new.
    padTriggerOffset.fill (-1);
    publishReadouts();
}

void EngineCore::render (float* const* channels, int channelCount, int sampleCount) noexcept
{
    // Done before the output is checked, so commands are still applied and counted in a block
    // without usable channels.
    drainCommands();

    if (channels == nullptr || channelCount < 1 || sampleCount <= 0)
        return;

    // Every channel is cleared; the others than the first take its copy at
    // the end instead, unless the render leaves before that.
    const auto n = static_cast<std::size_t> (sampleCount);
    const auto clearOthers = [&]
    {
        for (int c = 1; c < channelCount; ++c)
            if (channels[c] != nullptr)
                std::memset (channels[c], 0, n * sizeof (float));
    };
    float* const out = channels[0];
    if (out == nullptr)
    {
        clearOthers();
        return;
    }
    std::memset (out, 0, n * sizeof (float));

    // Read once, so one gain holds for the whole block even if the message thread changes it
    // meanwhile.
    const float gain = masterGain.load (std::memory_order_relaxed);
    // Decided after the commands are drained: a trigger among them has already started its voice
    // and keeps the block from resting.
    rested = restingAllowed && isAtRest();
    if (rested)
    {
        // Every channel holds the zeros the whole render would give.
        clearOthers();
        passRestingBlock (sampleCount);
        return;
    }
    const bool padEffects = padEffectsActive();

    const bool sendsLive = sendEffectsLive();
    // The send path may be skipped only when nothing goes into the buses and nothing is left to
    // come out of the effects. A reverb tail keeps it running after the last send has stopped.
    if (sendsLive && ! (sendBusesSilent() && sendEffectsSilent()))
    {
        renderSendPath (out, sampleCount, padEffects);
    }
    else
    {
        // Silent send effects with nothing sent to them return nothing: the
        // voices go straight into the mix and the effects only count the time.
        if (sendsLive)
            passSilenceToSendEffects (sampleCount);
        if (padEffects)
            renderPadEffectVoices (out, sampleCount);
        else
            renderVoices (voices.data(), voiceCount, out, sampleCount);
        // Only for this branch: the send path runs the stutter itself, over the main mix and both
        // buses.
        if (stutter.isBusy())
        {
            float* mainOnly[] = { out };
            stutter.process (mainOnly, 1, sampleCount);
        }
    }

    applyMasterChain (out, sampleCount);
    applyPanicFade (out, sampleCount);
    if (masterBusOn && masterBus != nullptr)
        masterBus->process (out, nullptr, sampleCount);   // mends its own non-finite state per block

    // Last, so that nothing after it can push a sample out of range. The gain follows the clamp: a
    // sample of 1.6 at gain 0.5 leaves as 0.5, not 0.8.
    limitAndScale (out, sampleCount, gain);

    for (int c = 1; c < channelCount; ++c)
        if (channels[c] != nullptr)
            std::memcpy (channels[c], out, n * sizeof (float));
}

#if defined(__SSE2__)
namespace
{
    /** limitAndScale's four-at-a-time steps eight at a time (AVX2); returns where it stopped. */
    __attribute__ ((target ("avx2"))) int limitAndScaleEights (float* out, int count, float gain) noexcept
    {
        // Callers must have checked for AVX2 first, since only this function is built for it. The
        // result is a multiple of 8, from which the narrower loops go on.
        const __m256 lo = _mm256_set1_ps (-1.0f), hi = _mm256_set1_ps (1.0f), g = _mm256_set1_ps (gain);
        const __m256 zero = _mm256_setzero_ps();
        int k = 0;
        for (; k + 8 <= count; k += 8)
        {
            const __m256 x = _mm256_loadu_ps (out + k);
            // Infinity minus infinity and NaN minus NaN are both NaN, and an ordered compare with
            // NaN is false. The mask is then all zero bits and the AND below turns the sample into
            // 0.
            const __m256 finite = _mm256_cmp_ps (_mm256_sub_ps (x, x), zero, _CMP_EQ_OQ);
            const __m256 limited = _mm256_and_ps (_mm256_min_ps (_mm256_max_ps (x, lo), hi), finite);
            _mm256_storeu_ps (out + k, _mm256_mul_ps (limited, g));
        }
        return k;
    }
} // namespace
#endif

void EngineCore::limitAndScale (float* out, int count, float gain) noexcept
{
    // Nothing non-finite leaves the engine; clamp to -1..1, then the gain.
    int k = 0;
#if defined(__SSE2__)
    // Each loop takes over at the k the one before it reached. For 23 samples with AVX2, the
    // eights cover 0 to 15, the fours 16 to 19 and the scalar loop the last three.
    if (zem::dsp::cpu::hasAvx2())
        k = limitAndScaleEights (out, count, gain);
    // Four at a time with the same results: x - x is 0 only for a finite x,
    // and max then min give std::clamp's value for every finite x (-0 included).
    const __m128 lo = _mm_set1_ps (-1.0f), hi = _mm_set1_ps (1.0f), g = _mm_set1_ps (gain), zero = _mm_setzero_ps();
    for (; k + 4 <= count; k += 4)
    {
        const __m128 x = _mm_loadu_ps (out + k);
        const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (x, x), zero);
        const __m128 limited = _mm_and_ps (_mm_min_ps (_mm_max_ps (x, lo), hi), finite);
        _mm_storeu_ps (out + k, _mm_mul_ps (limited, g));
    }
#endif
    for (; k < count; ++k)
    {
        const float x = out[k];
        const float limited = std::isfinite (x) ? std::clamp (x, -1.0f, 1.0f) : 0.0f;
        out[k] = limited * gain;
    }
}

// Scales by a line that falls to exactly 0. With a panicLength of 4 the factors are 3/4, 2/4, 1/4
// and 0. The count lives in panicRemaining, so a fade can run over several blocks.
void EngineCore::applyPanicFade (float* out, int count) noexcept
{
    if (panicRemaining <= 0)
        return;
    const float inverseLength = 1.0f / static_cast<float> (panicLength);
    for (int k = 0; k < count; ++k)
    {
        if (panicRemaining > 0)
        {
            --panicRemaining;
            out[k] *= inverseLength * static_cast<float> (panicRemaining);
            // The effects are reset at the sample where the output reaches 0, so the cut in their
            // tails is not heard. The rest of this block is zeroed because it was rendered before
            // the reset.
            if (panicRemaining == 0)
                resetEffects();
        }
        else
        {
            out[k] = 0.0f;
        }
    }
}

void EngineCore::publishReadouts() noexcept
{
    for (std::size_t v = 0; v < voices.size(); ++v)
    {
        const auto& voice = voices[v];
        // An idle voice may still hold its last data pointer. Publishing null for it keeps
        // canFreeSample() from waiting on a buffer nobody plays.
        const bool active = voice.isActive();
        // release: every read of the old buffer in earlier blocks comes before a
        // reader that acquires this pointer and sees it gone
        publishedVoiceSample[v].store (active ? voice.data : nullptr, std::memory_order_release);
        publishedVoicePad[v].store (active ? voice.pad : SampleVoice::noPad, std::memory_order_relaxed);
    }
    // Pads are published as well as voices, because a silent pad can start a new voice from its
    // buffer at the next trigger.
    for (std::size_t p = 0; p < pads.size(); ++p)
        publishedPadSample[p].store (pads[p].sample, std::memory_order_release);

    // Worked out locally and stored once per pad, so a polling reader never catches the temporary
    // -1 of a pad that is sounding.
    std::array<float, padCount> playhead;
    std::array<std::uint32_t, padCount> stamp {};
    playhead.fill (-1.0f);
    for (const auto& voice : voices)
    {
        if (! voice.isActive() || voice.pad >= padCount)
            continue;
        const auto p = voice.pad;
        // The newest voice wins whatever its slot: of two voices stamped 7 and 9, the position of
        // 9 is shown.
        if (playhead[p] < 0.0f || voice.startStamp >= stamp[p])
        {
            playhead[p] = static_cast<float> (voice.position);
            stamp[p] = voice.startStamp;
        }
    }
    for (std::size_t p = 0; p < pads.size(); ++p)
        publishedPadPlayhead[p].store (playhead[p], std::memory_order_relaxed);

    // release: a reader that acquires this count sees the pointers above
    publishedAppliedCount.store (appliedCount, std::memory_order_release);
}

void EngineCore::triggerAt (int pad, float velocity, int offset, float pitch) noexcept
{
    if (! validPad (pad))
        return;
    // Clamped before the comparison, so offsets -5 and 0 count as the same trigger. Only the pad's
    // latest offset is remembered.
    offset = std::max (0, offset);
    auto& last = padTriggerOffset[static_cast<std::size_t> (pad)];
    if (offset == last)
        return;
    last = offset;
    triggerPad (pad, velocity, offset, false, pitch);
}

void EngineCore::startStutter (float sliceSeconds, int offset, float autoStopSeconds, float beatSeconds) noexcept
{
    const float rate = getSampleRate();
    // At 48000 Hz a slice of 0.125 s becomes 6000 samples. An auto-stop that is zero, negative or
    // NaN fails the comparison and is passed as -1, meaning none.
    stutter.start (secondsToSamples (sliceSeconds, rate), std::max (0, offset),
                   autoStopSeconds > 0.0f ? secondsToSamples (autoStopSeconds, rate) : -1,
                   secondsToSamples (beatSeconds, rate));
}

void EngineCore::stopStutter (int offset) noexcept
{
    stutter.stop (std::max (0, offset));
}

void EngineCore::triggerPad (int pad, float velocity, int offset, bool immediate, float pitch) noexcept
{
    if (! validPad (pad))
        return;
    const auto& p = pads[static_cast<std::size_t> (pad)];
    if (p.sample == nullptr || p.length <= 0 || p.muted)
        return;
    // A solo on one pad silences new triggers of every pad that is not soloed; voices already
    // sounding are left alone here.
    if (anyPadSoloed() && ! p.soloed)
        return;

    if (immediate)
    {
        // Command triggers all fall on offset 0, so a second one would only stack the same sound.
        // The flag is set after the mute and solo checks, so a refused trigger does not use it up.
        auto& flag = padCommandTriggered[static_cast<std::size_t> (pad)];
        if (flag)
            return;
        flag = true;
    }

    // Runs before a voice is chosen, so the new voice cannot choke itself. The pad's own earlier
    // voices share the group and are let go too.
    if (p.muteGroup != 0)
        chokeGroup (p.muteGroup, offset);

    SampleVoice* chosen = nullptr;
    // The count includes voices that are fading out but still active.
    if (padVoiceCount (pad) < p.polyphony)
    {
        chosen = findIdleVoice();
    }
    else
    {
        // Only a voice still held counts as the one to let go: after several
        // triggers in one block the oldest is already scheduled to release.
        auto* held = oldestHeldPadVoice (pad);
        // With an idle voice at hand, the old one can fade out beside the new one. With polyphony
        // 2 and four triggers in one block, the third lets go the first voice and the fourth the
        // second. Without an idle voice, the pad's own voice is taken over directly.
        if (auto* idle = findIdleVoice())
        {
            if (held != nullptr)
                held->scheduleRelease (offset);
            chosen = idle;
        }
        else
        {
            chosen = held != nullptr ? held : oldestPadVoice (pad);
        }
    }
    // The pad is below its limit but all 32 voices are busy: the oldest voice of any pad is taken.
    if (chosen == nullptr)
        chosen = oldestVoice();
    if (chosen == nullptr)
        return;

    // Region milliseconds to frames of the sample (not output samples).
    const float framesPerMs = p.sampleRate * 0.001f;
    const auto length = p.length;
    const auto toFrames = [length] (float frames) noexcept -> std::int32_t
    {
        // Written as a negation so that NaN gives 0 too. The comparison with length comes before
        // the cast, as converting a float too large for the integer is undefined. At 44100 Hz, 10
        // ms gives 441 frames.
        if (! (frames > 0.0f))
            return 0;
        return frames < static_cast<float> (length) ? static_cast<std::int32_t> (frames) : length;
    };
    const auto startFrame = toFrames (p.startMs * framesPerMs);
    // An end of 0 or less means the end of the sample.
    const auto endFrame = p.endMs > 0.0f ? std::min (toFrames (p.endMs * framesPerMs), length) : length;
    const float attackFrames = p.attackMs * framesPerMs;
    const float tailFrames = p.releaseMs * framesPerMs;

    chosen->pad = static_cast<std::uint8_t> (pad);
    // Stamps order voices by age for stealing and for the playhead. Incrementing first leaves 0 to
    // voices that were reset.
    chosen->startStamp = ++voiceStartCounter;
    chosen->setEngineRate (sampleRate.load (std::memory_order_relaxed));
    chosen->setSample (p.sample, p.length, p.sampleRate);
    chosen->boundedFrames = p.sampleBounded;
    // Pad gain and velocity are kept apart here, as start() receives only their product.
    chosen->padGainAtStart = p.gain;
    chosen->velocityGain = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 4.0f) : 0.0f;
    chosen->start (velocity * p.gain, p.tune + pitch, startFrame, endFrame, attackFrames, tailFrames,
                   p.reverse, p.loopMode);
    chosen->startDelay = std::max (0, offset);
    preparePadEffects (*chosen, p);
}

void EngineCore::releasePadVoices (int pad) noexcept
{
    for (auto& v : voices)
        if (v.pad == pad && v.isActive())
            v.release();
}

// Looks up the pad's present group, not the one it had when the voice started, so a changed group
// also governs voices already sounding. The test against padCount must come first, as it guards
// the index.
void EngineCore::chokeGroup (std::uint8_t group, int offset) noexcept
{
    for (auto& v : voices)
        if (v.pad < padCount && v.isActive() && pads[v.pad].muteGroup == group)
            v.scheduleRelease (offset);
}

bool EngineCore::anyPadSoloed() const noexcept
{
    return std::any_of (pads.begin(), pads.end(), [] (const EnginePad& p) { return p.soloed; });
}

int EngineCore::activeVoiceCount() const noexcept
{
    return static_cast<int> (std::count_if (voices.begin(), voices.end(),
                                            [] (const SampleVoice& v) { return v.isActive(); }));
}

int EngineCore::padVoiceCount (int pad) const noexcept
{
    return static_cast<int> (std::count_if (voices.begin(), voices.end(),
                                            [pad] (const SampleVoice& v) { return v.pad == pad && v.isActive(); }));
}

SampleVoice* EngineCore::findIdleVoice() noexcept
{
    for (auto& v : voices)
        if (! v.isActive())
            return &v;
    return nullptr;
}

namespace
{
    // Finds the active voice with the lowest stamp among those accepted, or null if there is none:
    // of stamps 12, 7 and 9 it returns 7.
    template <typename Voices, typename Accept>
    SampleVoice* oldestWhere (Voices& voices, Accept&& accept) noexcept
    {
        SampleVoice* oldest = nullptr;
        for (auto& v : voices)
            if (v.isActive() && accept (v) && (oldest == nullptr || v.startStamp < oldest->startStamp))
                oldest = &v;
        return oldest;
    }
}

SampleVoice* EngineCore::oldestPadVoice (int pad) noexcept
{
    return oldestWhere (voices, [pad] (const SampleVoice& v) { return v.pad == pad; });
}

SampleVoice* EngineCore::oldestHeldPadVoice (int pad) noexcept
{
    return oldestWhere (voices, [pad] (const SampleVoice& v) { return v.pad == pad && ! v.isLetGo(); });
}

SampleVoice* EngineCore::oldestVoice() noexcept
{
    return oldestWhere (voices, [] (const SampleVoice&) { return true; });
}

// device thread -------------------------------------------------------------------

void EngineCore::reset() noexcept
{
    // Settings still in the ring must be applied first, or the smoothers would snap to outdated
    // targets.
    drainCommands();
    // Nothing of the master chain is heard now: its smoothed values land at
    // their targets, so the next block starts settled instead of gliding.
    masterWet = 0.0f;
    snapMasterSmoothers();
    resetEffects();
    // Must follow the drain, since a panic command in the ring could have started a fade that
    // would mute the next block.
    panicRemaining = 0;
    if (masterBus != nullptr)
        masterBus->reset();
    for (auto& row : sendRamp)
        row.fill (0.0f);
    for (auto& v : voices)
    {
        v.reset();
        v.pad = SampleVoice::noPad;
        v.startStamp = 0;
        v.padEffectWet = 0.0f;   // resetEffects cleared its filter and drive
    }
    padTriggerOffset.fill (-1);
    // Published at once, so the message thread sees the voices gone without waiting for another
    // block.
    publishReadouts();
}

void EngineCore::setSampleRate (float rate) noexcept
{
    // NaN fails the first comparison and infinity the second, so both fall back to 48000.
    const float r = rate > 0.0f && std::isfinite (rate) ? rate : defaultRate;
    sampleRate.store (r, std::memory_order_relaxed);
    for (auto& v : voices)
        v.setEngineRate (r);
    prepareEffects (r);
}

// message thread ------------------------------------------------------------------

bool EngineCore::canFreeSample (std::uint32_t postedCountAtRetire, const float* data) const noexcept
{
    // acquire: the pointers below are at least as new as this count
    const auto applied = publishedAppliedCount.load (std::memory_order_acquire);
    // The signed difference stays right when the counters wrap: applied 5 against posted
    // 4294967290 gives 11, so the command has been applied.
    if (static_cast<std::int32_t> (applied - postedCountAtRetire) < 0)
        return false;
    // Must come before the scans, where null would match every idle voice.
    if (data == nullptr)
        return true;
    // acquire: pairs with the render's release, so freeing comes after its last read
    for (const auto& p : publishedPadSample)
        if (p.load (std::memory_order_acquire) == data)
            return false;
    // A voice can go on playing the old buffer after its pad has been given a new one.
    for (const auto& v : publishedVoiceSample)
        if (v.load (std::memory_order_acquire) == data)
            return false;
    return true;
}

void EngineCore::setMasterGain (float gain) noexcept
{
    // A non-finite gain becomes full level rather than silence.
    const float g = std::isfinite (gain) ? std::clamp (gain, 0.0f, 1.0f) : 1.0f;
    masterGain.store (g, std::memory_order_relaxed);
}

int EngineCore::publishedActiveVoiceCount() const noexcept
{
    int count = 0;
    for (const auto& p : publishedVoicePad)
        if (p.load (std::memory_order_relaxed) != SampleVoice::noPad)
            ++count;
    return count;
}

int EngineCore::publishedPadVoiceCount (int pad) const noexcept
{
    if (! validPad (pad))
        return 0;
    int count = 0;
    for (const auto& p : publishedVoicePad)
        if (p.load (std::memory_order_relaxed) == pad)
            ++count;
    return count;
}

float EngineCore::padPlayhead (int pad) const noexcept
{
    return validPad (pad) ? publishedPadPlayhead[static_cast<std::size_t> (pad)].load (std::memory_order_relaxed) : -1.0f;
}

bool EngineCore::isPadMutedPublished (int pad) const noexcept
{
    return validPad (pad) && publishedPadMuted[static_cast<std::size_t> (pad)].load (std::memory_order_relaxed);
}

bool EngineCore::isPadSoloedPublished (int pad) const noexcept
{
    return validPad (pad) && publishedPadSoloed[static_cast<std::size_t> (pad)].load (std::memory_order_relaxed);
}

} // namespace zem::tovens
