/*
 * Turns the live pads, routing, mixer and effects into a kit's JSON object and puts such an object
 * back, on disk or in memory. Writing reads the view's state and the engine's settings into a
 * `juce::var` tree. Loading applies routing, then pads, then mixer, then effects, and refreshes
 * the view after them; for each pad the sample comes before its settings, since the region is
 * limited by the sample's length. After a load or save the pads' JSON text is kept beside the
 * file, and comparing that text with the present pads later tells which listed kit they still
 * hold.
 */
#include "documents/KitDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/FolderPaths.h"
#include "documents/FxChainSettings.h"
#include "documents/JsonValue.h"
#include "documents/JsonValueVar.h"
#include "documents/ViewServices.h"
#include "dsp/DigitalDelay.h"
#include "dsp/DriveStage.h"
#include "dsp/StateVariableFilter.h"
#include "engine/PadSettings.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
    constexpr int padCount = DocumentViewState::padCount;
    constexpr int ringCount = DocumentViewState::ringCount;

    // The index must not be negative: the cast would turn -1 into the largest size_t and index far
    // outside the array.
    std::size_t at (int i) noexcept { return static_cast<std::size_t> (i); }

    /** A new object, held by `holder` (its properties are put through the
        reference: a var finds its object by a dynamic cast each time). */
    juce::DynamicObject& newObject (juce::var& holder)
    {
        // `holder` takes the counted reference to the object before the function returns, so the
        // returned reference is good only while `holder` or a copy of it lives.
        auto* object = new juce::DynamicObject();
        holder = juce::var (object);
        return *object;
    }

    // A key already there has its value replaced, a new one is appended, so the order of the `put`
    // calls is the order of the properties in the written kit.
    void put (juce::DynamicObject& object, const juce::Identifier& key, juce::var value)
    {
        object.getProperties().set (key, std::move (value));
    }

    /** The names of the kit's properties, made once: a name made from its
        text looks it up in JUCE's string pool (a lock and a search), which
        the undo poll would do some 500 times a quarter second. Made on first
        use, so after the pool itself; any thread. */
    struct KitKeys
    {
        // These texts are the document's format. The reading functions below look properties up by
        // the same words written as literals, so a name changed here must be changed there too,
        // and kits already saved would lose that property.
        const juce::Identifier file { "file" }, semitones { "semitones" }, cents { "cents" }, start { "start" },
            end { "end" }, attackMs { "attackMs" }, releaseMs { "releaseMs" }, reverse { "reverse" },
            loop { "loop" }, poly { "poly" }, pitch { "pitch" }, gain { "gain" }, muteGroup { "muteGroup" },
            polyphony { "polyphony" }, muted { "muted" }, soloed { "soloed" }, filterType { "filterType" },
            filterStyle { "filterStyle" }, filterCutoff { "filterCutoff" }, filterRes { "filterRes" },
            filterMix { "filterMix" }, filterOn { "filterOn" }, distStyle { "distStyle" }, distDrive { "distDrive" },
            distMix { "distMix" }, distLevel { "distLevel" }, distOn { "distOn" }, filterFirst { "filterFirst" };
        const juce::Identifier centrePad { "centrePad" }, multiSource { "multiSource" }, multiInput { "multiInput" },
            playOnSelect { "playOnSelect" }, ringPadMasks { "ringPadMasks" }, ringPadInverts { "ringPadInverts" },
            pads { "pads" }, sends { "sends" }, pans { "pans" }, busReverb { "busReverb" },
            sendPreFader { "sendPreFader" }, busDelay { "busDelay" }, fx { "fx" }, workspace { "workspace" };
        const juce::Identifier enabled { "enabled" }, size { "size" }, decaySec { "decaySec" },
            preDelayMs { "preDelayMs" }, dampingHz { "dampingHz" }, lowCutHz { "lowCutHz" };
        const juce::Identifier type { "type" }, sync { "sync" }, division { "division" }, timeSec { "timeSec" },
            feedback { "feedback" }, toneHz { "toneHz" }, analogTimeSec { "analogTimeSec" },
            analogFeedback { "analogFeedback" }, warmth { "warmth" }, wobble { "wobble" }, freeze { "freeze" };
        const juce::var analog { "analog" }, digital { "digital" };
    };

    // A function-local static is built on the first call, and C++ makes other threads wait until
    // it is complete. Later calls only return the reference.
    const KitKeys& keys()
    {
        static const KitKeys names;
        return names;
    }

    // The caller deals with what comes out: `limited` replaces an infinity by its fallback, while
    // `readClampedNumber` takes it to the nearer bound.
    float toFloat (const juce::var& v) { return static_cast<float> (static_cast<double> (v)); }

    /** A level or pan from a document: non-finite values count as the fallback. */
    float limited (float v, float lo, float hi, float fallback) noexcept
    {
        // The finite test has to come before the clamp, because std::clamp hands a NaN back
        // unchanged: both of its comparisons are false.
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    }

    /** A number of a pad object as the engine would hold it: its default when
        missing or not finite (1e999, "nan"), else limited to lo..hi. */
    float padNumber (const juce::var& pad, const juce::Identifier& key, double fallback, double lo, double hi)
    {
        // With a range of 20 to 20000, a cutoff of 50000 becomes 20000 and a NaN becomes the
        // fallback. The fallback is not limited in that second case, so callers must pass one that
        // lies inside lo..hi.
        const auto v = doubleProperty (pad, key, fallback);
        return static_cast<float> (std::isfinite (v) ? std::clamp (v, lo, hi) : fallback);
    }

    // A fade time for the pad record, kept as a double and allowed to be 0. The shortest fades the
    // engine is given are applied later, in `applyPadObject`, so they don't end up in the record
    // or a saved kit.
    double padMs (const juce::var& pad, const juce::Identifier& key)
    {
        const auto v = doubleProperty (pad, key, 0.0);
        return std::isfinite (v) ? std::clamp (v, 0.0, padRecordRange::maxFadeMs) : 0.0;
    }

    /** An integer of a pad object limited to lo..hi (numbers beyond the int range give its bound first). */
    int padInteger (const juce::var& pad, const juce::Identifier& key, int fallback, int lo, int hi)
    {
        return std::clamp (intProperty (pad, key, fallback), lo, hi);
    }

    // Sample, region, fades and semitone values come from the pad record; tuning, level and tone
    // settings come from the engine. The result is both saved and compared as text by `heldKitId`,
    // so a property added here also decides whether the pads still count as holding a kit.
    juce::var padJson (DocumentView& view, int pad)
    {
        const auto& state = view.state();
        const auto& record = state.padRecords[at (pad)];
        const auto& p = view.engine().padSettings (pad);
        const auto& path = state.padPaths[at (pad)];

        const auto& k = keys();
        // An empty path stays empty, an absolute one is given the form in which kits store it, and
        // one that does not start with '/' is written back just as it is held.
        const juce::String file = path.isEmpty() ? juce::String()
                                  : path.startsWithChar ('/') ? storedSamplePath (state, juce::File (path))
                                                              : path;
        juce::var object;
        // All at once: a property put alone is first looked for among those already set.
        newObject (object).getProperties() = juce::NamedValueSet {
            { k.file, file },
            { k.semitones, record.pitch },
            { k.cents, record.fine },
            { k.start, record.params.start },
            { k.end, record.params.end },
            { k.attackMs, record.params.attack },
            { k.releaseMs, record.params.release },
            { k.reverse, record.params.reverse },
            { k.loop, record.params.playMode },
            { k.poly, record.poly },
            { k.pitch, static_cast<double> (p.tune) },
            { k.gain, static_cast<double> (p.gain) },
            { k.muteGroup, static_cast<int> (p.muteGroup) },
            { k.polyphony, p.polyphony },
            { k.muted, p.muted },
            { k.soloed, p.soloed },
            { k.filterType, static_cast<int> (p.filterType) },
            { k.filterStyle, static_cast<int> (p.filterStyle) },
            { k.filterCutoff, static_cast<double> (p.filterCutoff) },
            { k.filterRes, static_cast<double> (p.filterResonance) },
            { k.filterMix, static_cast<double> (p.filterMix) },
            { k.filterOn, p.filterOn },
            { k.distStyle, static_cast<int> (p.driveStyle) },
            { k.distDrive, static_cast<double> (p.drive) },
            { k.distMix, static_cast<double> (p.driveMix) },
            { k.distLevel, static_cast<double> (p.driveLevel) },
            { k.distOn, p.driveOn },
            { k.filterFirst, p.filterFirst }
        };
        return object;
    }

    // One integer per ring, with one bit per pad: bit 0 stands for pad 1, so pads 1 and 3 together
    // give 5. Widening from 16 bits keeps the numbers non-negative.
    juce::var maskArray (const std::array<std::uint16_t, ringCount>& masks)
    {
        juce::Array<juce::var> list;
        for (auto m : masks)
            list.add (static_cast<int> (m));
        return list;
    }

    // Rings beyond the end of the list keep the mask they had, and entries beyond the last ring
    // are ignored. Only the low 16 bits of an entry are kept.
    void readMasks (const juce::Array<juce::var>& list, std::array<std::uint16_t, ringCount>& masks)
    {
        for (int r = 0; r < std::min (ringCount, list.size()); ++r)
            masks[at (r)] = static_cast<std::uint16_t> (varToInt (list.getReference (r)));
    }

    /** Pad record fields derived from the engine's stored tune, choke and voices. */
    void derivePadRecord (PadRecord& record, const PadSettings& p)
    {
        // Tune is stored as given; keep the cents sum inside a safe integer range.
        const auto cents = static_cast<long long> (std::rint (std::clamp (static_cast<double> (p.tune) * 100.0, -1.0e7, 1.0e7)));
        // Both limits are widened to long long so that std::clamp sees one type for all its
        // arguments.
        const long long maxSemis = padRecordRange::maxSemitones, maxCents = padRecordRange::maxCents;
        // The division truncates toward zero, so semitones and cents share a sign: a tune of -3.25
        // gives -325 cents, then -3 semitones and -25 cents. What a limited semitone count leaves
        // over goes to the cents, which are limited in turn.
        const auto semis = std::clamp (cents / 100, -maxSemis, maxSemis);
        record.pitch = static_cast<std::int32_t> (semis);
        record.fine = static_cast<std::int32_t> (std::clamp (cents - 100 * semis, -maxCents, maxCents));
        // The engine's voice count is reduced to a yes or no here: any count above 1 makes the pad
        // poly, and `applyPadObject` later posts 4 voices for it.
        record.choke = std::min<int> (p.muteGroup, padRecordRange::maxChoke);
        record.poly = p.polyphony > 1;
    }
} // namespace

