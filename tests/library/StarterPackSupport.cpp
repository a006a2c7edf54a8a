/*
 * Builds the fixtures of the sample pack tests: scoped environment variables, archives made in
 * memory, and an HTTP source that answers from a block of bytes. The zip helpers make items,
 * buildZip turns them into an archive, and centralHeaderOffsets with patchUint32 then falsifies
 * single header fields. FakeHttpSource hands out a stream that can stop before the length it
 * announces, which is how a lost connection is played.
 */
#include "StarterPackSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace zem::test
{

ScopedEnvironment::~ScopedEnvironment()
{
    // Newest first, so that a variable changed twice ends at its first value. After clear and then
    // set, the saved values are the original and "unset"; undoing them in reverse order leaves the
    // original.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->second.has_value())
            ::setenv (it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv (it->first.c_str());
    }
}

void ScopedEnvironment::remember (const char* name)
{
    // The text is copied at once, because a later setenv may invalidate the pointer that getenv
    // returned.
    const char* old = std::getenv (name);
    saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
}

void ScopedEnvironment::set (const char* name, const juce::String& value)
{
    remember (name);
    ::setenv (name, value.toRawUTF8(), 1);
}

void ScopedEnvironment::clear (const char* name)
{
    remember (name);
    ::unsetenv (name);
}

ZipItem zipText (const juce::String& name, const juce::String& text)
{
    return { name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
}

ZipItem zipWav (const juce::String& name)
{
    juce::MemoryBlock bytes;
    {
        // The writer takes over the stream. Both must be gone before bytes is returned, since the
        // WAV header is completed and the block trimmed to its final size only on destruction; the
        // inner scope sees to that.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 64);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, (float) std::sin (i * 0.3) * 0.5f);
        writer->writeFromAudioSampleBuffer (buffer, 0, 64);
    }
    return { name, bytes };
}

ZipItem zipZeros (const juce::String& name, size_t bytes)
{
    return { name, juce::MemoryBlock (bytes, true) };
}

juce::MemoryBlock buildZip (const std::vector<ZipItem>& items, int compression)
{
    juce::ZipFile::Builder builder;
    for (const auto& item : items)
        builder.addEntry (new juce::MemoryInputStream (item.data, true), compression, item.name,
                          juce::Time (2024, 0, 1, 12, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

std::vector<size_t> centralHeaderOffsets (const juce::MemoryBlock& zip)
{
    std::vector<size_t> offsets;
    const auto* data = static_cast<const unsigned char*> (zip.getData());
    // Written as i + 4 <= size so that a block under four bytes gives no pass; size - 4 would wrap
    // around. The signature is searched for in all bytes, so callers check the number of hits.
    for (size_t i = 0; i + 4 <= zip.getSize(); ++i)
        if (data[i] == 0x50 && data[i + 1] == 0x4b && data[i + 2] == 0x01 && data[i + 3] == 0x02)
            offsets.push_back (i);
    return offsets;
}

void patchUint32 (juce::MemoryBlock& zip, size_t offset, juce::uint32 value)
{
    auto* data = static_cast<unsigned char*> (zip.getData());
    for (int b = 0; b < 4; ++b)
        data[offset + (size_t) b] = (unsigned char) ((value >> (8 * b)) & 0xff);
}

namespace
{
/** Announces the whole body but ends early, as a dropped connection reads. */
class BreakingStream final : public juce::InputStream
{
public:
    BreakingStream (const juce::MemoryBlock& data, std::optional<juce::int64> breakAt, std::function<void()> hook)
        : body (data), limit (breakAt.value_or ((juce::int64) data.getSize())), onRead (std::move (hook)) {}

    juce::int64 getTotalLength() override { return (juce::int64) body.getSize(); }
    bool isExhausted() override { return position >= limit; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override { position = juce::jlimit ((juce::int64) 0, limit, p); return true; }
    int read (void* dest, int howMany) override
    {
        if (onRead != nullptr)
            onRead();
        // With 100000 bytes and a break at 40000, a read at position 40000 returns 0 while
        // getTotalLength still says 100000.
        const auto n = (int) juce::jmin ((juce::int64) howMany, limit - position);
        if (n <= 0)
            return 0;
        std::memcpy (dest, static_cast<const char*> (body.getData()) + position, (size_t) n);
        position += n;
        return n;
    }

private:
    juce::MemoryBlock body;
    juce::int64 limit, position = 0;
    std::function<void()> onRead;
};
} // namespace

FakeHttpSource::FakeHttpSource (int statusToAnswer, juce::MemoryBlock bodyToSend, bool answersAtAll)
    : status (statusToAnswer), body (std::move (bodyToSend)), answers (answersAtAll)
{
}

std::unique_ptr<juce::InputStream> FakeHttpSource::open (const juce::URL& url, int& statusCode)
{
    // Attempts are counted even when no answer follows; statusCode then keeps the caller's value.
    // breakAfter and onRead are copied into the stream here, so set them before the call.
    ++opened;
    lastUrl = url.toString (true);
    if (! answers)
        return nullptr;
    statusCode = status;
    return std::make_unique<BreakingStream> (body, breakAfter, onRead);
}

} // namespace zem::test
