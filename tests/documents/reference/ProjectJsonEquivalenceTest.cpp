// The project and kit writers against their former form (ReferenceProjectJson):
// over a table of states, the same tree (sameJson: names, order, kinds and
// bits) and the same text, in the poll's one-line form, in files on disk and
// in the multi-line form. And the FX block's conversion without text against
// JUCE's parser over the numbers where their typing turns.
#include "tests/documents/reference/ReferenceProjectJson.h"

#include "documents/DocumentFiles.h"
#include "documents/FxChainSettings.h"
#include "documents/JsonValueVar.h"
#include "documents/KitDocument.h"
#include "documents/ProjectDocument.h"
#include "documents/ViewServices.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeWav;

// A named state: edit turns a new view into it and may write samples into the folder it is given.
struct StateCase
{
    std::string what;
    // Runs after stateCases() has returned, so an edit must not refer to that function's locals.
    std::function<void (TestView&, const TempFolder&)> edit;
};

// A file that cannot be read fails the test here. Otherwise two unreadable files would both give
// an empty text and compare as equal.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block.toString().toStdString();
}

// The tree comparison answers only yes or no; the two texts show where the trees differ and check
// both layouts.
void expectSameTree (const juce::var& reference, const juce::var& now, const std::string& what)
{
    EXPECT_TRUE (sameJson (reference, now)) << what;
    EXPECT_EQ (jsonText (reference, JsonLayout::singleLine), jsonText (now, JsonLayout::singleLine)) << what;
    EXPECT_EQ (jsonText (reference, JsonLayout::multiLine), jsonText (now, JsonLayout::multiLine)) << what;
}

