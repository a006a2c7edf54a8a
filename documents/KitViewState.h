#pragma once

#include "documents/DocumentView.h"

#include <juce_core/juce_core.h>

#include <array>

/** What a kit holds of the main view's own editing state, beside what the
    engine (pad and bus settings) and the ring model (routing, mute, solo)
    hold: the pad panel's records, the mixer's pans, the routing switches,
    the delay's tempo sync, and the name of the kit the pads came from.

    A host whose view comes and goes (the plug-in's editor) keeps this
    record, saves it with its state and hands it to the next view, so that
    the kit as the user left it needs no view to be kept. Message thread. */
namespace zem::tovens
{

struct KitViewState
{
    static constexpr int padCount = DocumentViewState::padCount;

    std::array<PadRecord, padCount> padRecords {};
    std::array<float, padCount> pans {};        // -1..1, the mixer's
    bool multiSource = true;
    bool multiInput = true;
    bool playOnSelect = true;
    bool delaySync = false;
    int delayDivision = 0;                      // 0..7
    juce::String kitName;                       // the kit box's entry (a kit file's name without extension); empty none

    bool operator== (const KitViewState&) const = default;
};

/** The record as the view's document state holds it, the kit box's selection named. */
[[nodiscard]] KitViewState kitViewStateOf (const DocumentViewState& state);

/** The record into the view's document state (pad records, pans, switches,
    delay sync and division). The kit name is the caller's to select in its
    kit box once the kit list is read (selectKitNamed). */
void applyKitViewState (DocumentViewState& state, const KitViewState& kit);

} // namespace zem::tovens
