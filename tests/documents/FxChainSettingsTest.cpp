/*
 * Moves a chain of effect settings between three forms and checks what each step keeps: the
 * FxChainSettings struct, its JSON block and the engine's BusSettings. Reading lays the block over
 * an existing struct, so a key that is absent or of the wrong type leaves the value the struct
 * started with. For that reason many tests begin from editedChain rather than from defaults, where
 * a silent reset would not show. The later tests cover number limits, the distance between the two
 * band splits, lists of bands, and the way to the engine's master section and back.
 */
#include "documents/FxChainSettings.h"

#include <gtest/gtest.h>

#include <string>

using namespace zem::tovens;

namespace
{
// Lays the text over s, a copy, so the caller's chain stays as it was. A refused text fails the
// test with that text in the message, but the chain is still returned and the checks after it run.
FxChainSettings readText (const std::string& text, FxChainSettings s = {})
{
    EXPECT_TRUE (s.readFxChain (JsonValue::parse (text))) << text;
    return s;
}

// Each member differs from its default, except the solo of the middle band, so one that is lost on
// the way comes back as its default and breaks the comparison. Several values sit exactly on a
// limit, such as resonance 12 and tone 2000, and must come through the clamping unchanged.
FxChainSettings editedChain()
{
    FxChainSettings s;
    s.filterType = 2;
    s.filterStyle = 0;
    s.filterCutoffHz = 440.5f;
    s.filterResonance = 12.0f;
    s.filterMix = 0.7f;
    s.filterEnabled = true;
    s.distortionStyle = 4;
    s.distortionDrive = 5.0f;
    s.distortionMix = 0.25f;
    s.distortionLevel = 0.125f;
    s.distortionEnabled = true;
    s.filterFirst = true;
    s.multibandEnabled = false;
    s.lowSplitHz = 300.0f;
    s.highSplitHz = 4800.0f;
    s.bandThresholdDb = { -40.0f, -3.5f, 0.0f };
    s.bandRatio = { 1.0f, 8.0f, 3.3f };
    s.bandGainDb = { -12.0f, 12.0f, 0.1f };
    s.bandSolo = { true, false, true };
    s.saturationEnabled = false;
    s.saturationMode = 2;
    s.saturationDriveDb = 18.0f;
    s.saturationToneHz = 2000.0f;
    s.saturationMix = 0.3f;
    s.autoGain = false;
    s.outputGainDb = -12.0f;
    s.ceilingDb = -6.0f;
    return s;
}
} // namespace

TEST (FxChainSettings, WritesTheDefaultBlockWithSortedKeys)
{
    // The three bands differ in ratio and threshold alone, so these two are placeholders to be
    // filled in for each band.
    const std::string band = "          \"gain\": 0,\n          \"ratio\": %R,\n          \"solo\": false,\n"
                             "          \"threshold\": %T\n";
    auto bandText = [&] (const char* ratio, const char* threshold) {
        std::string b = band;
        // b is a fresh copy, so the template keeps its marks for the next band. Each mark is
        // searched for just before its replacement, since the first replacement can shift the
        // second mark.
        b.replace (b.find ("%R"), 2, ratio);
        b.replace (b.find ("%T"), 2, threshold);
        return "        {\n" + b + "        }";
    };
    // The comparison is exact: two spaces per level, keys in alphabetical order, no line break at
    // the end, and floats in short form, so -0.3f must appear as -0.3 and not with the digits of
    // its double value.
    const std::string expected =
        "{\n"
        "  \"comp\": {\n"
        "    \"multiband\": {\n"
        "      \"bands\": [\n"
        + bandText ("2.5", "-18") + ",\n" + bandText ("2", "-16") + ",\n" + bandText ("2", "-18") + "\n"
        "      ],\n"
        "      \"enabled\": true,\n"
        "      \"highSplit\": 2500,\n"
        "      \"lowSplit\": 150\n"
        "    },\n"
        "    \"output\": {\n"
        "      \"autoGain\": true,\n"
        "      \"ceiling\": -0.3,\n"
        "      \"gain\": 0\n"
        "    },\n"
        "    \"saturation\": {\n"
        "      \"drive\": 4,\n"
        "      \"enabled\": true,\n"
        "      \"mix\": 1,\n"
        "      \"mode\": 1,\n"
        "      \"tone\": 18000\n"
        "    }\n"
        "  },\n"
        "  \"distortion\": {\n"
        "    \"drive\": 1,\n"
        "    \"enabled\": false,\n"
        "    \"level\": 1,\n"
        "    \"mix\": 1,\n"
        "    \"style\": 1\n"
        "  },\n"
        "  \"filter\": {\n"
        "    \"cutoff\": 1000,\n"
        "    \"enabled\": false,\n"
        "    \"mix\": 1,\n"
        "    \"resonance\": 0.5,\n"
        "    \"style\": 3,\n"
        "    \"type\": 0\n"
        "  },\n"
        "  \"filterFirst\": false\n"
        "}";
    EXPECT_EQ (writeFxChain (FxChainSettings {}).toText(), expected);
}

