/*
 * Checks how theme JSON is read, repaired, written and cached. Text becomes a juce::var,
 * parseThemesDocument turns that into descriptors, a map of themes by id and warnings, and
 * writeThemesFile puts a document back on disk. A document without a usable frame is refused as a
 * whole, while damage inside a theme is replaced by defaults and mostly reported in that theme's
 * warnings. The bundled document and the user file path are process-wide state, which
 * resetThemeDocumentState clears. Inputs are fixture files, JSON built in place, and files written
 * to a temporary folder.
 */
#include "theme/DesignTokens.h"
#include "theme/ThemeDocument.h"
#include "ThemeTestSupport.h"

#include <algorithm>

using namespace zem::ui;
using zem::ui::test::argb;

namespace
{
juce::File fixture (const char* name)
{
    return juce::File (ZEM_TEST_DATA_DIR).getChildFile ("theme").getChildFile (name);
}

// No base catalogue is passed, so damaged slots in documents read this way are filled from
// defaultPalette. The text goes straight to JUCE's parser and skips the nesting check made by
// parseThemeJson.
ThemeDocument parseText (const juce::String& json)
{
    return parseThemesDocument (juce::JSON::parse (json));
}

// One version-6 theme element with the given extra members.
ThemeDocument parseV6Theme (const juce::String& members)
{
    // The separating comma is added only when there are members, since an empty string would
    // otherwise leave a trailing comma. The theme is found under id "t".
    return parseText ("{\"version\": 6, \"themes\": [{\"id\": \"t\"" + (members.isEmpty() ? juce::String() : ", " + members)
                      + "}]}");
}

class ThemeDocumentTest : public zem::ui::test::ThemeStateTest
{
protected:
    // temp stays an empty File until dir() is called, so the guard makes this a no-op for tests
    // that write nothing. The folder goes first, then the base class cleans up its own state.
    void TearDown() override
    {
        if (temp.isDirectory())
            temp.deleteRecursively();
        ThemeStateTest::TearDown();
    }
    juce::TemporaryFile tempDir { "themes" };
    // tempDir picks one path for the life of the test, so repeated calls return the same folder
    // and can be used freely to build paths. Creating a folder that exists already does no harm.
    juce::File dir() { temp = tempDir.getFile(); temp.createDirectory(); return temp; }
    juce::File temp;
};
} // namespace

TEST_F (ThemeDocumentTest, VersionDecidesAcceptanceAndMigration)
{
    struct Case { const char* version; bool ok; int read; };
    // An absent version reads as 3, and a number in quotes is accepted. Fractions are cut off, so
    // 5.7 reads as 5, but 6.5 is refused rather than cut to 6: the upper limit applies to the
    // number as written. 1e999 overflows to infinity and is refused too.
    const Case cases[] = { { nullptr, true, 3 }, { "5.7", true, 5 }, { "2", true, 2 }, { "6", true, 6 },
                           { "\"4\"", true, 4 }, { "1.5", false, 0 }, { "6.5", false, 0 }, { "7", false, 0 },
                           { "\"six\"", false, 0 }, { "1e999", false, 0 }, { "null", false, 0 } };
    for (const auto& c : cases)
    {
        // A null pointer leaves the member out altogether, while the text "null" writes a JSON
        // null. The two differ: the first is accepted, the second refused.
        const juce::String v = c.version != nullptr ? "\"version\": " + juce::String (c.version) + ", " : juce::String();
        const auto doc = parseText ("{" + v + "\"themes\": [{\"id\": \"a\"}]}");
        EXPECT_EQ (doc.ok, c.ok) << (c.version ? c.version : "absent");
        if (c.ok)
            EXPECT_EQ (doc.version, c.read);
    }
}

