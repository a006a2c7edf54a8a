/*
 * Reads JSON text into a tree of JsonValue nodes and prints such a tree back as text. Parsing is
 * one pass over a shared cursor: the functions of Parser call each other and throw at the first
 * thing they cannot read, so a caller gets a whole tree or an exception. Writing walks the tree
 * recursively and appends to one string. The accessors answer a wrong type or an absent key with a
 * default instead of an error. A block can be cut out of surrounding prose with extractJsonText
 * before it is parsed.
 */
#include "documents/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <clocale>
#include <locale.h>
#include <stdexcept>
#include <utility>

namespace zem::tovens
{

// Each constructor sets the type and the one field that belongs to it; the other fields keep their
// defaults. Code that changes the public members by hand has to keep type and field in step,
// because the readers pick the field by the type alone.
JsonValue::JsonValue (bool b) noexcept : type (Type::Bool), boolean (b) {}
JsonValue::JsonValue (int i) noexcept : type (Type::Number), number (static_cast<double> (i)) {}
JsonValue::JsonValue (double d) noexcept : type (Type::Number), number (d) {}
JsonValue::JsonValue (std::string s) noexcept : type (Type::String), text (std::move (s)) {}
// A null pointer becomes an empty String, since building a std::string from null is undefined.
JsonValue::JsonValue (const char* s) : type (Type::String), text (s != nullptr ? s : "") {}
JsonValue::JsonValue (Items list) noexcept : type (Type::Array), elements (std::move (list)) {}
JsonValue::JsonValue (Members map) noexcept : type (Type::Object), members (std::move (map)) {}

JsonValue::JsonValue (JsonValue&& other) noexcept
    : type (other.type),
      boolean (other.boolean),
      number (other.number),
      text (std::move (other.text)),
      elements (std::move (other.elements)),
      members (std::move (other.members))
{
    // The standard leaves a moved-from string valid but with unspecified content, so the clears
    // make the empty state certain. The source keeps its type: a moved-from Array is still an
    // Array, now without elements.
    other.text.clear();
    other.elements.clear();
    other.members.clear();
}

JsonValue& JsonValue::operator= (JsonValue&& other) noexcept
{
    // Without this test a self-move would reach the clears below and wipe the value's own text,
    // elements and members.
    if (this != &other)
    {
        type = other.type;
        boolean = other.boolean;
        number = other.number;
        text = std::move (other.text);
        elements = std::move (other.elements);
        members = std::move (other.members);
        other.text.clear();
        other.elements.clear();
        other.members.clear();
    }
    return *this;
}

namespace
{
// One lasting object gives get() something to refer to when there is no member. A function-local
// static is built at the first call, and the language makes that first call thread-safe.
const JsonValue& sharedNull() noexcept
{
    static const JsonValue value;
    return value;
}

const JsonValue::Items& sharedEmptyList() noexcept
{
    static const JsonValue::Items list;
    return list;
}
} // namespace

// A missing key and a key that holds null look the same to the caller. Lookups can be chained
// without checks: on {"a":1}, get("a").get("b") asks a Number for a member and ends at null. A
// reference to a real member stays valid only while that member remains in this value.
const JsonValue& JsonValue::get (const std::string& key) const noexcept
{
    if (type != Type::Object)
        return sharedNull();
    const auto it = members.find (key);
    return it != members.end() ? it->second : sharedNull();
}

// A loop over the result needs no type check first: for anything but an Array it runs zero times.
const JsonValue::Items& JsonValue::items() const noexcept
{
    return type == Type::Array ? elements : sharedEmptyList();
}

// The stored type alone decides: the Number 1 and the String "true" both give the fallback.
bool JsonValue::boolOr (bool fallback) const noexcept
{
    return type == Type::Bool ? boolean : fallback;
}

double JsonValue::numberOr (double fallback) const noexcept
{
    return type == Type::Number ? number : fallback;
}

std::string JsonValue::stringOr (std::string fallback) const
{
    return type == Type::String ? text : fallback;
}

// NaN never comes out of the parser, but a value built in code may hold one;
// it must not reach a model as a "limited" value.
double JsonValue::clampedDouble (double lo, double hi, double fallback) const noexcept
{
    // NaN needs its own test because both comparisons below are false for it, so it would pass as
    // a value in range. Infinities need none: with the range 0 to 1, minus infinity gives 0.
    if (type != Type::Number || std::isnan (number))
        return fallback;
    if (number > hi)
        return hi;
    if (number < lo)
        return lo;
    return number;
}

float JsonValue::clampedFloat (float lo, float hi, float fallback) const noexcept
{
    if (type != Type::Number || std::isnan (number))
        return fallback;
    // Beyond the float range the narrowing would be undefined; the bound is what it gives.
    if (number > static_cast<double> (std::numeric_limits<float>::max()))
        return hi;
    if (number < -static_cast<double> (std::numeric_limits<float>::max()))
        return lo;
    // The bounds are compared after the rounding to float, so the value tested is the value
    // returned. For example, 16777217 has no float of its own and becomes 16777216 here.
    const auto f = static_cast<float> (number);
    if (f > hi)
        return hi;
    if (f < lo)
        return lo;
    return f;
}

int JsonValue::clampedInt (int lo, int hi, int fallback) const noexcept
{
    if (type != Type::Number || std::isnan (number))
        return fallback;
    // Limiting first keeps lround inside the int range; for integral bounds
    // it gives the same result as rounding first.
    if (number > static_cast<double> (hi))
        return hi;
    if (number < static_cast<double> (lo))
        return lo;
    // What arrives here lies between the bounds. With the range 0 to 10, 10.4 has already returned
    // 10, while 9.5 gets this far and rounds to 10.
    const auto r = static_cast<int> (std::lround (number));
    return r > hi ? hi : (r < lo ? lo : r);
}

//==============================================================================
void appendJsonNumber (std::string& out, double value)
{
    if (std::isnan (value))
    {
        out += "null";
        return;
    }
    // The infinities are replaced because to_chars would write them as words, which the parser
    // refuses. The largest double prints as 1.79769e+308, slightly below its true value, so
    // reading it back does not overflow.
    if (std::isinf (value))
        value = value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();

    // The longest integer, -9223372036854775808, takes 20 characters and the six-digit form fewer,
    // so to_chars has room and its error code needs no test.
    char buffer[32];
    // 2^63 and beyond cannot be truncated to a 64-bit integer.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (value >= -twoTo63 && value < twoTo63)
    {
        const auto whole = static_cast<long long> (value);
        // Casting back shows whether a fraction was cut off: 3.0 survives and prints as 3, while
        // 2.5 becomes 2, differs and goes on to the general format. Negative zero equals 0 here
        // and prints without its sign.
        if (static_cast<double> (whole) == value)
        {
            const auto r = std::to_chars (buffer, buffer + sizeof (buffer), whole);
            out.append (buffer, r.ptr);
            return;
        }
    }
    // to_chars formats as "%.6g" does in the "C" locale, whatever the process locale.
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    // Six digits can change a value on its way through text: 1234567.5 is written as 1.23457e+06
    // and reads back as 1234570.
    out.append (buffer, r.ptr);
}

namespace
{
/** Appends the escaped form of a text. Most texts (every key, most values)
    need no escape and are appended whole, with no text of their own. */
void appendEscaped (std::string& out, const std::string& s)
{
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
    // negative, count as below 0x20 and be escaped one by one. With it they are copied unchanged.
    const auto needsEscape = [] (char c) { return static_cast<unsigned char> (c) < 0x20 || c == '"' || c == '\\'; };
    if (std::none_of (s.begin(), s.end(), needsEscape))
    {
        out += s;
        return;
    }
    for (const char c : s)
    {
        const auto u = static_cast<unsigned char> (c);
        switch (c)
        {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"':  out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (u < 0x20)
                {
                    char buffer[8];
                    std::snprintf (buffer, sizeof (buffer), "\\u%04x", static_cast<unsigned> (u));
                    out += buffer;
                }
                else
                {
                    out += c;
                }
                break;
        }
    }
}
} // namespace

std::string escapeJsonString (const std::string& s)
{
    std::string out;
    out.reserve (s.size() + 8);
    appendEscaped (out, s);
    return out;
}

namespace
{
void appendIndent (std::string& out, int depth)
{
    // A negative depth is raised to 0 before the multiplication; converted to size_t as it is, it
    // would ask for an enormous number of spaces.
    out.append (static_cast<size_t> (depth > 0 ? depth : 0) * 2, ' ');
}
} // namespace

// The opening bracket is written where the text currently ends, so the caller indents first; only
// the children and the closing bracket are indented here. {"a":[1]} at depth 0 puts "a" after two
// spaces, the 1 after four and the inner closing bracket after two. The recursion goes as deep as
// the value is nested.
void JsonValue::writeTo (std::string& out, int depth) const
{
    switch (type)
    {
        case Type::Null: out += "null"; return;
        case Type::Bool: out += boolean ? "true" : "false"; return;
        case Type::Number: appendJsonNumber (out, number); return;
        case Type::String:
            out += '"';
            appendEscaped (out, text);
            out += '"';
            return;
        case Type::Array:
        {
            if (elements.empty())
            {
                out += "[]";
                return;
            }
            out += "[\n";
            for (size_t i = 0; i < elements.size(); ++i)
            {
                appendIndent (out, depth + 1);
                elements[i].writeTo (out, depth + 1);
                if (i + 1 < elements.size())
                    out += ',';
                out += '\n';
            }
            appendIndent (out, depth);
            out += ']';
            return;
        }
        case Type::Object:
        {
            if (members.empty())
            {
                out += "{}";
                return;
            }
            out += "{\n";
            // Map iterators carry no index, so a countdown tells which member is the last and gets
            // no comma.
            size_t left = members.size();
            for (const auto& [key, value] : members)
            {
                appendIndent (out, depth + 1);
                out += '"';
                appendEscaped (out, key);
                out += "\": ";
                value.writeTo (out, depth + 1);
                if (--left > 0)
                    out += ',';
                out += '\n';
            }
            appendIndent (out, depth);
            out += '}';
            return;
        }
    }
    // A type value outside the enumeration (only by a cast) writes as null.
    out += "null";
}

std::string JsonValue::toText() const
{
    std::string out;
    writeTo (out, 0);
    return out;
}

//==============================================================================
namespace
{
/** strtod in the "C" locale, whatever locale a host set for the process. */
double parseDoubleC (const char* s, char** end)
{
#if defined(_WIN32)
    // Created at the first call and kept for the life of the process. Under a decimal-comma locale
    // plain strtod would stop at the point in "1.5", and parseNumber would then refuse the token.
    static const _locale_t cLocale = _create_locale (LC_ALL, "C");
    if (cLocale != nullptr)
        return _strtod_l (s, end, cLocale);
#else
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (0));
    if (cLocale != static_cast<locale_t> (0))
        return strtod_l (s, end, cLocale);
#endif
    // Reached only when the "C" locale could not be created; the decimal sign then follows the
    // process locale.
    return std::strtod (s, end);
}

bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Tells only which bytes may belong to a number, not whether their order makes sense; parseNumber
// leaves that to strtod.
bool isNumberByte (char c) noexcept
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Each parse function starts with the cursor on the first character of its item, blanks aside for
// parseValue, and leaves it just past the last one. The cursor and the value count are not reset,
// so one object serves one document.
class Parser
{
public:
    explicit Parser (const std::string& t) noexcept : text (t) {}

