// EngineCore's voices through their pad effects (two filters side by side
// where they can) into the main mix and the two send buses, the stutter over
// all three and the delay and reverb returns (audio thread).

#include "engine/EngineCore.h"

#include "engine/ChunkMixing.h"
#include "engine/EffectRouting.h"

#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/PlateReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zem::tovens
{
namespace
{
    using mixing::addInto;
    using routing::clear;
    using routing::isLive;
    using routing::preFaderFloor;
    using routing::stepToward;
}

// pad effects -----------------------------------------------------------------------

bool EngineCore::padEffectsActive() const noexcept
{
    for (const auto& p : pads)
        if (p.filterOn || p.driveOn)
            return true;
    for (const auto& v : voices)
        if (v.padEffectWet > 0.0f)
            return true;
    return false;
}

void EngineCore::preparePadEffects (SampleVoice& voice, const EnginePad& p) noexcept
{
    voice.filter.reset();
    voice.filter.type = p.filterType;
    voice.filter.style = p.filterStyle;
    voice.filter.setCutoff (p.filterCutoff);
    voice.filter.setResonance (p.filterResonance);
    voice.drive.reset();
    voice.drive.style = p.driveStyle;
    voice.drive.setDrive (p.driveAmount);
    voice.drive.setMix (p.driveMix);
    voice.drive.setLevel (p.driveLevel);
    voice.padEffectWet = p.filterOn || p.driveOn ? 1.0f : 0.0f;
}

void EngineCore::updatePadVoiceEffects (int pad) noexcept
{
    if (! validPad (pad))
        return;
    const auto& p = pads[static_cast<std::size_t> (pad)];
    for (auto& v : voices)
    {
        if (v.pad != pad || ! v.isActive())
            continue;
        v.filter.type = p.filterType;
        v.filter.style = p.filterStyle;
        v.filter.setCutoff (p.filterCutoff);
        v.filter.setResonance (p.filterResonance);
        v.drive.style = p.driveStyle;
        v.drive.setDrive (p.driveAmount);
        v.drive.setMix (p.driveMix);
        v.drive.setLevel (p.driveLevel);
    }
}

void EngineCore::applyPadEffects (SampleVoice& voice, float* buffer, int count) noexcept
{
    if (voice.pad >= padCount)
        return;
    const auto& p = pads[voice.pad];
    const bool filterOn = p.filterOn, driveOn = p.driveOn;
    const float target = filterOn || driveOn ? 1.0f : 0.0f;
    float w = voice.padEffectWet;
    if (target == 0.0f && w == 0.0f)
        return;     // both off and faded: the voice is dry

    // The filter and the drive keep no state of each other's, so each may run
    // over the whole chunk in turn: the same samples as stage after stage per sample.
    float* const y = padEffectOutput.data();
    std::memcpy (y, buffer, static_cast<std::size_t> (count) * sizeof (float));
    runFilterAndDrive (voice.filter, voice.drive, filterOn, driveOn, p.filterFirst, y, count);
    voice.padEffectWet = mixWet (buffer, y, count, filterOn, p.filterMix, w, target);
}

void EngineCore::runFilterAndDrive (zem::dsp::StateVariableFilter& filter, zem::dsp::DriveStage& drive, bool filterOn,
                                    bool driveOn, bool filterFirst, float* samples, int count) noexcept
{
    if (filterFirst)
    {
        if (filterOn) filter.processBlock (samples, count);
        if (driveOn)  drive.processBlock (samples, count);
    }
    else
    {
        if (driveOn)  drive.processBlock (samples, count);
        if (filterOn) filter.processBlock (samples, count);
    }
}

float EngineCore::mixWet (float* dry, const float* processed, int count, bool filterOn, float filterMix, float wet,
                          float target) noexcept
{
    // The filter's own dry/wet, then the on/off crossfade of the whole stage.
    const bool blend = filterOn && filterMix < 1.0f;
    const float m = filterMix;
    if (wet == target)
    {
        mixing::blendSettled (dry, processed, count, blend, m, wet);
        return wet;
    }
    for (int k = 0; k < count; ++k)
    {
        const float x = dry[k];
        const float y = blend ? processed[k] * m + x * (1.0f - m) : processed[k];
        wet = stepToward (wet, target);
        dry[k] = x + (y - x) * wet;
    }
    return wet;
}

void EngineCore::applyPadEffectsToPair (SampleVoice& a, float* aBuffer, SampleVoice& b, float* bBuffer, int count) noexcept
{
    // applyPadEffects of each, with the two filters run side by side; each
    // voice's drive before or after its own filter as its pad orders them.
    SampleVoice* const voice[2] { &a, &b };
    float* const buffer[2] { aBuffer, bBuffer };
    float* const y[2] { padEffectOutput.data(), padEffectOutputB.data() };
    for (int i = 0; i < 2; ++i)
    {
        std::memcpy (y[i], buffer[i], static_cast<std::size_t> (count) * sizeof (float));
        const auto& p = pads[voice[i]->pad];
        if (p.driveOn && ! p.filterFirst)
            voice[i]->drive.processBlock (y[i], count);
    }
    zem::dsp::StateVariableFilter::processBlockPair (a.filter, y[0], b.filter, y[1], count);
    for (int i = 0; i < 2; ++i)
    {
        const auto& p = pads[voice[i]->pad];
        if (p.driveOn && p.filterFirst)
            voice[i]->drive.processBlock (y[i], count);
        voice[i]->padEffectWet = mixWet (buffer[i], y[i], count, true, p.filterMix, voice[i]->padEffectWet, 1.0f);
    }
}

bool EngineCore::tapsAtVelocity (const SampleVoice& v, const ChunkSends& sends) const noexcept
{
    // A pre-fader send of a pad at a gain too small for the compensation to
    // undo (0 silences the voice): the voice renders at its velocity gain,
    // which is the pre-fader tap, and the main mix takes that times the pad gain.
    if (v.pad >= padCount || ! (v.padGainAtStart < preFaderFloor))
        return false;
    const auto p = static_cast<std::size_t> (v.pad);
    for (std::size_t s = 0; s < sendCount; ++s)
        if ((sends.start[s][p] > 0.0f || sends.increment[s][p] != 0.0f) && pads[p].sendPreFader[s])
            return true;
    return false;
}

void EngineCore::renderVoiceChunks (int count, bool padEffects, const ChunkSends* sends) noexcept
{
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        auto& v = voices[i];
        chunkRendered[i] = v.isActive();
        if (! chunkRendered[i])
            continue;
        float* const row = voiceChunks[i].data();
        clear (row, count);
        if (sends != nullptr && tapsAtVelocity (v, *sends))
        {
            const float held = v.gain;
            v.gain = v.velocityGain;
            v.renderBlock (row, count);
            v.gain = held;
        }
        else
        {
            v.renderBlock (row, count);
        }
    }
    if (! padEffects)
        return;

    // Each voice through its pad's filter and drive; a voice whose filter runs
    // waits for the next such voice of the same type and style, and the two
    // filters (each a chain of dependent steps) run side by side. The voices
    // keep nothing of each other's, so the order among them is free.
    int waiting = -1;
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        auto& v = voices[i];
        if (! chunkRendered[i] || v.pad >= padCount)
            continue;
        if (! pads[v.pad].filterOn)
        {
            applyPadEffects (v, voiceChunks[i].data(), count);
            continue;
        }
        if (waiting < 0)
        {
            waiting = static_cast<int> (i);
            continue;
        }
        auto& w = voices[static_cast<std::size_t> (waiting)];
        if (w.filter.type == v.filter.type && w.filter.style == v.filter.style)
        {
            applyPadEffectsToPair (w, voiceChunks[static_cast<std::size_t> (waiting)].data(), v, voiceChunks[i].data(), count);
            waiting = -1;
        }
        else
        {
            applyPadEffects (w, voiceChunks[static_cast<std::size_t> (waiting)].data(), count);
            waiting = static_cast<int> (i);
        }
    }
    if (waiting >= 0)
        applyPadEffects (voices[static_cast<std::size_t> (waiting)], voiceChunks[static_cast<std::size_t> (waiting)].data(), count);
}

