/*
 * Collects the options for a loop export and hands them to the owner. The controls hold the
 * choice: setOptions writes them and getOptions reads them back when the user confirms. setCycle
 * decides whether the whole cycle may be chosen and sets the length itself, so a stored length has
 * to be set after it. A length held at its limit gets a note, which adds a line to the layout;
 * noteChanged then lays the card out again and reports a changed ideal height.
 */
#include "cards/LoopExportCard.h"

#include "cards/DialogCardLayout.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/Shortcuts.h"

#include <cmath>

namespace zem::ui
{

namespace
{
using namespace dialogcard;
constexpr int captionWidth = 104;
} // namespace

LoopExportCard::LoopExportCard()
{
    setWantsKeyboardFocus (true);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &repeatsStepper, &barsStepper, &effects, &tail,
                                                                        &normalizeSwitch, &format, &midiSwitch,
                                                                        &cancelButton, &exportButton })
        addAndMakeVisible (c);

    repeatsStepper.setRange (1, maxRepeats);
    repeatsStepper.setValue (3, false);
    repeatsStepper.setTextWidth (64);
    // 0 stands for the whole cycle; setCycle takes it out of the range when the cycle is too long.
    barsStepper.setRange (0, maxBars);
    barsStepper.setValue (0, false);
    barsStepper.setTextWidth (150);
    installBarsFormatter();
    barsStepper.onTypedOutOfRange = [this] (double typed) { lengthTyped (typed); };
    barsStepper.onChange = [this] (int bars) {
        // The note on a typed length lasts while the length stays held at the limit.
        if (typedBars > 0.0 && bars != barsStepper.getMaximum())
        {
            // A note was showing, since typedBars was above 0, hence the true. If the cycle is too
            // long as well, its own note remains and the ideal height stays.
            typedBars = 0.0;
            noteChanged (true);
        }
    };

    tail.setToggleState (true, juce::dontSendNotification);
    tail.setTooltip ("Let reverb and delay ring out after the last loop, ending on a beat");
    normalizeSwitch.setToggleState (false, juce::dontSendNotification);
    normalizeSwitch.setTooltip ("Raise or lower the whole file so its loudest peak is -1 dB");
    midiSwitch.setToggleState (true, juce::dontSendNotification);
    midiSwitch.setTooltip ("Also save the notes as a MIDI file beside the audio");

    repeatsStepper.setTooltip ("How many times the loop plays in the file");
    barsStepper.setTooltip ("Length of one loop: the whole cycle, or 1 to " + juce::String (maxBars) + " bars");
    barsStepper.tooltipShowsRange = false;
    effects.setSegmentTooltip (0, "With FX: the delay, the reverb and the master chain, as you hear them");
    effects.setSegmentTooltip (1, "Dry: the pads without the delay, the reverb or the master chain");
    format.setTooltip ("Sample format of the WAV file");
    exportButton.setTooltip ("Choose where to save, then export (" + shortcutText (juce::KeyPress (juce::KeyPress::returnKey)) + ")");
    cancelButton.setTooltip ("Close without exporting (" + shortcutText (juce::KeyPress (juce::KeyPress::escapeKey)) + ")");
    exportButton.onClick = [this] { exportNow(); };
    cancelButton.onClick = [this] { cancel(); };
}

LoopExportCard::~LoopExportCard() = default;

juce::String LoopExportCard::barsText (double bars)
{
    // Lengths within a millionth of a whole number print without decimals: 2.0000001 gives "2
    // Bars", 2.5 gives "2.50 Bars".
    const auto whole = std::round (bars);
    if (std::abs (bars - whole) <= 0.000001)
        return juce::String (static_cast<long long> (whole)) + (whole == 1.0 ? " Bar" : " Bars");
    return juce::String (bars, 2) + " Bars";
}