TEST_F (ThemeDocumentTest, UnusableFramesAreRejected)
{
    // The last text has a filled themes array, but no element is an object with a non-empty id, so
    // nothing usable remains and the document fails like one with an empty array.
    for (const char* text : { "[]", "42", "{\"version\": 6}", "{\"version\": 6, \"themes\": []}",
                              "{\"version\": 6, \"themes\": [{\"name\": \"x\"}, {\"id\": \"\"}, 7, [1]]}" })
        EXPECT_FALSE (parseText (text).ok) << text;
    for (const char* name : { "damaged-truncated.json", "damaged-version.json", "damaged-themes-object.json" })
        EXPECT_FALSE (readThemesFile (fixture (name)).ok) << name;
    EXPECT_FALSE (readThemesFile (fixture ("missing.json")).ok);
    EXPECT_FALSE (readThemesFile (fixture ("")).ok); // the folder
    EXPECT_FALSE (readThemesFile (juce::File()).ok);
}

TEST_F (ThemeDocumentTest, ReadsTheVersionSixFixture)
{
    const auto doc = readThemesFile (fixture ("v6.json"));
    ASSERT_TRUE (doc.ok);
    EXPECT_EQ (doc.version, 6);
    EXPECT_EQ (doc.defaultThemeId, "natural");
    ASSERT_EQ (doc.descriptors.size(), 2u);
    EXPECT_EQ (doc.descriptors[0], (ThemeDescriptor { "natural", "Natural", "Paper and ink", "A field notebook" }));
    const auto& t = doc.themes.at ("natural");
    EXPECT_EQ (t.palette[6].base, argb (0xff10a5b4));
    // Eight digits are read as alpha first, then red, green and blue, so this is white at opacity
    // 0x80.
    EXPECT_EQ (t.palette[2].light, argb (0x80ffffff));
    EXPECT_EQ (t.assignments.at ("accent.majorSubtle"), (TokenAssignment { 6, PaletteVariant::base, 0.22f }));
    EXPECT_EQ (t.assignments.at ("knob.arc"), (TokenAssignment { 9, PaletteVariant::light, 1.0f }));
    // The later tests treat a warning as a sign of damage, so a sound document must give none.
    EXPECT_TRUE (t.warnings.isEmpty()) << t.warnings.joinIntoString ("\n");
    // Legacy colours sit in a separate map under the same theme id. shellAccent has the same value
    // as the base of palette slot 6 above.
    EXPECT_EQ (doc.legacyColours.at ("natural").shellAccent, argb (0xff10a5b4));
    EXPECT_EQ (doc.legacyColours.at ("natural").shellWindow, argb (0xffe1ded4));
}

