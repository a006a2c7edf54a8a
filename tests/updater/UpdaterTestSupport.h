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
