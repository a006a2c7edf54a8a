#include "UpdaterTestSupport.h"

#include <sodium.h>

#include <vector>

namespace zem::tovens::test
{

juce::String base64Url (const void* data, size_t numBytes)
{
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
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
    if (sodium_init() < 0)
        jassertfalse;
    unsigned char seed[32];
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
    return payload + "." + signText (payload);
}

juce::String offerPayload (const juce::String& product, const juce::String& latest, const juce::String& url,
                           const juce::String& sha512, int version, const juce::String& kind)
{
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
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("zem-updater-test", "", false))
{
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

} // namespace zem::tovens::test