// An infinity ends at the nearer bound here, unlike in `limited`: with bounds 0.3 and 20, plus
// infinity gives 20. A missing property takes the fallback, which then passes through the same
// bounds.
float readClampedNumber (const juce::var& object, const juce::Identifier& key, float fallback, float lo, float hi)
{
    auto v = hasProperty (object, key) ? toFloat (object[key]) : fallback;

    // This must precede the two comparisons: both are false for a NaN, which would then be
    // returned as it is.
    if (std::isnan (v))
        v = fallback;
    if (v > hi)
        return hi;
    if (v < lo)
        return lo;
    return v;
}

// A pad is known only by its position in the array, so every pad is written, empty ones too;
// leaving one out would shift the settings of those after it at loading.
juce::var kitPadsJson (DocumentView& view)
{
    juce::Array<juce::var> pads;
    for (int i = 0; i < padCount; ++i)
        pads.add (padJson (view, i));
    return pads;
}

// The name table is built on the first call from a default chain and shared by later calls.
// Settings whose block has a key that the default chain lacks still come out right, by way of the
// text at the end.
juce::var fxChainJson (const FxChainSettings& settings)
{
    // The block's own writer sorts its keys; JUCE's parser keeps that
    // order. The tree is what the parser makes of the block's text, made
    // without the text where the conversion can vouch for it.
    static const JsonKeyNames names (writeFxChain (FxChainSettings()));
    const auto block = writeFxChain (settings);
    if (auto converted = juceVarOfJsonText (block, names))
        return std::move (*converted);
    return parseJuceJsonOrVoid (block.toText());
}

