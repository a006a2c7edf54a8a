/*
 * Turns the plug-in's state into text and back. Writing puts the rhythm first, then the marker, a
 * line for each pad and the settings that are set; reading cuts the text at the marker and tells
 * pad lines from settings by whether they hold an "=". A setting's value therefore has to be
 * escaped on the way out and unescaped on the way in. Nothing is kept between calls, and a line
 * that cannot be read is dropped without a report.
 */
#include "plugin/PluginState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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
    // Capping at each digit keeps the product from overflowing however long the number is:
    // 12345678 reaches 1000000 at its seventh digit and stays there, still far outside the pad
    // range.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min (value * 10 + (text[i] - '0'), 1000000LL);
    return negative ? -value : value;
}

/** A setting's value as written: no "=" (older readers would take the line
    for a pad), no line break. */
std::string escaped (std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        // Blanks at either end would be trimmed away on reading.
        const bool atAnEnd = i == 0 || i + 1 == value.size();
        switch (c)
        {
            // The escape sign itself is escaped, or a value that really contains "%3D" would come
            // back as "=". Written as "%253D" it reads back unchanged.
            case '%':  out += "%25"; break;
            case '=':  out += "%3D"; break;
            case '\n': out += "%0A"; break;
            case '\r': out += "%0D"; break;
            // Only the outermost blank needs a code, as trimming stops at the "%": two blanks
            // before "a" become "%20 a".
            case ' ':  out += atAnEnd ? "%20" : " "; break;
            case '\t': out += atAnEnd ? "%09" : "\t"; break;
            default:   out += c; break;
        }
    }
    return out;
}

std::string unescaped (std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        // Both characters of the code must exist, so a "%" among the last two characters is kept
        // as it stands.
        if (value[i] == '%' && i + 2 < value.size())
        {
            const auto code = value.substr (i + 1, 2);
            // Just the six codes that escaped writes are known, in upper case; 0 means no match,
            // and the "%" is then copied like any other character.
            const char decoded = code == "25" ? '%' : code == "3D" ? '=' : code == "0A" ? '\n' : code == "0D" ? '\r'
                               : code == "20" ? ' ' : code == "09" ? '\t' : 0;
            if (decoded != 0)
            {
                out += decoded;
                // Steps over the code, so decoded text is never decoded a second time: "%253D"
                // gives "%3D", not "=".
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

std::string_view trimmed (std::string_view text) noexcept
{
    while (! text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix (1);
    while (! text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix (1);
    return text;
}

void readSetting (Settings& settings, std::string_view line)
{
    const auto colon = line.find (':');
    if (colon == std::string_view::npos)
        return;
    const auto name = trimmed (line.substr (0, colon));
    // Trimmed before unescaping: the other way round, the blanks that "%20" and "%09" protect
    // would be lost.
    const auto value = unescaped (trimmed (line.substr (colon + 1)));

    if (name == "volume")
    {
        // Not strtod: a host's locale may want a decimal comma.
        float gain = 0.0f;
        const auto* last = value.data() + value.size();
        const auto [end, error] = std::from_chars (value.data(), last, gain);
        // The number must fill the whole value, so "0.75 dB" is ignored. A finite gain out of
        // range is clamped instead: 1.5 is taken as 1.
        if (error == std::errc() && end == last && std::isfinite (gain))
            settings.masterGain = std::clamp (gain, 0.0f, 1.0f);
    }
    else if (name == "multiply")
    {
        // Collected apart from the settings, so that a list with a bad or missing number changes
        // nothing.
        std::array<float, 4> values {};
        const auto* at = value.data();
        const auto* last = value.data() + value.size();
        for (auto& v : values)
        {
            while (at != last && *at == ' ')
                ++at;
            const auto [end, error] = std::from_chars (at, last, v);
            // Out-of-range values are refused here, not clamped as the volume is; one of them
            // drops all four.
            if (error != std::errc() || ! std::isfinite (v) || v < 0.0f || v > 1.0f)
                return;
            at = end;
        }
        // Text left over after the fourth number also rejects the line.
        if (at == last)
            settings.multiplyValues = values;
    }
    else if (name == "kit")
    {
        settings.kit = value;
    }
    else if (name == "kit name")
    {
        if (juce::CharPointer_UTF8::isValidString (value.data(), static_cast<int> (value.size())))
            settings.kitName = juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()));
    }
    else if (name == "workspace")
    {
        if (juce::CharPointer_UTF8::isValidString (value.data(), static_cast<int> (value.size())))
            settings.workspace = juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()));
    }
}

/** The shortest text that reads back as the same float, whatever the locale. */
std::string shortestText (float v)
{
    // 32 characters are more than the shortest form of any float needs, so the conversion cannot
    // run out of room and its error code is not looked at.
    std::array<char, 32> number {};
    const auto written = std::to_chars (number.data(), number.data() + number.size(), v);
    return { number.data(), static_cast<std::size_t> (written.ptr - number.data()) };
}

std::string settingLine (std::string_view name, std::string_view value)
{
    return std::string (name) + ": " + escaped (value) + "\n";
}
} // namespace

