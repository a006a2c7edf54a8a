/*
 * Keeps a current state text between an undo and a redo stack, and moves entries across as the
 * user steps back and forth. A push stores the old current text for undo, drops the redo branch
 * and trims; the running byte total is adjusted beside each stack change, so the two must stay
 * together.
 */
#include "view/UndoHistory.h"

#include <algorithm>
#include <utility>

namespace zem::tovens
{
namespace
{
    // Gives the label getters something that outlives the call to refer to when a stack is empty.
    const std::string noLabel;
}

UndoHistory::UndoHistory (int entries, std::size_t byteBudget)
    : maxEntries (static_cast<std::size_t> (std::max (entries, 1))), maxBytes (byteBudget)
{
}

void UndoHistory::reset (std::string text)
{
    undoStack.clear();
    redoStack.clear();
    bytes = 0;
    current = std::move (text);
    hasCurrent = true;
}

void UndoHistory::setCurrent (std::string text)
{
    current = std::move (text);
    hasCurrent = true;
}

bool UndoHistory::push (std::string text, std::string label)
{
    if (! hasCurrent)
    {
        reset (std::move (text));
        return false;
    }

    if (text == current)
        return false;

    // Counted before the exchange below moves the text out of current.
    bytes += current.size();
    undoStack.push_back ({ std::exchange (current, std::move (text)), std::move (label) });

    for (const auto& entry : redoStack)
        bytes -= entry.state.size();
    redoStack.clear();

    trim();
    return true;
}

void UndoHistory::trim()
{
    // The redo stack is already empty here, so bytes covers undo entries alone. A state larger
    // than the whole budget drops out too, leaving nothing to undo.
    while (! undoStack.empty() && (undoStack.size() > maxEntries || bytes > maxBytes))
    {
        bytes -= undoStack.front().state.size();
        undoStack.pop_front();
    }
}

std::optional<std::string> UndoHistory::popUndo()
{
    if (undoStack.empty())
        return std::nullopt;

    auto entry = std::move (undoStack.back());
    undoStack.pop_back();
    bytes -= entry.state.size();

    bytes += current.size();
    // The label travels with the step: undoing "x" from B to A leaves B with label "x" on the redo
    // stack, and popRedo reverses that.
    redoStack.push_back ({ current, std::move (entry.label) });
    current = entry.state;
    hasCurrent = true;
    return std::move (entry.state);
}

std::optional<std::string> UndoHistory::popRedo()
{
    if (redoStack.empty())
        return std::nullopt;

    auto entry = std::move (redoStack.back());
    redoStack.pop_back();
    bytes -= entry.state.size();

    bytes += current.size();
    undoStack.push_back ({ current, std::move (entry.label) });
    current = entry.state;
    hasCurrent = true;
    return std::move (entry.state);
}

const std::string& UndoHistory::nextUndoLabel() const noexcept
{
    return undoStack.empty() ? noLabel : undoStack.back().label;
}

const std::string& UndoHistory::nextRedoLabel() const noexcept
{
    return redoStack.empty() ? noLabel : redoStack.back().label;
}

} // namespace zem::tovens
