// Every built-in theme, measured: text against the fills it is drawn on (WCAG
// contrast ratios), and the colours that tell states and rings apart.
#include "cards/CompCardDrawing.h"
#include "theme/BuiltInThemes.h"
#include "theme/ColourMath.h"
#include "theme/ThemeDocument.h"
#include "ui/ValueEntry.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace zem::ui;

namespace
{

// One measurement: a text colour, the fill behind it and the contrast ratio they must reach. The
// description only serves to identify the pair in a failure message.
struct TextOnFill
{
    std::string what;
    juce::Colour fill, text;
    float minimumRatio;
};

// Parses the built-in themes afresh for each test and makes one of them active at a time. The
// colour helpers read the active theme, so activate has to run before them; otherwise they measure
// whichever theme was set last.
struct ThemeLegibilityTest : test::WidgetTest
{
    ThemeDocument catalogue;

    ThemeLegibilityTest()
    {
        const auto text = builtInThemesText();
        // The length is passed along with the pointer, so the text needs no terminating null. A
        // failed parse is not reported here, which is why the tests check catalogue.ok first.
        catalogue = parseThemesDocument (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size())));
    }

    void activate (const ThemeDescriptor& theme)
    {
        const auto id = theme.id.toStdString();
        // Both colour sources must switch together, since the pairs mix tokens from the
        // ThemeManager with legacy colours. Setting only one would measure a blend of two themes.
        // A descriptor whose id is absent from either map makes at() throw instead of being
        // skipped.
        ThemeManager::instance().setTheme (catalogue.themes.at (id));
        LegacyColourSet::makeActive (catalogue.legacyColours.at (id));
    }

    static juce::Colour token (const char* id) { return ThemeManager::instance().colour (id); }

    /** The text/fill pairs of the active theme, as the look-and-feel, the value
        entry and the cards choose them. */
    static std::vector<TextOnFill> pairsOfActiveTheme()
    {
        const auto& c = activeLegacyColours();
        std::vector<TextOnFill> pairs;
        // Takes the fill before the text, matching the order of the members in TextOnFill.
        auto add = [&pairs] (std::string what, juce::Colour fill, juce::Colour text, float ratio) {
            pairs.push_back ({ std::move (what), fill, text, ratio });
        };

        // Built anew on each call, after the theme is active, so no look-and-feel is carried over
        // from the previous theme.
        ZemLookAndFeel lnf;
        // Takes the text id before the fill id, the reverse of add. Contrast is symmetric, so
        // swapped ids would still give the right ratio but a misleading failure message.
        auto ids = [&] (std::string what, int textId, int fillId, float ratio = textContrast) {
            add (std::move (what), lnf.findColour (fillId), lnf.findColour (textId), ratio);
        };
        using namespace juce;
        ids ("menu item", PopupMenu::textColourId, PopupMenu::backgroundColourId);
        ids ("highlighted menu item", PopupMenu::highlightedTextColourId, PopupMenu::highlightedBackgroundColourId);
        ids ("tooltip", TooltipWindow::textColourId, TooltipWindow::backgroundColourId);
        ids ("alert", AlertWindow::textColourId, AlertWindow::backgroundColourId);
        ids ("text button", TextButton::textColourOffId, TextButton::buttonColourId);
        ids ("text button, on", TextButton::textColourOnId, TextButton::buttonOnColourId);
        ids ("combo box", ComboBox::textColourId, ComboBox::backgroundColourId);
        ids ("text editor", TextEditor::textColourId, TextEditor::backgroundColourId);
        ids ("text selection", TextEditor::highlightedTextColourId, TextEditor::highlightColourId);
        ids ("file list selection", DirectoryContentsDisplayComponent::highlightedTextColourId,
             DirectoryContentsDisplayComponent::highlightColourId);
        ids ("label", Label::textColourId, ResizableWindow::backgroundColourId);
        // Titles are set large, and WCAG asks less contrast of large text, hence the separate
        // minimum.
        ids ("window title", DocumentWindow::textColourId, ResizableWindow::backgroundColourId, largeTextContrast);
        // Focus changes the editor's background but not its text, so the same text colour has to
        // be legible on this second fill too.
        add ("focused text editor", token ("textEditor.backgroundActive"), lnf.findColour (TextEditor::textColourId),
             textContrast);

        juce::Component control;
        // The colours are read from a real editor, so the test measures what the entry sets on
        // itself. The control is declared first and therefore outlives the editor that refers to
        // it.
        ValueEntry::Editor entry (control, {});
        add ("typed value", entry.findColour (TextEditor::backgroundColourId),
             entry.findColour (TextEditor::textColourId), textContrast);
        add ("typed value, selected", entry.findColour (TextEditor::highlightColourId),
             entry.findColour (TextEditor::highlightedTextColourId), textContrast);

        // Normal and dim text are both held to the full ratio on all three surfaces, which gives
        // six pairs.
        for (auto [name, surface] : { std::pair ("window", c.shellWindow), std::pair ("card", c.shellCard),
                                      std::pair ("elevated", c.shellElevated) })
        {
            add (std::string ("text on ") + name, surface, c.shellText, textContrast);
            add (std::string ("dim text on ") + name, surface, c.shellTextDim, textContrast);
        }
        add ("on-active text on the accent", c.shellAccent, token ("text.onActive"), textContrast);
        add ("on-active text on the active control", c.shellControlActive, token ("text.onActive"), textContrast);
        // The text colour is itself computed from the fill, a preferred colour and the wanted
        // ratio. Measuring the result checks that choice for each theme; the mute chip below
        // differs only in preferring the shell's text colour.
        add ("repeating stutter slot", c.shellAccentAlert, legibleTextOn (c.shellAccentAlert, token ("text.onActive"),
                                                                            textContrast), textContrast);
        add ("mute chip", c.shellAccentAlert, legibleTextOn (c.shellAccentAlert, c.shellText, textContrast),
             textContrast);

        // The four band colours share one rule for their text, so a theme that changes a single
        // band colour is still checked against it.
        for (auto [name, band] : { std::pair ("Low", c.shellCompLow), std::pair ("Mid", c.shellCompMid),
                                   std::pair ("High", c.shellCompHigh), std::pair ("Mono", c.shellCompMono) })
            add (std::string (name) + " band pill and GR", band, bandPillTextColour (band), largeTextContrast);
        add ("Limit badge", c.shellAccentAlert, pillTextColour (c.shellAccentAlert, c.shellCard), largeTextContrast);
        add ("Gain pill and Auto badge", c.shellControlActive,
             pillTextColour (c.shellControlActive, token ("text.onActive")), largeTextContrast);
        return pairs;
    }
};

