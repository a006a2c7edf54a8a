#pragma once

#include "documents/DocumentView.h"

/** The kit document (*.zkit): every pad's sample and settings, the ring-to-pad
    routing, the mixer's sends and pans, the two send buses with their modes
    and the master FX chain, as one JUCE var object written on one line.

    Reading comes in four parts (routing, pads, mixer, FX) that each may run
    alone; kit loads pick them by their options, the project reader runs all
    four. A missing key takes its default; a present key of another type goes
    through JUCE's var conversions; only the stated fields are clamped.
    Message thread. */
namespace zem::tovens
{

struct FxChainSettings;

/** Whether a kit load also applies the kit's master FX chain (only projects do). */
enum class KitFx { keep, apply };

/** What a document load did: ok, or the reason nothing changed; and the
    samples it skipped while the rest applied. */
struct DocumentLoad
{
    bool ok = false;
    juce::String error;
    juce::StringArray warnings;

    static DocumentLoad failure (juce::String why) { return { false, std::move (why), {} }; }
};

/** The kit of the view's current state. */
[[nodiscard]] juce::var makeKitJson (DocumentView& view);
/** makeKitJson's properties, added to the object after those it has (a
    project's model comes first), with `fx` as the "fx" block (fxChainJson
    of the view's chain). */
void addKitProperties (juce::DynamicObject& object, DocumentView& view, const juce::var& fx);
/** The "fx" block of a chain: the tree JUCE's parser makes of the chain's document text. */
[[nodiscard]] juce::var fxChainJson (const FxChainSettings& settings);
/** Its "pads": each pad's sample and settings. */
[[nodiscard]] juce::var kitPadsJson (DocumentView& view);

void applyKitRouting (DocumentView& view, const juce::var& kit);
/** Returns the texts of the samples that were skipped. */
juce::StringArray applyKitPads (DocumentView& view, const juce::var& kit, bool replaceMixer);
/** applyKitPads without the samples: every pad object's settings, on the
    samples the pads hold now (their frames and rates in the view's state).
    For a host that restores the samples itself. */
void applyKitPadSettings (DocumentView& view, const juce::var& kit, bool replaceMixer);
void applyKitMixer (DocumentView& view, const juce::var& kit);
void applyKitFx (DocumentView& view, const juce::var& kit);

/** Reads the file and applies the parts the options ask for, then refreshes
    the ring controls, mixer, selected pad and status line. A file that cannot
    be read or holds no kit object changes nothing; the result says why.
    A load makes it the kit the pads hold (holdKit). */
DocumentLoad loadKitFile (DocumentView& view, const juce::File& file, KitLoadOptions options, KitFx fx);

/** loadKitFile after the read: the parts the options ask for, then the refreshes.
    Returns the skipped samples. */
juce::StringArray applyKitDocument (DocumentView& view, const juce::var& kit, KitLoadOptions options, KitFx fx);

/** Writes the kit through a temporary file, then lists the kits again. */
juce::Result saveKitFile (DocumentView& view, const juce::File& file);

/** The "*.zkit" files of the workspace into the view's kit list and kit box,
    selecting the kit the pads still hold (heldKitId). */
void refreshKitList (DocumentView& view);

/** The pads now hold the kit of this file (just loaded from it or saved to
    it): it is remembered with the pads as they are, and selected when listed. */
void holdKit (DocumentView& view, const juce::File& file);

/** The kit box id (1.. into the kit list) of the kit most recently loaded or
    saved whose pads the pads still hold, sample for sample and setting for
    setting; 0 when the pads hold none of them (or it is not listed). */
[[nodiscard]] int heldKitId (DocumentView& view);

/** After a rescan: loads the first listed kit named `kitName` (mixer and
    routing, not the FX chain) and selects it. False when there is none. */
bool loadDefaultKit (DocumentView& view, const juce::String& kitName, DocumentLoad* outcome = nullptr);

/** The pad record as the engine plays it: the held record wherever posting
    it (as a kit load does) gives the engine's settings, and derived from
    those settings where it would not (tune, choke and voices; region in
    frames of a sample of `frames` at `rateHz`; fades; playback; level).
    So a record that was not kept up to date cannot change the sound when it
    is saved and loaded again. */
[[nodiscard]] PadRecord padRecordAsPlayed (const PadRecord& held, const PadSettings& engineSettings,
                                           std::int32_t frames, double rateHz);

/** The name of the kit the kit box shows (the file name without extension
    of the selected kit), empty when none is selected. */
[[nodiscard]] juce::String selectedKitName (const DocumentViewState& state);

/** Selects the listed kit of that name in the kit box (without loading it),
    or nothing when no listed kit has it. True when one was found. */
bool selectKitNamed (DocumentView& view, const juce::String& name);

/** The property as a float clamped to lo..hi, the fallback when it is missing
    (or not a number at all, NaN). */
[[nodiscard]] float readClampedNumber (const juce::var& object, const juce::Identifier& key,
                                       float fallback, float lo, float hi);

} // namespace zem::tovens
