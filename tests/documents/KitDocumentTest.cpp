/*
 * Checks that kits survive being written from a view and loaded into one, including older, damaged
 * and hand-edited kits. A load parses the text, fills the pad records and routing in the view
 * state, posts the resulting settings to the engine and resolves sample paths against a workspace
 * folder. The tests therefore compare both sides: the record holds what the user set, the engine
 * what is played. Each test gets a fresh temporary folder and view from the fixture, and a second
 * view often stands in for a later session.
 */
#include "documents/KitDocument.h"

#include "documents/KitViewState.h"

#include "documents/DocumentFiles.h"
#include "documents/ViewServices.h"
#include "dsp/DigitalDelay.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeText;
using testing::writeWav;

// Lists the property names in stored order, which is the order they are written in. The argument
// must hold an object, as the pointer is used without a check.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& p : object.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    return keys;
}

/** A view whose workspace holds a 44100-frame kick. */
struct KitFixture : ::testing::Test
{
    KitFixture()
    {
        // The workspace is a subfolder, so tests can also place files beside it, outside the
        // workspace.
        workspace = temp / "pack";
        kick = writeWav (workspace.getChildFile ("Kicks/kick.wav"), 44100);
        view.viewState.workspaceFolder = workspace;
        view.viewState.workspaceSamples.add (kick);
    }

    /** Loads a kit text into the view with the given options. */
    DocumentLoad load (const juce::String& text, KitLoadOptions options = { true, true }, KitFx fx = KitFx::keep)
    {
        // Every call overwrites the same file, which lies outside the workspace. Relative sample
        // names in these kits thus resolve against the view's workspace, not the kit's own folder.
        return loadKitFile (view, writeText (temp / "test.zkit", text), options, fx);
    }

    // Declared first and so destroyed last, after the view that uses files in it.
    TempFolder temp;
    juce::File workspace, kick;
    TestView view;
};

TEST_F (KitFixture, WriterKeepsTheDocumentKeyOrder)
{
    const auto kit = makeKitJson (view);

    // Comparing the joined names checks the set of keys and their order at once, so a new key must
    // be added here at its exact place.
    EXPECT_EQ (keysOf (kit).joinIntoString (","),
               "centrePad,multiSource,multiInput,playOnSelect,ringPadMasks,ringPadInverts,pads,sends,pans,"
               "busReverb,sendPreFader,busDelay,fx,workspace");
    EXPECT_EQ (kit["workspace"].toString(), workspace.getFullPathName());
    EXPECT_EQ (keysOf (kit["pads"][0]).joinIntoString (","),
               "file,semitones,cents,start,end,attackMs,releaseMs,reverse,loop,poly,pitch,gain,muteGroup,polyphony,"
               "muted,soloed,filterType,filterStyle,filterCutoff,filterRes,filterMix,filterOn,distStyle,distDrive,"
               "distMix,distLevel,distOn,filterFirst");
    EXPECT_EQ (keysOf (kit["busReverb"]).joinIntoString (","), "enabled,size,decaySec,preDelayMs,dampingHz,lowCutHz");
    EXPECT_EQ (keysOf (kit["busDelay"]).joinIntoString (","),
               "enabled,type,sync,division,timeSec,feedback,toneHz,analogTimeSec,analogFeedback,warmth,wobble,freeze");
    EXPECT_EQ (keysOf (kit["fx"]).joinIntoString (","), "comp,distortion,filter,filterFirst");
    // All sixteen pads are written, even though none holds a sample here.
    EXPECT_EQ (kit["pads"].size(), 16);
    EXPECT_FALSE (jsonText (kit, JsonLayout::singleLine).containsAnyOf ("\r\n"));
}

