/*
 * Turns a theme into a flat set of 62 colours and one width, and holds the process-wide copy that
 * readers get from activeLegacyColours. Two tables drive the work: members maps a record position
 * to a field, and legacyFieldTokens maps a document key to a position and a token. Both
 * deriveLegacyColours overloads walk the second table, write through the first and end in
 * fillUnsetLegacyColours, which gives fields still open a colour taken from related fields. A
 * derived set is returned by value and becomes active once it is passed to makeActive.
 */
#include "theme/LegacyColourSet.h"

#include "theme/ThemeManager.h"
#include "theme/TokenDerivation.h"


namespace zem::ui
{
namespace
{

using Member = juce::Colour LegacyColourSet::*;

// The index is the record position, so the order has to match both the field order in the struct
// and LegacyFieldToken::position. The nullptr at 56 stands for the float width and keeps 57 to 62
// aligned. Two swapped entries would still compile, since they share one type, and would silently
// exchange two colours.
constexpr Member members[63] = {
        &LegacyColourSet::shellWindow,
        &LegacyColourSet::shellCard,
        &LegacyColourSet::shellElevated,
        &LegacyColourSet::shellBorder,
        &LegacyColourSet::shellText,
        &LegacyColourSet::shellTextDim,
        &LegacyColourSet::shellAccent,
        &LegacyColourSet::shellAccentBass,
        &LegacyColourSet::shellAccentScale,
        &LegacyColourSet::shellAccentAlert,
        &LegacyColourSet::shellScrollbarBg,
        &LegacyColourSet::shellScrollbarHandle,
        &LegacyColourSet::shellControlActive,
        &LegacyColourSet::shellControlInactive,
        &LegacyColourSet::shellKnobTrack,
        &LegacyColourSet::shellKnob,
        &LegacyColourSet::shellFilterCurve,
        &LegacyColourSet::shellDistortionCurve,
        &LegacyColourSet::shellReverbCurve,
        &LegacyColourSet::shellDelayCurve,
        &LegacyColourSet::shellAnalogDelayCurve,
        &LegacyColourSet::shellChorusCurve,
        &LegacyColourSet::shellCompLow,
        &LegacyColourSet::shellCompMid,
        &LegacyColourSet::shellCompHigh,
        &LegacyColourSet::shellCompMono,
        &LegacyColourSet::shellControlBorder,
        &LegacyColourSet::shellCheckboxFill,
        &LegacyColourSet::shellCheckboxMark,
        &LegacyColourSet::shellSliderTrack,
        &LegacyColourSet::shellSliderFill,
        &LegacyColourSet::shellSliderThumb,
        &LegacyColourSet::pianoGap,
        &LegacyColourSet::pianoWhiteKey,
        &LegacyColourSet::pianoBlackKey,
        &LegacyColourSet::pianoHighlightChord,
        &LegacyColourSet::pianoHighlightBass,
        &LegacyColourSet::pianoHighlightScale,
        &LegacyColourSet::pianoScaleTone,
        &LegacyColourSet::fretboardBackground,
        &LegacyColourSet::fretboardString,
        &LegacyColourSet::fretboardFret,
        &LegacyColourSet::fretboardLabel,
        &LegacyColourSet::fretboardLabelDim,
        &LegacyColourSet::fretboardNut,
        &LegacyColourSet::fretboardMarker,
        &LegacyColourSet::fretboardMarkerDouble,
        &LegacyColourSet::fretboardChord,
        &LegacyColourSet::fretboardRoot,
        &LegacyColourSet::fretboardMuted,
        &LegacyColourSet::fretboardOpen,
        &LegacyColourSet::fretboardScaleTone,
        &LegacyColourSet::chordCellFill,
        &LegacyColourSet::chordCellOutline,
        &LegacyColourSet::chordCellSelected,
        &LegacyColourSet::chordCellPlayBar,
        nullptr,
        &LegacyColourSet::chordCellKeybindAccent,
        &LegacyColourSet::chordDetailsHeaderBackground,
        &LegacyColourSet::shellAdsr1Curve,
        &LegacyColourSet::shellAdsr2Curve,
        &LegacyColourSet::shellAdsr3Curve,
        &LegacyColourSet::shellAdsr4Curve,
};

// The starting active set differs from defaults() in two fields: the chord cell gets 0xff191924
// and 0xff3a3a4a, equal to the default shellCard and shellBorder, in place of white and black.
LegacyColourSet initialActiveSet()
{
    LegacyColourSet s;
    s.chordCellFill = juce::Colour (0xff191924);
    s.chordCellOutline = juce::Colour (0xff3a3a4a);
    return s;
}

LegacyColourSet& activeSet() noexcept
{
    // Built on the first call, so use during static initialisation elsewhere finds a complete set.
    // The language guards only this construction; later assignments take no lock, so writes must
    // not overlap with reads on another thread.
    static LegacyColourSet set = initialActiveSet();
    return set;
}

// Shared body of both overloads: colourOf takes a token id and returns its colour, which is the
// only point where the two theme kinds differ. The width has no row in the table and so keeps its
// default of 1.0f.
template <typename ColourOf>
LegacyColourSet deriveWith (ColourOf&& colourOf)
{
    auto set = LegacyColourSet::defaults();
    LegacyKeySet given;
    for (const auto& row : legacyFieldTokens())
    {
        set.setColourAt (row.position, colourOf (row.token));
        // Recording each key marks the field as supplied. Without it, a derived colour that
        // happens to equal the built-in default would look unset to the fill step and be replaced.
        // emplace builds the std::string from the view, a conversion that is explicit.
        given.emplace (row.key);
    }
    fillUnsetLegacyColours (set, given);
    return set;
}

} // namespace

Member LegacyColourSet::colourMember (int position) noexcept
{
    // The range test runs before the indexing. Callers get nullptr both for a position outside
    // 0..62 and for 56, so one null check covers both cases.
    return position >= 0 && position < 63 ? members[position] : nullptr;
}

juce::Colour LegacyColourSet::colourAt (int position) const noexcept
{
    auto m = colourMember (position);
    // A position without a colour yields the default juce::Colour, which is transparent black, so
    // the result alone doesn't tell a bad position from a stored transparent black.
    return m != nullptr ? this->*m : juce::Colour();
}

void LegacyColourSet::setColourAt (int position, juce::Colour colour) noexcept
{
    // Positions without a colour field are ignored silently, so writing to 56 leaves the width
    // untouched.
    if (auto m = colourMember (position))
        this->*m = colour;
}

bool LegacyColourSet::operator== (const LegacyColourSet& other) const noexcept
{
    // Walks the member table, so a colour field takes part in the comparison only if it is listed
    // there. The null entry must be skipped, and the width is compared separately below.
    for (auto m : members)
        if (m != nullptr && this->*m != other.*m)
            return false;
    return chordCellBorderWidth == other.chordCellBorderWidth;
}

void LegacyColourSet::makeActive (const LegacyColourSet& set)
{
    // Assigns into the existing object, so references handed out earlier by activeLegacyColours
    // stay valid and show the new colours.
    activeSet() = set;
}

const LegacyColourSet& activeLegacyColours() noexcept
{
    // This is a live reference, not a snapshot: code that needs the colours from before a later
    // makeActive has to copy the set.
    return activeSet();
}

void resetActiveLegacyColours()
{
    // Restores the start state with its two chord cell overrides, which is not the same as
    // activating defaults().
    activeSet() = initialActiveSet();
}

// Row index and position part ways after row 31: row 32 holds position 59. Use row.position to
// reach a field, never the index. Tokens may repeat, as "piano.black" does for piano.gap and
// piano.blackKey, so a token doesn't identify a single field.
const std::array<LegacyFieldToken, legacyFieldCount>& legacyFieldTokens()
{
    static const std::array<LegacyFieldToken, legacyFieldCount> table { {
        { "shell.window", 0, "surface.window" },
        { "shell.card", 1, "surface.card" },
        { "shell.elevated", 2, "surface.elevated" },
        { "shell.border", 3, "border.default" },
        { "shell.text", 4, "text.primary" },
        { "shell.textDim", 5, "text.dim" },
        { "shell.accent", 6, "accent.major" },
        { "shell.accentBass", 7, "status.success" },
        { "shell.accentScale", 8, "status.info" },
        { "shell.accentAlert", 9, "status.danger" },
        { "shell.scrollbarBg", 10, "surface.sunken" },
        { "shell.scrollbarHandle", 11, "scrollbar.thumb" },
        { "shell.controlActive", 12, "control.active" },
        { "shell.controlInactive", 13, "control.background" },
        { "shell.knobTrack", 14, "border.default" },
        { "shell.knob", 15, "knob.arc" },
        { "shell.filterCurve", 16, "filter.curve" },
        { "shell.distortionCurve", 17, "distortion.curve" },
        { "shell.reverbCurve", 18, "reverb.curve" },
        { "shell.delayCurve", 19, "delay.curve" },
        { "shell.analogDelayCurve", 20, "analogDelay.curve" },
        { "shell.chorusCurve", 21, "chorus.curve" },
        { "shell.compLow", 22, "comp.low" },
        { "shell.compMid", 23, "comp.mid" },
        { "shell.compHigh", 24, "comp.high" },
        { "shell.compMono", 25, "comp.mono" },
        { "shell.controlBorder", 26, "control.border" },
        { "shell.checkboxFill", 27, "toggle.on" },
        { "shell.checkboxMark", 28, "text.onAccent" },
        { "shell.sliderTrack", 29, "slider.track" },
        { "shell.sliderFill", 30, "slider.fill" },
        { "shell.sliderThumb", 31, "slider.thumb" },
        { "shell.adsr1Curve", 59, "envelope.1" },
        { "shell.adsr2Curve", 60, "envelope.2" },
        { "shell.adsr3Curve", 61, "envelope.3" },
        { "shell.adsr4Curve", 62, "envelope.4" },
        { "piano.gap", 32, "piano.black" },
        { "piano.whiteKey", 33, "piano.white" },
        { "piano.blackKey", 34, "piano.black" },
        { "piano.highlightChord", 35, "piano.highlight" },
        { "piano.highlightBass", 36, "status.success" },
        { "piano.highlightScale", 37, "status.info" },
        { "piano.scaleTone", 38, "status.warning" },
        { "fretboard.background", 39, "fretboard.wood" },
        { "fretboard.string", 40, "fretboard.string" },
        { "fretboard.fret", 41, "fretboard.wire" },
        { "fretboard.label", 42, "text.primary" },
        { "fretboard.labelDim", 43, "text.dim" },
        { "fretboard.nut", 44, "border.strong" },
        { "fretboard.marker", 45, "fretboard.marker" },
        { "fretboard.markerDouble", 46, "fretboard.marker" },
        { "fretboard.chord", 47, "note.active" },
        { "fretboard.root", 48, "status.success" },
        { "fretboard.muted", 49, "status.danger" },
        { "fretboard.open", 50, "status.success" },
        { "fretboard.scaleTone", 51, "status.info" },
        { "chordCell.fill", 52, "chord.cell" },
        { "chordCell.outline", 53, "border.default" },
        { "chordCell.selected", 54, "chord.cellActive" },
        { "chordCell.playBar", 55, "status.success" },
        { "chordCell.keybindAccent", 57, "accent.major" },
        { "chordDetails.headerBackground", 58, "surface.window" },
    } };
    return table;
}

const LegacyFieldToken* findLegacyField (std::string_view key) noexcept
{
    // Linear scan with an exact, case-sensitive match. The returned pointer refers to the static
    // table and stays valid until the program ends.
    for (const auto& row : legacyFieldTokens())
        if (row.key == key)
            return &row;
    return nullptr;
}

// Sets all 62 colours explicitly and runs no fill step, so related fields don't follow each other:
// a new accent must be repeated in each field that shares it. Some values depart from the fill
// rules on purpose of the table itself, such as shellSliderTrack at 0xfffdc91f, where the rule
// would copy the white chordCellFill.
LegacyColourSet fallbackNaturalColours()
{
    LegacyColourSet s;
    s.shellWindow = juce::Colour (0xffe1ded4);
    s.shellCard = juce::Colour (0xffe5e3da);
    s.shellElevated = juce::Colour (0xffe8decd);
    s.shellBorder = juce::Colour (0xff000000);
    s.shellText = juce::Colour (0xff000000);
    s.shellTextDim = juce::Colour (0xff34506c);
    s.shellAccent = juce::Colour (0xff10a5b4);
    s.shellAccentBass = juce::Colour (0xff6ca863);
    s.shellAccentScale = juce::Colour (0xff3d7cbf);
    s.shellAccentAlert = juce::Colour (0xfff45c4b);
    s.shellScrollbarBg = juce::Colour (0xffe5e3da);
    s.shellScrollbarHandle = juce::Colour (0xff456a90);
    s.shellControlActive = juce::Colour (0xfffdc91f);
    s.shellControlInactive = juce::Colour (0xffffffff);
    s.shellKnobTrack = juce::Colour (0xff000000);
    s.shellKnob = juce::Colour (0xff10a5b4);
    s.shellFilterCurve = juce::Colour (0xff10a5b4);
    s.shellDistortionCurve = juce::Colour (0xff10a5b4);
    s.shellReverbCurve = juce::Colour (0xff6a4fa3);
    s.shellDelayCurve = juce::Colour (0xff10a5b4);
    s.shellAnalogDelayCurve = juce::Colour (0xfff45c4b);
    s.shellChorusCurve = juce::Colour (0xff666eb1);
    s.shellCompLow = juce::Colour (0xffa2468a);
    s.shellCompMid = juce::Colour (0xff10a5b4);
    s.shellCompHigh = juce::Colour (0xffc8692b);
    s.shellCompMono = juce::Colour (0xff5560b8);
    s.shellControlBorder = juce::Colour (0xff000000);
    s.shellCheckboxFill = juce::Colour (0xfffdc91f);
    s.shellCheckboxMark = juce::Colour (0xff000000);
    s.shellSliderTrack = juce::Colour (0xfffdc91f);
    s.shellSliderFill = juce::Colour (0xff10a5b4);
    s.shellSliderThumb = juce::Colour (0xff10a5b4);
    s.pianoGap = juce::Colour (0xff000000);
    s.pianoWhiteKey = juce::Colour (0xffffffff);
    s.pianoBlackKey = juce::Colour (0xff000000);
    s.pianoHighlightChord = juce::Colour (0xff10a5b4);
    s.pianoHighlightBass = juce::Colour (0xff6ca863);
    s.pianoHighlightScale = juce::Colour (0xff3d7cbf);
    s.pianoScaleTone = juce::Colour (0xffffe55f);
    s.fretboardBackground = juce::Colour (0xffe1ded4);
    s.fretboardString = juce::Colour (0xff000000);
    s.fretboardFret = juce::Colour (0xff456a90);
    s.fretboardLabel = juce::Colour (0xff000000);
    s.fretboardLabelDim = juce::Colour (0xff34506c);
    s.fretboardNut = juce::Colour (0xff000000);
    s.fretboardMarker = juce::Colour (0xff456a90);
    s.fretboardMarkerDouble = juce::Colour (0xff456a90);
    s.fretboardChord = juce::Colour (0xff10a5b4);
    s.fretboardRoot = juce::Colour (0xff6ca863);
    s.fretboardMuted = juce::Colour (0xfff45c4b);
    s.fretboardOpen = juce::Colour (0xff6ca863);
    s.fretboardScaleTone = juce::Colour (0xffffe55f);
    s.chordCellFill = juce::Colour (0xffffffff);
    s.chordCellOutline = juce::Colour (0xff000000);
    s.chordCellSelected = juce::Colour (0xff10a5b4);
    s.chordCellPlayBar = juce::Colour (0xff6ca863);
    s.chordCellKeybindAccent = juce::Colour (0xff10a5b4);
    s.chordDetailsHeaderBackground = juce::Colour (0xffe1ded4);
    s.shellAdsr1Curve = juce::Colour (0xff6ca863);
    s.shellAdsr2Curve = juce::Colour (0xff10a5b4);
    s.shellAdsr3Curve = juce::Colour (0xff3d7cbf);
    s.shellAdsr4Curve = juce::Colour (0xff34506c);
    return s;
}

LegacyColourSet deriveLegacyColours (const TokenTheme& theme)
{
    // Capturing the theme by reference is fine because deriveWith calls the lambda only before it
    // returns.
    return deriveWith ([&theme] (std::string_view token) { return ThemeManager::resolveTokenColour (theme, token); });
}

LegacyColourSet deriveLegacyColours (const LegacyTheme& theme)
{
    return deriveWith ([&theme] (std::string_view token) { return deriveTokenColour (theme, token); });
}

// Works in place, and the order of the rules matters. Fields without a rule, such as shellWindow,
// shellAccent or pianoGap, keep the value they came with. An empty `given` on a default set
// doesn't return the defaults: pianoHighlightChord, for one, moves from 0xffea4335 to the accent
// 0xffe0a830.
void fillUnsetLegacyColours (LegacyColourSet& s, const LegacyKeySet& given)
{
    static const LegacyColourSet d;
    // JUCE brightness is the largest of red, green and blue over 255. The default window
    // 0xff0f0f16 gives 22/255, about 0.09, and is dark; 0xffe1ded4 gives 225/255, about 0.88, and
    // is light. A pure blue window has brightness 1.0 and so counts as light.
    const bool dark = ! (s.shellWindow.getBrightness() > 0.52f);

    // A field is open when its key is not in `given` and its value still equals the default. A
    // supplied colour is therefore kept even if it equals the default, and a changed colour is
    // kept even if its key was not named.
    auto isOpen = [&] (Member m)
    {
        for (int p = 0; p < 63; ++p)
            if (members[p] == m)
            {
                // Goes from the position to the row to find the document key. LegacyKeySet uses
                // std::less<>, so the string_view is looked up without building a std::string.
                for (const auto& row : legacyFieldTokens())
                    if (row.position == p && given.count (row.key) != 0)
                        return false;
                break;
            }
        return s.*m == d.*m;
    };
    // Sources are read when the rule runs: earlier fills feed later rules.
    auto fill = [&] (Member m, Member source) { if (isOpen (m)) s.*m = s.*source; };
    // Dark windows copy another field, light ones take a fixed colour. In the rules below, that
    // light colour equals the field's own default except for shellControlInactive, which goes from
    // 0xff191924 to white.
    auto fillIf = [&] (Member m, Member darkSource, juce::uint32 light)
    {
        if (isOpen (m))
            s.*m = dark ? s.*darkSource : juce::Colour (light);
    };
    using S = LegacyColourSet;

    fillIf (&S::fretboardBackground, &S::shellCard, 0xffffffff);
    fillIf (&S::fretboardLabel, &S::shellText, 0xff000000);
    fillIf (&S::fretboardLabelDim, &S::shellTextDim, 0xff606060);
    fillIf (&S::fretboardNut, &S::shellBorder, 0xff000000);
    fillIf (&S::fretboardString, &S::shellText, 0xff000000);
    // Written out because the dark case computes a colour instead of copying one: brighter moves
    // each channel towards 255, so that frets stand out a little from the border colour.
    if (isOpen (&S::fretboardFret))
        s.fretboardFret = dark ? s.shellBorder.brighter (0.15f) : juce::Colour (0xff000000);
    // The two keys change only as a pair, and both tests must come before either write. If a
    // document supplies just one of them, the other keeps its value and isn't mixed with the pair
    // chosen here.
    if (isOpen (&S::pianoWhiteKey) && isOpen (&S::pianoBlackKey))
    {
        s.pianoWhiteKey = juce::Colour (dark ? 0xff22242a : 0xffffffff);
        s.pianoBlackKey = juce::Colour (dark ? 0xff060608 : 0xff000000);
    }
    fill (&S::pianoHighlightChord, &S::shellAccent);
    fill (&S::pianoHighlightBass, &S::shellAccentBass);
    fill (&S::pianoHighlightScale, &S::shellAccentScale);
    fill (&S::pianoScaleTone, &S::shellAccentAlert);
    fill (&S::shellScrollbarBg, &S::shellElevated);
    fill (&S::shellScrollbarHandle, &S::shellBorder);
    fill (&S::shellControlBorder, &S::shellBorder);
    fill (&S::shellCheckboxFill, &S::shellAccent);
    fillIf (&S::shellControlInactive, &S::shellCard, 0xffffffff);
    // Must follow the checkbox rule. With only the accent supplied, the checkbox takes it first
    // and this field then copies it; run earlier, it would pick up the checkbox default.
    fill (&S::shellControlActive, &S::shellCheckboxFill);
    fill (&S::shellFilterCurve, &S::shellAccent);
    fill (&S::shellDistortionCurve, &S::shellAccent);
    fill (&S::shellKnobTrack, &S::shellBorder);
    fill (&S::shellKnob, &S::shellAccent);
    fill (&S::chordCellFill, &S::shellCard);
    fill (&S::chordCellOutline, &S::shellBorder);
    fill (&S::chordCellSelected, &S::shellAccent);
    fill (&S::chordCellPlayBar, &S::shellAccentBass);
    // Depends on chordCellFill having been filled just above. On an untouched set, that field has
    // become the card colour 0xff191924 by now; before its rule ran it was still white.
    fill (&S::shellSliderTrack, &S::chordCellFill);
    fill (&S::shellSliderFill, &S::shellAccent);
    fill (&S::shellSliderThumb, &S::shellAccent);
    fill (&S::chordDetailsHeaderBackground, &S::shellWindow);
    fill (&S::fretboardChord, &S::shellAccent);
    fill (&S::fretboardRoot, &S::shellAccentBass);
    fill (&S::fretboardMuted, &S::shellAccentAlert);
    fill (&S::fretboardOpen, &S::shellAccentBass);
    fill (&S::fretboardMarker, &S::shellTextDim);
    // Reads the marker after its own rule, so a supplied fretboard.marker carries over to the
    // double marker, and otherwise both end up with shellTextDim.
    fill (&S::fretboardMarkerDouble, &S::fretboardMarker);
    // Takes pianoScaleTone as settled earlier: the supplied colour if there was one, otherwise the
    // alert accent.
    fill (&S::fretboardScaleTone, &S::pianoScaleTone);
    fill (&S::chordCellKeybindAccent, &S::shellAccent);
    // The second curve follows the scale accent and the third the bass accent, the reverse of
    // those fields' record order. The curve defaults equal the default accents, so these four
    // rules show an effect only once an accent has been changed.
    fill (&S::shellAdsr1Curve, &S::shellAccent);
    fill (&S::shellAdsr2Curve, &S::shellAccentScale);
    fill (&S::shellAdsr3Curve, &S::shellAccentBass);
    fill (&S::shellAdsr4Curve, &S::shellAccentAlert);
}

} // namespace zem::ui
