// The signed envelope, the answer reader, the query path and the download-address rule.
#include "UpdaterTestSupport.h"

#include "updater/UpdateAnswer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zem::tovens;
using zem::tovens::test::base64Url;
using zem::tovens::test::offerPayload;
using zem::tovens::test::signedAnswer;
using zem::tovens::test::TestSigner;

namespace
{
// Checks the functions that turn a service answer into an offer, with no network and no Updater
// involved. A TestSigner makes keys and signatures in memory; the helpers wrap a payload as
// base64url text, a dot and a signature, and place that envelope inside a plain answer. The same
// digest and url go into both the signed and the plain part, so a case can alter one side and show
// that the two must agree. The digest is "ab" 64 times, 128 hex digits, the length of a SHA-512
// digest.
const juce::String digest = juce::String::repeatedString ("ab", 64);
const juce::String url = "https://updates.example.org/files/Setup.exe";
} // namespace

TEST (Base64Url, DecodesTheUrlAlphabetAndRefusesEverythingElse)
{
    struct Case { const char* text; bool ok; const char* bytesHex; };
    // "TWE" carries 18 bits: two bytes, with two bits dropped. "-_" stands for 62 and 63, the bits
    // 111110 111111, whose first eight give fb.
    const Case cases[] = {
        { "", true, "" },
        { "TWFu", true, "4d616e" },
        { "TWE", true, "4d61" },        // leftover bits are dropped
        { "-_", true, "fb" },
        { "TWE=", false, "" },          // padding
        { "TW E", false, "" },          // white space
        { "ab+/", false, "" },          // the standard alphabet's two characters
        { "\xc3\xa9", false, "" },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        // Old content shows that the decoder replaces the block and doesn't append to it, and that
        // a refused text leaves it empty.
        out.append ("junk", 4);
        EXPECT_EQ (base64UrlDecode (juce::String::fromUTF8 (c.text), out), c.ok) << c.text;
        EXPECT_EQ (juce::String::toHexString (out.getData(), (int) out.getSize(), 0), juce::String (c.bytesHex)) << c.text;
    }
}

TEST (SignedEnvelope, OnlyAGoodSignatureOverThePayloadTextYieldsThePayload)
{
    const TestSigner signer, stranger (99);
    const auto payloadJson = offerPayload ("tovens", "1.2.0", url, digest);
    const auto payload = base64Url (payloadJson);
    // The signature covers the base64url text as sent, not the JSON inside it, so it can be
    // checked before anything is decoded.
    const auto signature = signer.signText (payload);

    juce::MemoryBlock sig;
    ASSERT_TRUE (base64UrlDecode (signature, sig));
    // A signature is 64 bytes long. One byte less and one byte more must both be refused, not
    // padded or cut to fit.
    const auto sig63 = base64Url (sig.getData(), 63);
    juce::MemoryBlock sig65 (sig);
    sig65.append ("x", 1);

    struct Case { const char* what; juce::String envelope; bool accepted; };
    // Only white space around the whole envelope is forgiven. The last four cases carry a genuine
    // signature, so they fail on what the payload contains and not on who signed it.
    const Case cases[] = {
        { "good", payload + "." + signature, true },
        { "surrounding white space", "  " + payload + "." + signature + "\n", true },
        { "two dots", payload + "." + signature + ".", false },
        { "leading dot", "." + payload + "." + signature, false },
        { "no dot", payload + signature, false },
        { "padding", payload + "." + signature + "==", false },
        { "63-byte signature", payload + "." + sig63, false },
        { "65-byte signature", payload + "." + base64Url (sig65.getData(), 65), false },
        { "other key", payload + "." + stranger.signText (payload), false },
        { "signed over the decoded JSON", payload + "." + signer.signText (payloadJson), false },
        { "format version 2", signer.envelope (offerPayload ("tovens", "1.2.0", url, digest, 2)), false },
        { "payload not JSON", signer.envelope ("not json"), false },
        { "payload an array", signer.envelope ("[1,2]"), false },
        { "payload invalid UTF-8", base64Url ("\xff\xfe") + "." + signer.signText (base64Url ("\xff\xfe")), false },
    };
    for (const auto& c : cases)
    {
        const auto result = verifySignedEnvelope (c.envelope, signer.publicKey());
        // A refused envelope gives something other than an object, so callers can test for an
        // object before they read any field.
        EXPECT_EQ (result.isObject(), c.accepted) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ (result["url"].toString(), url) << c.what;
        }
    }

    // No key configured (all zero) trusts nothing.
    EXPECT_TRUE (verifySignedEnvelope (payload + "." + signature, VerificationKey {}).isVoid());
}

