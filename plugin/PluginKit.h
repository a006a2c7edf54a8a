#pragma once

#include "documents/KitViewState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace zem::tovens
{

class DrumEngine;
struct RingModel;

/** The kit part of the plug-in's state: the kit document (as the main view
    saves it in a project: routing and switches, every pad's settings and
    effects, sends, pans, send modes, reverb, delay and the master FX chain),
    written and read by the documents' own kit code on a view without a
    window (the engine, the live model and the view's record held by the
    processor). The samples are not in it: the pad lines carry them.

    Message thread, with the processor's model mutex held. */
namespace pluginkit
{
    /** The view's record with every pad record as the engine plays it
        (padRecordAsPlayed on each pad's loaded sample). */
    [[nodiscard]] KitViewState asPlayed (const DrumEngine& engine, const KitViewState& held);

    /** The kit document of the engine, the model and the record, on one line,
        without its "file" and "workspace" keys, with "fxWhole": the FX
        chain's float members at full precision (its "fx" block has six
        significant digits), so the master chain restores bit for bit. */
    [[nodiscard]] juce::String write (DrumEngine& engine, RingModel& model, const KitViewState& held);

    /** Reads a kit part (through the JSON guard, at most `maxBytes`) and, when
        it holds a kit object, applies it as a project load does with the
        mixer and the FX chain replaced, on the samples the pads hold now;
        the model's routing, pad mute and solo and the stutter shape go to the
        engine too. Returns the view's record as the kit left it (its name
        kept from `held`), or nothing when the text holds no kit: then nothing
        changed. */
    [[nodiscard]] std::optional<KitViewState> apply (DrumEngine& engine, RingModel& model, const KitViewState& held,
                                                     std::string_view text, std::size_t maxBytes);
} // namespace pluginkit

} // namespace zem::tovens