juce::var makeKitJson (DocumentView& view)
{
    // `kit` owns the new object before it is filled, so the reference handed to `addKitProperties`
    // stays good through the call.
    juce::var kit;
    addKitProperties (newObject (kit), view, fxChainJson (captureFxChain (view)));
    return kit;
}

// Adds to an object the caller already has and takes the effects tree as an argument, so it
// captures no effects itself. It only reads the view's state and engine.
void addKitProperties (juce::DynamicObject& kit, DocumentView& view, const juce::var& fx)
{
    const auto& state = view.state();
    const auto& bus = view.engine().busSettings();
    const auto& k = keys();

    // Pads count from 0 in the state and from 1 in the document; `applyKitRouting` takes the 1 off
    // again.
    put (kit, k.centrePad, state.centrePad + 1);
    put (kit, k.multiSource, state.multiSource);
    put (kit, k.multiInput, state.multiInput);
    put (kit, k.playOnSelect, state.playOnSelect);
    put (kit, k.ringPadMasks, maskArray (state.ringPadMasks));
    put (kit, k.ringPadInverts, maskArray (state.ringPadInverts));

    juce::Array<juce::var> sends, pans;
    for (int i = 0; i < padCount; ++i)
    {
        // Each pad's two sends form an array of their own inside `sends`. `applyKitMixer` skips an
        // entry that is not an array of at least two values. Levels are widened to double, the
        // floating-point type a var holds.
        sends.add (juce::Array<juce::var> { static_cast<double> (state.sends[at (i)][0]),
                                            static_cast<double> (state.sends[at (i)][1]) });
        pans.add (static_cast<double> (state.pans[at (i)]));
    }
    put (kit, k.pads, kitPadsJson (view));
    put (kit, k.sends, sends);
    put (kit, k.pans, pans);

    juce::var reverbObject;
    auto& reverb = newObject (reverbObject);
    put (reverb, k.enabled, bus.reverb.enabled);
    put (reverb, k.size, static_cast<double> (bus.reverb.size));
    put (reverb, k.decaySec, static_cast<double> (bus.reverb.decaySec));
    put (reverb, k.preDelayMs, static_cast<double> (bus.reverb.preDelayMs));
    put (reverb, k.dampingHz, static_cast<double> (bus.reverb.dampingHz));
    put (reverb, k.lowCutHz, static_cast<double> (bus.reverb.lowCutHz));
    put (kit, k.busReverb, reverbObject);

    put (kit, k.sendPreFader, juce::Array<juce::var> { bus.sendPreFader[0], bus.sendPreFader[1] });

    const auto& d = bus.delay;
    juce::var delayObject;
    auto& delay = newObject (delayObject);
    put (delay, k.enabled, d.enabled);
    // Any model but 0 is written as the word "analog". Reading back, exactly that word gives model
    // 1 and anything else gives 0.
    put (delay, k.type, d.model != 0 ? k.analog : k.digital);
    put (delay, k.sync, state.delaySync);
    put (delay, k.division, state.delayDivision);
    // The digital time is written even while sync is on. At loading, a synced delay replaces it by
    // a time worked out from the tempo of that moment.
    put (delay, k.timeSec, static_cast<double> (d.digitalTimeSec));
    put (delay, k.feedback, static_cast<double> (d.digitalFeedback));
    put (delay, k.toneHz, static_cast<double> (d.digitalToneHz));
    put (delay, k.analogTimeSec, static_cast<double> (d.analogTimeSec));
    put (delay, k.analogFeedback, static_cast<double> (d.analogFeedback));
    put (delay, k.warmth, static_cast<double> (d.warmth));
    put (delay, k.wobble, static_cast<double> (d.wobble));
    put (delay, k.freeze, d.freeze);
    put (kit, k.busDelay, delayObject);

    put (kit, k.fx, fx);
    // What the relative "file" paths are relative to, so that the kit finds
    // its own files while another workspace is chosen.
    if (state.workspaceFolder.getFullPathName().isNotEmpty())
        put (kit, k.workspace, state.workspaceFolder.getFullPathName());
}