// The states do not build on each other: the test below gives each edit a view of its own.
std::vector<StateCase> stateCases()
{
    std::vector<StateCase> cases;
    cases.push_back ({ "default", [] (TestView&, const TempFolder&) {} });
    // The lambdas hold references to the presets and are called later, so builtInPresets() must
    // hand out presets that outlive this function.
    for (const auto& preset : rings::builtInPresets())
        cases.push_back ({ "preset " + std::string (preset.name),
                           [&preset] (TestView& v, const TempFolder&) { v.model.applyPreset (preset); } });

    cases.push_back ({ "pads loaded, one unloaded again, one missing", [] (TestView& v, const TempFolder& t)
    {
        // Set before the samples are loaded, because the stored form of a path depends on the
        // workspace folder.
        v.viewState.workspaceFolder = t.dir;
        for (int p = 0; p < 16; ++p)
            applyPadSettings (v, p, true);
        EXPECT_TRUE (loadPadSample (v, 0, writeWav (t / "kick.wav", 2000)).wasOk());
        EXPECT_TRUE (loadPadSample (v, 4, writeWav (t / "sub/snare.wav", 3000, 48000.0)).wasOk());
        EXPECT_TRUE (loadPadSample (v, 7, writeWav (t / "hat.wav", 500)).wasOk());
        // Loaded just before, so this pad has been through a load and a clear, unlike the pads
        // never touched.
        clearPad (v, 7);
        // No such file is written: the pad keeps a path without having a sample.
        markPadMissing (v, 9, t / "gone.wav");
        // These two paths are put in without loading anything, one relative and one outside the
        // workspace.
        v.viewState.padPaths[11] = "relative/clap.wav";
        v.viewState.padPaths[12] = "/outside/the/workspace.wav";
    } });

    cases.push_back ({ "unicode names and paths", [] (TestView& v, const TempFolder& t)
    {
        // The text is given as UTF-8 bytes, so it does not depend on the encoding of the source
        // file. It needs fromUTF8, since JUCE's plain char constructor is meant for ASCII.
        v.viewState.workspaceFolder = t.dir.getChildFile (juce::String::fromUTF8 ("Pack \xc3\xbc\xe9\xbc\x93 \xf0\x9f\xa5\x81"));
        // The literal is split because a hex escape takes all hex digits that follow, so the c of
        // "ck" would be read as part of it. The quotes and the backslash have to be escaped in
        // JSON.
        v.viewState.padPaths[0] = v.viewState.workspaceFolder.getChildFile (juce::String::fromUTF8 ("K\xc3\xaf" "ck \"1\"\\.wav")).getFullPathName();
        v.viewState.padPaths[1] = juce::String::fromUTF8 ("/\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0/tab\there.wav");
        v.viewState.padPaths[2] = juce::String::fromUTF8 ("caf\xc3\xa9/\xf0\x9f\x8e\xb5.wav");
        v.model.setConfigName ("\xc3\xa9t\xc3\xa9");
    } });

    cases.push_back ({ "sends, pans, mutes, solos, routing", [] (TestView& v, const TempFolder&)
    {
        auto& e = v.engine();
        for (int p = 0; p < 16; ++p)
        {
            // The first send runs through 0, 0.1, 0.2 and 0.3, the second from 1/3 down to 1/18;
            // most of these have no exact binary form, so a difference in rounding shows in the
            // text.
            v.viewState.sends[static_cast<std::size_t> (p)] = { 0.1f * static_cast<float> (p % 4), 1.0f / static_cast<float> (p + 3) };
            v.viewState.pans[static_cast<std::size_t> (p)] = -1.0f + 0.13f * static_cast<float> (p);
            // The engine is told the first send only, so for the second the view state and the
            // engine are set apart, and a writer reading the wrong one is noticed.
            e.setPadSend (p, 0, v.viewState.sends[static_cast<std::size_t> (p)][0]);
        }
        e.setPadMuted (2, true);
        e.setPadSoloed (5, true);
        // Mute and solo are set in the engine and in the model alike.
        v.model.padMute[2] = true;
        v.model.padSolo[5] = true;
        v.model.rings[0].mute = true;
        v.model.rings[3].solo = true;
        v.model.centre.solo = true;
        // Every pad, the first alone, none, and the top bit of the 16.
        v.viewState.ringPadMasks = { 0xFFFF, 1, 0, 0x8000 };
        v.viewState.ringPadInverts = { 0, 2, 0xFFFF, 0 };
        v.viewState.centrePad = 15;
        v.viewState.multiSource = false;
        v.viewState.playOnSelect = false;
        e.setSendPreFader (1, true);
    } });

    cases.push_back ({ "send buses and FX chain changed", [] (TestView& v, const TempFolder&)
    {
        auto& e = v.engine();
        e.setReverb ({ true, 0.8f, 4.0f, 20.0f, 6000.0f, 200.0f });
        e.setDelay ({ true, 1, 0.5f, 0.3f, 4000.0f, false, 0.2f, 0.6f, 0.4f, 0.1f, true });
        v.viewState.delaySync = true;
        v.viewState.delayDivision = 5;
        FxChainSettings fx;
        fx.filterType = 2;
        fx.filterStyle = 0;
        fx.filterEnabled = true;
        fx.filterCutoffHz = 2512.5f;
        // As a double this float is about 11.8999996, so the way a float is widened or rounded
        // shows in the text, whereas 2512.5 is exact.
        fx.filterResonance = 11.9f;
        fx.distortionEnabled = true;
        fx.distortionDrive = 4.99f;
        fx.filterFirst = true;
        fx.multibandEnabled = false;
        fx.lowSplitHz = 61.0f;
        fx.highSplitHz = 11999.9f;
        fx.bandThresholdDb = { -40.0f, -0.1f, -17.25f };
        fx.bandRatio = { 8.0f, 1.0f, 3.3f };
        fx.bandGainDb = { -12.0f, 12.0f, 0.001f };
        fx.bandSolo = { true, false, true };
        fx.saturationMode = 2;
        fx.saturationDriveDb = 18.0f;
        fx.saturationToneHz = 2000.0f;
        fx.autoGain = false;
        fx.outputGainDb = -11.75f;
        fx.ceilingDb = -6.0f;
        // The chain reaches the view as a whole, so the fields not set above go in with their
        // defaults.
        applyFxChain (v, fx);
    } });

    cases.push_back ({ "rhythm edits and stutter", [] (TestView& v, const TempFolder&)
    {
        v.model.bpm = 299.99;
        v.model.swing = 0.75;
        v.model.masterVol = 0.0f;
        v.model.rings[1].n = 13;
        v.model.rings[1].k = 5;
        v.model.rings[2].rotate = 7;
        v.model.anchor = 3;
        // A copy: changes to it do nothing until setStutterSetup puts it back.
        auto setup = v.model.stutterSetup();
        setup.stutterLatch = true;
        setup.stutterRate = 6;
        setup.stutter.mix = 0.33f;
        v.model.setStutterSetup (setup);
    } });

    cases.push_back ({ "odd values at their extremes", [] (TestView& v, const TempFolder&)
    {
        // Both writers read the same view, so it makes no difference to the comparison if a setter
        // limits what it is given.
        auto& e = v.engine();
        auto& records = v.viewState.padRecords;
        records[0].params.start = std::numeric_limits<std::int32_t>::min();
        records[0].params.end = std::numeric_limits<std::int32_t>::max();
        records[1].params.attack = 1.0e300;
        // Equal to 0.0 under ==, so only a comparison of bits or of text notices a lost sign.
        records[1].params.release = -0.0;
        // The smallest double above zero.
        records[2].params.attack = std::numeric_limits<double>::denorm_min();
        records[2].pitch = std::numeric_limits<std::int32_t>::max();
        records[2].fine = std::numeric_limits<std::int32_t>::min();
        records[3].params.playMode = 2;
        records[3].params.reverse = true;
        records[3].poly = true;
        e.setPadGain (4, 4.0f);
        e.setPadTune (4, -24.0f);
        e.setPadTune (5, 0.015625f);
        e.setPadMuteGroup (6, 255);
        e.setPadPolyphony (6, 8);
        e.setPadFilterCutoff (7, 19999.99f);
        e.setPadFilterResonance (7, 1.0e-7f);
        e.setPadDrive (8, 123456.7f);
        e.setPadDriveLevel (8, 3.0e38f);
        v.viewState.sends[9] = { 1.0e30f, -0.0f };
        // Below the smallest normal float, so it is stored with reduced precision.
        v.viewState.pans[10] = 1.0e-40f;
        v.viewState.pans[11] = -std::numeric_limits<float>::max();
        // A value that is no pad's index has to be written as it stands.
        v.viewState.centrePad = -5;
        v.viewState.delayDivision = std::numeric_limits<int>::min();
        v.model.bpm = 30.0;
    } });
    return cases;
}

