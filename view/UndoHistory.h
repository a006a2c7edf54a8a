#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace zem::tovens
{

/** One stored state and the label of the change that led away from it. */
struct HistoryEntry
{
    std::string state;
    std::string label;
};

/** Whole-project snapshots as one-line JSON texts, bounded by an entry
    count and a byte budget over both stacks.

    The history does not know what a state means: the view pushes the text of
    its current state whenever it may have changed, and only a text that
    differs byte for byte from the current one becomes a step. The text of
    the current state itself is not counted in the budget. Message thread. */
class UndoHistory
{
public:
    /** maxEntries below 1 counts as 1. */
    UndoHistory (int maxEntries, std::size_t maxBytes);

    /** Makes `text` the current state with both stacks empty (the baseline). */
    void reset (std::string text);

    /** Replaces the current state without recording a step (settling, restores). */
    void setCurrent (std::string text);

    /** Records a step from the current state to `text`: false without a current
        state (`text` becomes the baseline) or when the text equals it. A step
        empties the redo stack, then the oldest undo steps go while the entry
        count or the byte budget is exceeded. */
    bool push (std::string text, std::string label);

    /** The state before the current one, which becomes current; nothing when
        there is none. The limits are applied by the next push. */
    [[nodiscard]] std::optional<std::string> popUndo();
    /** The mirror image of popUndo. */
    [[nodiscard]] std::optional<std::string> popRedo();

    [[nodiscard]] bool canUndo() const noexcept { return ! undoStack.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return ! redoStack.empty(); }
    [[nodiscard]] std::size_t undoCount() const noexcept { return undoStack.size(); }
    [[nodiscard]] std::size_t redoCount() const noexcept { return redoStack.size(); }
    /** Sum of the state texts' lengths on both stacks. */
    [[nodiscard]] std::size_t byteCount() const noexcept { return bytes; }
    [[nodiscard]] bool hasCurrentState() const noexcept { return hasCurrent; }
    [[nodiscard]] const std::string& currentState() const noexcept { return current; }
    /** The newest undo step's label; empty when there is none. */
    [[nodiscard]] const std::string& nextUndoLabel() const noexcept;
    [[nodiscard]] const std::string& nextRedoLabel() const noexcept;

    [[nodiscard]] std::size_t entryLimit() const noexcept { return maxEntries; }
    [[nodiscard]] std::size_t byteLimit() const noexcept { return maxBytes; }

private:
    void trim();

    std::deque<HistoryEntry> undoStack;     // newest at the back
    std::deque<HistoryEntry> redoStack;     // newest at the back
    std::string current;
    bool hasCurrent = false;
    std::size_t maxEntries = 500;
    std::size_t maxBytes = 0;
    std::size_t bytes = 0;
};

} // namespace zem::tovens