TEST_F (ThemeDocumentTest, RepairsDamagedColoursSlotsAndAssignments)
{
    const auto doc = readThemesFile (fixture ("damaged-colours.json"));
    ASSERT_TRUE (doc.ok);
    EXPECT_EQ (doc.descriptors.size(), 2u); // the empty id and the number are skipped
    ASSERT_EQ (doc.themes.size(), 1u);
    const auto& t = doc.themes.at ("bad");
    const auto def = defaultPalette();

    EXPECT_EQ (t.palette[0].name, "A");
    EXPECT_EQ (t.palette[0].base, def[0].base); // "12G45Z" is not a colour
    EXPECT_EQ (t.palette[1].base, argb (0x80ff0000));
    EXPECT_EQ (t.palette[1].dark, def[1].dark); // five digits
    EXPECT_EQ (t.palette[1].light, argb (0xffff0000));
    EXPECT_EQ (t.palette[2].name, "Slot"); // an array counts as an object without members
    // Members that are simply absent fall back without a warning: the expected list below has no
    // line for this third slot. Only a value that is present but unreadable is reported.
    EXPECT_EQ (t.palette[2].base, def[2].base);
    EXPECT_EQ (t.palette[3], def[3]); // not an object: untouched
    EXPECT_EQ (t.palette[4], def[4]);

    EXPECT_EQ (t.assignments.at ("surface.window"), (TokenAssignment { 15, PaletteVariant::light, 1.0f }));
    // An assignment with a slot out of range is left out of the map instead of being moved to a
    // nearby slot, so the token falls back to its default.
    EXPECT_EQ (t.assignments.count ("surface.card"), 0u);
    EXPECT_EQ (t.assignments.count ("surface.elevated"), 0u);
    EXPECT_EQ (t.assignments.count ("surface.sunken"), 0u);
    // An unknown variant, here one with a leading space, costs only the variant: the slot is kept
    // and base is used.
    EXPECT_EQ (t.assignments.at ("border.default"), (TokenAssignment { 1, PaletteVariant::base, 1.0f }));
    // The alphas of border.strong and divider and the absence of shadow are settled silently; none
    // of the three tokens appears in the expected warnings.
    EXPECT_EQ (t.assignments.at ("border.strong").alpha, 1.0f);
    EXPECT_EQ (t.assignments.at ("divider").alpha, 0.0f);
    EXPECT_EQ (t.assignments.count ("shadow"), 0u);
    EXPECT_EQ (t.assignments.count ("text.link"), 0u);

    // Four entries whose names are none of the slots': read by position, each
    // problem named with its slot and value, the twelve slots after them missing.
    juce::StringArray expected {
        "theme 'bad', palette slot 1 \"A\" base: \"12G45Z\" is not a colour of 6 or 8 hex digits; the default "
            + colourText (def[0].base) + " used",
        "theme 'bad', palette slot 2 \"B\" dark: \"ABCDE\" is not a colour of 6 or 8 hex digits; the default "
            + colourText (def[1].dark) + " used",
        "theme 'bad', palette slot 4 \"Border\": entry 4 is not a slot; the default colours used",
    };
    // Warnings count slots from 1 while k counts from 0, so k = 4 is reported as slot 5. The loop
    // adds twelve lines, up to slot 16.
    for (int k = 4; k < paletteSize; ++k)
        expected.add ("theme 'bad', palette slot " + juce::String (k + 1) + " \"" + def[(size_t) k].name
                      + "\" is missing; the default colours used");
    // Token warnings follow the palette ones, and the unknown token comes last. Token ids are
    // case-sensitive, which is why 'Surface.Window' is unknown although 'surface.window' was read
    // above.
    expected.addArray ({
        "theme 'bad': token 'surface.card' slot out of range; default used",
        "theme 'bad': token 'surface.elevated' slot out of range; default used",
        "theme 'bad': token 'surface.sunken' slot out of range; default used",
        "theme 'bad': token 'border.default' has unknown variant ' light'; base used",
        "theme 'bad': token 'text.link' slot out of range; default used",
        "theme 'bad': unknown token 'Surface.Window' in assignments; skipped",
    });
    // Comparing the joined text checks wording, number and order at once, and a failure prints
    // both lists in full.
    EXPECT_EQ (t.warnings.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (ThemeDocumentTest, PaletteSizesAndMissingPalettes)
{
    // Builds n entries named S0, S1 and so on, with the index as the blue channel: entry 15 has
    // base 00000f. A colour therefore tells which entry it was read from.
    auto slots = [] (int n)
    {
        juce::StringArray s;
        for (int i = 0; i < n; ++i)
            s.add ("{\"name\": \"S" + juce::String (i) + "\", \"base\": \"0000" + juce::String::toHexString (i).paddedLeft ('0', 2) + "\"}");
        return "\"palette\": [" + s.joinIntoString (",") + "]";
    };
    // Names that match no slot: read by position; each slot left over, and
    // each entry past the sixteenth, is named.
    const auto three = parseV6Theme (slots (3)).themes.at ("t");
    EXPECT_EQ (three.palette[2].base, argb (0xff000002));
    EXPECT_EQ (three.palette[3], defaultPalette()[3]);
    // 16 slots less 3 entries leave 13 warnings, so index 0 is slot 4 and index 12 is slot 16.
    ASSERT_EQ (three.warnings.size(), 13);
    EXPECT_EQ (three.warnings[0], "theme 't', palette slot 4 \"Border\" is missing; the default colours used");
    EXPECT_EQ (three.warnings[12], "theme 't', palette slot 16 \"Magenta\" is missing; the default colours used");

    const auto twenty = parseV6Theme (slots (20)).themes.at ("t");
    EXPECT_EQ (twenty.palette[15].base, argb (0xff00000f));
    // 20 entries less 16 slots leave 4 warnings. Entry 17 is the one with index 16, hence its name
    // S16.
    ASSERT_EQ (twenty.warnings.size(), 4);
    EXPECT_EQ (twenty.warnings[0], "theme 't': palette entry 17 (\"S16\") is one more than the 16 slots; ignored");

    // An empty array gives one warning for the whole palette, not sixteen for single slots.
    EXPECT_EQ (parseV6Theme (slots (0)).themes.at ("t").warnings,
               juce::StringArray ("theme 't': palette has 0 slots; default palette used"));
    // A palette that is not an array is treated just like one that is absent, with a different
    // text from the empty array's.
    for (const char* members : { "", "\"palette\": {}", "\"palette\": \"red\"" })
        EXPECT_EQ (parseV6Theme (members).themes.at ("t").warnings,
                   juce::StringArray ("theme 't': palette missing; default palette used")) << members;
    for (const char* members : { "\"palette\": [], \"assignments\": []", "\"palette\": [], \"assignments\": 3" })
    {
        const auto t = parseV6Theme (members).themes.at ("t");
        EXPECT_TRUE (t.assignments.empty());
        // The one warning belongs to the empty palette. Assignments of the wrong type count as
        // none and are not reported.
        EXPECT_EQ (t.warnings.size(), 1);
    }
}

TEST_F (ThemeDocumentTest, ColourTexts)
{
    struct Case { const char* text; bool ok; juce::uint32 argb; };
    // One leading # and outer spaces are tolerated, and six digits mean full opacity. "0x00ff00"
    // has eight characters but fails on the x. "00000000" is a valid colour, so success has to be
    // read from the optional and not from a non-zero value.
    const Case cases[] = { { "#80FF0000", true, 0x80ff0000 }, { " ff0000 ", true, 0xffff0000 }, { "00000000", true, 0 },
                           { "#abcdef", true, 0xffabcdef }, { "ABCDE", false, 0 }, { "##ff0000", false, 0 },
                           { "ff00zz", false, 0 }, { "0x00ff00", false, 0 }, { "ff 0000", false, 0 }, { "", false, 0 } };
    for (const auto& c : cases)
    {
        const auto parsed = parseColourText (juce::var (c.text));
        EXPECT_EQ (parsed.has_value(), c.ok) << c.text;
        if (c.ok && parsed)
            EXPECT_EQ (*parsed, argb (c.argb)) << c.text;
    }
    EXPECT_EQ (parseColourText (juce::var (123456)).value(), argb (0xff123456)); // a number's text form
    // Full opacity is written as six digits and anything less as eight with alpha first, so either
    // form reads back as the same colour.
    EXPECT_EQ (colourText (argb (0xff0a0b0c)), "0A0B0C");
    EXPECT_EQ (colourText (argb (0x800a0b0c)), "800A0B0C");

    auto* o = new juce::DynamicObject();
    // The var takes a counted reference to the object and frees it, so o must not be deleted and
    // stays usable only while obj lives.
    juce::var obj (o);
    o->setProperty ("c", "ff0000");
    o->setProperty ("bad", "nope!!");
    // A property that exists but holds undefined must behave like an absent one.
    o->setProperty ("u", juce::var::undefined());
    const auto fallback = argb (0x12345678);
    EXPECT_EQ (readColourProperty (obj, "c", fallback), argb (0xffff0000));
    for (const char* name : { "bad", "u", "absent" })
        EXPECT_EQ (readColourProperty (obj, name, fallback), fallback) << name;
    // The text would be a valid colour by itself, but a var that is not an object has no
    // properties, so the fallback is returned.
    EXPECT_EQ (readColourProperty (juce::var ("ff0000"), "c", fallback), fallback);
}

TEST_F (ThemeDocumentTest, DuplicateIdsKeepTheFirstTheme)
{
    const auto doc = parseText (R"({"version": 6, "themes": [
        {"id": "a", "name": "First", "palette": [{"base": "111111"}]},
        {"id": "a", "name": "Second", "palette": [{"base": "222222"}]}]})");
    ASSERT_TRUE (doc.ok);
    // Descriptors list each element, the repeated id included, while the map holds one theme per
    // id. Code that walks the descriptors must not expect as many themes, and here the second
    // descriptor's name differs from the theme found under its id.
    ASSERT_EQ (doc.descriptors.size(), 2u);
    EXPECT_EQ (doc.descriptors[1].name, "Second");
    EXPECT_EQ (doc.themes.size(), 1u);
    EXPECT_EQ (doc.themes.at ("a").name, "First");
    EXPECT_EQ (doc.themes.at ("a").palette[0].base, argb (0xff111111));
}

