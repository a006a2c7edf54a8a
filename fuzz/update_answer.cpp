// fuzz-libs: zem::updater
// Reads arbitrary bytes as the update service's answer (through the capped
// reader and the shared JSON guard, as the transport does). Whatever arrives, the
// reader returns a value; a download address survives, and an update counts as
// available, only when the answer's envelope verifies and vouches for exactly
// that address and digest, for this product at a newer version. The key
// is the one the seed "signed-offer.json" was signed with (seed bytes 0..31).
#include "updater/UpdateAnswer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const zem::tovens::VerificationKey key = {
        0x03, 0xa1, 0x07, 0xbf, 0xf3, 0xce, 0x10, 0xbe, 0x1d, 0x70, 0xdd, 0x18, 0xe7, 0x4b, 0xc0, 0x99,
        0x67, 0xe4, 0xd6, 0x30, 0x9b, 0xa5, 0x0d, 0x5f, 0x1d, 0xdc, 0x86, 0x64, 0x12, 0x55, 0x31, 0xb8,
    };
    juce::MemoryInputStream stream (data, size, false);
    const auto answer = zem::tovens::readUpdateAnswer (stream);

    const auto info = zem::tovens::parseUpdateInfo (answer, key, "tovens", "1.0.0");
    if (info.hasData != (answer.getDynamicObject() != nullptr && answer["latest"].toString().isNotEmpty()))
        __builtin_trap();
    if (info.url.isNotEmpty() || info.sha512.isNotEmpty() || info.updateAvailable)
    {
        // Only a signed offer of this product at a newer version counts.
        const auto payload = zem::tovens::verifySignedEnvelope (answer["signed"].toString(), key);
        if (payload.getDynamicObject() == nullptr || payload["url"].toString() != info.url
            || ! payload["sha512"].toString().equalsIgnoreCase (info.sha512) || payload["product"].toString() != "tovens"
            || ! zem::tovens::isNewerVersion (info.latest, "1.0.0"))
            __builtin_trap();
    }

    // The same bytes as a bare envelope and as base64url text.
    const auto* text = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;
    const auto answerText = juce::String::fromUTF8 (text, (int) size);
    juce::ignoreUnused (zem::tovens::verifySignedEnvelope (answerText, key));
    juce::MemoryBlock decoded;
    if (zem::tovens::base64UrlDecode (answerText, decoded) && decoded.getSize() > (size_t) answerText.length())
        __builtin_trap();
    return 0;
}