// Switches missing from the kit go to their defaults, not to what was set before. Ring masks are
// different: with neither form of the list in the kit, the rings keep their present pads.
void applyKitRouting (DocumentView& view, const juce::var& kit)
{
    auto& state = view.state();

    // The subtraction is done in long long because INT_MIN - 1 would overflow an int. A document
    // value of 1 gives pad 0, and 0 or less is also held to pad 0.
    state.centrePad = static_cast<int> (std::clamp (static_cast<long long> (intProperty (kit, "centrePad", 1)) - 1, 0LL,
                                                    static_cast<long long> (padCount - 1)));
    state.multiSource = boolProperty (kit, "multiSource", true);
    state.multiInput = boolProperty (kit, "multiInput", true);
    state.playOnSelect = boolProperty (kit, "playOnSelect", true);
    view.refreshRoutingSwitches();

    // The mask list wins when a kit has both; "ringPads", which names a single pad per ring, is
    // read only in its absence.
    if (const auto* masks = kit["ringPadMasks"].getArray())
    {
        readMasks (*masks, state.ringPadMasks);
    }
    else if (const auto* older = kit["ringPads"].getArray())
    {
        for (int r = 0; r < std::min (ringCount, older->size()); ++r)
        {
            // Pad numbers count from 1 here, and the clamp keeps the shift below from being
            // negative. Pad 3 becomes 1 << 2, the mask 4.
            const auto p = std::clamp (varToInt (older->getReference (r)), 1, padCount);
            state.ringPadMasks[at (r)] = static_cast<std::uint16_t> (1u << (p - 1));
        }
    }

    // Without the list every inversion is switched off, so that those of the previous kit don't
    // act on the masks just read.
    if (const auto* inverts = kit["ringPadInverts"].getArray())
        readMasks (*inverts, state.ringPadInverts);
    else
        state.ringPadInverts.fill (0);
}

namespace
{
    /** A pad object's sample (step 2 of a kit's pads): the pad keeps, loads,
        empties or marks missing what "file" names; a skip is noted. */
    void applyPadFile (DocumentView& view, int i, const juce::var& e, const juce::File& savedWorkspace,
                       juce::StringArray& skipped)
    {
        auto& state = view.state();
        auto& engine = view.engine();

        // A file that is missing or does not load leaves the pad empty (never
        // the sound it had before), named and reported.
        const auto file = e["file"].toString();
        // No file named means an empty pad. It is cleared only if it has a path, so a pad that is
        // already empty is left untouched.
        if (file.isEmpty())
        {
            if (state.padPaths[at (i)].isNotEmpty())
                clearPad (view, i);
            return;
        }

        // The workspace saved in the kit is passed along with the state, because the stored path
        // may be relative to that folder and not to the one chosen now.
        const auto resolved = resolveSamplePath (state, file, savedWorkspace);
        // The sample is kept without loading it again only if the file exists, its path is the
        // pad's own and the engine really has a sample. A pad that has the path but no sound
        // therefore goes on to the load.
        const bool same = resolved.getFullPathName().isNotEmpty() && resolved.existsAsFile()
                          && resolved.getFullPathName() == state.padPaths[at (i)] && engine.padHasSample (i);
        if (same)
            return;

        // The lambda is called on the spot and does the loading itself as its last step, so it
        // must run exactly once. An empty text means that the sample loaded.
        const auto why = [&]() -> juce::String
        {
            if (resolved.getFullPathName().isEmpty())
                return "sample \"" + file + "\" not found";
            if (! resolved.existsAsFile())
                return "sample \"" + file + "\" not found (" + resolved.getFullPathName() + ")";
            const auto loaded = loadPadSample (view, i, resolved);
            return loaded.failed() ? loaded.getErrorMessage() : juce::String();
        }();

        if (why.isNotEmpty())
        {
            // Pad numbers in messages count from 1. A resolved path stays with the pad as missing,
            // so it can still be named; with no path to name, the pad is just cleared.
            skipped.add ("Pad " + juce::String (i + 1) + ": " + why);
            if (resolved.getFullPathName().isNotEmpty())
                markPadMissing (view, i, resolved);
            else
                clearPad (view, i);
        }
    }

