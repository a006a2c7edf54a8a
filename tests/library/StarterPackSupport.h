#pragma once

#include "library/SamplePackDownloader.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace zem::test
{

/** Sets or clears environment variables for a scope, restoring them after. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    void set (const char* name, const juce::String& value);
    void clear (const char* name);

private:
    void remember (const char* name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

/** One entry of a fixture archive: a stored name and its bytes. */
struct ZipItem
{
    juce::String name;
    juce::MemoryBlock data;
};

ZipItem zipText (const juce::String& name, const juce::String& text);
/** A small valid WAV file's bytes under `name`. */
ZipItem zipWav (const juce::String& name);
ZipItem zipZeros (const juce::String& name, size_t bytes);

/** Builds an archive with JUCE's writer (deflated); returns its bytes. */
juce::MemoryBlock buildZip (const std::vector<ZipItem>& items, int compression = 9);
/** Writes bytes to a file, replacing it. */
juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);

/** Byte offsets of the central-directory headers, in entry order. */
std::vector<size_t> centralHeaderOffsets (const juce::MemoryBlock& zip);
/** Rewrites a 32-bit little-endian field at an offset. */
void patchUint32 (juce::MemoryBlock& zip, size_t offset, juce::uint32 value);

/** An HTTP source answering from memory, optionally breaking off after `breakAfter` bytes. */
class FakeHttpSource final : public zem::tovens::PackHttpSource
{
public:
    FakeHttpSource (int status, juce::MemoryBlock body, bool answers = true);
    std::unique_ptr<juce::InputStream> open (const juce::URL& url, int& statusCode) override;

    std::optional<juce::int64> breakAfter;   // the stream still announces the whole length
    std::function<void()> onRead;            // called before every read (worker thread)
    int opened = 0;
    juce::String lastUrl;

private:
    int status;
    juce::MemoryBlock body;
    bool answers;
};

} // namespace zem::test