juce::String LoopExportCard::getLengthNote() const
{
    const auto bars = [] (double b) {
        const auto whole = std::round (b);
        return (std::abs (b - whole) <= 0.000001 ? juce::String (static_cast<long long> (whole)) : juce::String (b, 2)) + " bars";
    };
    const auto limit = "; an export holds at most " + juce::String (barLimit);
    // The cycle's note goes before that of a typed length, so one line is enough.
    if (barSelection)
        return "Cycle: " + bars (cycleBars) + limit;
    if (typedBars > 0.0)
        return bars (typedBars) + " typed" + limit;
    return {};
}

void LoopExportCard::lengthTyped (double typed)
{
    // The stepper holds the length at its maximum; the note says why.
    if (typed <= (double) barsStepper.getMaximum())
        return;
    // Read before typedBars changes, so that noteChanged can tell whether the note is new.
    const bool hadNote = getLengthNote().isNotEmpty();
    typedBars = std::floor (typed);
    noteChanged (hadNote);
}

void LoopExportCard::noteChanged (bool hadNote)
{
    // The rows below the note move even if the card's size does not change. The owner is told only
    // when the note came or went, which adds or takes 28 pixels (20 plus the gap of 8); a new text
    // alone leaves the height as it is.
    resized();
    repaint();
    if (hadNote != getLengthNote().isNotEmpty() && onIdealHeightChanged)
        onIdealHeightChanged();
}

void LoopExportCard::installBarsFormatter()
{
    barsStepper.setValueFormatter ([this] (int bars) {
        // cycleBars is read at the time of the call: with a cycle of 2.5 bars, 0 shows as "Cycle
        // (2.50 Bars)".
        return bars == 0 ? "Cycle (" + barsText (cycleBars) + ")" : barsText (bars);
    });
}

LoopExportCard::Options LoopExportCard::getOptions() const
{
    Options o;
    o.repeats = repeatsStepper.getValue();
    o.bars = barsStepper.getValue();
    o.withFx = effects.getSelectedIndex() == 0;
    o.letTailRingOut = tail.getToggleState();
    o.normalize = normalizeSwitch.getToggleState();
    const auto formatIndex = format.getSelectedIndex();
    // Must mirror setOptions: segments 0, 1 and 2 are 16, 24 and 32 bits, and a depth unknown
    // there selects 24.
    o.bitDepth = formatIndex == 0 ? 16 : (formatIndex == 2 ? 32 : 24);
    // The hidden switch is ignored in MIDI-only mode but keeps its state for a return to audio.
    o.midiFile = audioMode ? midiSwitch.getToggleState() : true;
    return o;
}

void LoopExportCard::setOptions (const Options& o)
{
    repeatsStepper.setValue (std::clamp (o.repeats, 1, maxRepeats), false);
    barsStepper.setValue (o.bars, false); // the stepper keeps it in its range
    effects.setSelectedIndex (o.withFx ? 0 : 1, false);
    tail.setToggleState (o.letTailRingOut, juce::dontSendNotification);
    normalizeSwitch.setToggleState (o.normalize, juce::dontSendNotification);
    format.setSelectedIndex (o.bitDepth == 16 ? 0 : (o.bitDepth == 32 ? 2 : 1), false);
    midiSwitch.setToggleState (o.midiFile, juce::dontSendNotification);
    repaint();
}

void LoopExportCard::setAudioMode (bool audio)
{
    audioMode = audio;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &effects, &tail, &normalizeSwitch, &format, &midiSwitch })
        c->setVisible (audioMode);
    // In MIDI-only mode resized stops after the length, so the captions of the hidden controls go
    // too. onIdealHeightChanged is not called here, although the ideal height without a note
    // changes between 366 and 176.
    resized();
    repaint();
}