/** CIE 1976 L*a*b* distance (D65), on the colours' opaque RGB. */
double colourDistance (juce::Colour a, juce::Colour b)
{
    // Converts sRGB to linear light, then to XYZ relative to the D65 white point, then to Lab,
    // where straight-line distance roughly follows perceived difference. Black and white come out
    // about 100 apart, which gives a scale for the threshold of 20.
    auto lab = [] (juce::Colour c) {
        // Undoes the sRGB transfer curve, which is a straight line near black and a power curve
        // above it. The matrix below is only valid for linear values.
        auto linear = [] (float v) {
            return v <= 0.04045f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        const double r = linear (c.getFloatRed()), g = linear (c.getFloatGreen()), bl = linear (c.getFloatBlue());
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // The cube root is replaced by a line for very small values. At 0 it yields 16/116, so the
        // lightness 116 x 16/116 - 16 of black is exactly 0.
        auto f = [] (double t) { return t > 216.0 / 24389.0 ? std::cbrt (t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
        return std::array<double, 3> { 116.0 * f (y) - 16.0, 500.0 * (f (x) - f (y)), 200.0 * (f (y) - f (z)) };
    };
    const auto p = lab (a), q = lab (b);
    return std::hypot (p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

/** Colours meant to be told apart at a glance are at least this far apart. */
constexpr double clearlyDifferent = 20.0;

} // namespace

TEST_F (ThemeLegibilityTest, TextReachesItsContrastOnEveryFillInEveryBuiltInTheme)
{
    // Stops here if parsing failed, because a loop over an empty list would pass without measuring
    // anything.
    ASSERT_TRUE (catalogue.ok);
    // Pins the number of themes, so one that goes missing is noticed. Adding a built-in theme
    // means raising this number.
    ASSERT_EQ (catalogue.descriptors.size(), 8u);
    for (const auto& theme : catalogue.descriptors)
    {
        activate (theme);
        // The pairs are gathered again for each theme. A failed expectation does not end the loop,
        // so one run lists all the failing pairs with their theme and colours.
        for (const auto& pair : pairsOfActiveTheme())
            EXPECT_GE (contrastRatio (pair.text, pair.fill), pair.minimumRatio)
                << theme.id << ": " << pair.what << ", " << pair.text.toDisplayString (false) << " on "
                << pair.fill.toDisplayString (false);
    }
}

TEST_F (ThemeLegibilityTest, StateColoursAndRingColoursDifferClearlyInEveryBuiltInTheme)
{
    ASSERT_TRUE (catalogue.ok);
    for (const auto& theme : catalogue.descriptors)
    {
        activate (theme);
        // Fetched inside the loop, after activate, so that the reference belongs to the theme
        // being measured.
        const auto& c = activeLegacyColours();
        // These colours are compared with each other and not with text: each row holds two states
        // a user must tell apart by fill alone. Some colours recur because one accent marks
        // several kinds of state.
        const struct { const char* what; juce::Colour a, b; } states[] = {
            { "selected / repeating slot, solo / mute chip", c.shellAccent, c.shellAccentAlert },
            { "mixer and pad solo / mute", c.shellControlActive, c.shellAccentAlert },
            { "idle / selected slot", c.shellCard, c.shellAccent },
            { "idle / repeating slot", c.shellCard, c.shellAccentAlert },
            { "idle / soloed pad", c.shellCard, c.shellControlActive },
        };
        for (const auto& s : states)
            EXPECT_GE (colourDistance (s.a, s.b), clearlyDifferent)
                << theme.id << ": " << s.what << ", " << s.a.toDisplayString (false) << " / "
                << s.b.toDisplayString (false);

        // Starting j after i visits each of the six pairs of four ring colours once and never
        // compares a colour with itself, which would give a distance of 0 and fail.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
            {
                // The joined string lives until the end of this statement, long enough for the
                // lookup, and the colour is returned by value. Token names count from 0 and the
                // message from 1, so series.0 and series.3 are reported as rings 1 and 4.
                const auto a = token (("series." + std::to_string (i)).c_str());
                const auto b = token (("series." + std::to_string (j)).c_str());
                EXPECT_GE (colourDistance (a, b), clearlyDifferent)
                    << theme.id << ": rings " << i + 1 << " and " << j + 1 << ", " << a.toDisplayString (false)
                    << " / " << b.toDisplayString (false);
            }
    }
}
