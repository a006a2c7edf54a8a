/*
 * Builds juce::var trees for the pads, the kit and the whole project from a DocumentView, and
 * compares two such trees strictly. makeProjectJson writes the rhythm text and then lifts the
 * properties of makeKitJson into the same top-level object; makeKitJson gets its pads from
 * kitPadsJson and its effects from fxJson. Properties keep the order in which they were first set,
 * and sameJson compares that order, so moving a put call changes the result.
 */
#include "tests/documents/reference/ReferenceProjectJson.h"

#include "documents/DocumentFiles.h"
#include "documents/FxChainSettings.h"
#include "documents/RhythmDocument.h"
#include "documents/ViewServices.h"
#include "engine/PadSettings.h"

#include <bit>
#include <cstdint>

namespace zem::tovens::reference
{
namespace
{
    constexpr int padCount = DocumentViewState::padCount;
    constexpr int ringCount = DocumentViewState::ringCount;

    std::size_t at (int i) noexcept { return static_cast<std::size_t> (i); }

    juce::var newObject() { return juce::var (new juce::DynamicObject()); }

    // The var must hold a DynamicObject, as the pointer is used unchecked. A var shares its object
    // by reference count, so the change shows through every copy of that var.
    void put (juce::var& object, const juce::Identifier& key, const juce::var& value)
    {
        object.getDynamicObject()->setProperty (key, value);
    }

    // Merges two sources: the pad's record in the document state and its live settings in the
    // engine. They are easy to confuse: "semitones" comes from record.pitch, while "pitch" comes
    // from the engine's tune.
    juce::var padJson (DocumentView& view, int pad)
    {
        const auto& state = view.state();
        const auto& record = state.padRecords[at (pad)];
        const auto& p = view.engine().padSettings (pad);
        const auto& path = state.padPaths[at (pad)];

        auto o = newObject();
        // Three cases: no path gives an empty string, a path with a leading slash goes through
        // storedSamplePath, and anything else, such as kick.wav, is kept as it stands.
        put (o, "file", path.isEmpty() ? juce::String()
                        : path.startsWithChar ('/') ? storedSamplePath (state, juce::File (path))
                                                    : path);
        put (o, "semitones", record.pitch);
        put (o, "cents", record.fine);
        put (o, "start", record.params.start);
        put (o, "end", record.params.end);
        put (o, "attackMs", record.params.attack);
        put (o, "releaseMs", record.params.release);
        put (o, "reverse", record.params.reverse);
        put (o, "loop", record.params.playMode);
        put (o, "poly", record.poly);
        // A var holds floating point as double. Widening is exact, so 0.1f is stored as about
        // 0.100000001490116 and not as 0.1, and a bitwise comparison depends on that.
        put (o, "pitch", static_cast<double> (p.tune));
        put (o, "gain", static_cast<double> (p.gain));
        put (o, "muteGroup", static_cast<int> (p.muteGroup));
        put (o, "polyphony", p.polyphony);
        put (o, "muted", p.muted);
        put (o, "soloed", p.soloed);
        put (o, "filterType", static_cast<int> (p.filterType));
        put (o, "filterStyle", static_cast<int> (p.filterStyle));
        put (o, "filterCutoff", static_cast<double> (p.filterCutoff));
        put (o, "filterRes", static_cast<double> (p.filterResonance));
        put (o, "filterMix", static_cast<double> (p.filterMix));
        put (o, "filterOn", p.filterOn);
        put (o, "distStyle", static_cast<int> (p.driveStyle));
        put (o, "distDrive", static_cast<double> (p.drive));
        put (o, "distMix", static_cast<double> (p.driveMix));
        put (o, "distLevel", static_cast<double> (p.driveLevel));
        put (o, "distOn", p.driveOn);
        put (o, "filterFirst", p.filterFirst);
        return o;
    }

    // Numbers in this block have the kind the parser gives them on reading the text back, and
    // sameJson tells an int from a double.
    juce::var fxJson (DocumentView& view)
    {
        const auto text = writeFxChain (captureFxChain (view)).toText();
        return parseJuceJsonOrVoid (text);
    }

