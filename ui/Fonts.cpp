/*
 * Supplies the program's fonts, lays out text that mixes letters with flat and sharp signs, and
 * picks text colours that stand out from their fill. Embedded font data is written to a cache
 * folder and scanned there, after which the font functions ask for families by name. Accidental
 * text is laid out character by character in two fonts, once to measure it and once at its final
 * place. The colour functions build on each other, trying stronger substitutes only when the
 * preferred colour falls short. The application font name and the registration flags are shared
 * static state without a lock.
 */
#include "ui/Fonts.h"

#include "ZemFonts.h"
#include "theme/ThemeManager.h"

#include <cmath>
#include <limits>

namespace zem::ui
{

namespace
{
juce::String& appFontNameStorage()
{
    static juce::String name ("DejaVu Sans");
    return name;
}

// A second copy of the name in UTF-8, so that appFontName can return a view without converting or
// allocating.
std::string& appFontNameUtf8()
{
    static std::string name ("DejaVu Sans");
    return name;
}

// One flag per position in EmbeddedFonts, set only after a font was written and scanned, so a
// failed one is tried again by the next call.
std::array<bool, 4> registered {};

/** JUCE's Linux font lookup only finds families in font folders it scans, not
    typefaces made from memory: write the font once into a per-user cache
    folder and let JUCE scan that folder. */
bool makeFindableByName (const void* data, size_t size)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile (".cache")
                            .getChildFile ("ZEM Tovens")
                            .getChildFile ("fonts");
    if (! folder.createDirectory())
        return false;

    const juce::MemoryBlock block (data, size);
    // The name is made from the content's hash and size, so different font data gets its own file
    // instead of replacing one that may be in use.
    const auto name = juce::String::toHexString ((juce::int64) block.toBase64Encoding().hashCode64()) + "-"
                      + juce::String ((juce::int64) size) + ".ttf";
    const auto target = folder.getChildFile (name);
    // A missing file reports size 0 and a half-written one a different size, so both are written
    // again.
    if (target.getSize() != (juce::int64) size)
    {
        // Written beside the target and then moved over it, so another process scanning the folder
        // does not meet a partial font.
        const juce::TemporaryFile temp (target);
        if (! temp.getFile().replaceWithData (data, size) || ! temp.overwriteTargetFileWithTemporary())
            return false;
    }
    // Needed even when the file was already there: JUCE's list of scanned faces lasts only as long
    // as the process.
    juce::Typeface::scanFolderForFonts (folder);
    return true;
}
} // namespace

EmbeddedFonts builtInFonts() noexcept
{
    EmbeddedFonts f;
    f.fonts[0] = { ZemFonts::JetBrainsMonoRegular_ttf, (size_t) ZemFonts::JetBrainsMonoRegular_ttfSize };
    f.fonts[1] = { ZemFonts::DejaVuSans_ttf, (size_t) ZemFonts::DejaVuSans_ttfSize };
    f.fonts[2] = { ZemFonts::JetBrainsMonoBold_ttf, (size_t) ZemFonts::JetBrainsMonoBold_ttfSize };
    f.fonts[3] = { ZemFonts::DejaVuSansBold_ttf, (size_t) ZemFonts::DejaVuSansBold_ttfSize };
    return f;
}

// The view points into the stored string, so don't keep it across a call to storeAppFontName.
std::string_view appFontName()
{
    return appFontNameUtf8();
}

void storeAppFontName (const juce::String& name)
{
    // Both copies must change together, or uiFont and appFontName would disagree.
    appFontNameStorage() = name;
    appFontNameUtf8() = name.toStdString();
}

juce::Font uiFont (float height)
{
    return juce::Font (appFontNameStorage(), height, juce::Font::plain);
}

juce::Font monoFont (float height)
{
    return juce::Font (monoFontName(), height, juce::Font::plain);
}

juce::String monoFontName()
{
    return "JetBrains Mono";
}

const juce::String& symbolFontName()
{
#if JUCE_WINDOWS
    static const juce::String name ("Segoe UI Symbol");
#else
    static const juce::String name ("DejaVu Sans");
#endif
    return name;
}

