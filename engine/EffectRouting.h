#pragma once

// Small pieces of the engine's effect routing shared by its files (internal
// to engine/). Audio thread.

#include <algorithm>
#include <cstring>

namespace zem::tovens::routing
{
    constexpr float wetStep = 1.0f / 240.0f;        // on/off crossfade of pad and master effects
    constexpr float preFaderFloor = 0.0001f;        // smallest pad gain the pre-fader compensation undoes

    /** Moves a wet level toward its target by one step, landing on it. */
    [[nodiscard]] inline float stepToward (float w, float target) noexcept
    {
        return w < target ? std::min (w + wetStep, target) : std::max (w - wetStep, target);
    }

    inline void clear (float* buffer, int count) noexcept
    {
        std::memset (buffer, 0, static_cast<std::size_t> (count) * sizeof (float));
    }

    /** A send effect that exists and is on or still fading out. */
    template <typename Effect>
    [[nodiscard]] bool isLive (const Effect* e) noexcept
    {
        return e != nullptr && (e->isEnabled() || e->getEnableGain() > 0.0f);
    }
} // namespace zem::tovens::routing
