/*
 * Reads, repairs and writes theme documents in JSON. Bytes are decoded to a JSON value, which
 * becomes a document: themes of versions below 6 are migrated, while version 6 themes are read
 * slot by slot, with damaged parts taken from a built-in theme and noted as warnings. Writing goes
 * the other way and produces version 6. The built-in themes and the user file's path live in one
 * state shared by the whole program, so the built-in themes should be loaded before a user file is
 * read; otherwise repairs fall back to the default palette.
 */
#include "theme/ThemeDocument.h"

#include "documents/DocumentFile.h"
#include "documents/JsonGuard.h"
#include "theme/ColourMath.h"
#include "theme/DesignTokens.h"
#include "theme/ThemeMigration.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace zem::ui
{
namespace
{

// The bundled document doubles as the source of repairs for user themes; hasBundled tells a loaded
// one from the initial empty one.
struct DocumentState
{
    ThemeDocument bundled;
    bool hasBundled = false;
    juce::File userFile;
};

DocumentState& state()
{
    // Built on first use, so it does not depend on the order in which other static objects are
    // constructed.
    static DocumentState s;
    return s;
}

// Tells an absent member from one that is present but empty or null. A value that is no object has
// no members, so callers need not test for that first.
bool hasMember (const juce::var& object, const juce::Identifier& name)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (name);
}

// The text form of a member, or the fallback when the member is absent.
juce::String textOf (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
{
    return hasMember (object, name) ? object[name].toString() : fallback;
}

juce::String quoted (const juce::String& id) { return "theme '" + id + "'"; }

/** Where a damaged slot's colours come from, as the problem texts name it. */
struct PaletteFallback
{
    // This is a copy of its own, so its names and colours stay as they were while the theme's
    // palette is being overwritten.
    Palette palette;
    juce::String owner; // "Natural's" or "the default"

    explicit PaletteFallback (const TokenTheme* base)
        : palette (base != nullptr ? base->palette : defaultPalette()),
          owner (base != nullptr ? (base->name.isNotEmpty() ? base->name : base->id) + "'s" : juce::String ("the default"))
    {
    }
};

juce::String slotLabel (int slot, const juce::String& name)
{
    // Slots count from 0 in the code but from 1 in messages: slot 0 is shown as palette slot 1.
    return "palette slot " + juce::String (slot + 1) + " \"" + name + "\"";
}

/** One shade of a slot: a colour text, or the fallback shade with a problem named. */
juce::Colour readShade (const juce::var& slotVar, const char* shade, juce::Colour fallback, const juce::String& where,
                        const PaletteFallback& from, TokenTheme& theme)
{
    // An absent shade falls back without a problem being noted; only a value that is present but
    // unreadable is reported.
    if (! hasMember (slotVar, shade) || slotVar[shade].isUndefined())
        return fallback;
    const auto& value = slotVar[shade];
    if (const auto colour = parseColourText (value))
        return *colour;
    // A string is quoted as it was written; other values, such as an object or a number, are shown
    // as one line of JSON.
    const auto text = value.isString() ? "\"" + value.toString() + "\"" : juce::JSON::toString (value, true);
    theme.warnings.add (quoted (theme.id) + ", " + where + " " + shade + ": " + text
                        + " is not a colour of 6 or 8 hex digits; " + from.owner + " " + colourText (fallback) + " used");
    return fallback;
}

/** Which slot each palette entry fills (-1 for none): by position in a
    palette of exactly 16 entries, else by the fallback palette's slot names,
    else (no name matches at all) by position again. */
struct PaletteEntryPlaces
{
    std::vector<int> slots;
    bool byName = false;
};

PaletteEntryPlaces placePaletteEntries (const juce::var& palette, const Palette& names)
{
    const int n = palette.size();
    PaletteEntryPlaces places { std::vector<int> ((size_t) n, -1), false };
    // With exactly 16 entries the names are not consulted, so a user can rename slots without
    // losing their colours.
    if (n != paletteSize)
    {
        // A slot goes to the first entry that names it. Entries "Card", "card" and "Foo" against
        // the default palette give 1, -1 and -1: the second repeats a taken slot and the third
        // matches none.
        std::array<bool, paletteSize> taken {};
        for (int i = 0; i < n; ++i)
        {
            const auto& entry = palette[i];
            if (! entry.isObject() || ! hasMember (entry, "name"))
                continue;
            const auto name = entry["name"].toString().trim();
            for (int k = 0; k < paletteSize; ++k)
                if (! taken[(size_t) k] && names[(size_t) k].name.trim().equalsIgnoreCase (name))
                {
                    places.slots[(size_t) i] = k;
                    taken[(size_t) k] = true;
                    places.byName = true;
                    break;
                }
        }
    }
    // A single match by name switches positions off for the whole palette, since mixing the two
    // could put entries into the wrong slots. Without a match, 18 entries fill the 16 slots in
    // order and the last two stay at -1.
    if (! places.byName)
        for (int i = 0; i < std::min (n, paletteSize); ++i)
            places.slots[(size_t) i] = i;
    return places;
}

/** Why an entry fills no slot, for the problem text. */
juce::String unplacedEntry (const juce::var& entry, bool byName, const Palette& names)
{
    // When placing by position, only entries after the sixteenth are left over.
    if (! byName)
        return "is one more than the 16 slots";
    const auto name = entry.isObject() && hasMember (entry, "name") ? entry["name"].toString().trim() : juce::String();
    // An entry whose name does match a slot can be unplaced only because an earlier entry took
    // that slot.
    for (int k = 0; k < paletteSize; ++k)
        if (name.isNotEmpty() && names[(size_t) k].name.trim().equalsIgnoreCase (name))
            return "repeats " + slotLabel (k, names[(size_t) k].name);
    return "names no slot of the palette";
}

// Expects theme.id to be set already, because the warnings quote it.
void readPalette (const juce::var& element, TokenTheme& theme, const TokenTheme* base)
{
    const PaletteFallback from (base);
    // Starting from a complete fallback palette means that an early return or a skipped entry
    // still leaves 16 usable slots.
    theme.palette = from.palette;
    const auto& palette = element["palette"];
    if (! hasMember (element, "palette") || ! palette.isArray())
    {
        theme.warnings.add (quoted (theme.id) + ": palette missing; "
                            + (base != nullptr ? from.owner + " palette used" : juce::String ("default palette used")));
        return;
    }
    const int n = palette.size();
    // An empty list gets one warning here instead of sixteen about missing slots further down.
    if (n == 0)
    {
        theme.warnings.add (quoted (theme.id) + ": palette has 0 slots; "
                            + (base != nullptr ? from.owner + " palette used" : juce::String ("default palette used")));
        return;
    }

    const auto places = placePaletteEntries (palette, from.palette);
    std::array<bool, paletteSize> filled {};
    for (int i = 0; i < n; ++i)
    {
        const auto& slotVar = palette[i];
        const int k = places.slots[(size_t) i];
        if (k < 0)
        {
            const auto name = slotVar.isObject() && hasMember (slotVar, "name") ? " (\"" + slotVar["name"].toString() + "\")"
                                                                               : juce::String();
            theme.warnings.add (quoted (theme.id) + ": palette entry " + juce::String (i + 1) + name + " "
                                + unplacedEntry (slotVar, places.byName, from.palette) + "; ignored");
            continue;
        }
        // Marked before the entry is checked, so an entry that is no object is reported once and
        // not a second time as missing.
        filled[(size_t) k] = true;
        auto& slot = theme.palette[(size_t) k];
        const auto where = slotLabel (k, from.palette[(size_t) k].name);
        if (! slotVar.isObject())
        {
            theme.warnings.add (quoted (theme.id) + ", " + where + ": entry " + juce::String (i + 1)
                                + " is not a slot; " + from.owner + " colours used");
            continue;
        }
        // From here on messages use the entry's own name. The shades still hold the fallback
        // colours at this point, which is why they can be passed as their own fallbacks.
        slot.name = textOf (slotVar, "name", "Slot");
        const auto named = slotLabel (k, slot.name);
        slot.dark = readShade (slotVar, "dark", slot.dark, named, from, theme);
        slot.base = readShade (slotVar, "base", slot.base, named, from, theme);
        slot.light = readShade (slotVar, "light", slot.light, named, from, theme);
    }
    for (int k = 0; k < paletteSize; ++k)
        if (! filled[(size_t) k])
            theme.warnings.add (quoted (theme.id) + ", " + slotLabel (k, from.palette[(size_t) k].name) + " is missing; "
                                + from.owner + " colours used");
}

/** The built-in theme a user theme repairs its palette from. */
const TokenTheme* baseThemeFor (const ThemeDocument* bases, const juce::String& baseId, const juce::String& id)
{
    if (bases == nullptr || ! bases->ok)
        return nullptr;
    // Tried in order: the base the theme names, a built-in theme with the same id, then the
    // built-in default. An id that is empty or not found moves on to the next.
    for (const auto& key : { baseId, id, bases->defaultThemeId })
        if (key.isNotEmpty())
            if (auto found = bases->themes.find (key); found != bases->themes.end())
                return &found->second;
    return nullptr;
}

// Fills in only the tokens that are listed and valid. A skipped token gets no entry in
// theme.assignments, and the theme itself is still kept.
void readAssignments (const juce::var& element, TokenTheme& theme)
{
    auto* assignments = element["assignments"].getDynamicObject();
    if (assignments == nullptr)
        return;
    for (const auto& member : assignments->getProperties())
    {
        const auto token = member.name.toString();
        // The view borrows the string's UTF-8 bytes, so token has to live as long as the view is
        // used.
        const std::string_view tokenView (token.toRawUTF8(), token.getNumBytesAsUTF8());
        if (! isKnownToken (tokenView))
        {
            theme.warnings.add (quoted (theme.id) + ": unknown token '" + token + "' in assignments; skipped");
            continue;
        }
        const auto& value = member.value;
        if (! value.isObject())
            continue;

        // Read as a double so that the range is checked before narrowing: a huge number is refused
        // instead of wrapping into a valid slot. A missing slot becomes -1 and fails the same
        // test; 3.7 passes and is cut to slot 3.
        const double slot = hasMember (value, "slot") ? (double) value["slot"] : -1.0;
        if (! std::isfinite (slot) || slot < 0.0 || slot >= (double) paletteSize)
        {
            theme.warnings.add (quoted (theme.id) + ": token '" + token + "' slot out of range; default used");
            continue;
        }

        TokenAssignment a;
        a.slot = (int32_t) slot;
        const auto variantText = textOf (value, "variant", "base");
        if (! parseVariant (variantText, a.variant))
        {
            theme.warnings.add (quoted (theme.id) + ": token '" + token + "' has unknown variant '" + variantText
                                + "'; base used");
            a.variant = PaletteVariant::base;
        }
        // A missing alpha means fully opaque, matching the writer, which leaves the member out in
        // that case.
        a.alpha = clampUnit ((float) (hasMember (value, "alpha") ? (double) value["alpha"] : 1.0));
        theme.assignments[std::string (tokenView)] = a;
    }
}

/** JUCE writes a double with up to 17 significant digits ("0.2199999988079071"
    for the float 0.22f); every "alpha" member becomes the shortest text that
    reads back as the same float instead. Only keys can match: inside a JSON
    text a quote is always escaped. */
juce::String withShortestAlphas (const juce::String& text)
{
    const std::string in = text.toStdString();
    // Must match the writer's spacing, with one space after the colon; otherwise nothing is found
    // and the numbers keep their long form.
    const std::string key = "\"alpha\": ";
    std::string out;
    out.reserve (in.size());
    size_t from = 0;
    for (auto at = in.find (key); at != std::string::npos; at = in.find (key, from))
    {
        const auto start = at + key.size();
        auto end = start;
        while (end < in.size() && std::strchr ("+-.0123456789eE", in[end]) != nullptr)
            ++end;
        // Copies everything since the previous number, including this key, unchanged; just the
        // digits are replaced.
        out.append (in, from, start - from);
        const auto value = (float) std::strtod (in.substr (start, end - start).c_str(), nullptr);
        out += shortestFloatText (value).toStdString();
        from = end;
    }
    out.append (in, from, std::string::npos);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

} // namespace

juce::var parseThemeJson (const juce::String& text)
{
    return zem::tovens::parseJuceJsonOrVoid (zem::tovens::utf8Of (text));
}

// Returns a void value on failure. The reason is set only when the parser refuses the text, not
// for null, empty or oversized input.
juce::var parseThemeJsonBytes (const void* data, size_t numBytes, juce::String* whyNot)
{
    auto parse = [whyNot] (std::string_view utf8) {
        juce::var value;
        const auto result = zem::tovens::parseJuceJson (utf8, value);
        if (result.failed() && whyNot != nullptr)
            *whyNot = "it is not JSON (" + result.getErrorMessage() + ")";
        return value;
    };
    // The upper limit is needed because the JUCE call below takes its length as an int.
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};
    auto* bytes = static_cast<const unsigned char*> (data);
    // A UTF-16 byte order mark, in either byte order, sends the data through JUCE's decoder, so
    // that the parser receives UTF-8 in both cases.
    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return parse (zem::tovens::utf8Of (juce::String::createStringFromData (data, (int) numBytes)));
    // A UTF-8 byte order mark is no part of the JSON text, so its three bytes are stepped over.
    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }
    return parse (std::string_view (reinterpret_cast<const char*> (bytes), numBytes));
}