TEST (ProjectJsonEquivalence, TreesAndTextsMatchTheFormerWriters)
{
    for (const auto& c : stateCases())
    {
        // New for each case, so no state leaks into the next; the folder outlives the view.
        TempFolder temp;
        TestView view;
        c.edit (view, temp);

        expectSameTree (reference::makeProjectJson (view), makeProjectJson (view), c.what + ": project");
        expectSameTree (reference::makeKitJson (view), makeKitJson (view), c.what + ": kit");
        expectSameTree (reference::kitPadsJson (view), kitPadsJson (view), c.what + ": pads");
        // The text built directly must equal the former tree written on one line.
        EXPECT_EQ (jsonText (reference::makeProjectJson (view), JsonLayout::singleLine), projectStateText (view)) << c.what;

        // The documents on disk, byte for byte.
        const auto project = temp / "song.zdrums", kit = temp / "kit.zkit";
        const auto projectBefore = temp / "song-before.zdrums", kitBefore = temp / "kit-before.zkit";
        // The reference files are written before the save calls, so they describe the view as it
        // was even if saving changes something in it.
        ASSERT_TRUE (writeJsonFile (projectBefore, reference::makeProjectJson (view), JsonLayout::singleLine).wasOk());
        ASSERT_TRUE (writeJsonFile (kitBefore, reference::makeKitJson (view), JsonLayout::singleLine).wasOk());
        ASSERT_TRUE (saveProjectFile (view, project).wasOk()) << c.what;
        ASSERT_TRUE (saveKitFile (view, kit).wasOk()) << c.what;
        EXPECT_EQ (bytesOf (project), bytesOf (projectBefore)) << c.what;
        EXPECT_EQ (bytesOf (kit), bytesOf (kitBefore)) << c.what;
    }
}

