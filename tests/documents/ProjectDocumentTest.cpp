/*
 * Saves, loads, undoes and swaps whole drum projects and checks that pads, mixer, master chain and
 * rhythm arrive intact. editEverything gives one view values that differ from the defaults;
 * makeProjectJson or projectStateText captures them, and applyProject, loadProjectFile or
 * restoreProjectState puts them back into the same view or a second, untouched one. Several
 * settings live both in the engine and in the view state, so edits and checks have to cover both
 * sides. The SameJson test stands apart and compares JSON trees only.
 */
#include "documents/ProjectDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/FxChainSettings.h"
#include "documents/ViewServices.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeText;
using testing::writeWav;

struct ProjectFixture : ::testing::Test
{
    ProjectFixture()
    {
        workspace = temp / "pack";
        // The two sounds differ in length as well as in name, and both views share the folder they
        // are in.
        kick = writeWav (workspace.getChildFile ("kick.wav"), 2000);
        snare = writeWav (workspace.getChildFile ("snare.wav"), 3000);
        for (auto* v : { &view, &other })
            v->viewState.workspaceFolder = workspace;
    }

    /** A view with something non-default in every part a project keeps. */
    void editEverything()
    {
        auto& e = view.engine();
        // Has to come before the edits below, which would otherwise be overwritten for the pads
        // they touch.
        for (int p = 0; p < 16; ++p)  // as the view does when it is built
            applyPadSettings (view, p, true);
        EXPECT_TRUE (loadPadSample (view, 0, kick).wasOk());
        EXPECT_TRUE (loadPadSample (view, 5, snare).wasOk());
        view.viewState.padRecords[5].params.start = 40;
        view.viewState.padRecords[5].params.playMode = 1;
        applyPadSettings (view, 5, false);
        // The record holds decibels and the engine a linear factor: 0.7 is about -3.1 dB. Both are
        // set by hand after applyPadSettings, so they must describe the same level.
        view.viewState.padRecords[5].params.gain = 20.0f * std::log10 (0.7f);  // the mixer's level
        e.setPadGain (5, 0.7f);
        e.setPadMuted (3, true);
        e.setPadDriveOn (5, true);
        // The view keeps its own copy of the sends, so each value is given to both the view and
        // the engine.
        view.viewState.sends[5] = { 0.25f, 0.75f };
        e.setPadSend (5, 0, 0.25f);
        e.setPadSend (5, 1, 0.75f);
        view.viewState.pans[5] = -0.5f;
        // One mask per ring, with bit n for pad n: 1 is pad 0, 32 is pad 5 and 4 is pad 2.
        view.viewState.ringPadMasks = { 1, 32, 0, 4 };
        view.viewState.ringPadInverts = { 0, 0, 2, 0 };
        view.viewState.centrePad = 5;
        view.viewState.delaySync = true;
        view.viewState.delayDivision = 3;
        e.setReverb ({ true, 0.8f, 4.0f, 20.0f, 6000.0f, 200.0f });
        e.setDelay ({ true, 1, 0.5f, 0.3f, 4000.0f, false, 0.2f, 0.6f, 0.4f, 0.1f, true });
        e.setSendPreFader (0, true);

        FxChainSettings fx;
        fx.filterEnabled = true;
        fx.filterCutoffHz = 2500.0f;
        fx.distortionEnabled = true;
        fx.lowSplitHz = 200.0f;
        fx.highSplitHz = 4000.0f;
        fx.bandRatio = { 3.0f, 4.0f, 5.0f };
        fx.ceilingDb = -1.0f;
        applyFxChain (view, fx);

        view.model.bpm = 97.0;
        view.model.rings[1].n = 13;
        view.model.rings[1].k = 5;
    }

    // Declared first and therefore destroyed last, after the views that use files in it.
    TempFolder temp;
    juce::File workspace, kick, snare;
    TestView view, other;
};