    // One number per ring. Widening from 16 unsigned bits keeps a full mask at 65535 instead of
    // turning it negative.
    juce::var maskArray (const std::array<std::uint16_t, ringCount>& masks)
    {
        juce::Array<juce::var> list;
        for (auto m : masks)
            list.add (static_cast<int> (m));
        return list;
    }
} // namespace

juce::var kitPadsJson (DocumentView& view)
{
    juce::Array<juce::var> pads;
    for (int i = 0; i < padCount; ++i)
        pads.add (padJson (view, i));
    return pads;
}

// Builds a new tree on every call, so a caller may change the result without touching the
// document.
juce::var makeKitJson (DocumentView& view)
{
    const auto& state = view.state();
    const auto& bus = view.engine().busSettings();
    auto kit = newObject();

    // The state counts pads from 0 and the tree from 1, so pad 0 is written as 1. The arrays below
    // stay in plain index order.
    put (kit, "centrePad", state.centrePad + 1);
    put (kit, "multiSource", state.multiSource);
    put (kit, "multiInput", state.multiInput);
    put (kit, "playOnSelect", state.playOnSelect);
    put (kit, "ringPadMasks", maskArray (state.ringPadMasks));
    put (kit, "ringPadInverts", maskArray (state.ringPadInverts));

    // Both lists run parallel to "pads": entry 3 of each belongs to the pad at index 3.
    juce::Array<juce::var> sends, pans;
    for (int i = 0; i < padCount; ++i)
    {
        // The inner array becomes a single var, so "sends" is a list of pairs, one pair per pad,
        // and not one flat list.
        sends.add (juce::Array<juce::var> { static_cast<double> (state.sends[at (i)][0]),
                                            static_cast<double> (state.sends[at (i)][1]) });
        pans.add (static_cast<double> (state.pans[at (i)]));
    }
    put (kit, "pads", kitPadsJson (view));
    put (kit, "sends", sends);
    put (kit, "pans", pans);

    auto reverb = newObject();
    put (reverb, "enabled", bus.reverb.enabled);
    put (reverb, "size", static_cast<double> (bus.reverb.size));
    put (reverb, "decaySec", static_cast<double> (bus.reverb.decaySec));
    put (reverb, "preDelayMs", static_cast<double> (bus.reverb.preDelayMs));
    put (reverb, "dampingHz", static_cast<double> (bus.reverb.dampingHz));
    put (reverb, "lowCutHz", static_cast<double> (bus.reverb.lowCutHz));
    put (kit, "busReverb", reverb);

    put (kit, "sendPreFader", juce::Array<juce::var> { bus.sendPreFader[0], bus.sendPreFader[1] });

    const auto& d = bus.delay;
    auto delay = newObject();
    put (delay, "enabled", d.enabled);
    // Model 0 is written as "digital" and every other value as "analog". The settings of both
    // models follow whichever is chosen.
    put (delay, "type", d.model != 0 ? "analog" : "digital");
    put (delay, "sync", state.delaySync);
    put (delay, "division", state.delayDivision);
    put (delay, "timeSec", static_cast<double> (d.digitalTimeSec));
    put (delay, "feedback", static_cast<double> (d.digitalFeedback));
    put (delay, "toneHz", static_cast<double> (d.digitalToneHz));
    put (delay, "analogTimeSec", static_cast<double> (d.analogTimeSec));
    put (delay, "analogFeedback", static_cast<double> (d.analogFeedback));
    put (delay, "warmth", static_cast<double> (d.warmth));
    put (delay, "wobble", static_cast<double> (d.wobble));
    put (delay, "freeze", d.freeze);
    put (kit, "busDelay", delay);

    put (kit, "fx", fxJson (view));
    // With no folder set the key is left out altogether, not written empty, so the number of
    // properties depends on the state.
    if (state.workspaceFolder.getFullPathName().isNotEmpty())
        put (kit, "workspace", state.workspaceFolder.getFullPathName());
    return kit;
}

juce::var makeProjectJson (DocumentView& view)
{
    auto* o = new juce::DynamicObject();
    // The var takes a counted reference at once and frees the object with the last var that holds
    // it; the raw pointer is good only while project lives.
    const juce::var project (o);
    const auto rhythm = rhythmToText (view.ringModel());
    // The byte length is passed along and the bytes are decoded as UTF-8, so characters outside
    // ASCII survive.
    o->setProperty ("model", juce::String::fromUTF8 (rhythm.data(), static_cast<int> (rhythm.size())));

    const auto kit = makeKitJson (view);
    // The kit's properties land beside "model", not under a key of their own. setProperty replaces
    // an existing name, so a kit property called "model" would overwrite the rhythm text.
    for (const auto& property : kit.getDynamicObject()->getProperties())
        o->setProperty (property.name, property.value);
    return project;
}

// Each branch is entered if either side is of that kind and always returns, so later branches know
// that neither side is. Kinds must match as well as values: int 1, int64 1 and double 1.0 all
// differ from one another.
bool sameJson (const juce::var& a, const juce::var& b)
{
    if (a.isArray() || b.isArray())
    {
        const auto* x = a.getArray();
        const auto* y = b.getArray();
        // getArray gives null for anything but an array, so an array against another kind ends
        // here.
        if (x == nullptr || y == nullptr || x->size() != y->size())
            return false;
        for (int i = 0; i < x->size(); ++i)
            if (! sameJson (x->getReference (i), y->getReference (i)))
                return false;
        return true;
    }
    if (a.isObject() || b.isObject())
    {
        auto* x = a.getDynamicObject();
        auto* y = b.getDynamicObject();
        // An object that is not a DynamicObject gives null here and so equals nothing, not even
        // itself.
        if (x == nullptr || y == nullptr)
            return false;
        const auto& p = x->getProperties();
        const auto& q = y->getProperties();
        if (p.size() != q.size())
            return false;
        // Compares by position, so the same two members in swapped order already differ at index
        // 0.
        for (int i = 0; i < p.size(); ++i)
            if (p.getName (i) != q.getName (i) || ! sameJson (p.getValueAt (i), q.getValueAt (i)))
                return false;
        return true;
    }
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString();
    // Comparing bits is stricter than == for zeros, as 0.0 and -0.0 differ, and looser for NaN, as
    // two with the same bits match.
    if (a.isDouble() || b.isDouble())
        return a.isDouble() && b.isDouble()
               && std::bit_cast<std::uint64_t> (static_cast<double> (a)) == std::bit_cast<std::uint64_t> (static_cast<double> (b));
    if (a.isInt() || b.isInt())
        return a.isInt() && b.isInt() && static_cast<int> (a) == static_cast<int> (b);
    if (a.isInt64() || b.isInt64())
        return a.isInt64() && b.isInt64() && static_cast<juce::int64> (a) == static_cast<juce::int64> (b);
    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && static_cast<bool> (a) == static_cast<bool> (b);
    if (a.isVoid() || b.isVoid())
        return a.isVoid() && b.isVoid();
    if (a.isUndefined() || b.isUndefined())
        return a.isUndefined() && b.isUndefined();
    // Kinds not tested above, such as binary data, count as different whatever they hold.
    return false;
}

} // namespace zem::tovens::reference
