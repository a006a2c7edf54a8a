/*
 * Transfers one archive over HTTP into a file and returns the outcome as a value. streamPackToFile
 * does the work on the calling thread, and its failure exits go through `failed`, which also
 * deletes the target. SamplePackDownloader runs that transfer on its own thread and wires progress
 * and the stop flag in through hooks. downloadWithProgressWindow reads the outcome once runThread
 * has returned, and turns a cancelled run into a failure even if the bytes all arrived.
 */
#include "library/SamplePackDownloader.h"

#include "library/StarterPack.h"

namespace zem::tovens
{

namespace
{
bool isWebAddress (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();
    return scheme == "http" || scheme == "https";
}

// Deletes whatever stands at the target, an older archive included: even a request that got no
// answer leaves no previous file to fall back on.
PackDownloadResult failed (const juce::File& target, int status, juce::String why, bool cancelled = false)
{
    target.deleteFile();
    PackDownloadResult result;
    result.httpStatus = status;
    result.error = std::move (why);
    result.cancelled = cancelled;
    return result;
}
} // namespace

std::unique_ptr<juce::InputStream> JuceHttpSource::open (const juce::URL& url, int& statusCode)
{
    // JUCE would read a file:// address straight from disk: only the web goes out.
    if (! isWebAddress (url))
        return nullptr;

    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders ("User-Agent: ZEM-Tovens/1.0")
                             .withConnectionTimeoutMs (connectTimeoutMs)
                             .withStatusCode (&statusCode);
    return url.createInputStream (options);
}

PackDownloadResult streamPackToFile (PackHttpSource& source, const juce::URL& url, const juce::File& target,
                                     const PackDownloadHooks& hooks)
{
    const auto stopRequested = [&hooks] { return hooks.shouldStop != nullptr && hooks.shouldStop(); };

    int status = 0;
    auto in = source.open (url, status);
    if (in == nullptr)
        return failed (target, status, "no answer from " + url.toString (false));
    if (status != 200)
        return failed (target, status, "the server answered " + juce::String (status));

    // A planted link at the fixed name would send the body elsewhere: remove the name first.
    target.deleteFile();
    // JUCE gives -1 for an unknown length. That passes this check, turns off progress and the
    // final length comparison, and leaves the running count in the loop as the only size limit.
    const auto total = in->getTotalLength();
    if (total > maxPackArchiveBytes)
        return failed (target, status, "the archive is larger than a pack can be");

    juce::int64 written = 0;
    {
        // FileOutputStream appends to an existing file, so the deletion above also keeps old bytes
        // out. The block closes the file before the length is judged and success returned.
        juce::FileOutputStream out (target, packDownloadChunkBytes);
        if (out.failedToOpen())
            return failed (target, status, "cannot write " + target.getFullPathName());

        juce::HeapBlock<char> buffer (packDownloadChunkBytes);
        while (! in->isExhausted())
        {
            const auto got = in->read (buffer, packDownloadChunkBytes);
            if (got < 0)
                return failed (target, status, "the connection failed");
            // Ends the loop here, as a stream that gives no bytes yet never reports itself
            // exhausted would spin; the length check below then decides.
            if (got == 0)
                break;
            written += got;
            if (written > maxPackArchiveBytes)
                return failed (target, status, "the archive is larger than a pack can be");
            if (! out.write (buffer, (size_t) got))
                return failed (target, status, "cannot write " + target.getFullPathName());
            if (total > 0 && hooks.onProgress != nullptr)
                hooks.onProgress ((double) written / (double) total);
            // Polled once per chunk, so a stop waits for the current read to return, and one seen
            // after the last chunk still discards the download.
            if (stopRequested())
                return failed (target, status, "cancelled", true);
        }

        // Writes are buffered, so a full disk may show up only when the last bytes are flushed.
        out.flush();
        if (out.getStatus().failed())
            return failed (target, status, "cannot write " + target.getFullPathName());
    }

    // A connection that drops mid-body reads like the end of the stream.
    if (total >= 0 && written != total)
        return failed (target, status,
                       "the download broke off after " + juce::String (written) + " of " + juce::String (total) + " bytes");

    PackDownloadResult result;
    result.succeeded = true;
    result.httpStatus = status;
    return result;
}

SamplePackDownloader::SamplePackDownloader (const juce::URL& packUrl, const juce::File& targetFile, PackHttpSource* source)
    : juce::ThreadWithProgressWindow (juce::String ("Downloading ") + starterPackName + "...", true, true, cancelWaitMs),
      url (packUrl),
      target (targetFile),
      http (source != nullptr ? *source : realSource)
{
}

SamplePackDownloader::~SamplePackDownloader()
{
    // The thread reads our members: it must be gone before they are.
    stopThread (cancelWaitMs);
}

void SamplePackDownloader::run()
{
    PackDownloadHooks hooks;
    hooks.onProgress = [this] (double fraction) { setProgress (fraction); };
    hooks.shouldStop = [this] { return threadShouldExit(); };
    result = streamPackToFile (http, url, target, hooks);
    status = result.httpStatus;
    success = result.succeeded;
}

PackDownloadResult downloadWithProgressWindow (const juce::String& url, const juce::File& target, PackHttpSource* source)
{
    SamplePackDownloader downloader (juce::URL (url), target, source);
    const auto finished = downloader.runThread (juce::Thread::Priority::normal);
    auto result = downloader.getResult();
    // Cancel can land just as the last bytes arrive: the transfer then says succeeded while
    // runThread returned false. That case ends as cancelled, not succeeded, with the file deleted.
    if (! finished || downloader.threadShouldExit() || ! downloader.wasSuccessful())
    {
        result.cancelled = result.cancelled || ! finished;
        result.succeeded = false;
        target.deleteFile();
    }
    return result;
}

} // namespace zem::tovens