    /** Everything of a pad object but its sample (steps 3 to 15), on the
        sample the pad holds now; `before` is the pad's settings before the kit. */
    void applyPadObject (DocumentView& view, int i, const juce::var& e, bool replaceMixer, const PadSettings& before)
    {
        // Order matters throughout: the document's values go to the engine, the record is derived
        // from them, and the finished record is then posted back for region, tune, choke group and
        // voices. The later posts decide what the pad plays.
        auto& state = view.state();
        auto& engine = view.engine();
        auto& model = view.ringModel();

        // Every value is held to its range here, as the engine's audio side
        // holds it, so the pad record, the engine's own record and a kit
        // saved again never keep an infinity, a NaN or INT_MAX.
        engine.setPadTune (i, padNumber (e, "pitch", 0.0, -padRange::maxTune, padRange::maxTune));
        // Without `replaceMixer` the pad keeps the level it had before the kit, and likewise its
        // mute and solo further down.
        engine.setPadGain (i, replaceMixer ? padNumber (e, "gain", loadedPadGain, 0.0, padRange::maxGain) : before.gain);
        engine.setPadMuteGroup (i, static_cast<std::uint8_t> (intProperty (e, "muteGroup", 0)));
        engine.setPadPolyphony (i, padInteger (e, "polyphony", 1, 1, padRange::maxPolyphony));

        auto& record = state.padRecords[at (i)];
        // Needs the tune, mute group and polyphony set just above, since it reads them back from
        // the engine. It is what a kit without "semitones" relies on.
        derivePadRecord (record, engine.padSettings (i));

        // The separate semitone and cent values take precedence over those derived from "pitch".
        // The choke group has no such second form and stays as derived.
        if (hasProperty (e, "semitones"))
        {
            record.pitch = padInteger (e, "semitones", 0, -padRecordRange::maxSemitones, padRecordRange::maxSemitones);
            record.fine = padInteger (e, "cents", 0, -padRecordRange::maxCents, padRecordRange::maxCents);
            record.poly = boolProperty (e, "poly", false);
        }

        // region in frames of the loaded sample
        auto& params = record.params;
        // The length is that of the sample the pad holds at this moment, so the file step has to
        // be finished first. For an empty pad with length 0 the whole region becomes 0..0.
        const auto length = state.padFrames[at (i)];
        auto start = intProperty (e, "start", 0);
        start = start < 0 ? 0 : std::min (start, length);
        auto end = intProperty (e, "end", length);
        end = end < start ? start : std::min (end, length);
        // An end at or before the start means play to the end of the sample. With 1000 frames,
        // start 400 and end 300, the end is first raised to 400 and then set to 1000.
        if (end <= start)
            end = length;
        params.start = start;
        params.end = end;
        params.attack = padMs (e, "attackMs");
        params.release = padMs (e, "releaseMs");
        params.reverse = boolProperty (e, "reverse", false);
        params.playMode = std::clamp (intProperty (e, "loop", 0), 0, 2);

        // The record holds the level in decibels: a gain of 1 gives 0 dB and 0.5 about -6 dB. Zero
        // is handled apart, since its logarithm is minus infinity.
        const auto gain = engine.padSettings (i).gain;
        params.gain = gain > 0.0f ? std::clamp (20.0f * std::log10 (gain), padRecordRange::minGainDb, padRecordRange::maxGainDb)
                                  : padRecordRange::minGainDb;

        // The fallback rate keeps the division below from dividing by zero when the pad has no
        // known rate. At 48000 Hz, frame 24000 lies at 500 ms.
        const auto rate = state.padSampleRates[at (i)] > 0.0 ? state.padSampleRates[at (i)] : 48000.0;
        const auto msPerFrame = 1000.0 / rate;
        // Only the engine gets the minimum fades of 0.7 and 2.7 ms; the record keeps what the kit
        // said, even 0. `padRecordAsPlayed` repeats these expressions and tests for equality, so a
        // change here has to be made there too.
        engine.setPadRegion (i, static_cast<float> (start * msPerFrame), static_cast<float> (end * msPerFrame),
                             static_cast<float> (std::max (params.attack, 0.7)),
                             static_cast<float> (std::max (params.release, 2.7)));
        engine.setPadPlayback (i, params.reverse, static_cast<std::uint8_t> (params.playMode));
        // From here on the record decides: tune, choke group and voices are posted once more from
        // it. A looping pad gets one voice even when marked poly, and a poly one without loop gets
        // 4, whatever "polyphony" said.
        engine.setPadTune (i, static_cast<float> (record.pitch) + static_cast<float> (record.fine) / 100.0f);
        engine.setPadMuteGroup (i, static_cast<std::uint8_t> (record.choke));
        engine.setPadPolyphony (i, params.playMode == 0 && record.poly ? 4 : 1);

        // Reads the old loop flag, so it must come before the flag is updated. A pad that looped
        // until now is released as well as one that will loop; a pad that does neither is left to
        // play on.
        if (state.padLooping[at (i)] || params.playMode != 0)
            engine.releasePad (i);
        state.padLooping[at (i)] = params.playMode != 0;

        // Mute and solo are held in three places, the engine, the state and the ring model, and
        // all three are written before the model is published, so that it doesn't go out with a
        // stale flag.
        const bool muted = replaceMixer ? boolProperty (e, "muted", false) : before.muted;
        const bool soloed = replaceMixer ? boolProperty (e, "soloed", false) : before.soloed;
        engine.setPadMuted (i, muted);
        engine.setPadSoloed (i, soloed);
        state.padMuted[at (i)] = muted;
        state.padSoloed[at (i)] = soloed;
        model.padMute[at (i)] = muted;
        model.padSolo[at (i)] = soloed;
        view.publishRingModel();

        using Filter = zem::dsp::StateVariableFilter;
        using Drive = zem::dsp::DriveStage;
        // A tone property missing from the kit takes the default given here and not the pad's
        // previous setting, whether or not the mixer is replaced.
        engine.setPadFilterType (i, static_cast<std::uint8_t> (padInteger (e, "filterType", 0, 0, 2)));
        engine.setPadFilterStyle (i, static_cast<std::uint8_t> (padInteger (e, "filterStyle", 3, 0, 3)));
        engine.setPadFilterCutoff (i, padNumber (e, "filterCutoff", 20000.0, 20.0, 20000.0));
        engine.setPadFilterResonance (i, padNumber (e, "filterRes", 0.7, Filter::minResonance, Filter::maxResonance));
        engine.setPadFilterMix (i, padNumber (e, "filterMix", 1.0, 0.0, 1.0));
        engine.setPadFilterOn (i, boolProperty (e, "filterOn", false));
        engine.setPadDriveStyle (i, static_cast<std::uint8_t> (padInteger (e, "distStyle", 1, 0, 4)));
        engine.setPadDrive (i, padNumber (e, "distDrive", 1.0, 0.0, Drive::maxDrive));
        engine.setPadDriveMix (i, padNumber (e, "distMix", 1.0, 0.0, 1.0));
        engine.setPadDriveLevel (i, padNumber (e, "distLevel", 1.0, 0.0, Drive::maxLevel));
        engine.setPadDriveOn (i, boolProperty (e, "distOn", false));
        engine.setPadFilterFirst (i, boolProperty (e, "filterFirst", true));
    }
} // namespace

