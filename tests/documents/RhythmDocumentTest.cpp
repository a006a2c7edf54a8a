/*
 * Checks that a RingModel survives being written as JSON text and read back, and that the reader
 * copes with documents that are partial, out of range or of another kind. Some tests compare
 * written text exactly or send models through rhythmToText and rhythmFromText; others feed small
 * hand-written documents and check what is limited, rounded, ignored or warned about. Reading
 * changes a model in place, so tests that must tell "left alone" from "reset" start from values
 * away from the defaults. Stutter settings are the exception to "left alone": an accepted document
 * starts them from their defaults.
 */
#include "documents/RhythmDocument.h"

#include "engine/RingSequencer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace zem::tovens;

namespace
{
// Members stand in alphabetical order, indented for their place in the rings array, with no comma
// or line break at the end so that the caller can join rings. The step count is 8 in each default
// ring, whatever number its label carries.
std::string ringText (int note, const char* cells)
{
    return "    {\n"
           "      \"gain\": 1,\n"
           "      \"k\": 3,\n"
           "      \"midi\": {\n"
           "        \"channel\": 10,\n"
           "        \"gate\": 60,\n"
           "        \"note\": " + std::to_string (note) + ",\n"
           "        \"sends\": 0\n"
           "      },\n"
           "      \"mult\": 1,\n"
           "      \"mute\": false,\n"
           "      \"n\": 8,\n"
           "      \"padInverts\": 0,\n"
           "      \"pads\": 0,\n"
           "      \"ring\": \"" + cells + "\",\n"
           "      \"rotate\": 0,\n"
           "      \"semi\": 0,\n"
           "      \"solo\": false\n"
           "    }";
}

/** The document of a default-constructed model, written out by hand. */
std::string defaultDocumentText()
{
    // stutter is absent because a default set-up is not written. The rate label is the UTF-8
    // division sign followed by 4; the literal is split after \xB7 because the compiler would
    // otherwise take the 4 as another hex digit.
    std::string t = "{\n"
                    "  \"anchor\": -1,\n"
                    "  \"centre\": {\n"
                    "    \"gain\": 1,\n"
                    "    \"midi\": {\n"
                    "      \"channel\": 10,\n"
                    "      \"gate\": 80,\n"
                    "      \"note\": 36,\n"
                    "      \"sends\": 0\n"
                    "    },\n"
                    "    \"mute\": false,\n"
                    "    \"pad\": 0,\n"
                    "    \"rate\": \"\xC3\xB7" "4\",\n"
                    "    \"semi\": 0,\n"
                    "    \"solo\": false\n"
                    "  },\n"
                    "  \"config\": \"native\",\n"
                    "  \"format\": \"zem-ring-instrument\",\n"
                    "  \"padState\": [\n";
    for (int p = 0; p < 16; ++p)
        t += std::string ("    {\n      \"mute\": false,\n      \"solo\": false\n    }") + (p < 15 ? ",\n" : "\n");
    t += "  ],\n  \"rings\": [\n";
    t += ringText (39, "R8") + ",\n" + ringText (46, "R12") + ",\n" + ringText (38, "R16") + ",\n"
         + ringText (42, "R24") + "\n";
    t += "  ],\n"
         "  \"transport\": {\n"
         "    \"accentOn\": true,\n"
         "    \"bpm\": 120,\n"
         "    \"masterVol\": 0.8,\n"
         "    \"monoRings\": false,\n"
         "    \"padBaseNote\": 36,\n"
         "    \"ringPriority\": \"inner\",\n"
         "    \"swing\": 0.5\n"
         "  },\n"
         "  \"version\": 1\n"
         "}";
    return t;
}

/** A model with every saved field away from its default and inside the range the controls allow. */
RingModel editedModel()
{
    RingModel m;
    const int steps[] = { 7, 12, 30, 2 };
    for (int i = 0; i < 4; ++i)
    {
        auto& r = m.rings[static_cast<size_t> (i)];
        r.n = steps[i];
        // With n steps, k and rotate may reach n - 1. For the ring of 30 that is 29, and multIndex
        // 28 stands for multiplier 29, as the index is one below the multiplier.
        r.k = r.n - 1;
        r.rotate = r.n - 1;
        r.multIndex = r.n - 2;      // the largest multiplier the control offers
        // From here each ring gets its own values, so a reader that mixed up rings would be
        // caught: levels are 1, 41, 81 and 121, semi is -24, -8, 8 and 24, gates are 1, 34, 67 and
        // 100.
        r.note = 100 + i;
        r.channel = 16 - i;
        r.level = 1 + 40 * i;
        r.semi = -24 + 16 * i;
        r.gate = 1 + 33 * i;
        r.sends = 0xFFFF >> i;
        r.mute = i % 2 == 0;
        r.solo = i % 2 == 1;
        r.pads = 0xA5A5u >> i;
        // The largest shift gives 0x7878, which still fits 16 bits. A wider mask would be limited
        // on reading and break the round trip.
        r.padInverts = 0x0F0Fu << i;
    }
    m.rings[1].multIndex = 5;       // 6 on Z12: shares a factor, still a valid choice
    // Filled by position, so the values must follow the order in which the struct declares its
    // members; the stutter records below work the same way.
    m.centre = { 15, 10, 127, 1, 64, 24, 100, 0x8000, true, true };
    m.bpm = 300.0;
    m.swing = 0.75;
    m.masterVol = 0.25f;
    m.accentOn = false;
    m.monoRings = true;
    m.innerPriority = false;
    // The highest base note: 112 + 15 puts the last of sixteen pads on 127.
    m.padBaseNote = 112;
    for (size_t p = 0; p < 16; ++p)
    {
        // Muted are pads 0, 3, 6, 9, 12 and 15, soloed 0, 5, 10 and 15. The patterns differ, so
        // swapped arrays would show.
        m.padMute[p] = p % 3 == 0;
        m.padSolo[p] = p % 5 == 0;
    }
    m.stutter = { 0.5f, 0.25f, -12.0f, 0.75f, -1.0f, 0.5f, 2 };
    m.stutterStart = 3;
    m.stutterAuto = { true, 4, 0.5f, 2, 100, 0 };
    m.stutterLatch = true;
    m.stutterRate = 7;
    m.anchor = 3;
    // Must be a built-in name, since the reader ignores others and the round trip would lose it.
    m.setConfigName ("triple");
    return m;
}

RhythmReadResult readInto (RingModel& m, const std::string& text)
{
    return rhythmFromText (m, text);
}

// Wraps members in the smallest document the reader accepts, where format alone is required. The
// comma is dropped when there are no members, as it would make the JSON invalid.
std::string doc (const std::string& members)
{
    return "{\"format\":\"zem-ring-instrument\"" + (members.empty() ? std::string() : "," + members) + "}";
}

// The reader changes rings only when there are exactly four, so three empty objects fill the array
// and the first ring alone is under test.
std::string ringsDoc (const std::string& firstRing)
{
    return doc ("\"rings\":[" + firstRing + ",{},{},{}]");
}
} // namespace