juce::Font symbolFont (float height)
{
    return juce::Font (symbolFontName(), height, juce::Font::plain);
}

juce::Font accidentalTextFont (float height, bool bold)
{
    // Bold text uses DejaVu Sans whatever the application font is; only plain text follows the
    // user's choice.
    if (bold)
        return juce::Font ("DejaVu Sans", "Bold", height);
    return uiFont (height);
}

void registerEmbeddedFonts (const EmbeddedFonts& fonts)
{
    for (size_t i = 0; i < fonts.fonts.size(); ++i)
    {
        const auto& font = fonts.fonts[i];
        if (registered[i] || font.data == nullptr || font.size == 0)
            continue;
        // The typeface made from memory is only a check that the data is a font.
        if (juce::Typeface::createSystemTypefaceFor (font.data, font.size) == nullptr)
            continue;
        registered[i] = makeFindableByName (font.data, font.size);
    }
}

std::array<bool, 4> registeredEmbeddedFonts() noexcept
{
    return registered;
}

const juce::String& flatSign()
{
    static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x99\xad"));
    return sign;
}

const juce::String& sharpSign()
{
    static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x99\xaf"));
    return sign;
}

bool containsAccidental (const juce::String& text)
{
    if (text.contains (sharpSign()) || text.contains (flatSign()) || text.containsChar ('#'))
        return true;
    // A plain b counts as a flat only straight after a capital or a digit: "Bb" and "7b5" match,
    // "bb" does not. The loop starts at 1 because it looks at the character before.
    for (int i = 1; i < text.length(); ++i)
    {
        const auto before = text[i - 1];
        if (text[i] == 'b' && (juce::CharacterFunctions::isUpperCase (before) || juce::CharacterFunctions::isDigit (before)))
            return true;
    }
    return false;
}

namespace
{
// Measures the whole line (-1 takes all glyphs). JUCE's glyph boxes span the font's height, not
// the ink of the letters.
float boxHeight (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement g;
    g.addLineOfText (font, text, 0.0f, 0.0f);
    return g.getBoundingBox (0, -1, true).getHeight();
}

// The true counts whitespace as well, without which a space would not move the text on in
// layoutAccidentalText.
float boxWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement g;
    g.addLineOfText (font, text, 0.0f, 0.0f);
    return g.getBoundingBox (0, -1, true).getWidth();
}

// Both fonts share one baseline, and x advances by the width of each character's box. As
// characters are laid out singly, there is no kerning between them. Only the real flat and sharp
// signs take the sign font; # and b stay in the text font.
void layoutAccidentalText (juce::GlyphArrangement& arrangement, const juce::String& text, float x, float baseline,
                           const juce::Font& textFont, const juce::Font& signFont)
{
    const auto flat = flatSign()[0];
    const auto sharp = sharpSign()[0];
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const auto& font = (c == flat || c == sharp) ? signFont : textFont;
        const juce::String piece = juce::String::charToString (c);
        arrangement.addLineOfText (font, piece, x, baseline);
        x += boxWidth (font, piece);
    }
}
} // namespace

float symbolScale (float height)
{
    const auto hH = boxHeight (uiFont (height), "H");
    const auto hS = boxHeight (symbolFont (height), sharpSign() + flatSign());
    // Scales the sign font against the text font, 15% larger, but never below its nominal size.
    // Equal box heights of 14 give 1.15; a sign box of 20 against 14 gives 0.805, which is raised
    // to 1. The inner max keeps an empty box from dividing by zero.
    return std::max (1.0f, hH / std::max (hS, 1.0f) * 1.15f);
}

juce::GlyphArrangement buildAccidentalArrangement (const juce::String& text, float height, bool bold)
{
    const auto textFont = accidentalTextFont (height, bold);
    const auto signFont = symbolFont (symbolScale (height) * height);
    juce::GlyphArrangement arrangement;
    // With the baseline at the font's ascent, the text starts near y 0, which is what
    // drawAccidentalText measures from.
    layoutAccidentalText (arrangement, text, 0.0f, textFont.getAscent(), textFont, signFont);
    return arrangement;
}

