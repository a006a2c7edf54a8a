/*
 * Translates between the host's flat list of parameters and the fields of the ring model, in both
 * directions. One index arithmetic serves it all: four globals, then a block of eight for each
 * ring, then five for the centre. createLayout builds the host's parameters in that order with
 * defaults read through plainValueOf; apply writes a plain value into the model, and plainValueOf
 * reads it back. The two must stay exact inverses in scale and polarity, or a value pushed from
 * the model to the host would come back changed.
 */
#include "plugin/PluginParameters.h"

#include "plugin/RingMultiplyParameter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zem::tovens::params
{
namespace
{
// Both tables are indexed by RingField, so their order has to match that enum and the field lists
// in apply and plainValueOf.
constexpr std::array<const char*, perRing> ringPrefixes { "n", "k", "rot", "mult", "note", "chan", "level", "gate" };
constexpr std::array<const char*, perRing> ringSuffixes { " steps", " onsets", " rotate", " multiply",
                                                          " note", " channel", " velocity", " gate %" };
constexpr std::array<const char*, globalCount> globalIds { "swing", "accent", "monoRings", "priority" };
constexpr std::array<const char*, 5> centreIds { "cRate", "cNote", "cChan", "cLevel", "cGate" };
// The cells each ring is drawn with in the parameter names.
constexpr std::array<int, RingModel::ringCount> ringCellCounts { 8, 12, 16, 24 };

enum RingField { steps, onsets, rotation, multiplier, note, channel, level, gate };
// Ties the literal 3 in the header's multiplyIndex to this enum: 4 + 8 + 3 is 15 for ring 1.
// Reordering the fields stops the build here.
static_assert (multiplyIndex (1) == globalCount + perRing + multiplier);
enum CentreField { rate, centreNote, centreChannel, centreLevel, centreGate };

const std::array<juce::String, count>& ids()
{
    // Built once, on the first call. Later calls return the same strings, which is why idOf can
    // hand out references.
    static const auto table = []
    {
        std::array<juce::String, count> t;
        for (int i = 0; i < globalCount; ++i)
            t[static_cast<std::size_t> (i)] = globalIds[static_cast<std::size_t> (i)];
        // Ring 2's rotation, for example, lands at 4 + 2 * 8 + 2 = 22 with the id "rot2".
        for (int r = 0; r < RingModel::ringCount; ++r)
            for (int f = 0; f < perRing; ++f)
                t[static_cast<std::size_t> (globalCount + r * perRing + f)] = juce::String (ringPrefixes[static_cast<std::size_t> (f)]) + juce::String (r);
        for (int c = 0; c < 5; ++c)
            t[static_cast<std::size_t> (firstCentre + c)] = centreIds[static_cast<std::size_t> (c)];
        return t;
    }();
    return table;
}

int roundHalfAway (float v) noexcept
{
    // The result of lround is unspecified when it doesn't fit, so non-finite input becomes 0 and
    // the rest is bounded first. Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (! std::isfinite (v))
        return 0;
    return static_cast<int> (std::lround (std::clamp (v, -1.0e6f, 1.0e6f)));
}

int clampRound (float v, int lo, int hi) noexcept { return std::clamp (roundHalfAway (v), lo, hi); }

/** Does id start with prefix and continue with decimal digits only? Then the ring index (or 99 when above 3). */
int ringIndexAfter (const juce::String& id, const char* prefix) noexcept
{
    auto p = id.getCharPointer();
    for (const char* c = prefix; *c != 0; ++c, ++p)
        if (p.isEmpty() || *p != static_cast<juce::juce_wchar> (*c))
            return -1;
    // A bare prefix with no digits is not a ring id.
    if (p.isEmpty())
        return -1;
    int value = 0;
    for (; ! p.isEmpty(); ++p)
    {
        const auto ch = *p;
        if (ch < '0' || ch > '9')
            return -1;
        // Stopping at 99 keeps a long run of digits from overflowing while still reading as out of
        // range.
        value = std::min (value * 10 + static_cast<int> (ch - '0'), 99);
    }
    return value;
}
} // namespace

const juce::String& idOf (int index) noexcept
{
    // Static, so the reference returned for a bad index stays valid after the call.
    static const juce::String none;
    return index >= 0 && index < count ? ids()[static_cast<std::size_t> (index)] : none;
}

int indexOf (const juce::String& id) noexcept
{
    // Trying "n" before "note" does no harm: for "note2" the "o" after the "n" is no digit, so the
    // search goes on and matches "note" later.
    for (int f = 0; f < perRing; ++f)
    {
        const auto ring = ringIndexAfter (id, ringPrefixes[static_cast<std::size_t> (f)]);
        // A matching prefix settles the answer: "level2" gives 4 + 16 + 6 = 26, while "n4" gives
        // -1 without trying the other ids.
        if (ring >= 0)
            return ring < RingModel::ringCount ? globalCount + ring * perRing + f : -1;
    }
    for (int i = 0; i < globalCount; ++i)
        if (id == globalIds[static_cast<std::size_t> (i)])
            return i;
    for (int c = 0; c < 5; ++c)
        if (id == centreIds[static_cast<std::size_t> (c)])
            return firstCentre + c;
    return -1;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout (const RingModel& model, const RingStepCounts& ringSteps)
{
    using juce::ParameterID;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The model is read only while the layout is being built; ringSteps, in contrast, is handed on
    // to the multiply parameters below.
    const auto value = [&model] (int index) { return plainValueOf (model, index); };
    const auto intParam = [&] (int index, const juce::String& name, int lo, int hi)
    {
        // The 1 is JUCE's version hint for the parameter, not part of its id.
        layout.add (std::make_unique<juce::AudioParameterInt> (ParameterID { idOf (index), 1 }, name, lo, hi,
                                                               roundHalfAway (value (index))));
    };
    const auto boolParam = [&] (int index, const juce::String& name)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID { idOf (index), 1 }, name, value (index) >= 0.5f));
    };

    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID { idOf (0), 1 }, "Swing",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), value (0),
                                                             juce::AudioParameterFloatAttributes().withLabel ("%")));
    boolParam (1, "Velocity Enabled");
    boolParam (2, "Mono rings");
    boolParam (3, "Ring priority (outer)");

    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        const auto base = globalCount + r * perRing;
        const auto name = [r] (int field)
        {
            return "Ring " + juce::String (ringCellCounts[static_cast<std::size_t> (r)]) + ringSuffixes[static_cast<std::size_t> (field)];
        };
        intParam (base + steps, name (steps), RingSettings::minSteps, RingSettings::maxSteps);
        // The ranges of onsets and rotation are fixed and don't follow the ring's step count;
        // apply leaves that limit to the ring's setters.
        intParam (base + onsets, name (onsets), 1, 31);
        intParam (base + rotation, name (rotation), 0, 31);
        layout.add (std::make_unique<RingMultiplyParameter> (ParameterID { idOf (base + multiplier), 1 }, name (multiplier),
                                                             value (base + multiplier), ringSteps[static_cast<std::size_t> (r)]));
        intParam (base + note, name (note), 0, 127);
        intParam (base + channel, name (channel), 1, 16);
        intParam (base + level, name (level), 1, 127);
        intParam (base + gate, name (gate), 1, 100);
    }

    intParam (firstCentre + rate, "Centre rate", 0, 10);
    intParam (firstCentre + centreNote, "Centre note", 0, 127);
    intParam (firstCentre + centreChannel, "Centre channel", 1, 16);
    intParam (firstCentre + centreLevel, "Centre velocity", 1, 127);
    intParam (firstCentre + centreGate, "Centre gate %", 1, 100);
    return layout;
}