TEST (FxChainSettings, RoundTripRestoresEveryMember)
{
    const FxChainSettings written = editedChain();
    FxChainSettings read;
    // Going through text, not just through the JsonValue, also proves that floats such as 0.7f and
    // 3.3f are printed with enough digits to read back as the same float.
    EXPECT_TRUE (read.readFxChain (JsonValue::parse (writeFxChain (written).toText())));
    EXPECT_EQ (read, written);
}

TEST (FxChainSettings, RejectsNonObjectsAndIgnoresWrongTypes)
{
    FxChainSettings s = editedChain();
    EXPECT_FALSE (s.readFxChain (JsonValue::parse ("[1]")));
    EXPECT_FALSE (s.readFxChain (JsonValue (3)));
    EXPECT_EQ (s, editedChain());

    // An empty object is a valid block that changes nothing, unlike the list and the bare number
    // above, which are refused.
    EXPECT_EQ (readText ("{}", editedChain()), editedChain());
    EXPECT_EQ (readText (R"({"filter": 1, "distortion": [], "comp": {"multiband": "x", "output": null}})", editedChain()),
               editedChain());

    // No conversion between types: 1 does not switch the filter on, and the text "0.5" leaves the
    // mix at its default of 1.
    const auto t = readText (R"({"filter": {"enabled": 1, "mix": "0.5"}, "filterFirst": null})");
    EXPECT_FALSE (t.filterEnabled);
    EXPECT_EQ (t.filterMix, 1.0f);
    EXPECT_FALSE (t.filterFirst);
}

TEST (FxChainSettings, LimitsAndRoundsNumbers)
{
    // Numbers out of range move to the nearest limit instead of being dropped: tone 0 becomes 2000
    // although the default is 18000, and 1e999, too large for a double, ends at the highest style,
    // 4.
    const auto s = readText (R"({"filter": {"type": 2.5, "style": -0.5, "cutoff": 5, "resonance": 100},
                                 "distortion": {"style": 1e999, "drive": -1, "level": 2},
                                 "comp": {"saturation": {"mode": 7, "tone": 0, "drive": 40},
                                          "output": {"gain": 99, "ceiling": 3}}})");
    EXPECT_EQ (s.filterType, 2);
    EXPECT_EQ (s.filterStyle, 0);
    EXPECT_EQ (s.filterCutoffHz, 20.0f);
    EXPECT_EQ (s.filterResonance, 12.0f);
    EXPECT_EQ (s.distortionStyle, 4);
    EXPECT_EQ (s.distortionDrive, 0.0f);
    EXPECT_EQ (s.distortionLevel, 1.0f);
    EXPECT_EQ (s.saturationMode, 2);
    EXPECT_EQ (s.saturationToneHz, 2000.0f);
    EXPECT_EQ (s.saturationDriveDb, 18.0f);
    EXPECT_EQ (s.outputGainDb, 12.0f);
    EXPECT_EQ (s.ceilingDb, 0.0f);
}

TEST (FxChainSettings, KeepsTheHighSplitAboveTheLowSplit)
{
    // currentHigh is the high split before the read; it counts when the text has no usable
    // highSplit.
    struct Case { const char* multiband; float currentHigh; float low; float high; };
    // The low split is held to 60 to 7500 first, then the high split is raised to at least 1.6
    // times the low one. Low 1000 with high 1200 gives 1600, while a current 2500 is already far
    // enough away and stays. At the ends, 7500 * 1.6 = 12000, the upper limit of the high split,
    // and 60 * 1.6 = 96.
    const Case cases[] = {
        { R"({"lowSplit": 1000, "highSplit": 1200})", 2500.0f, 1000.0f, 1600.0f },
        { R"({"lowSplit": 7500})", 2500.0f, 7500.0f, 12000.0f },
        { R"({"lowSplit": 9000, "highSplit": 5000})", 2500.0f, 7500.0f, 12000.0f },
        { R"({"lowSplit": 1000})", 2500.0f, 1000.0f, 2500.0f },
        { R"({"lowSplit": 1000})", 1200.0f, 1000.0f, 1600.0f },
        { R"({"lowSplit": 1000, "highSplit": "3000"})", 1200.0f, 1000.0f, 1600.0f },
        { R"({"highSplit": 20000})", 2500.0f, 150.0f, 12000.0f },
        { R"({"lowSplit": 10, "highSplit": 50})", 2500.0f, 60.0f, 96.0f },
    };
    for (const auto& c : cases)
    {
        FxChainSettings s;
        s.highSplitHz = c.currentHigh;
        s = readText (std::string ("{\"comp\": {\"multiband\": ") + c.multiband + "}}", s);
        EXPECT_EQ (s.lowSplitHz, c.low) << c.multiband;
        // 1.6 has no exact float, so the product may be off in its last bits.
        EXPECT_FLOAT_EQ (s.highSplitHz, c.high) << c.multiband;
    }
}

