/*
 * Copies the kit-related fields of the view's document state into a record and back; the kit name
 * only travels out, and the looping flags are rebuilt on the way in.
 */
#include "documents/KitViewState.h"

#include "documents/KitDocument.h"

namespace zem::tovens
{

KitViewState kitViewStateOf (const DocumentViewState& state)
{
    KitViewState kit;
    kit.padRecords = state.padRecords;
    kit.pans = state.pans;
    kit.multiSource = state.multiSource;
    kit.multiInput = state.multiInput;
    kit.playOnSelect = state.playOnSelect;
    kit.delaySync = state.delaySync;
    kit.delayDivision = state.delayDivision;
    kit.kitName = selectedKitName (state);
    return kit;
}

void applyKitViewState (DocumentViewState& state, const KitViewState& kit)
{
    state.padRecords = kit.padRecords;
    state.pans = kit.pans;
    state.multiSource = kit.multiSource;
    state.multiInput = kit.multiInput;
    state.playOnSelect = kit.playOnSelect;
    state.delaySync = kit.delaySync;
    state.delayDivision = kit.delayDivision;
    // The record has no looping flags, so they are derived from the new pad records: play mode 0
    // gives false, any other mode true.
    for (int p = 0; p < KitViewState::padCount; ++p)
        state.padLooping[static_cast<std::size_t> (p)] = kit.padRecords[static_cast<std::size_t> (p)].params.playMode != 0;
}

} // namespace zem::tovens
