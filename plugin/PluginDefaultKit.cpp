/*
 * Turns a kit file in the pack folder into a plain struct of pad, send and routing values. An
 * unreadable file or a missing pad list rejects the whole kit; beyond that, a bad value falls back
 * on its own, and numbers are clamped to their range before they are stored.
 */
#include "plugin/PluginDefaultKit.h"

#include "documents/DocumentFiles.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
// Takes JSON numbers only: a bool or a numeric string gives the fallback.
float number (const juce::var& v, float fallback, float lo, float hi)
{
    if (! (v.isDouble() || v.isInt() || v.isInt64()))
        return fallback;
    const auto x = static_cast<float> (static_cast<double> (v));
    return std::isfinite (x) ? std::clamp (x, lo, hi) : fallback;
}

std::uint32_t mask (const juce::var& list, int index)
{
    // A missing or short list gives an empty mask. Going through float loses nothing, since it
    // holds integers up to 65535 exactly.
    if (const auto* a = list.getArray(); a != nullptr && index < a->size())
        return static_cast<std::uint32_t> (static_cast<int> (number (a->getReference (index), 0.0f, 0.0f, 65535.0f)));
    return 0;
}
} // namespace

std::optional<PluginDefaultKit> readPluginDefaultKit (const juce::File& packFolder, const juce::String& kitName)
{
    // Read as every kit is: through the guard for JSON from outside.
    const auto read = readJsonObjectFile (packFolder.getChildFile (kitName + ".zkit"), "kit");
    if (! read.isObject())
        return std::nullopt;
    const auto& kit = read.value;
    const auto* pads = kit["pads"].getArray();
    if (pads == nullptr)
        return std::nullopt;

    PluginDefaultKit out;
    // Entries past the sixteenth are ignored; pads the list doesn't reach keep an empty file and
    // gain 0, not the fallback gain below.
    for (int p = 0; p < std::min (PluginDefaultKit::padCount, pads->size()); ++p)
    {
        const auto& pad = pads->getReference (p);
        out.files[(size_t) p] = pad["file"].toString().replaceCharacter ('\\', '/');
        out.gains[(size_t) p] = number (pad["gain"], 0.5011872f, 0.0f, 4.0f);
        out.muteGroups[(size_t) p] = static_cast<int> (number (pad["muteGroup"], 0.0f, 0.0f, 4.0f));
    }
    if (const auto* sends = kit["sends"].getArray())
        for (int p = 0; p < std::min (PluginDefaultKit::padCount, sends->size()); ++p)
            if (const auto* pair = sends->getReference (p).getArray(); pair != nullptr && pair->size() >= 2)
                out.reverbSends[(size_t) p] = number (pair->getReference (1), 0.0f, 0.0f, 1.0f);
    for (int r = 0; r < PluginDefaultKit::ringCount; ++r)
    {
        out.ringPads[(size_t) r] = mask (kit["ringPadMasks"], r);
        out.ringInverts[(size_t) r] = mask (kit["ringPadInverts"], r);
    }
    // The file counts from 1, the struct from 0: 16 becomes 15, and a missing key gives pad 0.
    out.centrePad = static_cast<int> (number (kit["centrePad"], 1.0f, 1.0f, 16.0f)) - 1;
    return out;
}

} // namespace zem::tovens
