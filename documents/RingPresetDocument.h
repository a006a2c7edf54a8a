#pragma once

#include "documents/DocumentView.h"

/** The ring preset document (*.zrings): the shape of the four rings (steps,
    onsets, rotation, multiplier index), the anchor and the configuration
    name. The workspace's presets follow five built-in configurations in the
    ring preset box. Message thread. */
namespace zem::tovens
{

/** Ids of the ring preset box: 1..5 the built-in configurations, from 6 the files. */
inline constexpr int firstRingPresetFileId = 6;

[[nodiscard]] juce::var makeRingsPresetJson (DocumentView& view);

/** Applies a preset object (steps 2..32, onsets, rotation and multiplier
    clamped to the steps), refreshes the ring controls and publishes the model. */
void applyRingsPreset (DocumentView& view, const juce::var& preset);

/** What applyRingsPreset does to the model itself: the rings, the anchor and the configuration name. */
void applyRingsPresetTo (RingModel& model, const juce::var& preset);

/** The ring preset box entry whose rings the model's equal (steps, onsets,
    rotation and multiplier, with the anchor and the centre rate that a preset
    also sets; "Doubles" and "Triple" differ only in the rate): 1..5 a
    built-in configuration, from 6 the listed preset file at id - 6 (a
    document without rings matches nothing); 0 for none. The first match wins. */
[[nodiscard]] int matchingRingsPresetId (const RingModel& model, const std::vector<juce::var>& presetDocuments);

/** Writes the preset through a temporary file, then lists the presets again. */
juce::Result saveRingsPresetFile (DocumentView& view, const juce::File& file);

/** Reads and applies a preset file; one that cannot be read or holds no
    object changes nothing and the result says why. */
juce::Result loadRingsPresetFile (DocumentView& view, const juce::File& file);

/** The "*.zrings" files of the workspace into the list (each read once, for
    matching) and the box, selecting the entry whose rings equal the model's. */
void refreshRingsPresetFiles (DocumentView& view);

/** A choice in the ring preset box: 1..5 apply a built-in configuration, 6 and
    above load the preset file at id - 6; others do nothing. */
juce::Result chooseRingsPresetEntry (DocumentView& view, int id);

} // namespace zem::tovens
