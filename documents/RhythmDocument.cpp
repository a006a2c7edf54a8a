/*
 * Turns a RingModel into a JSON tree and applies such a tree to a live model. writeRhythm builds
 * the tree with a helper per section and rhythmToText prints it; rhythmFromText parses text and
 * passes the tree to readRhythm, which calls the matching readers. Writers and readers share key
 * names and units only by agreement, so a key changed on one side must change on the other. The
 * readers write into the model as they go, except for the stutter set-up, which is built from
 * defaults and replaced whole.
 */
#include "documents/RhythmDocument.h"

#include "engine/RingSequencer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace zem::tovens
{

namespace
{
// The ring view draws rings 1 to 4 with these cell counts, whatever their steps.
constexpr std::array<int, RingModel::ringCount> ringCellCounts { 8, 12, 16, 24 };

JsonValue number (double d) { return JsonValue (d); }
// The tree holds numbers as double. The 32-bit values passed here fit in it exactly, so a saved
// integer comes back unchanged.
JsonValue integer (std::int64_t i) { return JsonValue (static_cast<double> (i)); }

// Four ints in a row compile in any order, and readMidi takes its four in a different one (note
// first), so check the order at each call.
JsonValue writeMidi (int channel, int gate, int note, int sends)
{
    JsonValue::Members m;
    m["channel"] = integer (channel);
    m["gate"] = integer (gate);
    m["note"] = integer (note);
    m["sends"] = integer (sends);
    return JsonValue (std::move (m));
}

JsonValue writeRing (const RingSettings& r, int index)
{
    JsonValue::Members m;
    // Dividing by 127.0 keeps the fraction: level 100 is written as about 0.787, which
    // velocityFromGain turns back into 100.
    m["gain"] = number (r.level / 127.0);
    m["k"] = integer (r.k);
    m["midi"] = writeMidi (r.channel, r.gate, r.note, r.sends);
    // The multiplier itself is saved, not multIndex; readMultiplier converts it back. A ring
    // preset file keeps the index under the same key "mult", so the two documents' values are not
    // interchangeable.
    m["mult"] = integer (r.multiplier());
    m["mute"] = JsonValue (r.mute);
    m["n"] = integer (r.n);
    m["padInverts"] = integer (r.padInverts);
    m["pads"] = integer (r.pads);
    // The label follows from the ring's position, so index must be below ringCount. readRing does
    // not look at it: the place in the array decides which ring an entry sets.
    m["ring"] = JsonValue ("R" + std::to_string (ringCellCounts[static_cast<size_t> (index)]));
    m["rotate"] = integer (r.rotate);
    m["semi"] = integer (r.semi);
    m["solo"] = JsonValue (r.solo);
    return JsonValue (std::move (m));
}

JsonValue writeCentre (const CentreSettings& c)
{
    JsonValue::Members m;
    m["gain"] = number (c.level / 127.0);
    m["midi"] = writeMidi (c.channel, c.gate, c.note, c.sends);
    m["mute"] = JsonValue (c.mute);
    m["pad"] = integer (c.pad);
    // Saved as its label, not its index. readCentre needs exactly the same text to find the rate
    // again, so renaming a label cuts off the files that hold the old one.
    m["rate"] = JsonValue (RingSequencer::centreRate (c.rate).label);
    m["semi"] = integer (c.semi);
    m["solo"] = JsonValue (c.solo);
    return JsonValue (std::move (m));
}

JsonValue writeTransport (const RingModel& model)
{
    JsonValue::Members m;
    m["accentOn"] = JsonValue (model.accentOn);
    m["bpm"] = number (model.bpm);
    m["masterVol"] = number (static_cast<double> (model.masterVol));
    m["monoRings"] = JsonValue (model.monoRings);
    m["padBaseNote"] = integer (model.padBaseNote);
    m["ringPriority"] = JsonValue (model.innerPriority ? "inner" : "outer");
    m["swing"] = number (model.swing);
    return JsonValue (std::move (m));
}

// Taken by value, so that overwriting the seed touches only this copy. Without that step a set-up
// that differs in nothing but its seed would be written as a "stutter" object full of defaults.
bool differsFromDefaults (StutterSetup setup)
{
    const StutterSetup defaults;
    setup.stutterAuto.seed = defaults.stutterAuto.seed; // the seed is never saved
    return ! (setup == defaults);
}

//==============================================================================
// Readers: each takes a key only when it holds the right type.
void readBool (const JsonValue& object, const char* key, bool& field)
{
    field = object.get (key).boolOr (field);
}

void readInt (const JsonValue& object, const char* key, int lo, int hi, std::int32_t& field)
{
    field = object.get (key).clampedInt (lo, hi, field);
}

// A mask has sixteen bits, one per pad. The limit acts on the number and not on its bits, so 70000
// becomes 65535 and sets all sixteen.
void readMask (const JsonValue& object, const char* key, std::uint32_t& field)
{
    const auto& v = object.get (key);
    if (v.isNumber())
        field = static_cast<std::uint32_t> (v.clampedInt (0, 0xFFFF, 0));
}

void readMidi (const JsonValue& midi, std::int32_t& note, std::int32_t& channel, std::int32_t& gate,
               std::int32_t& sends)
{
    readInt (midi, "note", 0, 127, note);
    readInt (midi, "channel", 1, 16, channel);
    readInt (midi, "gate", 1, 100, gate);
    readInt (midi, "sends", 0, 0xFFFF, sends);
}

bool isBuiltInConfigName (const std::string& name)
{
    for (const auto& preset : rings::builtInPresets())
        if (preset.name == name)
            return true;
    return false;
}

void readMultiplier (RingSettings& ring, const JsonValue& value, int cells, std::vector<std::string>& warnings)
{
    // ring.n must already hold its final value, because the upper limit comes from it.
    const int top = ring.n - 1;
    const int v = value.clampedInt (1, top, 1);
    // Every value 1..n-1 is one the multiply control offers (folding values
    // included), so only a number outside that range is reported.
    if (value.isNumber() && ! (value.number >= 0.5 && value.number < top + 0.5))
    {
        // With n = 8, a mult of 9 is limited to 7 and reported for the ring of 16 cells as "R16:
        // mult 9 is outside 1..7 for Z8 - limited to 7". The margin of one half lets 7.4 pass
        // unreported, as it still rounds into the range. The negated test also reports a NaN, for
        // which both comparisons are false.
        std::string text;
        appendJsonNumber (text, value.number);
        warnings.push_back ("R" + std::to_string (cells) + ": mult " + text + " is outside 1.."
                            + std::to_string (top) + " for Z" + std::to_string (ring.n) + " - limited to "
                            + std::to_string (v));
    }
    // multIndex counts from 0 and the multiplier from 1, so multiplier 1 is index 0.
    ring.multIndex = v - 1;
}

void readRing (RingSettings& ring, const JsonValue& e, int index, std::vector<std::string>& warnings)
{
    // The step count is read first, since k, rotate and mult are all limited by it.
    readInt (e, "n", RingSettings::minSteps, RingSettings::maxSteps, ring.n);
    // A model's own count outside the range (never written by the controls) must not upset the limits below.
    ring.n = std::clamp (ring.n, RingSettings::minSteps, RingSettings::maxSteps);
    const int top = ring.n - 1;
    // The fallback is limited too, because the old k may not fit the new step count: going from 16
    // steps with k = 12 to 8 steps without a "k" gives 7. std::clamp needs top to be at least 1,
    // which minSteps ensures.
    ring.k = e.get ("k").clampedInt (1, top, std::clamp (ring.k, 1, top));
    ring.rotate = e.get ("rotate").clampedInt (0, top, std::min (ring.rotate, top));
    readMultiplier (ring, e.get ("mult"), ringCellCounts[static_cast<size_t> (index)], warnings);
    ring.level = velocityFromGain (e.get ("gain"), ring.level);
    readInt (e, "semi", -24, 24, ring.semi);
    readBool (e, "mute", ring.mute);
    readBool (e, "solo", ring.solo);
    readMask (e, "pads", ring.pads);
    readMask (e, "padInverts", ring.padInverts);
    const auto& midi = e.get ("midi");
    if (midi.isObject())
        readMidi (midi, ring.note, ring.channel, ring.gate, ring.sends);
}

void readCentre (CentreSettings& c, const JsonValue& e)
{
    readInt (e, "pad", 0, RingModel::padCount - 1, c.pad);
    const auto& rate = e.get ("rate");
    // A label that matches no entry leaves the current rate in place, without a warning.
    if (rate.isString())
    {
        for (int i = 0; i < RingSequencer::centreRateCount; ++i)
        {
            if (rate.text == RingSequencer::centreRate (i).label)
            {
                c.rate = i;
                break;
            }
        }
    }
    c.level = velocityFromGain (e.get ("gain"), c.level);
    readInt (e, "semi", -24, 24, c.semi);
    readBool (e, "mute", c.mute);
    readBool (e, "solo", c.solo);
    const auto& midi = e.get ("midi");
    if (midi.isObject())
        readMidi (midi, c.note, c.channel, c.gate, c.sends);
}

void readTransport (RingModel& model, const JsonValue& t)
{
    readBool (t, "accentOn", model.accentOn);
    model.bpm = t.get ("bpm").clampedDouble (rhythmMinBpm, rhythmMaxBpm, model.bpm);
    model.masterVol = t.get ("masterVol").clampedFloat (0.0f, 1.0f, model.masterVol);
    readBool (t, "monoRings", model.monoRings);
    readInt (t, "padBaseNote", 0, 112, model.padBaseNote);
    // Any text other than the two known words, or none, leaves the priority as it is.
    const auto priority = t.get ("ringPriority").stringOr ({});
    if (priority == "inner")
        model.innerPriority = true;
    else if (priority == "outer")
        model.innerPriority = false;
    model.swing = t.get ("swing").clampedDouble (0.5, 0.75, model.swing);
}
} // namespace

//==============================================================================
JsonValue writeStutterSettings (const StutterSetup& setup)
{
    const auto& s = setup.stutter;
    const auto& a = setup.stutterAuto;

    JsonValue::Members autoMembers;
    autoMembers["on"] = JsonValue (a.enabled);
    autoMembers["every"] = integer (a.every);
    autoMembers["length"] = number (static_cast<double> (a.length));
    // Two different values use the key "rate": in here it is the target of the automatic stutter,
    // in the outer object it is stutterRate.
    autoMembers["rate"] = integer (a.target);
    autoMembers["chance"] = integer (a.chance);

    JsonValue::Members m;
    m["gate"] = number (static_cast<double> (s.gate));
    m["decay"] = number (static_cast<double> (s.decay));
    m["pitch"] = number (static_cast<double> (s.pitch));
    m["ramp"] = number (static_cast<double> (s.ramp));
    m["filter"] = number (static_cast<double> (s.filter));
    m["mix"] = number (static_cast<double> (s.mix));
    m["reverse"] = integer (s.reverse);
    m["start"] = integer (setup.stutterStart);
    m["latch"] = JsonValue (setup.stutterLatch);
    m["rate"] = integer (setup.stutterRate);
    m["auto"] = JsonValue (std::move (autoMembers));
    return JsonValue (std::move (m));
}

// Every field starts from its default, so loading the same object gives the same set-up whatever
// was active before.
void readStutterSettings (StutterSetup& setup, const JsonValue& v)
{
    StutterSetup r; // over the defaults, never over the current set-up; seed 0
    auto& s = r.stutter;
    s.gate = v.get ("gate").clampedFloat (0.1f, 1.0f, s.gate);
    s.decay = v.get ("decay").clampedFloat (0.0f, 1.0f, s.decay);
    s.pitch = v.get ("pitch").clampedFloat (-12.0f, 12.0f, s.pitch);
    s.ramp = v.get ("ramp").clampedFloat (0.0f, 1.0f, s.ramp);
    s.filter = v.get ("filter").clampedFloat (-1.0f, 1.0f, s.filter);
    s.mix = v.get ("mix").clampedFloat (0.0f, 1.0f, s.mix);
    s.reverse = static_cast<std::uint8_t> (v.get ("reverse").clampedInt (0, 2, s.reverse));
    r.stutterStart = static_cast<std::uint8_t> (v.get ("start").clampedInt (0, 3, r.stutterStart));
    r.stutterRate = v.get ("rate").clampedInt (0, zem::dsp::stutter::maxDivision, r.stutterRate);
    r.stutterLatch = v.get ("latch").boolOr (r.stutterLatch);

    // Without an "auto" object the automatic part stays at its defaults, even when the rest of the
    // stutter settings is read.
    const auto& a = v.get ("auto");
    if (a.isObject())
    {
        auto& au = r.stutterAuto;
        au.enabled = a.get ("on").boolOr (au.enabled);
        au.every = a.get ("every").clampedInt (1, 4, au.every);
        au.length = a.get ("length").clampedFloat (0.5f, 2.0f, au.length);
        au.target = static_cast<std::uint8_t> (a.get ("rate").clampedInt (0, 2, 0));
        au.chance = a.get ("chance").clampedInt (0, 100, au.chance);
        // Runs after the single limits, so that sanitizeAuto sees the values together and has the
        // last word on them.
        au = zem::dsp::stutter::sanitizeAuto (au);
    }
    // Assigned in one go at the end, so the caller's set-up is never half old and half new.
    setup = r;
}

int velocityFromGain (const JsonValue& value, int currentVelocity) noexcept
{
    // The current velocity goes through the same scaling as a read gain, so a missing value
    // returns it unchanged when it is in 1..127.
    double gain = currentVelocity / 127.0;
    if (value.isNumber() && ! std::isnan (value.number))
        gain = value.number;
    // Limited before rounding, so an infinite gain cannot reach lround.
    const double scaled = std::clamp (gain * 127.0, 1.0, 127.0);
    // Rounds to the nearest step: gain 0.5 gives 63.5 and so 64, while gain 0 was already raised
    // to 1. A plain cast could turn 99.9999 into 99 and lose a step on a save and load.
    return static_cast<int> (std::lround (scaled));
}

JsonValue writeRhythm (const RingModel& model)
{
    JsonValue::Members root;
    root["anchor"] = integer (model.anchor);
    root["centre"] = writeCentre (model.centre);
    root["config"] = JsonValue (std::string (model.configName()));
    root["format"] = JsonValue (std::string (rhythmFormatId));

    JsonValue::Items pads;
    // Both flags of each pad are written in pad order, and the array always has padCount entries;
    // readRhythm relies on that length.
    for (int p = 0; p < RingModel::padCount; ++p)
    {
        JsonValue::Members m;
        m["mute"] = JsonValue (model.padMute[static_cast<size_t> (p)]);
        m["solo"] = JsonValue (model.padSolo[static_cast<size_t> (p)]);
        pads.emplace_back (std::move (m));
    }
    root["padState"] = JsonValue (std::move (pads));

    JsonValue::Items ringItems;
    for (int i = 0; i < RingModel::ringCount; ++i)
        ringItems.push_back (writeRing (model.rings[static_cast<size_t> (i)], i));
    root["rings"] = JsonValue (std::move (ringItems));

    const auto setup = model.stutterSetup();
    // A default set-up is left out of the document. readRhythm therefore has to treat a missing
    // "stutter" as the defaults.
    if (differsFromDefaults (setup))
        root["stutter"] = writeStutterSettings (setup);
    root["transport"] = writeTransport (model);
    root["version"] = integer (rhythmVersion);
    return JsonValue (std::move (root));
}

std::string rhythmToText (const RingModel& model)
{
    return writeRhythm (model).toText();
}

RhythmReadResult readRhythm (RingModel& model, const JsonValue& doc)
{
    RhythmReadResult result;
    // The format is checked before anything is written to the model. A document of another kind
    // returns here with ok false and no warnings, which tells it apart from a parse error.
    const auto& format = doc.get ("format");
    if (! doc.isObject() || ! format.isString() || format.text != rhythmFormatId)
        return result;

    // Set even when the document has no "stutter" object: absence stands for the defaults, so the
    // previous rhythm's stutter must not survive the load.
    StutterSetup setup;
    const auto& stutter = doc.get ("stutter");
    if (stutter.isObject())
        readStutterSettings (setup, stutter);
    model.setStutterSetup (setup);

    const auto& transport = doc.get ("transport");
    if (transport.isObject())
        readTransport (model, transport);

    const auto& config = doc.get ("config");
    // A name outside the built-in list is ignored and the model keeps its own. The name is only a
    // label here; the ring shapes come from "rings" below.
    if (config.isString() && isBuiltInConfigName (config.text))
        model.setConfigName (config.text);

    // Besides the ring indices from 0, the value -1 is allowed.
    model.anchor = doc.get ("anchor").clampedInt (-1, RingModel::ringCount - 1, model.anchor);

    const auto& padState = doc.get ("padState").items();
    // Entries are matched to pads by position, so an array of another length is skipped as a whole
    // rather than applied in part.
    if (padState.size() == static_cast<size_t> (RingModel::padCount))
    {
        for (size_t p = 0; p < padState.size(); ++p)
        {
            if (! padState[p].isObject())
                continue;
            model.padMute[p] = padState[p].get ("mute").boolOr (model.padMute[p]);
            model.padSolo[p] = padState[p].get ("solo").boolOr (model.padSolo[p]);
        }
    }

    const auto& ringItems = doc.get ("rings").items();
    if (ringItems.size() == static_cast<size_t> (RingModel::ringCount))
    {
        for (int i = 0; i < RingModel::ringCount; ++i)
        {
            const auto& e = ringItems[static_cast<size_t> (i)];
            // An entry that is not an object leaves its ring as it was, while the rings around it
            // are still read.
            if (e.isObject())
                readRing (model.rings[static_cast<size_t> (i)], e, i, result.warnings);
        }
    }
    else if (! ringItems.empty())
    {
        result.warnings.push_back ("expected 4 rings, found " + std::to_string (ringItems.size())
                                   + " - rings unchanged");
    }

    const auto& centre = doc.get ("centre");
    if (centre.isObject())
        readCentre (model.centre, centre);

    // Warnings do not make the read fail: ok is true once the format matched and the sections were
    // gone through.
    result.ok = true;
    return result;
}

RhythmReadResult rhythmFromText (RingModel& model, const std::string& text)
{
    try
    {
        // Parsing finishes before readRhythm is entered, so a syntax error is thrown while the
        // model is still untouched.
        return readRhythm (model, JsonValue::parse (text));
    }
    catch (const std::exception& e)
    {
        RhythmReadResult result;
        result.warnings.push_back (std::string ("JSON error: ") + e.what());
        return result;
    }
}

} // namespace zem::tovens
