#pragma once

#include "documents/JsonValue.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

/** A JsonValue tree as the juce::var tree that JUCE's parser makes of its
    text (`parseJuceJsonOrVoid (value.toText())`), made without writing and
    parsing the text: the same property names in the same order and every
    number of the type and value JUCE's parser gives its written form (an int
    below 2^31, an int64 beyond, a double where the text has a point or an
    exponent, void for NaN). Any thread; no state but the names given. */
namespace zem::tovens
{

/** The property names a conversion may use, made once from every key of a
    sample tree (plain printable ASCII keys only), so a conversion never
    looks a name up in JUCE's string pool. Read-only after construction. */
class JsonKeyNames
{
public:
    explicit JsonKeyNames (const JsonValue& sample);

    /** The name of a key, or null when the sample had no such key. */
    [[nodiscard]] const juce::Identifier* find (const std::string& key) const noexcept;

private:
    void collect (const JsonValue& value);

    std::vector<std::pair<std::string, juce::Identifier>> names; // sorted by key
};

/** The var JUCE's parser gives for the value's text, or nothing where the
    conversion cannot vouch for it: a string, a key outside `names`, a number
    the parser's guard refuses (an integer of more than 18 digits), a value at
    the top that is neither an object nor an array. The caller then takes the
    text route. */
[[nodiscard]] std::optional<juce::var> juceVarOfJsonText (const JsonValue& value, const JsonKeyNames& names);

} // namespace zem::tovens