TEST (RhythmDocument, WritesTheDefaultModelExactly)
{
    const RingModel m;
    // Compared with text written by hand, because a writer and a reader that share a mistake would
    // still pass a round trip.
    EXPECT_EQ (rhythmToText (m), defaultDocumentText());
}

TEST (RhythmDocument, WritesStutterOnlyWhenItDiffersAndIgnoresTheSeed)
{
    RingModel m;
    m.stutterAuto.seed = 1234;
    EXPECT_TRUE (writeRhythm (m).get ("stutter").isNull());

    // One changed field is enough to write the whole object, defaults included. The seed set above
    // still does not appear.
    m.stutter.mix = 0.5f;
    EXPECT_EQ (writeRhythm (m).get ("stutter").toText(),
               "{\n"
               "  \"auto\": {\n"
               "    \"chance\": 60,\n"
               "    \"every\": 2,\n"
               "    \"length\": 1,\n"
               "    \"on\": false,\n"
               "    \"rate\": 0\n"
               "  },\n"
               "  \"decay\": 0,\n"
               "  \"filter\": 0,\n"
               "  \"gate\": 1,\n"
               "  \"latch\": false,\n"
               "  \"mix\": 0.5,\n"
               "  \"pitch\": 0,\n"
               "  \"ramp\": 0,\n"
               "  \"rate\": 3,\n"
               "  \"reverse\": 0,\n"
               "  \"start\": 1\n"
               "}");
}

TEST (RhythmDocument, TextDependsOnlyOnTheValues)
{
    RingModel a = editedModel();
    RingModel b;
    b.bpm = 99.0;
    (void) readInto (b, rhythmToText (a));
    EXPECT_EQ (rhythmToText (a), rhythmToText (b));
    EXPECT_EQ (rhythmToText (a).back(), '}');
}

