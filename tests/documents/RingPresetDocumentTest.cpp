/*
 * Runs the ring preset functions against a TestView: JSON text is parsed and applied to the view's
 * model, entries are chosen by list id, a preset is saved to a temporary folder and loaded back,
 * and the model's rings are matched against built-ins and parsed files. Googletest builds a new
 * fixture for each test, but the steps within a test share one model and build on each other, so
 * their order matters. Built-in entries have the ids 1 to 5, files count up from
 * firstRingPresetFileId, and 0 stands for no match.
 */
#include "documents/RingPresetDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/ViewServices.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeText;

struct RingPresetFixture : ::testing::Test
{
    // Passes on the parsed value and drops the rest of the parse result, so a typo in a test's
    // JSON is not reported here as a parse error.
    void apply (const juce::String& json) { applyRingsPreset (view, parseJsonDocument (json).value); }

    // Declared before the view, so it is destroyed after it.
    TempFolder temp;
    TestView view;
};

TEST_F (RingPresetFixture, RingValuesAreClampedToTheSteps)
{
    struct Case { const char* ring; int n, k, rotate, mult; };
    // The limits follow the clamped n: k and rotate go up to n - 1 and mult up to n - 2. So n 40
    // becomes 32 and gives 31 and 30 as the upper ends, while n 1 becomes 2 and gives 1, 1 and 0.
    // The cases share ring 0: the fourth takes its rotate 4 and mult 6 from the third, and the
    // last keeps the fourth's values.
    for (const auto c : { Case { "{\"n\": 40, \"k\": 50, \"rotate\": -3, \"mult\": 99}", 32, 31, 0, 30 },
                          Case { "{\"n\": 1, \"k\": 5, \"rotate\": 3, \"mult\": 2}", 2, 1, 1, 0 },
                          Case { "{\"n\": 12, \"k\": 5, \"rotate\": 4, \"mult\": 6}", 12, 5, 4, 6 },
                          Case { "{\"n\": 1e99, \"k\": \"3\"}", 32, 3, 4, 6 },
                          Case { "7", 32, 3, 4, 6 } })  // not an object: the ring's values, clamped
    {
        apply (juce::String ("{\"rings\": [") + c.ring + "]}");
        const auto& r = view.model.rings[0];
        EXPECT_EQ (r.n, c.n) << c.ring;
        EXPECT_EQ (r.k, c.k) << c.ring;
        EXPECT_EQ (r.rotate, c.rotate) << c.ring;
        EXPECT_EQ (r.multIndex, c.mult) << c.ring;
    }
}

TEST_F (RingPresetFixture, StepsAloneClampTheCurrentValues)
{
    auto& r = view.model.rings[0];
    // All in range for 16 steps. With n = 2 the limits drop to 1, 1 and 0, although the preset
    // names none of these three values.
    r.n = 16; r.k = 7; r.rotate = 9; r.multIndex = 4;
    apply ("{\"rings\": [{\"n\": 2}]}");
    EXPECT_EQ (r.n, 2);
    EXPECT_EQ (r.k, 1);
    EXPECT_EQ (r.rotate, 1);
    EXPECT_EQ (r.multIndex, 0);
}

TEST_F (RingPresetFixture, OnlyTheListedRingsAnchorAndNameChange)
{
    const auto before = view.model;
    apply ("{\"rings\": [{\"n\": 5, \"k\": 2}, {\"n\": 6, \"k\": 3}]}");
    EXPECT_EQ (view.model.rings[1].n, 6);
    EXPECT_EQ (view.model.rings[2], before.rings[2]);
    EXPECT_EQ (view.model.rings[3], before.rings[3]);
    EXPECT_EQ (view.model.bpm, before.bpm);
    EXPECT_EQ (view.model.centre.rate, before.centre.rate);

    // A second baseline, since the preset above has changed rings 0 and 1.
    const auto shaped = view.model;
    apply ("{}");
    EXPECT_EQ (view.model, shaped);

    // The name has 20 letters, of which the first 15 are kept.
    apply ("{\"anchor\": 7, \"config\": \"abcdefghijklmnopqrst\"}");
    EXPECT_EQ (view.model.anchor, 7) << "stored as read";
    EXPECT_EQ (view.model.configName(), "abcdefghijklmno");
    EXPECT_GT (view.publishCount, 0);
}

TEST_F (RingPresetFixture, RoutingOfTheViewWinsAfterApplying)
{
    view.viewState.ringPadMasks = { 3, 5, 9, 17 };
    view.viewState.centrePad = 9;
    // The masks and the centre pad were set in the view state only, so applying has to carry them
    // into the model, even for a preset that lists no ring.
    apply ("{\"rings\": []}");
    EXPECT_EQ (view.model.rings[3].pads, 17u);
    EXPECT_EQ (view.model.centre.pad, 9);
}

