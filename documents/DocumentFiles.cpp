/*
 * Carries documents between disk, text and JSON values, and reads single properties out of those
 * values. A read runs down from readJsonObjectFile through readJsonFile, which checks the file and
 * loads its bytes, to parseDocumentText, which cuts out the JSON block and parses it. Problems
 * come back up as text in JsonRead::error, so a caller tests that before using the value. A write
 * turns the value into text first and then hands the finished bytes to writeFileReplacing. The
 * functions share no state.
 */
#include "documents/DocumentFiles.h"

#include "documents/DocumentFile.h"
#include "documents/FolderPaths.h"
#include "documents/JsonValue.h"
#include "documents/RegularFiles.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

namespace zem::tovens
{

JsonRead parseJsonDocument (const juce::String& text)
{
    JsonRead read;

    // A parse may report no failure and still leave a void value. That is turned into an error
    // too, so an empty error means that there is a value to use.
    if (const auto result = parseJuceJson (utf8Of (text), read.value); result.failed())
        read.error = result.getErrorMessage();
    else if (read.value.isVoid())
        read.error = "holds no JSON";
    return read;
}

JsonRead parseDocumentText (const std::string& bytes)
{
    // Text around the JSON block is dropped before parsing, which parseJsonDocument does not do:
    // there the whole text has to be JSON.
    const auto part = extractJsonText (bytes);

    JsonRead read;
    if (const auto result = parseJuceJson (part, read.value); result.failed())
        read.error = result.getErrorMessage();
    else if (read.value.isVoid())
        read.error = "holds no JSON";
    return read;
}

JsonRead readJsonFile (const juce::File& file)
{
    const auto fail = [&file] (const juce::String& why)
    {
        JsonRead read;
        read.error = "\"" + fileNameOf (file) + "\" " + why;
        return read;
    };

    if (! file.exists())
        return fail ("does not exist");

    const auto path = file.getFullPathName().toStdString();
    // Tested before the size and the load, so that a folder or a pipe is reported as what it is.
    if (const auto why = regularFileProblem (path); ! why.empty())
        return fail ("cannot be read: " + juce::String::fromUTF8 (why.c_str()));

    // Gives a message with the limit in it (16 MB) before anything is loaded. readFileText applies
    // the same limit itself, which still holds if the file grows after this test.
    if (file.getSize() > static_cast<juce::int64> (maxDocumentBytes))
        return fail ("is larger than " + juce::String (maxDocumentBytes / (1024 * 1024)) + " MB");

    std::string whole;

    if (const auto loaded = readFileText (path, whole); ! loaded.ok)
        return fail ("cannot be read: " + juce::String::fromUTF8 (loaded.error.c_str()));

    auto read = parseDocumentText (whole);

    if (read.error.isNotEmpty())
        read.error = "\"" + fileNameOf (file) + "\" is damaged: " + read.error;
    return read;
}

JsonRead readJsonObjectFile (const juce::File& file, const juce::String& what)
{
    auto read = readJsonFile (file);

    // An array parses without error but has no DynamicObject, so it ends here. The value is
    // cleared along with setting the error, so a caller cannot pick up the array by mistake.
    if (read.error.isEmpty() && ! isJsonObject (read.value))
    {
        read.value = juce::var();
        read.error = "\"" + fileNameOf (file) + "\" is not a " + what;
    }
    return read;
}

juce::String jsonText (const juce::var& value, JsonLayout layout)
{
    return juce::JSON::toString (value, layout == JsonLayout::singleLine, 15);
}

bool sameJson (const juce::var& a, const juce::var& b)
{
    // Values of two kinds are never alike (an int is no double, an array no
    // object), so the kinds are compared first, by their type; a's kind then
    // decides alone. Leaves first: they are most of a tree.
    if (! a.hasSameTypeAs (b))
        return false;
    // Comparing the bits makes 0.0 and -0.0 different, though == calls them equal, and makes a NaN
    // equal to one with the same bits, though == never does.
    if (a.isDouble())
        return std::bit_cast<std::uint64_t> (static_cast<double> (a)) == std::bit_cast<std::uint64_t> (static_cast<double> (b));
    if (a.isInt())
        return static_cast<int> (a) == static_cast<int> (b);
    if (a.isBool())
        return static_cast<bool> (a) == static_cast<bool> (b);
    if (a.isString())
        return a.toString() == b.toString();
    // JUCE's arrays are objects too, so they are told apart first.
    if (a.isArray())
    {
        const auto* x = a.getArray();
        const auto* y = b.getArray();
        if (x == nullptr || y == nullptr || x->size() != y->size())
            return false;
        for (int i = 0; i < x->size(); ++i)
            if (! sameJson (x->getReference (i), y->getReference (i)))
                return false;
        return true;
    }
    if (a.isObject())
    {
        auto* x = a.getDynamicObject();
        auto* y = b.getDynamicObject();
        if (x == nullptr || y == nullptr)
            return false;
        const auto& p = x->getProperties();
        const auto& q = y->getProperties();
        // The loop below tests only m against its end, so equal sizes are what keeps n inside its
        // own set. Properties are compared by position: {"a":1,"b":2} and {"b":2,"a":1} differ at
        // the first pair.
        if (p.size() != q.size())
            return false;
        // Through the properties themselves: getName would copy each name.
        for (auto *m = p.begin(), *n = q.begin(); m != p.end(); ++m, ++n)
            if (m->name != n->name || ! sameJson (m->value, n->value))
                return false;
        return true;
    }
    if (a.isInt64())
        return static_cast<juce::int64> (a) == static_cast<juce::int64> (b);
    return a.isVoid() || a.isUndefined(); // binary data and methods are never alike
}

juce::Result replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target.getFullPathName().isEmpty())
        return juce::Result::fail ("Could not save: no file named");

    const auto written = writeFileReplacing (target.getFullPathName().toStdString(), text.toStdString());

    if (! written.ok)
        return juce::Result::fail ("Could not save \"" + fileNameOf (target) + "\": "
                                   + juce::String::fromUTF8 (written.error.c_str()));
    return juce::Result::ok();
}

