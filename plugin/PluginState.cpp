#include "plugin/PluginState.h"

#include <algorithm>
#include <cstring>

namespace zem::tovens::state
{
namespace
{
/** The decimal number at the start of text (blanks and one sign allowed,
    anything after the digits ignored); 0 without digits, capped far beyond 15. */
long long leadingNumber (std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min (value * 10 + (text[i] - '0'), 1000000LL);
    return negative ? -value : value;
}
} // namespace

std::string makeChunk (std::string_view rhythmText, const std::array<juce::String, padCount>& padPaths)
{
    std::string chunk (rhythmText);
    chunk += '\n';
    chunk += marker;
    chunk += '\n';
    for (int pad = 0; pad < padCount; ++pad)
    {
        const auto& path = padPaths[static_cast<std::size_t> (pad)];
        if (path.isEmpty())
            continue;
        chunk += std::to_string (pad);
        chunk += '=';
        chunk += path.toStdString();
        chunk += '\n';
    }
    return chunk;
}

ParsedChunk parseChunk (const void* data, std::size_t size)
{
    ParsedChunk result;
    if (data == nullptr || size == 0)
        return result;

    const auto* bytes = static_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const std::string_view text (bytes, zero != nullptr ? static_cast<std::size_t> (zero - bytes) : size);

    const auto at = text.size() >= marker.size() ? text.find (marker) : std::string_view::npos;
    if (at == std::string_view::npos)
    {
        result.rhythm = std::string (text);
        return result;
    }
    result.rhythm = std::string (text.substr (0, at));
    result.hasMarker = true;

    // The lines after the marker line.
    auto lineEnd = text.find ('\n', at + marker.size());
    auto rest = lineEnd == std::string_view::npos ? std::string_view() : text.substr (lineEnd + 1);
    while (! rest.empty())
    {
        const auto end = rest.find ('\n');
        if (end == std::string_view::npos)
            break; // every line is written with its "\n": one without was cut short
        const auto line = rest.substr (0, end);
        rest = rest.substr (end + 1);

        const auto equals = line.find ('=');
        if (line.empty() || equals == std::string_view::npos)
            continue;
        const auto pad = leadingNumber (line.substr (0, equals));
        const auto path = line.substr (equals + 1);
        if (pad < 0 || pad >= padCount || path.empty())
            continue;
        if (! juce::CharPointer_UTF8::isValidString (path.data(), static_cast<int> (path.size())))
            continue;
        result.pads.push_back ({ static_cast<int> (pad), juce::String::fromUTF8 (path.data(), static_cast<int> (path.size())) });
    }
    return result;
}

} // namespace zem::tovens::state