void drawAccidentalText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, float height, bool bold, juce::Colour colour)
{
    if (text.isEmpty())
        return;

    // Text without accidentals needs one font only, so JUCE places it, with the false turning off
    // the ellipsis.
    if (! containsAccidental (text))
    {
        g.setColour (colour);
        g.setFont (accidentalTextFont (height, bold));
        g.drawText (text, area, justification, false);
        return;
    }

    // First pass, for measuring only. Subtracting the box's own origin puts its corner on the
    // area's; the justification then shares out the spare room. An area at x 10, 100 wide, with a
    // box 40 wide centres the text at 10 + 30 = 40. Without a matching flag it stays left or top.
    const auto b = buildAccidentalArrangement (text, height, bold).getBoundingBox (0, -1, true);
    float x = (float) area.getX() - b.getX();
    float y = (float) area.getY() - b.getY();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x += ((float) area.getWidth() - b.getWidth()) / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x += (float) area.getWidth() - b.getWidth();
    if (justification.testFlags (juce::Justification::verticallyCentred))
        y += ((float) area.getHeight() - b.getHeight()) / 2.0f;
    else if (justification.testFlags (juce::Justification::bottom))
        y += (float) area.getHeight() - b.getHeight();

    // These must be the fonts buildAccidentalArrangement measured with, or the offsets above would
    // not fit the drawn text.
    const auto textFont = accidentalTextFont (height, bold);
    const auto signFont = symbolFont (symbolScale (height) * height);
    juce::GlyphArrangement arrangement;
    layoutAccidentalText (arrangement, text, x, textFont.getAscent() + y, textFont, signFont);
    g.setColour (colour);
    arrangement.draw (g);
}

juce::Colour contrastingColour (juce::Colour colour, juce::Colour background, float minimumRatio)
{
    if (contrastRatio (colour, background) >= minimumRatio)
        return colour;
    const auto strong = background.contrasting (0.95f);
    const auto weak = background.contrasting (0.05f);
    // The winner may still miss minimumRatio, so callers that depend on the ratio must check it
    // again, as legibleTextOn does.
    return contrastRatio (weak, background) > contrastRatio (strong, background) ? weak : strong;
}

juce::Colour legibleTextOn (juce::Colour fill, juce::Colour preferred, float minimumRatio)
{
    if (contrastRatio (preferred, fill) >= minimumRatio)
        return preferred;
    const auto onAccent = ThemeManager::instance().colour ("text.onAccent");
    if (contrastRatio (onAccent, fill) >= minimumRatio)
        return onAccent;
    const auto contrasting = contrastingColour (preferred, fill, minimumRatio);
    if (contrastRatio (contrasting, fill) >= minimumRatio)
        return contrasting;
    return pickContrasting (fill, juce::Colours::black, juce::Colours::white);
}

juce::Colour legibleTextOnAll (std::initializer_list<juce::Colour> fills, juce::Colour preferred, float minimumRatio)
{
    // Also protects the *fills.begin() below, which needs at least one fill.
    if (fills.size() == 0)
        return preferred;
    // A colour is judged by its poorest fill: ratios of 7 and 2.5 score 2.5 and lose to 4 and 3.5.
    auto worst = [&fills] (juce::Colour text) {
        float lowest = std::numeric_limits<float>::max();
        for (auto fill : fills)
            lowest = std::min (lowest, contrastRatio (text, fill));
        return lowest;
    };
    if (worst (preferred) >= minimumRatio)
        return preferred;
    // Starting from the preferred colour and replacing it only on a strictly better score means
    // ties keep the earlier choice. The result is the best of the candidates, not a promise that
    // minimumRatio is met.
    juce::Colour best = preferred;
    for (auto candidate : { ThemeManager::instance().colour ("text.onAccent"),
                            legibleTextOn (*fills.begin(), preferred, minimumRatio), juce::Colour (juce::Colours::black),
                            juce::Colour (juce::Colours::white) })
        if (worst (candidate) > worst (best))
            best = candidate;
    return best;
}

} // namespace zem::ui
