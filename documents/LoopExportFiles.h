#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/** Safe writing of the loop export's files: everything goes to a temporary
    file beside the target, which replaces the target only after a complete,
    flushed write. On any failure the old target stays as it was and the
    temporary file is deleted. Export thread or message thread. */
namespace zem::tovens::loop_export
{

/** Opens a temporary file beside target (32768-byte buffer), lets write fill
    it, flushes and closes it and moves it over the target. Fails, saying why
    (the system's error text where the system refused), when the stream
    cannot be opened, write fails, the flush fails or the replace fails. */
juce::Result writeThroughTemporaryFile (const juce::File& target,
                                        const std::function<juce::Result (juce::OutputStream&)>& write);

/** Writes the channels as a WAV file: one channel per vector, as many frames
    as the first holds, 16 or 24 bits integer or 32 bits float (any other
    depth fails), no metadata. A set cancel flag stops the write, which then
    fails and leaves the target alone. */
juce::Result writeLoopWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                           int bitsPerSample, const std::atomic<bool>* cancel = nullptr);

} // namespace zem::tovens::loop_export
