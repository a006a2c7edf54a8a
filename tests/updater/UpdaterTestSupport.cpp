/*
 * Builds signed update offers and plays the update service in process. signedAnswer puts an
 * offer's fields in the open and repeats them in an envelope, for which TestSigner encodes the
 * payload JSON and signs that encoded text. FakeService hands out two callbacks, fetch and opener,
 * that hold a pointer to it and read its answer, file map and hold point under one mutex, so it
 * must outlive both callbacks and the streams they open. Each opened file comes out as a
 * HeldStream, which can stop at a byte offset until release() opens the shared gate.
 */
#include "UpdaterTestSupport.h"

#include <sodium.h>

#include <vector>

namespace zem::tovens::test
{

juce::String base64Url (const void* data, size_t numBytes)
{
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The macro counts the closing zero, which juce::String needs to find the end: a 64-byte
    // signature takes 86 characters plus one.
    std::vector<char> out (sodium_base64_ENCODED_LEN (numBytes, variant));
    sodium_bin2base64 (out.data(), out.size(), static_cast<const unsigned char*> (data), numBytes, variant);
    return juce::String (out.data());
}

juce::String base64Url (const juce::String& text)
{
    const auto s = text.toStdString();
    return base64Url (s.data(), s.size());
}

TestSigner::TestSigner (unsigned char seedByte)
{
    // A repeated sodium_init returns 1, which is no error, so a test may build several signers.
    if (sodium_init() < 0)
        jassertfalse;
    unsigned char seed[32];
    // The cast keeps the low eight bits: from seed byte 7 the bytes run 7, 20, 33 and end at 410 -
    // 256 = 154. The same seed byte gives the same key pair.
    for (int i = 0; i < 32; ++i)
        seed[i] = (unsigned char) (seedByte + i * 13);
    crypto_sign_seed_keypair (key.data(), secret, seed);
}

juce::String TestSigner::signText (const juce::String& text) const
{
    const auto s = text.toStdString();
    unsigned char sig[64];
    crypto_sign_detached (sig, nullptr, reinterpret_cast<const unsigned char*> (s.data()), s.size(), secret);
    return base64Url (sig, 64);
}

juce::String TestSigner::envelope (const juce::String& payloadJson) const
{
    const auto payload = base64Url (payloadJson);
    // The base64url alphabet has no dot, so this one splits the two parts without doubt.
    return payload + "." + signText (payload);
}

juce::String offerPayload (const juce::String& product, const juce::String& latest, const juce::String& url,
                           const juce::String& sha512, int version, const juce::String& kind)
{
    // The juce::var built from it below takes over the reference-counted object, so nothing
    // deletes it here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("v", version);
    o->setProperty ("kind", kind);
    o->setProperty ("product", product);
    o->setProperty ("latest", latest);
    o->setProperty ("url", url);
    o->setProperty ("sha512", sha512);
    return juce::JSON::toString (juce::var (o), true);
}

juce::var signedAnswer (const TestSigner& signer, const juce::String& product, const juce::String& latest,
                        const juce::String& url, const juce::String& sha512, bool updateAvailable)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("product", product);
    o->setProperty ("latest", latest);
    o->setProperty ("url", url);
    o->setProperty ("sha512", sha512);
    o->setProperty ("update_available", updateAvailable);
    o->setProperty ("signed", signer.envelope (offerPayload (product, latest, url, sha512)));
    return juce::var (o);
}

TempFolder::TempFolder()
    // A random name: ctest runs many test processes at once, and a merely
    // "non-existent" name could be taken by two of them before either creates it.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("zem-updater-test-" + juce::String::toHexString (juce::Random().nextInt64())))
{
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

} // namespace zem::tovens::test

namespace zem::tovens::test
{
namespace
{
/** Serves a block, optionally hiding its length and waiting at a point until a gate opens. */
class HeldStream : public juce::InputStream
{
public:
    HeldStream (juce::MemoryBlock b, bool known, juce::int64 holdAt, std::shared_ptr<juce::WaitableEvent> g,
                std::atomic<bool>& closedFlag)
        : bytes (std::move (b)), knownLength (known), hold (holdAt), gate (std::move (g)), closed (closedFlag)
    {
    }
    ~HeldStream() override { closed = true; }

