#pragma once

#include "documents/JsonGuard.h"

#include <juce_core/juce_core.h>

/** Reading and writing the JUCE-JSON documents (kit, ring preset, project,
    undo states, library settings) as files.

    Reading never throws and never changes anything by itself: the caller
    gets the value or the reason it has none. Writing goes through a
    temporary file beside the target that replaces it only after a complete
    write, so a failed save leaves the old document as it was. Message thread
    (any thread that owns the files, in fact: nothing here is shared). */
namespace zem::tovens
{

enum class JsonLayout { singleLine, multiLine };

/** True for a JSON object. (JUCE's var::isObject() is also true for arrays.) */
[[nodiscard]] inline bool isJsonObject (const juce::var& v) noexcept { return v.getDynamicObject() != nullptr; }

/** A parsed document, or the reason there is none (error empty when read). */
struct JsonRead
{
    juce::var value;
    juce::String error;

    [[nodiscard]] bool isObject() const noexcept { return error.isEmpty() && isJsonObject (value); }
};

/** Parses JUCE-JSON text whole (an object or an array) after the checks of
    `parseJuceJson`; never throws. */
[[nodiscard]] JsonRead parseJsonDocument (const juce::String& text);

/** Keeps the last complete top-level [...] or {...} block of the bytes (UTF-8)
    and parses that, as readJsonFile does with a file's text. */
[[nodiscard]] JsonRead parseDocumentText (const std::string& bytes);

/** Loads the file, keeps the last complete top-level [...] or {...} block of
    its text and parses that with JUCE's parser. Errors name the file. */
[[nodiscard]] JsonRead readJsonFile (const juce::File& file);

/** `readJsonFile` for callers that apply only objects: a value that is not an
    object becomes an error "... is not a <what>". */
[[nodiscard]] JsonRead readJsonObjectFile (const juce::File& file, const juce::String& what);

/** The text as JUCE's writer writes it (at most 15 decimal places; the
    multi-line form has CR LF line ends). */
[[nodiscard]] juce::String jsonText (const juce::var& value, JsonLayout layout);

/** True when the two values have the same shape, the same property names in
    the same order and the same values of the same kinds (numbers to the bit),
    so `jsonText` writes them alike. Values other than JSON's (binary data,
    methods, objects that are not DynamicObjects) count as different. */
[[nodiscard]] bool sameJson (const juce::var& a, const juce::var& b);

/** Writes the text to a temporary file in the target's folder and renames it
    over the target. Fails, leaving the target untouched, when any step fails. */
[[nodiscard]] juce::Result replaceFileWithText (const juce::File& target, const juce::String& text);

/** `replaceFileWithText` with `jsonText`. */
[[nodiscard]] juce::Result writeJsonFile (const juce::File& target, const juce::var& value, JsonLayout layout);

// JUCE var conversions that stay defined for any stored value ------------------------

/** The value as an integer truncated toward zero; numbers beyond the int range
    give its bound and NaN gives 0 (a plain (int) cast of them is undefined). */
[[nodiscard]] int varToInt (const juce::var& v) noexcept;
/** The property of an object, or the fallback when it is missing. */
[[nodiscard]] int intProperty (const juce::var& object, const juce::Identifier& key, int fallback);
[[nodiscard]] double doubleProperty (const juce::var& object, const juce::Identifier& key, double fallback);
[[nodiscard]] bool boolProperty (const juce::var& object, const juce::Identifier& key, bool fallback);
[[nodiscard]] bool hasProperty (const juce::var& object, const juce::Identifier& key);

/** The list of the regular files directly inside the folder matching the
    pattern in any letter case (hidden files too, symbolic links followed), sorted by the bytes of their
    UTF-8 file names; empty when the folder is not a directory. */
[[nodiscard]] juce::Array<juce::File> listWorkspaceFiles (const juce::File& folder, const juce::String& pattern);

} // namespace zem::tovens
