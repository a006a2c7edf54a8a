/*
 * Queries the update service and decides how much of its answer counts. updateQueryPath builds the
 * query, httpJsonRequest sends it and reads the body through readUpdateAnswer, and parseUpdateInfo
 * turns the parsed JSON into an UpdateInfo. That last step calls verifySignedEnvelope, which
 * checks the Ed25519 signature before it parses the payload, and then compares the payload with
 * the unsigned fields. isAllowedDownloadUrl is a separate check that parseUpdateInfo does not
 * make. Refused input comes back as void, false or default values.
 */
#include "updater/UpdateAnswer.h"

#include "updater/Ed25519.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zem::tovens
{
namespace
{
int base64UrlValue (juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z') return (int) (c - 'A');
    if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 26;
    if (c >= '0' && c <= '9') return (int) (c - '0') + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

juce::String escapeParameter (const juce::String& text)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String out;
    const char* utf8 = text.toRawUTF8();
    // Works on UTF-8 bytes, so é becomes %C3%A9. The unsigned type keeps c >> 4 within 0..15 for
    // bytes above 127.
    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const auto c = *p;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                          || c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')';
        if (keep)
            out << (char) c;
        else
            out << '%' << hex[c >> 4] << hex[c & 15];
    }
    return out;
}

struct Origin
{
    juce::String scheme, host, port;
};

/** scheme://host[:port] of an absolute address, lower-cased; empty scheme when it is not one. */
Origin originOf (const juce::String& address)
{
    Origin o;
    const int schemeEnd = address.indexOf ("://");
    if (schemeEnd <= 0)
        return o;
    const auto rest = address.substring (schemeEnd + 3);
    auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);
    // User information before '@' can pass for the host, so such an address gets no origin. The
    // scheme is still empty here, which is how callers recognise the refusal.
    if (authority.containsChar ('@') || authority.isEmpty())
        return o;
    o.scheme = address.substring (0, schemeEnd).toLowerCase();
    o.host = authority.upToLastOccurrenceOf (":", false, false).toLowerCase();
    o.port = authority.fromLastOccurrenceOf (":", false, false);
    if (! authority.containsChar (':'))
    {
        o.host = authority.toLowerCase();
        // The default port is filled in so that https addresses with and without :443 compare
        // equal.
        o.port = o.scheme == "https" ? "443" : (o.scheme == "http" ? "80" : "");
    }
    return o;
}
} // namespace

bool isUnsetKey (const VerificationKey& key) noexcept
{
    for (auto b : key)
        if (b != 0)
            return false;
    return true;
}

// Bits collect in the accumulator and leave as whole bytes: for "TWE" the values 19, 22 and 4 give
// 77 and 97 ("Ma"), and the 2 bits left over are dropped. out is filled only at the end, so a bad
// character leaves it empty.
bool base64UrlDecode (const juce::String& text, juce::MemoryBlock& out)
{
    out.reset();
    std::string bytes;
    bytes.reserve ((size_t) text.length() * 3 / 4 + 1);
    std::uint32_t accumulator = 0;
    int bitsWaiting = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int v = base64UrlValue (*p);
        if (v < 0)
            return false;
        accumulator = (accumulator << 6) | (std::uint32_t) v;
        bitsWaiting += 6;
        if (bitsWaiting >= 8)
        {
            bitsWaiting -= 8;
            bytes.push_back ((char) ((accumulator >> bitsWaiting) & 0xff));
        }
        accumulator &= (1u << bitsWaiting) - 1;   // only the waiting bits are kept
    }
    out.append (bytes.data(), bytes.size());
    return true;
}

juce::var verifySignedEnvelope (const juce::String& envelope, const VerificationKey& key)
{
    if (isUnsetKey (key))
        return {};

    const auto text = envelope.trim();
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || text.indexOfChar (dot + 1, '.') >= 0)
        return {};

    const auto payloadText = text.substring (0, dot);
    juce::MemoryBlock signature, payload;
    // ed25519Verify reads 64 bytes without being told a length, so the size must be settled first.
    if (! base64UrlDecode (text.substring (dot + 1), signature) || signature.getSize() != 64)
        return {};
    if (! base64UrlDecode (payloadText, payload))
        return {};

    // The signed message is the payload's base64url text itself (ASCII), not the decoded JSON.
    const auto message = payloadText.toStdString();
    if (! ed25519Verify (static_cast<const std::uint8_t*> (signature.getData()),
                         reinterpret_cast<const std::uint8_t*> (message.data()), message.size(), key.data()))
        return {};

    const auto parsed = parseJuceJsonOrVoid (std::string_view (static_cast<const char*> (payload.getData()), payload.getSize()),
                                             updateAnswerLimits);
    if (parsed.getDynamicObject() == nullptr)
        return {};
    if ((int) parsed["v"] != 1)
        return {};
    return parsed;
}

namespace
{
/** The parts of a dotted decimal version ("1.2.0"); empty for anything else. */
std::vector<std::uint32_t> versionParts (const juce::String& version)
{
    std::vector<std::uint32_t> parts;
    const auto text = version.trim();
    if (text.isEmpty())
        return {};
    for (const auto& part : juce::StringArray::fromTokens (text, ".", {}))
    {
        // Nine digits keep a part at 999999999 or less, which fits 32 bits. One bad part, as in
        // "1..2" or "1.2-beta", voids the whole version.
        if (part.isEmpty() || part.length() > 9 || ! part.containsOnly ("0123456789") || parts.size() >= 8)
            return {};
        parts.push_back ((std::uint32_t) part.getLargeIntValue());
    }
    return parts;
}
} // namespace