void EngineCore::renderPadEffectVoices (float* out, int count) noexcept
{
    for (int done = 0; done < count; done += chunkSamples)
    {
        const int c = std::min (chunkSamples, count - done);
        renderVoiceChunks (c, true, nullptr);
        for (std::size_t i = 0; i < voices.size(); ++i)
            if (chunkRendered[i])
                addInto (out + done, voiceChunks[i].data(), c);
    }
}

// send path ---------------------------------------------------------------------------

template <typename Effect>
void EngineCore::processSendReturn (Effect& effect, float* buffer, int count) noexcept
{
    // While an effect fades in after being switched on it lets (1 - fade) of
    // its input through as dry signal, even at mix 1: on a send that would
    // put the send bus into the main mix for 30 ms. The part is taken out
    // again, following the effect's own fade step by step.
    float level = effect.getEnableGain();
    if (! effect.isEnabled() || level >= 1.0f)
    {
        effect.process (buffer, nullptr, count);
        return;
    }
    std::memcpy (returnInput.data(), buffer, static_cast<std::size_t> (count) * sizeof (float));
    effect.process (buffer, nullptr, count);
    const float step = effect.getEnableStep();
    for (int k = 0; k < count; ++k)
    {
        level = std::abs (1.0f - level) <= step ? 1.0f : level + step;
        buffer[k] -= returnInput[static_cast<std::size_t> (k)] * (1.0f + (0.0f - 1.0f) * level);
    }
}

