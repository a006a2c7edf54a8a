// fuzz-libs: zem::library
// Decodes arbitrary bytes as an audio file. A decode that fails leaves no
// samples; one that succeeds stays within the frame cap and, for an
// uncompressed file, within what the file's bytes can hold.
#include "library/AudioFileMono.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("zem_fuzz_audio_" + juce::String ((int) getpid()) + ".wav");
    if (! file.replaceWithData (data, size))
        return 0;

    std::vector<float> samples { 1.0f };
    double rate = -1.0;
    const bool decoded = zem::ui::readAudioFileMono (file, samples, rate, 600.0);
    if (! decoded && (! samples.empty() || rate != -1.0))
        std::abort();
    if (decoded && (! (rate > 0.0) || samples.size() > (size_t) zem::ui::maxDecodeFrames))
        std::abort();
    if (decoded && size >= 4 && (std::memcmp (data, "RIFF", 4) == 0 || std::memcmp (data, "FORM", 4) == 0)
        && samples.size() > size)
        std::abort();
    return 0;
}
