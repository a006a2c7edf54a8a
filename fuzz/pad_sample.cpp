// fuzz-libs: zem::documents
// Decodes arbitrary bytes as a pad's sample. A refused file leaves no samples
// and says why; a decoded one has a valid rate, only finite samples, and for
// an uncompressed file no more frames than its bytes can hold.
#include "documents/PadSampleFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("zem_fuzz_pad_" + juce::String ((int) getpid()) + ".wav");
    static zem::tovens::DrumEngine* engine = [] { return new zem::tovens::DrumEngine(); }();
    if (! file.replaceWithData (data, size))
        return 0;

    const auto read = zem::tovens::readPadSample (file, *engine, 0);
    if (! read.ok() && ! read.mono.empty())
        std::abort();
    if (read.ok() && (read.mono.empty() || ! (read.rateHz > 0.0)))
        std::abort();
    for (const auto s : read.mono)
        if (! std::isfinite (s))
            std::abort();
    if (read.ok() && size >= 4 && (std::memcmp (data, "RIFF", 4) == 0 || std::memcmp (data, "FORM", 4) == 0)
        && read.mono.size() > size)
        std::abort();
    return 0;
}
