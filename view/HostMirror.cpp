/*
 * Keeps the view in step with the plug-in's host by polling it once per tick. Each tick reads the
 * transport, flashes the drained hits, publishes the ring model, then copies in changed routing,
 * pads and volume, and last settles the kit record. The mirror remembers the paths and the kit
 * record it last saw and acts only on differences, so an idle host causes no announcements. The
 * order counts: a newly loaded pad has its trim reset before the kit record is compared.
 */
#include "view/HostMirror.h"

#include "documents/KitDocument.h"
#include "documents/ViewServices.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "theme/LegacyColourSet.h"
#include "ui/SampleWave.h"
#include "view/HeaderBar.h"
#include "view/PadArea.h"
#include "view/PadEdits.h"
#include "view/RingArea.h"
#include "view/ViewLooks.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

namespace
{
// Exact on purpose: there is no tolerance, so the smallest change of a value counts as an edit.
bool same (double a, double b) noexcept { return a == b || (std::isnan (a) && std::isnan (b)); }

/** Equal field by field, a NaN equal to a NaN (a record holding one would otherwise never match itself). */
bool sameKit (const KitViewState& a, const KitViewState& b)
{
    // Decides in both directions whether a kit record has to travel. A field left out here would
    // not be noticed when it alone changes, so new fields need a comparison as well.
    for (size_t p = 0; p < a.padRecords.size(); ++p)
    {
        const auto& x = a.padRecords[p];
        const auto& y = b.padRecords[p];
        if (x.params.start != y.params.start || x.params.end != y.params.end || ! same (x.params.gain, y.params.gain)
            || ! same (x.params.attack, y.params.attack) || ! same (x.params.release, y.params.release)
            || x.params.reverse != y.params.reverse || x.params.playMode != y.params.playMode || x.pitch != y.pitch
            || x.fine != y.fine || x.choke != y.choke || x.poly != y.poly || ! same (x.pan, y.pan) || ! same (a.pans[p], b.pans[p]))
            return false;
    }
    return a.multiSource == b.multiSource && a.multiInput == b.multiInput && a.playOnSelect == b.playOnSelect
           && a.delaySync == b.delaySync && a.delayDivision == b.delayDivision && a.kitName == b.kitName;
}

} // namespace

// Only references are kept; the context, the areas and the header must outlive the mirror.
HostMirror::HostMirror (ViewContext& c, PadArea& pads, RingArea& rings, HeaderBar& header)
    : context (c), padArea (pads), ringArea (rings), headerBar (header)
{
}

