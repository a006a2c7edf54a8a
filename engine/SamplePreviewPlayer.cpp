#include "engine/SamplePreviewPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zem::tovens
{
namespace
{
    constexpr float defaultRate = 48000.0f;
    constexpr float fadeSeconds = 0.004f;
    constexpr float gainGlideSeconds = 0.008f;

    float fadeStepFor (float rate) noexcept { return 1.0f / std::max (fadeSeconds * rate, 1.0f); }
}

SamplePreviewPlayer::SamplePreviewPlayer() noexcept
{
    gainSmoother.setTimeConstant (gainGlideSeconds, engineRate);
}

SamplePreviewPlayer::~SamplePreviewPlayer()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete std::exchange (current, nullptr);
}

// message thread ------------------------------------------------------------------

void SamplePreviewPlayer::play (std::vector<float>&& samples, float rate)
{
    collectRetired();
    auto* buffer = new PreviewBuffer { std::move (samples), rate > 0.0f ? rate : defaultRate };
    stopRequested.store (false);
    playing.store (! buffer->samples.empty(), std::memory_order_relaxed);
    // A buffer still pending was never started by the audio thread: ours to free.
    delete pending.exchange (buffer);
}

void SamplePreviewPlayer::stop()
{
    collectRetired();
    delete pending.exchange (nullptr);
    stopRequested.store (true);
}

void SamplePreviewPlayer::setGain (float newGain) noexcept
{
    gain.store (std::isfinite (newGain) ? std::clamp (newGain, 0.0f, 2.0f) : 1.0f, std::memory_order_relaxed);
}

void SamplePreviewPlayer::collectRetired()
{
    delete retired.exchange (nullptr);
}

float SamplePreviewPlayer::getPosition() const noexcept
{
    return playing.load (std::memory_order_relaxed) ? position.load (std::memory_order_relaxed) : -1.0f;
}

// device thread ----------------------------------------------------------------------

void SamplePreviewPlayer::prepare (float rate) noexcept
{
    engineRate = rate > 0.0f && std::isfinite (rate) ? rate : defaultRate;
    gainSmoother.setTimeConstant (gainGlideSeconds, engineRate);
    gainSmoother.snapTo (gain.load (std::memory_order_relaxed));
    fadeStep = fadeStepFor (engineRate);
    if (current != nullptr)
        step = static_cast<double> (current->sampleRate / engineRate);
}

// audio thread -------------------------------------------------------------------------

bool SamplePreviewPlayer::takePending() noexcept
{
    // Exchange first: the message thread may empty the slot at any moment, so
    // only the pointer the exchange returns says whether there is a buffer.
    PreviewBuffer* taken = pending.exchange (nullptr);   // seq_cst: pairs with play's exchange
    if (taken == nullptr)
        return false;
    if (current != nullptr)
        retired.store (current, std::memory_order_release);  // the message thread frees it after this
    current = taken;
    readPos = 0.0;
    step = static_cast<double> (taken->sampleRate / engineRate);
    fade = 0.0f;
    fadingOut = false;
    // Set here too: the end of the previous buffer may have cleared it after play set it.
    playing.store (! taken->samples.empty(), std::memory_order_relaxed);
    return true;
}

bool SamplePreviewPlayer::retireCurrent() noexcept
{
    // acquire: the slot only empties on the message thread, after it freed the old one
    if (retired.load (std::memory_order_acquire) != nullptr)
        return false;
    retired.store (current, std::memory_order_release);
    current = nullptr;
    return true;
}

void SamplePreviewPlayer::goIdleUnlessPending() noexcept
{
    // acquire: pairs with play's exchange, so a new buffer is not reported idle
    if (pending.load (std::memory_order_acquire) == nullptr)
    {
        playing.store (false, std::memory_order_relaxed);
        position.store (0.0f, std::memory_order_relaxed);
    }
}

void SamplePreviewPlayer::render (float* const* channels, int channelCount, int sampleCount) noexcept
{
    if (! (fadeStep > 0.0f))
        fadeStep = fadeStepFor (engineRate);
    gainSmoother.setTarget (gain.load (std::memory_order_relaxed));

    if (current != nullptr)
    {
        if (pending.load (std::memory_order_acquire) != nullptr)
            fadingOut = true;
        else if (stopRequested.exchange (false))
            fadingOut = true;
    }

    for (int i = 0; i < sampleCount; ++i)
    {
        if (current == nullptr || (fadingOut && fade <= 0.0f))
        {
            // The new buffer may come in only while the old one can go out.
            const bool canSwap = current == nullptr || retired.load (std::memory_order_acquire) == nullptr;
            if (! (canSwap && takePending()))
            {
                if (current != nullptr && fadingOut)
                    retireCurrent();
                goIdleUnlessPending();
                break;
            }
        }

        const auto& samples = current->samples;
        if (readPos >= static_cast<double> (samples.size()) - 1.0)
        {
            if (! retireCurrent())
            {
                // Keep it, silent, until the message thread empties the slot.
                fadingOut = true;
                fade = 0.0f;
            }
            goIdleUnlessPending();
            continue;
        }

        const auto i0 = static_cast<std::size_t> (readPos);
        const auto frac = static_cast<float> (readPos - static_cast<double> (i0));
        float s = samples[i0] + (samples[i0 + 1] - samples[i0]) * frac;
        if (! std::isfinite (s))
            s = 0.0f;   // this stage is the output's last: a damaged file stays silent
        fade = fadingOut ? std::max (fade - fadeStep, 0.0f) : std::min (fade + fadeStep, 1.0f);
        const float v = s * fade * gainSmoother.next();
        for (int c = 0; c < channelCount; ++c)
            if (channels[c] != nullptr)
                channels[c][i] += v;
        readPos += step;
    }

    if (current != nullptr && ! current->samples.empty())
        position.store (static_cast<float> (readPos / static_cast<double> (current->samples.size())),
                        std::memory_order_relaxed);
}

} // namespace zem::tovens
