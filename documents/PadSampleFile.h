#pragma once

#include "engine/DrumEngine.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Decoding a sound file for a pad, the one way both deliverables do it: the
    whole file, its channels mixed down to one (their mean, as the library's
    preview hears it), since the engine plays every pad in mono. Message
    thread (it asks the engine how much sample memory is left). */
namespace zem::tovens
{

/** Longest sample a pad loads; longer files are refused before any allocation. */
inline constexpr double maxPadSampleSeconds = 600.0;
/** Fastest rate counted for that limit, so a header claiming any rate stays bounded. */
inline constexpr double maxPadSampleRateHz = 384000.0;

/** A decoded pad sample, or why there is none. */
struct PadSampleRead
{
    std::vector<float> mono;  // every frame, the mean of the file's channels; non-finite values read as 0
    double rateHz = 0.0;      // the file's rate as its reader gives it
    juce::String problem;     // empty when `mono` holds the sample

    [[nodiscard]] bool ok() const noexcept { return problem.isEmpty(); }
};

/** Decodes the file for `pad` of `engine`. Refused with a reason (and no
    samples) when it is no regular file or no reader of this build opens it,
    holds no frames, has no valid rate, is longer than maxPadSampleSeconds,
    claims more frames than an uncompressed file of its size holds, needs more
    memory than the engine has left for the pad, or a read fails. */
[[nodiscard]] PadSampleRead readPadSample (const juce::File& file, DrumEngine& engine, int pad);

} // namespace zem::tovens
