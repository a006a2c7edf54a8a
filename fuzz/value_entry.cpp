// fuzz-libs: zem::ui
// Reads arbitrary typed text for controls with different displays (units,
// percent, reciprocal time, curved, stepped texts, no number at all). The
// first byte picks the display, the next four the range; the rest is the
// text. Whatever is typed, a value that comes back lies inside the range.
#include "ui/CardDrawing.h"
#include "ui/ValueEntry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
using zem::ui::ValueEntry;

juce::String display (int kind, double x)
{
    switch (kind)
    {
        case 0: return zem::ui::frequencyText (x);
        case 1: return zem::ui::percentText (x * 100.0);
        case 2: return juce::String (juce::roundToInt (x * 1000.0)) + " ms";
        case 3: return juce::String (x * x * 100.0, 2);
        case 4: return juce::StringArray { "1/16", "1/8", "Beat", "Bar" }[juce::jlimit (0, 3, juce::roundToInt (x))];
        case 5: return x <= -99.0 ? juce::String ("-inf") : juce::String (x, 1) + " dB";
        case 6: return juce::String ("Off");
        default: return juce::String (x) + " st";
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int kind = data[0] % 9;
    const auto a = static_cast<double> (static_cast<int16_t> (data[1] | (data[2] << 8))) / 64.0;
    const auto b = static_cast<double> (static_cast<int16_t> (data[3] | (data[4] << 8))) / 16.0;
    // An editor only ever hands over valid text.
    const auto* bytes = reinterpret_cast<const char*> (data + 5);
    const auto length = static_cast<int> (size - 5);
    if (! juce::CharPointer_UTF8::isValidString (bytes, length))
        return 0;
    const auto text = juce::String::fromUTF8 (bytes, length);

    ValueEntry::Range range;
    range.minimum = a;
    range.maximum = b;
    range.step = (data[0] / 9) % 3 == 0 ? 0.0 : ((data[0] / 9) % 3 == 1 ? 1.0 : 0.01);
    range.current = (a + b) / 2.0;
    if (kind < 8)
        range.format = [kind] (double x) { return display (kind, x); };

    (void) ValueEntry::parseQuantity (text);
    if (const auto v = ValueEntry::parseValue (text, range))
    {
        const auto lo = std::min (a, b), hi = std::max (a, b);
        if (! (*v >= lo && *v <= hi))
            __builtin_trap();
    }
    return 0;
}