TEST (RhythmDocument, RoundTripRestoresEveryField)
{
    const RingModel written = editedModel();
    RingModel read; // a different model: every field at its default
    read.heldStutterDivision = 5;
    const auto result = readInto (read, rhythmToText (written));
    EXPECT_TRUE (result.ok);
    EXPECT_TRUE (result.warnings.empty());

    RingModel expected = written;
    expected.heldStutterDivision = 5; // never saved: the reader leaves it
    EXPECT_EQ (read.rings, expected.rings);
    EXPECT_EQ (read.centre, expected.centre);
    EXPECT_EQ (read.stutterSetup(), expected.stutterSetup());
    EXPECT_EQ (read.configName(), "triple");
    EXPECT_TRUE (read == expected);

    // And back the other way: the edited model returns to every default.
    RingModel back = editedModel();
    // The default text has no stutter member, so the edited stutter settings return to their
    // defaults only because the reader resets them when it is absent.
    const RingModel defaults;
    (void) readInto (back, rhythmToText (defaults));
    RingModel expectedDefaults = defaults;
    EXPECT_TRUE (back == expectedDefaults);
}

TEST (RhythmDocument, RoundTripKeepsEveryMultiplierTheControlOffers)
{
    for (int n = RingSettings::minSteps; n <= RingSettings::maxSteps; ++n)
    {
        for (int v : rings::multiplierChoices (n))
        {
            RingModel m;
            m.rings[2].n = n;
            // A single hit is valid even for 2 steps, where the limit n - 1 is 1, so k is not
            // altered on reading.
            m.rings[2].k = 1;
            m.rings[2].multIndex = v - 1;
            RingModel r;
            const auto result = readInto (r, rhythmToText (m));
            EXPECT_TRUE (result.warnings.empty()) << n << " " << v;
            EXPECT_EQ (r.rings[2].multiplier(), v) << "Z" << n;
            EXPECT_EQ (r.rings[2].hitSteps(), m.rings[2].hitSteps()) << "Z" << n << " x" << v;
        }
    }
}

TEST (RhythmDocument, RoundTripKeepsTempoRangeConfigNamesAndVelocities)
{
    // 30 and 300 are the limits. 123.4 has no exact binary form, so the text must carry enough
    // digits to restore the very same double.
    for (double bpm : { 30.0, 40.0, 123.4, 220.0, 300.0 })
    {
        RingModel m, r;
        m.bpm = bpm;
        (void) readInto (r, rhythmToText (m));
        EXPECT_EQ (r.bpm, bpm);
    }
    for (const auto& preset : rings::builtInPresets())
    {
        RingModel m, r;
        m.applyPreset (preset);
        r.setConfigName ("native");
        (void) readInto (r, rhythmToText (m));
        EXPECT_EQ (r.configName(), preset.name);
        EXPECT_EQ (r.rings, m.rings);
    }
    // The model holds whole velocities but the document holds a gain. Converting there and back
    // must restore each of the 127 values, for rings and centre alike.
    for (int v = 1; v <= 127; ++v)
    {
        RingModel m, r;
        m.rings[0].level = v;
        m.centre.level = v;
        (void) readInto (r, rhythmToText (m));
        EXPECT_EQ (r.rings[0].level, v);
        EXPECT_EQ (r.centre.level, v);
    }
}

TEST (RhythmDocument, RejectsTextThatIsNoRhythmDocument)
{
    // A null warning stands for valid JSON of another kind, which is refused without a message.
    // Text that does not parse brings the parser's message, with offsets counted from 0: in the
    // last case the object ends at 55, a space follows and the x stands at 57.
    struct Case { const char* text; const char* warning; };
    const Case cases[] = {
        { "{\"format\":\"zem-ring-instrument-2\",\"transport\":{\"bpm\":200}}", nullptr },
        { "{\"format\":\"ZEM-RING-INSTRUMENT\",\"transport\":{\"bpm\":200}}", nullptr },
        { "{\"format\":7,\"transport\":{\"bpm\":200}}", nullptr },
        { "{\"transport\":{\"bpm\":200}}", nullptr },
        { "[]", nullptr },
        { "\"zem-ring-instrument\"", nullptr },
        { "{", "JSON error: expected string key in object at offset 1" },
        { "", "JSON error: unexpected end of input at offset 0" },
        { "{\"format\":\"zem-ring-instrument\",\"transport\":{\"bpm\":200}} x", "JSON error: trailing content at offset 57" },
    };
    for (const auto& c : cases)
    {
        // Starting from edited values would reveal even a partial reset, and the tempo of 200 must
        // not get through either.
        RingModel m = editedModel();
        const auto result = readInto (m, c.text);
        EXPECT_FALSE (result.ok) << c.text;
        if (c.warning == nullptr)
            EXPECT_TRUE (result.warnings.empty()) << c.text;
        else
            EXPECT_EQ (result.warnings, std::vector<std::string> { c.warning });
        EXPECT_TRUE (m == editedModel()) << c.text;
    }
}

