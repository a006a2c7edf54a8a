#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

/** The drum pack's default kit (the kit file the starter pack ships, the one
    the main view loads after a scan) as the processor applies it before any
    editor opens: which sample each pad plays at what level and mute group,
    its reverb send, and which pads the rings and the centre lane play. So a
    fresh plug-in instance plays the same kit and groove as the program.
    Message thread. */
namespace zem::tovens
{

struct PluginDefaultKit
{
    static constexpr int padCount = 16;
    static constexpr int ringCount = 4;

    std::array<juce::String, padCount> files;   // relative to the pack folder, "/" separated; empty: none
    std::array<float, padCount> gains {};        // linear
    std::array<int, padCount> muteGroups {};     // 0..4
    std::array<float, padCount> reverbSends {};  // send B, 0..1
    std::array<std::uint32_t, ringCount> ringPads {}, ringInverts {};
    int centrePad = 0;                           // 0..15
};

/** Reads packFolder/"<name>.zkit"; nothing when it is missing or not a kit. */
[[nodiscard]] std::optional<PluginDefaultKit> readPluginDefaultKit (const juce::File& packFolder, const juce::String& kitName);

} // namespace zem::tovens
