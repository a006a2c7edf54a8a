#include "theme/ThemeDocument.h"

#include "documents/DocumentFile.h"
#include "documents/FolderPaths.h"
#include "documents/JsonGuard.h"
#include "theme/ColourMath.h"
#include "theme/DesignTokens.h"
#include "theme/ThemeMigration.h"

#include <cmath>
#include <limits>

namespace zem::ui
{
namespace
{

struct DocumentState
{
    ThemeDocument bundled;
    bool hasBundled = false;
    juce::File userFile;
};

DocumentState& state()
{
    static DocumentState s;
    return s;
}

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

void readPalette (const juce::var& element, TokenTheme& theme)
{
    theme.palette = defaultPalette();
    const auto& palette = element["palette"];
    if (! hasMember (element, "palette") || ! palette.isArray())
    {
        theme.warnings.add (quoted (theme.id) + ": palette missing; default palette used");
        return;
    }
    const int n = palette.size();
    for (int i = 0; i < std::min (n, paletteSize); ++i)
    {
        const auto& slotVar = palette[i];
        if (! slotVar.isObject())
            continue;
        auto& slot = theme.palette[(size_t) i];
        slot.name = textOf (slotVar, "name", "Slot");
        slot.dark = readColourProperty (slotVar, "dark", slot.dark);
        slot.base = readColourProperty (slotVar, "base", slot.base);
        slot.light = readColourProperty (slotVar, "light", slot.light);
    }
    if (n < paletteSize)
        theme.warnings.add (quoted (theme.id) + ": palette has " + juce::String (n) + " slots; padded");
}

void readAssignments (const juce::var& element, TokenTheme& theme)
{
    auto* assignments = element["assignments"].getDynamicObject();
    if (assignments == nullptr)
        return;
    for (const auto& member : assignments->getProperties())
    {
        const auto token = member.name.toString();
        const std::string_view tokenView (token.toRawUTF8(), token.getNumBytesAsUTF8());
        if (! isKnownToken (tokenView))
        {
            theme.warnings.add (quoted (theme.id) + ": unknown token '" + token + "' in assignments; skipped");
            continue;
        }
        const auto& value = member.value;
        if (! value.isObject())
            continue;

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
        a.alpha = clampUnit ((float) (hasMember (value, "alpha") ? (double) value["alpha"] : 1.0));
        theme.assignments[std::string (tokenView)] = a;
    }
}

} // namespace

juce::var parseThemeJson (const juce::String& text)
{
    return zem::tovens::parseJuceJsonOrVoid (zem::tovens::utf8Of (text));
}

juce::var parseThemeJsonBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};
    auto* bytes = static_cast<const unsigned char*> (data);
    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return parseThemeJson (juce::String::createStringFromData (data, (int) numBytes));
    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }
    return zem::tovens::parseJuceJsonOrVoid (std::string_view (reinterpret_cast<const char*> (bytes), numBytes));
}