void apply (RingModel& model, int index, float v) noexcept
{
    if (index < 0 || index >= count)
        return;
    switch (index)
    {
        // Maps 0..100 percent onto 0.5..0.75: 50 gives 50 / 400 + 0.5 = 0.625.
        case 0: model.swing = std::clamp (static_cast<double> (v) / 400.0 + 0.5, 0.5, 0.75); return;
        case 1: model.accentOn = v >= 0.5f; return;
        case 2: model.monoRings = v >= 0.5f; return;
        case 3: model.innerPriority = v < 0.5f; return; // on: the outer ring wins
        default: break;
    }

    if (index >= firstCentre)
    {
        auto& c = model.centre;
        switch (index - firstCentre)
        {
            case rate:          c.rate = clampRound (v, 0, 10); break;
            case centreNote:    c.note = clampRound (v, 0, 127); break;
            case centreChannel: c.channel = clampRound (v, 1, 16); break;
            case centreLevel:   c.level = clampRound (v, 1, 127); break;
            case centreGate:    c.gate = clampRound (v, 1, 100); break;
            default: break;
        }
        return;
    }

    // Undoes the layout arithmetic: index 26 is (26 - 4) / 8 = ring 2, with remainder 6, the
    // level.
    auto& ring = model.rings[static_cast<std::size_t> ((index - globalCount) / perRing)];
    switch ((index - globalCount) % perRing)
    {
        // These setters get the rounded value without a clamp here, whereas the plain fields
        // further down are clamped before they are assigned.
        case steps:      ring.setSteps (roundHalfAway (v)); break;
        case onsets:     ring.setOnsets (roundHalfAway (v)); break;
        case rotation:   ring.setRotation (roundHalfAway (v)); break;
        // The value is read against the ring's current step count, so when both change, steps must
        // be applied before the multiplier. Ascending index order does that.
        case multiplier: ring.setMultiplierIndex (RingMultiplyParameter::indexFor (v, ring.n)); break;
        case note:       ring.note = clampRound (v, 0, 127); break;
        case channel:    ring.channel = clampRound (v, 1, 16); break;
        case level:      ring.level = clampRound (v, 1, 127); break;
        case gate:       ring.gate = clampRound (v, 1, 100); break;
        default: break;
    }
}