TEST_F (ProjectFixture, RoundTripReproducesPadsMixerMasterChainAndRhythm)
{
    editEverything();
    const auto file = temp / "song.zdrums";
    ASSERT_TRUE (saveProjectFile (view, file).wasOk());

    const auto loaded = loadProjectFile (other, file);
    ASSERT_TRUE (loaded.ok) << loaded.error;
    EXPECT_TRUE (loaded.warnings.isEmpty()) << loaded.warnings.joinIntoString ("\n");

    for (int p = 0; p < 16; ++p)
    {
        EXPECT_EQ (other.engine().padSettings (p), view.engine().padSettings (p)) << "pad " << p;
        auto params = other.viewState.padRecords[p].params;
        // The trip through the linear factor and back can change the last digits, so gain alone
        // gets a tolerance. It is then copied over to let the other parameters be compared
        // exactly.
        EXPECT_NEAR (params.gain, view.viewState.padRecords[p].params.gain, 1e-5f);  // dB again from the linear gain
        params.gain = view.viewState.padRecords[p].params.gain;
        EXPECT_EQ (params, view.viewState.padRecords[p].params) << "pad " << p;
        EXPECT_EQ (other.viewState.padPaths[p], view.viewState.padPaths[p]) << "pad " << p;
    }
    EXPECT_EQ (other.viewState.sends, view.viewState.sends);
    EXPECT_EQ (other.viewState.pans, view.viewState.pans);
    EXPECT_EQ (other.viewState.ringPadMasks, view.viewState.ringPadMasks);
    EXPECT_EQ (other.viewState.ringPadInverts, view.viewState.ringPadInverts);
    EXPECT_EQ (other.viewState.centrePad, 5);
    EXPECT_TRUE (other.viewState.delaySync);
    EXPECT_EQ (other.viewState.delayDivision, 3);

    auto want = view.engine().busSettings();
    const auto& got = other.engine().busSettings();
    EXPECT_EQ (got.masterBus, want.masterBus);
    EXPECT_EQ (got.reverb, want.reverb);
    EXPECT_EQ (got.sendPreFader, want.sendPreFader);
    // The two delay times may differ, so this field is evened out before the rest is compared.
    // That is why want is a copy while got is a reference.
    want.delay.digitalTimeSec = got.delay.digitalTimeSec;  // synced: follows the tempo
    EXPECT_EQ (got.delay, want.delay);
    EXPECT_EQ (captureFxChain (other), captureFxChain (view));

    EXPECT_EQ (other.model.bpm, 97.0);
    EXPECT_EQ (other.model.rings[1].n, 13);
    // editEverything puts the mask into the view state and the mute into the engine, not into the
    // model; after loading, the model must show both.
    EXPECT_EQ (other.model.rings[1].pads, 32u);
    EXPECT_TRUE (other.model.padMute[3]);
}

TEST_F (ProjectFixture, ModelFirstThenEveryKitKey)
{
    const auto project = makeProjectJson (view);
    // A DynamicObject keeps its properties in the order they were added, so the index tells where
    // a key stands in the written file.
    const auto& props = project.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 15);
    EXPECT_EQ (props.getName (0).toString(), "model");
    EXPECT_EQ (props.getName (1).toString(), "centrePad");
    EXPECT_EQ (props.getName (13).toString(), "fx");
    EXPECT_EQ (props.getName (14).toString(), "workspace");
    // The model is stored as a string holding its own JSON text, not as a nested object.
    EXPECT_TRUE (project["model"].toString().contains ("zem-ring-instrument"));
}

TEST_F (ProjectFixture, RejectedRhythmStillLoadsPadsMixerAndFx)
{
    editEverything();
    auto project = makeProjectJson (view);
    // The text is valid JSON with a format that is not accepted. Its bpm of 150 must not get
    // through, while the other keys still apply.
    project.getDynamicObject()->setProperty ("model", "{\"format\": \"something-else\", \"bpm\": 150}");
    const auto bpmBefore = other.model.bpm;

    applyProject (other, project);
    EXPECT_EQ (other.model.bpm, bpmBefore);
    EXPECT_EQ (other.engine().padSettings (5), view.engine().padSettings (5));
    EXPECT_EQ (other.viewState.sends[5], view.viewState.sends[5]);
    EXPECT_EQ (captureFxChain (other), captureFxChain (view));
}