TEST_F (KitFixture, PadFieldsSurviveSaveAndLoad)
{
    ASSERT_TRUE (loadPadSample (view, 2, kick).wasOk());
    auto& record = view.viewState.padRecords[2];
    record.params.start = 100;
    record.params.end = 30000;
    record.params.attack = 5.5;
    record.params.release = 12.25;
    record.params.reverse = true;
    // Play mode 0 together with the poly flag below is what yields the four voices expected after
    // loading.
    record.params.playMode = 0;
    record.pitch = -3;
    record.fine = 25;
    record.poly = true;
    record.choke = 2;
    // Edits to the record reach the engine only through this call. Gain, filter, drive and solo
    // are then set on the engine directly, so saving has to gather a pad from both places.
    applyPadSettings (view, 2, false);
    auto& engine = view.engine();
    engine.setPadGain (2, 0.25f);
    engine.setPadFilterOn (2, true);
    engine.setPadFilterCutoff (2, 3200.0f);
    engine.setPadDriveStyle (2, 3);
    engine.setPadFilterFirst (2, false);
    engine.setPadSoloed (2, true);

    const auto file = temp / "round.zkit";
    ASSERT_TRUE (saveKitFile (view, file).wasOk());
    // A sample inside the workspace is stored relative to it, which lets the folder move later.
    EXPECT_EQ (makeKitJson (view)["pads"][2]["file"].toString(), "Kicks/kick.wav");

    // A fresh view with no pads loaded, so whatever it holds afterwards came from the file.
    TestView other;
    other.viewState.workspaceFolder = workspace;
    const auto loaded = loadKitFile (other, file, { true, true }, KitFx::keep);
    ASSERT_TRUE (loaded.ok) << loaded.error;
    EXPECT_TRUE (loaded.warnings.isEmpty()) << loaded.warnings.joinIntoString ("\n");

    const auto& got = other.viewState.padRecords[2];
    EXPECT_EQ (got.params.start, 100);
    EXPECT_EQ (got.params.end, 30000);
    EXPECT_DOUBLE_EQ (got.params.attack, 5.5);
    EXPECT_DOUBLE_EQ (got.params.release, 12.25);
    EXPECT_TRUE (got.params.reverse);
    EXPECT_EQ (got.pitch, -3);
    EXPECT_EQ (got.fine, 25);
    EXPECT_TRUE (got.poly);
    EXPECT_EQ (got.choke, 2);
    // The record keeps gain in decibels and the engine as a factor: 0.25 is about -12.04 dB.
    EXPECT_NEAR (got.params.gain, 20.0f * std::log10 (0.25f), 1e-4f);
    EXPECT_EQ (other.viewState.padPaths[2], kick.getFullPathName());
    EXPECT_EQ (other.hostPaths[2], "Kicks/kick.wav");

    const auto& a = engine.padSettings (2);
    const auto& b = other.engine().padSettings (2);
    EXPECT_EQ (a, b);
    EXPECT_EQ (b.polyphony, 4);
    // The record counts frames and the engine milliseconds: frame 100 at 44100 Hz is about 2.27
    // ms.
    EXPECT_NEAR (b.startMs, 100 * 1000.0f / 44100.0f, 1e-3f);
    // Solo is kept in the view state and in the model, and a load has to set both.
    EXPECT_TRUE (other.viewState.padSoloed[2]);
    EXPECT_TRUE (other.model.padSolo[2]);
}

TEST_F (KitFixture, PitchWithoutSemitonesIsDerivedFromTheEngineTune)
{
    struct Case { double pitch; int semitones, cents; };
    // Whole semitones are cut toward zero and the rest goes to cents with the same sign: -1.5
    // gives -1 and -50, and 0.125 gives 0 and 12. The huge value ends at 24 semitones and 100
    // cents.
    for (const auto c : { Case { 0.125, 0, 12 }, Case { -1.5, -1, -50 }, Case { 2.0, 2, 0 }, Case { 1e30, 24, 100 } })
    {
        ASSERT_TRUE (load ("{\"pads\": [{\"pitch\": " + juce::String (c.pitch) + "}]}").ok);
        EXPECT_EQ (view.viewState.padRecords[0].pitch, c.semitones) << c.pitch;
        EXPECT_EQ (view.viewState.padRecords[0].fine, c.cents) << c.pitch;
    }
}

TEST_F (KitFixture, RegionAndFadesAreClampedToTheSample)
{
    ASSERT_TRUE (loadPadSample (view, 0, kick).wasOk());
    struct Case { const char* json; int start, end; };
    // An end beyond the sample, before the start or missing becomes the sample's last frame,
    // 44100. A start of 50000 is limited to that too, which leaves an empty region.
    for (const auto c : { Case { "\"start\": -10, \"end\": 999999", 0, 44100 },
                          Case { "\"start\": 500, \"end\": 100", 500, 44100 },
                          Case { "\"start\": 50000", 44100, 44100 } })
    {
        ASSERT_TRUE (load (juce::String ("{\"pads\": [{\"file\": \"Kicks/kick.wav\", ") + c.json
                           + ", \"attackMs\": 0, \"releaseMs\": 1}]}").ok);
        const auto& p = view.viewState.padRecords[0].params;
        EXPECT_EQ (p.start, c.start) << c.json;
        EXPECT_EQ (p.end, c.end) << c.json;
        // The record keeps the 0 the user set, while the engine gets 0.7 ms for the attack and 2.7
        // ms for a release of 1. Writing the engine's values back would change the kit with each
        // save.
        EXPECT_EQ (p.attack, 0.0);
        EXPECT_EQ (view.engine().padSettings (0).attackMs, 0.7f);
        EXPECT_EQ (view.engine().padSettings (0).releaseMs, 2.7f);
    }
}