juce::Result writeJsonFile (const juce::File& target, const juce::var& value, JsonLayout layout)
{
    return replaceFileWithText (target, jsonText (value, layout));
}

int varToInt (const juce::var& v) noexcept
{
    constexpr auto lo = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto hi = static_cast<double> (std::numeric_limits<int>::max());

    if (v.isDouble())
    {
        // NaN is tested first because clamp passes it through and its cast is undefined. The
        // bounds are exact as doubles, so the clamped value always fits: 3.9 gives 3, -2.7 gives
        // -2 and 1e10 gives 2147483647.
        const auto d = static_cast<double> (v);
        return std::isnan (d) ? 0 : static_cast<int> (std::clamp (d, lo, hi));
    }
    // Clamped while still 64 bits wide, since narrowing first would lose the high bits: 5000000000
    // gives 2147483647.
    if (v.isInt64())
        return static_cast<int> (std::clamp (static_cast<juce::int64> (v),
                                             static_cast<juce::int64> (std::numeric_limits<int>::min()),
                                             static_cast<juce::int64> (std::numeric_limits<int>::max())));
    if (v.isString())
    {
        // JUCE reads the leading digits of a text; a long run of them wraps, so go through double.
        const auto d = v.toString().getDoubleValue();
        return std::isnan (d) ? 0 : static_cast<int> (std::clamp (std::trunc (d), lo, hi));
    }
    return static_cast<int> (v);
}

// Tells a missing key from a stored one. A key that is present with a null value counts as
// present, so the getters below then convert that null and do not use their fallback. Anything
// without a DynamicObject, an array for example, has no properties here.
bool hasProperty (const juce::var& object, const juce::Identifier& key)
{
    const auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key);
}

int intProperty (const juce::var& object, const juce::Identifier& key, int fallback)
{
    return hasProperty (object, key) ? varToInt (object[key]) : fallback;
}

double doubleProperty (const juce::var& object, const juce::Identifier& key, double fallback)
{
    return hasProperty (object, key) ? static_cast<double> (object[key]) : fallback;
}

bool boolProperty (const juce::var& object, const juce::Identifier& key, bool fallback)
{
    return hasProperty (object, key) ? static_cast<bool> (object[key]) : fallback;
}

juce::Array<juce::File> listWorkspaceFiles (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> files;

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return files;

    // Regular files only: a pipe named like a kit would stop the loading of it.
    files = walkRegularFiles (folder, false, [&pattern] (const juce::File& f)
    {
        // "Kit.ZKIT" is as much a kit as "kit.zkit", on every file system.
        return fileNameOf (f).matchesWildcard (pattern, true);
    }).files;
    // The order does not depend on the locale or on the order in which the folder is walked. Upper
    // case sorts before lower case, so "Zoo.zkit" comes before "amp.zkit".
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return fileNameOf (a).toStdString() < fileNameOf (b).toStdString();
    });
    return files;
}

} // namespace zem::tovens