TEST (ProjectJsonEquivalence, TheKeptPartsFollowEveryEditOfTheModelAndTheChain)
{
    TestView view;
    // Lives through all the steps: parts kept from one capture may be reused in the next, and a
    // part that is stale shows up in the comparison.
    ProjectJsonCache kept;
    // Reads the chain from the view, edits the copy and applies it as a whole, so one changed
    // field leaves the others as earlier steps set them.
    const auto chain = [&view] (const std::function<void (FxChainSettings&)>& edit)
    {
        auto fx = captureFxChain (view);
        edit (fx);
        applyFxChain (view, fx);
    };
    // Run in order on one view, each step on top of those before it, so moving one changes what
    // the later ones test. The unchanged steps are where everything kept can be reused. The steps
    // to minus zero and back are there because 0.0 == -0.0 is true: a check for changes made with
    // == would keep the old part, although the text differs.
    const std::vector<std::pair<std::string, std::function<void()>>> steps {
        { "first capture", [] {} },
        { "unchanged", [] {} },
        { "tempo", [&] { view.model.bpm = 121.5; } },
        { "tempo back", [&] { view.model.bpm = 120.0; } },
        { "a ring's steps", [&] { view.model.rings[2].n = 7; view.model.rings[2].k = 3; } },
        { "a pad muted", [&] { view.model.padMute[15] = true; } },
        { "master volume to minus zero", [&] { view.model.masterVol = -0.0f; } },
        { "stutter", [&] { auto s = view.model.stutterSetup(); s.stutter.gate = 0.2f; view.model.setStutterSetup (s); } },
        { "preset", [&] { view.model.applyPreset (rings::doublesPreset()); } },
        { "chain: ceiling", [&] { chain ([] (FxChainSettings& fx) { fx.ceilingDb = -2.5f; }); } },
        { "chain: output gain to minus zero", [&] { chain ([] (FxChainSettings& fx) { fx.outputGainDb = -0.0f; }); } },
        { "chain: output gain to zero", [&] { chain ([] (FxChainSettings& fx) { fx.outputGainDb = 0.0f; }); } },
        { "chain: a band soloed", [&] { chain ([] (FxChainSettings& fx) { fx.bandSolo[1] = true; }); } },
        { "chain: filter first", [&] { chain ([] (FxChainSettings& fx) { fx.filterFirst = true; fx.filterEnabled = true; }); } },
        { "a pad's gain, the rest kept", [&] { view.engine().setPadGain (3, 0.5f); } },
        { "unchanged again", [] {} },
    };
    for (const auto& [what, edit] : steps)
    {
        edit();
        // The former writer builds its tree afresh, while the other goes through the kept parts,
        // which this single call per step brings up to date.
        expectSameTree (reference::makeProjectJson (view), makeProjectJson (view, kept), what);
    }
}

juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // No delete is needed: the var made from this pointer on return takes a reference and frees
    // the object with its last holder.
    auto* o = new juce::DynamicObject();
    // A DynamicObject keeps its properties in the order they are set, so the order of the list
    // matters to a comparison that looks at order.
    for (const auto& [name, value] : properties)
        o->setProperty (name, value);
    return o;
}

/** A reference-counted object that is no DynamicObject. */
struct OtherObject final : juce::ReferenceCountedObject {};

TEST (ProjectJsonEquivalence, TreeComparisonAgreesWithTheFormerOneForEveryPairOfKinds)
{
    const juce::var nothing, undefined = juce::var::undefined();
    // Values that are close but differ in kind stand side by side: 1, a 64-bit 1, 1.0, true and
    // "1"; void and undefined; both zeros; NaN, which is not equal to itself; objects with the
    // same properties in another order; and kinds JSON has no form for, such as a function or a
    // plain object.
    const std::vector<juce::var> values {
        nothing, undefined, 0, 1, -1, juce::int64 (1), juce::int64 (0), std::numeric_limits<juce::int64>::min(),
        0.0, -0.0, 1.0, std::nan (""), true, false, "", "1", juce::String::fromUTF8 ("Ã©"),
        juce::Array<juce::var> {}, juce::Array<juce::var> { 1 }, juce::Array<juce::var> { 1.0 },
        juce::Array<juce::var> { 1, 2 }, juce::Array<juce::var> { juce::Array<juce::var> { true } },
        objectOf ({}), objectOf ({ { "a", 1 } }), objectOf ({ { "a", 1.0 } }), objectOf ({ { "b", 1 } }),
        objectOf ({ { "a", 1 }, { "b", 2 } }), objectOf ({ { "b", 2 }, { "a", 1 } }),
        objectOf ({ { "a", objectOf ({ { "c", juce::Array<juce::var> { "x" } } }) } }),
        juce::var (new OtherObject()), juce::var (juce::MemoryBlock ("ab", 2)),
        juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); })),
    };
    // Each pair is taken in both orders, and each value also with itself. The former comparison
    // supplies the answer, so no table of expected results has to be kept.
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        for (std::size_t j = 0; j < values.size(); ++j)
        {
            // Each also against a copy of the other (equal values, separate objects).
            for (const auto& other : { values[j], values[j].clone() })
                EXPECT_EQ (sameJson (values[i], other), reference::sameJson (values[i], other))
                    << jsonText (values[i], JsonLayout::singleLine) << " / " << jsonText (other, JsonLayout::singleLine)
                    << " (" << i << ", " << j << ")";
        }
    }
}