TEST_F (KitFixture, VoicesFollowPlayModeAndPolyFlag)
{
    struct Case { const char* pad; int voices; int choke; };
    // With "poly" present that flag decides and "polyphony" is ignored: true gives 4 voices
    // despite a stored 1, false gives 1 despite 8. Without it, "polyphony" decides, and 3 becomes
    // 4. A loop mode other than 0 forces one voice. Mute group 7 is limited to 4, but 256 ends at
    // 0.
    for (const auto c : { Case { "\"semitones\": 0, \"loop\": 1, \"poly\": true", 1, 0 },
                          Case { "\"semitones\": 0, \"loop\": 0, \"poly\": true, \"polyphony\": 1", 4, 0 },
                          Case { "\"semitones\": 0, \"loop\": 0, \"poly\": false, \"polyphony\": 8", 1, 0 },
                          Case { "\"polyphony\": 3, \"loop\": 0", 4, 0 },
                          Case { "\"polyphony\": 1", 1, 0 },
                          Case { "\"muteGroup\": 7", 1, 4 },
                          Case { "\"muteGroup\": 256", 1, 0 },
                          Case { "\"loop\": 9", 1, 0 } })
    {
        ASSERT_TRUE (load (juce::String ("{\"pads\": [{") + c.pad + "}]}").ok);
        EXPECT_EQ (view.engine().padSettings (0).polyphony, c.voices) << c.pad;
        EXPECT_EQ (view.viewState.padRecords[0].choke, c.choke) << c.pad;
        EXPECT_EQ (view.engine().padSettings (0).muteGroup, c.choke) << c.pad;
    }
    // These two look at what the last case left behind, where loop 9 was limited to 2; a case
    // added after it would change them.
    EXPECT_EQ (view.viewState.padRecords[0].params.playMode, 2);
    EXPECT_TRUE (view.viewState.padLooping[0]);
}

TEST_F (KitFixture, OnlyThePadsTheKitListsChange)
{
    auto& engine = view.engine();
    // Marks every pad with a tune that the kits below don't contain, so an untouched pad can be
    // told from a loaded one.
    for (int i = 0; i < 16; ++i)
        engine.setPadTune (i, 5.0f);

    ASSERT_TRUE (load ("{\"pads\": [{\"pitch\": 1}, {\"pitch\": 2}]}").ok);
    EXPECT_EQ (engine.padSettings (0).tune, 1.0f);
    EXPECT_EQ (engine.padSettings (1).tune, 2.0f);
    EXPECT_EQ (engine.padSettings (2).tune, 5.0f);

    // Four entries more than there are pads: the surplus is ignored and the load still succeeds.
    juce::String twenty = "{\"pads\": [";
    for (int i = 0; i < 20; ++i)
        twenty << (i > 0 ? "," : "") << "{\"pitch\": -1}";
    ASSERT_TRUE (load (twenty + "]}").ok);
    EXPECT_EQ (engine.padSettings (15).tune, -1.0f);
}

