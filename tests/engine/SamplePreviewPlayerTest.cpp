/*
 * Checks the preview player by rendering blocks and comparing single samples with values worked
 * out from its fades, step and gain. Requests such as play and stop take effect in the output when
 * a later render runs, so each test orders its calls and its renders with care. A new preview
 * waits for the old one to fade out, and a player with nothing left to play reports position -1.
 * The last test runs the preview inside the drum engine.
 */
#include "engine/DrumEngine.h"
#include "engine/SamplePreviewPlayer.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace zem::tovens;
using zem::tovens::testing::constantSamples;
using zem::tovens::testing::rampSamples;

namespace
{
    // Prepares the player at 48 kHz before each test, so a 48 kHz preview moves one frame per
    // output sample and sample indices can be read as frame numbers.
    class SamplePreviewPlayerTest : public ::testing::Test
    {
    protected:
        SamplePreviewPlayer player;

        void SetUp() override { player.prepare (48000.0f); }

        // Renders into a cleared mono buffer, so the result holds the preview alone.
        std::vector<float> render (int n)
        {
            std::vector<float> out (static_cast<std::size_t> (n), 0.0f);
            float* channels[] = { out.data() };
            player.render (channels, 1, n);
            return out;
        }
    };
}

TEST_F (SamplePreviewPlayerTest, FadesInOverFourMillisecondsFromTheFirstFrame)
{
    player.play (constantSamples (48000, 0.5f), 48000.0f);
    EXPECT_TRUE (player.isPlaying());
    const auto out = render (400);
    // 4 ms at 48 kHz: 192 steps of 1/192.
    EXPECT_NEAR (out[0], 0.5f / 192.0f, 1e-6f);
    // Sample 95 is the 96th step of the rise, so it has 96 / 192, exactly half the level.
    EXPECT_NEAR (out[95], 0.5f * 96.0f / 192.0f, 1e-5f);
    EXPECT_NEAR (out[191], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ (out[399], 0.5f);
    // The position is in seconds of the sample: 400 frames at 48 kHz.
    EXPECT_NEAR (player.getPosition(), 400.0f / 48000.0f, 1e-6f);
}

TEST_F (SamplePreviewPlayerTest, SecondPlayBeforeABlockReplacesTheFirst)
{
    player.play (constantSamples (48000, 0.9f), 48000.0f);
    player.play (constantSamples (48000, 0.25f), 48000.0f);   // the first is freed unheard
    // Nothing was rendered between the two calls, so there is no sounding preview to fade out and
    // the second starts at once.
    const auto out = render (300);
    EXPECT_FLOAT_EQ (out[299], 0.25f);
    for (float v : out)
        EXPECT_LE (v, 0.25f);
}

TEST_F (SamplePreviewPlayerTest, NewPreviewFadesTheOldOneOutThenFadesInFromItsStart)
{
    player.play (constantSamples (48000, 0.5f), 48000.0f);
    render (1000);
    player.play (rampSamples (48000), 48000.0f);   // frame i has value i
    const auto out = render (600);
    // The old one falls over 192 samples to 0 ...
    EXPECT_NEAR (out[0], 0.5f * 191.0f / 192.0f, 1e-5f);
    EXPECT_NEAR (out[190], 0.5f / 192.0f, 1e-5f);
    EXPECT_FLOAT_EQ (out[192], 0.0f);
    // ... then the new one starts at frame 0 and rises over 192 samples.
    EXPECT_NEAR (out[193 + 1], 1.0f * (2.0f / 192.0f), 1e-5f);
    // Frame 300 lies past the rise, so its value of 300 comes out unscaled. This shows that
    // reading began at frame 0 and not where the old preview stood.
    EXPECT_NEAR (out[193 + 300], 300.0f, 1e-3f);
}

TEST_F (SamplePreviewPlayerTest, StopFadesOutAndTheReadoutGoesIdle)
{
    player.play (constantSamples (48000, 0.5f), 48000.0f);
    render (500);
    player.stop();
    const auto out = render (400);
    EXPECT_NEAR (out[0], 0.5f * 191.0f / 192.0f, 1e-5f);
    EXPECT_FLOAT_EQ (out[192], 0.0f);
    EXPECT_FLOAT_EQ (out[399], 0.0f);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FLOAT_EQ (player.getPosition(), -1.0f);
}

TEST_F (SamplePreviewPlayerTest, StopWhileIdleDoesNotStopTheNextPreview)
{
    // A stop with nothing playing must not stay pending, or it would fade out the preview that is
    // started next.
    player.stop();
    player.play (constantSamples (4800, 0.5f), 48000.0f);
    EXPECT_FLOAT_EQ (render (400)[399], 0.5f);
}

TEST_F (SamplePreviewPlayerTest, SampleThatRunsToItsEndStopsAndReportsMinusOne)
{
    player.play (constantSamples (300, 0.5f), 48000.0f);
    const auto out = render (400);
    // Reading blends a frame with the one after it, so 300 frames give 299 samples: index 298 uses
    // frames 298 and 299, and index 299 has no partner.
    EXPECT_FLOAT_EQ (out[298], 0.5f);   // last frame pair, no fade
    EXPECT_FLOAT_EQ (out[299], 0.0f);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FLOAT_EQ (player.getPosition(), -1.0f);
    // The buffer came back and the next play frees it; the next preview plays.
    player.play (constantSamples (4800, 0.25f), 48000.0f);
    EXPECT_FLOAT_EQ (render (300)[299], 0.25f);
}

TEST_F (SamplePreviewPlayerTest, EmptyAndOneFrameBuffersPlayNothing)
{
    player.play ({}, 48000.0f);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FLOAT_EQ (render (64)[10], 0.0f);
    // A single frame has no neighbour to blend with, so it ends before it gives any sound.
    player.play (constantSamples (1, 0.5f), 48000.0f);
    const auto out = render (64);
    for (float v : out)
        EXPECT_FLOAT_EQ (v, 0.0f);
    EXPECT_FLOAT_EQ (player.getPosition(), -1.0f);
}

TEST_F (SamplePreviewPlayerTest, SampleRateSetsTheStep)
{
    player.prepare (44100.0f);
    player.play (rampSamples (48000), 48000.0f);
    const auto out = render (1000);
    // Past the fade-in each output sample is the frame position itself.
    const double step = 48000.0 / 44100.0;
    EXPECT_NEAR (out[500], static_cast<float> (500 * step), 1e-3f);
    EXPECT_NEAR (out[999], static_cast<float> (999 * step), 1e-3f);

    SamplePreviewPlayer other;
    other.prepare (48000.0f);
    other.play (rampSamples (4800), 0.0f);   // a rate not above 0 plays as 48 kHz
    std::vector<float> o (400, 0.0f);
    float* channels[] = { o.data() };
    other.render (channels, 1, 400);
    EXPECT_NEAR (o[399], 399.0f, 1e-3f);
}

TEST_F (SamplePreviewPlayerTest, GainIsClampedAndGlides)
{
    struct Case { float given, stored; };
    // Gains are limited to 0 to 2, and a value that is not a number is stored as 1 and not as
    // silence.
    for (const auto c : { Case { 3.0f, 2.0f }, Case { -1.0f, 0.0f }, Case { 0.5f, 0.5f },
                          Case { NAN, 1.0f } })
    {
        player.setGain (c.given);
        EXPECT_FLOAT_EQ (player.getGain(), c.stored) << c.given;
    }

    player.setGain (1.0f);
    player.play (constantSamples (48000, 0.5f), 48000.0f);
    // Lets the gain settle at 1 and the fade-in finish, so that the change measured next comes
    // from the glide alone.
    render (1000);
    player.setGain (2.0f);
    const auto out = render (2000);
    // An 8 ms two-stage glide: moving after a few samples, near 2 x after 1600.
    EXPECT_GT (out[10], 0.5f);
    EXPECT_LT (out[10], 0.6f);
    // 384 samples are 8 ms at 48 kHz. The output is then still short of its target, 0.5 x 2 = 1.
    EXPECT_LT (out[384], 0.99f);
    EXPECT_GT (out[1999], 0.97f);
    EXPECT_NEAR (render (4000)[3999], 1.0f, 1e-4f);
}

TEST_F (SamplePreviewPlayerTest, NonFiniteFramesStaySilent)
{
    auto samples = constantSamples (4800, 0.5f);
    // Blending spreads a bad frame to the output sample before it as well, since frame 999 is
    // mixed with frame 1000.
    samples[1000] = NAN;
    samples[1001] = INFINITY;
    player.play (std::move (samples), 48000.0f);
    for (float v : render (2000))
        EXPECT_TRUE (std::isfinite (v));
}

TEST (DrumEnginePreview, AddsOnTopOfEveryChannelAfterTheMasterGain)
{
    // The gain is set before prepare so that the preview starts at 2 directly. A glide would still
    // be under way in the first block and spoil the exact sum below.
    auto engine = std::make_unique<DrumEngine>();
    engine->setPreviewGain (2.0f);
    engine->prepare (48000.0f);     // the gain starts where it was set, no glide
    engine->setPadSample (0, constantSamples (48000, 0.9f), 48000.0f);
    engine->setPadRegion (0, 0.0f, 0.0f, 0.0f, 0.0f);
    engine->setMasterGain (0.5f);
    EXPECT_FLOAT_EQ (engine->previewPosition(), -1.0f);
    engine->previewSample (constantSamples (48000, 0.4f), 48000.0f);
    engine->triggerPad (0, 1.0f);

    std::vector<float> left (1024), right (1024);
    float* channels[] = { left.data(), right.data() };
    engine->process (channels, 2, 1024);
    // 0.9 x 0.5 from the pads, plus 0.4 x 2 unclamped and unscaled.
    EXPECT_NEAR (left[1023], 0.45f + 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ (right[1023], left[1023]);
    EXPECT_GT (engine->previewPosition(), 0.0f);

    engine->stopPreview();
    // The buffers still hold the 1.25 of the last block. Reading 0.45 afterwards shows that
    // process overwrites its output and that the stopped preview has faded within the block.
    engine->process (channels, 2, 1024);
    EXPECT_NEAR (left[1023], 0.45f, 1e-6f);
}