/** What the FX block's text route gives: the writer's text through the guard and JUCE's parser. */
juce::var parsedText (const JsonValue& value)
{
    // Gives void when the guard refuses the text, which the tests below use to tell a refusal from
    // a value.
    return parseJuceJsonOrVoid (value.toText());
}

TEST (ProjectJsonEquivalence, ConversionWithoutTextTypesNumbersAsJucesParser)
{
    // The keys the conversion may meet; the values beside them are placeholders. A key missing
    // here would make the conversion give up, as the next test shows.
    const JsonKeyNames names (JsonValue (JsonValue::Members { { "n", JsonValue() }, { "list", JsonValue() } }));
    // Both are powers of two and so exact as doubles. They lie just past the largest 32-bit and
    // 64-bit signed integers.
    constexpr double twoTo31 = 2147483648.0, twoTo63 = 9223372036854775808.0;
    // Numbers on both sides of the points where a parser changes type: whole or not, 32 or 64
    // bits, 18 or 19 digits. Doubles just below 1.0e18 are 128 apart, so 1.0e18 - 128.0 is the
    // neighbour below it and has 18 digits, while 1.0e18 has 19. Very large and very small values,
    // infinities and NaN follow.
    const std::vector<double> numbers {
        0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.1, 1.0e-5, -1.0e-7, 123456.7, -999999.5, 1234567.8,
        twoTo31 - 1.0, twoTo31, -twoTo31, -twoTo31 - 1.0, 1.0e15 + 0.5, 999999999999999999.0 - 127.0,
        1.0e17, 1.0e18 - 128.0, 1.0e18, -1.0e18, twoTo63, -twoTo63, 1.0e300, -1.0e300, 4.9e-324,
        static_cast<double> (std::numeric_limits<float>::max()), static_cast<double> (0.1f), static_cast<double> (-0.3f),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()
    };
    for (const auto number : numbers)
    {
        // The number stands in an object and in an array, since both kinds of container have to be
        // converted; the boolean after it shows that the rest of the array is read as well.
        const JsonValue value (JsonValue::Members { { "n", JsonValue (number) },
                                                    { "list", JsonValue (JsonValue::Items { JsonValue (number), JsonValue (true) }) } });
        const auto converted = juceVarOfJsonText (value, names);
        // Used for the failure messages only.
        std::string text;
        appendJsonNumber (text, number);
        if (! converted)
        {
            // Only what the guard refuses goes the text route for its number.
            EXPECT_TRUE (parsedText (value).isVoid()) << text;
            // There is no converted value, so the comparisons below must not be reached.
            continue;
        }
        // Tells integers from doubles, so a value that is right but has another type than the
        // parser gives still fails.
        EXPECT_TRUE (sameJson (*converted, parsedText (value))) << text;
        EXPECT_EQ (jsonText (*converted, JsonLayout::singleLine), jsonText (parsedText (value), JsonLayout::singleLine)) << text;
    }
}

TEST (ProjectJsonEquivalence, ConversionLeavesToTheTextWhatItCannotVouchFor)
{
    const JsonKeyNames names (JsonValue (JsonValue::Members { { "a", JsonValue() } }));
    // In the first case the key is known, so the string value alone is the reason to give up; in
    // the second it is the key. The bare number has no object or array around it, and 1.0e18 is
    // one digit past what is converted.
    const std::vector<std::pair<std::string, JsonValue>> cases {
        { "a string", JsonValue (JsonValue::Members { { "a", JsonValue ("text") } }) },
        { "a key without a name", JsonValue (JsonValue::Members { { "b", JsonValue (1) } }) },
        { "a number at the top", JsonValue (1) },
        { "an integer of 19 digits", JsonValue (JsonValue::Items { JsonValue (1.0e18) }) },
    };
    for (const auto& [what, value] : cases)
        EXPECT_FALSE (juceVarOfJsonText (value, names).has_value()) << what;

    // An empty array is no reason to give up, although it holds nothing to take a type from.
    const JsonValue empties (JsonValue::Members { { "a", JsonValue (JsonValue::Items {}) } });
    const auto converted = juceVarOfJsonText (empties, names);
    // Stops here on an empty result, which the next line would otherwise dereference.
    ASSERT_TRUE (converted.has_value());
    EXPECT_TRUE (sameJson (*converted, parsedText (empties)));
}

} // namespace
} // namespace zem::tovens
