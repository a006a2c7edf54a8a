#include "documents/JsonGuard.h"

#include "documents/Utf8Text.h"

#include <unordered_set>
#include <vector>

namespace zem::tovens
{
namespace
{
/** The white space JUCE's parser skips between tokens, as far as ASCII goes.
    It may skip more (other Unicode spaces, by the locale): such text is
    refused here, which keeps what passes a subset of what JUCE reads. */
bool isBlank (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHexDigit (char c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** JUCE reads the integer part of a number into a 64-bit integer and the
    exponent into an int, digit by digit and unchecked; below these counts of
    significant digits neither can overflow. */
constexpr std::size_t maxIntegerDigits = 18;
constexpr std::size_t maxExponentDigits = 9;

/** Walks the text as JUCE's JSONParser does (parseObjectOrArray at the top),
    with an explicit stack instead of recursion. */
class Checker
{
public:
    Checker (std::string_view t, const JsonTextLimits& l) : text (t), limits (l) {}

    std::string run()
    {
        skipBlanks();
        if (atEnd())
            return {}; // JUCE gives void for text without a value; callers decide
        if (peek() != '{' && peek() != '[')
            return problem ("expected '{' or '['");

        enum class Next { value, elementOrEnd, keyOrEnd, separator };
        auto next = Next::value;

        for (;;)
        {
            switch (next)
            {
                case Next::value:
                {
                    skipBlanks();
                    if (atEnd())
                        return problem ("unexpected end of the text");
                    const char c = peek();
                    if (c == '{' || c == '[')
                    {
                        if (static_cast<int> (open.size()) >= limits.maxDepth)
                            return problem ("nested deeper than " + std::to_string (limits.maxDepth) + " levels");
                        if (! countValue())
                            return error;
                        open.push_back (c);
                        keysInOpen.push_back (0);
                        ++pos;
                        next = c == '{' ? Next::keyOrEnd : Next::elementOrEnd;
                        continue;
                    }
                    if (! countValue())
                        return error;
                    if (c == '"' || c == '\'')
                    {
                        if (! string (c))
                            return error;
                    }
                    else if (c == '-' || isDigit (c))
                    {
                        if (! number())
                            return error;
                    }
                    else if (c == 't' || c == 'f' || c == 'n')
                    {
                        if (! word (c == 't' ? "true" : (c == 'f' ? "false" : "null")))
                            return error;
                    }
                    else
                    {
                        return problem ("unexpected character");
                    }
                    next = Next::separator;
                    continue;
                }

                case Next::elementOrEnd: // after "[" or an array's ","
                    skipBlanks();
                    if (peek() == ']')
                    {
                        ++pos;
                        if (close())
                            return {};
                        next = Next::separator;
                        continue;
                    }
                    if (atEnd())
                        return problem ("unexpected end of the text in an array");
                    next = Next::value;
                    continue;

                case Next::keyOrEnd: // after "{" or an object's ","
                {
                    skipBlanks();
                    if (peek() == '}')
                    {
                        ++pos;
                        if (close())
                            return {};
                        next = Next::separator;
                        continue;
                    }
                    if (atEnd())
                        return problem ("unexpected end of the text in an object");
                    if (peek() != '"')
                        return problem ("expected a property name in double quotes");
                    const auto keyStart = pos;
                    if (! countValue() || ! string ('"'))
                        return error;
                    if (pos - keyStart <= 2)
                        return problemAt ("empty property name", keyStart);
                    if (! countKey (text.substr (keyStart + 1, pos - keyStart - 2), keyStart))
                        return error;
                    skipBlanks();
                    if (peek() != ':')
                        return problem ("expected ':'");
                    ++pos;
                    next = Next::value;
                    continue;
                }

                case Next::separator: // after a value inside an array or object
                {
                    skipBlanks();
                    if (atEnd())
                        return problem ("unexpected end of the text");
                    const char closer = open.back() == '{' ? '}' : ']';
                    if (peek() == ',')
                    {
                        ++pos;
                        next = open.back() == '{' ? Next::keyOrEnd : Next::elementOrEnd;
                        continue;
                    }
                    if (peek() == closer)
                    {
                        ++pos;
                        if (close())
                            return {};
                        next = Next::separator;
                        continue;
                    }
                    return problem (std::string ("expected ',' or '") + closer + "'");
                }
            }
        }
    }

private:
    bool atEnd() const noexcept { return pos >= text.size(); }
    char peek() const noexcept { return atEnd() ? '\0' : text[pos]; }

    void skipBlanks() noexcept
    {
        while (! atEnd() && isBlank (text[pos]))
            ++pos;
    }

    std::string problemAt (const std::string& why, std::size_t offset)
    {
        error = why + " at offset " + std::to_string (offset);
        return error;
    }

    std::string problem (const std::string& why) { return problemAt (why, pos); }

    bool fail (const std::string& why) { problem (why); return false; }
    bool failAt (const std::string& why, std::size_t offset) { problemAt (why, offset); return false; }

    bool countValue()
    {
        if (++values > limits.maxValues)
            return fail ("more than " + std::to_string (limits.maxValues) + " values");
        return true;
    }

    /** Counts a key (its text between the quotes, escapes as written: two
        spellings of one key count twice, which only errs on the safe side). */
    bool countKey (std::string_view key, std::size_t offset)
    {
        if (++keysInOpen.back() > limits.maxKeysPerObject)
            return failAt ("an object with more than " + std::to_string (limits.maxKeysPerObject) + " keys", offset);
        if (++keys > limits.maxKeys)
            return failAt ("more than " + std::to_string (limits.maxKeys) + " keys", offset);
        if (differentKeys.insert (key).second && differentKeys.size() > limits.maxDifferentKeys)
            return failAt ("more than " + std::to_string (limits.maxDifferentKeys) + " different keys", offset);
        return true;
    }

    /** True when the top-level value has just closed. */
    bool close() noexcept
    {
        open.pop_back();
        keysInOpen.pop_back();
        return open.empty();
    }

    bool string (char quote)
    {
        ++pos;
        for (;;)
        {
            if (atEnd())
                return fail ("unterminated string");
            const char c = text[pos++];
            if (c == quote)
                return true;
            if (c != '\\')
                continue;
            if (atEnd())
                return fail ("unterminated string");
            const char e = text[pos++];
            if (e != 'u')
                continue; // JUCE keeps any other escaped character as it is
            if (text.size() - pos < 4)
                return fail ("unterminated unicode escape");
            bool allZero = true;
            for (int i = 0; i < 4; ++i, ++pos)
            {
                if (! isHexDigit (text[pos]))
                    return fail ("bad unicode escape");
                allZero = allZero && text[pos] == '0';
            }
            if (allZero)
                return fail ("zero character in a string"); // JUCE takes it for the end of the text
        }
    }

    bool number()
    {
        // JUCE: a minus, optional blanks, then digits read as a 64-bit integer;
        // at a "." or an exponent it reads the whole number again as a double.
        if (peek() == '-')
        {
            ++pos;
            skipBlanks();
        }
        if (! isDigit (peek()))
            return fail ("invalid number");
        std::size_t significant = 0;
        for (; isDigit (peek()); ++pos)
            if (significant > 0 || text[pos] != '0')
                ++significant;
        if (significant > maxIntegerDigits)
            return fail ("a number with too many digits");

        if (peek() == '.')
        {
            ++pos;
            while (isDigit (peek()))
                ++pos;
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            if (! isDigit (peek()))
                return fail ("invalid number");
            std::size_t exponentDigits = 0;
            for (; isDigit (peek()); ++pos)
                if (exponentDigits > 0 || text[pos] != '0')
                    ++exponentDigits;
            if (exponentDigits > maxExponentDigits)
                return fail ("a number with too many exponent digits");
        }
        // JUCE ends a number only at blanks, ",", "]", "}" or the end.
        const char c = peek();
        if (! (atEnd() || isBlank (c) || c == ',' || c == ']' || c == '}'))
            return fail ("invalid number");
        return true;
    }

    bool word (std::string_view w)
    {
        if (text.substr (pos, w.size()) != w)
            return fail ("unexpected character");
        pos += w.size();
        return true;
    }

    std::string_view text;
    const JsonTextLimits& limits;
    std::size_t pos = 0;
    std::size_t values = 0;
    std::size_t keys = 0;
    std::vector<char> open;
    std::vector<std::size_t> keysInOpen; // beside `open`: keys so far of each open object
    std::unordered_set<std::string_view> differentKeys;
    std::string error;
};
} // namespace

std::string juceJsonProblem (std::string_view utf8, const JsonTextLimits& limits)
{
    if (utf8.size() > limits.maxBytes)
        return "larger than " + std::to_string (limits.maxBytes) + " bytes";

    // JUCE's strings end at a zero byte.
    if (const auto zero = utf8.find ('\0'); zero != std::string_view::npos)
        utf8 = utf8.substr (0, zero);

    // JUCE's decoder turns broken UTF-8 into ASCII characters (a quote, say):
    // only strictly valid text looks the same to the walk below and to JUCE.
    if (! isUtf8Text (utf8))
        return "not UTF-8 text";

    return Checker (utf8, limits).run();
}

juce::Result parseJuceJson (std::string_view utf8, juce::var& result, const JsonTextLimits& limits)
{
    result = juce::var();
    if (const auto problem = juceJsonProblem (utf8, limits); ! problem.empty())
        return juce::Result::fail (juce::String::fromUTF8 (problem.data(), static_cast<int> (problem.size())));

    const auto text = juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
    const auto parsed = juce::JSON::parse (text, result);
    if (parsed.failed())
    {
        result = juce::var();
        return parsed.getErrorMessage().isNotEmpty() ? parsed : juce::Result::fail ("invalid JSON");
    }
    return juce::Result::ok();
}

juce::var parseJuceJsonOrVoid (std::string_view utf8, const JsonTextLimits& limits)
{
    juce::var value;
    (void) parseJuceJson (utf8, value, limits);
    return value;
}

} // namespace zem::tovens
