#pragma once

// Test helpers: a signer built on libsodium (the independent side of every
// signature test) and answers in the update service's format.

#include "updater/UpdateAnswer.h"

#include <juce_core/juce_core.h>

namespace zem::tovens::test
{

/** base64url without padding, by libsodium. */
juce::String base64Url (const void* data, size_t numBytes);
juce::String base64Url (const juce::String& text);

/** A fixed Ed25519 key pair from a seed byte. */
class TestSigner
{
public:
    explicit TestSigner (unsigned char seedByte = 7);

    [[nodiscard]] const VerificationKey& publicKey() const noexcept { return key; }
    /** payload.signature, signed over the payload's base64url text. */
    [[nodiscard]] juce::String envelope (const juce::String& payloadJson) const;
    /** Signature over the given bytes, base64url. */
    [[nodiscard]] juce::String signText (const juce::String& text) const;

private:
    VerificationKey key {};
    unsigned char secret[64] {};
};

/** The payload JSON the service signs for one offer. */
juce::String offerPayload (const juce::String& product, const juce::String& latest, const juce::String& url,
                           const juce::String& sha512, int version = 1, const juce::String& kind = "update");

/** A full answer object: fields, and "signed" over the same fields. */
juce::var signedAnswer (const TestSigner& signer, const juce::String& product, const juce::String& latest,
                        const juce::String& url, const juce::String& sha512, bool updateAvailable = true);

/** A fresh empty folder under the system temporary folder, deleted with the object. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File folder;
};

} // namespace zem::tovens::test

#include "updater/Updater.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <mutex>

namespace zem::tovens::test
{

/** Stands in for the update service and its file server; called on the job thread. */
class FakeService
{
public:
    /** What the next queries get. */
    void answer (int status, const juce::var& json);
    /** A file the download may fetch; knownLength false hides its length. */
    void serve (const juce::String& url, const juce::MemoryBlock& bytes, bool knownLength = true);
    /** The next downloads deliver this many bytes, then wait until release(). */
    void holdAfter (juce::int64 bytes);
    void release();
    /** True once a held download's stream was destroyed. */
    [[nodiscard]] bool streamClosed() const { return closed.load(); }

    [[nodiscard]] int queries() const { return numQueries.load(); }
    [[nodiscard]] int downloads() const { return numDownloads.load(); }
    [[nodiscard]] juce::String lastPath() const;

    ServerFetch fetch();
    DownloadOpener opener();

private:
    mutable std::mutex lock;
    int status = 200;
    juce::var json;
    juce::String path;
    struct File { juce::MemoryBlock bytes; bool knownLength = true; };
    std::map<juce::String, File> files;
    juce::int64 holdBytes = -1;
    std::shared_ptr<juce::WaitableEvent> gate = std::make_shared<juce::WaitableEvent> (true);
    std::atomic<int> numQueries { 0 }, numDownloads { 0 };
    std::atomic<bool> closed { false };
};

/** Runs the message loop until the condition holds or 10 s have passed. */
bool pumpUntil (const std::function<bool()>& condition);

juce::String sha512Hex (const juce::MemoryBlock& bytes);
juce::MemoryBlock someBytes (size_t size, unsigned seed = 1);

} // namespace zem::tovens::test