TEST (RhythmDocument, FormatAloneResetsOnlyTheStutterSetUp)
{
    RingModel m = editedModel();
    m.stutterAuto.seed = 77;
    const auto result = readInto (m, doc ("\"version\":99"));
    EXPECT_TRUE (result.ok);
    EXPECT_TRUE (result.warnings.empty());
    // The writer omits stutter when it is at its defaults, so its absence has to mean the
    // defaults. For the other members absence means that the model keeps what it has.
    RingModel expected = editedModel();
    expected.setStutterSetup (StutterSetup {});
    EXPECT_TRUE (m == expected);
    EXPECT_EQ (m.stutterAuto.seed, 0);
}

TEST (RhythmDocument, LimitsTransportAndRootValues)
{
    struct Case { std::string members; double bpm; double swing; int baseNote; bool innerPriority; int anchor; };
    // 1e999 is too large for a double and ends at the upper limit, 300. Text in place of a number
    // leaves the tempo at 120. A transport that is no object is skipped, yet the anchor beside it
    // is still read, and its 2.5 rounds up to 3.
    const Case cases[] = {
        { "\"transport\":{\"bpm\":10}", 30.0, 0.5, 36, true, -1 },
        { "\"transport\":{\"bpm\":1e999}", 300.0, 0.5, 36, true, -1 },
        { "\"transport\":{\"bpm\":\"fast\"}", 120.0, 0.5, 36, true, -1 },
        { "\"transport\":{\"swing\":0.9,\"padBaseNote\":127}", 120.0, 0.75, 112, true, -1 },
        { "\"transport\":{\"swing\":0.1,\"padBaseNote\":-5.5}", 120.0, 0.5, 0, true, -1 },
        { "\"transport\":{\"ringPriority\":\"Inner\"}", 120.0, 0.5, 36, true, -1 },
        { "\"transport\":{\"ringPriority\":\"outer\"}", 120.0, 0.5, 36, false, -1 },
        { "\"transport\":7,\"anchor\":2.5", 120.0, 0.5, 36, true, 3 },
        { "\"anchor\":-7", 120.0, 0.5, 36, true, -1 },
        { "\"anchor\":\"2\"", 120.0, 0.5, 36, true, -1 },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        EXPECT_TRUE (readInto (m, doc (c.members)).ok) << c.members;
        EXPECT_EQ (m.bpm, c.bpm) << c.members;
        EXPECT_EQ (m.swing, c.swing) << c.members;
        EXPECT_EQ (m.padBaseNote, c.baseNote) << c.members;
        EXPECT_EQ (m.innerPriority, c.innerPriority) << c.members;
        EXPECT_EQ (m.anchor, c.anchor) << c.members;
    }

    RingModel m;
    (void) readInto (m, doc ("\"transport\":{\"masterVol\":3,\"accentOn\":0,\"monoRings\":true}"));
    EXPECT_EQ (m.masterVol, 1.0f);
    // accentOn takes only true or false, so the number 0 does not switch it off.
    EXPECT_TRUE (m.accentOn);
    EXPECT_TRUE (m.monoRings);
}

TEST (RhythmDocument, TakesOnlyBuiltInConfigNames)
{
    struct Case { const char* config; const char* result; };
    const Case cases[] = {
        { "\"prime\"", "prime" },   { "\"allprime\"", "allprime" }, { "\"all8\"", "all8" },
        { "\"all16\"", "all16" },   { "\"doubles\"", "doubles" },   { "\"triple\"", "triple" },
        { "\"native\"", "native" }, { "\"Doubles\"", "all8" },      { "\"mine\"", "all8" },
        { "8", "all8" },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        // Starting away from the default name shows that a refused name keeps the old one and does
        // not fall back to native.
        m.setConfigName ("all8");
        (void) readInto (m, doc (std::string ("\"config\":") + c.config));
        EXPECT_EQ (m.configName(), c.result) << c.config;
    }
}