void HostMirror::tick (bool resumed)
{
    // What the audio side queued while nothing showed it is old news.
    if (resumed)
    {
        // Each call takes at most one array full, so it repeats until a call brings nothing.
        while (context.host.drainPadHits (padHits.data(), static_cast<std::int32_t> (padHits.size())) > 0) {}
        while (context.host.drainRingHits (ringHits.data(), static_cast<std::int32_t> (ringHits.size())) > 0) {}
    }

    // 1. Position and sync.
    hostStep = context.host.getHostStep();
    // Four sixteenths make a beat: a step position of 6 is beat 1.5.
    hostBeat = context.host.getHostStepPosition() / 4.0;
    playing = context.host.isHostSynced();
    headerBar.showPlayState (playing);

    // 2. Pad hits: the rest of a burst comes on later ticks.
    padHits.fill (HostPadHit { 0, -1, 1.0f });
    // At most 64 hits are taken per tick, so a burst of 100 flashes 64 now and 36 on the next. The
    // clamp keeps the loop inside the array whatever count comes back.
    const int pads = std::clamp (context.host.drainPadHits (padHits.data(), static_cast<std::int32_t> (padHits.size())),
                                    0, static_cast<int> (padHits.size()));
    for (int i = 0; i < pads; ++i)
    {
        const auto& hit = padHits[(size_t) i];
        // A hit with a ring number takes that ring's colour; a negative ring means no ring played
        // it, and the pad flashes in the accent colour.
        padArea.padGrid.flashPadWithColour (hit.pad, hit.ring >= 0 ? looks::ringSeriesColour (hit.ring)
                                                                    : zem::ui::activeLegacyColours().shellAccent);
    }

    // 3. Ring cells.
    const int cells = std::clamp (context.host.drainRingHits (ringHits.data(), static_cast<std::int32_t> (ringHits.size())),
                                  0, static_cast<int> (ringHits.size()));
    for (int i = 0; i < cells; ++i)
        ringArea.flashCell (ringHits[(size_t) i]);

    // 4. The audio side takes the model as edited so far.
    context.host.publishRingModel();

    // 5. Routing changed on the host side (parameters, restored state).
    bool routingChanged = false;
    {
        // The edit scope covers the comparison and the copy, so both work on the same model, and
        // it closes before publishRouting is called.
        const RingModelEdit edit (context.host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            const auto& ring = context.ringModel.rings[(size_t) r];
            // The view keeps its masks in 16 bits, so the model's values are narrowed the same way
            // before comparing. Unequal widths could otherwise differ for good and republish on
            // every tick.
            if (context.state.ringPadMasks[(size_t) r] != static_cast<std::uint16_t> (ring.pads)
                || context.state.ringPadInverts[(size_t) r] != static_cast<std::uint16_t> (ring.padInverts))
                routingChanged = true;
        }
        if (routingChanged)
        {
            // One difference copies the masks of every ring, so the view's routing comes from a
            // single moment.
            for (int r = 0; r < RingModel::ringCount; ++r)
            {
                context.state.ringPadMasks[(size_t) r] = static_cast<std::uint16_t> (context.ringModel.rings[(size_t) r].pads);
                context.state.ringPadInverts[(size_t) r] = static_cast<std::uint16_t> (context.ringModel.rings[(size_t) r].padInverts);
            }
            context.state.centrePad = context.ringModel.centre.pad;
        }
    }
    if (routingChanged)
        padedits::publishRouting (context);

    // 6. Pads restored or changed by the host, and its volume.
    if (const auto missing = mirrorPads(); missing.isNotEmpty())
        context.actions.showFailure ("Some Samples Were Not Loaded", missing);
    // Asked for on every tick, so the knob follows a volume that the host changes.
    headerBar.showEngineVolume();

    // 7. The kit's settings the host keeps: a restored record comes in, the view's edits go out.
    if (const auto record = context.host.getHostKitViewState(); record.has_value() && ! sameKit (*record, lastKit))
        takeKitViewState (*record);
    else if (auto mine = kitViewStateOf (context.state); ! sameKit (mine, lastKit))
    {
        context.host.setHostKitViewState (mine);
        // Remembered as handed over, so the same record coming back from the host on the next tick
        // is not taken for a restored one.
        lastKit = std::move (mine);
    }
}

void HostMirror::takeKitViewState (const KitViewState& record)
{
    // Applied before anything is announced, so listeners find the new state in place.
    applyKitViewState (context.state, record);
    // The send levels are read from the engine, which holds them per pad; without an engine the
    // view's values stay.
    if (context.engine != nullptr)
        for (int p = 0; p < padCount; ++p)
            context.state.sends[(size_t) p] = context.engine->padSettings (p).sendLevel;
    selectKitNamed (context.documents(), record.kitName);
    // Marks the record as known. Without this the next tick would take it over again.
    lastKit = record;
    context.announce (ViewChange::selectedPad | ViewChange::mixer);
    context.announce (ViewChange::routingSwitches | ViewChange::delay);
}

juce::String HostMirror::mirrorPads()
{
    // Goes through all pads even after a failure, so one message can name several missing files.
    // Pads count from 1 in the text: index 0 reads "Pad 1". The result is empty when nothing is
    // missing.
    juce::StringArray missing;
    for (int p = 0; p < padCount; ++p)
        if (! mirrorPad (p))
            missing.add ("Pad " + juce::String (p + 1) + ": sample \"" + context.host.getPadSamplePath (p) + "\" not found");
    return missing.joinIntoString ("\n");
}

