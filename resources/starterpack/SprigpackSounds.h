#pragma once

#include <array>
#include <string>
#include <vector>

/** The sixteen drum sounds of the starter pack "ZEM Sprigpack 1", synthesised
    from nothing but arithmetic (sine sweeps, filtered noise, square clusters)
    with fixed seeds, so every build writes the same samples. Plain C++: the
    generator runs while the program is being built. */
namespace zem::sprigpack
{

inline constexpr int sampleRate = 48000;
/** Every sound peaks here (-1 dBFS). */
inline constexpr double peakLevel = 0.8912509381337456;

/** One rendered sound: its file name without extension and its mono samples
    (peak `peakLevel`, no DC, the hit at frame 0, the last sample exactly 0). */
struct Sound
{
    std::string name;
    std::vector<double> samples;
};

/** The sounds in pad order: "808 Kick", "Trap Snare", ... "Hard Flam". */
[[nodiscard]] std::vector<Sound> renderSounds();

/** The pad names in pad order, as the main view prefers them. */
[[nodiscard]] const std::array<const char*, 16>& soundNames() noexcept;

} // namespace zem::sprigpack
