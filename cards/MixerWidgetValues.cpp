// The mixer's value texts and the reader for values typed into its labels.
#include "cards/MixerWidget.h"

#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include <cmath>

namespace zem::ui
{

namespace
{
// The limits span a ratio of 1000, which cutoffHz and parseValue write out as 1000.0, so a change
// here needs the same change there.
constexpr double minCutoffHz = 20.0, maxCutoffHz = 20000.0;

// Guards every number read in parseValue, because getDoubleValue gives 0 for text without a
// number.
bool hasDigit (const juce::String& text)
{
    return text.containsAnyOf ("0123456789");
}
} // namespace

// Equal steps of position multiply the frequency by equal factors: 0 gives 20 Hz, 0.5 about 632 Hz
// and 1 gives 20000 Hz. The position is not clamped here.
double MixerWidget::cutoffHz (double position) noexcept
{
    return minCutoffHz * std::pow (1000.0, position);
}

juce::String MixerWidget::valueText (int kind, double v)
{
    switch (kind)
    {
        case volumeKind:
        {
            // Tested before rounding, so -59.98 still reads "-60.0" while -59.99 and below read
            // "-inf".
            if (v <= -59.99)
                return "-inf";
            // Rounded first so that values just below zero read "0.0", not "-0.0".
            const auto tenths = std::round (v * 10.0);
            return juce::String (tenths == 0.0 ? 0.0 : tenths / 10.0, 1);
        }
        case panKind:
        {
            // Rounding comes first, so a pan of 0.004 reads "C" and -0.25 reads "L25".
            const auto n = std::llround (v * 100.0);
            if (n == 0)
                return "C";
            return (n < 0 ? "L" : "R") + juce::String (std::llabs (n));
        }
        case sendAKind:
        case sendBKind:
            return juce::String (std::llround (v * 100.0)) + "%";
        case cutoffKind:
        {
            const auto hz = std::round (cutoffHz (v)); // halves away from zero
            // Choosing the form by the rounded value makes 999.6 Hz read "1.0k" rather than
            // "1000".
            if (hz >= 1000.0)
                return juce::String (hz / 1000.0, 1) + "k";
            return juce::String (static_cast<long long> (hz));
        }
        default:
            return {};
    }
}

// Turns typed text back into the unit that valueText takes for the same kind. Numbers out of range
// are clamped, and text without a digit to read gives nullopt.
std::optional<double> MixerWidget::parseValue (int kind, const juce::String& typed)
{
    const auto text = typed.trim().toLowerCase().removeCharacters (" ");
    if (text.isEmpty())
        return std::nullopt;

    switch (kind)
    {
        case volumeKind:
        {
            if (text.contains ("inf"))
                return minVolumeDb;
            const auto number = text.containsIgnoreCase ("db") ? text.upToFirstOccurrenceOf ("db", false, true) : text;
            if (! hasDigit (number))
                return std::nullopt;
            return std::clamp (number.getDoubleValue(), minVolumeDb, maxVolumeDb);
        }
        case panKind:
        {
            if (text == "c" || text == "centre" || text == "center")
                return 0.0;
            double sign = 1.0;
            auto rest = text;
            if (rest.startsWithChar ('l'))
            {
                sign = -1.0;
                rest = rest.substring (1);
            }
            else if (rest.startsWithChar ('r'))
            {
                rest = rest.substring (1);
            }
            if (! hasDigit (rest))
                return std::nullopt;
            // With the sign taken from the letter, "l30" becomes -0.3 and "r0.5" becomes 0.5.
            auto b = rest.getDoubleValue();
            // "0.5" is a fraction of full pan; "50" and "1" are percent.
            if (! (std::abs (b) <= 1.0 && rest.containsChar ('.')))
                b /= 100.0;
            return std::clamp (sign * b, -1.0, 1.0);
        }
        case sendAKind:
        case sendBKind:
        {
            const auto number = text.removeCharacters ("%");
            if (! hasDigit (number))
                return std::nullopt;
            return std::clamp (number.getDoubleValue() / 100.0, 0.0, 1.0);
        }
        case cutoffKind:
        {
            const bool kilo = text.containsChar ('k');
            const auto number = text.removeCharacters ("khz");
            if (! hasDigit (number))
                return std::nullopt;
            auto hz = number.getDoubleValue() * (kilo ? 1000.0 : 1.0);
            // Clamped before the logarithm, which needs a positive ratio, so the position stays
            // within 0..1. "2k" gives log 100 / log 1000, about 0.667.
            hz = std::clamp (hz, minCutoffHz, maxCutoffHz);
            return std::log (hz / minCutoffHz) / std::log (1000.0);
        }
        default:
            return std::nullopt;
    }
}

int MixerWidget::labelColumnWidth()
{
    // Measured once, on the first call, from samples of the forms valueText produces; later calls
    // reuse that width. The 2 px are slack beyond the rounded-up text.
    static const int width = [] {
        const auto font = uiFont (12.0f).boldened();
        float widest = 0.0f;
        for (const char* sample : { "-60.0", "-inf", "R100", "100%", "20.0k", "999" })
            widest = std::max (widest, textWidth (font, sample));
        return static_cast<int> (std::ceil (widest)) + 2;
    }();
    return width;
}

} // namespace zem::ui
