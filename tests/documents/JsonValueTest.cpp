/*
 * Pins down the exact text that JsonValue writes, the wording and offset of its parse errors, and
 * what its typed reads return. Most tests walk a table of inputs and expected results, and stream
 * the input into the failure message. Parsing reports failure by throwing, so parseError turns the
 * exception into a string that a table can compare. The tests share no state and can run in any
 * order. Expected strings are complete documents or messages, so changing one space or word in the
 * writer or parser shows up here.
 */
#include "documents/JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zem::tovens;

namespace
{
// The pair type lets a call write { "b", 1 } and have the number converted to a JsonValue on the
// way in.
JsonValue object (std::initializer_list<std::pair<const std::string, JsonValue>> members)
{
    return JsonValue (JsonValue::Members (members));
}

// Returns the exception's message, or "(parsed)" when nothing was thrown, so input that is wrongly
// accepted appears as an ordinary mismatch. Only std::runtime_error is caught; an exception of
// another kind escapes and fails the whole test.
std::string parseError (const std::string& text)
{
    try
    {
        (void) JsonValue::parse (text);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "(parsed)";
}
} // namespace

TEST (JsonValue, WritesNumbersAsIntegersOrSixSignificantDigits)
{
    struct Case { double value; const char* text; };
    // Whole numbers are written in full while they fit a signed 64-bit integer: -2^63 fits, but
    // 2^63 is one too large and falls back to six digits as 9.22337e+18. Negative zero loses its
    // sign. The float 0.7f is about 0.69999999 as a double, which six digits round back to 0.7.
    const Case cases[] = {
        { 3.0, "3" },
        { 1.0, "1" },
        { -0.0, "0" },
        { -42.0, "-42" },
        { 9007199254740992.0, "9007199254740992" },
        { 1e15, "1000000000000000" },
        { 1e19, "1e+19" },
        { -9223372036854775808.0, "-9223372036854775808" },
        { 9223372036854775808.0, "9.22337e+18" },
        { 0.5, "0.5" },
        { 1.0 / 3.0, "0.333333" },
        { 123456789.5, "1.23457e+08" },
        { 0.1, "0.1" },
        { 2.5e-7, "2.5e-07" },
        { static_cast<double> (0.7f), "0.7" },
        // Never unreadable: NaN becomes null, the infinities the largest finite number.
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "1.79769e+308" },
        { -std::numeric_limits<double>::infinity(), "-1.79769e+308" },
    };
    for (const auto& c : cases)
    {
        const auto text = JsonValue (c.value).toText();
        EXPECT_EQ (text, c.text) << c.value;
        // Only readability is checked here, not equality, because six digits lose precision: 1/3
        // comes back as 0.333333. The text for infinity lies just below the largest double, so it
        // reads back as a finite number.
        EXPECT_NO_THROW ((void) JsonValue::parse (text)) << text;
    }
}