// Returns one message for each pad whose sample could not be had; such a pad still gets its
// settings. A kit without a "pads" array changes nothing, and pads beyond the end of a shorter
// array stay as they are.
juce::StringArray applyKitPads (DocumentView& view, const juce::var& kit, bool replaceMixer)
{
    juce::StringArray skipped;
    const auto* pads = kit["pads"].getArray();

    if (pads == nullptr)
        return skipped;

    // Worked out once, since all the pads of a kit share the folder it was saved with.
    const auto savedWorkspace = savedWorkspaceFolder (kit["workspace"].toString());
    for (int i = 0; i < std::min (padCount, pads->size()); ++i)
    {
        const auto& e = pads->getReference (i);
        // A copy taken before the file step, so whatever clearing or loading does to the pad's
        // settings can't reach the gain, mute and solo that are to be kept.
        const auto before = view.engine().padSettings (i);
        applyPadFile (view, i, e, savedWorkspace, skipped);
        applyPadObject (view, i, e, replaceMixer, before);
    }
    return skipped;
}

// The pad settings of a kit without its samples: "file" is not read, and each region is limited to
// the sample the pad already holds.
void applyKitPadSettings (DocumentView& view, const juce::var& kit, bool replaceMixer)
{
    const auto* pads = kit["pads"].getArray();
    if (pads == nullptr)
        return;
    for (int i = 0; i < std::min (padCount, pads->size()); ++i)
        applyPadObject (view, i, pads->getReference (i), replaceMixer, view.engine().padSettings (i));
}

// Changes neither argument and returns a corrected copy. Where record and engine agree the held
// values stay, so whole frames and short fades survive without a trip through float milliseconds.
PadRecord padRecordAsPlayed (const PadRecord& held, const PadSettings& p, std::int32_t frames, double rateHz)
{
    // Field by field: what the record posts (applyKitPads' steps 11 and 12)
    // is compared with what the engine holds; where they differ, the
    // engine's wins and the record is derived from it.
    auto record = held;
    // The fallback rate must be the one `applyPadObject` uses, or an unchanged region would
    // compare as different.
    const auto msPerFrame = 1000.0 / (rateHz > 0.0 ? rateHz : 48000.0);
    auto& params = record.params;

    // Builds the same float sum, choke group and voice count that were posted and compares them
    // exactly. One difference is enough to derive all four fields anew.
    if (static_cast<float> (record.pitch) + static_cast<float> (record.fine) / 100.0f != p.tune
        || record.choke != std::min<int> (p.muteGroup, 4)
        || (params.playMode == 0 && record.poly ? 4 : 1) != p.polyphony)
    {
        derivePadRecord (record, p);
    }

    if (static_cast<float> (params.start * msPerFrame) != p.startMs
        || static_cast<float> (params.end * msPerFrame) != p.endMs)
    {
        // The inverse of the posting: 500 ms at 48000 Hz gives frame 24000, rounded and held to
        // 0..frames. A negative frame count is taken as 0, which keeps the clamp's bounds in
        // order.
        const auto toFrames = [&] (float ms)
        {
            const auto f = std::isfinite (ms) ? std::llround (static_cast<double> (ms) / msPerFrame) : 0LL;
            return static_cast<std::int32_t> (std::clamp<long long> (f, 0, std::max (frames, 0)));
        };
        params.start = toFrames (p.startMs);
        // Limited from below by the start, so the region can't end before it begins.
        params.end = std::max (toFrames (p.endMs), params.start);
    }
    // Compared after applying the minimum: a held attack of 0 was posted as 0.7, so an engine
    // value of 0.7 leaves the 0 in place. The release works the same way with 2.7.
    if (static_cast<float> (std::max (params.attack, 0.7)) != p.attackMs)
        params.attack = static_cast<double> (p.attackMs);
    if (static_cast<float> (std::max (params.release, 2.7)) != p.releaseMs)
        params.release = static_cast<double> (p.releaseMs);
    // These three are taken from the engine without a comparison, the gain being turned into
    // decibels as in `applyPadObject`.
    params.reverse = p.reverse;
    params.playMode = std::clamp<int> (p.loopMode, 0, 2);
    params.gain = p.gain > 0.0f ? std::clamp (20.0f * std::log10 (p.gain), -24.0f, 6.0f) : -24.0f;
    return record;
}

