#include "documents/JsonGuard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace zem::tovens;
using namespace std::string_literals;

namespace
{
std::string repeated (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

/** Levels of nesting of a parsed value. */
int depthOf (const juce::var& v)
{
    int deepest = 0;
    if (const auto* a = v.getArray())
        for (const auto& e : *a)
            deepest = std::max (deepest, depthOf (e));
    else if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            deepest = std::max (deepest, depthOf (p.value));
    else
        return 0;
    return deepest + 1;
}

bool juceReads (const std::string& text)
{
    juce::var v;
    return juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), v).wasOk();
}
} // namespace

TEST (JsonGuard, AcceptsWhatJuceReadsWithItsStructure)
{
    // Everything here is JSON as JUCE reads it, single quotes and its lenient corners included.
    const std::string accepted[] = {
        R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})",
        R"({"s": '"[[[[{{{{', "t": "'[[[["})",       // each quote style hides the other's quote
        R"({"e": "\" \\ \/ \b \f \n \r \t \u00e9 \q \'"})",
        R"([1, -2, - 3, 0.5, 1e5, 1.5E-7, 1., 007, 000000000000000000000000001])",
        R"([123456789012345678, 1e999999999, 0.1234567890123456789012345678901234567890])",
        R"([1,])", R"({"a":1,})",                  // JUCE takes a trailing comma
        "  \t\r\n {\"a\":[]}  ", "[]", "{}",
        "{\"a\":1} trailing text after the value is never read ]]]]",
        "{\"a\":1}\0{{{{"s,                         // a zero byte ends the text for JUCE
        "{\"\xc3\xa9\":\"\xe2\x82\xac \xf0\x9f\x98\x80\"}",
    };
    for (const auto& text : accepted)
    {
        SCOPED_TRACE (text);
        juce::var value;
        EXPECT_EQ (juceJsonProblem (text), "");
        EXPECT_TRUE (parseJuceJson (text, value).wasOk());
        EXPECT_TRUE (value.isObject() || value.isArray());
    }

    juce::var value;
    ASSERT_TRUE (parseJuceJson (std::string (R"({"s": '"[[['})"), value).wasOk());
    EXPECT_EQ (value["s"].toString(), "\"[[[");
    EXPECT_TRUE (parseJuceJson (std::string ("   "), value).wasOk()); // no value at all: void, as JUCE gives
    EXPECT_TRUE (value.isVoid());
}

TEST (JsonGuard, RefusesWhatJuceCannotReadSafelyOrAtAll)
{
    const auto deepHidden = R"({"pads":['"',)" + std::string (1000000, '[');
    const struct { std::string text; const char* reason; } refused[] = {
        { deepHidden, "nested deeper than 256 levels" },   // the single quote hides no double-quoted string
        { "{\"a\":[\"'\"," + std::string (300, '['), "nested deeper" },
        { repeated ("[", 257) + repeated ("]", 257), "nested deeper than 256 levels at offset 256" },
        { "]]]]]]" + repeated ("[", 300), "expected '{' or '['" }, // no depth below zero to hide nesting in
        { "[1234567890123456789]", "too many digits" },
        { "[-99999999999999999999999]", "too many digits" },
        { "[99999999999999999999.5]", "too many digits" },
        { "[1e1234567890]", "too many exponent digits" },
        { "[-x]", "invalid number" }, { "[1.2.3]", "invalid number" }, { "[1e]", "invalid number" },
        { "[1x]", "invalid number" },
        { "{'a':1}", "property name in double quotes" }, { "{\"\":1}", "empty property name" },
        { "{\"a\":\"\\u0000\"}", "zero character" }, { "{\"a\":\"\\u12\"}", "bad unicode escape" },
        { "{\"a\":\"x\0\"}"s, "unterminated string" },
        { "{\"a\":\"\xc0\xa2\"}", "not UTF-8" },           // JUCE would read an overlong quote here
        { "{\"a\":\"\xa2\"}", "not UTF-8" },               // and here a stray continuation byte
        { "{\"a\":\"\xed\xa0\x80\"}", "not UTF-8" },
        { "{\"a\":1} \xff", "not UTF-8" },
        { "[tru]", "unexpected character" }, { "[,1]", "unexpected character" },
        { "{\"a\" 1}", "expected ':'" }, { "[1 2]", "expected ',' or ']'" }, { "{\"a\":1]", "expected ',' or '}'" },
        { "[1, [2", "unexpected end" }, { "\"text\"", "expected '{' or '['" },
        { "[1,\xc2\xa0 2]", "unexpected character" },       // other spaces are the locale's business
    };
    for (const auto& [text, reason] : refused)
    {
        SCOPED_TRACE (text.substr (0, 80));
        const auto problem = juceJsonProblem (text);
        EXPECT_NE (problem.find (reason), std::string::npos) << problem;
        juce::var value { 1 };
        EXPECT_TRUE (parseJuceJson (text, value).failed());
        EXPECT_TRUE (value.isVoid());
    }
}

TEST (JsonGuard, LimitsOnSizeDepthAndValues)
{
    const JsonTextLimits small { 64, 3, 5 };
    EXPECT_EQ (juceJsonProblem ("[[[1]]]", small), "");
    EXPECT_NE (juceJsonProblem ("[[[[1]]]]", small).find ("nested deeper than 3"), std::string::npos);
    EXPECT_EQ (juceJsonProblem ("{\"a\":1,\"b\":2}", small), "");          // five values, keys counted
    EXPECT_NE (juceJsonProblem ("{\"a\":1,\"b\":2,\"c\":3}", small).find ("more than 5 values"), std::string::npos);
    EXPECT_NE (juceJsonProblem ("[" + std::string (70, ' ') + "]", small).find ("larger than 64 bytes"), std::string::npos);

    // A document of many small numbers stops at the value bound, not at the memory it would take.
    const auto many = "[" + repeated ("0,", (int) maxDocumentValues) + "0]";
    EXPECT_NE (juceJsonProblem (many).find ("more than 1000000 values"), std::string::npos);
}

TEST (JsonGuard, KeysArePerObjectInAllAndDifferentKeysLimited)
{
    // Each of these would make JUCE's key lookups and key pool grow with the
    // square of the keys; small limits show where each one stops.
    JsonTextLimits limits;
    limits.maxKeysPerObject = 3;
    limits.maxKeys = 6;
    limits.maxDifferentKeys = 4;
    const struct { std::string text; const char* problem; } cases[] = {
        { R"({"a":1,"b":2,"c":3})", "" },
        { R"([{"a":1,"b":2,"c":3},{"a":1,"b":2,"d":3}])", "" },                // six keys, four different
        { R"({"a":1,"b":2,"c":3,"d":4})", "an object with more than 3 keys at offset 19" },
        { R"({"a":1,"a":2,"a":3,"a":4})", "an object with more than 3 keys" },   // repeats count: JUCE looks each up
        { R"({"a":{"a":1,"b":2,"c":3},"b":1,"c":2})", "" },                      // an inner object counts for itself
        { R"([{"a":1,"b":2},{"a":1,"b":2},{"a":1,"b":2},{"a":1}])", "more than 6 keys at offset 44" },
        { R"([{"a":1,"b":2},{"c":1,"d":2},{"e":1}])", "more than 4 different keys at offset 30" },
        { R"([{"\u0061":1},{"a":1},{"b":1},{"c":1},{"d":1}])", "more than 4 different keys" }, // spellings count apart
    };
    for (const auto& [text, problem] : cases)
    {
        SCOPED_TRACE (text);
        const auto found = juceJsonProblem (text, limits);
        if (*problem == '\0')
            EXPECT_EQ (found, "");
        else
            EXPECT_NE (found.find (problem), std::string::npos) << found;
    }

    // The default limits against the texts that took JUCE minutes: refused
    // at once, before its parser starts.
    std::string oneObject = "{";
    for (int i = 0; i < 200000; ++i)
        oneObject += (i == 0 ? "\"k" : ",\"k") + std::to_string (i) + "\":0";
    oneObject += "}";
    juce::var value;
    const auto refused = parseJuceJson (oneObject, value);
    EXPECT_TRUE (refused.getErrorMessage().startsWith ("an object with more than 10000 keys")) << refused.getErrorMessage();

    std::string manyObjects = "[";
    for (int i = 0; i < 20000; ++i)
        manyObjects += (i == 0 ? "{\"k" : ",{\"k") + std::to_string (i) + "\":0}";
    manyObjects += "]";
    EXPECT_NE (juceJsonProblem (manyObjects).find ("more than 10000 different keys"), std::string::npos);

    std::string sameKeys = "[";
    for (int i = 0; i < 11; ++i)
        sameKeys += (i == 0 ? "{" : ",{") + repeated ("\"k\":0,", 9999) + "\"k\":0}";
    sameKeys += "]";
    EXPECT_NE (juceJsonProblem (sameKeys).find ("more than 100000 keys"), std::string::npos);
}

TEST (JsonGuard, WhatPassesJuceReadsAndNoDeeperThanTheLimit)
{
    // Random texts from JSON's structural alphabet: whatever the guard lets
    // through, JUCE parses without error and within the nesting limit.
    const std::string alphabet = "[]{}\"',:\\ 01-.e\nutrfalsn";
    std::mt19937 random (33);
    const JsonTextLimits limits { 4096, 8, 1000 };
    int passed = 0;
    for (int round = 0; round < 200000; ++round)
    {
        std::string text = random() % 2 == 0 ? "[" : "{\"k\":";
        const auto length = 1 + random() % 40;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        if (! juceJsonProblem (text, limits).empty())
            continue;
        ++passed;
        SCOPED_TRACE (text);
        juce::var value;
        ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), value).wasOk());
        ASSERT_LE (depthOf (value), limits.maxDepth);
    }
    EXPECT_GT (passed, 100);
    EXPECT_TRUE (juceReads ("[1]"));
}