TEST (FxChainSettings, ReadsAtMostThreeBandsAndSkipsNonObjects)
{
    const auto five = readText (R"({"comp": {"multiband": {"bands": [
        {"ratio": 4}, {"ratio": 5}, {"ratio": 6}, {"ratio": 7}, {"ratio": 8}]}}})");
    EXPECT_EQ (five.bandRatio, (std::array<float, 3> { 4.0f, 5.0f, 6.0f }));

    // A list shorter than three changes the bands it names; the others keep their defaults.
    // Threshold -50 and gain 20 stop at -40 and 12.
    const auto one = readText (R"({"comp": {"multiband": {"bands": [{"threshold": -50, "gain": 20, "solo": true}]}}})");
    EXPECT_EQ (one.bandThresholdDb, (std::array<float, 3> { -40.0f, -16.0f, -18.0f }));
    EXPECT_EQ (one.bandGainDb, (std::array<float, 3> { 12.0f, 0.0f, 0.0f }));
    EXPECT_EQ (one.bandSolo, (std::array<bool, 3> { true, false, false }));

    // The null still uses up its place: ratio 0 goes to the second band, where it is raised to 1,
    // and the first keeps 2.5.
    const auto skipped = readText (R"({"comp": {"multiband": {"bands": [null, {"ratio": 0}]}}})");
    EXPECT_EQ (skipped.bandRatio, (std::array<float, 3> { 2.5f, 1.0f, 2.0f }));

    const auto notList = readText (R"({"comp": {"multiband": {"bands": {"ratio": 4}}}})");
    EXPECT_EQ (notList.bandRatio, FxChainSettings().bandRatio);
}

TEST (FxChainSettings, CapturesAndAppliesTheEnginesMasterSection)
{
    // These four have no counterpart in the chain. Applying it resets the glue, width and bass
    // mono of the master bus, so that nothing outside the chain colours its sound, but leaves the
    // reverb alone.
    BusSettings bus;
    bus.reverb.size = 0.9f;
    bus.masterBus.glueOn = true;
    bus.masterBus.width = 0.2f;
    bus.masterBus.bassMono = true;

    const FxChainSettings chain = editedChain();
    chain.applyTo (bus);
    EXPECT_EQ (FxChainSettings::fromBusSettings (bus), chain);
    EXPECT_TRUE (bus.masterBus.on);
    EXPECT_FALSE (bus.masterBus.glueOn);
    EXPECT_FALSE (bus.masterBus.bassMono);
    EXPECT_EQ (bus.masterBus.width, 1.0f);
    EXPECT_EQ (bus.masterBus.glueReleaseSec, -1.0f);
    EXPECT_EQ (bus.reverb.size, 0.9f); // not part of the block

    // Members can be set directly, without the limits of readFxChain, so applyTo has to clamp by
    // itself before the values reach the engine.
    FxChainSettings wild;
    wild.filterType = 9;
    wild.distortionStyle = -3;
    wild.filterCutoffHz = 1e6f;
    wild.saturationMode = 200;
    wild.applyTo (bus);
    EXPECT_EQ (bus.masterFilterType, 2);
    EXPECT_EQ (bus.masterDriveStyle, 0);
    EXPECT_EQ (bus.masterCutoff, 20000.0f);
    EXPECT_EQ (bus.masterBus.saturationModel, 2);
}

TEST (FxChainSettings, TheDefaultChainKeepsOnlyTheEnginesFilterAndOrder)
{
    BusSettings bus;
    bus.masterFilterType = 2;
    bus.masterFilterStyle = 1;
    bus.masterCutoff = 300.0f;
    bus.masterResonance = 4.0f;
    bus.masterFilterMix = 0.25f;
    bus.masterFilterOn = true;
    bus.masterFilterFirst = true;
    bus.masterDriveOn = true;
    bus.masterDriveAmount = 4.5f;
    bus.masterBus.multiband = false;
    bus.masterBus.ceilingDb = -5.0f;

    // Starts from the defaults and takes over just the filter values and filterFirst. The drive,
    // multiband and ceiling set on the bus above must not appear in the result.
    FxChainSettings expected;
    expected.filterType = 2;
    expected.filterStyle = 1;
    expected.filterCutoffHz = 300.0f;
    expected.filterResonance = 4.0f;
    expected.filterMix = 0.25f;
    expected.filterEnabled = true;
    expected.filterFirst = true;
    EXPECT_EQ (FxChainSettings::defaultsKeepingFilter (bus), expected);
}
