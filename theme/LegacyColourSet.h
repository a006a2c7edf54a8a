#pragma once

#include "theme/TokenTheme.h"

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace zem::ui
{

struct LegacyTheme;

/** The older named colour set that much paint code still reads: 62 colours
    and one width, 63 consecutive 32-bit words. Each colour is derived from
    one design token whenever a theme is applied. Member initialisers hold the
    built-in defaults; each field's comment gives its position and the key
    older theme documents use for it. */
struct LegacyColourSet
{
    juce::Colour shellWindow { 0xff0f0f16 };                  //  0 "shell.window"
    juce::Colour shellCard { 0xff191924 };                    //  1 "shell.card"
    juce::Colour shellElevated { 0xff252535 };                //  2 "shell.elevated"
    juce::Colour shellBorder { 0xff3a3a4a };                  //  3 "shell.border"
    juce::Colour shellText { 0xffe8e8f2 };                    //  4 "shell.text"
    juce::Colour shellTextDim { 0xff8a8a9a };                 //  5 "shell.textDim"
    juce::Colour shellAccent { 0xffe0a830 };                  //  6 "shell.accent"
    juce::Colour shellAccentBass { 0xff00e050 };              //  7 "shell.accentBass"
    juce::Colour shellAccentScale { 0xff3b92f0 };             //  8 "shell.accentScale"
    juce::Colour shellAccentAlert { 0xffe04038 };             //  9 "shell.accentAlert"
    juce::Colour shellScrollbarBg { 0xff1e1e2a };             // 10 "shell.scrollbarBg"
    juce::Colour shellScrollbarHandle { 0xff4a4a5c };         // 11 "shell.scrollbarHandle"
    juce::Colour shellControlActive { 0xffe0a830 };           // 12 "shell.controlActive"
    juce::Colour shellControlInactive { 0xff191924 };         // 13 "shell.controlInactive"
    juce::Colour shellKnobTrack { 0xff3a3a4a };               // 14 "shell.knobTrack"
    juce::Colour shellKnob { 0xffe0a830 };                    // 15 "shell.knob"
    juce::Colour shellFilterCurve { 0xffe0a830 };             // 16 "shell.filterCurve"
    juce::Colour shellDistortionCurve { 0xffe0a830 };         // 17 "shell.distortionCurve"
    juce::Colour shellReverbCurve { 0xff6a4fa3 };             // 18 "shell.reverbCurve"
    juce::Colour shellDelayCurve { 0xff10a5b4 };              // 19 "shell.delayCurve"
    juce::Colour shellAnalogDelayCurve { 0xffe06030 };        // 20 "shell.analogDelayCurve"
    juce::Colour shellChorusCurve { 0xff5560b8 };             // 21 "shell.chorusCurve"
    juce::Colour shellCompLow { 0xffa2468a };                 // 22 "shell.compLow"
    juce::Colour shellCompMid { 0xff10a5b4 };                 // 23 "shell.compMid"
    juce::Colour shellCompHigh { 0xffc8692b };                // 24 "shell.compHigh"
    juce::Colour shellCompMono { 0xff5560b8 };                // 25 "shell.compMono"
    juce::Colour shellControlBorder { 0xff3a3a4a };           // 26 "shell.controlBorder"
    juce::Colour shellCheckboxFill { 0xffe0a830 };            // 27 "shell.checkboxFill"
    juce::Colour shellCheckboxMark { 0xffffffff };            // 28 "shell.checkboxMark"
    juce::Colour shellSliderTrack { 0xff191924 };             // 29 "shell.sliderTrack"
    juce::Colour shellSliderFill { 0xffe0a830 };              // 30 "shell.sliderFill"
    juce::Colour shellSliderThumb { 0xffe0a830 };             // 31 "shell.sliderThumb"
    juce::Colour pianoGap { 0xff000000 };                     // 32 "piano.gap"
    juce::Colour pianoWhiteKey { 0xffffffff };                // 33 "piano.whiteKey"
    juce::Colour pianoBlackKey { 0xff000000 };                // 34 "piano.blackKey"
    juce::Colour pianoHighlightChord { 0xffea4335 };          // 35 "piano.highlightChord"
    juce::Colour pianoHighlightBass { 0xff0f9d58 };           // 36 "piano.highlightBass"
    juce::Colour pianoHighlightScale { 0xff4285f4 };          // 37 "piano.highlightScale"
    juce::Colour pianoScaleTone { 0xfffbbc05 };               // 38 "piano.scaleTone"
    juce::Colour fretboardBackground { 0xffffffff };          // 39 "fretboard.background"
    juce::Colour fretboardString { 0xff000000 };              // 40 "fretboard.string"
    juce::Colour fretboardFret { 0xff000000 };                // 41 "fretboard.fret"
    juce::Colour fretboardLabel { 0xff000000 };               // 42 "fretboard.label"
    juce::Colour fretboardLabelDim { 0xff606060 };            // 43 "fretboard.labelDim"
    juce::Colour fretboardNut { 0xff000000 };                 // 44 "fretboard.nut"
    juce::Colour fretboardMarker { 0xff787878 };              // 45 "fretboard.marker"
    juce::Colour fretboardMarkerDouble { 0xff787878 };        // 46 "fretboard.markerDouble"
    juce::Colour fretboardChord { 0xffea4335 };               // 47 "fretboard.chord"
    juce::Colour fretboardRoot { 0xff0f9d58 };                // 48 "fretboard.root"
    juce::Colour fretboardMuted { 0xffe04038 };               // 49 "fretboard.muted"
    juce::Colour fretboardOpen { 0xff0f9d58 };                // 50 "fretboard.open"
    juce::Colour fretboardScaleTone { 0xff3b92f0 };           // 51 "fretboard.scaleTone"
    juce::Colour chordCellFill { 0xffffffff };                // 52 "chordCell.fill"
    juce::Colour chordCellOutline { 0xff000000 };             // 53 "chordCell.outline"
    juce::Colour chordCellSelected { 0xffea4335 };            // 54 "chordCell.selected"
    juce::Colour chordCellPlayBar { 0xff0f9d58 };             // 55 "chordCell.playBar"
    float chordCellBorderWidth = 1.0f;                       // 56, not a colour
    juce::Colour chordCellKeybindAccent { 0xffe0a830 };       // 57 "chordCell.keybindAccent"
    juce::Colour chordDetailsHeaderBackground { 0xffffffff }; // 58 "chordDetails.headerBackground"
    juce::Colour shellAdsr1Curve { 0xffe0a830 };              // 59 "shell.adsr1Curve"
    juce::Colour shellAdsr2Curve { 0xff3b92f0 };              // 60 "shell.adsr2Curve"
    juce::Colour shellAdsr3Curve { 0xff00e050 };              // 61 "shell.adsr3Curve"
    juce::Colour shellAdsr4Curve { 0xffe04038 };              // 62 "shell.adsr4Curve"

    /** A set holding the built-in default column. */
    static LegacyColourSet defaults() { return {}; }

    /** Copies the whole set into the process-wide active set. Only the theme
        catalogue's apply step calls it. */
    static void makeActive (const LegacyColourSet& set);

    /** The colour field at a record position (0..62, 56 excluded). */
    static juce::Colour LegacyColourSet::* colourMember (int position) noexcept;

    juce::Colour colourAt (int position) const noexcept;
    void setColourAt (int position, juce::Colour colour) noexcept;

    bool operator== (const LegacyColourSet& other) const noexcept;
};

static_assert (sizeof (LegacyColourSet) == 63 * 4, "63 consecutive 32-bit words");

/** One colour field: its document key, record position and design token. */
struct LegacyFieldToken
{
    std::string_view key;
    int position;
    std::string_view token;
};

constexpr int legacyFieldCount = 62;

/** The 62 colour fields in document reading order: positions 0-31, 59-62,
    32-55, 57, 58. */
const std::array<LegacyFieldToken, legacyFieldCount>& legacyFieldTokens();

/** The row of a key, or nullptr. */
const LegacyFieldToken* findLegacyField (std::string_view key) noexcept;

/** Keys of fields a document supplied. */
using LegacyKeySet = std::set<std::string, std::less<>>;

/** The set the catalogue falls back to when the built-in themes cannot be read. */
LegacyColourSet fallbackNaturalColours();

/** The process-wide set paint code reads; changed only by makeActive. */
const LegacyColourSet& activeLegacyColours() noexcept;

/** Puts the active set back to its state at process start (for tests). */
void resetActiveLegacyColours();

/** The set of a theme: each field the resolved colour of its token. */
LegacyColourSet deriveLegacyColours (const TokenTheme& theme);

/** The same for an older theme, each field the derived colour of its token. */
LegacyColourSet deriveLegacyColours (const LegacyTheme& theme);

/** Completes a set of which only the fields named in `given` were supplied:
    fields not named and still at their defaults follow the window's
    darkness and the colours they traditionally mirror. */
void fillUnsetLegacyColours (LegacyColourSet& set, const LegacyKeySet& given);

} // namespace zem::ui