TEST (UpdateAnswerReader, KeepsTheDownloadOnlyWhenTheEnvelopeVouchesForIt)
{
    const TestSigner signer;
    // The reader is told which product is asking and which version it runs, because an offer is
    // judged against both.
    auto check = [&] (juce::var answer) { return parseUpdateInfo (answer, signer.publicKey(), "tovens", "1.0.0"); };

    const auto good = check (signedAnswer (signer, "tovens", "1.2.0", url, digest));
    EXPECT_TRUE (good.hasData);
    EXPECT_TRUE (good.updateAvailable);
    EXPECT_EQ (good.url, url);
    EXPECT_EQ (good.sha512, digest);

    // The answer's digest in capitals still matches the signed one.
    auto upper = signedAnswer (signer, "tovens", "1.2.0", url, digest);
    upper.getDynamicObject()->setProperty ("sha512", digest.toUpperCase());
    // The two digests are compared without regard to case, but the result keeps the spelling of
    // the plain answer.
    EXPECT_EQ (check (upper).sha512, digest.toUpperCase());

    struct Case { const char* what; juce::String key; juce::var value; };
    // Each of the first four cases changes one plain field and leaves the envelope intact, so the
    // two parts disagree. The last one is properly signed but for another kind of payload.
    const Case tampered[] = {
        { "other url", "url", "https://evil.example/Setup.exe" },
        { "other digest", "sha512", juce::String::repeatedString ("cd", 64) },
        { "other version", "latest", "9.9.9" },
        { "other product", "product", "other" },
        { "no envelope", "signed", juce::var() },
        { "envelope of another kind", "signed",
          signer.envelope (offerPayload ("tovens", "1.2.0", url, digest, 1, "pack")) },
    };
    for (const auto& c : tampered)
    {
        // Built afresh for each case: a juce::var shares its object by reference, so an edit would
        // carry over into the next case.
        auto answer = signedAnswer (signer, "tovens", "1.2.0", url, digest);
        // A void value in the table means that the field is taken out, not that it is set to void.
        if (c.value.isVoid())
            answer.getDynamicObject()->removeProperty (c.key);
        else
            answer.getDynamicObject()->setProperty (c.key, c.value);
        const auto info = check (answer);
        // The answer is still readable data. Only the offer in it is dropped, together with its
        // url and digest.
        EXPECT_TRUE (info.hasData) << c.what;
        EXPECT_FALSE (info.updateAvailable) << c.what << ": only the signed part makes an update available";
        EXPECT_TRUE (info.url.isEmpty()) << c.what;
        EXPECT_TRUE (info.sha512.isEmpty()) << c.what;
    }

    // Not an object, or no "latest": no data at all.
    EXPECT_FALSE (check (juce::var ("text")).hasData);
    EXPECT_FALSE (check (juce::JSON::parse (R"({"latest":"","update_available":true})")).hasData);

    // A url that is not a JSON string is no url, and then no envelope is needed.
    const auto numeric = check (juce::JSON::parse (R"({"latest":"1.1","url":7,"update_available":false})"));
    // A url of 7 is treated as absent, and the rest of the answer still counts.
    EXPECT_TRUE (numeric.hasData);
    EXPECT_TRUE (numeric.url.isEmpty());
}

