#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace zem::tovens
{

/** Whole-project snapshots as one-line JSON texts, bounded by an entry
    count and a byte budget. Message thread. */
class UndoHistory
{
public:
    UndoHistory (int maxEntries, std::size_t maxBytes);

private:
    int maxEntries = 500;
    std::size_t maxBytes = 0;
};

} // namespace zem::tovens
