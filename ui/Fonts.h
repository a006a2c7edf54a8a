#pragma once

#include "theme/ColourMath.h"
#include "theme/Legibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string_view>

/** The program's three font families (the application font, "JetBrains Mono"
    for values, a symbol font for flat and sharp signs), the registration of
    the embedded fonts, texts with accidentals, and colour contrast.
    Message thread only. */
namespace zem::ui
{

/** The embedded font data, in this order: JetBrains Mono Regular, DejaVu Sans
    Book, JetBrains Mono Bold, DejaVu Sans Bold. A null pointer or zero size
    leaves that font to a later call. */
struct EmbeddedFonts
{
    struct Data
    {
        const void* data = nullptr;
        size_t size = 0;
    };
    std::array<Data, 4> fonts {};
};

/** The four fonts carried in the program's resources. */
[[nodiscard]] EmbeddedFonts builtInFonts() noexcept;

[[nodiscard]] std::string_view appFontName();
/** Stores the name only. The theme catalogue's setAppFontName also reports
    the choice to the settings hooks, so that it is kept between runs. */
void storeAppFontName (const juce::String& name);

[[nodiscard]] juce::Font uiFont (float height);
[[nodiscard]] juce::Font monoFont (float height);
[[nodiscard]] juce::String monoFontName();
/** The family that draws the musical signs: "Segoe UI Symbol" on Windows; on
    this platform DejaVu Sans, which carries U+266D and U+266F. */
[[nodiscard]] const juce::String& symbolFontName();
[[nodiscard]] juce::Font symbolFont (float height);
[[nodiscard]] juce::Font accidentalTextFont (float height, bool bold);

/** Registers each embedded font once per process so that every juce::Font
    finds its family by name. */
void registerEmbeddedFonts (const EmbeddedFonts& fonts);
/** Which of the four positions have been registered (for tests). */
[[nodiscard]] std::array<bool, 4> registeredEmbeddedFonts() noexcept;

[[nodiscard]] const juce::String& flatSign();
[[nodiscard]] const juce::String& sharpSign();

[[nodiscard]] bool containsAccidental (const juce::String& text);
[[nodiscard]] float symbolScale (float height);
[[nodiscard]] juce::GlyphArrangement buildAccidentalArrangement (const juce::String& text, float height, bool bold);
void drawAccidentalText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, float height, bool bold, juce::Colour colour);

// relativeLuminance and contrastRatio come from the theme model (theme/ColourMath.h).
/** The colour itself when it reaches the contrast ratio against the background,
    else the better of the background's contrasting colours at 0.95 and 0.05. */
[[nodiscard]] juce::Colour contrastingColour (juce::Colour colour, juce::Colour background, float minimumRatio);

/** Contrast that text needs against its fill: body text, and large bold text and pills. */
inline constexpr float textContrast = minimumTextContrast;
inline constexpr float largeTextContrast = 3.0f;

/** The colour to draw text in on a fill: the preferred colour when it reaches
    the ratio against the fill, else the theme's on-accent text colour when
    that does, else contrastingColour of the preferred one, and failing that
    (a mid-tone fill) black or white, whichever contrasts more. */
[[nodiscard]] juce::Colour legibleTextOn (juce::Colour fill, juce::Colour preferred, float minimumRatio);

/** The same for text that is drawn on several fills in turn (a field that
    changes its fill with the keyboard focus): the preferred colour when it
    reaches the ratio on every fill, else the candidate whose worst ratio is
    best: the theme's on-accent text, legibleTextOn of the first fill, black or white. */
[[nodiscard]] juce::Colour legibleTextOnAll (std::initializer_list<juce::Colour> fills, juce::Colour preferred,
                                             float minimumRatio);

} // namespace zem::ui