TEST (JsonValue, WritesSortedKeysWithTwoSpaceIndent)
{
    JsonValue::Members m;
    // Inserted in reverse order, so the sorted output cannot come from the order of insertion.
    m["b"] = JsonValue (1);
    m["a"] = JsonValue (JsonValue::Items { JsonValue (true), JsonValue(), JsonValue ("x\ty") });
    EXPECT_EQ (JsonValue (m).toText(), "{\n  \"a\": [\n    true,\n    null,\n    \"x\\ty\"\n  ],\n  \"b\": 1\n}");

    // Capitals sort before small letters, as 'B' is 0x42 and 'a' is 0x61. In the next check a key
    // that is a prefix of another comes first.
    EXPECT_EQ (object ({ { "b", 1 }, { "a", 2 }, { "B", 3 } }).toText(), "{\n  \"B\": 3,\n  \"a\": 2,\n  \"b\": 1\n}");
    EXPECT_EQ (object ({ { "ab", 1 }, { "a", 2 } }).toText(), "{\n  \"a\": 2,\n  \"ab\": 1\n}");
    // Bytewise, unsigned: a key starting with 0xC3 sorts after every ASCII key.
    EXPECT_EQ (object ({ { "\xC3\xA9", 1 }, { "z", 2 } }).toText(), "{\n  \"z\": 2,\n  \"\xC3\xA9\": 1\n}");

    // Empty containers stay on one line at every depth; a line break inside them would change the
    // text of saved documents.
    EXPECT_EQ (JsonValue (JsonValue::Members {}).toText(), "{}");
    EXPECT_EQ (JsonValue (JsonValue::Items {}).toText(), "[]");
    EXPECT_EQ (object ({ { "a", JsonValue (JsonValue::Members {}) } }).toText(), "{\n  \"a\": {}\n}");
    EXPECT_EQ (JsonValue (JsonValue::Items { JsonValue (JsonValue::Items {}) }).toText(), "[\n  []\n]");
    EXPECT_EQ (JsonValue().toText(), "null");
    EXPECT_EQ (JsonValue (false).toText(), "false");
    EXPECT_EQ (JsonValue ("it").toText(), "\"it\"");

    std::string nested;
    // The level passed in indents the lines after the first, so the caller places the opening
    // brace itself. At level 1 the members sit at four spaces and the closing brace at two.
    object ({ { "k", JsonValue (JsonValue::Items { 1 }) } }).writeTo (nested, 1);
    EXPECT_EQ (nested, "{\n    \"k\": [\n      1\n    ]\n  }");
}

TEST (JsonValue, EscapesControlBytesQuotesAndBackslashes)
{
    EXPECT_EQ (escapeJsonString ("\t\"\\\x01\xC3\xA9"), "\\t\\\"\\\\\\u0001\xC3\xA9");
    EXPECT_EQ (escapeJsonString ("\n\r\b\f/\x7F"), "\\n\\r\\u0008\\u000c/\x7F");
    // The length is given because a string built from the bare literal would end at the NUL.
    EXPECT_EQ (escapeJsonString (std::string ("a\0b", 3)), "a\\u0000b");
    EXPECT_EQ (JsonValue (std::string ("\t\"\\\x01\xC3\xA9")).toText(), "\"\\t\\\"\\\\\\u0001\xC3\xA9\"");
}