    juce::int64 getTotalLength() override { return knownLength ? (juce::int64) bytes.getSize() : -1; }
    bool isExhausted() override { return position >= (juce::int64) bytes.getSize(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }
    int read (void* dest, int maxBytes) override
    {
        // A stream waits once at its hold point, then clears it. The result of the wait is
        // ignored, so without release() the read goes on after 20 s instead of hanging the test.
        if (hold >= 0 && position >= hold)
        {
            gate->wait (20000);
            hold = -1;
        }
        auto n = std::min<juce::int64> (maxBytes, (juce::int64) bytes.getSize() - position);
        // Cuts the read short at the hold point: with a hold at 100 and reads of 64, the caller
        // gets 64, then 36, and the next read waits.
        if (hold >= 0)
            n = std::min (n, hold - position);
        if (n <= 0)
            return 0;
        std::memcpy (dest, static_cast<const char*> (bytes.getData()) + position, (size_t) n);
        position += n;
        return (int) n;
    }

private:
    juce::MemoryBlock bytes;
    bool knownLength;
    juce::int64 hold, position = 0;
    std::shared_ptr<juce::WaitableEvent> gate;
    std::atomic<bool>& closed;
};
} // namespace

void FakeService::answer (int s, const juce::var& j)
{
    std::lock_guard<std::mutex> g (lock);
    status = s;
    json = j;
}

void FakeService::serve (const juce::String& url, const juce::MemoryBlock& bytes, bool knownLength)
{
    std::lock_guard<std::mutex> g (lock);
    files[url] = { bytes, knownLength };
}

void FakeService::holdAfter (juce::int64 bytes)
{
    std::lock_guard<std::mutex> g (lock);
    holdBytes = bytes;
    gate->reset();
}

// The event is a manual-reset one, so the gate stays open for later downloads until holdAfter()
// closes it again.
void FakeService::release() { gate->signal(); }

juce::String FakeService::lastPath() const
{
    std::lock_guard<std::mutex> g (lock);
    return path;
}

ServerFetch FakeService::fetch()
{
    return [this] (const juce::String& method, const juce::String& p, const juce::var&) {
        std::lock_guard<std::mutex> g (lock);
        ++numQueries;
        path = method + " " + p;
        HttpResponse r;
        r.status = status;
        r.json = status == 0 ? juce::var() : json;
        return r;
    };
}

DownloadOpener FakeService::opener()
{
    return [this] (const juce::String& url, int) -> std::unique_ptr<juce::InputStream> {
        std::lock_guard<std::mutex> g (lock);
        // Counted before the lookup, so a request for an unknown URL counts too.
        ++numDownloads;
        const auto it = files.find (url);
        if (it == files.end())
            return nullptr;
        closed = false;
        // The stream gets its own copy of the bytes, so a later serve() for the same URL leaves a
        // running download alone.
        return std::make_unique<HeldStream> (it->second.bytes, it->second.knownLength, holdBytes, gate, closed);
    };
}

bool pumpUntil (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

juce::String sha512Hex (const juce::MemoryBlock& bytes)
{
    unsigned char d[64];
    crypto_hash_sha512 (d, static_cast<const unsigned char*> (bytes.getData()), bytes.getSize());
    // Group size 0 puts no spaces between the bytes, which gives 128 digits in a row.
    return juce::String::toHexString (d, 64, 0);
}

juce::MemoryBlock someBytes (size_t size, unsigned seed)
{
    juce::MemoryBlock b (size);
    // Seeded, so the same size and seed give the same bytes in each run.
    juce::Random r ((juce::int64) seed);
    for (size_t i = 0; i < size; ++i)
        b[i] = (char) r.nextInt (256);
    return b;
}

} // namespace zem::tovens::test
