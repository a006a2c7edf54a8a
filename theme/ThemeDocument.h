#pragma once

#include "theme/LegacyColourSet.h"
#include "theme/TokenTheme.h"

#include <map>
#include <optional>
#include <vector>

namespace zem::ui
{

/** A theme's four texts as documents and the catalogue list them. */
struct ThemeDescriptor
{
    juce::String id, name, description, inspiration;

    bool operator== (const ThemeDescriptor& other) const noexcept
    {
        return id == other.id && name == other.name && description == other.description
            && inspiration == other.inspiration;
    }
};

/** The result of reading one "themes.json" document (versions 2 to 6). When
    ok is false nothing else is meaningful. Both maps keep the first theme of
    an id; every accepted element adds a descriptor. */
struct ThemeDocument
{
    int version = 0;
    juce::String defaultThemeId;
    std::vector<ThemeDescriptor> descriptors;
    std::map<juce::String, LegacyColourSet> legacyColours;
    std::map<juce::String, TokenTheme> themes;
    bool ok = false;
};

/** A colour text: trimmed, one leading '#' dropped, then RRGGBB (opaque) or
    AARRGGBB of hexadecimal digits. Any other length or any other character
    is not a colour. */
std::optional<juce::Colour> parseColourText (const juce::var& value);

/** Upper-case hexadecimal without '#': RRGGBB when opaque, else AARRGGBB. */
juce::String colourText (juce::Colour colour);

/** The colour under a property of an object; the fallback when the value is
    not an object, the property is absent or undefined, or its text is not a
    colour. Arrays count as objects without members. */
juce::Colour readColourProperty (const juce::var& object, const juce::Identifier& property, juce::Colour fallback);

/** Reads a parsed document, repairing what it can and recording warnings on
    each theme; rejects (ok false) only an unusable frame or no theme. */
ThemeDocument parseThemesDocument (const juce::var& root);

/** JSON text to a value through the shared guard of outside JSON
    (zem::tovens::parseJuceJson); void when it is refused or not JSON. */
juce::var parseThemeJson (const juce::String& text);

/** The same from the bytes of a file: UTF-8 (a byte-order mark is skipped)
    or UTF-16 with its mark. Malformed UTF-8 is not JSON. */
juce::var parseThemeJsonBytes (const void* data, size_t numBytes);

/** Parses the embedded catalogue and caches it as the built-in document.
    False, keeping any earlier cache, for no text, text that is not JSON or a
    document that is not ok. */
bool loadBundledThemes (const char* utf8, size_t numBytes);

/** A copy of the cached built-in document (ok false until a load succeeded). */
ThemeDocument bundledThemeDocument();

/** Reads a themes file; ok false when it is no existing file or not JSON. */
ThemeDocument readThemesFile (const juce::File& file);

/** Writes the document as version 6: UTF-8 without byte-order mark, CR LF
    line ends, through a temporary file renamed over the target, so a failed
    write leaves the old file whole. True when the file was written. */
bool writeThemesFile (const ThemeDocument& document, const juce::File& file);

/** Writes one theme as a document of its own. */
bool exportThemeFile (const TokenTheme& theme, const juce::File& file);

/** The process-wide user themes file (an empty File when none is configured). */
void setUserThemesFile (const juce::File& file);
juce::File userThemesFile();

/** Empties the built-in cache and the user themes file (for tests). */
void resetThemeDocumentState();

/** The text writeThemesFile puts into a file (CR LF line ends). */
juce::String themesDocumentText (const ThemeDocument& document);

} // namespace zem::ui