TEST (JsonValue, ReportsEveryParseErrorWithItsOffset)
{
    struct Case { std::string text; const char* message; };
    // Offsets count bytes from 0. A wrong word is reported at its first differing byte, so "txue"
    // gives 1, and a bad number after its last number character, so "1.2.3" gives 5. A missing
    // comma, colon or bracket is reported one past the byte found instead: in "[1 2]" the 2 is at
    // 3 and the message says 4.
    const Case cases[] = {
        { "[1,]", "unexpected character ']' at offset 3" },
        { "{\"a\":1,}", "expected string key in object at offset 7" },
        { "tru", "expected 'true' at offset 3" },
        { "fals", "expected 'false' at offset 4" },
        { "nul", "expected 'null' at offset 3" },
        { "txue", "expected 'true' at offset 1" },
        { "[1] x", "trailing content at offset 4" },
        { "\"abc", "unterminated string at offset 4" },
        { "\"ab\\", "unterminated escape at offset 4" },
        { "", "unexpected end of input at offset 0" },
        { "   ", "unexpected end of input at offset 3" },
        { "[1", "unexpected end of input at offset 2" },
        { "[", "unexpected end of input at offset 1" },
        { "{\"a\"", "unexpected end of input at offset 4" },
        { "{\"a\":1", "unexpected end of input at offset 6" },
        { "-", "invalid number '-' at offset 1" },
        { "1.2.3", "invalid number '1.2.3' at offset 5" },
        { "[1e+]", "invalid number '1e+' at offset 4" },
        { "+1", "unexpected character '+' at offset 0" },
        { ".5", "unexpected character '.' at offset 0" },
        { "\"\\u12\"", "truncated unicode escape at offset 3" },
        { "\"\\x\"", "invalid escape '\\x' at offset 3" },
        { "[1 2]", "expected ',' or ']' in array at offset 4" },
        { "{\"a\":1 \"b\":2}", "expected ',' or '}' in object at offset 8" },
        { "{\"a\" 1}", "expected ':' at offset 6" },
        { "{1:2}", "expected string key in object at offset 1" },
        { "{", "expected string key in object at offset 1" },
        { "trueX", "trailing content at offset 4" },
        // A NUL byte is shown escaped, so the C-string message keeps its offset.
        { std::string ("[\0]", 3), "unexpected character '\\u0000' at offset 1" },
        { std::string ("\"\\\0\"", 4), "invalid escape '\\\\u0000' at offset 3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseError (c.text), c.message) << c.text;
}

TEST (JsonValue, ParsesLenientNumbersAndRepeatedKeys)
{
    EXPECT_EQ (JsonValue::parse ("  [1, 2]  ").items().size(), 2u);
    // Leading zeros, a bare trailing point and "-.5" are accepted although strict JSON forbids
    // them. The leniency starts after the first character, as "+1" and ".5" are refused in the
    // error table.
    EXPECT_EQ (JsonValue::parse ("007").number, 7.0);
    EXPECT_EQ (JsonValue::parse ("1.").number, 1.0);
    EXPECT_EQ (JsonValue::parse ("-.5").number, -0.5);
    EXPECT_EQ (JsonValue::parse ("1E+5").number, 1e5);
    // A number too large becomes infinity and one too small becomes 0, neither being an error. The
    // clamped reads therefore have to cope with infinities from a parsed document.
    EXPECT_TRUE (std::isinf (JsonValue::parse ("1e999").number));
    EXPECT_EQ (JsonValue::parse ("1e-999").number, 0.0);

    // The last of several equal keys wins, and only one member remains.
    const auto v = JsonValue::parse ("{\"a\":1,\"a\":2}");
    ASSERT_EQ (v.members.size(), 1u);
    EXPECT_EQ (v.get ("a").number, 2.0);

    const auto words = JsonValue::parse ("[true,false,null,\"s\",{}]");
    ASSERT_EQ (words.items().size(), 5u);
    EXPECT_EQ (words.items()[0].type, JsonValue::Type::Bool);
    EXPECT_TRUE (words.items()[0].boolean);
    EXPECT_FALSE (words.items()[1].boolean);
    EXPECT_TRUE (words.items()[2].isNull());
    EXPECT_EQ (words.items()[3].text, "s");
    EXPECT_TRUE (words.items()[4].isObject());
    // Every blank of the "C" locale separates.
    EXPECT_EQ (JsonValue::parse ("\t\n\v\f\r 1 \r\n").number, 1.0);
}

TEST (JsonValue, DecodesEscapesWithoutJoiningSurrogates)
{
    EXPECT_EQ (JsonValue::parse ("\"\\u00e9\"").text, "\xC3\xA9");
    // Each half of the pair is encoded by itself as three bytes: D83D becomes ED A0 BD and DE00
    // becomes ED B8 80. Joining them would give one four-byte character instead.
    EXPECT_EQ (JsonValue::parse ("\"\\ud83d\\ude00\"").text, "\xED\xA0\xBD\xED\xB8\x80");
    // U+07FF is the last code point that fits in two bytes.
    EXPECT_EQ (JsonValue::parse ("\"\\u0041\\u07FF\"").text, "A\xDF\xBF");
    EXPECT_EQ (JsonValue::parse ("\"\\u0000\"").text, std::string ("\0", 1));
    EXPECT_EQ (JsonValue::parse ("\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"").text, "\"/\\\b\f\n\r\t");
    // Hex reading stops at the first non-digit; all four bytes are consumed.
    EXPECT_EQ (JsonValue::parse ("\"\\u4zzz!\"").text, "\x04!");
    // Raw control bytes and high bytes are taken as they are.
    EXPECT_EQ (JsonValue::parse ("\"a\tb\xFF\"").text, "a\tb\xFF");
}

TEST (JsonValue, LimitsNestingDepthWithAnOrdinaryParseError)
{
    const int limit = JsonValue::maxParseDepth;
    const auto nested = [] (int levels, char open, char close) {
        return std::string (static_cast<size_t> (levels), open) + std::string (static_cast<size_t> (levels), close);
    };
    // The limit itself is still allowed. One level more fails at the first bracket too many, whose
    // offset equals the limit because each level before it takes one byte.
    EXPECT_NO_THROW ((void) JsonValue::parse (nested (limit, '[', ']')));
    EXPECT_EQ (parseError (nested (limit + 1, '[', ']')),
               "nesting deeper than 256 levels at offset " + std::to_string (limit));

    // Each level is the five bytes {"a": and the loop opens one level too many, so the refused
    // brace stands at 256 * 5 = 1280.
    std::string objects;
    for (int i = 0; i <= limit; ++i)
        objects += "{\"a\":";
    EXPECT_EQ (parseError (objects), "nesting deeper than 256 levels at offset " + std::to_string (limit * 5));

    // Far beyond any stack: fails quickly instead of overflowing.
    EXPECT_NE (parseError (std::string (1000000, '[')).find ("nesting deeper"), std::string::npos);
}

TEST (JsonValue, RefusesMoreValuesThanADocumentCanHold)
{
    std::string list = "[";
    // Starting at 2 leaves room for the list itself and the final 0. With a limit of 100000 the
    // loop adds 99998 zeros, the ending makes 99999 items, and the list brings the count to
    // exactly 100000.
    for (size_t i = 2; i < JsonValue::maxParseValues; ++i)
        list += "0,";
    EXPECT_EQ (JsonValue::parse (list + "0]").items().size(), JsonValue::maxParseValues - 1); // the list is a value too
    EXPECT_NE (parseError (list + "0,0]").find ("more than 100000 values"), std::string::npos);
}

TEST (JsonValue, ExtractsTheLastCompleteTopLevelBlock)
{
    struct Case { std::string text; std::string result; };
    // Brackets inside strings neither open nor close a block, and a stray closing bracket in front
    // is skipped. Without a complete block the whole text comes back with its outer blanks
    // trimmed, as for the unbalanced {"a":[1}.
    const Case cases[] = {
        { "note {\"a\":1} and [2] end", "[2]" },
        { "x {\"s\":\"}\"} y", "{\"s\":\"}\"}" },
        { "  hello\r\n", "hello" },
        { "{\"a\":[1}", "{\"a\":[1}" },
        { " \t\r\n ", "" },
        { "", "" },
        { "] {\"a\":\"\\\"}\"} \"[\" tail", "{\"a\":\"\\\"}\"}" },
        { "\"{x}\" plain", "\"{x}\" plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (extractJsonText (c.text), c.result) << c.text;
}

TEST (JsonValue, TypedReadsNeverConvertAndClampedReadsLimit)
{
    const auto v = JsonValue::parse (
        R"({"n": 9.7, "neg": -3, "half": 2.5, "s": "300", "b": true, "big": 1e300, "inf": -1e999})");
    // The arguments are the lower limit, the upper limit and the fallback. A missing or
    // non-numeric value gives the fallback; a number out of range gives the nearer limit.
    EXPECT_EQ (v.get ("missing").clampedInt (1, 4, 2), 2);
    EXPECT_EQ (v.get ("n").clampedInt (1, 4, 2), 4);
    EXPECT_EQ (v.get ("neg").clampedInt (1, 4, 2), 1);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ (v.get ("half").clampedInt (1, 4, 2), 3);
    EXPECT_EQ (JsonValue (-2.5).clampedInt (-10, 10, 0), -3);
    EXPECT_EQ (v.get ("big").clampedInt (1, 4, 2), 4);
    EXPECT_EQ (v.get ("inf").clampedInt (1, 4, 2), 1);
    // Limiting has to come before the conversion to int, since converting 1e300 directly is
    // undefined behaviour.
    EXPECT_EQ (v.get ("big").clampedInt (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0),
               std::numeric_limits<int>::max());
    EXPECT_EQ (v.get ("s").clampedDouble (40, 220, 120), 120.0);
    EXPECT_EQ (v.get ("b").clampedDouble (0, 1, 0.25), 0.25);
    EXPECT_EQ (v.get ("n").clampedDouble (0, 5, 1), 5.0);
    EXPECT_EQ (v.get ("big").clampedFloat (0.0f, 1.0f, 0.5f), 1.0f);
    EXPECT_EQ (v.get ("inf").clampedFloat (0.0f, 1.0f, 0.5f), 0.0f);
    EXPECT_EQ (v.get ("half").clampedFloat (0.0f, 10.0f, 0.5f), 2.5f);
    // NaN compares false with both limits, so it needs its own path to the fallback.
    EXPECT_EQ (JsonValue (std::numeric_limits<double>::quiet_NaN()).clampedInt (0, 9, 7), 7);
    EXPECT_EQ (JsonValue (std::numeric_limits<double>::quiet_NaN()).clampedDouble (0, 9, 7), 7.0);

    EXPECT_EQ (v.get ("s").numberOr (-1), -1.0);
    EXPECT_EQ (v.get ("s").stringOr ("x"), "300");
    EXPECT_EQ (v.get ("n").stringOr ("x"), "x");
    EXPECT_EQ (v.get ("n").boolOr (false), false);
    EXPECT_EQ (v.get ("b").boolOr (false), true);
    EXPECT_EQ (v.get ("b").numberOr (0), 0.0);
    // Asking a number for a member, or an object for its items, yields the shared null or empty
    // list, so chained lookups need no type checks.
    EXPECT_TRUE (v.get ("n").get ("x").isNull());
    EXPECT_TRUE (v.items().empty());
    // Both misses return the same object by address, not a temporary.
    EXPECT_EQ (&v.get ("a"), &v.get ("b").get ("c"));
}

TEST (JsonValue, CopiesDeeplyAndMovesOutTheContainers)
{
    JsonValue a = JsonValue::parse (R"({"list": [1, {"x": "y"}], "s": "text"})");
    JsonValue copy = a;
    copy.members["s"] = JsonValue ("changed");
    EXPECT_EQ (a.get ("s").text, "text");

    JsonValue moved (std::move (a));
    EXPECT_EQ (moved.get ("list").items().size(), 2u);
    // Reading the moved-from value is deliberate: its container is empty but its type is still
    // Object.
    EXPECT_TRUE (a.members.empty());
    EXPECT_EQ (a.type, JsonValue::Type::Object);

    JsonValue s ("long enough to live outside the small-string buffer");
    JsonValue target;
    target = std::move (s);
    EXPECT_EQ (target.text, "long enough to live outside the small-string buffer");
    EXPECT_TRUE (s.text.empty());
    EXPECT_EQ (JsonValue (7).type, JsonValue::Type::Number);
    // A text literal needs its own constructor, since a pointer would otherwise convert to bool
    // before std::string.
    EXPECT_EQ (JsonValue ("7").type, JsonValue::Type::String);
}

TEST (JsonValue, RoundTripsItsOwnText)
{
    // The text is already in the writer's form, with sorted keys and two-space indents, so it must
    // come back byte for byte.
    const std::string text = "{\n  \"a\": [\n    1,\n    -2.5,\n    \"\\u0001\\\"\"\n  ],\n  \"b\": {\n    \"c\": null,\n    \"d\": false\n  },\n  \"e\": []\n}";
    EXPECT_EQ (JsonValue::parse (text).toText(), text);
}