// Missing parts are treated differently: sends absent from the kit keep their levels, pans go to
// the centre, pre-fader switches go off, and a bus without its block is replaced by disabled
// defaults.
void applyKitMixer (DocumentView& view, const juce::var& kit)
{
    auto& state = view.state();
    auto& engine = view.engine();

    if (const auto* sends = kit["sends"].getArray())
        for (int i = 0; i < std::min (padCount, sends->size()); ++i)
            if (const auto* pair = sends->getReference (i).getArray(); pair != nullptr && pair->size() >= 2)
                for (int s = 0; s < 2; ++s)
                    state.sends[at (i)][at (s)] = limited (toFloat (pair->getReference (s)), 0.0f, 1.0f, 0.0f);

    const auto* pans = kit["pans"].getArray();
    // Runs over every pad and not just over the list, so pads beyond the end of a short list are
    // centred too.
    for (int i = 0; i < padCount; ++i)
        state.pans[at (i)] = pans != nullptr && i < pans->size() ? limited (toFloat (pans->getReference (i)), -1.0f, 1.0f, 0.0f)
                                                                  : 0.0f;

    // All sends are posted, including those the kit did not mention, so that the engine matches
    // the state afterwards.
    for (int i = 0; i < padCount; ++i)
        for (int s = 0; s < 2; ++s)
            engine.setPadSend (i, s, state.sends[at (i)][at (s)]);

    const auto* modes = kit["sendPreFader"].getArray();
    for (int s = 0; s < 2; ++s)
        engine.setSendPreFader (s, modes != nullptr && s < modes->size() && static_cast<bool> (modes->getReference (s)));
    view.refreshSendModes();

    // Starts out disabled so that a kit without a reverb block switches the reverb off and doesn't
    // leave the previous one sounding.
    ReverbSettings reverb;
    reverb.enabled = false;
    if (const auto& r = kit["busReverb"]; isJsonObject (r))
    {
        reverb.enabled = boolProperty (r, "enabled", false);
        reverb.size = readClampedNumber (r, "size", 0.5f, 0.0f, 1.0f);
        reverb.decaySec = readClampedNumber (r, "decaySec", 2.0f, 0.3f, 20.0f);
        reverb.preDelayMs = readClampedNumber (r, "preDelayMs", 10.0f, 0.0f, 250.0f);
        reverb.dampingHz = readClampedNumber (r, "dampingHz", 8000.0f, 1000.0f, 20000.0f);
        reverb.lowCutHz = readClampedNumber (r, "lowCutHz", 120.0f, 20.0f, 1000.0f);
    }
    engine.setReverb (reverb);
    view.refreshReverbCard();

    DelaySettings delay;
    delay.enabled = false;
    // Sync and division belong to the state and not to the delay settings, so they are reset on
    // their own for a kit without a delay block.
    state.delaySync = false;
    state.delayDivision = 0;
    if (const auto& d = kit["busDelay"]; isJsonObject (d))
    {
        delay.enabled = boolProperty (d, "enabled", false);
        delay.model = d["type"].toString() == "analog" ? 1 : 0;
        state.delaySync = boolProperty (d, "sync", false);
        state.delayDivision = std::clamp (intProperty (d, "division", 0), 0, 7);
        delay.digitalTimeSec = readClampedNumber (d, "timeSec", 0.375f, 0.02f, 2.0f);
        delay.digitalFeedback = readClampedNumber (d, "feedback", 0.4f, 0.0f, 0.95f);
        delay.digitalToneHz = readClampedNumber (d, "toneHz", 5000.0f, 1200.0f, 16000.0f);
        delay.analogTimeSec = readClampedNumber (d, "analogTimeSec", 0.35f, 0.04f, 1.0f);
        delay.analogFeedback = readClampedNumber (d, "analogFeedback", 0.45f, 0.0f, 1.1f);
        delay.warmth = readClampedNumber (d, "warmth", 0.5f, 0.0f, 1.0f);
        delay.wobble = readClampedNumber (d, "wobble", 0.3f, 0.0f, 1.0f);
        delay.freeze = boolProperty (d, "freeze", false);

        // With sync on, the stored time gives way to one computed from the division and the
        // present tempo, and this has to happen before the settings are posted. Only the digital
        // time follows; the analog time stays as read.
        if (state.delaySync)
            delay.digitalTimeSec = zem::dsp::DigitalDelay::syncedTime (state.delayDivision,
                                                                       static_cast<float> (view.ringModel().bpm));
    }
    engine.setDelay (delay);
    view.refreshDelayCards();
}

// A kit without an "fx" object still replaces the chain, with default settings. To keep the
// present effects a caller passes `KitFx::keep` and this function is not reached.
void applyKitFx (DocumentView& view, const juce::var& kit)
{
    FxChainSettings fx;

    if (const auto& block = kit["fx"]; isJsonObject (block))
    {
        try
        {
            // The chain's reader takes a JsonValue and not a var, so the block is written as text
            // and parsed again. A parse that throws leaves `fx` at its defaults.
            const auto text = jsonText (block, JsonLayout::multiLine).toStdString();
            fx.readFxChain (JsonValue::parse (text));
        }
        catch (...)
        {
            // The block keeps what it had read: defaults at worst.
        }
    }
    applyFxChain (view, fx);
}

// `replaceMixer` governs two things: whether pads take gain, mute and solo from the kit, and
// whether sends, pans and buses are applied at all. The view is refreshed at the end, once all the
// parts are in place.
juce::StringArray applyKitDocument (DocumentView& view, const juce::var& kit, KitLoadOptions options, KitFx fx)
{
    if (options.ringAssignments)
        applyKitRouting (view, kit);
    auto skipped = applyKitPads (view, kit, options.replaceMixer);
    if (options.replaceMixer)
        applyKitMixer (view, kit);
    if (fx == KitFx::apply)
        applyKitFx (view, kit);

    refreshRingControls (view);
    view.refreshMixer();
    view.refreshSelectedPad();
    view.updateStatusLine();
    return skipped;
}