TEST_F (ProjectFixture, ProjectWithoutFxResetsTheMasterChain)
{
    editEverything();
    // A missing "fx" key means the defaults, not "leave as it is"; otherwise the previous
    // project's master chain would carry over.
    applyProject (view, parseJsonDocument ("{}").value);
    EXPECT_EQ (captureFxChain (view), FxChainSettings {});
    EXPECT_TRUE (view.engine().busSettings().masterBus.on);
}

TEST_F (ProjectFixture, UndoAfterAKitLoadReturnsPadsMixerAndMasterChain)
{
    editEverything();
    const auto undoState = projectStateText (view);
    EXPECT_FALSE (undoState.containsAnyOf ("\r\n"));
    const auto padsBefore = view.engine().padSettings (5);
    // Copies, not references, because the kit load below changes the engine's settings.
    const auto busBefore = view.engine().busSettings();
    const auto sendsBefore = view.viewState.sends;

    // The kit puts another sound and gain on pad 0 and empties pad 5, so the undo has to bring a
    // sample back as well as settings.
    const auto kit = writeText (temp / "other.zkit",
                                "{\"pads\": [{\"file\": \"snare.wav\", \"gain\": 0.1}, {}, {}, {}, {}, {\"file\": \"\"}],"
                                " \"sends\": [], \"busReverb\": {}}");
    ASSERT_TRUE (loadKitFile (view, kit, { true, true }, KitFx::apply).ok);
    // Shows that the kit really changed something; without this the undo could pass by doing
    // nothing.
    ASSERT_NE (view.engine().padSettings (5), padsBefore);
    ASSERT_FALSE (view.engine().padHasSample (5));

    const auto restored = restoreProjectState (view, undoState);
    ASSERT_TRUE (restored.ok) << restored.error;
    EXPECT_TRUE (view.restoringSeen) << "the history must not record while a state is applied";
    EXPECT_FALSE (view.viewState.restoring);
    EXPECT_EQ (view.engine().padSettings (5), padsBefore);
    EXPECT_TRUE (view.engine().padHasSample (5));
    EXPECT_EQ (view.viewState.padPaths[0], kick.getFullPathName());
    EXPECT_EQ (view.viewState.sends, sendsBefore);
    EXPECT_EQ (view.engine().busSettings().masterBus, busBefore.masterBus);
    EXPECT_EQ (view.engine().busSettings().reverb, busBefore.reverb);
    EXPECT_GT (view.masterRefreshes, 0);

    const auto mixerRefreshes = view.mixerRefreshes;
    // The first text is valid JSON but not an object, the second breaks off. Both must be turned
    // down before the view is touched, which the unchanged refresh count shows.
    EXPECT_FALSE (restoreProjectState (view, "[1, 2]").ok);
    EXPECT_FALSE (restoreProjectState (view, "{\"pads\": ").ok);
    EXPECT_EQ (view.mixerRefreshes, mixerRefreshes);
}

TEST_F (ProjectFixture, PadSwapExchangesPadsSendsPansAndRouting)
{
    editEverything();
    const auto pad0 = view.engine().padSettings (0);
    const auto pad5 = view.engine().padSettings (5);

    ASSERT_TRUE (swapPads (view, 0, 5).ok);
    EXPECT_EQ (view.viewState.padPaths[0], snare.getFullPathName());
    EXPECT_EQ (view.viewState.padPaths[5], kick.getFullPathName());
    EXPECT_EQ (view.engine().padSettings (0), pad5);
    EXPECT_EQ (view.engine().padSettings (5), pad0);
    EXPECT_EQ (view.viewState.sends[0], (std::array<float, 2> { 0.25f, 0.75f }));
    EXPECT_EQ (view.viewState.pans[0], -0.5f);
    EXPECT_EQ (view.viewState.pans[5], 0.0f);
    // Bits 0 and 5 change places in each mask, so 1 becomes 32 and 32 becomes 1, while 4 (pad 2)
    // stays. In the same way the centre pad goes from 5 to 0, so rings and centre keep playing the
    // sounds they had.
    EXPECT_EQ (view.viewState.ringPadMasks, (std::array<std::uint16_t, 4> { 32, 1, 0, 4 }));
    EXPECT_EQ (view.viewState.centrePad, 0);
    EXPECT_FALSE (view.viewState.restoring);

    // A pad cannot be swapped with itself, and 16 is one past the last pad.
    EXPECT_FALSE (swapPads (view, 3, 3).ok);
    EXPECT_FALSE (swapPads (view, 0, 16).ok);
}

