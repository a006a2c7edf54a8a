#pragma once

#include "documents/DocumentFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/** Safe writing of the loop export's files: everything goes to a temporary
    file beside the target, which replaces the target only after a complete,
    flushed write (for the WAV and MIDI pair, only after both were written).
    On any failure the old target stays as it was and the temporary file is
    deleted. Export thread or message thread. */
namespace zem::tovens::loop_export
{

/** Lets write fill the temporary file (32768-byte buffer), then flushes and
    closes it; its target is not touched. Fails, saying why (the system's
    error text where the system refused), when the temporary file could not
    be made or opened, write fails or the flush fails. */
juce::Result writeTemporaryFile (const TemporaryBeside& temporary,
                                 const std::function<juce::Result (juce::OutputStream&)>& write);

/** `writeTemporaryFile` into a new temporary file beside target, which then
    replaces the target; a failure of the replace fails too. */
juce::Result writeThroughTemporaryFile (const juce::File& target,
                                        const std::function<juce::Result (juce::OutputStream&)>& write);

/** Writes the channels as a WAV file into the temporary file: one channel
    per vector, as many frames as the first holds, 16 or 24 bits integer or
    32 bits float (any other depth fails), no metadata. A set cancel flag
    stops the write, which then fails. */
juce::Result writeLoopWav (const TemporaryBeside& into, const std::vector<std::vector<float>>& channels,
                           double sampleRate, int bitsPerSample, const std::atomic<bool>* cancel = nullptr);

/** The same through a temporary file of its own, which replaces `file` only
    after a complete write. */
juce::Result writeLoopWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                           int bitsPerSample, const std::atomic<bool>* cancel = nullptr);

} // namespace zem::tovens::loop_export
