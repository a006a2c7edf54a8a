#pragma once

// Small helpers shared by the engine tests: sample buffers, block rendering
// and a comparison of a pad's message-side record with the audio side.

#include "engine/DrumEngine.h"
#include "engine/EngineCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zem::tovens::testing
{

/** A buffer of n frames all at the given value. */
inline std::vector<float> constantSamples (int n, float value = 1.0f)
{
    return std::vector<float> (static_cast<std::size_t> (n), value);
}

/** Frames 0, 1, 2, ... so a rendered value names the frame it came from. */
inline std::vector<float> rampSamples (int n)
{
    std::vector<float> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t> (i)] = static_cast<float> (i);
    return v;
}

/** Renders one mono block of n samples through the core. */
inline std::vector<float> renderCore (EngineCore& core, int n)
{
    std::vector<float> out (static_cast<std::size_t> (n), 0.0f);
    float* channels[] = { out.data() };
    core.process (channels, 1, n);
    return out;
}

inline std::vector<float> renderEngine (DrumEngine& engine, int n)
{
    std::vector<float> out (static_cast<std::size_t> (n), 0.0f);
    float* channels[] = { out.data() };
    engine.process (channels, 1, n);
    return out;
}

/** Points a pad of the core at data with flat envelopes (no attack, no tail),
    so rendered values are the sample values times gain. */
inline void loadFlatPad (EngineCore& core, int pad, const std::vector<float>& data, float rate = 48000.0f)
{
    core.postPadSample (pad, data.data(), static_cast<int> (data.size()), rate);
    core.postPadRegion (pad, 0.0f, 0.0f, 0.0f, 0.0f);
    core.beginBlock();
}

/** Expects the audio side's pad to hold what the message side's record and
    buffer say, after the posting clamps. */
inline void expectPadInSync (const DrumEngine& engine, int pad)
{
    SCOPED_TRACE (::testing::Message() << "pad " << pad);
    const auto& s = engine.padSettings (pad);
    const auto& a = engine.core.padState (pad);
    const auto& buffer = engine.padSample (pad);
    EXPECT_EQ (a.sample, buffer.empty() ? nullptr : buffer.data());
    EXPECT_EQ (a.length, static_cast<int> (buffer.size()));
    EXPECT_FLOAT_EQ (a.gain, std::clamp (s.gain, 0.0f, 4.0f));
    EXPECT_FLOAT_EQ (a.tune, std::clamp (s.tune, -24.0f, 24.0f));
    EXPECT_EQ (a.muteGroup, s.muteGroup);
    EXPECT_EQ (a.polyphony, std::clamp (s.polyphony, 1, 8));
    EXPECT_EQ (a.muted, s.muted);
    EXPECT_EQ (a.soloed, s.soloed);
    EXPECT_FLOAT_EQ (a.startMs, std::max (0.0f, s.startMs));
    EXPECT_FLOAT_EQ (a.endMs, s.endMs);
    EXPECT_FLOAT_EQ (a.attackMs, std::max (0.0f, s.attackMs));
    EXPECT_FLOAT_EQ (a.releaseMs, std::max (0.0f, s.releaseMs));
    EXPECT_EQ (a.reverse, s.reverse);
    EXPECT_EQ (a.loopMode, s.loopMode);
    EXPECT_EQ (a.filterType, s.filterType);
    EXPECT_EQ (a.filterStyle, s.filterStyle);
    EXPECT_FLOAT_EQ (a.filterCutoff, s.filterCutoff);
    EXPECT_FLOAT_EQ (a.filterResonance, s.filterResonance);
    EXPECT_FLOAT_EQ (a.filterMix, s.filterMix);
    EXPECT_EQ (a.filterOn, s.filterOn);
    EXPECT_EQ (a.driveStyle, s.driveStyle);
    EXPECT_FLOAT_EQ (a.driveAmount, s.drive);
    EXPECT_FLOAT_EQ (a.driveMix, s.driveMix);
    EXPECT_FLOAT_EQ (a.driveLevel, s.driveLevel);
    EXPECT_EQ (a.driveOn, s.driveOn);
    EXPECT_EQ (a.filterFirst, s.filterFirst);
    for (std::size_t send = 0; send < 2; ++send)
    {
        EXPECT_FLOAT_EQ (a.sendLevel[send], s.sendLevel[send]);
        EXPECT_EQ (a.sendPreFader[send], engine.busSettings().sendPreFader[send]);
    }
}

/** The master section as the audio side holds it equals the record. */
inline void expectMasterInSync (const DrumEngine& engine)
{
    const auto& b = engine.busSettings();
    const auto& m = engine.core.masterChainState();
    EXPECT_EQ (m.filterType, b.masterFilterType);
    EXPECT_EQ (m.filterStyle, b.masterFilterStyle);
    EXPECT_FLOAT_EQ (m.cutoff, b.masterCutoff);
    EXPECT_FLOAT_EQ (m.resonance, b.masterResonance);
    EXPECT_FLOAT_EQ (m.filterMix, b.masterFilterMix);
    EXPECT_EQ (m.filterOn, b.masterFilterOn);
    EXPECT_EQ (m.driveStyle, b.masterDriveStyle);
    EXPECT_FLOAT_EQ (m.driveAmount, b.masterDriveAmount);
    EXPECT_FLOAT_EQ (m.driveMix, b.masterDriveMix);
    EXPECT_FLOAT_EQ (m.driveLevel, b.masterDriveLevel);
    EXPECT_EQ (m.driveOn, b.masterDriveOn);
    EXPECT_EQ (m.filterFirst, b.masterFilterFirst);
    EXPECT_EQ (engine.core.isMasterBusOn(), b.masterBus.on);
}

} // namespace zem::tovens::testing
