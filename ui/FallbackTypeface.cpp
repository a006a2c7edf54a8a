#include "ui/FallbackTypeface.h"

#include <algorithm>

namespace zem::ui
{
namespace
{
    /** Characters that take the face of the character before them: they have
        no shape of their own to look for (controls, joiners, variation
        selectors, combining marks). */
    bool followsItsNeighbour (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || (c >= 0x0300 && c <= 0x036f)
               || (c >= 0x200b && c <= 0x200f) || (c >= 0x2060 && c <= 0x206f) || (c >= 0x20d0 && c <= 0x20ff)
               || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef);
    }

    /** A code point no font maps: its glyph is the face's empty box. */
    constexpr juce::juce_wchar unmappedCharacter = 0x10fffd;

    juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path path;
        if (! glyphs.isEmpty())
            face.getOutlineForGlyph (glyphs.getFirst(), path);
        return path;
    }

    /** The installed fallback faces of one style, opened when first needed. */
    struct InstalledFallbacks
    {
        std::vector<juce::Typeface::Ptr> faces;
    };

    juce::CriticalSection& installedLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }
} // namespace

const juce::StringArray& fallbackFontFamilies()
{
    // CJK first (the commonest names in other scripts), then wide-coverage
    // faces for other alphabets, then symbols and emoji outlines.
    static const juce::StringArray families {
        "Noto Sans CJK JP", "Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK KR", "Droid Sans Fallback",
        "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "IPAexGothic", "IPAGothic", "VL Gothic", "TakaoGothic",
        "Noto Sans", "DejaVu Sans", "FreeSans", "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari",
        "Noto Sans Bengali", "Noto Sans Thai", "Noto Sans Armenian", "Noto Sans Georgian", "Noto Sans Ethiopic",
        "Noto Sans Tamil", "Noto Sans Telugu", "Noto Sans Kannada", "Noto Sans Malayalam", "Noto Sans Gujarati",
        "Noto Sans Gurmukhi", "Noto Sans Khmer", "Noto Sans Lao", "Noto Sans Myanmar", "Noto Sans Sinhala",
        "Noto Sans Tibetan", "Noto Sans Symbols2", "Noto Sans Symbols", "Symbola", "Noto Emoji", "Unifont"
    };
    return families;
}

bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    // A space has no outline, in every face: it is drawn with the font's own.
    if (followsItsNeighbour (character) || juce::CharacterFunctions::isWhitespace (character))
        return true;
    const auto shape = outlineOf (face, character);
    return ! shape.isEmpty() && shape != outlineOf (face, unmappedCharacter);
}

//==============================================================================
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryFace, std::vector<juce::Typeface::Ptr> fallbackFaces)
    : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()),
      primary (std::move (primaryFace)),
      fallbacks (std::move (fallbackFaces))
{
}

juce::Typeface::Ptr FallbackTypeface::withInstalledFallbacks (juce::Typeface::Ptr primaryFace)
{
    if (primaryFace == nullptr || dynamic_cast<FallbackTypeface*> (primaryFace.get()) != nullptr)
        return primaryFace;

    // One set of faces per style for the whole process: the typeface cache
    // makes a new FallbackTypeface for every font it has not seen lately.
    static std::map<juce::String, InstalledFallbacks> byStyle;
    const juce::ScopedLock hold (installedLock());
    const auto style = primaryFace->getStyle();
    auto& installed = byStyle[style];
    if (installed.faces.empty())
    {
        const auto present = juce::Font::findAllTypefaceNames();
        for (const auto& family : fallbackFontFamilies())
            if (family != primaryFace->getName() && present.contains (family))
                // Made directly, not through the look-and-feel, which would wrap it again.
                if (auto face = juce::Font::getDefaultTypefaceForFont (juce::Font (family, style, 10.0f)))
                    installed.faces.push_back (face);
    }
    if (installed.faces.empty())
        return primaryFace;
    return new FallbackTypeface (std::move (primaryFace), installed.faces);
}

juce::Typeface& FallbackTypeface::face (int index) const noexcept
{
    return index <= 0 || index > static_cast<int> (fallbacks.size()) ? *primary : *fallbacks[static_cast<std::size_t> (index - 1)];
}

int FallbackTypeface::faceFor (juce::juce_wchar character)
{
    const juce::ScopedLock hold (lock);
    const bool low = character >= 0 && character < static_cast<juce::juce_wchar> (chosenLow.size());
    if (low && chosenLow[static_cast<std::size_t> (character)] >= 0)
        return chosenLow[static_cast<std::size_t> (character)];
    if (const auto known = chosen.find (character); ! low && known != chosen.end())
        return known->second;
    int index = 0;
    if (! faceHasGlyph (*primary, character))
        for (std::size_t i = 0; i < fallbacks.size(); ++i)
            if (faceHasGlyph (*fallbacks[i], character))
            {
                index = static_cast<int> (i) + 1;
                break;
            }
    if (low)
        chosenLow[static_cast<std::size_t> (character)] = static_cast<std::int8_t> (std::min (index, 127));
    else
        chosen.emplace (character, index);
    return index;
}

float FallbackTypeface::getAscent() const { return primary->getAscent(); }
float FallbackTypeface::getDescent() const { return primary->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return primary->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const { return primary->isHinted(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // Runs of characters that one face draws, each laid out by that face (so
    // its kerning holds inside the run), the glyph numbers tagged with the face.
    const juce::ScopedLock hold (lock); // once for the whole text, not per character
    xOffsets.add (0.0f);
    float x = 0.0f;
    auto p = text.getCharPointer();
    int previousFace = 0;
    while (! p.isEmpty())
    {
        const auto runStart = p;
        int index = -1;
        int length = 0;
        while (! p.isEmpty())
        {
            const auto c = *p;
            const int f = followsItsNeighbour (c) ? (index < 0 ? previousFace : index) : faceFor (c);
            if (index >= 0 && f != index)
                break;
            index = f;
            ++p;
            ++length;
        }
        previousFace = index;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face (index).getGlyphPositions (juce::String (runStart, static_cast<size_t> (length)), runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i) | (index << faceShift));
            xOffsets.add (x + runOffsets[i + 1]);
        }
        if (! runOffsets.isEmpty())
            x += runOffsets.getLast();
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return face (glyphNumber >> faceShift).getOutlineForGlyph (glyphNumber & ((1 << faceShift) - 1), path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return face (glyphNumber >> faceShift).getEdgeTableForGlyph (glyphNumber & ((1 << faceShift) - 1), transform, fontHeight);
}

} // namespace zem::ui