    JsonValue parseDocument()
    {
        JsonValue v = parseValue (0);
        skipBlanks();
        // Blanks may follow the top-level value but nothing else: "{} x" fails at offset 3.
        if (pos < text.size())
            fail ("trailing content", pos);
        return v;
    }

private:
    // Being noreturn, it lets parseValue end on a call to it without a return. Half-built lists
    // and maps are released as the exception unwinds.
    [[noreturn]] void fail (const std::string& message, size_t offset) const
    {
        throw std::runtime_error (message + " at offset " + std::to_string (offset));
    }

    /** A byte as an error message shows it. what() is a C string, so a NUL
        byte would cut the message before its offset; it is shown escaped. */
    static std::string shown (char c)
    {
        return c == '\0' ? std::string ("\\u0000") : std::string (1, c);
    }

    void skipBlanks() noexcept
    {
        while (pos < text.size() && isBlank (text[pos]))
            ++pos;
    }

    JsonValue parseValue (int depth)
    {
        skipBlanks();
        if (pos >= text.size())
            fail ("unexpected end of input", text.size());
        // A container counts as well as its contents, so [1,2] uses up three values. Object keys
        // are not counted.
        if (++values > JsonValue::maxParseValues)
            fail ("more than " + std::to_string (JsonValue::maxParseValues) + " values", pos);
        const char c = text[pos];
        switch (c)
        {
            case '"': return JsonValue (parseString());
            // The depth is raised before the container checks it, so the outermost array or object
            // is level 1.
            case '[': return parseArray (depth + 1);
            case '{': return parseObject (depth + 1);
            case 't': expectWord ("true"); return JsonValue (true);
            case 'f': expectWord ("false"); return JsonValue (false);
            case 'n': expectWord ("null"); return JsonValue();
            default: break;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return JsonValue (parseNumber());
        fail ("unexpected character '" + shown (c) + "'", pos);
    }

    // Stops at the first byte that differs, so "trux" fails at offset 3. In "nullx" the word
    // itself passes, and the caller refuses the x as trailing content or a missing comma.
    void expectWord (const char* word)
    {
        for (const char* w = word; *w != '\0'; ++w)
        {
            if (pos >= text.size() || text[pos] != *w)
                fail (std::string ("expected '") + word + "'", pos);
            ++pos;
        }
    }

    double parseNumber()
    {
        const size_t start = pos;
        if (text[pos] == '-')
            ++pos;
        while (pos < text.size() && isNumberByte (text[pos]))
            ++pos;
        // strtod needs a terminating zero, and the copy also keeps it from reading beyond the
        // collected bytes. "0x1F" yields the token "0", and the x is left for the caller to
        // refuse.
        const std::string token = text.substr (start, pos - start);
        char* end = nullptr;
        const double value = parseDoubleC (token.c_str(), &end);
        // The whole token must have been used. For "1-2" strtod stops after the 1, and a lone "-"
        // converts nothing, so both fail.
        if (end != token.c_str() + token.size())
            fail ("invalid number '" + token + "'", pos);
        return value;
    }

    // Four hex digits reach at most FFFF, so three bytes are enough. E9 falls in the middle branch
    // and becomes C3 A9; 20AC takes the last one and becomes E2 82 AC.
    static void appendUtf8 (std::string& out, unsigned long code)
    {
        const auto byte = [] (unsigned long b) { return static_cast<char> (static_cast<unsigned char> (b & 0xFFu)); };
        if (code < 0x80)
        {
            out += byte (code);
        }
        else if (code < 0x800)
        {
            out += byte (0xC0 | (code >> 6));
            out += byte (0x80 | (code & 0x3F));
        }
        else
        {
            out += byte (0xE0 | (code >> 12));
            out += byte (0x80 | ((code >> 6) & 0x3F));
            out += byte (0x80 | (code & 0x3F));
        }
    }

    std::string parseString()
    {
        ++pos; // the opening quote
        std::string out;
        for (;;)
        {
            if (pos >= text.size())
                fail ("unterminated string", text.size());
            const char c = text[pos++];
            if (c == '"')
                return out;
            // Bytes other than a quote or a backslash are copied as they are, so UTF-8 sequences
            // and raw line feeds pass through unchanged.
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (pos >= text.size())
                fail ("unterminated escape", text.size());
            const char e = text[pos++];
            switch (e)
            {
                case '"':  out += '"'; break;
                case '/':  out += '/'; break;
                case '\\': out += '\\'; break;
                case 'b':  out += '\b'; break;
                case 'f':  out += '\f'; break;
                case 'n':  out += '\n'; break;
                case 'r':  out += '\r'; break;
                case 't':  out += '\t'; break;
                case 'u':
                {
                    // The cursor is at most text.size() here, so the subtraction cannot wrap, and
                    // the four reads below stay inside the text.
                    if (text.size() - pos < 4)
                        fail ("truncated unicode escape", pos);
                    char hex[5] = { text[pos], text[pos + 1], text[pos + 2], text[pos + 3], '\0' };
                    pos += 4;
                    appendUtf8 (out, std::strtoul (hex, nullptr, 16));
                    break;
                }
                default:
                    fail ("invalid escape '\\" + shown (e) + "'", pos);
            }
        }
    }

    void checkDepth (int depth) const
    {
        // 256 levels pass and the 257th opening bracket fails. The check runs before the cursor
        // moves, so the offset in the message is that of the bracket.
        if (depth > JsonValue::maxParseDepth)
            fail ("nesting deeper than " + std::to_string (JsonValue::maxParseDepth) + " levels", pos);
    }

    JsonValue parseArray (int depth)
    {
        checkDepth (depth);
        ++pos;
        JsonValue::Items list;
        skipBlanks();
        // The empty array is handled before the loop, because the loop requires a value first. For
        // the same reason "[1,]" fails: after the comma, parseValue meets the closing bracket.
        if (pos < text.size() && text[pos] == ']')
        {
            ++pos;
            return JsonValue (std::move (list));
        }
        for (;;)
        {
            list.push_back (parseValue (depth));
            skipBlanks();
            if (pos >= text.size())
                fail ("unexpected end of input", text.size());
            const char c = text[pos++];
            if (c == ']')
                break;
            if (c != ',')
                fail ("expected ',' or ']' in array", pos);
        }
        return JsonValue (std::move (list));
    }

    JsonValue parseObject (int depth)
    {
        checkDepth (depth);
        ++pos;
        JsonValue::Members map;
        skipBlanks();
        if (pos < text.size() && text[pos] == '}')
        {
            ++pos;
            return JsonValue (std::move (map));
        }
        for (;;)
        {
            skipBlanks();
            if (pos >= text.size() || text[pos] != '"')
                fail ("expected string key in object", pos);
            std::string key = parseString();
            skipBlanks();
            if (pos >= text.size())
                fail ("unexpected end of input", text.size());
            if (text[pos++] != ':')
                fail ("expected ':'", pos);
            // With a repeated key the last value wins: {"a":1,"a":2} gives 2. Both values still
            // count towards the limit.
            map.insert_or_assign (std::move (key), parseValue (depth));
            skipBlanks();
            if (pos >= text.size())
                fail ("unexpected end of input", text.size());
            const char c = text[pos++];
            if (c == '}')
                break;
            if (c != ',')
                fail ("expected ',' or '}' in object", pos);
        }
        return JsonValue (std::move (map));
    }

    // A reference, not a copy, so the text has to outlive the parser.
    const std::string& text;
    size_t pos = 0;
    size_t values = 0;
};
} // namespace

JsonValue JsonValue::parse (const std::string& text)
{
    return Parser (text).parseDocument();
}

//==============================================================================
std::string extractJsonText (const std::string& text)
{
    // Square and curly brackets share this counter and are not matched with each other; whether
    // the block is valid JSON is left to the parser.
    size_t depth = 0;
    bool inString = false, escaped = false;
    size_t start = 0;
    bool found = false;
    size_t bestStart = 0, bestEnd = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Brackets inside a string do not count, so {"a":"}"} ends at its second closing brace.
        // The escaped flag covers one character after a backslash, which keeps \" from ending the
        // string.
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (depth == 0)
                start = i;
            // The depth must be above 0 before it is lowered: it is unsigned, and a stray closing
            // bracket in the prose would wrap it around.
            ++depth;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            if (--depth == 0)
            {
                found = true;
                // A later block replaces an earlier one, but only once it is closed: "[1] then
                // [2]" gives [2], while "[1] then [2" still gives [1].
                bestStart = start;
                bestEnd = i + 1;
            }
        }
    }

    if (found)
        return text.substr (bestStart, bestEnd - bestStart);

    // Without a complete block the text is returned trimmed, so a bare value such as 42 can still
    // be parsed. Text made only of these blanks gives an empty string.
    const auto isTrim = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && isTrim (text[b]))
        ++b;
    while (e > b && isTrim (text[e - 1]))
        --e;
    return text.substr (b, e - b);
}

} // namespace zem::tovens