TEST_F (ThemeDocumentTest, WrittenDocumentRoundTrips)
{
    auto doc = readThemesFile (fixture ("v6.json"));
    ASSERT_TRUE (doc.ok);
    auto& natural = doc.themes.at ("natural");
    // This alpha is close enough to 1 to come back as exactly 1, which the comparison below allows
    // for.
    natural.assignments["text.dim"] = { 5, PaletteVariant::dark, 0.9995f };
    // Slot 16 is one past the last. The writer still puts it in the file, and the reader drops it
    // with the warning checked further down.
    natural.assignments["cell.idle"] = { 16, PaletteVariant::base, 1.0f };
    doc.themes.at ("modern_lab").name = ""; // written with the descriptor's name

    // The folder "sub" does not exist yet, so the writer has to create it.
    const auto file = dir().getChildFile ("sub").getChildFile ("themes.json");
    ASSERT_TRUE (writeThemesFile (doc, file));
    const auto back = readThemesFile (file);
    ASSERT_TRUE (back.ok);
    EXPECT_EQ (back.descriptors, doc.descriptors);
    EXPECT_EQ (back.defaultThemeId, "natural");
    EXPECT_EQ (back.themes.at ("modern_lab").name, "Modern Lab");
    for (const auto& [id, theme] : doc.themes)
    {
        const auto& again = back.themes.at (id);
        EXPECT_EQ (again.palette, theme.palette) << id;
        auto expected = theme.assignments;
        expected.erase ("cell.idle");
        // Without this test, operator[] would insert text.dim into the expected map of a theme
        // that never had it, and the comparison would fail.
        if (expected.count ("text.dim"))
            expected["text.dim"].alpha = 1.0f;
        EXPECT_EQ (again.assignments, expected) << id;
    }
    EXPECT_EQ (back.themes.at ("natural").warnings,
               juce::StringArray ("theme 'natural': token 'cell.idle' slot out of range; default used"));

    // Bytes: UTF-8 without BOM, LF line ends and no CR anywhere, members in
    // byte order of the token ids, 0.22 as the shortest text of its float.
    juce::MemoryBlock bytes;
    // The raw bytes are needed here because loading the file as a string skips a byte order mark
    // and would hide it.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* p = static_cast<const unsigned char*> (bytes.getData());
    // Stops the test before p[0] to p[2] are read from a file that is too short.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf);
    const auto end = p + bytes.getSize();
    EXPECT_EQ (std::count (p, end, '\r'), 0);
    // More than fifty line ends show that the document is laid out over many lines and not packed
    // into one.
    EXPECT_GT (std::count (p, end, '\n'), 50);
    const auto text = file.loadFileAsString();
    // The line end in the pattern proves that no further digits follow 0.22. The long number in
    // the next check is the same float printed as a double.
    EXPECT_TRUE (text.contains ("\"alpha\": 0.22\n")) << "the float 0.22f written as 0.22";
    EXPECT_FALSE (text.contains ("0.2199999988079071"));
    EXPECT_EQ (back.themes.at ("natural").assignments.at ("accent.majorSubtle").alpha, 0.22f);
    EXPECT_LT (text.indexOf ("\"accent.major\""), text.indexOf ("\"knob.arc\""));
    EXPECT_LT (text.indexOf ("\"knob.arc\""), text.indexOf ("\"surface.overlay\""));
    EXPECT_TRUE (text.contains ("\"alpha\": 0.5"));
    // The very first characters are fixed: the version comes first, indented by two spaces.
    EXPECT_TRUE (text.startsWith ("{\n  \"version\": 6,"));
}

