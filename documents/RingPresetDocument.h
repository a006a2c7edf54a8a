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

/** Writes the preset through a temporary file, then lists the presets again. */
juce::Result saveRingsPresetFile (DocumentView& view, const juce::File& file);

/** Reads and applies a preset file; one that cannot be read or holds no
    object changes nothing and the result says why. */
juce::Result loadRingsPresetFile (DocumentView& view, const juce::File& file);

/** The "*.zrings" files of the workspace into the list and the box, selecting
    the entry of the model's configuration name. */
void refreshRingsPresetFiles (DocumentView& view);

/** A choice in the ring preset box: 1..5 apply a built-in configuration, 6 and
    above load the preset file at id - 6; others do nothing. */
juce::Result chooseRingsPresetEntry (DocumentView& view, int id);

} // namespace zem::tovens