TEST_F (KitFixture, LoadOptionsPickTheParts)
{
    auto& engine = view.engine();
    auto& state = view.viewState;
    // Each value differs from the kit's, so keeping it and loading it give different results.
    engine.setPadGain (0, 0.9f);
    engine.setPadMuted (0, true);
    state.sends[0] = { 0.3f, 0.4f };
    state.pans[0] = 0.5f;
    state.ringPadMasks = { 1, 2, 4, 8 };
    state.ringPadInverts = { 16, 16, 16, 16 };
    // A copy, not a reference, so the later comparison is against the settings from before the
    // load.
    const auto busBefore = engine.busSettings();

    const juce::String kit = "{\"centrePad\": 5, \"ringPadMasks\": [256, 512], \"pads\": [{\"gain\": 0.1, \"muted\": false}],"
                             " \"sends\": [[1, 1]], \"pans\": [-1], \"sendPreFader\": [true, true],"
                             " \"busReverb\": {\"enabled\": true, \"size\": 0.9},"
                             " \"fx\": {\"filter\": {\"enabled\": true, \"cutoff\": 300}}}";

    // The card's defaults: pads only, plus the routing.
    ASSERT_TRUE (load (kit, KitLoadOptions {}).ok);
    EXPECT_EQ (engine.padSettings (0).gain, 0.9f);
    EXPECT_TRUE (engine.padSettings (0).muted);
    EXPECT_EQ (state.sends[0][1], 0.4f);
    EXPECT_EQ (state.pans[0], 0.5f);
    EXPECT_EQ (engine.busSettings(), busBefore);
    // The kit counts the centre pad from 1 and the view state from 0, so 5 becomes 4.
    EXPECT_EQ (state.centrePad, 4);
    // Only two masks are listed, so rings three and four keep 4 and 8. The missing inverts behave
    // differently: all four are reset to 0.
    EXPECT_EQ (state.ringPadMasks, (std::array<std::uint16_t, 4> { 256, 512, 4, 8 }));
    EXPECT_EQ (state.ringPadInverts, (std::array<std::uint16_t, 4> { 0, 0, 0, 0 }));
    // The routing is also copied to the model, where mask 256 stands for the ninth pad.
    EXPECT_EQ (view.model.rings[0].pads, 256u);
    EXPECT_EQ (view.model.centre.pad, 4);

    // Routing off: the masks stay.
    state.ringPadMasks = { 1, 2, 4, 8 };
    // The first option brings in the mixer part, meaning gains, mutes, sends, pans and buses; the
    // second one, off here, is the routing.
    ASSERT_TRUE (load (kit, { true, false }).ok);
    EXPECT_EQ (state.ringPadMasks, (std::array<std::uint16_t, 4> { 1, 2, 4, 8 }));
    EXPECT_EQ (engine.padSettings (0).gain, 0.1f);
    EXPECT_FALSE (engine.padSettings (0).muted);
    EXPECT_EQ (state.sends[0], (std::array<float, 2> { 1.0f, 1.0f }));
    EXPECT_EQ (state.pans[0], -1.0f);
    // A pan the kit doesn't list goes to the centre instead of keeping its old value.
    EXPECT_EQ (state.pans[1], 0.0f);
    EXPECT_TRUE (engine.busSettings().sendPreFader[1]);
    EXPECT_TRUE (engine.busSettings().reverb.enabled);
    EXPECT_FLOAT_EQ (engine.busSettings().reverb.size, 0.9f);
    EXPECT_FALSE (engine.busSettings().delay.enabled);
    EXPECT_FALSE (engine.busSettings().masterFilterOn) << "a kit load never reads the FX chain";

    // The same kit and options as before; only the last argument lets the "fx" part through.
    ASSERT_TRUE (load (kit, { true, false }, KitFx::apply).ok);
    EXPECT_TRUE (engine.busSettings().masterFilterOn);
    EXPECT_FLOAT_EQ (engine.busSettings().masterCutoff, 300.0f);
    // The master bus has to be on as well, not just the filter in it.
    EXPECT_TRUE (engine.busSettings().masterBus.on);
}

TEST_F (KitFixture, OlderRingPadsKeyRoutesSinglePads)
{
    ASSERT_TRUE (load ("{\"ringPads\": [3, 20, 0]}").ok);
    // The old key names one pad per ring, counted from 1, and becomes a mask with a single bit: 3
    // sets bit 2. Out-of-range numbers go to the nearest pad, so 20 sets bit 15 and 0 sets bit 0.
    EXPECT_EQ (view.viewState.ringPadMasks[0], 1u << 2);
    EXPECT_EQ (view.viewState.ringPadMasks[1], 1u << 15);
    EXPECT_EQ (view.viewState.ringPadMasks[2], 1u);
    EXPECT_EQ (view.viewState.centrePad, 0);
}

TEST_F (KitFixture, BusesReadWithTheirDefaultsAndRanges)
{
    // The tempo matters only for the synced delay at the end, whose time is worked out from it.
    view.model.bpm = 100.0;
    // The reverb starts switched on with unusual values, so a load that merely left it alone would
    // fail the check for defaults.
    view.engine().setReverb ({ true, 0.1f, 5.0f, 50.0f, 3000.0f, 300.0f });
    ASSERT_TRUE (load ("{\"busDelay\": {\"enabled\": true, \"type\": \"Analog\", \"division\": 9, \"feedback\": 3,"
                       " \"toneHz\": \"x\", \"warmth\": -1}}").ok);
    const auto& bus = view.engine().busSettings();
    EXPECT_EQ (bus.reverb, (ReverbSettings { false, 0.5f, 2.0f, 10.0f, 8000.0f, 120.0f })) << "missing bus: defaults, off";
    EXPECT_TRUE (bus.delay.enabled);
    EXPECT_EQ (bus.delay.model, 0) << "only \"analog\" selects the analog model";
    // Division 9 is limited to 7, and the feedback of 3 below to 0.95.
    EXPECT_EQ (view.viewState.delayDivision, 7);
    EXPECT_EQ (bus.delay.digitalFeedback, 0.95f);
    EXPECT_EQ (bus.delay.digitalToneHz, 1200.0f) << "text without a number reads as 0, then clamped";
    EXPECT_EQ (bus.delay.warmth, 0.0f);
    EXPECT_FALSE (bus.delay.pingPong);

    ASSERT_TRUE (load ("{\"busDelay\": {\"type\": \"analog\", \"sync\": true, \"division\": 2}}").ok);
    EXPECT_EQ (view.engine().busSettings().delay.model, 1);
    EXPECT_TRUE (view.viewState.delaySync);
    // With sync on, the time comes from division 2 at 100 bpm; the kit gives no "timeSec" at all.
    EXPECT_EQ (view.engine().busSettings().delay.digitalTimeSec, zem::dsp::DigitalDelay::syncedTime (2, 100.0f));
}