// A file that can't be read as an object is turned down before anything changes. Samples that
// could not be had don't make the load fail: the result is ok and lists them.
DocumentLoad loadKitFile (DocumentView& view, const juce::File& file, KitLoadOptions options, KitFx fx)
{
    const auto read = readJsonObjectFile (file, "kit");

    if (! read.isObject())
        return DocumentLoad::failure ("Kit not loaded: " + read.error);

    auto skipped = applyKitDocument (view, read.value, options, fx);
    // Must follow the applying, because it records the pads as they are at that moment.
    holdKit (view, file);
    return { true, {}, std::move (skipped) };
}

juce::Result saveKitFile (DocumentView& view, const juce::File& file)
{
    const auto written = writeJsonFile (file, makeKitJson (view), JsonLayout::singleLine);

    // A failed write leaves both the held kits and the list alone; only the status line is updated
    // either way.
    if (written.wasOk())
    {
        holdKit (view, file); // the pads hold the kit just saved: the box names it
        // A new file is not in the list yet when it is held, so its selection is 0 at first. This
        // rescan finds the file and selects it.
        refreshKitList (view);
    }
    view.updateStatusLine();
    return written;
}

// The selection is a position in the list and a rescan can shift positions, so it is worked out
// again from the pads after the new list is in place.
void refreshKitList (DocumentView& view)
{
    auto& state = view.state();
    state.kitFiles = listWorkspaceFiles (state.workspaceFolder, "*.zkit");

    juce::StringArray names;
    for (const auto& f : state.kitFiles)
        names.add (fileStemOf (f));

    // A kit the pads still hold stays named (a rescan that loads nothing).
    state.selectedKit = heldKitId (view);
    view.refreshKitBox (names, state.selectedKit);
}

// Notes that the pads as they are now are this file's kit, by keeping their JSON text. Later edits
// make the texts differ, and undoing those edits makes them match again.
void holdKit (DocumentView& view, const juce::File& file)
{
    auto& state = view.state();
    auto& held = state.heldKits;
    // An earlier entry for the same file goes first, so a file appears once and the newest entry
    // is at the back.
    held.erase (std::remove_if (held.begin(), held.end(), [&file] (const HeldKit& k) { return k.file == file; }), held.end());
    held.push_back ({ file, jsonText (kitPadsJson (view), JsonLayout::singleLine) });
    // One entry is added per call, so dropping the single oldest is enough to return to the limit.
    if (held.size() > DocumentViewState::maxHeldKits)
        held.erase (held.begin());
    // Selections count from 1. A file not in the list has index -1 and so gives 0, meaning none.
    state.selectedKit = state.kitFiles.indexOf (file) + 1;
}

// Returns the position, counted from 1, of the listed kit whose pads match the present ones, or 0.
// With nothing held it returns before building the text of all the pads.
int heldKitId (DocumentView& view)
{
    const auto& state = view.state();
    if (state.heldKits.empty())
        return 0;

    const auto pads = jsonText (kitPadsJson (view), JsonLayout::singleLine);
    // Newest first, so when two held kits have identical pads, the one held last is named. A match
    // whose file is no longer listed is passed over and the search goes on to older ones.
    for (auto k = state.heldKits.rbegin(); k != state.heldKits.rend(); ++k)
        if (k->pads == pads)
            if (const auto index = state.kitFiles.indexOf (k->file); index >= 0)
                return index + 1;
    return 0;
}

juce::String selectedKitName (const DocumentViewState& state)
{
    // A selection of 0 gives index -1, which the range test turns into an empty name, as it does a
    // selection beyond the end of the list.
    const auto index = state.selectedKit - 1;
    return index >= 0 && index < state.kitFiles.size() ? state.kitFiles.getReference (index).getFileNameWithoutExtension()
                                                       : juce::String();
}

// Loads nothing: it declares that the pads, as they are, hold the named kit. An empty or unlisted
// name returns false and changes nothing.
bool selectKitNamed (DocumentView& view, const juce::String& name)
{
    auto& state = view.state();
    juce::StringArray names;
    for (const auto& f : state.kitFiles)
        names.add (f.getFileNameWithoutExtension());
    const auto index = name.isEmpty() ? -1 : names.indexOf (name);
    if (index < 0)
        return false;
    holdKit (view, state.kitFiles.getReference (index));
    view.refreshKitBox (names, state.selectedKit);
    return true;
}

// Loads the first listed kit whose stem equals the name, with ring assignments and mixer but
// leaving the effects alone. When none matches, `outcome` is not written.
bool loadDefaultKit (DocumentView& view, const juce::String& kitName, DocumentLoad* outcome)
{
    auto& state = view.state();

    for (int i = 0; i < state.kitFiles.size(); ++i)
    {
        if (fileStemOf (state.kitFiles.getReference (i)) != kitName)
            continue;

        const auto loaded = loadKitFile (view, state.kitFiles.getReference (i), { true, true }, KitFx::keep);
        if (outcome != nullptr)
            *outcome = loaded;
        // The search ends at the first match even if that file fails to load; a later file with
        // the same stem is not tried.
        if (! loaded.ok)
            return false;

        // The list itself is unchanged, but loading has moved the selection, so the box gets its
        // names again together with the new choice.
        juce::StringArray names;
        for (const auto& f : state.kitFiles)
            names.add (fileStemOf (f));
        view.refreshKitBox (names, state.selectedKit);
        return true;
    }
    return false;
}

} // namespace zem::tovens
