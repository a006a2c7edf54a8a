// The main view's undo history: whole-project states committed by the poll,
// undone and redone through the project documents.

#include "DocumentsTestAccess.h"
#include "WindowTestSupport.h"

#include "documents/ViewServices.h"

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = DrumWindowDocumentsAccess;

namespace
{

// Tests edit the fake host's ring model or the view's shared state, call Access::commit as one
// tick of the poll, and then read the history. Each test holds its window in a local variable, so
// the window is gone before the host it refers to.
class DrumWindowHistoryTest : public WindowTest
{
protected:
    /** A stand-alone view whose start-up settling is over. */
    std::unique_ptr<DrumWindow> settledWindow() { return settle (makeWindow (host)); }

    /** Also applies the state once, so that its text is a fixed point: a fresh
        engine's pads may hold values that no stored pad record gives. */
    static std::unique_ptr<DrumWindow> settle (std::unique_ptr<DrumWindow> w)
    {
        // While this count runs, a commit replaces the baseline and adds no step. At zero the next
        // commit that finds a change records it.
        Access::settleTicks (*w) = 0;
        Access::restore (*w, Access::stateText (*w));
        return w;
    }

    // Plays the stand-alone role. The round-trip test makes its own hosts, because it covers the
    // plug-in role as well.
    FakeHost host { true };
};

/** Where two state texts part, with a little context, for failure messages. */
std::string firstDifference (const std::string& a, const std::string& b)
{
    // Ends at the first unequal character, or at the end of the shorter text when that is a prefix
    // of the other.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Starts 60 characters before the difference, or at the beginning if there are fewer: i = 100
    // shows characters 40 to 159, i = 30 starts at 0. As i never passes the end of either text,
    // neither substr can throw.
    const auto from = i < 60 ? 0 : i - 60;
    return "at " + std::to_string (i) + ": ..." + a.substr (from, 120) + "\n vs ..." + b.substr (from, 120);
}

// One change to the project and the check that it is in place. Both functions take the host and
// the view, because some values live in the host's ring model and others in the view's state.
// Applying an edit does not commit it; the test does that.
struct Edit
{
    const char* name;
    std::function<void (FakeHost&, DrumWindow&)> apply;
    std::function<bool (FakeHost&, DrumWindow&)> isApplied;
};

/** Edits of every part the project holds: rhythm, mixer, routing, master chain. */
std::vector<Edit> realEdits()
{
    // Every edit must differ from a fresh project, or the round trip stops at its check that the
    // text changed. The values compared with == are exact in binary (133, 0.25, 0.5), so passing
    // through the state text cannot shift them.
    return {
        { "tempo",
          [] (FakeHost& h, DrumWindow&) { h.ringModel.bpm = 133.0; },
          [] (FakeHost& h, DrumWindow&) { return h.ringModel.bpm == 133.0; } },
        { "ring steps and onsets",
          [] (FakeHost& h, DrumWindow&) { h.ringModel.rings[2].n = 13; h.ringModel.rings[2].k = 5; },
          [] (FakeHost& h, DrumWindow&) { return h.ringModel.rings[2].n == 13 && h.ringModel.rings[2].k == 5; } },
        { "pad send and pan",
          [] (FakeHost&, DrumWindow& w) { Access::state (w).sends[3] = { 0.25f, 0.5f }; Access::state (w).pans[3] = -0.5f; },
          [] (FakeHost&, DrumWindow& w) { return Access::state (w).sends[3][1] == 0.5f && Access::state (w).pans[3] == -0.5f; } },
        { "ring routing",
          [] (FakeHost&, DrumWindow& w)
          {
              // As the pad markers and the centre selector do: the view's copy, then the model.
              Access::state (w).ringPadMasks[1] = 0x00f0;
              Access::state (w).centrePad = 9;
              applyRingPadRouting (Access::documents (w));
          },
          [] (FakeHost&, DrumWindow& w) { return Access::state (w).ringPadMasks[1] == 0x00f0 && Access::state (w).centrePad == 9; } },
        { "master filter",
          [] (FakeHost&, DrumWindow& w)
          {
              // Takes the whole chain, changes two fields and puts it back, so the other effects
              // keep their settings.
              auto fx = captureFxChain (Access::documents (w));
              fx.filterEnabled = true;
              fx.filterCutoffHz = 2500.0f;
              applyFxChain (Access::documents (w), fx);
          },
          [] (FakeHost&, DrumWindow& w)
          {
              const auto fx = captureFxChain (Access::documents (w));
              // The cutoff is read back from the chain and need not be the exact float that was
              // set: 2499.6 passes, 2500.5 does not.
              return fx.filterEnabled && std::abs (fx.filterCutoffHz - 2500.0f) < 0.5f;
          } },
    };
}

} // namespace

