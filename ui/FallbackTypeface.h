#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

/** Text in any script the installed fonts cover. JUCE 7 draws a character
    its font lacks as that font's empty box (its .notdef glyph), so names in
    Japanese, Chinese or with an emoji came out as boxes although a font
    that has them is installed. A FallbackTypeface draws each character with
    its own face when that face has it, else with the first installed
    fallback font that does; the look-and-feel hands it out for every font,
    so every text of the program gets it. Any thread (a lock guards the
    coverage caches). */
namespace zem::ui
{

/** The families tried, in this order, for a character the font lacks; only
    the installed ones are used (opened the first time they are needed). */
[[nodiscard]] const juce::StringArray& fallbackFontFamilies();

/** Whether the face draws the character with a glyph of its own (not its
    empty-box glyph). Spaces, joiners and combining marks count as drawn. */
[[nodiscard]] bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character);

class FallbackTypeface final : public juce::Typeface
{
public:
    /** `primary` draws every character it has; the faces in `fallbacks` (tried
        in order) the others. A character none has is drawn by `primary`. */
    FallbackTypeface (juce::Typeface::Ptr primary, std::vector<juce::Typeface::Ptr> fallbacks);

    /** The primary with the installed fallback families (fallbackFontFamilies)
        in the primary's style; the primary itself when none is installed or
        it is a FallbackTypeface already. */
    [[nodiscard]] static juce::Typeface::Ptr withInstalledFallbacks (juce::Typeface::Ptr primary);

    /** Which face draws the character: 0 the primary, k the k-th fallback. */
    [[nodiscard]] int faceFor (juce::juce_wchar character);
    [[nodiscard]] juce::Typeface* getPrimary() const noexcept { return primary.get(); }

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

    /** Glyph numbers carry their face in the bits above the character's 21. */
    static constexpr int faceShift = 21;

private:
    [[nodiscard]] juce::Typeface& face (int index) const noexcept;

    juce::Typeface::Ptr primary;
    std::vector<juce::Typeface::Ptr> fallbacks;
    juce::CriticalSection lock;
    std::array<std::int8_t, 0x800> chosenLow = filledLow();  // under `lock`: face of each character below U+0800, -1 not yet known
    std::map<juce::juce_wchar, int> chosen;                   // under `lock`: the others

    static std::array<std::int8_t, 0x800> filledLow() noexcept
    {
        std::array<std::int8_t, 0x800> a {};
        a.fill (-1);
        return a;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};

} // namespace zem::ui