TEST (RhythmDocument, LimitsRingValuesAndWarnsAboutMultipliersOutOfRange)
{
    struct Case
    {
        std::string ring;
        int n, k, rotate, multiplier;
        const char* warning;
    };
    // The other fields follow the limited step count: n 40 becomes 32, so k 50 and rotate 99 both
    // become 31. Multiplier 6.6 rounds to 7, which is in range for 8 steps and brings no warning,
    // while 9 is limited to 7 with one. Multipliers 2 and 4 share a factor with 8 and are still
    // kept. An n given as text is ignored and stays 8, which allows k to be 7.
    const Case cases[] = {
        { "{\"n\":8,\"mult\":3}", 8, 3, 0, 3, nullptr },
        { "{\"n\":8,\"mult\":2}", 8, 3, 0, 2, nullptr },
        { "{\"n\":8,\"mult\":4,\"k\":4}", 8, 4, 0, 4, nullptr },
        { "{\"n\":7,\"mult\":6}", 7, 3, 0, 6, nullptr },
        { "{\"n\":8,\"mult\":9}", 8, 3, 0, 7, "R8: mult 9 is outside 1..7 for Z8 - limited to 7" },
        { "{\"n\":8,\"mult\":0}", 8, 3, 0, 1, "R8: mult 0 is outside 1..7 for Z8 - limited to 1" },
        { "{\"n\":8,\"mult\":-2.5}", 8, 3, 0, 1, "R8: mult -2.5 is outside 1..7 for Z8 - limited to 1" },
        { "{\"n\":8,\"mult\":6.6}", 8, 3, 0, 7, nullptr },
        { "{\"n\":8,\"mult\":\"3\"}", 8, 3, 0, 1, nullptr },
        { "{\"n\":8}", 8, 3, 0, 1, nullptr },
        { "{\"n\":40,\"k\":50,\"rotate\":99}", 32, 31, 31, 1, nullptr },
        { "{\"n\":1,\"k\":5,\"rotate\":-3}", 2, 1, 0, 1, nullptr },
        { "{\"n\":4}", 4, 3, 0, 1, nullptr },
        { "{\"n\":3,\"k\":0}", 3, 1, 0, 1, nullptr },
        { "{\"n\":\"16\",\"k\":7}", 8, 7, 0, 1, nullptr },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        const auto result = readInto (m, ringsDoc (c.ring));
        EXPECT_TRUE (result.ok) << c.ring;
        const auto& r = m.rings[0];
        EXPECT_EQ (r.n, c.n) << c.ring;
        EXPECT_EQ (r.k, c.k) << c.ring;
        EXPECT_EQ (r.rotate, c.rotate) << c.ring;
        EXPECT_EQ (r.multiplier(), c.multiplier) << c.ring;
        EXPECT_EQ (r.multIndex, c.multiplier - 1) << c.ring;
        if (c.warning == nullptr)
            EXPECT_TRUE (result.warnings.empty()) << c.ring;
        else
            EXPECT_EQ (result.warnings, std::vector<std::string> { c.warning }) << c.ring;
    }

    // A rotation kept from the model is limited to the new step count.
    RingModel m;
    m.rings[0].rotate = 7;
    (void) readInto (m, ringsDoc ("{\"n\":4}"));
    EXPECT_EQ (m.rings[0].rotate, 3);

    // The warning names the ring by its drawn cells.
    RingModel w;
    const auto result = readInto (w, doc ("\"rings\":[{},{},{},{\"n\":5,\"mult\":5}]"));
    // Z5 gives the current step count, while R24 remains the ring's name although it now has 5
    // steps.
    EXPECT_EQ (result.warnings, std::vector<std::string> { "R24: mult 5 is outside 1..4 for Z5 - limited to 4" });
}

