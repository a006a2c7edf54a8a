/*
 * Carries the master effect chain between three forms: a JSON document, a plain settings record
 * and the master section of the engine's bus settings. Reading overlays a document on whatever the
 * record already holds, so a partial document changes just the keys it has. Writing emits the full
 * set of keys under the same names and nesting that reading looks up, so a key renamed on one side
 * must be renamed on the other. Numeric ranges are enforced while reading, and for the filter, the
 * drive and the small integer codes once more on the way into the engine.
 */
#include "documents/FxChainSettings.h"

#include <algorithm>
#include <utility>

namespace zem::tovens
{

namespace
{
// Widening a float to double is exact, so the document value is built from precisely what the
// field holds.
JsonValue number (float f) { return JsonValue (static_cast<double> (f)); }

void readFloat (const JsonValue& object, const char* key, float lo, float hi, float& field)
{
    // The field's present value is passed as the fallback, which is how an absent key or one of
    // the wrong type leaves the setting as it was.
    field = object.get (key).clampedFloat (lo, hi, field);
}

void readInt (const JsonValue& object, const char* key, int lo, int hi, std::int32_t& field)
{
    field = object.get (key).clampedInt (lo, hi, field);
}

void readBool (const JsonValue& object, const char* key, bool& field)
{
    field = object.get (key).boolOr (field);
}

std::uint8_t code (int value, int hi) noexcept
{
    // Limits before narrowing, because the cast alone would wrap: 300 would become 44 and -1 would
    // become 255, where the clamp gives `hi` and 0. `hi` itself must lie in 0..255.
    return static_cast<std::uint8_t> (std::clamp (value, 0, hi));
}
} // namespace

bool FxChainSettings::readFxChain (const JsonValue& value)
{
    // This test comes before the first write, which keeps the record untouched on a false return.
    if (! value.isObject())
        return false;

    const auto& filter = value.get ("filter");
    // Each section is optional; when it is missing or no object, its fields keep what they had.
    if (filter.isObject())
    {
        readInt (filter, "type", 0, 2, filterType);
        readInt (filter, "style", 0, 3, filterStyle);
        readFloat (filter, "cutoff", 20.0f, 20000.0f, filterCutoffHz);
        readFloat (filter, "resonance", 0.5f, 12.0f, filterResonance);
        readFloat (filter, "mix", 0.0f, 1.0f, filterMix);
        readBool (filter, "enabled", filterEnabled);
    }

    const auto& distortion = value.get ("distortion");
    if (distortion.isObject())
    {
        readInt (distortion, "style", 0, 4, distortionStyle);
        readFloat (distortion, "drive", 0.0f, 5.0f, distortionDrive);
        readFloat (distortion, "mix", 0.0f, 1.0f, distortionMix);
        readFloat (distortion, "level", 0.0f, 1.0f, distortionLevel);
        readBool (distortion, "enabled", distortionEnabled);
    }

    readBool (value, "filterFirst", filterFirst);

    const auto& comp = value.get ("comp");
    // Still a success: filter, distortion and order have been taken over by now, and the fields
    // below stay unchanged.
    if (! comp.isObject())
        return true;

    const auto& multiband = comp.get ("multiband");
    if (multiband.isObject())
    {
        readBool (multiband, "enabled", multibandEnabled);
        // The low split has to be read before the high one, whose lower limit is computed from it.
        // At the top of its range, 7500, that limit is 12000, which just meets the upper limit
        // used below.
        readFloat (multiband, "lowSplit", 60.0f, 7500.0f, lowSplitHz);
        // The crossovers need 1.6 x between them; a missing high split moves up when it must.
        const float minHigh = 1.6f * lowSplitHz;
        const auto& high = multiband.get ("highSplit");
        // Without a usable number the current high split is still held against the new minimum. A
        // low split of 2000 gives 3200, so the default 2500 rises to 3200; a low split of 150
        // gives 240 and 2500 stays.
        if (high.isNumber())
            highSplitHz = high.clampedFloat (minHigh, 12000.0f, highSplitHz);
        else
            highSplitHz = std::max (minHigh, highSplitHz);

        const auto& bands = multiband.get ("bands").items();
        // The record has three bands: further entries are ignored, and a shorter list leaves the
        // remaining bands as they were.
        const size_t count = std::min<size_t> (bands.size(), 3);
        for (size_t i = 0; i < count; ++i)
        {
            const auto& band = bands[i];
            // A skipped entry still uses up its index, so in a list whose first entry is null the
            // second one still sets the mid band.
            if (! band.isObject())
                continue;
            readFloat (band, "threshold", -40.0f, 0.0f, bandThresholdDb[i]);
            readFloat (band, "ratio", 1.0f, 8.0f, bandRatio[i]);
            readFloat (band, "gain", -12.0f, 12.0f, bandGainDb[i]);
            bandSolo[i] = band.get ("solo").boolOr (bandSolo[i]);
        }
    }

    const auto& saturation = comp.get ("saturation");
    if (saturation.isObject())
    {
        readBool (saturation, "enabled", saturationEnabled);
        readInt (saturation, "mode", 0, 2, saturationMode);
        readFloat (saturation, "drive", 0.0f, 18.0f, saturationDriveDb);
        readFloat (saturation, "tone", 2000.0f, 20000.0f, saturationToneHz);
        readFloat (saturation, "mix", 0.0f, 1.0f, saturationMix);
    }

    const auto& output = comp.get ("output");
    if (output.isObject())
    {
        readBool (output, "autoGain", autoGain);
        readFloat (output, "gain", -12.0f, 12.0f, outputGainDb);
        readFloat (output, "ceiling", -6.0f, 0.0f, ceilingDb);
    }
    return true;
}

// Writes the values as they stand, without limiting them, and includes those equal to their
// defaults. The tree is built from the inside out because each finished part is moved into its
// parent and must not be filled afterwards.
JsonValue writeFxChain (const FxChainSettings& s)
{
    JsonValue::Members filter;
    filter["type"] = JsonValue (s.filterType);
    filter["style"] = JsonValue (s.filterStyle);
    filter["cutoff"] = number (s.filterCutoffHz);
    filter["resonance"] = number (s.filterResonance);
    filter["mix"] = number (s.filterMix);
    filter["enabled"] = JsonValue (s.filterEnabled);

    JsonValue::Members distortion;
    distortion["style"] = JsonValue (s.distortionStyle);
    distortion["drive"] = number (s.distortionDrive);
    distortion["mix"] = number (s.distortionMix);
    distortion["level"] = number (s.distortionLevel);
    distortion["enabled"] = JsonValue (s.distortionEnabled);

    // Bands carry no name in the document; their position (low, mid, high) is all that identifies
    // them, so this order must match the one used when reading.
    JsonValue::Items bands;
    for (size_t i = 0; i < 3; ++i)
    {
        JsonValue::Members band;
        band["threshold"] = number (s.bandThresholdDb[i]);
        band["ratio"] = number (s.bandRatio[i]);
        band["gain"] = number (s.bandGainDb[i]);
        band["solo"] = JsonValue (s.bandSolo[i]);
        bands.emplace_back (std::move (band));
    }

    JsonValue::Members multiband;
    multiband["enabled"] = JsonValue (s.multibandEnabled);
    multiband["lowSplit"] = number (s.lowSplitHz);
    multiband["highSplit"] = number (s.highSplitHz);
    multiband["bands"] = JsonValue (std::move (bands));

    JsonValue::Members saturation;
    saturation["enabled"] = JsonValue (s.saturationEnabled);
    saturation["mode"] = JsonValue (s.saturationMode);
    saturation["drive"] = number (s.saturationDriveDb);
    saturation["tone"] = number (s.saturationToneHz);
    saturation["mix"] = number (s.saturationMix);

    JsonValue::Members output;
    output["autoGain"] = JsonValue (s.autoGain);
    output["gain"] = number (s.outputGainDb);
    output["ceiling"] = number (s.ceilingDb);

    JsonValue::Members comp;
    comp["multiband"] = JsonValue (std::move (multiband));
    comp["saturation"] = JsonValue (std::move (saturation));
    comp["output"] = JsonValue (std::move (output));

    JsonValue::Members root;
    root["filter"] = JsonValue (std::move (filter));
    root["distortion"] = JsonValue (std::move (distortion));
    root["filterFirst"] = JsonValue (s.filterFirst);
    root["comp"] = JsonValue (std::move (comp));
    return JsonValue (std::move (root));
}

// Copies the filter values without limiting them; drive, compressor, saturation and output keep
// the record's defaults.
FxChainSettings FxChainSettings::defaultsKeepingFilter (const BusSettings& bus) noexcept
{
    FxChainSettings s;
    s.filterType = bus.masterFilterType;
    s.filterStyle = bus.masterFilterStyle;
    s.filterCutoffHz = bus.masterCutoff;
    s.filterResonance = bus.masterResonance;
    s.filterMix = bus.masterFilterMix;
    s.filterEnabled = bus.masterFilterOn;
    s.filterFirst = bus.masterFilterFirst;
    return s;
}

// Overwrites everything the call below left at its default, so a field added to the record needs a
// line here or there. Bus fields without a counterpart, such as glue and width, are lost here, and
// `applyTo` gives them fixed values.
FxChainSettings FxChainSettings::fromBusSettings (const BusSettings& bus) noexcept
{
    auto s = defaultsKeepingFilter (bus);
    s.distortionStyle = bus.masterDriveStyle;
    s.distortionDrive = bus.masterDriveAmount;
    s.distortionMix = bus.masterDriveMix;
    s.distortionLevel = bus.masterDriveLevel;
    s.distortionEnabled = bus.masterDriveOn;

    const auto& m = bus.masterBus;
    s.multibandEnabled = m.multiband;
    s.lowSplitHz = m.lowSplitHz;
    s.highSplitHz = m.highSplitHz;
    s.bandThresholdDb = m.bandThresholdDb;
    s.bandRatio = m.bandRatio;
    s.bandGainDb = m.bandGainDb;
    s.bandSolo = m.bandSolo;
    s.saturationEnabled = m.saturationOn;
    s.saturationMode = m.saturationModel;
    s.saturationDriveDb = m.saturationDriveDb;
    s.saturationToneHz = m.saturationToneHz;
    s.saturationMix = m.saturationAmount;
    s.autoGain = m.autoGain;
    s.outputGainDb = m.outputGainDb;
    s.ceilingDb = m.ceilingDb;
    return s;
}

void FxChainSettings::applyTo (BusSettings& bus) const noexcept
{
    bus.masterFilterType = code (filterType, 2);
    bus.masterFilterStyle = code (filterStyle, 3);
    bus.masterCutoff = std::clamp (filterCutoffHz, 20.0f, 20000.0f);
    bus.masterResonance = std::clamp (filterResonance, 0.5f, 12.0f);
    bus.masterFilterMix = std::clamp (filterMix, 0.0f, 1.0f);
    bus.masterFilterOn = filterEnabled;
    bus.masterDriveStyle = code (distortionStyle, 4);
    bus.masterDriveAmount = std::clamp (distortionDrive, 0.0f, 5.0f);
    bus.masterDriveMix = std::clamp (distortionMix, 0.0f, 1.0f);
    bus.masterDriveLevel = std::clamp (distortionLevel, 0.0f, 1.0f);
    bus.masterDriveOn = distortionEnabled;
    bus.masterFilterFirst = filterFirst;

    // From here on, apart from the saturation code, record values pass through unlimited, so their
    // ranges rest on whoever filled the record, as `readFxChain` does for document values.
    auto& m = bus.masterBus;
    m.on = true;
    m.bassMono = false;
    m.bassMonoHz = 120.0f;
    m.multiband = multibandEnabled;
    m.lowSplitHz = lowSplitHz;
    m.highSplitHz = highSplitHz;
    m.bandThresholdDb = bandThresholdDb;
    m.bandRatio = bandRatio;
    m.bandGainDb = bandGainDb;
    m.bandSolo = bandSolo;
    // The glue values are set although the stage is off, so the result does not depend on what the
    // bus held before. The negative release selects the automatic one and is not a time.
    m.glueOn = false;
    m.glueThresholdDb = -12.0f;
    m.glueRatio = 4.0f;
    m.glueAttackMs = 10.0f;
    m.glueReleaseSec = -1.0f;
    m.glueMakeupDb = 0.0f;
    m.glueMix = 1.0f;
    m.saturationOn = saturationEnabled;
    m.saturationModel = code (saturationMode, 2);
    m.saturationDriveDb = saturationDriveDb;
    m.saturationToneHz = saturationToneHz;
    m.saturationAmount = saturationMix;
    m.autoGain = autoGain;
    m.outputGainDb = outputGainDb;
    m.width = 1.0f;
    m.ceilingDb = ceilingDb;
}

} // namespace zem::tovens
