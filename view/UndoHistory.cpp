#include "view/UndoHistory.h"

namespace zem::tovens
{

UndoHistory::UndoHistory (int entries, std::size_t bytes) : maxEntries (entries), maxBytes (bytes) {}

} // namespace zem::tovens