TEST_F (ThemeDocumentTest, AlphasAreWrittenAsTheShortestTextThatReadsBackTheSameFloat)
{
    std::vector<float> alphas { 0.22f, 0.5f, 0.1f, 0.72f, 0.55f, 0.998f, 1.0e-6f, 0.0f };
    // The fixed seed gives the same 200 values on each run, so a failure can be repeated.
    juce::Random random (43);
    // The factor keeps values at or below 0.998. An alpha such as 0.9995 reads back as 1, which
    // would break the exact comparison below.
    for (int i = 0; i < 200; ++i)
        alphas.push_back (random.nextFloat() * 0.998f);

    ThemeDocument doc;
    doc.version = 6;
    doc.defaultThemeId = "a";
    TokenTheme theme;
    theme.id = "a";
    theme.palette = defaultPalette();
    for (size_t i = 0; i < alphas.size(); ++i)
    {
        // There may be more alphas than tokens, so the index wraps round and ids are used again.
        const auto& token = designTokens()[i % (size_t) designTokenCount].id;
        theme.assignments[std::string (token)] = { 1, PaletteVariant::base, alphas[i] };
        const auto file = dir().getChildFile ("alpha.json");
        doc.themes = { { "a", theme } };
        doc.descriptors = { { "a", "A", {}, {} } };
        ASSERT_TRUE (writeThemesFile (doc, file));
        const auto back = readThemesFile (file);
        ASSERT_TRUE (back.ok);
        EXPECT_EQ (back.themes.at ("a").assignments.at (std::string (token)).alpha, alphas[i]) << alphas[i];
        // The file holds a single assignment, so this text can only come from the alpha under
        // test.
        EXPECT_TRUE (file.loadFileAsString().contains ("\"alpha\": " + shortestFloatText (alphas[i]) + "\n"))
            << shortestFloatText (alphas[i]) << " in " << file.loadFileAsString().fromFirstOccurrenceOf ("\"alpha\"", true, false).substring (0, 40);
        // Clearing here keeps the next file down to one assignment; otherwise an earlier alpha
        // could satisfy the text search.
        theme.assignments.clear();
    }
    EXPECT_EQ (shortestFloatText (0.22f), "0.22");
    EXPECT_EQ (shortestFloatText (0.5f), "0.5");
    EXPECT_EQ (shortestFloatText (0.1f), "0.1");
}