TEST_F (KitFixture, KitStillLoadsAfterItsWorkspaceMoved)
{
    ASSERT_TRUE (loadPadSample (view, 0, kick).wasOk());
    // Lies outside the workspace and doesn't move with it, in contrast to the kick on pad 0.
    const auto outside = writeWav (temp / "elsewhere/snare.wav", 1000);
    ASSERT_TRUE (loadPadSample (view, 1, outside).wasOk());
    ASSERT_TRUE (saveKitFile (view, workspace.getChildFile ("My Kit.zkit")).wasOk());
    // Saving into the workspace also refreshes the kit list, which shows names without their
    // extension.
    EXPECT_EQ (view.kitBox.joinIntoString (","), "My Kit");

    const auto moved = temp / "moved-pack";
    // The saved kit still names the old folder as its workspace. That folder is now gone, so the
    // relative path has to be tried in the loading view's workspace.
    ASSERT_TRUE (workspace.moveFileTo (moved));

    TestView other;
    other.viewState.workspaceFolder = moved;
    const auto loaded = loadKitFile (other, moved.getChildFile ("My Kit.zkit"), {}, KitFx::keep);
    ASSERT_TRUE (loaded.ok);
    EXPECT_EQ (other.viewState.padPaths[0], moved.getChildFile ("Kicks/kick.wav").getFullPathName());
    // The frame count shows that the sample was really read, not just that its path was worked
    // out.
    EXPECT_EQ (other.viewState.padFrames[0], 44100);
    EXPECT_EQ (other.viewState.padPaths[1], outside.getFullPathName()) << "a file outside is stored with its full path";
}

