/*
 * Writes float channels as a WAV file, or whatever a callback produces, into a temporary file that
 * can then take the target's place. wavWriter packs the samples, depth and cancel flag into such a
 * callback; writeTemporaryFile opens the stream, runs the callback and flushes;
 * writeThroughTemporaryFile adds the making of the temporary file and the final replace. The two
 * writeLoopWav overloads differ in who holds the temporary file, and so in who decides when the
 * target is replaced. Each step runs only after the one before succeeded, and the first failure
 * comes back as a juce::Result with its text.
 */
#include "documents/LoopExportFiles.h"

#include "documents/FolderPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace zem::tovens::loop_export
{

namespace
{
    constexpr size_t streamBufferBytes = 32768;
    // Frames handed to the writer at a time. The cancel flag is read once per chunk, so this also
    // sets how much is still written after a cancel: at 48000 Hz about 1.4 seconds of audio.
    constexpr std::size_t wavChunkFrames = 65536;

    /** Lets a writer that deletes its stream write to one we keep, so the
        flush and the stream's status can still be checked after it closes. */
    class BorrowedStream final : public juce::OutputStream
    {
    public:
        explicit BorrowedStream (juce::OutputStream& s) noexcept : target (s) {}
        void flush() override { target.flush(); }
        bool setPosition (juce::int64 position) override { return target.setPosition (position); }
        juce::int64 getPosition() override { return target.getPosition(); }
        bool write (const void* data, size_t bytes) override { return target.write (data, bytes); }
        bool writeRepeatedByte (juce::uint8 byte, size_t count) override { return target.writeRepeatedByte (byte, count); }

    private:
        // Not owned: the stream must outlive the writer that holds this wrapper. It does, being a
        // local of writeTemporaryFile, which is still running the callback when the writer is
        // deleted.
        juce::OutputStream& target;
    };

    /** The WAV file's writer for `writeTemporaryFile`; null for a depth there is no format of. */
    std::function<juce::Result (juce::OutputStream&)> wavWriter (const std::vector<std::vector<float>>& channels,
                                                                 double sampleRate, int bitsPerSample,
                                                                 const std::atomic<bool>* cancel)
    {
        // The empty function is what both writeLoopWav overloads test for, so an unsupported depth
        // fails before a stream is opened.
        if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
            return {};
        // The channels are captured by reference and the flag by pointer, so the callback must run
        // while the caller's data lives. Both writeLoopWav overloads run it before they return.
        return [&channels, sampleRate, bitsPerSample, cancel] (juce::OutputStream& stream)
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
                new BorrowedStream (stream), sampleRate, static_cast<unsigned int> (channels.size()), bitsPerSample, {}, 0));
            if (writer == nullptr)
                return juce::Result::fail ("no WAV file of " + juce::String (channels.size()) + " channels at "
                                           + juce::String (sampleRate) + " Hz");

            const std::size_t frames = channels.empty() ? 0 : channels.front().size();
            std::vector<const float*> pointers (channels.size());
            for (std::size_t start = 0; start < frames; start += wavChunkFrames)
            {
                // Relaxed order is enough, as the flag only says stop and no other data is read on
                // the strength of it.
                if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
                    return juce::Result::fail ("cancelled");
                // The last chunk takes what is left: 150000 frames go out as 65536, 65536 and
                // 18928.
                const std::size_t count = std::min (wavChunkFrames, frames - start);
                for (std::size_t c = 0; c < channels.size(); ++c)
                {
                    // A shorter channel than the first would be read past its end.
                    if (channels[c].size() < start + count)
                        return juce::Result::fail ("the channels differ in length");
                    pointers[c] = channels[c].data() + start;
                }
                if (! writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), static_cast<int> (count)))
                    return juce::Result::fail ("the samples could not be written");
            }
            writer.reset();   // writes the final header
            return juce::Result::ok();
        };
    }

    juce::Result noDepth (int bitsPerSample)
    {
        return juce::Result::fail ("no " + juce::String (bitsPerSample) + "-bit WAV format");
    }
} // namespace

juce::Result writeTemporaryFile (const TemporaryBeside& temporary,
                                 const std::function<juce::Result (juce::OutputStream&)>& write)
{
    if (temporary.path().empty())
        return juce::Result::fail (juce::String::fromUTF8 (temporary.problem().data(), (int) temporary.problem().size()));

    // Prefers the stream's own error text and falls back to the given words when it has none.
    const auto systemError = [] (const juce::Result& status, const char* otherwise) {
        return juce::Result::fail (status.getErrorMessage().isNotEmpty() ? status.getErrorMessage()
                                                                         : juce::String (otherwise));
    };
    const auto& path = temporary.path().native();
    // JUCE opens an existing file at its end and keeps what it holds, so the temporary file must
    // still be empty here; a second write into the same one would be appended to the first.
    juce::FileOutputStream stream (juce::File::createFileWithoutCheckingPath (stringOfBytes (path)), streamBufferBytes);
    if (! stream.openedOk())
        return systemError (stream.getStatus(), "the file could not be opened");
    // A failed stream explains more than the callback can: on a full disk the system's text
    // replaces "the samples could not be written". With the stream in order, the callback's own
    // result, such as "cancelled", passes through unchanged.
    if (const auto written = write (stream); written.failed())
        return stream.getStatus().failed() ? systemError (stream.getStatus(), "") : written;
    // Up to a buffer's worth of bytes may still be waiting, so a write error can first show here.
    // The status has to be read after the flush, not before.
    stream.flush();
    if (stream.getStatus().failed())
        return systemError (stream.getStatus(), "the file could not be written");
    return juce::Result::ok();
}

juce::Result writeThroughTemporaryFile (const juce::File& target,
                                        const std::function<juce::Result (juce::OutputStream&)>& write)
{
    if (target == juce::File())
        return juce::Result::fail ("no file named");
    // A folder in the target's place is never replaced (JUCE would remove an empty one).
    if (target.isDirectory())
        return juce::Result::fail ("a folder has that name");

    // Made new beside the target, so that a write killed half-way is
    // recognised and removed by the next one that succeeds.
    TemporaryBeside temporary (target.getFullPathName().toStdString());
    // The stream is local to writeTemporaryFile and therefore closed once this returns, so the
    // replace below works on a complete file that is no longer open here.
    if (const auto written = writeTemporaryFile (temporary, write); written.failed())
        return written;
    // The temporary file is removed by its destructor unless it replaced the target.
    if (const auto replaced = temporary.replaceTarget(); ! replaced.ok)
        return juce::Result::fail (juce::String::fromUTF8 (replaced.error.data(), (int) replaced.error.size()));
    return juce::Result::ok();
}

juce::Result writeLoopWav (const TemporaryBeside& into, const std::vector<std::vector<float>>& channels,
                           double sampleRate, int bitsPerSample, const std::atomic<bool>* cancel)
{
    const auto writer = wavWriter (channels, sampleRate, bitsPerSample, cancel);
    return writer ? writeTemporaryFile (into, writer) : noDepth (bitsPerSample);
}

juce::Result writeLoopWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                           int bitsPerSample, const std::atomic<bool>* cancel)
{
    const auto writer = wavWriter (channels, sampleRate, bitsPerSample, cancel);
    return writer ? writeThroughTemporaryFile (file, writer) : noDepth (bitsPerSample);
}

} // namespace zem::tovens::loop_export