TEST (UpdateAnswerReader, AnOfferCountsOnlyForTheProductThatAskedAtANewerVersion)
{
    const TestSigner signer;
    // The program asking is "tovens" at 1.0.0.
    auto check = [&] (juce::var answer) { return parseUpdateInfo (answer, signer.publicKey(), "tovens", "1.0.0"); };
    struct Case { const char* what; juce::var answer; bool accepted; };
    auto withPayloadFlag = signedAnswer (signer, "tovens", "1.2.0", url, digest);
    // The flag is put into the payload text before signing, so the signature is genuine and the
    // payload's own "no" is the only reason to refuse.
    withPayloadFlag.getDynamicObject()->setProperty (
        "signed", signer.envelope (offerPayload ("tovens", "1.2.0", url, digest).replace ("\"v\"", "\"update_available\": false, \"v\"")));
    auto unsignedClaim = juce::JSON::parse (R"({"product":"tovens","latest":"1.2.0","update_available":true})");
    // Most of these refusals have a valid envelope. A good signature alone is not enough: the
    // product must match, the version must be newer and the payload must not deny the update.
    const Case cases[] = {
        { "newer, this product", signedAnswer (signer, "tovens", "1.2.0", url, digest), true },
        { "a genuine offer for another product", signedAnswer (signer, "other", "1.2.0", url, digest), false },
        { "an older version", signedAnswer (signer, "tovens", "0.9.9", url, digest), false },
        { "the running version", signedAnswer (signer, "tovens", "1.0.0", url, digest), false },
        { "a version that is no number", signedAnswer (signer, "tovens", "1.2.0-beta", url, digest), false },
        { "the payload says no update", withPayloadFlag, false },
        { "only the unsigned part says there is one", unsignedClaim, false },
    };
    for (const auto& c : cases)
    {
        const auto info = check (c.answer);
        EXPECT_TRUE (info.hasData) << c.what;
        EXPECT_EQ (info.updateAvailable, c.accepted) << c.what;
        // A refused offer gives up its url and digest too, so nothing is left that could be
        // downloaded.
        EXPECT_EQ (info.url, c.accepted ? url : juce::String()) << c.what;
        EXPECT_EQ (info.sha512, c.accepted ? digest : juce::String()) << c.what;
    }

    // A signed offer with no download for this computer still counts as an
    // update (the download then says so); the service may also say there is none.
    const auto noDownload = check (signedAnswer (signer, "tovens", "1.2.0", "", ""));
    EXPECT_TRUE (noDownload.updateAvailable);
    EXPECT_TRUE (noDownload.url.isEmpty());
    const auto notOffered = check (signedAnswer (signer, "tovens", "1.2.0", url, digest, false));
    EXPECT_FALSE (notOffered.updateAvailable);
    // Here the url stays although no update is offered. A url by itself therefore doesn't mean
    // there is an update; updateAvailable has to be read.
    EXPECT_EQ (notOffered.url, url);
}

TEST (UpdateAnswerReader, VersionsCompareAsDottedNumbers)
{
    struct Case { const char* candidate; const char* running; bool newer; };
    // Parts compare as numbers, so 1.10 beats 1.9.9 because 10 > 9. Absent parts count as zero,
    // which makes 1.0 equal to 1.0.0 and so not newer. Text that doesn't parse on either side
    // gives false, as does 9999999999, which is too large for a 32-bit number.
    const Case cases[] = {
        { "1.0.1", "1.0.0", true }, { "1.10", "1.9.9", true }, { "2", "1.99.99", true }, { "1.0.0.1", "1.0", true },
        { "1.0.0", "1.0.0", false }, { "1.0", "1.0.0", false }, { "0.9.9", "1.0.0", false }, { "1.9", "1.10", false },
        { "1.2.0-beta", "1.0.0", false }, { "", "1.0.0", false }, { "1..2", "1.0.0", false }, { "v2", "1.0.0", false },
        { "9999999999", "1.0.0", false }, { "1.2", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.candidate, c.running), c.newer) << c.candidate << " over " << c.running;
}

