/*
 * Builds, straight from a JsonValue tree, the juce::var that JUCE's parser would make of its
 * written text. A JsonKeyNames table is filled once from a sample value, and conversions then only
 * look keys up in it. The conversion is all or nothing: a String value, a key missing from the
 * table or an integer too long for the guard gives no result for the whole tree.
 */
#include "documents/JsonValueVar.h"

#include <algorithm>

namespace zem::tovens
{

JsonKeyNames::JsonKeyNames (const JsonValue& sample)
{
    collect (sample);
    // Sorting serves two readers: std::unique removes only neighbouring duplicates, which arise
    // when several objects share a key, and find searches by halves.
    std::sort (names.begin(), names.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    names.erase (std::unique (names.begin(), names.end(), [] (const auto& a, const auto& b) { return a.first == b.first; }),
                 names.end());
}

void JsonKeyNames::collect (const JsonValue& value)
{
    for (const auto& element : value.items())
        collect (element);
    if (! value.isObject())
        return;
    for (const auto& [key, member] : value.members)
    {
        // Only keys whose text JUCE's parser reads back as written; an empty
        // key is one it refuses.
        const bool plain = ! key.empty() && std::all_of (key.begin(), key.end(), [] (char c)
                                                      { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
        // Building an Identifier looks its text up in JUCE's string pool, so that cost is paid
        // here and not at each conversion.
        if (plain)
            names.emplace_back (key, juce::Identifier (key.c_str()));
        // Members are visited even when their own key was left out.
        collect (member);
    }
}

// The pointer leads into the table and is valid as long as the table is.
const juce::Identifier* JsonKeyNames::find (const std::string& key) const noexcept
{
    const auto it = std::lower_bound (names.begin(), names.end(), key,
                                      [] (const auto& entry, const std::string& k) { return entry.first < k; });
    return it != names.end() && it->first == key ? &it->second : nullptr;
}

namespace
{
    /** What JUCE's parseNumber makes of a number as appendJsonNumber writes
        it: the digits gathered into a 64-bit integer, read again as a double
        at a point or an exponent, the sign applied last. */
    std::optional<juce::var> parsedNumber (double number)
    {
        std::string text;
        appendJsonNumber (text, number);
        if (text == "null")
            return juce::var();

        const bool negative = text.front() == '-';
        const std::size_t first = negative ? 1 : 0;
        std::size_t significant = 0;
        juce::int64 whole = 0;
        for (std::size_t i = first; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '.' || c == 'e' || c == 'E')
            {
                // The text is read again from its first digit and the digits gathered so far are
                // dropped. For -0.25 this reads 0.25, then the sign is applied.
                auto from = juce::CharPointer_UTF8 (text.c_str() + first);
                const auto value = juce::CharacterFunctions::readDoubleValue (from);
                return juce::var (negative ? -value : value);
            }
            // Leading zeros do not count. Eighteen digits stay below 2^63, so the sum cannot
            // overflow; 1e18 is written with nineteen and is refused.
            if (significant > 0 || c != '0')
                ++significant;
            if (significant > 18)
                return std::nullopt; // the guard refuses the whole text
            whole = whole * 10 + (c - '0');
        }
        const auto signedWhole = negative ? -whole : whole;
        // The magnitude decides the type: 2147483647 becomes an int, while 2147483648 and
        // -2147483648 become 64-bit values.
        return (whole >> 31) != 0 ? juce::var (signedWhole) : juce::var (static_cast<int> (signedWhole));
    }

    // An empty optional means that no conversion was possible; a null value gives an optional that
    // holds a void var.
    std::optional<juce::var> convert (const JsonValue& value, const JsonKeyNames& names)
    {
        switch (value.type)
        {
            case JsonValue::Type::Null: return juce::var();
            case JsonValue::Type::Bool: return juce::var (value.boolean);
            case JsonValue::Type::Number: return parsedNumber (value.number);
            case JsonValue::Type::String: return std::nullopt;
            case JsonValue::Type::Array:
            {
                juce::var list { juce::Array<juce::var>() };
                auto& elements = *list.getArray();
                elements.ensureStorageAllocated (static_cast<int> (value.elements.size()));
                for (const auto& element : value.elements)
                {
                    auto converted = convert (element, names);
                    if (! converted)
                        return std::nullopt;
                    elements.add (std::move (*converted));
                }
                return list;
            }
            case JsonValue::Type::Object:
            {
                auto* object = new juce::DynamicObject();
                // The var takes shared ownership at once, so an early return below releases the
                // object.
                juce::var result (object);
                auto& properties = object->getProperties();
                for (const auto& [key, member] : value.members)
                {
                    const auto* name = names.find (key);
                    auto converted = name != nullptr ? convert (member, names) : std::nullopt;
                    if (! converted)
                        return std::nullopt;
                    properties.set (*name, std::move (*converted));
                }
                return result;
            }
        }
        return std::nullopt;
    }
} // namespace

std::optional<juce::var> juceVarOfJsonText (const JsonValue& value, const JsonKeyNames& names)
{
    if (! value.isObject() && ! value.isArray())
        return std::nullopt;
    return convert (value, names);
}

} // namespace zem::tovens
