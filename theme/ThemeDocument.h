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

/** The shortest decimal text that reads back as exactly this 32-bit float ("0.22", "0.5"). */
juce::String shortestFloatText (float value);

/** The colour under a property of an object; the fallback when the value is
    not an object, the property is absent or undefined, or its text is not a
    colour. Arrays count as objects without members. */
juce::Colour readColourProperty (const juce::var& object, const juce::Identifier& property, juce::Colour fallback);

/** Reads a parsed document, repairing what it can and recording warnings on
    each theme; rejects (ok false) only an unusable frame or no theme.

    With `bases` (the built-in catalogue) a version-6 theme whose palette is
    damaged takes the damaged slots from its base theme: the one its "base"
    member names, else the built-in theme of its own id, else the catalogue's
    default theme; without, from the default palette. A palette of exactly 16
    entries is read by position; one of any other length is matched to the
    base palette's slot names, so a missing or an extra entry never moves the
    others. When the document is rejected, `whyNot` says why. */
ThemeDocument parseThemesDocument (const juce::var& root, const ThemeDocument* bases = nullptr,
                                   juce::String* whyNot = nullptr);

/** JSON text to a value through the shared guard of outside JSON
    (zem::tovens::parseJuceJson); void when it is refused or not JSON. */
juce::var parseThemeJson (const juce::String& text);

/** The same from the bytes of a file: UTF-8 (a byte-order mark is skipped)
    or UTF-16 with its mark. Malformed UTF-8 is not JSON; `whyNot`, when
    given, gets the parser's reason for a text it refused. */
juce::var parseThemeJsonBytes (const void* data, size_t numBytes, juce::String* whyNot = nullptr);

/** Parses the embedded catalogue and caches it as the built-in document.
    False, keeping any earlier cache, for no text, text that is not JSON or a
    document that is not ok. */
bool loadBundledThemes (const char* utf8, size_t numBytes);

/** A copy of the cached built-in document (ok false until a load succeeded). */
ThemeDocument bundledThemeDocument();

/** What reading a themes file found: for the notice at start-up and the
    theme editor, which name the file, the theme, the slot and the bad value.
    Reading never changes the file. */
struct ThemeFileReport
{
    enum class State
    {
        notRead,    // no file is configured, or none was looked at
        missing,    // no file there: no user themes yet
        empty,      // a file holding nothing (an empty "original" snapshot restored)
        unreadable, // there, but not a themes document this version can read
        read
    };

    juce::File file;
    State state = State::notRead;
    juce::String reason;        // why an unreadable file could not be read
    juce::StringArray problems; // what was repaired while reading, theme by theme

    [[nodiscard]] bool isUnreadable() const noexcept { return state == State::unreadable; }
    [[nodiscard]] bool hasProblems() const noexcept { return isUnreadable() || ! problems.isEmpty(); }
    /** One line naming the file: why it could not be read, or its first
        problem and how many there are; empty when there is nothing to say. */
    [[nodiscard]] juce::String summary() const;
    /** The file's full path and every problem, one per line; empty when there is nothing to say. */
    [[nodiscard]] juce::String details() const;
};

/** Reads a themes file, damaged slots from the built-in catalogue's themes
    (when it is loaded); ok false when it is no existing file or holds no
    readable document. The report, when given, says what was found. */
ThemeDocument readThemesFile (const juce::File& file, ThemeFileReport* report = nullptr);

/** Writes the document as version 6: UTF-8 without byte-order mark, LF line
    ends, alphas as the shortest decimal that reads back as the same 32-bit
    value, through a temporary file renamed over the target, so a failed
    write leaves the old file whole. True when the file was written. */
bool writeThemesFile (const ThemeDocument& document, const juce::File& file);

/** Writes one theme as a document of its own. */
bool exportThemeFile (const TokenTheme& theme, const juce::File& file);

/** The process-wide user themes file (an empty File when none is configured). */
void setUserThemesFile (const juce::File& file);
juce::File userThemesFile();

/** Empties the built-in cache and the user themes file (for tests). */
void resetThemeDocumentState();

/** The text writeThemesFile puts into a file (LF line ends). */
juce::String themesDocumentText (const ThemeDocument& document);

} // namespace zem::ui