std::optional<juce::Colour> parseColourText (const juce::var& value)
{
    auto text = value.toString().trim();
    if (text.startsWithChar ('#'))
        text = text.substring (1);
    if (text.length() != 6 && text.length() != 8)
        return std::nullopt;
    // JUCE's hex reader would skip stray characters and yield a wrong colour.
    if (! text.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;
    const auto bits = (juce::uint32) text.getHexValue32();
    return juce::Colour (text.length() == 6 ? (0xff000000u | bits) : bits);
}

juce::String colourText (juce::Colour colour)
{
    return colour.toDisplayString (colour.getAlpha() != 0xff);
}

juce::Colour readColourProperty (const juce::var& object, const juce::Identifier& property, juce::Colour fallback)
{
    if (! object.isObject() || ! hasMember (object, property))
        return fallback;
    const auto& value = object[property];
    if (value.isUndefined())
        return fallback;
    return parseColourText (value).value_or (fallback);
}

ThemeDocument parseThemesDocument (const juce::var& root)
{
    ThemeDocument doc;
    if (root.isVoid() || ! root.isObject())
        return {};

    const double version = hasMember (root, "version") ? (double) root["version"] : 3.0;
    if (! std::isfinite (version) || version < 2.0 || version > 6.0)
        return {};
    doc.version = (int) version;
    doc.defaultThemeId = textOf (root, "defaultTheme", "natural");

    const auto& themes = root["themes"];
    if (! themes.isArray())
        return {};

    for (const auto& element : *themes.getArray())
    {
        if (! element.isObject())
            continue;
        const auto id = textOf (element, "id", {});
        const auto name = textOf (element, "name", id);
        const auto description = textOf (element, "description", {});
        const auto inspiration = textOf (element, "inspiration", {});
        if (id.isEmpty())
            continue;

        TokenTheme theme;
        if (doc.version < 6)
        {
            theme = migrateLegacyTheme (element, doc.version, id, name);
        }
        else
        {
            theme.id = id;
            readPalette (element, theme);
            readAssignments (element, theme);
        }
        theme.id = id;
        theme.name = name;
        theme.description = description;
        theme.inspiration = inspiration;

        doc.descriptors.push_back ({ id, name, description, inspiration });
        if (doc.themes.count (id) == 0)
        {
            doc.legacyColours.emplace (id, deriveLegacyColours (theme));
            doc.themes.emplace (id, std::move (theme));
        }
    }
    doc.ok = ! doc.themes.empty();
    if (! doc.ok)
        return {};
    return doc;
}

bool loadBundledThemes (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return false;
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

ThemeDocument readThemesFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};
    // Regular files only, and no larger than a document may be.
    std::string bytes;
    if (! zem::tovens::readFileText (file.getFullPathName().toStdString(), bytes).ok)
        return {};
    return parseThemesDocument (parseThemeJsonBytes (bytes.data(), bytes.size()));
}

juce::String themesDocumentText (const ThemeDocument& document)
{
    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("version", 6);
    root->setProperty ("defaultTheme", document.defaultThemeId);

    juce::Array<juce::var> themes;
    for (const auto& d : document.descriptors)
    {
        auto found = document.themes.find (d.id);
        if (found == document.themes.end())
            continue;
        const auto& theme = found->second;
        auto pick = [] (const juce::String& own, const juce::String& listed) { return own.isNotEmpty() ? own : listed; };

        auto* t = new juce::DynamicObject();
        juce::var themeVar (t);
        t->setProperty ("id", d.id);
        t->setProperty ("name", pick (theme.name, d.name));
        t->setProperty ("description", pick (theme.description, d.description));
        t->setProperty ("inspiration", pick (theme.inspiration, d.inspiration));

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
            if (a.alpha < 0.999f)
                entry->setProperty ("alpha", (double) a.alpha);
            assignments->setProperty (juce::Identifier (token.c_str()), entryVar);
        }
        t->setProperty ("assignments", assignmentsVar);
        themes.add (themeVar);
    }
    root->setProperty ("themes", themes);

    // JUCE's writer already ends lines with CR LF on some builds and LF on
    // others: normalise to LF first so every line ends in exactly one CR LF.
    return juce::JSON::toString (rootVar, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool writeThemesFile (const ThemeDocument& document, const juce::File& file)
{
    if (file == juce::File())
        return false;
    const auto text = themesDocumentText (document);
    zem::tovens::createFolders (zem::tovens::parentFolderOf (file));

    // The shared safe write (temporary file, then rename); it also removes the
    // temporary files of an earlier save that was killed half-way.
    return zem::tovens::writeFileReplacing (file.getFullPathName().toStdString(),
                                            { text.toRawUTF8(), text.getNumBytesAsUTF8() }).ok;
}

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
    state().userFile = file;
}

juce::File userThemesFile()
{
    return state().userFile;
}

void resetThemeDocumentState()
{
    state() = DocumentState {};
}

} // namespace zem::ui