TEST (RhythmDocument, ChangesNoRingUnlessThereAreExactlyFour)
{
    struct Case { const char* rings; const char* warning; };
    // A wrong number of rings brings a warning, but an empty array or a value that is no array is
    // passed over silently.
    const Case cases[] = {
        { "[{\"n\":5},{\"n\":5},{\"n\":5}]", "expected 4 rings, found 3 - rings unchanged" },
        { "[{},{},{},{},{\"n\":5}]", "expected 4 rings, found 5 - rings unchanged" },
        { "[]", nullptr },
        { "{\"n\":5}", nullptr },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        const auto result = readInto (m, doc (std::string ("\"rings\":") + c.rings + ",\"anchor\":1"));
        EXPECT_TRUE (result.ok);
        EXPECT_EQ (m.rings, RingModel().rings) << c.rings;
        EXPECT_EQ (m.anchor, 1) << c.rings;
        if (c.warning == nullptr)
            EXPECT_TRUE (result.warnings.empty()) << c.rings;
        else
            EXPECT_EQ (result.warnings, std::vector<std::string> { c.warning });
    }

    // An element that is no object leaves its ring as it was.
    RingModel m;
    m.rings[1].n = 5;
    (void) readInto (m, doc ("\"rings\":[{\"n\":6},null,{\"n\":7},{\"n\":9}]"));
    EXPECT_EQ (m.rings[0].n, 6);
    EXPECT_EQ (m.rings[1].n, 5);
    EXPECT_EQ (m.rings[2].n, 7);
    EXPECT_EQ (m.rings[3].n, 9);
}

TEST (RhythmDocument, ReadsMasksMidiAndGains)
{
    // Masks are limited, not cut to their low bits: 70000 becomes 0xFFFF, where cutting would give
    // 4464, and sends of 65536 become 0xFFFF, not 0. The 1 for mute is no boolean and leaves it
    // off.
    RingModel m;
    (void) readInto (m, ringsDoc ("{\"pads\":70000,\"padInverts\":-1,\"gain\":0.5,\"semi\":30,\"mute\":1,"
                                  "\"midi\":{\"note\":200,\"channel\":0,\"gate\":0,\"sends\":65536}}"));
    const auto& r = m.rings[0];
    EXPECT_EQ (r.pads, 0xFFFFu);
    EXPECT_EQ (r.padInverts, 0u);
    EXPECT_EQ (r.level, 64);
    EXPECT_EQ (r.semi, 24);
    EXPECT_FALSE (r.mute);
    EXPECT_EQ (r.note, 127);
    EXPECT_EQ (r.channel, 1);
    EXPECT_EQ (r.gate, 1);
    EXPECT_EQ (r.sends, 0xFFFF);

    struct Gain { const char* gain; int velocity; };
    // Velocities stay within 1 to 127, and the overflowing numbers land on those ends too. Text is
    // ignored, so the 90 set below remains.
    const Gain gains[] = { { "0", 1 }, { "2", 127 }, { "0.5", 64 }, { "-1e999", 1 }, { "1e999", 127 }, { "\"1\"", 90 } };
    for (const auto& g : gains)
    {
        RingModel c;
        c.centre.level = 90;
        (void) readInto (c, doc (std::string ("\"centre\":{\"gain\":") + g.gain + "}"));
        EXPECT_EQ (c.centre.level, g.velocity) << g.gain;
    }
    // With no gain to read the fallback is used, but it is limited as well, so 0 comes out as 1.
    EXPECT_EQ (velocityFromGain (JsonValue(), 127), 127);
    EXPECT_EQ (velocityFromGain (JsonValue(), 0), 1);
}

TEST (RhythmDocument, ReadsTheCentreRateByItsLabel)
{
    struct Case { std::string rate; int index; };
    const Case cases[] = {
        { "\"\xC3\x97" "2\"", 8 },
        { "\"x2\"", 4 },
        { "\"\xC3\xB7" "16\"", 0 },
        { "\"\xC3\x97" "4\"", 10 },
        { "\"\\u00f73\"", 5 },
        { "3", 4 },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        (void) readInto (m, doc ("\"centre\":{\"rate\":" + c.rate + ",\"pad\":15.5,\"semi\":-30}"));
        EXPECT_EQ (m.centre.rate, c.index) << c.rate;
        EXPECT_EQ (m.centre.pad, 15);
        EXPECT_EQ (m.centre.semi, -24);
    }
    for (int i = 0; i < RingSequencer::centreRateCount; ++i)
    {
        RingModel m, r;
        m.centre.rate = i;
        (void) readInto (r, rhythmToText (m));
        EXPECT_EQ (r.centre.rate, i);
    }
}