float plainValueOf (const RingModel& model, int index) noexcept
{
    switch (index)
    {
        // The inverse of the swing mapping in apply: 0.625 gives 50. Rounding returns it to the
        // whole percents the parameter steps in.
        case 0: return static_cast<float> (std::lround ((model.swing - 0.5) * 400.0));
        case 1: return model.accentOn ? 1.0f : 0.0f;
        case 2: return model.monoRings ? 1.0f : 0.0f;
        // Inverted as in apply, since the parameter is on when the outer ring wins.
        case 3: return model.innerPriority ? 0.0f : 1.0f;
        default: break;
    }
    if (index < 0 || index >= count)
        return 0.0f;

    if (index >= firstCentre)
    {
        const auto& c = model.centre;
        // In CentreField order, because the offset from firstCentre picks the entry.
        const std::array<std::int32_t, 5> fields { c.rate, c.note, c.channel, c.level, c.gate };
        return static_cast<float> (fields[static_cast<std::size_t> (index - firstCentre)]);
    }

    const auto& ring = model.rings[static_cast<std::size_t> ((index - globalCount) / perRing)];
    const auto field = (index - globalCount) % perRing;
    if (field == multiplier)
        return RingMultiplyParameter::valueFor (ring.multIndex, ring.n);
    // The 0 only holds the multiplier's place so that later fields keep their positions; that
    // field has already returned above.
    const std::array<std::int32_t, perRing> fields { ring.n, ring.k, ring.rotate, 0, ring.note, ring.channel, ring.level, ring.gate };
    return static_cast<float> (fields[static_cast<std::size_t> (field)]);
}

} // namespace zem::tovens::params