TEST (UpdateAnswerReader, ReadsAnAnswerWithinItsCapAndRefusesDeepNesting)
{
    const auto read = [] (const std::string& text)
    {
        // The stream reads the text in place without copying it, which works because `text`
        // outlives the stream.
        juce::MemoryInputStream in (text.data(), text.size(), false);
        return readUpdateAnswer (in);
    };
    // Single-quoted strings are accepted, and double quotes inside them are plain text.
    EXPECT_EQ (read (R"({"latest":"1.2.0","notes":'single "quoted"'})")["notes"].toString(), "single \"quoted\"");
    EXPECT_TRUE (read (std::string (200 * 1024, '[')).isVoid());
    // The double quote sits inside a single-quoted string. A depth count that took it for the
    // start of a string would skip the brackets after it and miss the nesting.
    EXPECT_TRUE (read (R"({"latest":"1.2.0","x":['"',)" + std::string (100000, '[')).isVoid());
    // Thirty digits don't fit into a 64-bit integer, so the whole answer is refused instead of
    // carrying a wrong number.
    EXPECT_TRUE (read ("{\"latest\":\"1.2.0\",\"n\":123456789012345678901234567890}").isVoid());

    // An answer that never ends is read only up to the cap, then refused.
    struct Endless : juce::InputStream
    {
        juce::int64 given = 0;
        // An unknown length, so the reader can't refuse by size beforehand and has to count what
        // it reads.
        juce::int64 getTotalLength() override { return -1; }
        bool isExhausted() override { return false; }
        juce::int64 getPosition() override { return given; }
        bool setPosition (juce::int64) override { return false; }
        int read (void* buffer, int bytes) override
        {
            std::memset (buffer, ' ', (size_t) bytes);
            // One opening brace followed by endless spaces is a valid beginning of JSON, so only
            // the cap can end the reading.
            static_cast<char*> (buffer)[0] = given == 0 ? '{' : ' ';
            given += bytes;
            return bytes;
        }
    } endless;
    EXPECT_TRUE (readUpdateAnswer (endless).isVoid());
    // One byte beyond the cap is allowed: it tells an answer that is exactly full from one that is
    // too long.
    EXPECT_LE (endless.given, (juce::int64) updateAnswerLimits.maxBytes + 1);
}

TEST (UpdateQuery, EscapesProductAndVersionButNotThePlatform)
{
    EXPECT_EQ (updateQueryPath ("tovens", "1.0.0", "win"), "/v1/update?product=tovens&version=1.0.0&os=win");
    // An unescaped & would begin another parameter, so it becomes %26, and the space becomes %20.
    // Brackets and the tilde stay as they are.
    EXPECT_EQ (updateQueryPath ("my product", "1.0 (beta)~&", "linux"),
               "/v1/update?product=my%20product&version=1.0%20(beta)~%26&os=linux");
    // Escaping works on UTF-8 bytes, so one non-ASCII letter becomes two escapes, %C3%B6.
    EXPECT_EQ (updateQueryPath (juce::String::fromUTF8 ("t\xc3\xb6"), "1", "win"),
               "/v1/update?product=t%C3%B6&version=1&os=win");
}

TEST (DownloadAddress, HttpsOrExactlyTheServiceOrigin)
{
    // Plain http is accepted only for this exact scheme, host and port. Port 8124 on the same host
    // is already another origin.
    const juce::String service = "http://127.0.0.1:8123";
    struct Case { const char* url; bool allowed; };
    // The scheme is matched without regard to case. Https alone doesn't suffice: user details
    // before the host or a space in the address still lead to refusal, and so does an address
    // without a scheme.
    const Case cases[] = {
        { "https://cdn.example.org/a/Setup.exe", true },
        { "HTTPS://cdn.example.org/Setup.exe", true },
        { "http://127.0.0.1:8123/files/Setup.exe", true },
        { "http://127.0.0.1:8124/files/Setup.exe", false },
        { "http://cdn.example.org/Setup.exe", false },
        { "file:///etc/passwd", false },
        { "https://user:pw@cdn.example.org/Setup.exe", false },
        { "https://cdn.example.org/Setup.exe; rm -rf ~", false },
        { "/files/Setup.exe", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isAllowedDownloadUrl (c.url, service), c.allowed) << c.url;
}