TEST_F (KitFixture, StoredPathsResolveSafely)
{
    // This file exists where "../outside.wav" leads, so an empty result means the path was
    // refused, not that nothing was found.
    writeWav (temp / "outside.wav", 100);
    // An empty File means no usable path. A missing file still gives its path, so the pad can go
    // on naming it.
    const auto cases = std::vector<std::pair<juce::String, juce::File>> {
        { "Kicks/kick.wav", kick },
        { "Kicks\\kick.wav", kick },                            // made on Windows
        { "C:\\Packs\\Old\\kick.wav", kick },                   // Windows absolute: found by name
        { "Lost/kick.wav", workspace.getChildFile ("Lost/kick.wav") }, // missing: never another file of that name
        { "../outside.wav", {} },                               // climbs out of the workspace
        { "Kicks/../../outside.wav", {} },
        { "~/outside.wav", juce::File (workspace.getFullPathName() + "/~/outside.wav") }, // a folder "~" inside, never home
        { kick.getFullPathName(), kick },
        { "/no/such/file.wav", juce::File ("/no/such/file.wav") },
        { "", {} },
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ (resolveSamplePath (view.viewState, stored), expected) << stored;

    // Relative to the workspace the document was saved with, while that folder is here.
    const auto elsewhere = temp / "elsewhere";
    // The same relative name now exists in two folders, so the returned path tells which of them
    // was searched first.
    writeWav (elsewhere.getChildFile ("Kicks/kick.wav"), 100);
    EXPECT_EQ (resolveSamplePath (view.viewState, "Kicks/kick.wav", elsewhere), elsewhere.getChildFile ("Kicks/kick.wav"));
    EXPECT_EQ (resolveSamplePath (view.viewState, "Kicks/kick.wav", temp / "gone"), kick) << "else the current workspace";
    // Climbing out is refused from the saved workspace too, although this path leads to the same
    // existing file.
    EXPECT_EQ (resolveSamplePath (view.viewState, "../outside.wav", elsewhere), juce::File());

    const auto loaded = load ("{\"pads\": [{\"file\": \"../outside.wav\"}]}");
    // A refused path costs only that pad its sample: the kit loads, with one warning.
    EXPECT_TRUE (loaded.ok);
    EXPECT_TRUE (view.viewState.padPaths[0].isEmpty());
    EXPECT_EQ (loaded.warnings.size(), 1);
}

TEST_F (KitFixture, UnusableSamplesAreSkippedWithAMessage)
{
    // Pad 0 starts with a working sample, so one left over after the failed load would be noticed.
    ASSERT_TRUE (loadPadSample (view, 0, kick).wasOk());
    writeText (workspace.getChildFile ("notes.wav"), "this is not audio");
    writeWav (workspace.getChildFile ("long.wav"), 601 * 1000, 1000.0);  // ten minutes and a second

    // Both files are bad for different reasons, and each gets its own warning, in pad order.
    const auto loaded = load ("{\"pads\": [{\"file\": \"notes.wav\"}, {\"file\": \"long.wav\"}]}");
    ASSERT_TRUE (loaded.ok);
    ASSERT_EQ (loaded.warnings.size(), 2);
    EXPECT_TRUE (loaded.warnings[0].contains ("no audio reader")) << loaded.warnings[0];
    EXPECT_TRUE (loaded.warnings[1].contains ("longer than 10 minutes")) << loaded.warnings[1];
    EXPECT_FALSE (view.engine().padHasSample (0)) << "never the sound the pad had before";
    EXPECT_EQ (view.viewState.padPaths[0], workspace.getChildFile ("notes.wav").getFullPathName()) << "the kit's file stays named";
    EXPECT_EQ (view.hostPaths[0], "notes.wav");
    EXPECT_FALSE (view.engine().padHasSample (1));

    // This device delivers bytes without end, so it has to be refused for what it is and not by
    // trying to read it.
    const auto device = loadPadSample (view, 2, juce::File ("/dev/zero"));
    EXPECT_TRUE (device.getErrorMessage().contains ("it is a device")) << device.getErrorMessage();
}

TEST_F (KitFixture, EmptyFileEntryClearsThePad)
{
    ASSERT_TRUE (loadPadSample (view, 0, kick).wasOk());
    // An entry that is present but empty is an instruction: it removes the sample from the pad,
    // the path from the view state and the path from the host.
    ASSERT_TRUE (load ("{\"pads\": [{\"file\": \"\"}]}").ok);
    EXPECT_TRUE (view.viewState.padPaths[0].isEmpty());
    EXPECT_FALSE (view.engine().padHasSample (0));
    EXPECT_EQ (view.hostPaths[0], "");
}

TEST_F (KitFixture, DamagedKitChangesNothingAndSaysWhy)
{
    // Tune 3 and centre pad 6 serve as marks that any partly applied kit would overwrite.
    view.engine().setPadTune (0, 3.0f);
    view.viewState.centrePad = 6;
    const auto before = view.engine().padSettings (0);

    struct Case { const char* text; const char* why; };
    // The pads come before the damage, so nothing may be applied until the whole text has been
    // parsed. The second case is sound JSON but a list, and so gets a different message.
    for (const auto c : { Case { "{\"pads\": [{\"pitch\": 1}], \"x\": tru}", "damaged" },
                          Case { "[1, 2]", "not a kit" },
                          Case { "no json here", "damaged" },
                          Case { "", "damaged" } })
    {
        const auto loaded = load (c.text);
        EXPECT_FALSE (loaded.ok) << c.text;
        EXPECT_TRUE (loaded.error.contains (c.why)) << loaded.error;
    }
    // Deep enough to exhaust the stack of a recursive parser without a limit, so it must be turned
    // down by depth.
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "[";
    EXPECT_TRUE (load ("{\"pads\": " + deep + "}").error.contains ("nested"));

    EXPECT_FALSE (loadKitFile (view, temp / "missing.zkit", {}, KitFx::keep).ok);
    EXPECT_EQ (view.engine().padSettings (0), before);
    EXPECT_EQ (view.viewState.centrePad, 6);
    // The view isn't even asked to redraw its mixer, as nothing changed.
    EXPECT_EQ (view.mixerRefreshes, 0);
}

TEST_F (KitFixture, FailedSaveIsReportedAndKeepsTheOldFile)
{
    // An ordinary file in the place of the parent folder makes the save fail whatever rights the
    // user has.
    const auto blocker = writeText (temp / "not-a-folder", "x");
    const auto saved = saveKitFile (view, blocker.getChildFile ("kit.zkit"));
    EXPECT_TRUE (saved.failed());
    EXPECT_TRUE (saved.getErrorMessage().contains ("kit.zkit")) << saved.getErrorMessage();
    EXPECT_EQ (view.kitBoxSelected, -1) << "the kit list is not refreshed after a failed save";

    const auto existing = writeText (workspace.getChildFile ("keep.zkit"), "old");
    // Here the old kit itself stands where a folder is needed, and the failed attempt must leave
    // its content alone.
    EXPECT_TRUE (saveKitFile (view, existing.getChildFile ("x")).failed());
    EXPECT_EQ (existing.loadFileAsString(), "old");
    ASSERT_TRUE (saveKitFile (view, existing).wasOk());
    EXPECT_TRUE (parseJsonDocument (existing.loadFileAsString()).isObject());
    // The search isn't recursive, so the Kicks folder doesn't count and the one file is the kit.
    EXPECT_EQ (workspace.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file left";
}

TEST_F (KitFixture, KitListIsSortedByteWiseAndFlat)
{
    // The extension in any letter case, as a kit saved elsewhere may carry it.
    for (const auto* name : { "b.zkit", "B.zkit", ".hidden.zkit", "a.zkit", "sub/deep.zkit", "x.zrings", "C.ZKIT", "d.Zkit" })
        writeText (workspace.getChildFile (name), "{}");
    refreshKitList (view);
    // Byte order puts the dot first, then capitals, then small letters. The kit in the subfolder
    // and the file with another extension are left out.
    EXPECT_EQ (view.kitBox.joinIntoString (","), ".hidden,B,C,a,b,d");
    // Entries count from 1, and 0 means that none is selected.
    EXPECT_EQ (view.kitBoxSelected, 0);

    // A folder that doesn't exist gives an empty list, not an error, and the selection is cleared
    // with it.
    view.viewState.workspaceFolder = temp / "nowhere";
    refreshKitList (view);
    EXPECT_TRUE (view.kitBox.isEmpty());
    EXPECT_EQ (view.viewState.selectedKit, 0);
}

TEST_F (KitFixture, DefaultKitLoadsWithMixerAndSelectsIt)
{
    // Sorts ahead of the starter kit, which is therefore entry 2.
    writeText (workspace.getChildFile ("A.zkit"), "{}");
    writeText (workspace.getChildFile ("Starter.zkit"), "{\"pads\": [{\"gain\": 0.2}]}");
    refreshKitList (view);
    ASSERT_TRUE (loadDefaultKit (view, "Starter"));
    EXPECT_EQ (view.kitBoxSelected, 2);
    // Plain default options would leave the gain alone, so this shows that the default kit is
    // loaded with its mixer part.
    EXPECT_EQ (view.engine().padSettings (0).gain, 0.2f);
    // An unknown name is reported by the return value.
    EXPECT_FALSE (loadDefaultKit (view, "Nope"));
}

TEST_F (KitFixture, PadSettingsApplyOnTheSamplesThePadsHoldWithoutReadingAny)
{
    // A kit written from one view, its settings applied to another that
    // holds its own samples already: nothing is read, "file" plays no part.
    ASSERT_TRUE (loadPadSample (view, 2, kick).wasOk());
    auto& record = view.viewState.padRecords[2];
    record.params.start = 100;
    record.params.end = 30000;
    record.params.attack = 5.5;
    record.pitch = 4;
    record.poly = true;
    applyPadSettings (view, 2, false);
    view.engine().setPadFilterOn (2, true);
    view.engine().setPadDriveOn (2, true);
    auto kit = makeKitJson (view);
    // The object is shared, not copied, so this changes the kit itself. The path leads nowhere,
    // and trying to read it would be noticed.
    kit["pads"][2].getDynamicObject()->setProperty ("file", "somewhere/else.wav");

    TestView other;
    other.viewState.workspaceFolder = workspace;
    ASSERT_TRUE (loadPadSample (other, 2, kick).wasOk());
    // Taken after the view has loaded its own sample, so only reads caused by the next call would
    // raise it.
    const auto loads = other.loadCount;
    applyKitPadSettings (other, kit, true);
    EXPECT_EQ (other.loadCount, loads);
    EXPECT_EQ (other.viewState.padPaths[2], kick.getFullPathName());
    // Engine settings and record are both compared, because an update of only one would leave the
    // display and the sound apart.
    EXPECT_EQ (other.engine().padSettings (2), view.engine().padSettings (2));
    EXPECT_EQ (other.viewState.padRecords[2], view.viewState.padRecords[2]);
}

TEST_F (KitFixture, ARecordNotKeptUpToDateTakesWhatTheEnginePlays)
{
    ASSERT_TRUE (loadPadSample (view, 2, kick).wasOk());
    // Needed with the sample rate to turn the engine's milliseconds back into frames.
    const auto frames = view.viewState.padFrames[2];
    auto& engine = view.engine();

    // Consistent: kept as it is, down to an attack of 0 that plays as 0.7 ms.
    auto& record = view.viewState.padRecords[2];
    // At 44100 Hz frame 441 is 10 ms and 22050 is 500 ms, so the conversion to milliseconds and
    // back is free of rounding. The "fades" case below passes the same 10 and 500 and thus changes
    // the fades alone.
    record.params.start = 441;
    record.params.end = 22050;
    record.params.attack = 0.0;
    record.params.release = 30.0;
    record.pitch = -2;
    record.fine = 40;
    record.choke = 3;
    applyPadSettings (view, 2, false);
    const auto played = padRecordAsPlayed (record, engine.padSettings (2), frames, 44100.0);
    EXPECT_EQ (played.params.attack, 0.0);
    EXPECT_EQ (played.params.start, 441);
    EXPECT_EQ (played.pitch, -2);
    EXPECT_EQ (played.fine, 40);

    // Stale in every field the engine holds: each comes from the engine, and
    // posting the record again leaves the engine as it was.
    struct Case { const char* edit; std::function<void()> apply; };
    // Each edit goes to the engine behind the record's back and uses values a record can express:
    // tune 7.25 is 7 semitones and 25 cents. The "playback" case also sets one voice, because a
    // looping pad plays just one.
    const Case cases[] {
        { "tune", [&] { engine.setPadTune (2, 7.25f); } },
        { "region", [&] { engine.setPadRegion (2, 50.0f, 400.0f, 0.7f, 2.7f); } },
        { "fades", [&] { engine.setPadRegion (2, 10.0f, 500.0f, 12.0f, 80.0f); } },
        { "playback", [&] { engine.setPadPlayback (2, true, 1); engine.setPadPolyphony (2, 1); } },
        { "voices", [&] { engine.setPadPolyphony (2, 4); } },
        { "choke", [&] { engine.setPadMuteGroup (2, 1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        // Puts the engine back in step with the record, so the edits of earlier cases don't add
        // up.
        applyPadSettings (view, 2, false);
        const auto held = record;
        c.apply();
        const auto before = engine.padSettings (2);
        // Built from the outdated record and the engine's current settings. Posting it must change
        // nothing; a field still taken from the old record would undo the edit just made.
        record = padRecordAsPlayed (held, before, frames, 44100.0);
        applyPadSettings (view, 2, false);
        EXPECT_EQ (engine.padSettings (2), before);
        // The next case has to start from the original record again.
        record = held;
    }
}

TEST_F (KitFixture, TheKitBoxSelectsAListedKitByItsName)
{
    for (const auto* name : { "Alpha.zkit", "Sprigpack 1.zkit", "Zed.zkit" })
        writeText (workspace.getChildFile (name), "{}");
    refreshKitList (view);
    // Filling the list selects nothing, and the name is then empty.
    EXPECT_EQ (selectedKitName (view.viewState), "");

    EXPECT_TRUE (selectKitNamed (view, "Sprigpack 1"));
    EXPECT_EQ (view.kitBoxSelected, 2);
    EXPECT_EQ (selectedKitName (view.viewState), "Sprigpack 1");
    EXPECT_EQ (kitViewStateOf (view.viewState).kitName, "Sprigpack 1");
    EXPECT_EQ (view.engine().padSettings (0), PadSettings()) << "selected, not loaded";

    // Names must match in letter case too. A failed attempt keeps the current selection instead of
    // clearing it.
    for (const auto* missing : { "sprigpack 1", "Nope", "" })
    {
        EXPECT_FALSE (selectKitNamed (view, missing)) << missing;
        EXPECT_EQ (view.kitBoxSelected, 2) << missing;
    }
}

TEST (ReadClampedNumber, MissingGivesFallbackAndValuesAreLimited)
{
    const auto o = parseJsonDocument ("{\"a\": 5, \"b\": -5, \"c\": \"0.25\", \"d\": null, \"e\": 1e999}").value;
    // The arguments after the key are the fallback, the lower limit and the upper limit.
    EXPECT_EQ (readClampedNumber (o, "a", 0.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ (readClampedNumber (o, "b", 0.5f, 0.0f, 1.0f), 0.0f);
    // Text holding a number is converted here, unlike in the typed reads of JsonValue.
    EXPECT_EQ (readClampedNumber (o, "c", 0.5f, 0.0f, 1.0f), 0.25f);
    // A null is present and counts as 0, which the lower limit raises to 0.1. The fallback is used
    // only when the key is missing, as in the last check.
    EXPECT_EQ (readClampedNumber (o, "d", 0.5f, 0.1f, 1.0f), 0.1f);
    // 1e999 is too large for a double and still ends at the upper limit.
    EXPECT_EQ (readClampedNumber (o, "e", 0.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ (readClampedNumber (o, "missing", 0.5f, 0.0f, 1.0f), 0.5f);
}

} // namespace
} // namespace zem::tovens