TEST_F (DrumWindowHistoryTest, StartsWithABaselineAndAQuarterSecondPoll)
{
    // Deliberately not settledWindow(), which would already have reset the settling count and
    // restored a state.
    auto w = makeWindow (host);
    auto& history = Access::history (*w);
    EXPECT_TRUE (history.hasCurrentState());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole project texts.
    EXPECT_TRUE (history.currentState() == Access::stateText (*w));
    EXPECT_FALSE (history.canUndo());
    EXPECT_EQ (history.entryLimit(), 500u);
    EXPECT_EQ (history.byteLimit(), 64u * 1024u * 1024u);
    EXPECT_TRUE (Access::isPollRunning (*w));
    EXPECT_EQ (Access::pollInterval (*w), 250);
    EXPECT_FALSE (Access::undoButton (*w).isEnabled());
    EXPECT_FLOAT_EQ (Access::undoButton (*w).getAlpha(), 0.4f);
    EXPECT_FALSE (Access::redoButton (*w).isEnabled());

    // The state is the project on one line, and it parses back to an object.
    const auto text = Access::stateText (*w);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_TRUE (juce::JSON::parse (juce::String (text)).getDynamicObject() != nullptr);
}

TEST_F (DrumWindowHistoryTest, ChangesOfTheFirstSecondJoinTheBaseline)
{
    auto w = makeWindow (host);
    // Four ticks of 250 ms make up the first second. They set 100, 101, 102 and 103, and each
    // replaces the baseline.
    for (int tick = 0; tick < 4; ++tick)
    {
        host.ringModel.bpm = 100.0 + tick;
        Access::commit (*w);
    }
    EXPECT_FALSE (Access::history (*w).canUndo());
    EXPECT_TRUE (Access::history (*w).currentState() == Access::stateText (*w));

    // The fifth commit is the first to record a step, so undo leads back to 103.
    host.ringModel.bpm = 150.0;
    Access::commit (*w);
    ASSERT_TRUE (Access::history (*w).canUndo());
    Access::undo (*w);
    EXPECT_EQ (host.ringModel.bpm, 103.0); // the last settled state, not the first
}

TEST_F (DrumWindowHistoryTest, UndoAndRedoRoundTripRealEdits)
{
    // Two roles times five edits, each on a fresh host and view, so no history carries over from
    // one case to the next.
    for (const bool standalone : { true, false })
    for (const auto& edit : realEdits())
    {
        SCOPED_TRACE (juce::String (edit.name) + (standalone ? " (stand-alone)" : " (plug-in)"));
        FakeHost h (standalone);
        auto w = settle (makeWindow (h));
        const auto before = Access::stateText (*w);

        edit.apply (h, *w);
        Access::commit (*w);
        ASSERT_TRUE (Access::history (*w).canUndo());
        EXPECT_TRUE (Access::undoButton (*w).isEnabled());
        EXPECT_FLOAT_EQ (Access::undoButton (*w).getAlpha(), 1.0f);
        const auto after = Access::stateText (*w);
        ASSERT_NE (before, after);

        // Undo has to publish the restored model to the host as well; putting back the view's own
        // copy would not raise this count.
        const int publishesBefore = h.publishCount;
        Access::undo (*w);
        EXPECT_FALSE (edit.isApplied (h, *w));
        EXPECT_TRUE (Access::stateText (*w) == before);
        EXPECT_GT (h.publishCount, publishesBefore);
        EXPECT_FALSE (Access::undoButton (*w).isEnabled());
        EXPECT_TRUE (Access::redoButton (*w).isEnabled());

        // Nothing changed since the undo, so the poll records nothing.
        Access::commit (*w);
        // A recorded step would have emptied redo, so a redo that is still there shows that the
        // commit found no difference.
        EXPECT_TRUE (Access::history (*w).canRedo());

        Access::redo (*w);
        EXPECT_TRUE (edit.isApplied (h, *w));
        const auto redone = Access::stateText (*w);
        EXPECT_TRUE (redone == after) << firstDifference (redone, after);
        EXPECT_FALSE (Access::redoButton (*w).isEnabled());
    }
}

TEST_F (DrumWindowHistoryTest, UndoFirstRecordsAnEditThePollHasNotSeen)
{
    auto w = settledWindow();
    host.ringModel.bpm = 140.0;
    // No commit comes before this. Undo must store 140 as a step of its own before it goes back to
    // 120, otherwise the redo below would have nothing to return to.
    Access::undo (*w);
    EXPECT_EQ (host.ringModel.bpm, 120.0);
    Access::redo (*w);
    EXPECT_EQ (host.ringModel.bpm, 140.0);
}

TEST_F (DrumWindowHistoryTest, ANewEditAfterAnUndoEmptiesRedo)
{
    auto w = settledWindow();
    host.ringModel.bpm = 140.0;
    Access::commit (*w);
    Access::undo (*w);
    ASSERT_TRUE (Access::history (*w).canRedo());

    // Changes another field than the undone edit, as any new step drops the redo branch, not just
    // one that touches the tempo.
    host.ringModel.swing = 0.6;
    Access::commit (*w);
    EXPECT_FALSE (Access::history (*w).canRedo());
    EXPECT_FALSE (Access::redoButton (*w).isEnabled());
}

