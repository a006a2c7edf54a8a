#pragma once

// The update service's JSON-over-HTTP transport and the trust decision on its
// answer. Everything here runs on the updater's background job with values
// copied from its Config; none of it touches shared state.

#include "documents/JsonGuard.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>

namespace zem::tovens
{

/** Ed25519 public key that vouches for the service's answers. */
using VerificationKey = std::array<std::uint8_t, 32>;

/** One HTTP exchange: status 0 when no connection was made; json void when
    there was no answer or it was not JSON. */
struct HttpResponse
{
    int status = 0;
    juce::var json;
};

/** Server transport: (method, path, body) -> response. The path begins with "/". */
using ServerFetch = std::function<HttpResponse (const juce::String& method, const juce::String& path,
                                                const juce::var& body)>;

/** The result of one update query. minSupported, notes and required are kept for display only. */
struct UpdateInfo
{
    bool hasData = false;   // the answer carried a non-empty "latest"
    bool reached = false;   // the server answered with a status 200..299
    juce::String latest, minSupported, notes, url, sha512;
    bool updateAvailable = false;
    bool required = false;
};

/** The default transport: GET or POST of base address + path with a JSON
    content type, 10 s connection time-out, no retries. Never throws. */
HttpResponse httpJsonRequest (const juce::String& baseAddress, const juce::String& method,
                              const juce::String& path, const juce::var& body);

/** What an answer of the service, and the payload signed inside it, may be:
    a flat object of a few short texts, so a few hundred kilobytes is plenty. */
inline constexpr JsonTextLimits updateAnswerLimits { 256 * 1024, 32, 10000 };

/** Reads an answer body with the size cap of updateAnswerLimits in force
    while it is read, then parses it through the shared JSON guard; void when
    it is larger, refused or not JSON. */
juce::var readUpdateAnswer (juce::InputStream& stream);

/** "/v1/update?product=...&version=...&os=..." with product and version escaped. */
juce::String updateQueryPath (const juce::String& productId, const juce::String& version,
                              const juce::String& platform);

/** Reads a 2xx answer to the query of this product at this running version.
    url and sha512 survive, and updateAvailable is true (when the answer says
    so), only when the signed envelope vouches for them with this key: its
    payload is an offer ("kind" "update") of exactly this product, at the
    answer's "latest", which must be newer than the running version, with the
    answer's url and digest. The unsigned part alone never makes an update
    available. */
UpdateInfo parseUpdateInfo (const juce::var& answer, const VerificationKey& key, const juce::String& productId,
                            const juce::String& runningVersion);

/** True when `candidate` is a later version than `running`: both dotted decimal
    numbers ("1.2.0"), compared part by part, a missing part counting as 0.
    False when either is anything else. */
bool isNewerVersion (const juce::String& candidate, const juce::String& running);

/** The payload object of "payload.signature" (base64url, no padding) when the
    signature over the payload's base64url text verifies and "v" is 1; else void. */
juce::var verifySignedEnvelope (const juce::String& envelope, const VerificationKey& key);

/** base64url without padding; false on any character outside the alphabet. out is emptied first. */
bool base64UrlDecode (const juce::String& text, juce::MemoryBlock& out);

/** True when a download address from an answer may be opened: https, or the
    scheme, host and port of the configured service itself. No credentials in
    the address, no white space or control characters. */
bool isAllowedDownloadUrl (const juce::String& url, const juce::String& serviceBaseAddress);

/** True for a key of all zero bytes, which stands for "no key configured". */
bool isUnsetKey (const VerificationKey& key) noexcept;

} // namespace zem::tovens