void LoopExportCard::setCycle (double cycleLengthBars, int limitBars, int preferredBars)
{
    const bool hadNote = getLengthNote().isNotEmpty();
    // A NaN length counts as "not above 0" too.
    cycleBars = cycleLengthBars > 0.0 ? cycleLengthBars : 1.0;
    barLimit = limitBars;
    typedBars = 0.0;
    // The margin keeps rounding errors from ruling out a cycle that just fits: 64.0000000001 bars
    // still pass a limit of 64.
    barSelection = cycleBars - (double) barLimit > 0.000000001;
    barsStepper.setRange (barSelection ? 1 : 0, maxBars);
    installBarsFormatter();
    // The range is set first, since the stepper keeps values inside it. With a limit of 64, a
    // cycle of 70 bars and a preferred 16 give the range 1 to 64 at 16, or at 1 if the preference
    // is 0; a cycle of 8 bars gives 0 to 64 at 0.
    barsStepper.setValue (barSelection ? (preferredBars > 0 ? std::clamp (preferredBars, 1, maxBars) : 1) : 0, false);
    noteChanged (hadNote);
}

void LoopExportCard::exportNow()
{
    if (onExport)
        onExport (getOptions());
}

void LoopExportCard::cancel()
{
    if (onCancel)
        onCancel();
}

bool LoopExportCard::keyPressed (const juce::KeyPress& key)
{
    return handleKeys (key, [this] { exportNow(); }, [this] { cancel(); });
}

void LoopExportCard::resized()
{
    ZEM_PROFILE_ZONE ("LoopExportCard::resized");
    auto inner = contentArea (getLocalBounds());
    layoutButtons (inner, exportButton, cancelButton);

    captionList.clear();
    // Cuts a row and its gap off the top of inner, gives the caption the left 104 pixels and
    // centres the control's height in what remains. The control gets no more than the row has, so
    // a low card shrinks its last rows to nothing.
    const auto row = [this, &inner] (const juce::String& caption, juce::Component& control, int preferredWidth,
                                     int height) {
        auto r = inner.removeFromTop (std::min (rowHeight, inner.getHeight()));
        inner.removeFromTop (std::min (rowGap, inner.getHeight()));
        captionList.push_back ({ r.removeFromLeft (std::min (captionWidth, r.getWidth())), caption });
        const auto w = std::min (preferredWidth, r.getWidth());
        const auto h = std::min (height, r.getHeight());
        control.setBounds (r.getX(), r.getY() + (r.getHeight() - h) / 2, w, h);
    };

    row ("Loops", repeatsStepper, repeatsStepper.getPreferredWidth(), 28);
    row ("Length", barsStepper, barsStepper.getPreferredWidth(), 28);
    // Cleared at each layout; paint takes an empty area to mean that there is no note.
    noteArea = {};
    if (getLengthNote().isNotEmpty())
    {
        // Under the stepper, in the controls' column.
        auto r = inner.removeFromTop (std::min (noteHeight, inner.getHeight()));
        inner.removeFromTop (std::min (noteGap, inner.getHeight()));
        noteArea = r.withTrimmedLeft (std::min (captionWidth, r.getWidth()));
    }
    if (! audioMode)
        return;
    row ("Effects", effects, effects.getPreferredWidth(), 28);
    row ("Tail", tail, tail.getPreferredWidth(), 24);
    row ("Level", normalizeSwitch, normalizeSwitch.getPreferredWidth(), 24);
    row ("Format", format, format.getPreferredWidth(), 28);
    row ("MIDI", midiSwitch, midiSwitch.getPreferredWidth(), 24);
}

void LoopExportCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("LoopExportCard::paint");
    const auto bounds = getLocalBounds().toFloat();
    drawCardPanel (g, bounds);
    drawCardHeading (g, audioMode ? "Export Audio Loop" : "Export MIDI Loop",
                     { bounds.getX() + 14.0f, bounds.getY() + 14.0f, bounds.getWidth() - 28.0f,
                       std::min (bounds.getHeight() - 28.0f, 30.0f) });
    for (const auto& caption : captionList)
        drawCardLabel (g, caption.text, caption.area.toFloat());
    // The area dates from the last resized while the text is read here, so a change of the note
    // has to go through noteChanged.
    if (! noteArea.isEmpty())
    {
        g.setColour (activeLegacyColours().shellText);
        g.setFont (uiFont (12.0f));
        g.drawText (getLengthNote(), noteArea, juce::Justification::centredLeft, true);
    }
}

} // namespace zem::ui
