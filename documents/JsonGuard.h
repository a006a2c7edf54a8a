#pragma once

#include "documents/DocumentFile.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <string_view>

/** The one way JSON text from outside reaches JUCE's parser.

    JUCE's parser recurses once per level of nesting, reads single-quoted as
    well as double-quoted strings, and accumulates the digits of a number in a
    64-bit integer that overflows on a long digit run. Every document, settings
    file, state text and update answer therefore goes through a check that
    reads the text exactly as JUCE's parser does and refuses it, before that
    parser runs, when it is too large, nests too deeply, holds too many values
    or keys, or has a number JUCE cannot read safely. What the check lets through is a
    subset of what JUCE accepts, with the same structure. Any thread. */
namespace zem::tovens
{

/** Arrays and objects nested deeper than this are refused. */
inline constexpr int maxDocumentNesting = 256;
/** A document with more values (object keys counted too) is refused. */
inline constexpr std::size_t maxDocumentValues = 1'000'000;

/** JUCE's parser looks each key up among the keys its object already has
    (one by one) and pools every new key text in one sorted array for the
    whole process (an insert each): both grow with the square of the keys.
    These caps keep the worst accepted text to a fraction of a second, far
    above any document of the program (its largest object holds about 120
    keys, its largest document a few thousand). */
inline constexpr std::size_t maxObjectKeys = 10'000;
inline constexpr std::size_t maxDistinctKeys = 10'000;
inline constexpr std::size_t maxDocumentKeys = 100'000;

struct JsonTextLimits
{
    std::size_t maxBytes = maxDocumentBytes;
    int maxDepth = maxDocumentNesting;
    std::size_t maxValues = maxDocumentValues;
    std::size_t maxKeysPerObject = maxObjectKeys;
    std::size_t maxDifferentKeys = maxDistinctKeys; ///< different key texts in the whole document
    std::size_t maxKeys = maxDocumentKeys;           ///< keys of all objects together
};

/** Why JUCE's parser must not read this UTF-8 text (with the byte offset
    where that was found), or an empty text when it may. Refused: more bytes
    than the limit, text that is not strictly valid UTF-8, nesting deeper than
    the limit, more values than the limit, an object with more keys than the
    limit, more keys or different keys in all than the limits, a number whose integer part has more
    than 18 significant digits or whose exponent has more than 9, and anything
    else JUCE's parser would reject or read in a way of its own. Only the part
    up to the end of the top-level value is looked at (JUCE reads no further),
    and a zero byte ends the text as it does for JUCE. */
[[nodiscard]] std::string juceJsonProblem (std::string_view utf8, const JsonTextLimits& limits = {});

/** Checks the text with `juceJsonProblem`, then parses it with JUCE's parser
    (an object or an array at the top). On failure `result` is void and the
    reason is returned. Text that holds no value at all parses to void. */
[[nodiscard]] juce::Result parseJuceJson (std::string_view utf8, juce::var& result, const JsonTextLimits& limits = {});

/** The parsed value, or void when the text is refused or not JSON. */
[[nodiscard]] juce::var parseJuceJsonOrVoid (std::string_view utf8, const JsonTextLimits& limits = {});

/** The bytes of a JUCE string, for the functions above. */
[[nodiscard]] inline std::string_view utf8Of (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

} // namespace zem::tovens
