#include "engine/SamplePreviewPlayer.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

void SamplePreviewPlayer::play (std::vector<float>&& samples, float rate)
{
    (void) rate;
    std::vector<float> dropped (std::move (samples));
}

void SamplePreviewPlayer::setGain (float newGain) noexcept
{
    gain = std::isfinite (newGain) ? std::clamp (newGain, 0.0f, 2.0f) : 1.0f;
}

} // namespace zem::tovens
