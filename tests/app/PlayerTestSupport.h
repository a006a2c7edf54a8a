#pragma once

// Drives DrumAudioPlayer's device callbacks by hand: a stand-in device that
// reports a rate and a block size, and an engine whose pad 0 holds a
// one-frame click so every trigger shows up as one spike at its sample.

#include "view/DrumAudioPlayer.h"
#include "engine/DrumEngine.h"
#include "tests/support/StandInDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zem::tovens::testing
{

using zem::test::StandInDevice;

/** An engine with a click on pad 0, a player on it, started at 48 kHz. */
struct ClickRig
{
    static constexpr int maxBlock = 4096;

    ClickRig()
    {
        engine->setPadSample (0, std::vector<float> { 0.5f }, 48000.0f);
        engine->setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
        player.audioDeviceAboutToStart (&device);
    }

    /** Renders one block; returns the sample clock values at which a click sounded. */
    std::vector<std::int64_t> block (int n)
    {
        const auto start = player.getSampleClock();
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        float* out[] = { left.data(), right.data() };
        player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, n, {});
        std::vector<std::int64_t> clicks;
        for (int i = 0; i < n; ++i)
            if (std::abs (left[static_cast<std::size_t> (i)]) > 1.0e-6f)
                clicks.push_back (start + i);
        return clicks;
    }

    /** Renders blocks of the given sizes in turn; all clicks, on the sample clock. */
    std::vector<std::int64_t> blocks (const std::vector<int>& sizes)
    {
        std::vector<std::int64_t> all;
        for (auto n : sizes)
            for (auto t : block (n))
                all.push_back (t);
        return all;
    }

    bool hit (std::int64_t time, int pad = 0, float velocity = 1.0f)
    {
        PlayerEvent e;
        e.sampleTime = time;
        e.kind = PlayerEvent::padTrigger;
        e.pad = pad;
        e.velocity = velocity;
        return player.pushEvent (e);
    }

    StandInDevice device { 48000.0, 256 };
    std::unique_ptr<DrumEngine> engine = std::make_unique<DrumEngine>();
    DrumAudioPlayer player { *engine };
    std::vector<float> left = std::vector<float> (maxBlock), right = std::vector<float> (maxBlock);
};

} // namespace zem::tovens::testing
