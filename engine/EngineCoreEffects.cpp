// EngineCore's effect routing (audio thread): the effects block, the rest
// state, the master filter and drive with their smoothers, and the resets.
// The voices' pad effects and the send path are in EngineCoreVoices.cpp.

#include "engine/EngineCore.h"

#include "engine/EffectRouting.h"

#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/PlateReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zem::tovens
{
namespace
{
    using routing::clear;
    using routing::isLive;
    using routing::stepToward;
    constexpr float smootherSeconds = 0.008f;
}

/** The large effects in one heap block (about 7 MB), zero-filled, then constructed. */
struct EngineCore::EffectsBlock
{
    zem::dsp::PlateReverb reverb;
    zem::dsp::DigitalDelay digitalDelay;
    zem::dsp::AnalogDelay analogDelay;
    float stutterMemory[zem::dsp::StutterProcessor::memorySize] {};
    zem::dsp::MasterBusProcessor masterBus;
};

void EngineCore::EffectsBlockDeleter::operator() (EffectsBlock* block) const noexcept
{
    block->~EffectsBlock();
    ::operator delete (static_cast<void*> (block), std::align_val_t { alignof (EffectsBlock) });
}

EngineCore::~EngineCore() = default;

void EngineCore::allocateEffects() noexcept
{
    void* memory = ::operator new (sizeof (EffectsBlock), std::align_val_t { alignof (EffectsBlock) }, std::nothrow);
    if (memory == nullptr)
        return;
    std::memset (memory, 0, sizeof (EffectsBlock));
    effects.reset (new (memory) EffectsBlock);
    reverb = &effects->reverb;
    digitalDelay = &effects->digitalDelay;
    analogDelay = &effects->analogDelay;
    masterBus = &effects->masterBus;
    stutter = zem::dsp::StutterProcessor (effects->stutterMemory);
    stutter.reset();
}

void EngineCore::setMasterBusMetering (bool on) noexcept
{
    if (masterBus != nullptr)
        masterBus->setMetering (on);
}

int EngineCore::latencySamples() const noexcept
{
    return masterBusOn && masterBus != nullptr ? zem::dsp::MasterBusProcessor::latencySamples : 0;
}

bool EngineCore::sendEffectsLive() const noexcept
{
    return isLive (reverb) || isLive (digitalDelay) || isLive (analogDelay);
}

bool EngineCore::sendBusesSilent() const noexcept
{
    if (stutter.isBusy())
        return false;
    for (std::size_t s = 0; s < sendCount; ++s)
        for (std::size_t p = 0; p < padCount; ++p)
            if (pads[p].sendLevel[s] != 0.0f || sendRamp[s][p] != 0.0f)
                return false;
    return true;
}

bool EngineCore::sendEffectsSilent() const noexcept
{
    return ! isLive (analogDelay) && (! isLive (reverb) || reverb->isSilent())
           && (! isLive (digitalDelay) || digitalDelay->isSilent());
}

bool EngineCore::isAtRest() const noexcept
{
    if (panicRemaining > 0 || stutter.isBusy())
        return false;
    if (masterChain.filterOn || masterChain.driveOn || masterWet > 0.0f)
        return false;
    for (const auto& v : voices)
        if (v.isActive())
            return false;
    // Without a voice or the stutter the send buses carry nothing, whatever the send levels.
    if (sendEffectsLive() && ! sendEffectsSilent())
        return false;
    return ! masterBusOn || masterBus == nullptr || masterBus->isSilent();
}

void EngineCore::passRestingBlock (int count) noexcept
{
    if (sendEffectsLive())
    {
        // What the send path leaves after a block without voices: each ramp at its level.
        for (std::size_t s = 0; s < sendCount; ++s)
            for (std::size_t p = 0; p < padCount; ++p)
                sendRamp[s][p] = pads[p].sendLevel[s];
        passSilenceToSendEffects (count);
    }
    if (masterBusOn && masterBus != nullptr)
        masterBus->processSilence (count);
}

void EngineCore::passSilenceToSendEffects (int count) noexcept
{
    if (isLive (digitalDelay))
        digitalDelay->processSilence (count);
    if (isLive (reverb))
        reverb->processSilence (count);
}

// master filter and drive ----------------------------------------------------------------

void EngineCore::prepareMasterSmoothers() noexcept
{
    const float rate = sampleRate.load (std::memory_order_relaxed);
    const float values[] = { std::log2 (std::max (masterChain.cutoff, 1.0f)), masterChain.resonance,
                             masterChain.filterMix, masterChain.driveAmount, masterChain.driveMix,
                             masterChain.driveLevel };
    for (std::size_t i = 0; i < masterSmoothers.size(); ++i)
    {
        masterSmoothers[i].setTimeConstant (smootherSeconds, rate);
        masterSmoothers[i].snapTo (values[i]);
    }
}

bool EngineCore::masterSmoothersMoving() const noexcept
{
    // Written so that a NaN counts as moving.
    for (const auto& s : masterSmoothers)
        if (! (s.output == s.target) || ! (s.stage == s.target))
            return true;
    return false;
}

void EngineCore::applyMasterSmoothers() noexcept
{
    auto& s = masterSmoothers;
    masterFilter.setCutoff (std::exp2 (s[cutoffLog2Smoother].next()));
    masterFilter.setResonance (s[resonanceSmoother].next());
    s[filterMixSmoother].next();
    masterDrive.setDrive (s[driveAmountSmoother].next());
    masterDrive.setMix (s[driveMixSmoother].next());
    // The drive stage's level reaches 2 for the pads; the master's is 0..1.
    masterDrive.setLevel (std::clamp (s[driveLevelSmoother].next(), 0.0f, 1.0f));
}

void EngineCore::snapMasterSmoothers() noexcept
{
    // While the chain is heard a change glides; while it is silent it lands at once.
    if (masterWet > 0.0f)
        return;
    for (auto& s : masterSmoothers)
    {
        s.stage = s.target;
        s.output = s.target;
    }
    applyMasterSmoothers();
}

void EngineCore::handMasterSettingsToStages() noexcept
{
    masterFilter.type = masterChain.filterType;
    masterFilter.style = masterChain.filterStyle;
    masterFilter.setCutoff (masterChain.cutoff);
    masterFilter.setResonance (masterChain.resonance);
    masterDrive.style = masterChain.driveStyle;
    masterDrive.setDrive (masterChain.driveAmount);
    masterDrive.setMix (masterChain.driveMix);
    masterDrive.setLevel (std::clamp (masterChain.driveLevel, 0.0f, 1.0f));
}

void EngineCore::applyMasterChain (float* out, int count) noexcept
{
    const bool filterOn = masterChain.filterOn, driveOn = masterChain.driveOn;
    if (! filterOn && ! driveOn && ! (masterWet > 0.0f))
        return;

    const bool moving = masterSmoothersMoving();
    const bool filterFirst = masterChain.filterFirst;
    const float target = filterOn || driveOn ? 1.0f : 0.0f;
    const auto& mixSmoother = masterSmoothers[filterMixSmoother];
    if (! moving)
    {
        // Settled smoothers hand the stages nothing new: a chunk at a time.
        const float m = mixSmoother.output;
        for (int done = 0; done < count; done += chunkSamples)
        {
            const int c = std::min (chunkSamples, count - done);
            float* const y = padEffectOutput.data();
            std::memcpy (y, out + done, static_cast<std::size_t> (c) * sizeof (float));
            runFilterAndDrive (masterFilter, masterDrive, filterOn, driveOn, filterFirst, y, c);
            masterWet = mixWet (out + done, y, c, filterOn, m, masterWet, target);
        }
        return;
    }
    float w = masterWet;
    for (int k = 0; k < count; ++k)
    {
        if (moving)
            applyMasterSmoothers();
        const float x = out[k];
        float y = x;
        if (filterFirst)
        {
            if (filterOn) y = masterFilter.processSample (y);
            if (driveOn)  y = masterDrive.processSample (y);
        }
        else
        {
            if (driveOn)  y = masterDrive.processSample (y);
            if (filterOn) y = masterFilter.processSample (y);
        }
        const float m = mixSmoother.output;
        if (filterOn && m < 1.0f)
            y = y * m + x * (1.0f - m);
        w = stepToward (w, target);
        out[k] = x + (y - x) * w;
    }
    masterWet = w;
}

// resets ------------------------------------------------------------------------------------

void EngineCore::resetEffects() noexcept
{
    stutter.reset();
    masterFilter.reset();
    masterDrive.reset();
    if (reverb != nullptr)       reverb->reset();
    if (digitalDelay != nullptr) digitalDelay->reset();
    if (analogDelay != nullptr)  analogDelay->reset();
    for (auto& v : voices)
    {
        v.filter.reset();
        v.drive.reset();
    }
}

void EngineCore::prepareEffects (float rate) noexcept
{
    stutter.prepare (rate);
    // The send returns are wet only. The mix goes in before prepare as well,
    // so the reset inside prepare snaps the dry gain to 0 instead of leaving
    // it to glide down from the effect's own default mix.
    if (reverb != nullptr)
    {
        reverb->setMix (1.0f);
        reverb->prepare (rate);
        reverb->setMix (1.0f);
    }
    if (digitalDelay != nullptr)
    {
        digitalDelay->setMix (1.0f);
        digitalDelay->prepare (rate);
        digitalDelay->setMix (1.0f);
    }
    if (analogDelay != nullptr)
    {
        analogDelay->setMix (1.0f);
        analogDelay->prepare (rate);
        // Its tape noise runs free while it plays; a prepared engine starts it
        // afresh, so each activation renders the same.
        analogDelay->reseedNoise();
        analogDelay->setMix (1.0f);
    }
    if (masterBus != nullptr)
        masterBus->prepare (rate);
    masterFilter.prepare (rate);
    masterDrive.prepare (rate);
    handMasterSettingsToStages();
    prepareMasterSmoothers();
    for (auto& v : voices)
    {
        v.filter.prepare (rate);
        v.drive.prepare (rate);
    }
}

} // namespace zem::tovens