TEST_F (ThemeDocumentTest, DamagedSlotsComeFromTheBaseThemeAndOtherSlotsStayInPlace)
{
    // Two built-in themes with palettes of their own; "natural" is the default.
    auto builtIn = [] (const char* id, const char* name, juce::uint32 shift) {
        TokenTheme t;
        t.id = id;
        t.name = name;
        t.palette = defaultPalette();
        // Each slot's base encodes its theme and index: index 4 is FF000104 in "natural" and
        // FF000204 in "midnight". A borrowed slot thus shows which theme it came from.
        for (int k = 0; k < paletteSize; ++k)
            t.palette[(size_t) k] = makePaletteSlot (defaultPalette()[(size_t) k].name, juce::Colour (0xff000000 | (shift + (juce::uint32) k)));
        return t;
    };
    ThemeDocument bases;
    bases.ok = true;
    bases.defaultThemeId = "natural";
    bases.themes = { { "natural", builtIn ("natural", "Natural", 0x100) }, { "midnight", builtIn ("midnight", "Midnight", 0x200) } };

    // Fifteen entries: "Ink" (slot 5) left out, the others in order with colours of their own.
    auto element = [] (const char* id, const char* base) {
        juce::StringArray slots;
        // Leaving out index 4 moves the later entries one place forward in the array, so reading
        // by position would put them in the wrong slots. Their names must place them.
        for (int k = 0; k < paletteSize; ++k)
            if (k != 4)
                slots.add ("{\"name\": \"" + defaultPalette()[(size_t) k].name + "\", \"dark\": \"0000" + juce::String::toHexString (k).paddedLeft ('0', 2)
                           + "\", \"base\": \"1100" + juce::String::toHexString (k).paddedLeft ('0', 2) + "\", \"light\": \"2200"
                           + juce::String::toHexString (k).paddedLeft ('0', 2) + "\"}");
        // A null base leaves the member out, which is a different case from naming a theme that
        // does not exist.
        return "{\"version\": 6, \"themes\": [{\"id\": \"" + juce::String (id) + "\""
             + (base != nullptr ? ", \"base\": \"" + juce::String (base) + "\"" : juce::String()) + ", \"palette\": ["
             + slots.joinIntoString (",") + "]}]}";
    };
    struct Case { const char* id; const char* base; const char* from; const char* fromName; };
    // The order of choice is the named base, then a built-in theme with the same id, then the
    // catalogue's default. An unknown base name falls through to the default.
    const Case cases[] = {
        { "mine", "midnight", "midnight", "Midnight" }, // the base it names
        { "midnight", nullptr, "midnight", "Midnight" }, // a user copy of a built-in theme
        { "mine", nullptr, "natural", "Natural" },       // else the catalogue's default
        { "mine", "no_such_theme", "natural", "Natural" },
    };
    for (const auto& c : cases)
    {
        const auto doc = parseThemesDocument (juce::JSON::parse (element (c.id, c.base)), &bases);
        ASSERT_TRUE (doc.ok);
        const auto& t = doc.themes.at (c.id);
        // The whole slot is compared, so its name and three shades all have to come from the
        // chosen theme.
        EXPECT_EQ (t.palette[4], bases.themes.at (c.from).palette[4]) << c.id << " / " << c.from;
        // The other fifteen slots keep the file's own colours: index 5 must still be FF110005
        // although it was the fifth entry.
        for (int k = 0; k < paletteSize; ++k)
            if (k != 4)
                EXPECT_EQ (t.palette[(size_t) k].base, argb (0xff110000 | (juce::uint32) k)) << "slot " << k + 1;
        EXPECT_EQ (t.warnings, juce::StringArray ("theme '" + juce::String (c.id) + "', palette slot 5 \"Ink\" is missing; "
                                                  + c.fromName + "'s colours used"));
        // baseId holds what the file said, even "no_such_theme", and not the theme that supplied
        // the colours. It is empty if the file named none.
        EXPECT_EQ (t.baseId, juce::String (c.base != nullptr ? c.base : ""));
    }

    // Written back, the base it names goes with the theme.
    auto doc = parseThemesDocument (juce::JSON::parse (element ("mine", "midnight")), &bases);
    const auto file = dir().getChildFile ("based.json");
    ASSERT_TRUE (writeThemesFile (doc, file));
    // This read gets no catalogue, so the base is carried as plain text and need not exist to be
    // kept.
    EXPECT_EQ (readThemesFile (file).themes.at ("mine").baseId, "midnight");
}