TEST (RhythmDocument, ReadsPadStateOnlyWithSixteenEntries)
{
    // Each entry leaves a comma behind it. sixteen must be copied before the last comma of fifteen
    // becomes the closing bracket, because it needs that comma in front of its own final entry,
    // the 7.
    std::string fifteen = "[", sixteen;
    for (int p = 0; p < 15; ++p)
        fifteen += "{\"mute\":true},";
    sixteen = fifteen + "7]";
    fifteen.back() = ']';

    RingModel m;
    (void) readInto (m, doc ("\"padState\":" + fifteen));
    EXPECT_EQ (m.padMute, RingModel().padMute);

    (void) readInto (m, doc ("\"padState\":" + sixteen));
    for (size_t p = 0; p < 15; ++p)
        EXPECT_TRUE (m.padMute[p]);
    // The 7 counts as the sixteenth entry but is no object, so pad 15 keeps its state.
    EXPECT_FALSE (m.padMute[15]);
}

TEST (RhythmDocument, ReadsStutterOverTheDefaults)
{
    RingModel m = editedModel();
    (void) readInto (m, doc ("\"stutter\":{\"reverse\":5,\"gate\":0,\"pitch\":-40,\"rate\":7.4,\"start\":-1,"
                             "\"auto\":{\"every\":3,\"length\":1.5,\"chance\":101}}"));
    // Expected after limiting: reverse 5 becomes 2, gate 0 becomes 0.1, pitch -40 becomes -12 and
    // chance 101 becomes 100, while rate 7.4 rounds to 7. mix is not in the document and must
    // match a fresh set-up, not the edited one.
    StutterSetup expected;
    expected.stutter.reverse = 2;
    expected.stutter.gate = 0.1f;
    expected.stutter.pitch = -12.0f;
    expected.stutterRate = 7;
    expected.stutterStart = 0;
    expected.stutterAuto.every = 2;
    expected.stutterAuto.length = 1.0f;
    expected.stutterAuto.chance = 100;
    EXPECT_EQ (m.stutterSetup(), expected);

    // Without "auto" the automatic record returns to its defaults; seed always 0.
    StutterSetup setup = editedModel().stutterSetup();
    setup.stutterAuto.seed = 9;
    // A mix given as text ends at its default, not at the 0.5 held before. A gain or config of the
    // wrong type behaves differently and keeps the old value.
    readStutterSettings (setup, JsonValue::parse ("{\"latch\":true,\"mix\":\"0.5\"}"));
    StutterSetup latched;
    latched.stutterLatch = true;
    EXPECT_EQ (setup, latched);

    // A full set-up survives its own object.
    const StutterSetup edited = editedModel().stutterSetup();
    StutterSetup back;
    readStutterSettings (back, JsonValue::parse (writeStutterSettings (edited).toText()));
    EXPECT_EQ (back, edited);

    // The automatic length snaps down to 0.5, 1 or 2.
    struct Snap { const char* length; float result; const char* every; int everyResult; };
    // every does not simply round down as length does: 1.6 goes up to 2, while a length of 1.99
    // goes down to 1.
    const Snap snaps[] = { { "0.7", 0.5f, "1", 1 }, { "1.99", 1.0f, "4", 4 }, { "9", 2.0f, "1.6", 2 } };
    for (const auto& s : snaps)
    {
        StutterSetup st;
        readStutterSettings (st, JsonValue::parse (std::string ("{\"auto\":{\"length\":") + s.length
                                                   + ",\"every\":" + s.every + "}}"));
        EXPECT_EQ (st.stutterAuto.length, s.result) << s.length;
        EXPECT_EQ (st.stutterAuto.every, s.everyResult) << s.every;
    }
}

TEST (RhythmDocument, WritesNonFiniteModelValuesAsReadableText)
{
    RingModel m;
    // JSON can hold neither infinity nor NaN, yet the text must still parse. Infinity has to come
    // back as the highest tempo, so writing it as null would not do: that would leave the reader's
    // 120.
    m.bpm = std::numeric_limits<double>::infinity();
    m.masterVol = std::numeric_limits<float>::quiet_NaN();
    m.stutter.decay = std::numeric_limits<float>::quiet_NaN();
    RingModel r;
    const auto result = readInto (r, rhythmToText (m));
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (r.bpm, rhythmMaxBpm);
    EXPECT_EQ (r.masterVol, RingModel().masterVol); // null counts as missing
    EXPECT_EQ (r.stutter.decay, 0.0f);
}