bool HostMirror::mirrorPad (int p)
{
    const auto index = (size_t) p;
    const auto hostPath = context.host.getPadSamplePath (p);
    // Stays true for an unchanged path, so a missing sample is reported on the tick its path
    // arrives and not 60 times a second.
    bool holdsWhatItNames = true;

    // Only what changed on the host side since the last look; the view's own
    // loads and clears hand the host the path in its own form.
    if (hostPath != mirroredPaths[index])
    {
        // Stored before the cases below, so a path is handled once even if its sample turns out to
        // be missing.
        mirroredPaths[index] = hostPath;
        const auto& viewPath = context.state.padPaths[index];
        const juce::File viewFile = viewPath.isNotEmpty() ? juce::File (viewPath) : juce::File();
        // The view's path in the form the host would store. If the host's path equals this form,
        // or just the file name, the view already has that sample: with kick.wav loaded, a host
        // path of "kick.wav" changes nothing.
        const auto viewForm = viewPath.isNotEmpty() ? storedSamplePath (context.state, viewFile) : juce::String();

        if (hostPath.isEmpty() && viewPath.isNotEmpty())
        {
            // Emptied on the host side (a restored state).
            context.state.padPaths[index] = {};
            // -1 stands for no entry in the workspace list; line by line the pad returns to its
            // empty state, including its drawn wave.
            context.state.padWorkspaceIndex[index] = -1;
            context.state.padFrames[index] = 0;
            context.state.padSampleRates[index] = 0.0;
            context.shared.padWaves[index].reset();
            padArea.showPadSample (p, false, {});
            if (p == context.shared.selectedPad)
                context.announce (ViewChange::selectedPad);
        }
        else if (hostPath.isNotEmpty() && hostPath != viewForm && hostPath != viewFile.getFileName())
        {
            const auto file = resolveSamplePath (context.state, hostPath);
            // indexOf gives -1 for a file outside the list, the same value an emptied pad has.
            context.state.padWorkspaceIndex[index] = context.state.workspaceSamples.indexOf (file);
            context.state.padPaths[index] = file.getFullPathName();

            // What the view shows is what the context.engine holds (the host loaded
            // it), never a file read again behind its back.
            const bool loaded = context.engine != nullptr && context.engine->padHasSample (p);
            // Without an engine, or with no sample in it, the pad keeps the path but shows no
            // wave, and the caller gets false.
            holdsWhatItNames = loaded;
            if (loaded)
            {
                const auto& samples = context.engine->padSample (p);
                const auto rate = static_cast<double> (context.engine->padSampleRate (p));
                context.shared.padWaves[index] = zem::ui::SampleWave::fromMono (samples.data(), static_cast<int> (samples.size()), rate);
                context.state.padSampleRates[index] = rate;
                context.state.padFrames[index] = static_cast<std::int32_t> (samples.size());
                cachePadTuning (p);
                auto& params = context.state.padRecords[index].params;
                // The trim is opened to the whole sample, since the old one belonged to another
                // file. tick compares the kit record only after this, so a restored record still
                // has its say.
                params.start = 0;
                params.end = static_cast<std::int32_t> (samples.size());
            }
            else
            {
                context.shared.padWaves[index].reset();
                context.state.padSampleRates[index] = 0.0;
                context.state.padFrames[index] = 0;
            }

            // Falls back to the host's path when the file gives no name. Backslashes are turned
            // first, so a path from another system splits too: "kits\snare.hat.wav" becomes
            // "snare.hat".
            auto name = file.getFileNameWithoutExtension();
            if (name.isEmpty())
            {
                // Named after the host's path when it names no file here.
                name = hostPath.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
                if (name.containsChar ('.'))
                    name = name.upToLastOccurrenceOf (".", false, false);
            }
            padArea.showPadSample (p, loaded, name);
            if (p == context.shared.selectedPad)
                context.announce (ViewChange::selectedPad);
        }
    }

    // Mute and solo are read on every call, whether or not the path changed. They are copied out
    // so that the engine calls and the announcement happen after the edit scope has closed.
    bool muted = false, soloed = false;
    {
        const RingModelEdit edit (context.host);
        muted = context.ringModel.padMute[index];
        soloed = context.ringModel.padSolo[index];
    }
    if (muted != context.state.padMuted[index] || soloed != context.state.padSoloed[index])
    {
        context.state.padMuted[index] = muted;
        context.state.padSoloed[index] = soloed;
        if (context.engine != nullptr)
        {
            context.engine->setPadMuted (p, muted);
            context.engine->setPadSoloed (p, soloed);
        }
        context.announce (ViewChange::padMuteSolo);
    }
    return holdsWhatItNames;
}

void HostMirror::cachePadTuning (int p)
{
    if (context.engine == nullptr || p < 0 || p >= padCount)
        return;
    const auto& settings = context.engine->padSettings (p);
    auto& record = context.state.padRecords[(size_t) p];
    // The engine holds one tuning in semitones, the view whole semitones plus cents. A tune of
    // -1.55 is -155 cents; the division cuts towards zero, so pitch is -1 and fine -55.
    const auto cents = static_cast<int> (std::nearbyint (static_cast<double> (settings.tune) * 100.0)); // halves to even
    const int semitones = std::clamp (cents / 100, -24, 24);
    record.pitch = semitones;
    // Worked out from the clamped semitones, so a tune out of range ends at both limits: 25.5
    // gives pitch 24 and 150 cents left, held at 100.
    record.fine = std::clamp (cents - semitones * 100, -100, 100);
    // Groups above 4 are shown as 4, the highest the view's record takes here.
    record.choke = std::min<int> (settings.muteGroup, 4);
    record.poly = settings.polyphony > 1;
}

} // namespace zem::tovens