TEST_F (ThemeDocumentTest, WriteReplacesTheFileAndLeavesNoTemporaryBehind)
{
    const auto file = dir().getChildFile ("themes.json");
    // The target exists beforehand, so the write has to replace it, not merely create it.
    ASSERT_TRUE (file.replaceWithText ("old contents"));
    TokenTheme theme = ThemeManager::defaultTheme();
    theme.id = "mine";
    theme.name = "Mine";
    ASSERT_TRUE (exportThemeFile (theme, file));
    EXPECT_EQ (dir().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // The second count includes hidden files, so a leftover temporary file would be found even
    // under a hidden name.
    EXPECT_EQ (dir().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    const auto back = readThemesFile (file);
    ASSERT_TRUE (back.ok);
    // Exporting one theme makes it the default of the document it is written in.
    EXPECT_EQ (back.defaultThemeId, "mine");
    EXPECT_EQ (back.themes.at ("mine").palette, defaultPalette());

    // A target inside a plain file cannot be written; the reason is reported as false.
    EXPECT_FALSE (writeThemesFile (back, file.getChildFile ("nested.json")));
    // The failed write used this file as a folder in its path, and its contents must have survived
    // that.
    EXPECT_TRUE (readThemesFile (file).ok);
    EXPECT_FALSE (writeThemesFile (back, juce::File()));
}

TEST_F (ThemeDocumentTest, BundledCacheAndUserFile)
{
    // This holds only while nothing has been loaded in the process, so the test depends on
    // starting from cleared state.
    EXPECT_FALSE (bundledThemeDocument().ok);
    const auto good = fixture ("v6.json").loadFileAsString();
    EXPECT_FALSE (loadBundledThemes (nullptr, 10));
    EXPECT_FALSE (loadBundledThemes (good.toRawUTF8(), 0));
    // The length is in UTF-8 bytes, not characters; the two differ as soon as a name has a
    // non-ASCII letter.
    EXPECT_TRUE (loadBundledThemes (good.toRawUTF8(), good.getNumBytesAsUTF8()));
    EXPECT_EQ (bundledThemeDocument().themes.size(), 2u);

    const juce::String notJson ("{\"version\": 6, ");
    EXPECT_FALSE (loadBundledThemes (notJson.toRawUTF8(), notJson.getNumBytesAsUTF8()));
    const juce::String empty ("{\"version\": 6, \"themes\": []}");
    // This text is valid JSON but has no themes. Both it and the unfinished text above must be
    // refused before the cached document is touched, so the two themes loaded earlier stay.
    EXPECT_FALSE (loadBundledThemes (empty.toRawUTF8(), empty.getNumBytesAsUTF8()));
    EXPECT_EQ (bundledThemeDocument().themes.size(), 2u); // kept

    EXPECT_EQ (userThemesFile(), juce::File());
    setUserThemesFile (fixture ("v6.json"));
    EXPECT_TRUE (readThemesFile (userThemesFile()).ok);
    // One call clears both pieces of state, the user file path and the bundled document.
    resetThemeDocumentState();
    EXPECT_EQ (userThemesFile(), juce::File());
    EXPECT_FALSE (bundledThemeDocument().ok);
}

TEST_F (ThemeDocumentTest, DeeplyNestedTextIsRejectedBeforeParsing)
{
    const juce::String valid ("{\"version\": 6, \"themes\": [{\"id\": \"a\", \"x\": \"[[[[{{{{\"}]}");
    EXPECT_TRUE (parseThemesDocument (parseThemeJson (valid)).ok); // brackets inside texts do not count
    // JUCE's parser recurses for nested arrays, so 100000 levels could exhaust the stack. The
    // depth has to be checked on the text before it is parsed.
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    EXPECT_TRUE (parseThemeJson (deep).isVoid());
    // A single-quoted text holding a double quote hides nothing.
    EXPECT_TRUE (parseThemeJson ("{\"themes\":['\"'," + juce::String::repeatedString ("[", 100000)).isVoid());
    // Closing brackets first do not buy extra depth.
    EXPECT_TRUE (parseThemeJson (juce::String::repeatedString ("]", 1000) + deep).isVoid());
    const auto file = dir().getChildFile ("deep.json");
    // The deep part sits inside an otherwise plausible document, which shows that reading from a
    // file applies the same limit.
    ASSERT_TRUE (file.replaceWithText ("{\"version\": 6, \"themes\": [" + deep + "]}"));
    EXPECT_FALSE (readThemesFile (file).ok);
}

TEST_F (ThemeDocumentTest, MalformedUtf8IsNotJsonAndAByteOrderMarkIsSkipped)
{
    EXPECT_FALSE (readThemesFile (fixture ("damaged-utf8.json")).ok);
    juce::MemoryBlock bytes;
    // Loaded as bytes because decoding into a string first could alter the malformed sequence
    // before the loader sees it. Both ways in, file and memory, must refuse it.
    ASSERT_TRUE (fixture ("damaged-utf8.json").loadFileAsData (bytes));
    EXPECT_FALSE (loadBundledThemes (static_cast<const char*> (bytes.getData()), bytes.getSize()));

    const auto bom = readThemesFile (fixture ("v6-bom.json"));
    ASSERT_TRUE (bom.ok);
    // The bytes C3 A9 are one letter, é. CharPointer_UTF8 is needed because a juce::String built
    // from a plain char pointer expects ASCII.
    EXPECT_EQ (bom.descriptors[0].name, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}
