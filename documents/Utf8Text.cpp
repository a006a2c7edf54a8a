/*
 * Checks bytes against strict UTF-8 one sequence at a time. sequenceLength judges the front of the
 * view, and both public functions cut off what it accepted and go on: isUtf8Text stops at the
 * first bad byte, shownAsText replaces it and continues.
 */
#include "documents/Utf8Text.h"

#include <string>

namespace zem::tovens
{
namespace
{
/** The length of the valid UTF-8 sequence at the start of the bytes, 0 when none. */
std::size_t sequenceLength (std::string_view bytes) noexcept
{
    // Reads the first byte at once, so the view must not be empty; both callers' loops see to
    // that.
    const auto b = static_cast<unsigned char> (bytes[0]);
    if (b < 0x80)
        return 1;
    std::size_t extra = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // The narrowed second byte does the strict part: E0 80 is overlong, ED A0 would start a
    // surrogate and F4 90 lies above U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF)      extra = 1;
    else if (b == 0xE0)              { extra = 2; lo = 0xA0; }
    else if (b == 0xED)              { extra = 2; hi = 0x9F; }
    else if (b >= 0xE1 && b <= 0xEF) extra = 2;
    else if (b == 0xF0)              { extra = 3; lo = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) extra = 3;
    else if (b == 0xF4)              { extra = 3; hi = 0x8F; }
    else
        return 0;
    // A sequence cut off by the end of the text is invalid: E2 82 needs a third byte.
    if (bytes.size() <= extra)
        return 0;
    const auto second = static_cast<unsigned char> (bytes[1]);
    if (second < lo || second > hi)
        return 0;
    for (std::size_t k = 2; k <= extra; ++k)
        if ((static_cast<unsigned char> (bytes[k]) & 0xC0) != 0x80)
            return 0;
    return extra + 1;
}
} // namespace

bool isUtf8Text (std::string_view bytes) noexcept
{
    while (! bytes.empty())
    {
        const auto length = sequenceLength (bytes);
        if (length == 0)
            return false;
        bytes.remove_prefix (length);
    }
    return true;
}

juce::String shownAsText (std::string_view bytes)
{
    std::string shown;
    shown.reserve (bytes.size());
    while (! bytes.empty())
    {
        const auto length = sequenceLength (bytes);
        if (length == 0)
        {
            shown += "\xEF\xBF\xBD";
            // Skips one byte only, so C3 28 shows as U+FFFD followed by "(".
            bytes.remove_prefix (1);
            continue;
        }
        shown.append (bytes.data(), length);
        bytes.remove_prefix (length);
    }
    return juce::String::fromUTF8 (shown.data(), static_cast<int> (shown.size()));
}

} // namespace zem::tovens