TEST_F (RingPresetFixture, SavedPresetLoadsBackAndTheListSelectsIt)
{
    view.viewState.workspaceFolder = temp.dir;
    // In a subfolder, and absent from the list checked below: the list does not go deeper than the
    // workspace folder.
    writeText (temp / "sub/deep.zrings", "{}");
    writeText (temp / "b.zrings", "{}");
    writeText (temp / "c.ZRINGS", "{}");

    ASSERT_TRUE (chooseRingsPresetEntry (view, 4).wasOk());  // "Triple"
    EXPECT_EQ (view.model.configName(), "triple");
    // This sets the third ring apart from the built-in. Both values must lie within that ring's
    // limits, or loading would clamp them and the round trip would fail.
    view.model.rings[2].rotate = 3;
    view.model.rings[2].multIndex = 2;
    const auto saved = view.model;

    ASSERT_TRUE (saveRingsPresetFile (view, temp / "a.zrings").wasOk());
    EXPECT_EQ (view.presetBox.joinIntoString (","), "a,b,c"); // any letter case of the extension
    EXPECT_EQ (view.presetBoxSelected, firstRingPresetFileId) << "the new file, not Triple: one ring is turned";
    const auto text = (temp / "a.zrings").loadFileAsString();
    // Pins the order of the keys, the spacing and the single-line form. A ring is stored as four
    // values, with multIndex under the key mult.
    EXPECT_TRUE (text.startsWith ("{\"config\": \"triple\", \"anchor\": -1, \"rings\": [{\"n\": 4, \"k\": 1, \"rotate\": 0, \"mult\": 0}")) << text;

    // Back to the defaults, so what is compared below has to come from the file.
    view.model = RingModel {};
    ASSERT_TRUE (chooseRingsPresetEntry (view, firstRingPresetFileId).wasOk());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (view.model.rings[i].n, saved.rings[i].n);
        EXPECT_EQ (view.model.rings[i].k, saved.rings[i].k);
        EXPECT_EQ (view.model.rings[i].rotate, saved.rings[i].rotate);
        EXPECT_EQ (view.model.rings[i].multIndex, saved.rings[i].multIndex);
    }
    EXPECT_EQ (view.model.anchor, saved.anchor);
    EXPECT_EQ (view.model.configName(), "triple");

    // Choosing 0 or 99 gives ok, not a failure.
    EXPECT_TRUE (chooseRingsPresetEntry (view, 0).wasOk());
    EXPECT_TRUE (chooseRingsPresetEntry (view, 99).wasOk());
}

TEST_F (RingPresetFixture, PresetBoxShowsThePresetWhoseRingsEqualTheModels)
{
    // Each built-in configuration, whatever name the model carries.
    for (int id = 1; id <= 5; ++id)
    {
        ASSERT_TRUE (chooseRingsPresetEntry (view, id).wasOk());
        view.model.setConfigName ("renamed");
        EXPECT_EQ (matchingRingsPresetId (view.model, {}), id);
    }

    // One ring turned: no built-in matches, the saved file of those rings does;
    // a document without rings and an unreadable one match nothing.
    view.model.rings[1].rotate = 1;
    EXPECT_EQ (matchingRingsPresetId (view.model, {}), 0);
    // The first two match nothing but still count in the numbering; the last two hold the current
    // rings. The first match is at index 2, hence firstRingPresetFileId + 2.
    const std::vector<juce::var> files { parseJsonDocument ("{\"config\": \"x\"}").value, juce::var(),
                                         makeRingsPresetJson (view), makeRingsPresetJson (view) };
    EXPECT_EQ (matchingRingsPresetId (view.model, files), firstRingPresetFileId + 2) << "the first match";
    // The JSON above was made before this edit, so one changed ring is enough to lose both files.
    view.model.rings[3].multIndex = 1;
    EXPECT_EQ (matchingRingsPresetId (view.model, files), 0);

    // What is not part of a ring's shape does not matter.
    ASSERT_TRUE (chooseRingsPresetEntry (view, 2).wasOk());
    view.model.rings[0].mute = true;
    view.model.rings[0].level = 90;
    view.model.bpm = 97.0;
    EXPECT_EQ (matchingRingsPresetId (view.model, {}), 2);
}

TEST_F (RingPresetFixture, DamagedPresetChangesNothingAndSaysWhy)
{
    const auto before = view.model;
    const auto loaded = loadRingsPresetFile (view, writeText (temp / "x.zrings", "{\"rings\": [{\"n\": 5}, }"));
    EXPECT_TRUE (loaded.failed());
    EXPECT_TRUE (loaded.getErrorMessage().contains ("x.zrings")) << loaded.getErrorMessage();
    // A string at the top level instead of an object is refused too.
    EXPECT_TRUE (loadRingsPresetFile (view, writeText (temp / "y.zrings", "\"text\"")).failed());
    // Checked after both failures: neither may leave a partly applied preset behind.
    EXPECT_EQ (view.model, before);
}

} // namespace
} // namespace zem::tovens