TEST_F (ProjectFixture, DamagedProjectChangesNothingAndSaysWhy)
{
    editEverything();
    // The state text covers the whole project, so one comparison shows that no part was applied
    // before the error was found.
    const auto before = projectStateText (view);
    const auto loaded = loadProjectFile (view, writeText (temp / "bad.zdrums", "{\"model\": \"x\", \"pads\": [}"));
    EXPECT_FALSE (loaded.ok);
    EXPECT_TRUE (loaded.error.contains ("bad.zdrums")) << loaded.error;
    EXPECT_EQ (projectStateText (view), before);
}

// The undo poll takes an unchanged project tree for an unchanged text, so two
// trees count as the same only when JUCE's writer would write them alike.
TEST (SameJson, TellsApartWhatTheWriterWritesApart)
{
    // The var returned holds a counted reference to the object and frees it. Properties keep the
    // order of the list, which the "property order" case depends on.
    auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> properties) {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o);
    };
    auto list = [] (std::initializer_list<juce::var> values) { return juce::var (juce::Array<juce::var> (values)); };
    const double tenth = 0.1;

    struct Case
    {
        const char* what;
        juce::var a, b;
        bool same;
    };
    // Many of these pairs would pass a looser comparison: 0.0 equals -0.0 in C++, and 1 equals
    // both 1.0 and true once converted. The int and the 64-bit int count as different although
    // both print as 7, so a "different" does not promise different text; only a "same" has to
    // promise the same text.
    const Case cases[] {
        { "equal nested trees", object ({ { "pads", list ({ object ({ { "gain", 0.5 }, { "file", "kick.wav" } }) }) }, { "on", true } }),
          object ({ { "pads", list ({ object ({ { "gain", 0.5 }, { "file", "kick.wav" } }) }) }, { "on", true } }), true },
        { "a number one ulp apart", tenth, std::nextafter (tenth, 1.0), false },
        { "minus zero", 0.0, -0.0, false },
        { "an int and a double", 1, 1.0, false },
        { "an int and a bool", 1, true, false },
        { "an int and a 64-bit int", 7, static_cast<juce::int64> (7), false },
        { "letter case", "Kick", "kick", false },
        { "property order", object ({ { "a", 1 }, { "b", 2 } }), object ({ { "b", 2 }, { "a", 1 } }), false },
        { "one more element", list ({ 1, 2 }), list ({ 1, 2, 3 }), false },
        { "deep inside", object ({ { "pads", list ({ object ({ { "gain", 0.5 } }) }) } }),
          object ({ { "pads", list ({ object ({ { "gain", 0.25 } }) }) } }), false },
        { "null and undefined", juce::var(), juce::var::undefined(), false },
        { "an array and an object", list ({}), object ({}), false },
    };
    for (const auto& c : cases)
    {
        // Asked both ways round, so the answer cannot depend on which tree comes first, as with
        // the list that has one more element.
        EXPECT_EQ (sameJson (c.a, c.b), c.same) << c.what;
        EXPECT_EQ (sameJson (c.b, c.a), c.same) << c.what;
        if (c.same)
            EXPECT_EQ (jsonText (c.a, JsonLayout::singleLine), jsonText (c.b, JsonLayout::singleLine)) << c.what;
    }
}

TEST_F (ProjectFixture, AnUnchangedProjectGivesTheSameTreeAndAnyEditADifferentOne)
{
    editEverything();
    const auto first = makeProjectJson (view);
    EXPECT_TRUE (sameJson (first, makeProjectJson (view)));

    // Pad 9 was left alone by editEverything, so this one send is the whole difference between the
    // two trees.
    view.engine().setPadSend (9, 1, 0.5f);
    view.viewState.sends[9] = { 0.0f, 0.5f };
    const auto edited = makeProjectJson (view);
    EXPECT_FALSE (sameJson (first, edited));
    EXPECT_NE (jsonText (first, JsonLayout::singleLine), jsonText (edited, JsonLayout::singleLine));
}

} // namespace
} // namespace zem::tovens
