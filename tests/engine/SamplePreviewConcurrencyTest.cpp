// The message thread hands previews over and stops them while the audio
// thread renders: no buffer is lost, freed twice or read after it was freed.

#include "engine/SamplePreviewPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace zem::tovens;

TEST (SamplePreviewThreads, PlayAndStopWhileTheAudioThreadRenders)
{
    SamplePreviewPlayer player;
    player.prepare (48000.0f);
    std::atomic<bool> done { false };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        std::vector<float> block (64);
        float* channels[] = { block.data() };
        while (! done.load (std::memory_order_acquire))
        {
            std::fill (block.begin(), block.end(), 0.0f);
            player.render (channels, 1, 64);
            for (float v : block)
                if (! std::isfinite (v) || std::abs (v) > 2.0f)
                    finite.store (false, std::memory_order_relaxed);
            (void) player.getPosition();
        }
    });

    for (int i = 0; i < 4000; ++i)
    {
        // Short buffers run out on their own; the others are replaced or stopped.
        const auto frames = static_cast<std::size_t> (i % 5 == 0 ? 2 : 50 + (i * 37) % 900);
        player.play (std::vector<float> (frames, 0.5f), i % 3 == 0 ? 44100.0f : 48000.0f);
        if (i % 7 == 3)
            player.stop();
        if (i % 11 == 5)
            player.setGain (static_cast<float> (i % 3));
        std::this_thread::yield();
    }
    player.stop();
    done.store (true, std::memory_order_release);
    audio.join();

    EXPECT_TRUE (finite.load());
    // Once stopped and faded, the player goes idle.
    std::vector<float> block (512);
    float* channels[] = { block.data() };
    for (int k = 0; k < 4; ++k)
        player.render (channels, 1, 512);
    EXPECT_FLOAT_EQ (player.getPosition(), -1.0f);
}
