#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Fetching the starter pack archive over HTTP. The transfer itself
    (`streamPackToFile`) runs on any thread against a `PackHttpSource`, so it is
    tested without a network or a window; `SamplePackDownloader` runs it on its
    own thread behind JUCE's progress window. The server is an outside party:
    only a 200 answer whose body arrives whole counts as a download. */
namespace zem::tovens
{

/** One HTTP GET as the download needs it. */
class PackHttpSource
{
public:
    virtual ~PackHttpSource() = default;

    /** Worker thread. Opens the address; `statusCode` gets the HTTP status,
        or stays 0 when no answer came. Null when there is nothing to read. */
    virtual std::unique_ptr<juce::InputStream> open (const juce::URL& url, int& statusCode) = 0;
};

/** The real GET through JUCE's URL streams (curl here): parameters in the
    address, "User-Agent: ZEM-Tovens/1.0", 20 s to connect. */
class JuceHttpSource final : public PackHttpSource
{
public:
    std::unique_ptr<juce::InputStream> open (const juce::URL& url, int& statusCode) override;

    static constexpr int connectTimeoutMs = 20000;
};

struct PackDownloadResult
{
    bool succeeded = false;
    bool cancelled = false;
    int httpStatus = 0;   // 0 when the server never answered
    juce::String error;   // why it failed, for logs and tests; the user sees the fixed text
};

/** How the transfer reports to its runner. Both are called on the transfer's thread. */
struct PackDownloadHooks
{
    std::function<void (double)> onProgress;  // 0..1, only when the length is known
    std::function<bool()> shouldStop;         // true ends the transfer without success
};

/** Archive pieces are streamed to disk; nothing holds the whole pack. */
inline constexpr int packDownloadChunkBytes = 16384;
/** JUCE reads only 32-bit ZIP archives, so a larger body cannot be a pack;
    stopping there keeps a runaway server from filling the disk. */
inline constexpr juce::int64 maxPackArchiveBytes = 0xffffffffLL;

/** Any thread. GETs `url` into `target` (replaced; deleted again on every
    failure). Fails on no answer, a status other than 200, an unwritable
    target, a body shorter than its announced length, a read or write error,
    an oversized body or a stop request. */
[[nodiscard]] PackDownloadResult streamPackToFile (PackHttpSource& source, const juce::URL& url,
                                                   const juce::File& target, const PackDownloadHooks& hooks = {});

/** The download thread under a modal progress window titled
    "Downloading ZEM Sprigpack 1..." with a bar and a Cancel button; a cancel
    asks the thread to stop and waits up to 10 s. Message thread for
    everything but `run`. */
class SamplePackDownloader final : public juce::ThreadWithProgressWindow
{
public:
    /** `source` must outlive the downloader; null means the real HTTP source. */
    SamplePackDownloader (const juce::URL& packUrl, const juce::File& targetFile,
                          PackHttpSource* source = nullptr);
    ~SamplePackDownloader() override;

    /** Worker thread: the transfer; its outcome is read after the thread ended. */
    void run() override;

    /** Message thread, after `runThread` returned. */
    [[nodiscard]] bool wasSuccessful() const noexcept { return success; }
    [[nodiscard]] int getHttpStatus() const noexcept { return status; }
    [[nodiscard]] const PackDownloadResult& getResult() const noexcept { return result; }

    static constexpr int cancelWaitMs = 10000;

private:
    juce::URL url;
    juce::File target;
    bool success = false;
    int status = 0;
    PackDownloadResult result;
    JuceHttpSource realSource;
    PackHttpSource& http;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePackDownloader)
};

/** Message thread, blocking in a modal loop while the window shows: the
    whole download as the installer needs it. A cancel, a stop request or a
    failed transfer all give `succeeded == false`. */
[[nodiscard]] PackDownloadResult downloadWithProgressWindow (const juce::String& url, const juce::File& target,
                                                             PackHttpSource* source = nullptr);

} // namespace zem::tovens
