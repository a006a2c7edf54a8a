/*
 * Drives a text history through pushes, undos, redos and limits, checking step counts, labels and
 * byte totals. One text is current, and the others wait on an undo or a redo stack. A push that
 * changes the text moves the old one onto the undo stack and empties redo, while a pop shifts the
 * current text to the opposite stack. The byte count covers both stacks but not the current text,
 * which is what most of the expected totals rest on.
 */
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <string>

using zem::tovens::UndoHistory;

namespace
{
/** Sum of the undo stack's texts, walked the slow way on a copy (redo must be empty). */
std::size_t undoBytesByWalking (UndoHistory h)
{
    std::size_t sum = 0;
    // Each pop returns the text that becomes current, so every undo entry is summed once. The
    // history is taken by value, so the caller's stacks stay as they were.
    while (auto s = h.popUndo())
        sum += s->size();
    return sum;
}
} // namespace

TEST (UndoHistory, FirstPushOnlySetsTheBaselineAndEqualTextsRecordNothing)
{
    UndoHistory h (500, 1 << 20);
    EXPECT_FALSE (h.push ("a", ""));
    EXPECT_TRUE (h.hasCurrentState());
    EXPECT_EQ (h.currentState(), "a");
    EXPECT_FALSE (h.push ("a", "again"));
    EXPECT_FALSE (h.canUndo());
    EXPECT_TRUE (h.push ("b", "Clear Grid"));
    EXPECT_EQ (h.nextUndoLabel(), "Clear Grid");
    EXPECT_EQ (h.byteCount(), 1u); // "a" on the undo stack; the current text is not counted
}

TEST (UndoHistory, UndoAndRedoWalkTheStatesAndCarryLabels)
{
    UndoHistory h (500, 1 << 20);
    h.reset ("s0");
    ASSERT_TRUE (h.push ("s1", "one"));
    ASSERT_TRUE (h.push ("s22", "two"));

    EXPECT_EQ (h.popUndo(), "s1");
    // A label belongs to the step between two states: "two" led from s1 to s22, so undoing that
    // step makes it the redo label.
    EXPECT_EQ (h.nextRedoLabel(), "two");
    EXPECT_EQ (h.popUndo(), "s0");
    EXPECT_FALSE (h.popUndo().has_value());
    EXPECT_EQ (h.currentState(), "s0");
    // With s0 current, redo holds s1 and s22: 2 + 3 = 5 bytes.
    EXPECT_EQ (h.byteCount(), std::string ("s1s22").size());

    EXPECT_EQ (h.popRedo(), "s1");
    EXPECT_EQ (h.nextUndoLabel(), "one");
    EXPECT_EQ (h.popRedo(), "s22");
    EXPECT_FALSE (h.popRedo().has_value());
    EXPECT_EQ (h.byteCount(), std::string ("s0s1").size());
}

TEST (UndoHistory, ANewStepAfterAnUndoEmptiesRedo)
{
    UndoHistory h (500, 1 << 20);
    h.reset ("a");
    ASSERT_TRUE (h.push ("bb", ""));
    ASSERT_TRUE (h.push ("ccc", ""));
    (void) h.popUndo();
    ASSERT_TRUE (h.canRedo());

    ASSERT_TRUE (h.push ("dddd", ""));
    EXPECT_FALSE (h.canRedo());
    EXPECT_EQ (h.undoCount(), 2u);
    // The undo left "bb" current, so this push stacks it above "a" (3 bytes) and drops "ccc" from
    // redo.
    EXPECT_EQ (h.byteCount(), std::string ("abb").size());
    EXPECT_EQ (h.byteCount(), undoBytesByWalking (h));
}

TEST (UndoHistory, LimitsDropTheOldestSteps)
{
    struct Case
    {
        const char* name;
        int maxEntries;
        std::size_t maxBytes;
        int pushes;
        std::size_t expectedSteps;
    };
    // Each state text is 10 bytes long.
    const Case cases[] {
        { "500 entries keep the newest 500 of 501", 500, 1u << 30, 501, 500 },
        { "entry limit 0 counts as 1", 0, 1u << 30, 5, 1 },
        { "byte budget of 35 keeps 3 steps", 500, 35, 20, 3 },
        { "byte budget exactly met keeps 4", 500, 40, 20, 4 },
        { "a budget below one text keeps none", 500, 9, 3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndoHistory h (c.maxEntries, c.maxBytes);
        const auto text = [] (int i)
        {
            auto s = std::to_string (i);
            // Padding gives 7 as nine x's and a 7. The texts must differ, since pushing an equal
            // one records nothing.
            return std::string (10 - s.size(), 'x') + s;
        };
        h.reset (text (0));
        for (int i = 1; i <= c.pushes; ++i)
            (void) h.push (text (i), "");

        EXPECT_EQ (h.undoCount(), c.expectedSteps);
        EXPECT_EQ (h.byteCount(), c.expectedSteps * 10);
        EXPECT_LE (h.byteCount(), c.maxBytes);
        EXPECT_EQ (h.currentState(), text (c.pushes));

        // The oldest state still reachable is the one just before the kept steps.
        std::string oldest = h.currentState();
        while (auto s = h.popUndo())
            oldest = *s;
        // With 20 pushes and 3 steps kept, undo holds texts 17 to 19, so the walk ends at 17. With
        // none kept, the loop never runs and the current text is the oldest.
        EXPECT_EQ (oldest, text (c.pushes - static_cast<int> (c.expectedSteps)));
    }
}

TEST (UndoHistory, PopsDoNotTrimButTheNextPushDoes)
{
    UndoHistory h (500, 25);
    h.reset (std::string (10, 'a'));
    ASSERT_TRUE (h.push (std::string (10, 'b'), ""));
    ASSERT_TRUE (h.push (std::string (10, 'c'), ""));
    EXPECT_EQ (h.byteCount(), 20u);

    // Moving the current text onto the redo stack may exceed the budget for a while.
    (void) h.popUndo();
    (void) h.popUndo();
    EXPECT_EQ (h.byteCount(), 20u);
    EXPECT_EQ (h.redoCount(), 2u);

    ASSERT_TRUE (h.push (std::string (30, 'd'), ""));
    EXPECT_EQ (h.redoCount(), 0u);
    EXPECT_EQ (h.undoCount(), 1u);
    // Only the ten a's are counted; the 30-byte current text alone would exceed the budget of 25.
    EXPECT_EQ (h.byteCount(), 10u);
}