template <typename Delay>
void EngineCore::runDelaySend (Delay* delay, int count) noexcept
{
    if (! isLive (delay))
        return;
    // A delay fading out hears silence while its echoes ring out.
    if (delay->isEnabled())
        std::memcpy (delayInput.data(), sendBusA.data(), static_cast<std::size_t> (count) * sizeof (float));
    else
        clear (delayInput.data(), count);
    processSendReturn (*delay, delayInput.data(), count);
    addInto (delayReturn.data(), delayInput.data(), count);
}

void EngineCore::renderSendPath (float* out, int count, bool padEffects) noexcept
{
    float* const busA = sendBusA.data();
    float* const busB = sendBusB.data();
    for (int done = 0; done < count; done += chunkSamples)
    {
        const int c = std::min (chunkSamples, count - done);
        float* const main = out + done;
        clear (busA, c);
        clear (busB, c);

        // Each send level ramps linearly across the chunk to its new value.
        ChunkSends sends;
        const float inverseChunk = 1.0f / static_cast<float> (c);
        for (std::size_t s = 0; s < sendCount; ++s)
            for (std::size_t p = 0; p < padCount; ++p)
            {
                sends.start[s][p] = sendRamp[s][p];
                sends.increment[s][p] = (pads[p].sendLevel[s] - sends.start[s][p]) * inverseChunk;
                sendRamp[s][p] = pads[p].sendLevel[s];
            }
        const auto& start = sends.start;
        const auto& increment = sends.increment;

        renderVoiceChunks (c, padEffects, &sends);
        for (std::size_t i = 0; i < voices.size(); ++i)
        {
            if (! chunkRendered[i])
                continue;
            const auto& v = voices[i];
            const float* const x = voiceChunks[i].data();
            const auto p = static_cast<std::size_t> (v.pad);
            if (p >= padCount)
            {
                addInto (main, x, c);
                continue;
            }

            const auto& pad = pads[p];
            bool feed[sendCount];
            float factor[sendCount];
            const float compensation = 1.0f / std::max (v.padGainAtStart, preFaderFloor);
            for (std::size_t s = 0; s < sendCount; ++s)
            {
                feed[s] = start[s][p] > 0.0f || increment[s][p] != 0.0f;
                factor[s] = pad.sendPreFader[s] ? compensation : 1.0f;
            }

            if (tapsAtVelocity (v, sends))
            {
                // Rendered at its velocity gain: the main mix takes it times the pad gain.
                const float padGain = std::max (0.0f, v.padGainAtStart);
                for (std::size_t s = 0; s < sendCount; ++s)
                    factor[s] = pad.sendPreFader[s] ? 1.0f : padGain;
                for (int k = 0; k < c; ++k)
                {
                    const float tap = x[k];
                    const float kf = static_cast<float> (k);
                    main[k] += tap * padGain;
                    if (feed[0])
                        busA[k] += tap * factor[0] * (start[0][p] + increment[0][p] * kf);
                    if (feed[1])
                        busB[k] += tap * factor[1] * (start[1][p] + increment[1][p] * kf);
                }
                continue;
            }

            if (! feed[0] && ! feed[1])
            {
                addInto (main, x, c);
                continue;
            }
            const mixing::SendRamp rampA { feed[0] ? busA : nullptr, factor[0], start[0][p], increment[0][p] };
            const mixing::SendRamp rampB { feed[1] ? busB : nullptr, factor[1], start[1][p], increment[1][p] };
            mixing::addWithSends (main, x, rampA, rampB, c);
        }

        if (stutter.isBusy())
        {
            float* buses[] = { main, busA, busB };
            stutter.process (buses, 3, c);
        }

        clear (delayReturn.data(), c);
        runDelaySend (digitalDelay, c);
        runDelaySend (analogDelay, c);
        addInto (main, delayReturn.data(), c);

        if (reverb != nullptr)
        {
            // Switched off, the reverb hears silence while its tail rings out.
            if (! reverb->isEnabled())
                clear (busB, c);
            if (isLive (reverb))
            {
                processSendReturn (*reverb, busB, c);
                addInto (main, busB, c);
            }
        }
    }
}

} // namespace zem::tovens