std::string makeChunk (std::string_view rhythmText, const std::array<juce::String, padCount>& padPaths,
                       const Settings& settings)
{
    std::string chunk (rhythmText);
    // Puts the marker at the start of a line even when the rhythm text has no line break at its
    // end. parseChunk leaves this break in the rhythm it returns.
    chunk += '\n';
    chunk += marker;
    chunk += '\n';
    for (int pad = 0; pad < padCount; ++pad)
    {
        chunk += std::to_string (pad);
        chunk += '=';
        // Paths are not escaped. An "=" in one does no harm, since the reader splits at the first
        // "=", the one after the index.
        chunk += padPaths[static_cast<std::size_t> (pad)].toStdString();
        chunk += '\n';
    }
    if (settings.masterGain)
        chunk += settingLine ("volume", shortestText (*settings.masterGain));
    if (settings.workspace.isNotEmpty())
        chunk += settingLine ("workspace", settings.workspace.toStdString());
    if (settings.multiplyValues)
    {
        std::string values;
        for (const auto v : *settings.multiplyValues)
        {
            if (! values.empty())
                values += ' ';
            values += shortestText (v);
        }
        chunk += settingLine ("multiply", values);
    }
    if (settings.kitName.isNotEmpty())
        chunk += settingLine ("kit name", settings.kitName.toStdString());
    // Tests whether the kit is set, not whether it has text: an empty kit string still gets its
    // line.
    if (settings.kit)
        chunk += settingLine ("kit", *settings.kit);
    return chunk;
}

ParsedChunk parseChunk (const void* data, std::size_t size)
{
    ParsedChunk result;
    if (data == nullptr || size == 0)
        return result;

    const auto* bytes = static_cast<const char*> (data);
    // The search is bounded by size, as the host's data need not end in a zero.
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

    // The lines after the marker line; the last usable line of a pad wins.
    std::array<std::optional<std::string_view>, padCount> lastPath;
    // Whatever follows the marker on its own line is passed over. Without a line break there, the
    // result has the marker but no pads or settings.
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
        if (line.empty())
            continue;
        if (equals == std::string_view::npos)
        {
            readSetting (result.settings, line);
            continue;
        }
        const auto pad = leadingNumber (line.substr (0, equals));
        const auto path = line.substr (equals + 1);
        if (pad < 0 || pad >= padCount)
            continue;
        if (! juce::CharPointer_UTF8::isValidString (path.data(), static_cast<int> (path.size())))
            continue;
        // A view into the caller's data, valid for the length of this call; the text is copied
        // into a String only for the line that wins. Unusable lines were skipped above, so they do
        // not displace an earlier good one.
        lastPath[static_cast<std::size_t> (pad)] = path;
    }
    for (int pad = 0; pad < padCount; ++pad)
        if (const auto& path = lastPath[static_cast<std::size_t> (pad)])
            result.pads.push_back ({ pad, juce::String::fromUTF8 (path->data(), static_cast<int> (path->size())) });
    return result;
}

} // namespace zem::tovens::state