std::optional<juce::Colour> parseColourText (const juce::var& value)
{
    // Works on the text form, so a bare JSON number such as 112233 is read like the string
    // "112233".
    auto text = value.toString().trim();
    if (text.startsWithChar ('#'))
        text = text.substring (1);
    if (text.length() != 6 && text.length() != 8)
        return std::nullopt;
    // JUCE's hex reader would skip stray characters and yield a wrong colour.
    if (! text.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;
    const auto bits = (juce::uint32) text.getHexValue32();
    // Eight digits carry alpha first: "80ff0000" is a half-transparent red. Six digits carry none,
    // so "ff0000" is made opaque.
    return juce::Colour (text.length() == 6 ? (0xff000000u | bits) : bits);
}

juce::String colourText (juce::Colour colour)
{
    // Opaque colours are written with 6 digits and others with 8, the two lengths that
    // parseColourText accepts, so a colour survives the round trip exactly.
    return colour.toDisplayString (colour.getAlpha() != 0xff);
}

juce::String shortestFloatText (float value)
{
    std::array<char, 32> buffer {};
    // Without a precision, to_chars yields the shortest digits that read back as the same float,
    // and its decimal point does not depend on the locale. The longest float fits easily into 32
    // characters.
    const auto end = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return juce::String (buffer.data(), (size_t) (end - buffer.data()));
}

// Falls back silently on an absent or unreadable colour, unlike readShade, which records a
// problem.
juce::Colour readColourProperty (const juce::var& object, const juce::Identifier& property, juce::Colour fallback)
{
    if (! object.isObject() || ! hasMember (object, property))
        return fallback;
    const auto& value = object[property];
    if (value.isUndefined())
        return fallback;
    return parseColourText (value).value_or (fallback);
}

// Damage inside a theme is repaired or skipped, while a wrong root, version or theme list rejects
// the whole document. The bases are consulted for version 6 themes only.
ThemeDocument parseThemesDocument (const juce::var& root, const ThemeDocument* bases, juce::String* whyNot)
{
    auto reject = [whyNot] (const juce::String& why) {
        if (whyNot != nullptr)
            *whyNot = why;
        // A refusal hands back a fresh document, so nothing half-read reaches the caller.
        return ThemeDocument {};
    };
    ThemeDocument doc;
    if (root.isVoid() || ! root.isObject() || root.isArray())
        return reject ("it holds no JSON object");

    // A document without a version counts as 3 and is therefore migrated. A fraction passes the
    // range test and is cut, so 5.5 is treated as 5.
    const double version = hasMember (root, "version") ? (double) root["version"] : 3.0;
    if (! std::isfinite (version) || version < 2.0 || version > 6.0)
        return reject ("its version " + root["version"].toString() + " is not one of 2 to 6");
    doc.version = (int) version;
    doc.defaultThemeId = textOf (root, "defaultTheme", "natural");

    const auto& themes = root["themes"];
    if (! themes.isArray())
        return reject ("it has no list of themes");

    for (const auto& element : *themes.getArray())
    {
        if (! element.isObject())
            continue;
        const auto id = textOf (element, "id", {});
        const auto name = textOf (element, "name", id);
        const auto description = textOf (element, "description", {});
        const auto inspiration = textOf (element, "inspiration", {});
        // The id is the key of the maps below, so an element without one is passed over.
        if (id.isEmpty())
            continue;

        TokenTheme theme;
        const auto baseId = textOf (element, "base", {});
        if (doc.version < 6)
        {
            theme = migrateLegacyTheme (element, doc.version, id, name);
        }
        else
        {
            // Set before reading because the warnings made by the next two calls quote it.
            theme.id = id;
            readPalette (element, theme, baseThemeFor (bases, baseId, id));
            readAssignments (element, theme);
        }
        // Set for both branches, since the migration replaces the whole theme object, description
        // and base included.
        theme.id = id;
        theme.name = name;
        theme.description = description;
        theme.inspiration = inspiration;
        theme.baseId = baseId;

        doc.descriptors.push_back ({ id, name, description, inspiration });
        // The first theme with an id wins, although a repeat is still listed in the descriptors.
        if (doc.themes.count (id) == 0)
        {
            // The legacy colours have to be derived before the next line moves the theme away.
            doc.legacyColours.emplace (id, deriveLegacyColours (theme));
            doc.themes.emplace (id, std::move (theme));
        }
    }
    doc.ok = ! doc.themes.empty();
    if (! doc.ok)
        return reject ("it holds no theme with an id");
    return doc;
}

bool loadBundledThemes (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return false;
    // Parsed into a local first, so a failed load leaves the themes loaded earlier in place. No
    // bases are passed, because these themes are themselves what others are repaired from.
    auto doc = parseThemesDocument (parseThemeJsonBytes (utf8, numBytes));
    if (! doc.ok)
        return false;
    state().bundled = std::move (doc);
    state().hasBundled = true;
    return true;
}

ThemeDocument bundledThemeDocument()
{
    return state().hasBundled ? state().bundled : ThemeDocument {};
}

// The tests run from cheapest to dearest, and the first that applies decides the state. In all
// states but read the returned document is empty, so the report is what tells a missing file from
// a damaged one.
ThemeDocument readThemesFile (const juce::File& file, ThemeFileReport* report)
{
    ThemeFileReport found;
    found.file = file;
    ThemeDocument doc;
    if (file == juce::File())
    {
        found.state = ThemeFileReport::State::notRead;
    }
    else if (! file.exists())
    {
        found.state = ThemeFileReport::State::missing;
    }
    else if (std::string bytes; ! zem::tovens::readFileText (file.getFullPathName().toStdString(), bytes).ok)
    {
        // Regular files only, and no larger than a document may be.
        found.state = ThemeFileReport::State::unreadable;
        found.reason = file.isDirectory() ? "it is a folder" : "it is no regular file of at most 16 MB";
    }
    else if (std::all_of (bytes.begin(), bytes.end(), [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
    {
        // A file of zero bytes lands here too, since all_of is true for an empty range.
        found.state = ThemeFileReport::State::empty;
    }
    else
    {
        juce::String why;
        const auto root = parseThemeJsonBytes (bytes.data(), bytes.size(), &why);
        const auto& s = state();
        // The second parser may give a reason only if the first gave none. Otherwise a JSON syntax
        // error would be overwritten by the vaguer message that there is no JSON object.
        doc = parseThemesDocument (root, s.hasBundled ? &s.bundled : nullptr, why.isEmpty() ? &why : nullptr);
        if (doc.ok)
        {
            found.state = ThemeFileReport::State::read;
            // Going through the descriptors keeps the problems in the order of the file. A
            // repeated id leads to the same theme twice, so its warnings are added just once.
            for (const auto& d : doc.descriptors)
                if (auto t = doc.themes.find (d.id); t != doc.themes.end())
                    for (const auto& w : t->second.warnings)
                        found.problems.addIfNotAlreadyThere (w);
        }
        else
        {
            found.state = ThemeFileReport::State::unreadable;
            found.reason = why.isNotEmpty() ? why : juce::String ("it is not a themes document");
        }
    }
    if (report != nullptr)
        *report = std::move (found);
    return doc;
}

// Gives one line for display: the reason for an unreadable file, the first problem otherwise, or
// nothing. Three problems end in "(and 2 more)".
juce::String ThemeFileReport::summary() const
{
    if (isUnreadable())
        return "The user themes file " + file.getFullPathName() + " could not be read: " + reason
             + ". It is kept as it is.";
    if (problems.isEmpty())
        return {};
    auto text = file.getFullPathName() + ": " + problems[0];
    if (problems.size() > 1)
        text << " (and " << (problems.size() - 1) << " more)";
    return text;
}

juce::String ThemeFileReport::details() const
{
    if (! hasProblems())
        return {};
    if (isUnreadable())
        return summary();
    return file.getFullPathName() + "\n" + problems.joinIntoString ("\n");
}

juce::String themesDocumentText (const ThemeDocument& document)
{
    auto* root = new juce::DynamicObject();
    // The var takes shared ownership of the new object at once; the raw pointer is used just for
    // filling it while the var lives. The objects below follow the same pattern.
    juce::var rootVar (root);
    // The version is fixed at 6 whatever the document's own says, because the palette and
    // assignments written below have that form. An older document that was read and is saved again
    // is thereby upgraded.
    root->setProperty ("version", 6);
    root->setProperty ("defaultTheme", document.defaultThemeId);

    juce::Array<juce::var> themes;
    // The descriptors set the order of the output; one whose theme is absent from the map is left
    // out.
    for (const auto& d : document.descriptors)
    {
        auto found = document.themes.find (d.id);
        if (found == document.themes.end())
            continue;
        const auto& theme = found->second;
        // The theme's own text wins, and the listed one fills in where the theme's is empty.
        auto pick = [] (const juce::String& own, const juce::String& listed) { return own.isNotEmpty() ? own : listed; };

        auto* t = new juce::DynamicObject();
        juce::var themeVar (t);
        t->setProperty ("id", d.id);
        t->setProperty ("name", pick (theme.name, d.name));
        t->setProperty ("description", pick (theme.description, d.description));
        t->setProperty ("inspiration", pick (theme.inspiration, d.inspiration));
        if (theme.baseId.isNotEmpty())
            t->setProperty ("base", theme.baseId);

        juce::Array<juce::var> palette;
        for (const auto& slot : theme.palette)
        {
            auto* s = new juce::DynamicObject();
            juce::var slotVar (s);
            s->setProperty ("name", slot.name);
            s->setProperty ("dark", colourText (slot.dark));
            s->setProperty ("base", colourText (slot.base));
            s->setProperty ("light", colourText (slot.light));
            palette.add (slotVar);
        }
        t->setProperty ("palette", palette);

        auto* assignments = new juce::DynamicObject();
        juce::var assignmentsVar (assignments);
        for (const auto& [token, a] : theme.assignments)
        {
            auto* entry = new juce::DynamicObject();
            juce::var entryVar (entry);
            entry->setProperty ("slot", (int) a.slot);
            entry->setProperty ("variant", variantName (a.variant));
            // Alphas from 0.999 up are left out and read back as 1, so 0.9995 comes back as fully
            // opaque.
            if (a.alpha < 0.999f)
                entry->setProperty ("alpha", (double) a.alpha); // its text is shortened below
            assignments->setProperty (juce::Identifier (token.c_str()), entryVar);
        }
        t->setProperty ("assignments", assignmentsVar);
        themes.add (themeVar);
    }
    root->setProperty ("themes", themes);

    // JUCE's writer ends lines with CR LF on some builds and LF on others.
    return withShortestAlphas (juce::JSON::toString (rootVar, false, 15).replace ("\r\n", "\n"));
}

bool writeThemesFile (const ThemeDocument& document, const juce::File& file)
{
    // An empty File stands for no path, so nothing is created or written.
    if (file == juce::File())
        return false;
    const auto text = themesDocumentText (document);
    file.getParentDirectory().createDirectory();

    // The shared safe write (temporary file, then rename); it also removes the
    // temporary files of an earlier save that was killed half-way.
    return zem::tovens::writeFileReplacing (file.getFullPathName().toStdString(),
                                            { text.toRawUTF8(), text.getNumBytesAsUTF8() }).ok;
}

// Wraps the theme in a document of its own and makes it the default there. The target is replaced
// as a whole, so themes it held before are not kept.
bool exportThemeFile (const TokenTheme& theme, const juce::File& file)
{
    ThemeDocument doc;
    doc.version = 6;
    doc.defaultThemeId = theme.id;
    doc.descriptors.push_back ({ theme.id, theme.name, theme.description, theme.inspiration });
    doc.legacyColours.emplace (theme.id, deriveLegacyColours (theme));
    doc.themes.emplace (theme.id, theme);
    doc.ok = true;
    return writeThemesFile (doc, file);
}

void setUserThemesFile (const juce::File& file)
{
    // Only remembers the path; the file is neither opened nor checked here.
    state().userFile = file;
}

juce::File userThemesFile()
{
    return state().userFile;
}

void resetThemeDocumentState()
{
    // Drops the bundled themes together with the path. Until loadBundledThemes succeeds again,
    // bundledThemeDocument returns an empty document and user palettes are repaired from the
    // default one.
    state() = DocumentState {};
}

} // namespace zem::ui