TEST_F (DrumWindowHistoryTest, NothingIsRecordedWhileRestoringOrWhileAButtonIsHeld)
{
    auto w = settledWindow();

    // Stands for a commit that arrives in the middle of a restore, when the state may be half
    // applied.
    Access::state (*w).restoring = true;
    host.ringModel.bpm = 90.0;
    Access::commit (*w);
    Access::state (*w).restoring = false;
    EXPECT_FALSE (Access::history (*w).canUndo());

    // A knob drag: many values while the button is down, one step after release.
    const auto saved = juce::ModifierKeys::currentModifiers;
    // The modifiers are one static value for the whole process. They must be put back, or later
    // commits in this test and in others would still see a held button. The check before that is
    // an EXPECT, so a failure cannot skip the reset.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    for (double bpm = 91.0; bpm < 100.0; bpm += 1.0)
    {
        host.ringModel.bpm = bpm;
        Access::commit (*w);
    }
    EXPECT_FALSE (Access::history (*w).canUndo());
    juce::ModifierKeys::currentModifiers = saved;

    // The nine values from 91 to 99 become one step. Undoing it gives 120 and not 90, which shows
    // that the edit made under the restoring flag was not stored either.
    Access::commit (*w);
    EXPECT_EQ (Access::history (*w).undoCount(), 1u);
    Access::undo (*w);
    EXPECT_EQ (host.ringModel.bpm, 120.0);
}

TEST_F (DrumWindowHistoryTest, RestoringAStateRecordsNoStepOfItsOwn)
{
    auto w = settledWindow();
    host.ringModel.bpm = 140.0;
    Access::commit (*w);
    host.ringModel.bpm = 150.0;
    Access::commit (*w);
    ASSERT_EQ (Access::history (*w).undoCount(), 2u);

    Access::undo (*w);
    // Undo has made the restored text the current state, so both commits compare equal. Otherwise
    // the undo count would rise again and redo would be lost.
    Access::commit (*w);
    Access::commit (*w);
    EXPECT_EQ (Access::history (*w).undoCount(), 1u);
    EXPECT_EQ (Access::history (*w).redoCount(), 1u);
    EXPECT_FALSE (Access::state (*w).restoring);
}

TEST_F (DrumWindowHistoryTest, TextThatIsNoObjectChangesNothingButTheCurrentState)
{
    auto w = settledWindow();
    const auto before = Access::stateText (*w);
    // Covers empty text, text that is not JSON, valid JSON that is an array, and an object cut
    // short.
    for (const std::string bad : { "", "not json", "[1, 2, 3]", "{\"model\": " })
    {
        SCOPED_TRACE (bad);
        Access::restore (*w, bad);
        EXPECT_TRUE (Access::stateText (*w) == before);
        // The current state becomes the project's real text, not the bad one. Had the bad text
        // been kept, the next commit would see a difference and record a step nobody made.
        EXPECT_TRUE (Access::history (*w).currentState() == before);
    }
}

TEST_F (DrumWindowHistoryTest, LabelledStepsFollowAPendingEdit)
{
    auto w = settledWindow();
    host.ringModel.bpm = 111.0;       // pending, not yet seen by the poll
    // Without this commit the labelled step would also contain the tempo, and a single undo would
    // take back both.
    Access::commit (*w);              // a bulk edit commits first ...
    Access::state (*w).pans.fill (0.75f);
    EXPECT_TRUE (Access::recordStep (*w, "Random Fill"));
    EXPECT_FALSE (Access::recordStep (*w, "Random Fill")); // nothing changed since

    EXPECT_EQ (Access::history (*w).nextUndoLabel(), "Random Fill");
    Access::undo (*w);
    EXPECT_EQ (Access::state (*w).pans[0], 0.0f);
    EXPECT_EQ (host.ringModel.bpm, 111.0);
    Access::undo (*w);
    EXPECT_EQ (host.ringModel.bpm, 120.0);
}

TEST_F (DrumWindowHistoryTest, ThePollKeepsOnlyTheNewest500Steps)
{
    auto w = settledWindow();
    // Tempos run from 40.25 to 165.25 in quarters, which are exact in binary, and each differs
    // from the one before, so every commit is a step. The 501st pushes out the oldest entry, the
    // starting state at 120.
    for (int i = 1; i <= 501; ++i)
    {
        host.ringModel.bpm = 40.0 + i * 0.25;
        Access::commit (*w);
    }
    auto& history = Access::history (*w);
    EXPECT_EQ (history.undoCount(), 500u);
    // The full 500 entries fit within the byte limit, so here the entry limit does the trimming.
    EXPECT_LE (history.byteCount(), history.byteLimit());

    // The oldest reachable state is the one after the first change.
    while (history.canUndo())
        Access::undo (*w);
    EXPECT_EQ (host.ringModel.bpm, 40.25);
}