// Parts compare as numbers, not text: "1.10" is newer than "1.9" because 10 > 9, while "1.2" and
// "1.2.0" are equal and give false.
bool isNewerVersion (const juce::String& candidate, const juce::String& running)
{
    const auto a = versionParts (candidate), b = versionParts (running);
    if (a.empty() || b.empty())
        return false;
    for (size_t i = 0; i < std::max (a.size(), b.size()); ++i)
    {
        const auto x = i < a.size() ? a[i] : 0u, y = i < b.size() ? b[i] : 0u;
        if (x != y)
            return x > y;
    }
    return false;
}

// Copies the unsigned fields first, then withdraws url and sha512 if the envelope does not back
// them. latest, minSupported, notes and required stay as the service sent them, so they must not
// drive a download. reached is left false, since the HTTP status is not seen here.
UpdateInfo parseUpdateInfo (const juce::var& answer, const VerificationKey& key, const juce::String& productId,
                            const juce::String& runningVersion)
{
    UpdateInfo info;
    if (answer.getDynamicObject() == nullptr)
        return info;
    const auto latest = answer["latest"].toString();
    if (latest.isEmpty())
        return info;

    info.hasData = true;
    info.latest = latest;
    info.minSupported = answer["min_supported"].toString();
    info.notes = answer["notes"].toString();
    if (answer["url"].isString())
        info.url = answer["url"].toString();
    if (answer["sha512"].isString())
        info.sha512 = answer["sha512"].toString();
    info.required = (bool) answer["required"];
    const bool offered = (bool) answer["update_available"];

    // With no offer, address or digest there is nothing to vouch for, so the envelope is not
    // examined.
    if (! offered && info.url.isEmpty() && info.sha512.isEmpty())
        return info;

    // Only what the signature vouches for counts: an offer of this product (the
    // one that asked, not whatever the answer names), of a version newer than
    // the one running, with exactly this address and digest.
    const auto payload = verifySignedEnvelope (answer["signed"].toString(), key);
    // The product is checked against both the query and the answer, so a validly signed offer of
    // another product fails. The version test likewise refuses a signed offer that is no newer
    // than the running version. Digest case is ignored because hex may be written either way.
    const bool trusted = payload.getDynamicObject() != nullptr
                         && payload["kind"].toString() == "update"
                         && payload["product"].toString() == productId
                         && payload["product"].toString() == answer["product"].toString()
                         && payload["latest"].toString() == info.latest
                         && isNewerVersion (info.latest, runningVersion)
                         && payload["url"].toString() == info.url
                         && payload["sha512"].toString().equalsIgnoreCase (info.sha512)
                         && (! payload.hasProperty ("update_available") || (bool) payload["update_available"]);
    info.updateAvailable = offered && trusted;
    if (! trusted)
    {
        info.url = {};
        info.sha512 = {};
    }
    return info;
}

juce::var readUpdateAnswer (juce::InputStream& stream)
{
    // Read with the cap in force: an endless or huge answer stops at the cap
    // plus one byte and is then refused whole.
    std::string text;
    char buffer[4096];
    // At exactly maxBytes the loop still asks for one more byte, which tells a body that fits from
    // one that is too long. The condition also keeps the subtraction below from wrapping.
    while (text.size() <= updateAnswerLimits.maxBytes)
    {
        const auto want = (int) std::min (sizeof (buffer), updateAnswerLimits.maxBytes + 1 - text.size());
        const auto got = stream.read (buffer, want);
        if (got <= 0)
            break;
        text.append (buffer, (size_t) got);
    }
    return parseJuceJsonOrVoid (text, updateAnswerLimits);
}

// platform is inserted unescaped, so it must hold only characters that are valid in a query value.
juce::String updateQueryPath (const juce::String& productId, const juce::String& version,
                              const juce::String& platform)
{
    return "/v1/update?product=" + escapeParameter (productId) + "&version=" + escapeParameter (version)
           + "&os=" + platform;
}

bool isAllowedDownloadUrl (const juce::String& url, const juce::String& serviceBaseAddress)
{
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 0x7f)
            return false;

    const auto target = originOf (url);
    if (target.scheme.isEmpty())
        return false;
    // Any host will do for https. Other schemes go on to the origin comparison, so a service
    // configured with plain http can still serve its own downloads.
    if (target.scheme == "https")
        return true;
    const auto service = originOf (serviceBaseAddress);
    return service.scheme.isNotEmpty() && target.scheme == service.scheme && target.host == service.host
           && target.port == service.port;
}

HttpResponse httpJsonRequest (const juce::String& baseAddress, const juce::String& method,
                              const juce::String& path, const juce::var& body)
{
    HttpResponse response;
    if (baseAddress.isEmpty())
        return response;   // no service configured for this build

    // The path already holds its escaped query, so the address is taken as it stands rather than
    // split into parameters.
    auto url = juce::URL::createWithoutParsing (baseAddress + path);
    if (method == "POST")
        url = url.withPOSTData (juce::JSON::toString (body, true, 15));

    int statusCode = 0;
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                       .withHttpRequestCmd (method)
                       .withExtraHeaders ("Content-Type: application/json")
                       .withConnectionTimeoutMs (10000)
                       .withStatusCode (&statusCode);
    if (auto stream = url.createInputStream (options))
    {
        // The body is read whatever the status, so an error answer may also carry json and callers
        // must look at status as well.
        response.status = statusCode;
        response.json = readUpdateAnswer (*stream);
    }
    return response;
}

} // namespace zem::tovens
